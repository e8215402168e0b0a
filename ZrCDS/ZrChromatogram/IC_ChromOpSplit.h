#pragma once
// Splitting and deleting peaks between or at the user's points.
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

// Valley to valley: every valley in the range becomes an end.
class IC_ChromOp_PeakSeparation : public IC_ChromOp {
public:
    IC_ChromOp_PeakSeparation(const ZrFPoint& a, const ZrFPoint& b);
    bool CheckVaildTwoPoint(IC_ChromOpMgr* mgr) override;
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};

// Perpendicular drop: the peaks in the range become one overlapped group.
class IC_ChromOp_VerticalSeparation : public IC_ChromOp {
public:
    IC_ChromOp_VerticalSeparation(const ZrFPoint& a, const ZrFPoint& b);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};

// Moves the boundary between two peaks of an overlapped group.
class IC_ChromOp_PeakSeprationPos : public IC_ChromOp {
public:
    explicit IC_ChromOp_PeakSeprationPos(const ZrFPoint& a);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
};

// Deletes the peaks whose apex lies in (A, B] and trims the neighbours.
class IC_ChromOp_Delete : public IC_ChromOp {
public:
    IC_ChromOp_Delete(const ZrFPoint& a, const ZrFPoint& b);
    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
    bool UnDo(IC_ChromOpMgr* mgr) override;
    bool ReDo(IC_ChromOpMgr* mgr) override;

private:
    // Copies inside the old shape copies that no new copy holds.
    std::vector<ZrPeak*> DeletedPeaks();
};
