#pragma once
// The chart commands of manual integration: a command picked from the
// tools collects one or two clicks on the processing chart and then holds
// the two feature points of its operation.
#include <vector>

#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class ZrChartControl;
class ZrProcessCmd;

// What a command needs of the chart controller that runs it: the chart
// control and the slot of the current command. The processing chart
// controller implements it.
class ZrProcessCmdHost {
public:
    virtual ~ZrProcessCmdHost() = default;
    virtual ZrChartControl* GetChartControl() = 0;
    virtual ZrProcessCmd* GetProcessCommand() = 0;
    virtual void SetProcessCommand(ZrProcessCmd* cmd) = 0;
};

class ZrCmd {
public:
    ZrCmd() = default;
    ZrCmd(const ZrCmd&) = delete;
    ZrCmd& operator=(const ZrCmd&) = delete;
    virtual ~ZrCmd() = default;

    virtual void Do() {}
    // One click, as the data point at or before it (a) and at or after it
    // (b); true once the command is complete.
    virtual bool Click(ZrFPoint& a, ZrFPoint& b) { return true; }
    virtual bool Done() { return true; }
    virtual void UnDo() {}
    void SetCursorType(int) {}

    ZrFPoint A;
    ZrFPoint B;
};

class ZrProcessCmd : public ZrCmd {
public:
    // Becomes the host's current command and puts the chart in command mode.
    explicit ZrProcessCmd(ZrProcessCmdHost* host);
    ~ZrProcessCmd() override;

    // Gives the chart the focus.
    void Do() override;
    ZrProcessCmdHost* GetChartController() { return m_host; }
    void SetCursorType(int type);
    int GetKind() const { return m_kind; }

protected:
    ZrChartControl* Chart();

    int m_kind = ChromOp_None;
    ZrProcessCmdHost* m_host;
};

// Keeps the chart's cursor on the curve while the command lives.
class ZrProcessCmdDrawLine : public ZrProcessCmd {
public:
    explicit ZrProcessCmdDrawLine(ZrProcessCmdHost* host);
    ~ZrProcessCmdDrawLine() override;
};

// Two clicks in either order; A ends at the earlier one with the data point
// at or before it, B at the later one with the data point at or after it.
class ZrProcessCmd_TwoPoint : public ZrProcessCmdDrawLine {
public:
    ZrProcessCmd_TwoPoint(ZrProcessCmdHost* host, int kind);
    bool Click(ZrFPoint& a, ZrFPoint& b) override;

protected:
    std::vector<ZrFPoint> m_points;
    int m_secondNear = 0;
    int m_firstFar = 0;
};

#define ZR_TWO_POINT_CMD(Name, Kind)                                                           \
    class Name : public ZrProcessCmd_TwoPoint {                                                \
    public:                                                                                    \
        explicit Name(ZrProcessCmdHost* host) : ZrProcessCmd_TwoPoint(host, Kind) {}           \
    };

ZR_TWO_POINT_CMD(ZrProcessCmd_Delete, ChromOp_DelPeak)
ZR_TWO_POINT_CMD(ZrProcessCmd_PeakSeparation, ChromOp_ValleySplit)
ZR_TWO_POINT_CMD(ZrProcessCmd_VerticalSeparation, ChromOp_VertSplit)
ZR_TWO_POINT_CMD(ZrProcessCmd_HorizontalForward, ChromOp_HorzForward)
ZR_TWO_POINT_CMD(ZrProcessCmd_HorizontalBack, ChromOp_HorzBackward)
ZR_TWO_POINT_CMD(ZrProcessCmd_TangentForward, ChromOp_FrontTangent)
ZR_TWO_POINT_CMD(ZrProcessCmd_TangentBackward, ChromOp_BackTangent)
ZR_TWO_POINT_CMD(ZrProcessCmd_AddPeak, ChromOp_AddPositive)
ZR_TWO_POINT_CMD(ZrProcessCmd_AddNegativePeak, ChromOp_AddNegative)
#undef ZR_TWO_POINT_CMD

// A range picked for the integration-parameter and noise panes; the value
// tells the pane which range it is.
class ZrProcessCmd_Integral : public ZrProcessCmd_TwoPoint {
public:
    static constexpr int kKind = 1000;
    ZrProcessCmd_Integral(ZrProcessCmdHost* host, int value)
        : ZrProcessCmd_TwoPoint(host, kKind), m_value(value) {}
    int GetValue() const { return m_value; }

private:
    int m_value;
};

class ZrProcessCmd_PeakStart : public ZrProcessCmdDrawLine {
public:
    explicit ZrProcessCmd_PeakStart(ZrProcessCmdHost* host);
    bool Click(ZrFPoint& a, ZrFPoint& b) override;
};

class ZrProcessCmd_PeakEnd : public ZrProcessCmdDrawLine {
public:
    explicit ZrProcessCmd_PeakEnd(ZrProcessCmdHost* host);
    bool Click(ZrFPoint& a, ZrFPoint& b) override;
};

class ZrProcessCmd_PeakSeprationPos : public ZrProcessCmdDrawLine {
public:
    explicit ZrProcessCmd_PeakSeprationPos(ZrProcessCmdHost* host);
    bool Click(ZrFPoint& a, ZrFPoint& b) override;
};

class ZrProcessCmdFactory {
public:
    // None for a kind without a manual operation (the negative-peak,
    // forced-name and solvent tools among them), with a log line.
    static ZrProcessCmd* CreateCmd(ZrProcessCmdHost* host, ChromOpType type);
};
