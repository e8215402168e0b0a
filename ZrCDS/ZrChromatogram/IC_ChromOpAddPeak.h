#pragma once
// A peak drawn by hand between A and B where the detector found none.
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

class IC_ChromOp_AddPeak : public IC_ChromOp {
public:
    IC_ChromOp_AddPeak(const ZrFPoint& a, const ZrFPoint& b);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    // Places the new peak; false when no placement fits it.
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
    bool UnDo(IC_ChromOpMgr* mgr) override;
    bool ReDo(IC_ChromOpMgr* mgr) override;

    const ZrFPoint& GetApex() const { return m_apex; }

protected:
    // The apex search over the samples strictly between A and B.
    bool FindApex(const ChromPoints& points, int ppm, bool negative);

    ZrFPoint m_apex;

private:
    ZrPeak* CreatePeak(IC_ChromOpMgr* mgr, ZrPeak* neighbour, bool before);
    std::vector<ZrPeak*> NewPeakCopies();
};

class IC_ChromOp_AddPositivePeak : public IC_ChromOp_AddPeak {
public:
    IC_ChromOp_AddPositivePeak(const ZrFPoint& a, const ZrFPoint& b) : IC_ChromOp_AddPeak(a, b) {}
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};

class IC_ChromOp_AddNegativePeak : public IC_ChromOp_AddPeak {
public:
    IC_ChromOp_AddNegativePeak(const ZrFPoint& a, const ZrFPoint& b);
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};
