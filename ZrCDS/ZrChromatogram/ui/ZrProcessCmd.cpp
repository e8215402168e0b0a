/*
 * Collects the clicks of a manual integration tool and turns them into the points A and B.
 * Constructing a command registers it with the host and puts the chart in command mode, and
 * destroying it reverses this. Click returns false until enough clicks have come: one for the
 * start, end and split commands, two for a range. The factory maps an operation kind to its
 * command class.
 */
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

ZrProcessCmd::ZrProcessCmd(ZrProcessCmdHost* host) : m_host(host)
{
    if (m_host == nullptr)
        return;
    m_host->SetProcessCommand(this);
    if (ZrChartControl* chart = Chart())
        chart->SetCmdMode(true);
}

ZrProcessCmd::~ZrProcessCmd()
{
    if (m_host == nullptr)
        return;
    // A newer command may have taken the slot already.
    if (m_host->GetProcessCommand() == this)
        m_host->SetProcessCommand(nullptr);
    if (ZrChartControl* chart = Chart())
        chart->SetCmdMode(false);
}

ZrChartControl* ZrProcessCmd::Chart()
{
    return m_host != nullptr ? m_host->GetChartControl() : nullptr;
}

void ZrProcessCmd::Do()
{
    if (ZrChartControl* chart = Chart())
        chart->setFocus();
}

void ZrProcessCmd::SetCursorType(int type)
{
    if (ZrChartControl* chart = Chart())
        chart->SetCursorType(static_cast<ZrChartControl::CursorType>(type));
}

ZrProcessCmdDrawLine::ZrProcessCmdDrawLine(ZrProcessCmdHost* host) : ZrProcessCmd(host)
{
    if (ZrChartControl* chart = Chart())
        chart->m_bSnap = true;
}

ZrProcessCmdDrawLine::~ZrProcessCmdDrawLine()
{
    if (ZrChartControl* chart = Chart())
        chart->m_bSnap = false;
}

ZrProcessCmd_TwoPoint::ZrProcessCmd_TwoPoint(ZrProcessCmdHost* host, int kind)
    : ZrProcessCmdDrawLine(host)
{
    SetCursorType(ZrChartControl::CursorLeft);
    // Set in the body, after the base constructors have run, because ZrProcessCmd starts m_kind as
    // ChromOp_None.
    m_kind = kind;
}

bool ZrProcessCmd_TwoPoint::Click(ZrFPoint& a, ZrFPoint& b)
{
    // Which click is the earlier one is unknown until the second arrives, so the first keeps its
    // near point whole and only the index of its far point. If the first click lies between points
    // 10 and 11 and the second between 4 and 5, point 10 is pushed with m_firstFar = 11, then
    // point 5 with m_secondNear = 4. The else branch below then gives A the index 4 and B the
    // index 11.
    if (m_points.empty()) {
        m_points.push_back(a);
        m_firstFar = b.index;
    } else {
        m_points.push_back(b);
        m_secondNear = a.index;
    }
    if (m_points.size() == 1) {
        SetCursorType(ZrChartControl::CursorRight);
        return false;
    }
    const ZrFPoint& p0 = m_points[0];
    const ZrFPoint& p1 = m_points[1];
    // Two clicks at the same x take the else branch, which widens the range by the same two saved
    // indices.
    if (p1.x > p0.x) {
        A = p0;
        B = p1;
    } else {
        A = p1;
        A.index = m_secondNear;
        B = p0;
        B.index = m_firstFar;
    }
    return true;
}

ZrProcessCmd_PeakStart::ZrProcessCmd_PeakStart(ZrProcessCmdHost* host)
    : ZrProcessCmdDrawLine(host)
{
    SetCursorType(ZrChartControl::CursorLeft);
    m_kind = ChromOp_PeakStart;
}

bool ZrProcessCmd_PeakStart::Click(ZrFPoint& a, ZrFPoint&)
{
    A = a;
    return true;
}

ZrProcessCmd_PeakEnd::ZrProcessCmd_PeakEnd(ZrProcessCmdHost* host) : ZrProcessCmdDrawLine(host)
{
    SetCursorType(ZrChartControl::CursorRight);
    m_kind = ChromOp_PeakEnd;
}

bool ZrProcessCmd_PeakEnd::Click(ZrFPoint&, ZrFPoint& b)
{
    B = b;
    return true;
}

ZrProcessCmd_PeakSeprationPos::ZrProcessCmd_PeakSeprationPos(ZrProcessCmdHost* host)
    : ZrProcessCmdDrawLine(host)
{
    SetCursorType(ZrChartControl::CursorBoth);
    m_kind = ChromOp_SplitPos;
}

bool ZrProcessCmd_PeakSeprationPos::Click(ZrFPoint& a, ZrFPoint&)
{
    A = a;
    B = a;
    return true;
}

// The constructor has already made the returned command the host's current one. A null result
// leaves the host's slot untouched.
ZrProcessCmd* ZrProcessCmdFactory::CreateCmd(ZrProcessCmdHost* host, ChromOpType type)
{
    switch (type) {
    case ChromOp_DelPeak:
        return new ZrProcessCmd_Delete(host);
    case ChromOp_ConvertNegative:
    case ChromOp_ClipNegative:
    case ChromOp_DiscardNegative:
    case ChromOp_ForceName:
    case ChromOp_Solvent:
        // These tools have no manual operation; picking a range with them
        // must not delete the peaks in it.
        CHROMLOG(WARNING) << "chart tool of kind " << static_cast<int>(type)
                          << " has no manual operation";
        return nullptr;
    case ChromOp_ValleySplit:
        return new ZrProcessCmd_PeakSeparation(host);
    case ChromOp_VertSplit:
        return new ZrProcessCmd_VerticalSeparation(host);
    case ChromOp_HorzForward:
        return new ZrProcessCmd_HorizontalForward(host);
    case ChromOp_HorzBackward:
        return new ZrProcessCmd_HorizontalBack(host);
    case ChromOp_FrontTangent:
        return new ZrProcessCmd_TangentForward(host);
    case ChromOp_BackTangent:
        return new ZrProcessCmd_TangentBackward(host);
    case ChromOp_PeakStart:
        return new ZrProcessCmd_PeakStart(host);
    case ChromOp_PeakEnd:
        return new ZrProcessCmd_PeakEnd(host);
    case ChromOp_SplitPos:
        return new ZrProcessCmd_PeakSeprationPos(host);
    case ChromOp_AddPositive:
        return new ZrProcessCmd_AddPeak(host);
    case ChromOp_AddNegative:
        return new ZrProcessCmd_AddNegativePeak(host);
    default:
        return nullptr;
    }
}
