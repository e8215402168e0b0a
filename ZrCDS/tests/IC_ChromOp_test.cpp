// Manual integration operations on a synthetic chromatogram with a known
// peak table: each kind applied, undone and redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "support/ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IntegralHelper.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

constexpr int kHz = 1;
constexpr int kPpm = 60;

// P1 single; P2/P3 joined in a valley; P4 and P5 close singles; a small
// bump at index 115 that no peak covers.
std::vector<double> Signal()
{
    return chromkit::Sample(kHz, 10.0, [](double t) {
        using chromkit::Gauss;
        return Gauss(t, 10, 1.0, 0.08) + Gauss(t, 10, 3.0, 0.08) + Gauss(t, 8, 3.4, 0.08)
               + Gauss(t, 10, 6.0, 0.08) + Gauss(t, 10, 6.5, 0.08)
               + Gauss(t, 0.5, 115.0 / kPpm, 0.05);
    });
}

struct Fixture {
    std::unique_ptr<IC_Chromatogram> chrom;
    std::vector<ZrPoint> points;
    std::unique_ptr<IC_ChromOpMgr> mgr;

    Fixture()
    {
        chrom.reset(chromkit::MakeChrom(Signal(), kHz));
        chrom->GetPoints(points);
        std::vector<ZrPeak*> peaks = {Peak(40, 60, 80, ZrFPoint::End),
                                      Peak(160, 180, 192, ZrFPoint::Valley),
                                      Peak(192, 204, 225, ZrFPoint::End),
                                      Peak(340, 360, 372, ZrFPoint::End),
                                      Peak(378, 390, 410, ZrFPoint::End)};
        chrom->SetPeaks(peaks);
        std::vector<ZrPeakShape*> shapes;
        ZrPeakShapeBuilder builder(&shapes, &points, kPpm);
        builder.BuildAll(chrom->GetPeaks());
        chrom->AddPeakShapes(shapes, false);
        mgr = std::make_unique<IC_ChromOpMgr>(chrom.get());
    }

    ZrFPoint At(int i, ZrFPoint::Type type = ZrFPoint::None)
    {
        return ZrFPoint(i, points[i].x, points[i].y, type);
    }

    ZrPeak* Peak(int s, int a, int e, ZrFPoint::Type endType)
    {
        auto* p = new ZrPeak(chrom->m_guid);
        p->AddFPoint(At(s, ZrFPoint::Start));
        p->AddFPoint(At(a, ZrFPoint::Apex));
        p->AddFPoint(At(e, endType));
        p->RetainTime = points[a].x;
        return p;
    }
};

// "start/apex/end{E|V}[h<type>][+]" per peak, then the shapes as the apex
// indices of their peaks, "[a]" single and "(a,b)" overlapped, sorted.
std::string Table(IC_Chromatogram* chrom)
{
    std::ostringstream out;
    for (ZrPeak* p : chrom->GetPeaks()) {
        ZrFPoint s, a, e;
        p->GetFPoint(ZrFPoint::Start, s);
        p->GetFPoint(ZrFPoint::Apex, a);
        p->GetEndPoint(e);
        out << s.index << "/" << a.index << "/" << e.index << (e.type == ZrFPoint::End ? "E" : "V");
        if (p->HorzType != 0)
            out << "h" << p->HorzType;
        if (p->bNew)
            out << "+";
        out << " ";
    }
    std::vector<std::string> shapes;
    for (ZrPeakShape* shape : chrom->GetPeakShapes()) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        std::string text = shape->GetType() == 1 ? "[" : "(";
        for (size_t i = 0; i < peaks.size(); ++i) {
            ZrFPoint a;
            peaks[i]->GetFPoint(ZrFPoint::Apex, a);
            text += (i ? "," : "") + std::to_string(a.index);
        }
        text += shape->GetType() == 1 ? "]" : ")";
        shapes.push_back(text);
    }
    std::sort(shapes.begin(), shapes.end());
    out << "|";
    for (const std::string& s : shapes)
        out << " " << s;
    return out.str();
}

// The areas in peak order, to see undo return the quantities too.
std::vector<double> Areas(IC_Chromatogram* chrom)
{
    std::vector<double> areas;
    for (ZrPeak* p : chrom->GetPeaks())
        areas.push_back(p->Area);
    return areas;
}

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
