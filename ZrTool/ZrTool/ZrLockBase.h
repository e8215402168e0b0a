#pragma once
#include "ZrTool/platform/ZrWinTypes.h"

// An owned critical section for objects whose state crosses threads.
class ZrLockBase {
public:
    ZrLockBase() = default;
    virtual ~ZrLockBase() = default;
    ZrLockBase(const ZrLockBase&) {}
    ZrLockBase& operator=(const ZrLockBase&) { return *this; }

    CRITICAL_SECTION m_cs;
};

// Enters a critical section for the length of a scope.
class ZrCSLock {
public:
    explicit ZrCSLock(CRITICAL_SECTION& section) : m_section(&section) { m_section->lock(); }
    // The address of a section, as Windows code passes it; null locks nothing.
    explicit ZrCSLock(CRITICAL_SECTION* section) : m_section(section)
    {
        if (m_section)
            m_section->lock();
    }
    // The section of an object.
    explicit ZrCSLock(ZrLockBase& owner) : ZrCSLock(owner.m_cs) {}
    ~ZrCSLock()
    {
        if (m_section)
            m_section->unlock();
    }
    ZrCSLock(const ZrCSLock&) = delete;
    ZrCSLock& operator=(const ZrCSLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
