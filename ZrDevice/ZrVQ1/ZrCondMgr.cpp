/*
 * Collects values per channel into point lists that GetPoints hands over in batches. Three maps
 * keyed by channel name hold the switch, the next index and the points, all guarded by m_lock; an
 * unknown name gets an entry that is off, 0 and empty.
 */
#include "ZrDevice/ZrVQ1/ZrCondMgr.h"

#include "ZrTool/ZrTool/ZrLockBase.h"

ZrCondMgr::ZrCondMgr(const ZrCondMgr& other)
{
    ZrCSLock guard(other.m_lock);
    m_collect = other.m_collect;
    m_counter = other.m_counter;
    m_points = other.m_points;
}

ZrCondMgr& ZrCondMgr::operator=(const ZrCondMgr& other)
{
    if (this == &other)
        return *this;
    // Takes both locks without deadlock, even when two threads assign in opposite directions.
    std::scoped_lock guard(m_lock, other.m_lock);
    m_collect = other.m_collect;
    m_counter = other.m_counter;
    m_points = other.m_points;
    return *this;
}

ZrCondMgr* ZrCondMgr::GetInstance()
{
    static ZrCondMgr instance;
    return &instance;
}

void ZrCondMgr::Start(std::string channel)
{
    ZrCSLock guard(m_lock);
    m_points[channel].clear();
    m_collect[channel] = true;
    m_counter[channel] = 0;
}

void ZrCondMgr::Stop(std::string channel)
{
    ZrCSLock guard(m_lock);
    m_collect[channel] = false;
}

// Switching on restarts the index but, unlike Start, keeps points not yet fetched.
void ZrCondMgr::SetCollectCond(std::string channel, bool on)
{
    ZrCSLock guard(m_lock);
    m_collect[channel] = on;
    if (on)
        m_counter[channel] = 0;
}

void ZrCondMgr::AddOneValue(std::string channel, double value)
{
    ZrCSLock guard(m_lock);
    if (!m_collect[channel])
        return;
    int& counter = m_counter[channel];
    m_points[channel].push_back(ZrPoint{counter, 0.0, value});
    ++counter;
}

void ZrCondMgr::GetPoints(std::string channel, std::vector<ZrPoint>& points)
{
    ZrCSLock guard(m_lock);
    std::vector<ZrPoint>& list = m_points[channel];
    points = list;
    // The counter is left alone: after a batch with indices 0 to 2 the next point gets 3.
    list.clear();
}

void ZrCondMgr::ClearPoint(std::string channel)
{
    ZrCSLock guard(m_lock);
    m_points[channel].clear();
}
