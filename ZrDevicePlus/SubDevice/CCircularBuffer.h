#pragma once
// A fixed-size ring buffer with its own lock: once full, each push
// overwrites the oldest value. Allocated once, never grows.
#include <memory>
#include <new>
#include <vector>

#include "ZrTool/ZrTool/ZrLockBase.h"

template <class T>
class CCircularBuffer : public ZrLockBase {
public:
    CCircularBuffer() = default;
    CCircularBuffer(const CCircularBuffer&) = delete;
    CCircularBuffer& operator=(const CCircularBuffer&) = delete;

    // Only while the capacity is 0; when storage cannot be had it stays 0.
    void Create(int capacity)
    {
        ZrCSLock lock(*this);
        if (m_capacity > 0 || capacity <= 0)
            return;
        m_data.reset(new (std::nothrow) T[static_cast<std::size_t>(capacity)]);
        if (!m_data)
            return;
        m_capacity = capacity;
        m_count = 0;
        m_writePos = 0;
    }

    void Push(const T& value)
    {
        ZrCSLock lock(*this);
        if (m_capacity <= 0)
            return;
        if (m_writePos == m_capacity)
            m_writePos = 0;
        if (m_count < m_capacity) {
            m_data[m_count++] = value;
        } else {
            m_data[m_writePos++] = value;
        }
    }

    // Copies the stored values into out as they lie in storage. Answers the
    // number of newest values at the start of out; older gets the number of
    // older values, which the caller draws first (from the answered index
    // on).
    int CopyOut(std::vector<T>& out, int& older)
    {
        ZrCSLock lock(*this);
        if (m_capacity > 0 && m_count == m_capacity) {
            out.assign(m_data.get(), m_data.get() + m_capacity);
            older = m_capacity - m_writePos;
            return m_writePos;
        }
        out.assign(m_data.get(), m_data.get() + m_count);
        older = m_count;
        return m_writePos;
    }

    // The value pushed last; false while empty.
    bool GetNewest(T& value)
    {
        ZrCSLock lock(*this);
        if (m_count == 0)
            return false;
        const int last = m_count < m_capacity ? m_count - 1 : (m_writePos + m_capacity - 1) % m_capacity;
        value = m_data[last];
        return true;
    }

    int GetCapacity()
    {
        ZrCSLock lock(*this);
        return m_capacity;
    }
    int GetCount()
    {
        ZrCSLock lock(*this);
        return m_count;
    }

private:
    std::unique_ptr<T[]> m_data;
    int m_capacity = 0;
    int m_count = 0;
    int m_writePos = 0;
};
