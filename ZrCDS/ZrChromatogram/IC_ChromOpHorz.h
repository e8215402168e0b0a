#pragma once
// Horizontal baselines over the peaks between the user's points.
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

class IC_ChromOpHorz : public IC_ChromOp {
public:
    IC_ChromOpHorz(const ZrFPoint& a, const ZrFPoint& b) : IC_ChromOp(a, b) {}
    bool CheckValid(IC_ChromOpMgr* mgr) override { return CheckVaildTwoPoint(mgr); }
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;

    // Gives the group's peaks up to last the type unless one leaves the level.
    virtual bool SetHorzPeaks(IC_ChromOpMgr* mgr, ZrPeakShape* shape, ZrPeak* last);
    virtual bool SetShapeHorz(ZrPeakShape* shape) = 0;
    virtual bool SetPeakHorz(ZrPeak* peak) = 0;
    virtual int GetHorzType() = 0;
};

class IC_ChromOp_HorizontalForward : public IC_ChromOpHorz {
public:
    IC_ChromOp_HorizontalForward(const ZrFPoint& a, const ZrFPoint& b);
    bool SetShapeHorz(ZrPeakShape* shape) override;
    bool SetPeakHorz(ZrPeak* peak) override;
    int GetHorzType() override { return 1; }
};

class IC_ChromOp_HorizontalBack : public IC_ChromOpHorz {
public:
    IC_ChromOp_HorizontalBack(const ZrFPoint& a, const ZrFPoint& b);
    bool SetShapeHorz(ZrPeakShape* shape) override;
    bool SetPeakHorz(ZrPeak* peak) override;
    int GetHorzType() override { return 2; }
};
