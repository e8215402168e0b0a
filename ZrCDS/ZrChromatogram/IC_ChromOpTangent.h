#pragma once
// Tangent skims: the small peaks on one flank of a parent peak become its
// riders and the parent's baseline a tangent under them.
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

class IC_ChromOp_Tangent : public IC_ChromOp {
public:
    IC_ChromOp_Tangent(const ZrFPoint& a, const ZrFPoint& b) : IC_ChromOp(a, b) {}

    bool CheckValid(IC_ChromOpMgr* mgr) override;
    bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm) override;
    bool UnDo(IC_ChromOpMgr* mgr) override;
    bool ReDo(IC_ChromOpMgr* mgr) override;

    virtual void SetParentRiding(ZrPeak* peak);
    virtual void ClearParentRiding(ZrPeak* peak);

    // The sample of the peak farthest across the line y = slope * index +
    // intercept (above it for a negative peak, below otherwise); the line is
    // then turned about the anchor to run through that sample. -1 when no
    // sample crosses.
    static int SearchTangent(ZrPeak* peak, const ChromPoints& points, double& slope,
                             double& intercept, const ZrFPoint& anchor);

protected:
    // The riding bit of the parent: 2 front, 4 back.
    virtual int RidingBit() const = 0;
    bool Front() const { return RidingBit() == 2; }

private:
    ZrPeak* Parent(IC_ChromOpMgr* mgr);
    ZrPeak* Rider(IC_ChromOpMgr* mgr);
    void AttachRiders(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* farRider);
    void MoveBoundary(ZrPeak* parent, ZrPeak* rider, const ChromPoints& points, int ppm);
    void EndLastRider(ZrPeak* parent);
    void RebuildRiders(IC_ChromOpMgr* mgr, ZrPeak* parent, ShapeList& out,
                       const ChromPoints& points, int ppm);
    bool Place(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, const ChromPoints& points,
               int ppm);
    bool PlaceFront(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, const ChromPoints& points,
                    int ppm);
    bool PlaceBack(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, const ChromPoints& points,
                   int ppm);
    bool DoSameGroup(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, ShapeList& out,
                     const ChromPoints& points, int ppm);
    bool DoSeparate(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, ShapeList& out,
                    const ChromPoints& points, int ppm);
    bool DoGroupEnd(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider, ShapeList& out,
                    const ChromPoints& points, int ppm);
    // The parent and rider copies of the new shapes.
    ZrPeak* RecordedPeaks(std::vector<ZrPeak*>& riders);
};

class IC_ChromOp_TangentForward : public IC_ChromOp_Tangent {
public:
    IC_ChromOp_TangentForward(const ZrFPoint& a, const ZrFPoint& b);

protected:
    int RidingBit() const override { return 2; }
};

class IC_ChromOp_TangentBack : public IC_ChromOp_Tangent {
public:
    IC_ChromOp_TangentBack(const ZrFPoint& a, const ZrFPoint& b);

protected:
    int RidingBit() const override { return 4; }
};
