#pragma once
// Locks of several objects of one kind, taken in one order (by address) so
// that two threads holding some of them never wait on each other.
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

using ZrOrderedLocks = std::vector<std::unique_lock<std::recursive_mutex>>;

// Appends to locks the lock lockOf(item) of each item, null and repeated
// items skipped, in address order.
template <class T, class LockOf>
void LockInAddressOrder(std::vector<T*> items, LockOf lockOf, ZrOrderedLocks& locks)
{
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    std::sort(items.begin(), items.end(), std::less<T*>());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (T* item : items)
        locks.emplace_back(lockOf(item));
}
