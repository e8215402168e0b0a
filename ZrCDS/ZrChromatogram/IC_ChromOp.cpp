/*
 * Provides the common part of manual integration operations that can be undone and redone. An
 * operation keeps its own clones of the shapes it removes and of those it creates, so undo and
 * redo erase one set from the chromatogram and add the other. Shared helpers record and erase a
 * peak's shape and rebuild single peaks or groups through ZrPeakShapeBuilder. Publish then hands
 * the built shapes to the output and records clones of them.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

#include <algorithm>
#include <ctime>

#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

// Deletes the peaks together with their shapes, so it may be given only clones, never shapes whose
// peaks the chromatogram still uses.
void DeleteShapes(std::vector<ZrPeakShape*>& shapes)
{
    for (ZrPeakShape* shape : shapes) {
        shape->DeletePeaks();
        delete shape;
    }
    shapes.clear();
}

std::vector<ZrPeakShape*> CloneAll(const std::vector<ZrPeakShape*>& shapes)
{
    std::vector<ZrPeakShape*> copy;
    for (ZrPeakShape* shape : shapes)
        copy.push_back(shape->Clone());
    return copy;
}

std::wstring NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    wchar_t text[32];
    // wcsftime wants the size in wide characters, not bytes, hence the division. The 19 characters
    // and the terminator fit into 32.
    std::wcsftime(text, sizeof text / sizeof text[0], L"%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

} // namespace

IC_ChromOpShapes::IC_ChromOpShapes(const IC_ChromOpShapes& other)
    : m_old(CloneAll(other.m_old)), m_new(CloneAll(other.m_new))
{
}

IC_ChromOpShapes& IC_ChromOpShapes::operator=(const IC_ChromOpShapes& other)
{
    // Without this test, assigning an object to itself would delete the shapes about to be cloned.
    if (this != &other) {
        Clear();
        m_old = CloneAll(other.m_old);
        m_new = CloneAll(other.m_new);
    }
    return *this;
}

IC_ChromOpShapes::~IC_ChromOpShapes()
{
    Clear();
}

void IC_ChromOpShapes::Clear()
{
    DeleteShapes(m_old);
    DeleteShapes(m_new);
}

// Stores a clone, so later edits to the given shape do not reach the record. Several peaks of a
// group can lead to the same old shape; it is kept once, in the form first recorded. New shapes
// are added without that check.
void IC_ChromOpShapes::AddShape(ZrPeakShape* shape, bool old)
{
    if (shape == nullptr)
        return;
    if (old) {
        for (ZrPeakShape* s : m_old)
            if (s->IsMatch(shape))
                return;
        m_old.push_back(shape->Clone());
    } else {
        m_new.push_back(shape->Clone());
    }
}

void IC_ChromOpShapes::AddShapes(const std::vector<ZrPeakShape*>& shapes, bool old)
{
    for (ZrPeakShape* shape : shapes)
        AddShape(shape, old);
}

IC_ChromOp::IC_ChromOp(const ZrFPoint& a, const ZrFPoint& b) : m_a(a), m_b(b), m_opTime(NowText())
{
}

IC_ChromOp::IC_ChromOp(const IC_ChromOp& other)
    : IC_Object(other), IC_ChromOpShapes(other), m_type(other.m_type), m_a(other.m_a),
      m_b(other.m_b), m_valid(other.m_valid), m_opTime(other.m_opTime)
{
}

IC_ChromOp& IC_ChromOp::operator=(const IC_ChromOp& other)
{
    if (this != &other) {
        IC_Object::operator=(other);
        IC_ChromOpShapes::operator=(other);
        m_type = other.m_type;
        m_a = other.m_a;
        m_b = other.m_b;
        m_valid = other.m_valid;
        m_opTime = other.m_opTime;
        // These are plain pointers to shapes the operation does not own, so they are not taken
        // over; the copy constructor leaves them out as well.
        m_pendingErase.clear();
    }
    return *this;
}

void IC_ChromOp::SetKind(ChromOpType type, const wchar_t* name)
{
    m_type = type;
    SetName(name);
}

std::wstring IC_ChromOp::GetValidStr() const
{
    return m_valid ? L"OK" : L"操作无效";
}

bool IC_ChromOp::CheckValid(IC_ChromOpMgr*)
{
    return false;
}

bool IC_ChromOp::CheckValidOverLap(IC_ChromOpMgr* mgr)
{
    if (mgr->GetPeakOps().empty()) {
        m_valid = false;
        return false;
    }
    ZrPeakShape* shape = mgr->GetPeakShape(m_a);
    auto* group = dynamic_cast<ZrPeakOverLap*>(shape);
    if (group == nullptr || group->m_peaks.empty())
        return false;
    const double first = group->m_peaks.front()->get_retentiontime();
    const double last = group->m_peaks.back()->get_retentiontime();
    // The point must lie strictly between the outer retention times: in a group from 2.0 to 3.5,
    // 2.8 passes and 2.0 does not.
    return first < m_a.x && m_a.x < last;
}

bool IC_ChromOp::CheckVaildTwoPoint(IC_ChromOpMgr* mgr)
{
    if (mgr->GetPeakOps().empty()) {
        m_valid = false;
        return false;
    }
    ZrPeak* next = mgr->GetPeakNext(m_a);
    ZrPeak* prev = mgr->GetPeakPrev(m_b);
    ZrFPoint na, pa;
    // The two points must enclose at least one apex. Between 2.0 and 4.0 a single apex at 3.0 is
    // both next and previous and passes. If the nearest apexes are at 1.0 and 5.0, next is 5.0 and
    // previous 1.0, so the check fails.
    if (next == nullptr || prev == nullptr || !next->GetFPoint(ZrFPoint::Apex, na)
        || !prev->GetFPoint(ZrFPoint::Apex, pa) || na.x > pa.x) {
        m_valid = false;
        return false;
    }
    return true;
}

bool IC_ChromOp::Do(IC_ChromOpMgr*, ShapeList&, const ChromPoints&, int)
{
    return true;
}

// The records are clones, so ErasePeakShape2 is given a copy and not the chromatogram's own
// pointer. ReDo is the same with the two sets exchanged.
bool IC_ChromOp::UnDo(IC_ChromOpMgr* mgr)
{
    for (ZrPeakShape* shape : m_new)
        mgr->GetChrom()->ErasePeakShape2(shape);
    for (ZrPeakShape* shape : m_old)
        mgr->_AddPeakShape(shape);
    return true;
}

bool IC_ChromOp::ReDo(IC_ChromOpMgr* mgr)
{
    for (ZrPeakShape* shape : m_old)
        mgr->GetChrom()->ErasePeakShape2(shape);
    for (ZrPeakShape* shape : m_new)
        mgr->_AddPeakShape(shape);
    return true;
}

// Must run before the peak is changed, as the record shows the shape as it is at this moment.
void IC_ChromOp::RecordOld(IC_ChromOpMgr* mgr, ZrPeak* peak)
{
    if (peak != nullptr)
        AddShape(mgr->FindPeakShape(peak), true);
}

void IC_ChromOp::EraseShape(IC_ChromOpMgr* mgr, ZrPeakShape* shape)
{
    if (shape == nullptr)
        return;
    // Taken off the pending list so that it does not wait there for an erase already done.
    m_pendingErase.erase(std::remove(m_pendingErase.begin(), m_pendingErase.end(), shape),
                         m_pendingErase.end());
    // A shape erased without having been recorded could not come back on undo.
    AddShape(shape, true);
    mgr->GetChrom()->ErasePeakShape(shape);
}

void IC_ChromOp::EraseShapeOf(IC_ChromOpMgr* mgr, ZrPeak* peak)
{
    if (peak != nullptr)
        EraseShape(mgr, mgr->FindPeakShape(peak));
}

// The output receives the shapes themselves and the record gets clones. The list is emptied so
// that the pointers are not handed on twice.
void IC_ChromOp::Publish(ShapeList& built, ShapeList& out)
{
    for (ZrPeakShape* shape : built) {
        out.push_back(shape);
        AddShape(shape, false);
    }
    built.clear();
}

void IC_ChromOp::DealOverLap_GetFirstPeak(IC_ChromOpMgr* mgr, ShapeList& out,
                                          const ChromPoints& points, int ppm, ZrPeak* peak)
{
    // The group's first peak is looked up while the shape still exists; if there is none, the
    // group is built from the peak itself.
    ZrPeak* first = mgr->GetFirstPeak(peak);
    if (first == nullptr)
        first = peak;
    EraseShapeOf(mgr, peak);
    ZrPeakShapeBuilder builder(&out, &points, ppm);
    builder.BuildGroup(mgr->GetPeakOps(), first);
}

// Builds one overlap from the given peak to the group end found in the full peak list. A peak that
// is not in the list builds nothing.
void IC_ChromOp::BuildJoinedGroup(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                                  int ppm, ZrPeak* first)
{
    std::vector<ZrPeak*>& list = mgr->GetPeakOps();
    auto it = std::find(list.begin(), list.end(), first);
    if (it == list.end())
        return;
    ZrPeakShapeBuilder builder(&out, &points, ppm);
    const int f = static_cast<int>(it - list.begin());
    builder.BuildOverlap(list, f, builder.FindGroupEnd(list, f));
}

void IC_ChromOp::DealEndPoint_NextPeak(ZrPeak* peak, bool wasGroupLast, IC_ChromOpMgr* mgr,
                                       ShapeList& out, const ChromPoints& points, int ppm)
{
    ZrFPoint end;
    EraseShapeOf(mgr, peak);
    ZrPeakShapeBuilder builder(&out, &points, ppm);
    // A peak with an end of its own, or one that was last in its group, has nothing after it to
    // join and stands alone. Otherwise the rest of the group is rebuilt from it.
    if (peak->GetFPoint(ZrFPoint::End, end) || wasGroupLast)
        builder.BuildSingle(peak);
    else
        builder.BuildGroup(mgr->GetPeakOps(), peak);
}

void IC_ChromOp::DealEndPoint_PrevPeak(ZrPeak* peak, bool single, IC_ChromOpMgr* mgr,
                                       ShapeList& out, const ChromPoints& points, int ppm)
{
    ZrPeakShapeBuilder builder(&out, &points, ppm);
    if (single) {
        EraseShapeOf(mgr, peak);
        builder.BuildSingle(peak);
        return;
    }
    ZrPeak* first = mgr->GetFirstPeak(peak);
    EraseShapeOf(mgr, peak);
    if (first != nullptr)
        builder.BuildGroup(mgr->GetPeakOps(), first);
}

// Type 1 compares with a fixed level: for a positive peak and level 10, an end at 12 passes on and
// one at 9 splits. Type 2 lets the level follow: an end at 8 lowers it to 8, and a later end at 9
// splits. Negative peaks use the reversed comparisons, and other types never split.
bool IC_ChromOp::HorzSplitTest(ZrPeak* peak, double s, double& level, int horzType)
{
    const bool negative = peak->IsNegativePeak();
    if (horzType == 1)
        return (s > level && negative) || (s < level && !negative);
    if (horzType == 2) {
        if ((s < level && negative) || (s > level && !negative))
            return true;
        level = s;
    }
    return false;
}

// Splits the group at the first peak whose end fails the level test and then returns; later peaks
// are covered by the group rebuilt behind the split.
void IC_ChromOp::DealOverLap_Horz(double level, std::vector<ZrPeak*> peaks, IC_ChromOpMgr* mgr,
                                  ShapeList& out, const ChromPoints& points, int ppm,
                                  int horzType)
{
    for (size_t i = 0; i < peaks.size(); ++i) {
        ZrFPoint e;
        if (!peaks[i]->GetEndPoint(e))
            continue;
        // The first peak has no previous peak to end: it only moves the level.
        if (!HorzSplitTest(peaks[i], e.y, level, horzType) || i == 0)
            continue;
        // Asked before any shape is erased, because the answer describes the group as it was
        // before the split.
        const bool isLast = mgr->IsOverLapLastPeak(peaks[i]);
        ZrFPoint prevEnd;
        if (peaks[i - 1]->GetEndPoint(prevEnd)) {
            // The previous peak's end point keeps its place but becomes a real end, which closes
            // the part before the split.
            prevEnd.type = ZrFPoint::End;
            peaks[i - 1]->UpdateEndPoint(prevEnd);
        }
        ShapeList built;
        ZrPeakShapeBuilder builder(&built, &points, ppm);
        // With the split at the second peak only one peak lies before it, so it is built alone and
        // not as a group.
        if (i == 1) {
            EraseShapeOf(mgr, peaks[0]);
            builder.BuildSingle(peaks[0]);
        } else {
            DealEndPoint_PrevPeak(peaks[i - 1], false, mgr, built, points, ppm);
        }
        DealEndPoint_NextPeak(peaks[i], isLast, mgr, built, points, ppm);
        Publish(built, out);
        return;
    }
}

// Joins peakB to peakA by turning peakB's end into a valley at the operation's first point, then
// rebuilds the shapes this affects.
bool IC_ChromOp::DealHorz(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm,
                          ZrPeak* peakA, ZrPeak* peakB, int horzType)
{
    ZrPeak* first = peakB;
    if (mgr->IsOverLapLastPeak(peakB))
        first = mgr->GetFirstPeak(peakB);
    // Recorded before UpdateEndPoint changes the peak, so that undo brings back the old end.
    RecordOld(mgr, peakB);
    ZrFPoint s;
    first->GetFPoint(ZrFPoint::Start, s);
    peakB->UpdateEndPoint(ZrFPoint(m_a.index, m_a.x, m_a.y, ZrFPoint::Valley));
    ZrFPoint end;
    // If peakA has an end of its own, both shapes are erased and one group is built from the first
    // peak. Otherwise the peaks of peakA's shape are tested for a split, beginning at the height
    // of the first peak's start.
    if (peakA->GetFPoint(ZrFPoint::End, end)) {
        RecordOld(mgr, peakA);
        EraseShapeOf(mgr, peakA);
        EraseShapeOf(mgr, peakB);
        ShapeList built;
        BuildJoinedGroup(mgr, built, points, ppm, first);
        Publish(built, out);
    } else {
        ZrPeakShape* shape = mgr->FindPeakShape(peakA);
        std::vector<ZrPeak*> peaks;
        if (shape != nullptr)
            shape->GetPeaks(peaks);
        DealOverLap_Horz(s.y, peaks, mgr, out, points, ppm, horzType);
    }
    return true;
}
