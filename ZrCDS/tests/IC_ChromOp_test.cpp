// Manual integration operations on a synthetic chromatogram with a known
// peak table: each kind applied, undone and redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "support/ChromOpFixture.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IntegralHelper.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

using namespace chromop;

struct OpCase {
    const char* name;
    ChromOpType type;
    int a;
    int b;
    bool done;
    const char* after;
};

const char* const kBefore = "40/60/80E 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
                            "| (180,204) [360] [390] [60]";

const OpCase kCases[] = {
    {"delete single", ChromOp_DelPeak, 50, 70, true,
     "160/180/192V 192/204/225E 343/360/372E 378/390/407E | (180,204) [360] [390]"},
    {"delete second of a group", ChromOp_DelPeak, 195, 215, true,
     // The lone peak's baseline is adapted where it would cut the signal.
     "40/60/80E 164/180/192E 343/360/372E 378/390/407E | [180] [360] [390] [60]"},
    {"delete a whole group", ChromOp_DelPeak, 170, 210, true,
     "40/60/80E 343/360/372E 378/390/407E | [360] [390] [60]"},
    {"delete covering no apex", ChromOp_DelPeak, 85, 100, false, kBefore},
    {"valley split", ChromOp_ValleySplit, 185, 200, true,
     "40/60/80E 164/180/192E 192/204/220E 343/360/372E 378/390/407E "
     "| [180] [204] [360] [390] [60]"},
    {"perpendicular drop", ChromOp_VertSplit, 350, 400, true,
     "40/60/80E 160/180/192V 192/204/225E 343/360/375V 375/390/407E "
     "| (180,204) (360,390) [60]"},
    {"perpendicular drop over one apex", ChromOp_VertSplit, 50, 70, false, kBefore},
    {"split position", ChromOp_SplitPos, 190, 190, true,
     "40/60/80E 160/180/190V 190/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [360] [390] [60]"},
    {"split position on a single", ChromOp_SplitPos, 62, 62, false, kBefore},
    {"horizontal forward", ChromOp_HorzForward, 50, 70, true,
     "40/60/80Eh1 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [360] [390] [60]"},
    {"peak start later", ChromOp_PeakStart, 45, 45, true,
     "45/60/80E 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [360] [390] [60]"},
    {"peak start into a valley", ChromOp_PeakStart, 185, 185, true,
     "40/60/80E 160/180/185V 185/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [360] [390] [60]"},
    {"peak start too near the last apex", ChromOp_PeakStart, 386, 386, false, kBefore},
    {"peak end earlier", ChromOp_PeakEnd, 75, 75, true,
     "40/60/75E 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [360] [390] [60]"},
    {"peak end into the next peak", ChromOp_PeakEnd, 380, 380, true,
     "40/60/80E 160/180/192V 192/204/225E 343/360/380V 380/390/407E "
     "| (180,204) (360,390) [60]"},
    {"added peak in free space", ChromOp_AddPositive, 100, 130, true,
     "40/60/80E 100/115/130E+ 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (180,204) [115] [360] [390] [60]"},
    {"added peak on a rise", ChromOp_AddPositive, 165, 175, true,
     "40/60/80E 160/165/175V+ 175/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (165,180,204) [360] [390] [60]"},
    // No sample rises above A: the apex stays at A.
    {"added peak on a fall", ChromOp_AddPositive, 65, 75, true,
     "40/60/65V 65/65/75E+ 160/180/192V 192/204/225E 343/360/372E 378/390/407E "
     "| (180,204) (60,65) [360] [390]"},
    {"added peak over an apex", ChromOp_AddPositive, 50, 70, false, kBefore},
    {"added negative peak without a dip", ChromOp_AddNegative, 100, 130, false, kBefore},
    {"front tangent over a two-peak group", ChromOp_FrontTangent, 170, 210, true,
     // The rider starts one sample later, then its baseline is adapted.
     "40/60/80E 160/204/225Et2{164/180/192Et1} 343/360/372E 378/390/407E "
     "| [180] [204] [360] [390] [60]"},
    {"back tangent over a two-peak group", ChromOp_BackTangent, 170, 210, true,
     "40/60/80E 160/180/225Et4{192/204/220Et1} 343/360/372E 378/390/407E "
     "| [180] [204] [360] [390] [60]"},
    {"front tangent over two singles", ChromOp_FrontTangent, 350, 400, true,
     "40/60/80E 160/180/192V 192/204/225E 343/390/407Et2{344/360/372Et1} "
     "| (180,204) [360] [390] [60]"},
    {"back tangent over two singles", ChromOp_BackTangent, 350, 400, true,
     "40/60/80E 160/180/192V 192/204/225E 343/360/407Et4{378/390/406Et1} "
     "| (180,204) [360] [390] [60]"},
    {"front tangent over one apex", ChromOp_FrontTangent, 50, 70, false, kBefore},
    // The tangent touches the signal behind the group, right before the
    // parent: nothing rides and nothing changes.
    {"front tangent touching before its parent", ChromOp_FrontTangent, 170, 370, false, kBefore},
    {"back tangent over a group and a single", ChromOp_BackTangent, 170, 370, true,
     // The tangent touches the signal behind the group: only its second
     // peak rides, the single after it stays.
     "40/60/80E 160/180/225Et4{192/204/220Et1} 343/360/372E 378/390/407E "
     "| [180] [204] [360] [390] [60]"},
};

class ChromOpGolden : public ::testing::TestWithParam<OpCase> {};

} // namespace

TEST_P(ChromOpGolden, DoUndoRedo)
{
    const OpCase& c = GetParam();
    Fixture f;
    ASSERT_EQ(Table(f.chrom.get()), kBefore);
    const std::vector<double> areasBefore = Areas(f.chrom.get());

    IC_ChromOp* op = f.mgr->AddOp(c.type, f.At(c.a), f.At(c.b));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(f.mgr->Do(op), c.done);
    const std::string after = Table(f.chrom.get());
    EXPECT_EQ(after, c.after);
    if (!c.done)
        return;

    ASSERT_EQ(f.mgr->UnDo(), op);
    EXPECT_EQ(Table(f.chrom.get()), kBefore);
    const std::vector<double> areasUndone = Areas(f.chrom.get());
    ASSERT_EQ(areasUndone.size(), areasBefore.size());
    for (size_t i = 0; i < areasBefore.size(); ++i)
        EXPECT_NEAR(areasUndone[i], areasBefore[i], 1e-9) << i;

    ASSERT_EQ(f.mgr->ReDo(), op);
    EXPECT_EQ(Table(f.chrom.get()), after);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChromOpGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OpCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(IC_ChromOpMgr, CreatesOnlyKindsWithAnOperation)
{
    const ZrFPoint a(10, 1.0, 2.0, ZrFPoint::None), b(20, 2.0, 3.0, ZrFPoint::None);
    // The negative-peak, forced-name and solvent tools have no operation:
    // they must not become a deletion or a moved start.
    for (ChromOpType type : {ChromOp_None, ChromOp_ConvertNegative, ChromOp_ClipNegative,
                             ChromOp_DiscardNegative, ChromOp_ForceName, ChromOp_Solvent,
                             ChromOp_DeleteOp})
        EXPECT_EQ(IC_ChromOpMgr::CreateChromOp(type, a, b), nullptr) << type;
    std::unique_ptr<IC_ChromOp> start(IC_ChromOpMgr::CreateChromOp(ChromOp_PeakStart, a, b));
    EXPECT_EQ(start->GetName(), L"峰起点");
    EXPECT_EQ(start->GetPointB().index, 10);
    std::unique_ptr<IC_ChromOp> front(IC_ChromOpMgr::CreateChromOp(ChromOp_FrontTangent, a, b));
    EXPECT_EQ(front->GetName(), L"前切线");
    std::unique_ptr<IC_ChromOp> back(IC_ChromOpMgr::CreateChromOp(ChromOp_BackTangent, a, b));
    EXPECT_EQ(back->GetName(), L"后切线");
    std::unique_ptr<IC_ChromOp> end(IC_ChromOpMgr::CreateChromOp(ChromOp_PeakEnd, a, b));
    EXPECT_EQ(end->GetPointA().index, 20);
    EXPECT_EQ(end->GetType(), ChromOp_PeakEnd);
    EXPECT_FALSE(start->GetOpTime().empty());

    IC_ChromOp plain;
    EXPECT_TRUE(plain.GetOpTime().empty());
    EXPECT_EQ(plain.GetValidStr(), L"OK");
}

TEST(IC_ChromOpMgr, StacksUndoRedoAndOrder)
{
    Fixture f;
    IC_ChromOp* first = f.mgr->AddOp(ChromOp_PeakEnd, f.At(75), f.At(75));
    IC_ChromOp* second = f.mgr->AddOp(ChromOp_PeakStart, f.At(45), f.At(45));
    IC_ChromOp* third = f.mgr->AddOp(ChromOp_DelPeak, f.At(350), f.At(365));
    std::vector<IC_ChromOp*> ops;
    f.mgr->GetChromOps(ops);
    EXPECT_EQ(ops, (std::vector<IC_ChromOp*>{first, second, third}));
    EXPECT_EQ(f.mgr->GetChromOps().top(), third);

    EXPECT_EQ(f.mgr->UnDo(), third);
    EXPECT_EQ(f.mgr->UnDo(), second);
    EXPECT_EQ(f.mgr->ReDo(), second);
    EXPECT_EQ(f.mgr->GetRedoCount(), 1u);
    // A new operation drops what was undone.
    IC_ChromOp* fourth = f.mgr->AddOp(ChromOp_SplitPos, f.At(190), f.At(190));
    EXPECT_EQ(f.mgr->GetRedoCount(), 0u);
    EXPECT_EQ(f.mgr->ReDo(), nullptr);
    EXPECT_EQ(f.mgr->UnDo(), fourth);
    EXPECT_EQ(f.mgr->AddOp(ChromOp_ForceName, f.At(1), f.At(2)), nullptr);
    EXPECT_EQ(f.mgr->GetRedoCount(), 0u);
}

TEST(IC_ChromOpMgr, LookupsByPoint)
{
    Fixture f;
    // At an apex index: the next peak passes over it, the previous answers it.
    EXPECT_EQ(f.mgr->GetPeakNext(f.At(60))->get_retentiontime(), f.points[180].x);
    EXPECT_EQ(f.mgr->GetPeakPrev(f.At(60))->get_retentiontime(), f.points[60].x);
    EXPECT_EQ(f.mgr->GetPeakNext(f.At(390)), nullptr);
    EXPECT_EQ(f.mgr->GetPeakPrev(f.At(59)), nullptr);
    // The span test is strict at both ends.
    EXPECT_EQ(f.mgr->GetPeak(f.At(40)), nullptr);
    EXPECT_NE(f.mgr->GetPeak(f.At(41)), nullptr);
    std::vector<ZrPeak*>& peaks = f.chrom->GetPeaks();
    std::vector<ZrPeak*> out;
    f.mgr->GetPeaks(out, peaks[3], peaks[1]);
    EXPECT_TRUE(out.empty());
    f.mgr->GetPeaks(out, peaks[1], peaks[3]);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_TRUE(f.mgr->IsOverLapFirstPeak(peaks[1]));
    EXPECT_TRUE(f.mgr->IsOverLapLastPeak(peaks[2]));
    EXPECT_EQ(f.mgr->GetFirstPeak(peaks[2]), peaks[1]);
    EXPECT_EQ(f.mgr->GetFirstPeak(peaks[0]), nullptr);
}

// A copy owns shape copies of its own: destroying the source leaves it whole.
TEST(IC_ChromOp, CopiesAreDeep)
{
    Fixture f;
    IC_ChromOp* op = f.mgr->AddOp(ChromOp_DelPeak, f.At(50), f.At(70));
    ASSERT_TRUE(f.mgr->Do(op));
    auto copy = std::make_unique<IC_ChromOp>(*op);
    ASSERT_EQ(copy->m_old.size(), op->m_old.size());
    ASSERT_FALSE(copy->m_old.empty());
    EXPECT_NE(copy->m_old[0], op->m_old[0]);
    IC_ChromOp assigned;
    assigned = *op;
    EXPECT_NE(assigned.m_old[0], op->m_old[0]);
    f.mgr.reset();
    std::vector<ZrPeak*> peaks;
    copy->m_old[0]->GetPeaks(peaks);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0]->get_retentiontime(), f.points[60].x);
}

// Recording the same old shape twice keeps one copy; new ones always add.
TEST(IC_ChromOp, ShapeRecord)
{
    Fixture f;
    IC_ChromOpShapes record;
    ZrPeakShape* shape = f.chrom->GetPeakShapes()[0];
    record.AddShape(shape, true);
    record.AddShape(shape, true);
    record.AddShape(shape, false);
    record.AddShape(shape, false);
    EXPECT_EQ(record.m_old.size(), 1u);
    EXPECT_EQ(record.m_new.size(), 2u);
}

// The method's manual operations are replayed in the order they were made:
// the later start wins.
TEST(IntegralHelper, ReplaysManualOperationsInOrder)
{
    for (const auto& order : {std::vector<int>{45, 50}, std::vector<int>{50, 45}}) {
        Fixture f;
        IntegralInfo* method = f.chrom->GetIntegral();
        std::vector<std::unique_ptr<ZrIntegralOp>> owned;
        for (int index : order) {
            auto op = std::make_unique<ZrIntegralOp>(ChromOp_PeakStart);
            // Stored values are refreshed from the points.
            op->SetPointA(ZrFPoint(index, f.points[index].x, -1, ZrFPoint::None));
            op->SetPointB(ZrFPoint(index, f.points[index].x, -1, ZrFPoint::None));
            method->AppendOp(op.get());
            owned.push_back(std::move(op));
        }
        IntegralHelper(f.chrom.get()).DoManualOp(f.points, kPpm);
        ZrFPoint s;
        f.chrom->GetPeaks()[0]->GetFPoint(ZrFPoint::Start, s);
        EXPECT_EQ(s.index, order.back());
        EXPECT_EQ(s.y, f.points[order.back()].y);
        method->GetOps().clear();
    }
}

// A group with a horizontal baseline measures its areas against that line.
TEST(ZrPeakOverLap, AreasUseTheDrawnHorizontalBaseline)
{
    Fixture f;
    std::vector<ZrPeak*>& peaks = f.chrom->GetPeaks();
    ZrPeakOverLap group;
    group.AddPeak(peaks[1]);
    group.AddPeak(peaks[2]);
    group.m_horzType = 1;
    ASSERT_TRUE(group.Cal(f.points));
    const double area = peaks[1]->Area;
    ZrFPoint s, e;
    peaks[1]->GetFPoint(ZrFPoint::Start, s);
    peaks[1]->GetEndPoint(e);
    e.y = s.y; // the group's start level
    ZrPeak expected(*peaks[1]);
    expected.Cal(f.points, s, e);
    EXPECT_DOUBLE_EQ(area, expected.Area);
}

TEST(IC_ChromOp_Tangent, TouchingPointLeavesTheEarlierPeakOut)
{
    // A big peak whose tail carries a small one, a dip to the baseline, a
    // second small peak on the rise of the parent. The tangent from the
    // first small peak's start to the parent's end touches the signal
    // behind the first small peak: only the second one rides.
    const std::vector<double> values = chromkit::Sample(kHz, 8.0, [](double t) {
        using chromkit::Gauss;
        return Gauss(t, 10, 3.0, 0.3) + Gauss(t, 2, 3.9, 0.08) + Gauss(t, 2, 5.0, 0.08)
               + Gauss(t, 10, 6.0, 0.4);
    });
    std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(values, kHz));
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    auto at = [&](int i, ZrFPoint::Type type) {
        return ZrFPoint(i, points[i].x, points[i].y, type);
    };
    auto peak = [&](int s, int a, int e) {
        auto* p = new ZrPeak(chrom->m_guid);
        p->AddFPoint(at(s, ZrFPoint::Start));
        p->AddFPoint(at(a, ZrFPoint::Apex));
        p->AddFPoint(at(e, ZrFPoint::End));
        p->RetainTime = points[a].x;
        return p;
    };
    std::vector<ZrPeak*> peaks = {peak(120, 180, 215), peak(222, 234, 246), peak(285, 300, 315),
                                  peak(320, 360, 420)};
    chrom->SetPeaks(peaks);
    std::vector<ZrPeakShape*> shapes;
    ZrPeakShapeBuilder builder(&shapes, &points, kPpm);
    builder.BuildAll(chrom->GetPeaks());
    chrom->AddPeakShapes(shapes, false);
    IC_ChromOpMgr mgr(chrom.get());
    const std::string before = Table(chrom.get());

    IC_ChromOp* op = mgr.AddOp(ChromOp_FrontTangent, at(225, ZrFPoint::None),
                               at(365, ZrFPoint::None));
    ASSERT_TRUE(mgr.Do(op));
    const std::string after = Table(chrom.get());
    EXPECT_EQ(after, "125/180/215E 222/234/246E 287/360/420Et2{288/300/311Et1} "
                     "| [180] [234] [300] [360]");
    ASSERT_EQ(mgr.UnDo(), op);
    EXPECT_EQ(Table(chrom.get()), before);
    ASSERT_EQ(mgr.ReDo(), op);
    EXPECT_EQ(Table(chrom.get()), after);
}

namespace {

// Two baseline-resolved peaks at 3 and 5 min on a rising baseline, with a
// small dip (< 0) or bump (> 0) between them at 4.2 min.
std::vector<double> PairSignal(double first, double second, double between)
{
    return chromkit::Sample(kHz, 8.0, [=](double t) {
        using chromkit::Gauss;
        return 0.001 * t + Gauss(t, first, 3.0, 0.15) + Gauss(t, second, 5.0, 0.15)
               + Gauss(t, between, 4.2, 0.1);
    });
}

// The two peaks as detected: their own baselines, each shape a single.
std::unique_ptr<IC_Chromatogram> SeparatePair(const std::vector<double>& values,
                                              std::vector<ZrPoint>& points)
{
    std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(values, kHz));
    chrom->GetPoints(points);
    std::vector<ZrPeak*> peaks;
    for (int apex : {180, 300}) {
        auto* p = new ZrPeak(chrom->m_guid);
        for (auto [i, type] : {std::pair{apex - 36, ZrFPoint::Start}, {apex, ZrFPoint::Apex},
                               {apex + 36, ZrFPoint::End}})
            p->AddFPoint(ZrFPoint(i, points[i].x, points[i].y, type));
        p->RetainTime = points[apex].x;
        peaks.push_back(p);
    }
    chrom->SetPeaks(peaks);
    std::vector<ZrPeakShape*> shapes;
    ZrPeakShapeBuilder(&shapes, &points, kPpm).BuildAll(chrom->GetPeaks());
    chrom->AddPeakShapes(shapes, false);
    return chrom;
}

// The area between the signal and the baseline through S and E over the
// indices from..to.
double AreaOver(const std::vector<ZrPoint>& points, int from, int to, const ZrFPoint& S,
                const ZrFPoint& E)
{
    const double slope = (E.y - S.y) / (E.x - S.x);
    auto h = [&](int i) { return points[i].y - (S.y + slope * (points[i].x - S.x)); };
    double area = 0;
    for (int i = from + 1; i <= to; ++i)
        area += std::fabs((points[i].x - points[i - 1].x) * (h(i) + h(i - 1)) / 2);
    return area;
}

} // namespace

// A perpendicular drop over two baseline-resolved peaks joins them into one
// group meeting in a valley at the lowest (negative pair: highest; mixed:
// the first peak's end) signal between them, measured on the common
// baseline; undo brings the two singles back and the operation replayed
// on the same peaks gives the same group.
TEST(IC_ChromOp_VerticalSeparation, JoinsSeparatePeaksAtTheFarthestPointBetween)
{
    struct Case {
        const char* name;
        double first, second;  // heights of the peaks at 3 and 5 min
        double between;        // a small dip (< 0) or bump (> 0) at 4.2 min
        bool searched;         // the valley is looked for between the peaks
    };
    const Case cases[] = {
        {"positive pair over a dip", 10, 8, -0.05, true},
        {"negative pair under a bump", -10, -8, 0.05, true},
        {"positive then negative", 10, -8, -0.05, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<double> values = PairSignal(k.first, k.second, k.between);
        std::vector<ZrPoint> points;
        std::unique_ptr<IC_Chromatogram> chrom = SeparatePair(values, points);
        IC_ChromOpMgr mgr(chrom.get());
        const std::string before = Table(chrom.get());
        ASSERT_NE(before.find("| [180] [300]"), std::string::npos) << before;
        const std::vector<double> areasBefore = Areas(chrom.get());
        ZrFPoint e, s;
        chrom->GetPeaks()[0]->GetEndPoint(e);
        chrom->GetPeaks()[1]->GetFPoint(ZrFPoint::Start, s);
        const int valley = !k.searched    ? e.index
                           : k.first > 0 ? chromkit::ArgMin(values, e.index, s.index)
                                         : chromkit::ArgMax(values, e.index, s.index);
        if (k.searched) {
            ASSERT_GT(valley, e.index + 10) << "the fixture puts the valley between the peaks";
        }

        const ZrFPoint a(120, points[120].x, points[120].y, ZrFPoint::None);
        const ZrFPoint b(360, points[360].x, points[360].y, ZrFPoint::None);
        IC_ChromOp* op = mgr.AddOp(ChromOp_VertSplit, a, b);
        ASSERT_TRUE(mgr.Do(op));
        const std::string after = Table(chrom.get());
        ZrFPoint S, E;
        chrom->GetPeaks()[0]->GetFPoint(ZrFPoint::Start, S);
        chrom->GetPeaks()[1]->GetEndPoint(E);
        const std::string joined = std::to_string(S.index) + "/180/" + std::to_string(valley) + "V "
                                   + std::to_string(valley) + "/300/" + std::to_string(E.index)
                                   + "E | (180,300)";
        EXPECT_EQ(after, joined);
        // Each part measured against the group's one baseline, dropped at the valley.
        const std::vector<double> areas = Areas(chrom.get());
        EXPECT_NEAR(areas[0], AreaOver(points, S.index, valley, S, E), 1e-9);
        EXPECT_NEAR(areas[1], AreaOver(points, valley, E.index, S, E), 1e-9);

        ASSERT_EQ(mgr.UnDo(), op);
        EXPECT_EQ(Table(chrom.get()), before);
        EXPECT_EQ(Areas(chrom.get()), areasBefore);
        ASSERT_EQ(mgr.ReDo(), op);
        EXPECT_EQ(Table(chrom.get()), after);

        // Stored with the integration and replayed over the detected peaks.
        std::vector<ZrPoint> replayPoints;
        std::unique_ptr<IC_Chromatogram> replayed = SeparatePair(values, replayPoints);
        replayed->AddIntegralOp(ChromOp_VertSplit, a, b);
        IntegralHelper(replayed.get()).DoManualOp(replayPoints, kPpm);
        EXPECT_EQ(Table(replayed.get()), after);
    }
}

// Moving a peak's end into the next peak, or a start into the previous one,
// joins two baseline-resolved peaks at the point into one group measured on
// its common baseline (level with the first start when the first peak has a
// forward horizontal baseline); undo brings the two singles back and the
// stored operations replayed over the detected peaks give the same group.
TEST(IC_ChromOp_PeakBoundary, MovedIntoTheNeighbourJoinsAtThePoint)
{
    struct Case {
        const char* name;
        ChromOpType type;
        int at;                        // the point, inside the neighbour
        double first, second, between; // as for PairSignal
        bool horizontal;               // the first peak is given a forward horizontal baseline
        const char* after;
    };
    const Case cases[] = {
        {"end into the next peak", ChromOp_PeakEnd, 280, 10, 8, -0.05, false,
         "144/180/280V 280/300/336E | (180,300)"},
        {"start into the previous peak", ChromOp_PeakStart, 200, 10, 8, -0.05, false,
         "144/180/200V 200/300/336E | (180,300)"},
        {"negative end into the next peak", ChromOp_PeakEnd, 280, -10, -8, 0.05, false,
         "144/180/280V 280/300/336E | (180,300)"},
        {"negative start into the previous peak", ChromOp_PeakStart, 200, -10, -8, 0.05, false,
         "144/180/200V 200/300/336E | (180,300)"},
        {"end into the next peak, horizontal", ChromOp_PeakEnd, 280, 10, 8, -0.05, true,
         "144/180/280Vh1 280/300/336E | (180,300)"},
        {"start into the previous peak, horizontal", ChromOp_PeakStart, 200, 10, 8, -0.05, true,
         "144/180/200Vh1 200/300/336E | (180,300)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<double> values = PairSignal(k.first, k.second, k.between);
        std::vector<ZrPoint> points;
        std::unique_ptr<IC_Chromatogram> chrom = SeparatePair(values, points);
        auto at = [&points](int i) { return ZrFPoint(i, points[i].x, points[i].y, ZrFPoint::None); };
        IC_ChromOpMgr mgr(chrom.get());
        if (k.horizontal) {
            ASSERT_TRUE(mgr.Do(mgr.AddOp(ChromOp_HorzForward, at(120), at(190))));
        }
        const std::string before = Table(chrom.get());
        ASSERT_NE(before.find("E | [180] [300]"), std::string::npos) << before;

        IC_ChromOp* op = mgr.AddOp(k.type, at(k.at), at(k.at));
        ASSERT_TRUE(mgr.Do(op));
        const std::string after = Table(chrom.get());
        EXPECT_EQ(after, k.after);
        const std::vector<double> areas = Areas(chrom.get());
        // The baseline through the first start and the last end, or level
        // with the first start.
        auto baseline = [&](ZrPeak* first, ZrPeak* last, ZrFPoint& S, ZrFPoint& E) {
            first->GetFPoint(ZrFPoint::Start, S);
            last->GetEndPoint(E);
            if (k.horizontal && first == chrom->GetPeaks()[0])
                E.y = S.y;
        };
        ZrFPoint S, E;
        baseline(chrom->GetPeaks()[0], chrom->GetPeaks()[1], S, E);
        EXPECT_NEAR(areas[0], AreaOver(points, S.index, k.at, S, E), 1e-9);
        EXPECT_NEAR(areas[1], AreaOver(points, k.at, E.index, S, E), 1e-9);

        ASSERT_EQ(mgr.UnDo(), op);
        EXPECT_EQ(Table(chrom.get()), before);
        // Each single measured on its own baseline again.
        for (int i : {0, 1}) {
            ZrPeak* peak = chrom->GetPeaks()[i];
            baseline(peak, peak, S, E);
            EXPECT_NEAR(peak->Area, AreaOver(points, S.index, E.index, S, E), 1e-9) << i;
        }
        ASSERT_EQ(mgr.ReDo(), op);
        EXPECT_EQ(Table(chrom.get()), after);

        std::vector<ZrPoint> replayPoints;
        std::unique_ptr<IC_Chromatogram> replayed = SeparatePair(values, replayPoints);
        if (k.horizontal)
            replayed->AddIntegralOp(ChromOp_HorzForward, at(120), at(190));
        replayed->AddIntegralOp(k.type, at(k.at), at(k.at));
        IntegralHelper(replayed.get()).DoManualOp(replayPoints, kPpm);
        EXPECT_EQ(Table(replayed.get()), after);
        EXPECT_EQ(Areas(replayed.get()), areas);
    }
}
