// The detector unit's run buffer and start input.
#include <algorithm>

#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyDetectorLog;
#define DETLOG(severity) ZRLOG(ZrFamilyDetectorLog, "ZrDeviceFamily", severity)

namespace {
// Reads one poll may make: a host that fell behind catches up over a few
// polls without holding the channel for long.
constexpr int kMaxReadsPerPoll = 50;
constexpr int kBitActive = 1;
constexpr int kBitByContact = 2;
}

bool ZrFamilyUnit_Detector::Pool()
{
    const bool ok = ZrFamilyUnit::Pool();
    // Raised here, after the poll's commands returned: no channel,
    // protocol or unit lock is held.
    for (int starts = TakeNewStarts(); starts > 0; --starts) {
        DETLOG(INFO) << "检测器外部启动：" << m_name;
        IC_Event_Trigger_Detector event(this);
        ZrEventDispatcher::GetInstance().DispatchEvent(&event);
    }
    return ok;
}

int ZrFamilyUnit_Detector::TakeNewStarts()
{
    auto* state = dynamic_cast<ZrFamilyState_Detector*>(ZrSubDevice::GetState());
    if (!state)
        return 0;
    ZrCSLock lock(*this);
    const int starts = state->m_pendingStarts;
    state->m_pendingStarts = 0;
    return starts;
}

bool ZrFamilyUnit_Detector::StartAcquisition()
{
    auto* protocol = dynamic_cast<ZrFamilyProtocol_Detector*>(GetProtocol());
    auto* state = dynamic_cast<ZrFamilyState_Detector*>(ZrSubDevice::GetState());
    if (!protocol || !state)
        return false;
    {
        ZrCSLock lock(*this);
        m_queue.clear();
        m_next = 0;
        m_lost = 0;
        m_gaps.clear();
        m_padPending = 0;
        m_hasLast = false;
    }
    // The poll thread reads the run buffer too: its fields under the unit's lock.
    auto locked = [this](const auto& field) {
        ZrCSLock lock(*this);
        return field;
    };
    bool ok = protocol->ReadRunBuffer();
    const int bits = locked(state->m_runBits);
    if (ok && !((bits & kBitActive) && (bits & kBitByContact))) {
        // No contact since arming (a baseline sample, an injection with no
        // wired contact): the run starts now. A stale software run is
        // dropped first.
        if (bits & kBitActive)
            ok = protocol->SetRunBuffer(2);
        ok = ok && protocol->SetRunBuffer(1) && protocol->ReadRunBuffer();
    }
    if (!ok) {
        DETLOG(ERROR) << "采集缓冲区启动失败：" << m_name;
        return false;
    }
    auto* method = dynamic_cast<ZrMethod_Detector*>(GetMethod());
    const int hz = method && method->GetHZ() > 0 ? method->GetHZ() : ZrMethod_Detector::kDefaultHZ;
    const int runHz = locked(state->m_runHz);
    if (runHz != hz)
        DETLOG(ERROR) << "检测器采集频率不符：" << m_name << " 方法" << hz << "Hz，仪器" << runHz << "Hz";
    // Run state 1 last: from then on the poll thread pushes points.
    return ZrFamilyUnit::StartAcquisition();
}

bool ZrFamilyUnit_Detector::FinishAcquisition()
{
    ZrFamilyUnit::FinishAcquisition();
    auto* protocol = dynamic_cast<ZrFamilyProtocol_Detector*>(GetProtocol());
    if (!protocol || !protocol->SetRunBuffer(0)) {
        DETLOG(ERROR) << "采集缓冲区停止失败：" << m_name;
        return false;
    }
    return true;
}

void ZrFamilyUnit_Detector::PushData()
{
    auto* protocol = dynamic_cast<ZrFamilyProtocol_Detector*>(GetProtocol());
    auto* state = dynamic_cast<ZrFamilyState_Detector*>(ZrSubDevice::GetState());
    if (!protocol || !state || !protocol->ReadRunBuffer())
        return;
    // The run-state thread reads the run buffer too (at a start).
    long long count;
    long long next;
    {
        ZrCSLock lock(*this);
        count = state->m_runCount;
        next = m_next;
    }
    if (count - next > ZrFamilyProtocol_Detector::kWindowPoints) {
        // The overwritten points are padded when the next point arrives, so
        // every later point keeps its index and its time.
        const long long lost = count - ZrFamilyProtocol_Detector::kWindowPoints - next;
        DETLOG(ERROR) << "检测器数据溢出，丢失" << lost << "点（自第" << next << "点起）：" << m_name;
        ZrCSLock lock(*this);
        m_gaps.push_back({next, lost});
        next += lost;
        m_lost += lost;
        m_padPending += lost;
        m_next = next;
    }
    std::vector<double> points;
    for (int reads = 0; next < count && reads < kMaxReadsPerPoll; ++reads) {
        const long long slot = next % ZrFamilyProtocol_Detector::kWindowPoints;
        const long long upTo = std::min({count - next, static_cast<long long>(ZrFamilyProtocol_Detector::kPointsPerRead),
                                         ZrFamilyProtocol_Detector::kWindowPoints - slot});
        points.clear();
        // A failed read is repeated at the next poll: reads change nothing.
        if (!protocol->ReadPoints(next, static_cast<int>(upTo), points))
            return;
        ZrCSLock lock(*this);
        QueuePad(points.front());
        m_queue.insert(m_queue.end(), points.begin(), points.end());
        m_last = points.back();
        m_hasLast = true;
        next += upTo;
        m_next = next;
    }
}

void ZrFamilyUnit_Detector::QueuePad(double after)
{
    // A straight line from the point before the gap to the one after it;
    // a gap at the start of the run holds the first point.
    const double before = m_hasLast ? m_last : after;
    for (long long i = 1; i <= m_padPending; ++i)
        m_queue.push_back(before + (after - before) * static_cast<double>(i) / static_cast<double>(m_padPending + 1));
    m_padPending = 0;
}

bool ZrFamilyUnit_Detector::GetRTData(std::vector<ZrValueSmart>& values)
{
    std::vector<double> taken;
    {
        ZrCSLock lock(*this);
        taken.swap(m_queue);
    }
    for (double v : taken)
        values.emplace_back(v);
    return !taken.empty();
}

long long ZrFamilyUnit_Detector::GetPointsRead()
{
    ZrCSLock lock(*this);
    return m_next;
}

long long ZrFamilyUnit_Detector::GetLostPoints()
{
    ZrCSLock lock(*this);
    return m_lost;
}

std::vector<ZrFamilyUnit_Detector::Gap> ZrFamilyUnit_Detector::GetGaps()
{
    ZrCSLock lock(*this);
    return m_gaps;
}
