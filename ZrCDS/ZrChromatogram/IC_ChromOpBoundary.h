#pragma once
// Moving a peak's start or end to the point the user picked.
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

class IC_ChromOp_PeakStart : public IC_ChromOp {
public:
    explicit IC_ChromOp_PeakStart(const ZrFPoint& a);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};

class IC_ChromOp_PeakEnd : public IC_ChromOp {
public:
    explicit IC_ChromOp_PeakEnd(const ZrFPoint& b);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};
