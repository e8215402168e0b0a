// The peak, its quantities and marks, the chromatogram's peak list and the
// peak shapes built from it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "support/ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

// Turns a row of heights into a signal with one point per index at x = index / ppm, so with the
// default of 60 the point at index 30 lies at x = 0.5. The cast to double keeps the division from
// cutting x down to whole numbers.
std::vector<ZrPoint> Points(const std::vector<double>& y, int ppm = 60)
{
    std::vector<ZrPoint> points;
    for (size_t i = 0; i < y.size(); ++i)
        points.push_back(ZrPoint{static_cast<int>(i), double(i) / ppm, y[i]});
    return points;
}

// Copies index, x and y from the signal, so a mark made here lies exactly on a sample. The index
// must exist in pts; it isn't checked.
ZrFPoint At(const std::vector<ZrPoint>& pts, int i, ZrFPoint::Type type)
{
    return ZrFPoint(i, pts[i].x, pts[i].y, type);
}

// Marks the peak at three sample indices, in the order start, apex, end. Pass Valley as endType
// for a peak that runs into its neighbour. The caller owns the result.
ZrPeak* Peak(const std::vector<ZrPoint>& pts, int s, int a, int e,
             ZrFPoint::Type endType = ZrFPoint::End)
{
    auto* p = new ZrPeak();
    p->AddFPoint(At(pts, s, ZrFPoint::Start));
    p->AddFPoint(At(pts, a, ZrFPoint::Apex));
    p->AddFPoint(At(pts, e, endType));
    return p;
}

// A peak with an apex mark and nothing else, enough for list and lookup tests. Index and time are
// separate arguments and need not agree, because the list code is tested on both.
ZrPeak* ApexOnly(int index, double time)
{
    auto* p = new ZrPeak();
    p->AddFPoint(ZrFPoint(index, time, 1, ZrFPoint::Apex));
    return p;
}

double ApexTime(ZrPeak* p)
{
    return p->get_retentiontime();
}

} // namespace

// A triangle on a flat baseline: area, height straight below the apex and
// the half width between the two half-height crossings.
TEST(ZrPeak, FlatBaselineTriangle)
{
    const auto pts = Points({0, 0, 2, 4, 6, 8, 6, 4, 2, 0, 0});
    std::unique_ptr<ZrPeak> p(Peak(pts, 1, 5, 9));
    p->Cal(pts);
    // With the baseline at 0 the trapezoids add up to the inner samples, 2+4+6+8+6+4+2 = 32, times
    // the step of 1/60.
    EXPECT_NEAR(p->Area, 32.0 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(p->Height, 8.0);
    EXPECT_DOUBLE_EQ(p->GetHeightFoot().x, 5.0 / 60);
    EXPECT_DOUBLE_EQ(p->GetHalfHeightPoint().x, 5.0 / 60);
    EXPECT_DOUBLE_EQ(p->GetHalfHeightPoint().y, 4.0);
    // Half of the height 8 is 4, which the signal meets at index 3 and index 7, so the width is (7
    // - 3) / 60.
    EXPECT_NEAR(p->WidthHalfHeight, 4.0 / 60, 1e-12);
    EXPECT_NEAR(p->As, 1.0, 1e-9);
    EXPECT_NEAR(p->Tf, 1.0, 1e-9);
    // The plate number follows 5.54 * (t / W)^2 with the apex time and the half width: 5.54 *
    // (5/4)^2, about 8.66.
    EXPECT_NEAR(p->TheoreticalPlateNumber, 5.54 * std::pow((5.0 / 60) / (4.0 / 60), 2), 1e-9);
    EXPECT_FALSE(p->Invalid);
    // The baseline runs from index 1 to index 9, 8/60 in time, and doesn't rise, so the second
    // argument is 0.
    EXPECT_NEAR(p->Width, std::hypot(8.0 / 60, 0.0), 1e-12);
}

TEST(ZrPeak, NoEndPointMarksThePeakInvalid)
{
    const auto pts = Points({0, 1, 2, 1, 0});
    ZrPeak p;
    p.AddFPoint(At(pts, 0, ZrFPoint::Start));
    p.AddFPoint(At(pts, 2, ZrFPoint::Apex));
    p.Cal(pts);
    EXPECT_TRUE(p.Invalid);
    // Without an end mark the end time reads 0, which is also a time a signal can hold. Invalid is
    // what tells the two apart.
    EXPECT_DOUBLE_EQ(p.get_endtime(), 0.0);
}

// A crossing at time 0 yields a half width of 0 and leaves As, Tf and the
// plates as they were.
TEST(ZrPeak, HalfHeightAtTimeZeroLeavesShapeValues)
{
    // The signal climbs from 0 to 8 in one step, so it passes the half height of 4 between index
    // 0, which lies at time 0, and index 1.
    const auto pts = Points({0, 8, 0, 0});
    ZrPeak p;
    // Odd values set before Cal show that it left the fields alone; a field reset to 0 or
    // recalculated would no longer match.
    p.As = 7;
    p.Tf = 8;
    p.TheoreticalPlateNumber = 9;
    p.AddFPoint(At(pts, 0, ZrFPoint::Start));
    p.AddFPoint(At(pts, 1, ZrFPoint::Apex));
    p.AddFPoint(At(pts, 3, ZrFPoint::End));
    p.Cal(pts);
    EXPECT_EQ(p.WidthHalfHeight, 0.0);
    EXPECT_EQ(p.As, 7);
    EXPECT_EQ(p.Tf, 8);
    EXPECT_EQ(p.TheoreticalPlateNumber, 9);
}

// Riders are computed first and their areas taken off their parent once;
// the shared points are never changed.
TEST(ZrPeak, RidersAreSubtractedOnce)
{
    // The rider spans index 5 to 7 on a baseline of 5 and rises 2 above it, so its area is 2/60.
    // The parent spans index 1 to 10 and holds 39/60 before the rider is taken off, 37/60 after.
    const auto pts = Points({0, 0, 4, 8, 6, 5, 7, 5, 3, 1, 0, 0});
    const auto before = pts;
    std::unique_ptr<ZrPeak> parent(Peak(pts, 1, 3, 10));
    std::unique_ptr<ZrPeak> rider(Peak(pts, 5, 6, 7));
    // No chromatogram is involved, so the marks on both peaks and the link between them are set by
    // hand. The rider's apex at index 6 comes after the parent's at 3, hence the backward kind.
    rider->RidingType = RIDING_CHILD;
    parent->SetRiding(RIDING_BACKWARD);
    parent->AddRiding(rider.get());
    // Has the parent's marks but no riders, so it gives the whole area to compare with.
    std::unique_ptr<ZrPeak> alone(Peak(pts, 1, 3, 10));
    alone->Cal(pts);
    // The rider's own Cal isn't called here; its area below comes from the parent's calculation.
    parent->Cal(pts);
    EXPECT_NEAR(rider->Area, (0.5 * (2 + 0) + 0.5 * (2 + 0)) / 60 * 1.0, 1e-12);
    EXPECT_NEAR(parent->Area, alone->Area - rider->Area, 1e-12);
    EXPECT_EQ(parent->GetRidings(RIDING_BACKWARD).size(), 1u);
    EXPECT_TRUE(parent->GetRidings(RIDING_FORWARD).empty());
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i].y, before[i].y);
}

TEST(ZrPeak, MarksAndHorizontalBaselines)
{
    const auto pts = Points({1, 5, 3, 0});
    ZrPeak p;
    p.AddFPoint(At(pts, 0, ZrFPoint::Start));
    p.AddFPoint(At(pts, 1, ZrFPoint::Apex));
    p.AddFPoint(At(pts, 3, ZrFPoint::Valley));
    EXPECT_TRUE(p.IsOverLap());
    EXPECT_FALSE(p.IsSingle());
    EXPECT_TRUE(p.IsPointIn(At(pts, 2, ZrFPoint::None)));
    // Either outcome passes: the call is refused, or it succeeds and must then have set HorzType
    // to 1.
    EXPECT_TRUE(p.SetForward() == false || p.HorzType == 1);
    EXPECT_TRUE(p.SetBackward());
    EXPECT_EQ(p.HorzType, 2);
    EXPECT_TRUE(p.IsHorz());
    // A peak marked as a rider no longer counts as having a horizontal baseline, although HorzType
    // was set just before.
    p.SetRiding(RIDING_CHILD);
    EXPECT_FALSE(p.IsHorz());
    // Passing 0 clears the riding marks instead of adding one.
    p.SetRiding(0);
    EXPECT_EQ(p.RidingType, 0);
    // Marks are bits that add up: forward and backward together give 6, and taking forward away
    // leaves 4, so backward is 4 and forward is 2.
    p.SetRiding(RIDING_FORWARD);
    p.SetRiding(RIDING_BACKWARD);
    EXPECT_EQ(p.RidingType, 6);
    p.UnSetRiding(RIDING_FORWARD);
    EXPECT_EQ(p.RidingType, 4);

    // The apex at 1 lies below both ends at 5, which makes the peak negative. Both horizontal
    // baselines are refused for it and HorzType stays 0.
    ZrPeak dip;
    const auto d = Points({5, 1, 5});
    dip.AddFPoint(At(d, 0, ZrFPoint::Start));
    dip.AddFPoint(At(d, 1, ZrFPoint::Apex));
    dip.AddFPoint(At(d, 2, ZrFPoint::End));
    EXPECT_TRUE(dip.IsNegativePeak());
    EXPECT_FALSE(dip.SetForward());
    EXPECT_FALSE(dip.SetBackward());
    EXPECT_EQ(dip.HorzType, 0);
}

TEST(IC_ChromatogramPeaks, AddInsertAndEraseKeepTheOrder)
{
    IC_Chromatogram c;
    ZrPeak* p2 = ApexOnly(600, 2.0);
    ZrPeak* p1 = ApexOnly(300, 1.0);
    ZrPeak* p15 = ApexOnly(450, 1.5);
    // AddPeak sorts by time: added as 2.0, 1.0, 1.5, the peaks are held as 1.0, 1.5, 2.0.
    c.AddPeak(p2);
    c.AddPeak(p1);
    c.AddPeak(p15);
    ASSERT_EQ(c.GetPeaks().size(), 3u);
    EXPECT_EQ(c.GetPeaks()[0], p1);
    EXPECT_EQ(c.GetPeaks()[1], p15);
    EXPECT_EQ(c.GetPeaks()[2], p2);
    ZrPeak* late = ApexOnly(900, 3.0);
    // InsertPeak goes by the neighbour it is given and not by time: true puts the peak before it,
    // false after it. The list ends up as 3.0, 1.0, 1.5, 2.0, 0.3.
    c.InsertPeak(late, p1, true);
    EXPECT_EQ(c.GetPeaks()[0], late);
    ZrPeak* last = ApexOnly(100, 0.3);
    c.InsertPeak(last, p2, false);
    EXPECT_EQ(c.GetPeaks().back(), last);

    // The probe shares apex index 450 with p15 but not its time, so the erase can only have
    // matched on the index. Five peaks become four.
    ZrPeak probe;
    probe.AddFPoint(ZrFPoint(450, 9.9, 0, ZrFPoint::Apex));
    c.ErasePeak_Match(&probe);
    EXPECT_EQ(c.GetPeaks().size(), 4u);
    // p1 is still listed, while the peak that the probe matches is already gone. One more peak
    // leaves, and the entry without a match does no harm to the rest.
    std::vector<ZrPeak*> gone{p1, &probe};
    c.ErasePeaks(gone);
    EXPECT_EQ(c.GetPeaks().size(), 3u);
}

TEST(IC_ChromatogramPeaks, RidersMoveBetweenLists)
{
    IC_Chromatogram c;
    ZrPeak* parent = ApexOnly(300, 1.0);
    ZrPeak* rider = ApexOnly(330, 1.1);
    c.AddPeak(parent);
    c.AddPeak(rider);
    parent->SetRiding(RIDING_BACKWARD);
    rider->SetRiding(RIDING_CHILD);
    // Moves the rider out of the top list and under its parent. GetAllPeaks still gives it, right
    // after the parent, and GetPeak still finds it by time.
    c.AddRidingPeak(parent, rider);
    EXPECT_EQ(c.GetPeaks().size(), 1u);
    std::vector<ZrPeak*> all;
    c.GetAllPeaks(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], rider);
    EXPECT_EQ(c.GetPeak(1.1), rider);
    // The way back: the rider loses its riding mark and returns to the top list at its place by
    // time, 1.1 after 1.0.
    c.EraseRidingPeak(parent, rider);
    EXPECT_EQ(rider->RidingType, 0);
    ASSERT_EQ(c.GetPeaks().size(), 2u);
    EXPECT_EQ(c.GetPeaks()[1], rider);
    EXPECT_TRUE(parent->GetAllRidings().empty());
}

TEST(IC_ChromatogramPeaks, LookupsByTimeAndCompound)
{
    IC_Chromatogram c;
    ZrPeak* a = ApexOnly(1, 1.23456785);
    c.AddPeak(a);
    // The two times differ by 4e-8 and count as equal; the next one is about 3.2e-5 away and
    // doesn't.
    EXPECT_EQ(c.GetPeak(1.23456789), a);
    EXPECT_EQ(c.GetPeak(1.2346), nullptr);

    IC_Chromatogram q;
    // Both peaks lie equally far from 5.0, so distance can't decide between them. The earlier one
    // wins until a forced name breaks the tie.
    ZrPeak* early = ApexOnly(2, 4.9);
    ZrPeak* late = ApexOnly(3, 5.1);
    q.AddPeak(early);
    q.AddPeak(late);
    // Builds the test for a time window, with both edges included. The inner lambda copies centre
    // and band, since it is used after this call has returned.
    auto window = [](double centre, double band) {
        return [=](double t) { return std::fabs(t - centre) <= band; };
    };
    EXPECT_EQ(q.GetPeakForCompound("Cl", 5.0, window(5.0, 0.5)), early);
    late->UpdateForceName("Cl");
    EXPECT_EQ(q.GetPeakForCompound("Cl", 5.0, window(5.0, 0.5)), late);
    // A name forced for another compound gives no preference, so the choice falls back to the
    // earlier peak.
    late->UpdateForceName("NO3");
    EXPECT_EQ(q.GetPeakForCompound("Cl", 5.0, window(5.0, 0.5)), early);
    EXPECT_EQ(q.GetPeakForCompound("Cl", 9.0, window(9.0, 0.5)), nullptr);
    // A small expected time with a wider band: the peak in the window is
    // taken, though it lies further away than the expected time itself.
    IC_Chromatogram s;
    ZrPeak* small = ApexOnly(1, 0.012);
    s.AddPeak(small);
    EXPECT_EQ(s.GetPeakForCompound("F", 0.005, window(0.005, 0.01)), small);
    s.UpdatePeakIstdvol(0.012, 2.5);
    EXPECT_DOUBLE_EQ(small->ISTDVol, 2.5);
}

// A two-peak group whose valley lies below the line from the first start
// to the second end is parted into two single peaks; the valley becomes
// an end point.
TEST(ZrPeakShapeBuilder, ValleyBelowTheGroupLineSplitsTheGroup)
{
    const auto pts = Points({5, 6, 9, 6, 1, 6, 9, 6, 4, 4});
    // The line from (0, 5) to (8, 4) stands at 4.5 over index 4, where the signal is only 1. Both
    // peaks meet at that index, as the end of one and the start of the other.
    std::vector<ZrPeak*> peaks{Peak(pts, 0, 2, 4, ZrFPoint::Valley), Peak(pts, 4, 6, 8)};
    std::vector<ZrPeakShape*> shapes;
    ZrPeakShapeBuilder(&shapes, &pts, 60).BuildAll(peaks);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->GetType(), 1);
    EXPECT_EQ(shapes[1]->GetType(), 1);
    ZrFPoint e;
    peaks[0]->GetEndPoint(e);
    EXPECT_EQ(e.type, ZrFPoint::End);
    EXPECT_EQ(e.index, 4);
    // Shapes and peaks are deleted separately, because a shape doesn't own the peaks it was built
    // from.
    for (auto* s : shapes)
        delete s;
    for (auto* p : peaks)
        delete p;
}

TEST(ZrPeakShapeBuilder, ValleyAboveTheLineMakesOneGroupAndLoneValleyNone)
{
    const auto pts = Points({0, 3, 9, 6, 4, 6, 9, 3, 0, 0});
    // The group's line is at 0 and the valley at 4, so the first two peaks stay together. The
    // third ends in a valley with no peak after it and yields no shape.
    std::vector<ZrPeak*> peaks{Peak(pts, 0, 2, 4, ZrFPoint::Valley), Peak(pts, 4, 6, 8),
                               Peak(pts, 8, 8, 9, ZrFPoint::Valley)};
    std::vector<ZrPeakShape*> shapes;
    ZrPeakShapeBuilder(&shapes, &pts, 60).BuildAll(peaks);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GetType(), 2);
    // The null entry shows that a group clears the vector before filling it: two peaks come back,
    // not three.
    std::vector<ZrPeak*> held{nullptr};
    shapes[0]->GetPeaks(held);
    EXPECT_EQ(held.size(), 2u);
    EXPECT_TRUE(shapes[0]->Cal(pts));
    EXPECT_NEAR(peaks[0]->Area + peaks[1]->Area, (3 + 9 + 6 + 4 + 6 + 9 + 3) / 60.0, 1e-12);
    std::unique_ptr<ZrPeakShape> clone(shapes[0]->Clone());
    EXPECT_TRUE(clone->IsMatch(shapes[0]));
    // The clone holds copies of the peaks, which are freed here through the clone. The originals
    // are deleted below.
    clone->DeletePeaks();
    for (auto* s : shapes)
        delete s;
    for (auto* p : peaks)
        delete p;
}

// A lone peak whose sloped baseline cuts through the signal gets its start
// moved to the farthest point below the line.
TEST(ZrPeakShapeBuilder, CrossingBaselineMovesTheStart)
{
    // The line from 2 at index 0 to 3 at index 8 passes 2.125 over index 1, where the signal is 0.
    // At index 2 the gap is only 1.25, so the start moves to index 1.
    const auto pts = Points({2, 0, 1, 6, 9, 6, 3, 3, 3});
    std::unique_ptr<ZrPeak> p(Peak(pts, 0, 4, 8));
    std::vector<ZrPeakShape*> shapes;
    ZrPeakShapeBuilder(&shapes, &pts, 60).BuildSingle(p.get());
    ASSERT_EQ(shapes.size(), 1u);
    ZrFPoint s;
    p->GetFPoint(ZrFPoint::Start, s);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.type, ZrFPoint::Start);
    delete shapes[0];

    const auto flat = Points({0, 1, 5, 1, 0});
    std::unique_ptr<ZrPeak> q(Peak(flat, 0, 2, 4));
    // Run directly on a peak whose baseline the signal doesn't cross, the operation reports
    // nothing found.
    ZrPeakOpCross cross(q.get());
    cross.Apply(flat, 60);
    EXPECT_EQ(cross.m_found, 0);
}

TEST(ZrPeakShape, KindsBoundsAndHorizontalBaseline)
{
    EXPECT_EQ(ZrPeakShape::CreatePeakShape(3), nullptr);
    std::unique_ptr<ZrPeakShape> single(ZrPeakShape::CreatePeakShape(1));
    std::unique_ptr<ZrPeakShape> group(ZrPeakShape::CreatePeakShape(2));
    EXPECT_FALSE(single->IsMatch(group.get()));
    EXPECT_FALSE(single->Cal({}));

    // A single peak with a forward horizontal baseline is measured against
    // the level of its start.
    const auto pts = Points({2, 4, 8, 4, 1, 0});
    // Declared after both shapes and so destroyed before them: a shape's destructor must not touch
    // its peaks.
    std::unique_ptr<ZrPeak> p(Peak(pts, 0, 2, 5));
    single->AddPeak(p.get());
    p->HorzType = 1;
    ASSERT_TRUE(single->Cal(pts));
    EXPECT_DOUBLE_EQ(p->Height, 6.0);
    // Measured from the level 2, the samples are 0, 2, 6, 2, -1, -2. The last trapezoid is -1.5
    // and counts as 1.5, which makes 11/60 in all.
    EXPECT_NEAR(p->Area, (1 + 4 + 4 + 0.5 + 1.5) / 60.0, 1e-12); // |..| per trapezoid
    // The apex at index 2 decides. The range 2 to 4 holds it and 3 to 4 doesn't, while the peak's
    // start and end lie outside both.
    EXPECT_TRUE(single->IsInRange(At(pts, 2, ZrFPoint::None), At(pts, 4, ZrFPoint::None)));
    EXPECT_FALSE(single->IsInRange(At(pts, 3, ZrFPoint::None), At(pts, 4, ZrFPoint::None)));

    // A single shape adds to the vector and keeps the null entry, giving two; the group then
    // clears it and leaves one.
    std::vector<ZrPeak*> out{nullptr};
    single->GetPeaks(out);
    EXPECT_EQ(out.size(), 2u);
    group->AddPeak(p.get());
    group->GetPeaks(out);
    EXPECT_EQ(out.size(), 1u);
}

// One thread appends 300 chromatograms while this one keeps reading the manager's list, so the two
// must not disturb each other. How many reads overlap depends on timing, which is why the checked
// number is the final count.
TEST(IC_ChromatogramMgr, CreationAgainstListReads)
{
    auto* mgr = IC_ChromatogramMgr::GetInstance();
    std::atomic<bool> done{false};
    std::thread runControl([&] {
        for (int i = 0; i < 300; ++i) {
            auto* c = new IC_Chromatogram();
            c->SetIds("", "seq-stress", "");
            c->SetState(1);
            mgr->AppendChrom(c);
        }
        // Set after the last append, so the reading loop runs for as long as the list may still
        // grow.
        done = true;
    });
    size_t seen = 0;
    while (!done) {
        std::vector<IC_Chromatogram*> out;
        mgr->GetChromsBySeq(out, "seq-stress");
        seen = std::max(seen, out.size());
        mgr->CheakName("seq-stress", "x");
    }
    // After the join no append can be under way, and the count must be exactly 300.
    runControl.join();
    std::vector<IC_Chromatogram*> out;
    mgr->GetChromsBySeq(out, "seq-stress");
    EXPECT_EQ(out.size(), 300u);
}
