#include "ZrTool/ZrTool/ZrHoldPoint.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ZrHoldPoint {

namespace {
std::atomic<bool> s_set{false};
std::mutex s_lock;
std::shared_ptr<const Hold> s_hold;
}  // namespace

void Set(Hold hold)
{
    std::lock_guard lock(s_lock);
    s_hold = hold ? std::make_shared<const Hold>(std::move(hold)) : nullptr;
    s_set = s_hold != nullptr;
}

void Pass(std::string_view point, const void* subject)
{
    if (!s_set.load())
        return;
    std::shared_ptr<const Hold> hold;
    {
        std::lock_guard lock(s_lock);
        hold = s_hold;
    }
    // Outside the lock: the hold may wait for another thread that passes a point.
    if (hold)
        (*hold)(point, subject);
}

}  // namespace ZrHoldPoint
