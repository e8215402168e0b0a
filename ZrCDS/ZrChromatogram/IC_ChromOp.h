#pragma once
// A manual integration operation drawn on a processed chromatogram. It
// edits the chromatogram's live peaks, replaces the shapes that no longer
// fit and keeps deep copies of the shapes it replaced and built, so undo
// and redo only exchange copies and never recompute geometry.
#include <string>
#include <vector>

#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class IC_ChromOpMgr;
class ZrPeak;
class ZrPeakShape;

// The shapes an operation replaced (old) and built (new); owns the copies
// and the peak copies inside them.
class IC_ChromOpShapes {
public:
    IC_ChromOpShapes() = default;
    IC_ChromOpShapes(const IC_ChromOpShapes& other);
    IC_ChromOpShapes& operator=(const IC_ChromOpShapes& other);
    ~IC_ChromOpShapes();

    // Old shapes keep the first state seen: an equal old copy is not
    // recorded twice. New shapes are always recorded.
    void AddShape(ZrPeakShape* shape, bool old);
    void AddShapes(const std::vector<ZrPeakShape*>& shapes, bool old);
    void Clear();

    std::vector<ZrPeakShape*> m_old;
    std::vector<ZrPeakShape*> m_new;
};

using ChromPoints = std::vector<ZrPoint>;
using ShapeList = std::vector<ZrPeakShape*>;

class IC_ChromOp : public IC_Object, public IC_ChromOpShapes {
public:
    IC_ChromOp() = default;
    IC_ChromOp(const ZrFPoint& a, const ZrFPoint& b);
    // Copies take deep copies of the shape record.
    IC_ChromOp(const IC_ChromOp& other);
    IC_ChromOp& operator=(const IC_ChromOp& other);
    ~IC_ChromOp() override = default;

    virtual bool CheckValid(IC_ChromOpMgr* mgr);
    virtual bool CheckValidOverLap(IC_ChromOpMgr* mgr);
    virtual bool CheckVaildTwoPoint(IC_ChromOpMgr* mgr);
    virtual bool Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm);
    virtual bool UnDo(IC_ChromOpMgr* mgr);
    virtual bool ReDo(IC_ChromOpMgr* mgr);

    const std::wstring& GetOpTime() const { return m_opTime; }
    std::wstring GetValidStr() const;
    ChromOpType GetType() const { return m_type; }
    ZrFPoint& GetPointA() { return m_a; }
    ZrFPoint& GetPointB() { return m_b; }
    bool IsValid() const { return m_valid; }
    // For the store, which restores them.
    void SetValid(bool valid) { m_valid = valid; }
    void SetOpTime(const std::wstring& time) { m_opTime = time; }

    // Shared steps of the subclasses.
    void RecordOld(IC_ChromOpMgr* mgr, ZrPeak* peak);
    void EraseShapeOf(IC_ChromOpMgr* mgr, ZrPeak* peak);
    void EraseShape(IC_ChromOpMgr* mgr, ZrPeakShape* shape);
    // Appends the built shapes to Do's output and records them as new.
    void Publish(ShapeList& built, ShapeList& out);

    void DealOverLap_GetFirstPeak(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                                  int ppm, ZrPeak* peak);
    // Builds the group that begins at `first` as one overlapped shape. For
    // peaks the user has just joined: the adaptation's splits where a valley
    // or the signal lies below the common baseline would part
    // baseline-resolved peaks again at once.
    void BuildJoinedGroup(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm,
                          ZrPeak* first);
    void DealEndPoint_NextPeak(ZrPeak* peak, bool wasGroupLast, IC_ChromOpMgr* mgr,
                               ShapeList& out, const ChromPoints& points, int ppm);
    void DealEndPoint_PrevPeak(ZrPeak* peak, bool single, IC_ChromOpMgr* mgr, ShapeList& out,
                               const ChromPoints& points, int ppm);
    void DealOverLap_Horz(double level, std::vector<ZrPeak*> peaks, IC_ChromOpMgr* mgr,
                          ShapeList& out, const ChromPoints& points, int ppm, int horzType);
    bool DealHorz(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm,
                  ZrPeak* peakA, ZrPeak* peakB, int horzType);

    // The split test of a horizontal baseline: whether the end value s of
    // a peak leaves the level; the backward test moves the level.
    static bool HorzSplitTest(ZrPeak* peak, double s, double& level, int horzType);

protected:
    void SetKind(ChromOpType type, const wchar_t* name);

    ChromOpType m_type = ChromOp_None;
    ZrFPoint m_a;
    ZrFPoint m_b;
    bool m_valid = true;
    std::wstring m_opTime;
    // Live shapes an operation will erase later; an erase through
    // EraseShape drops the pointer so it is never touched once freed.
    std::vector<ZrPeakShape*> m_pendingErase;
};
