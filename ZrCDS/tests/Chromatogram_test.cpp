/*
 * Exercises chromatograms as objects in memory: collected values go into nodes, nodes become
 * display points, and points, peaks and integration operations give the results that are checked.
 * Further tests cover the detail loaders, the events, the manager's lists and the query filter.
 * The manager, the global event dispatcher and the detail loaders are shared by all tests in the
 * process. Therefore sequence names are particular to a test, and listeners and loaders that refer
 * to a test's local variables are removed before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrTool/ZrTool/ZrTool.h"

using chromkit::MakeChrom;

namespace {

// A narrow peak, one sample and 0.01 time units to either side. RetainTime is set by hand because
// no integration runs here to derive it from the apex.
ZrPeak* PeakAt(int apexIndex, double apexTime, double area = 1.0)
{
    auto* p = new ZrPeak();
    p->AddFPoint(ZrFPoint(apexIndex - 1, apexTime - 0.01, 0, ZrFPoint::Start));
    p->AddFPoint(ZrFPoint(apexIndex, apexTime, 1, ZrFPoint::Apex));
    p->AddFPoint(ZrFPoint(apexIndex + 1, apexTime + 0.01, 0, ZrFPoint::End));
    p->Area = area;
    p->RetainTime = apexTime;
    return p;
}

// Asks for the display points anew on each call, so the result reflects the operations and the
// baseline in force at that moment.
std::vector<double> Values(IC_Chromatogram& chrom)
{
    std::vector<ZrPoint> pts;
    chrom.GetPoints(pts);
    std::vector<double> v;
    for (const ZrPoint& p : pts)
        v.push_back(p.y);
    return v;
}

} // namespace

TEST(IC_Chromatogram, NewChromatogramHasTheDefaults)
{
    IC_Chromatogram c;
    EXPECT_EQ(c.m_name, "谱图名字");
    EXPECT_EQ(c.GetYUnit(), 19);
    EXPECT_EQ(c.GetYUnitStr(), L"μS/cm");
    EXPECT_EQ(c.GetHZ(), 5);
    // Points per minute: 5 values a second times 60. Display times are an index divided by this
    // number.
    EXPECT_EQ(c.GetRadio(), 300);
    EXPECT_DOUBLE_EQ(c.GetMassic(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetMateVol(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetDilute(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetIstdVol(), 0.0);
    EXPECT_EQ(c.GetObjType(), IC_OBJ_CHROMATOGRAM);
    EXPECT_EQ(c.GetHeaders(), "11100111111000010000000");
    c.SetHeaders("");
    EXPECT_EQ(c.GetHeaders(), "1110001101000000001111");
    EXPECT_DOUBLE_EQ(c.GetNoise(), 0.0);
    EXPECT_EQ(c.GetNoiseDrift().NoiseName, "pp");
    EXPECT_EQ(c.GetPos(), "0");
    c.SetVialNum(12);
    EXPECT_EQ(c.GetPos(), "12");
    // An unsaved chromatogram is not visible, which also keeps it out of the manager's lists.
    c.SetUnsaved(true);
    EXPECT_FALSE(c.IsVisible());
}

// Two units of one kind (two pumps) keep two nodes; the detector node is
// made on its first value.
TEST(IC_Chromatogram, NodesAreKeptApartPerSubDevice)
{
    IC_Chromatogram c;
    const GUID pumpA = ZrTool::NewGuid(), pumpB = ZrTool::NewGuid(), det = ZrTool::NewGuid();
    EXPECT_EQ(c.GetDetectorNode(), nullptr);
    for (int i = 0; i < 3; ++i) {
        ZrValueSmart a(1.0 + i), b(10.0 + i);
        // The return value is the number of values in the node that took this one. Both pumps
        // count 1, 2, 3 on their own although kind and type are the same, so the GUID separates
        // them.
        EXPECT_EQ(c.AddCollectData(22, CValueSmart::Type_Double, "pumpA", a, pumpA), i + 1);
        EXPECT_EQ(c.AddCollectData(22, CValueSmart::Type_Double, "pumpB", b, pumpB), i + 1);
    }
    // The text separates nodes as well. Flow and pressure come from the same pump under the same
    // GUID, yet each opens a node of its own beside the one without text.
    ZrValueSmart flow(0.5), pressure(7.0);
    flow.text = "flow";
    pressure.text = "pressure";
    c.AddCollectData(22, CValueSmart::Type_Double, "pumpA", flow, pumpA);
    c.AddCollectData(22, CValueSmart::Type_Double, "pumpA", pressure, pumpA);
    ZrValueSmart d(3.0);
    c.AddCollectData(18, CValueSmart::Type_Double, "det", d, det);
    // In the order of their first value: pump A, pump B, flow, pressure, detector. The first still
    // has 3 values because the labelled ones went elsewhere, and the third value of pump B is 10 +
    // 2 = 12.
    const auto nodes = c.GetNodes();
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0]->values.size(), 3u);
    EXPECT_DOUBLE_EQ(nodes[1]->values[2].value.doubleValue, 12.0);
    EXPECT_EQ(nodes[1]->guid, ZrTool::FormatGuid(pumpB));
    EXPECT_EQ(nodes[2]->text, "flow");
    ASSERT_NE(c.GetDetectorNode(), nullptr);
    EXPECT_EQ(c.GetDetectorNode()->kind, 18);
}

TEST(IC_Chromatogram, DisplayPointsFollowReversalFilterAndBaseline)
{
    std::unique_ptr<IC_Chromatogram> c(MakeChrom({1, 3, 2}, 5));
    EXPECT_EQ(Values(*c), (std::vector<double>{1, 3, 2}));
    std::vector<ZrPoint> pts;
    c->GetPoints(pts);
    // Index 2 at 300 points per minute, so x is in minutes.
    EXPECT_DOUBLE_EQ(pts[2].x, 2.0 / 300);
    // Handed over to the integration parameters, which keep it from here on; the test does not
    // delete it.
    auto* reverse = new ZrIntegralOp(ChromOp_Reverse);
    c->GetIntegral()->AddOrUpdateOp("", reverse);
    // The signal is mirrored at the level of its first point, y becoming 2 * 1 - y: 3 turns into
    // -1 and 2 into 0, while the first point stays at 1.
    EXPECT_EQ(Values(*c), (std::vector<double>{1, -1, 0}));
    c->GetIntegral()->UnDo();
    EXPECT_EQ(Values(*c), (std::vector<double>{1, 3, 2}));

    // A shorter baseline chromatogram changes only the first points.
    auto* base = MakeChrom({0.5, 0.5}, 5);
    // The baseline is named only by its GUID and looked up in the manager, so it must be appended
    // there before the points are asked for.
    IC_ChromatogramMgr::GetInstance()->AppendChrom(base);
    c->GetIntegral()->baselinechromguid = base->m_guid;
    // 1 - 0.5 and 3 - 0.5; the third point has no partner in the baseline and stays 2.
    EXPECT_EQ(Values(*c), (std::vector<double>{0.5, 2.5, 2}));
    c->GetIntegral()->baselinechromguid.clear();
    EXPECT_EQ(Values(*c), (std::vector<double>{1, 3, 2}));

    // Values that arrive after the points were built are shown too.
    ZrValueSmart v(4.0);
    // Uses the GUID of the existing detector node. A new one would open a second node, and the
    // value would not join this signal.
    c->AddCollectData(18, CValueSmart::Type_Double, "det", v, ZrTool::GetGuid(c->GetDetectorNode()->guid));
    EXPECT_EQ(Values(*c), (std::vector<double>{1, 3, 2, 4}));
}

TEST(IC_Chromatogram, FileNameAndTextExport)
{
    std::unique_ptr<IC_Chromatogram> c(MakeChrom({1.5, 2.25}, 1));
    c->UpdateName("C1");
    c->SetCreateTime(0);
    std::tm t{};
    std::time_t zero = 0;
    // Time 0 falls on a different date and hour depending on the time zone, so the expected name
    // is built from local time instead of being written out.
    localtime_r(&zero, &t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "C1(%04d%02d%02d%02d%02d%02d).nc", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    c->CreateFileName("");
    EXPECT_EQ(c->GetFileName(), stamp);
    c->CreateFileName("data");
    EXPECT_EQ(c->GetFileName(), std::string("data/") + stamp);

    // The export computes the points itself.
    const std::string path = ::testing::TempDir() + "chrom17_export.txt";
    ASSERT_TRUE(c->ExportText(path));
    // Opened in binary so that the carriage returns of the export stay visible to the comparison.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // At one value per second the second point lies at 1/60 minute, printed as 0.016667.
    EXPECT_EQ(text, "0.000000, 1.500000\r\n0.016667, 2.250000\r\n");
    EXPECT_FALSE(c->ExportText("/nonexistent-dir/x.txt"));
}

// Checks the two figures that depend on neighbouring peaks or on all peaks together: the
// separation from the next peak, and the share of the total area.
TEST(IC_Chromatogram, ResolutionAndAreaFractions)
{
    IC_Chromatogram c;
    ZrPeak* a = PeakAt(600, 2.0, 1);
    ZrPeak* b = PeakAt(900, 3.0, -1);
    ZrPeak* d = PeakAt(1200, 4.0, 2);
    a->WidthHalfHeight = 0.1;
    b->WidthHalfHeight = 0.2;
    // Added from last to first. The expectations hold only if the peaks are put in order of time
    // before neighbours are compared.
    c.AddPeak(d);
    c.AddPeak(b);
    c.AddPeak(a);
    c.CalcDegreeOfSep();
    // 1.18 times the distance to the next peak, divided by the sum of both half-height widths:
    // 1.18 * (3 - 2) / (0.1 + 0.2), about 3.93. The width of the third peak was not set and adds
    // nothing to the second result, and the last peak has no successor and gets 0.
    EXPECT_NEAR(a->GetResolution(), 1.18 * 1.0 / 0.3, 1e-12);
    EXPECT_NEAR(b->GetResolution(), 1.18 * 1.0 / 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(d->GetResolution(), 0.0);
    c.CalcPercent();
    // Areas count by their size, without the sign: 1 + 1 + 2 = 4, hence a quarter, a quarter and a
    // half. With the sign kept the total would be 2 and the fractions would be wrong.
    EXPECT_DOUBLE_EQ(a->GetAreaPercent(), 0.25);
    EXPECT_DOUBLE_EQ(b->GetAreaPercent(), 0.25);
    EXPECT_DOUBLE_EQ(d->GetAreaPercent(), 0.5);
    // All areas zero: every fraction is 0, not a division by zero.
    for (ZrPeak* p : c.GetPeaks())
        p->Area = 0;
    c.CalcPercent();
    for (ZrPeak* p : c.GetPeaks())
        EXPECT_EQ(p->GetAreaPercent(), 0.0);
}

TEST(IC_Chromatogram, ThresholdOverAValidRangeOnly)
{
    std::unique_ptr<IC_Chromatogram> c(MakeChrom({1, 2, 3, 9}, 5));
    // Three times the standard deviation, with the end index left out. For 1, 2, 3 the mean is 2
    // and the squared deviations add up to 2; divided by 3, the root is about 0.816 and the result
    // about 2.449. Including the 9 would give far more.
    EXPECT_NEAR(c->GetThreshold(0, 3), 3 * std::sqrt(2.0 / 3.0), 1e-12);
    // An empty range, a reversed one, a negative start and an end past the four points each give 0
    // instead of reading outside the signal.
    EXPECT_EQ(c->GetThreshold(2, 2), 0.0);
    EXPECT_EQ(c->GetThreshold(3, 1), 0.0);
    EXPECT_EQ(c->GetThreshold(-1, 2), 0.0);
    EXPECT_EQ(c->GetThreshold(0, 5), 0.0);
}

// Details are marked loaded only after a good load; clearing them drops
// the other channels' mark with the nodes.
TEST(IC_Chromatogram, DetailsLoadMarksOnlyAfterSuccess)
{
    int calls = 0;
    bool succeed = false;
    // The loaders are static and serve every chromatogram. Both take the object to fill and report
    // success; the first can be switched to failure through succeed.
    IC_Chromatogram::SetDetailLoaders(
        [&](IC_Chromatogram& c) {
            ++calls;
            if (!succeed)
                return false;
            ZrValueSmart v(1.0);
            c.AddCollectData(18, CValueSmart::Type_Double, "det", v, ZrTool::NewGuid());
            return true;
        },
        [&](IC_Chromatogram& c) {
            c.AddDataNode(new CValueNode());
            return true;
        });
    IC_Chromatogram c;
    EXPECT_FALSE(c.InitData());
    EXPECT_FALSE(c.IsDetailsLoaded());
    succeed = true;
    EXPECT_TRUE(c.InitData());
    EXPECT_TRUE(c.IsDetailsLoaded());
    // Already marked, so the loader is not asked again: one failed and one good call make the 2
    // expected next.
    EXPECT_TRUE(c.InitData());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(c.InitDataOther());
    EXPECT_TRUE(c.IsOtherDataLoaded());
    EXPECT_EQ(c.GetNodes().size(), 2u);
    // Both marks have to go together with the nodes. If one stayed, the next InitData or
    // InitDataOther would skip its loader and leave the chromatogram without that data.
    c.ClearDetailData();
    EXPECT_FALSE(c.IsDetailsLoaded());
    EXPECT_FALSE(c.IsOtherDataLoaded());
    EXPECT_TRUE(c.GetNodes().empty());
    // The other channels load without the detector series being loaded first, so only their one
    // node is present.
    EXPECT_TRUE(c.InitDataOther());
    EXPECT_EQ(c.GetNodes().size(), 1u);
    // Needed before the test returns: the loaders hold references to calls and succeed, and a
    // later test that loads details would use dead variables. Without loaders InitData reports
    // failure.
    IC_Chromatogram::SetDetailLoaders({}, {});
    IC_Chromatogram fresh;
    EXPECT_FALSE(fresh.InitData());
}

TEST(IC_Chromatogram, FalsifiedRowRaisesTheEvent)
{
    auto* listener = new IC_EventListenerFalsify();
    std::string seen;
    // The text is copied during the callback, so the test does not depend on how long the event
    // lives. The cast fits because this listener is addressed by the falsify event only.
    listener->m_callback = [&](ZrEvent* e) { seen = static_cast<ZrEvent_Falsify*>(e)->m_text; };
    ZrEventDispatcher::GetInstance().AddEventListener(listener);
    IC_Chromatogram c;
    c.UpdateName("C7");
    EXPECT_FALSE(c.GetFalsifyCheck());
    c.MarkFalsified();
    EXPECT_TRUE(c.GetFalsifyCheck());
    EXPECT_NE(seen.find("C7"), std::string::npos);
    // Taken out of the global dispatcher before it is deleted, since a later event would otherwise
    // call a freed listener whose callback writes to a local string.
    ZrEventDispatcher::GetInstance().EraseEventListener(listener);
    delete listener;
}

// Both listeners sit in one local dispatcher, and an event must reach only the kind it names.
TEST(IC_ChromEvents, EventsReachOnlyTheirListeners)
{
    ZrEventDispatcher d;
    int med = 0, task = 0;
    auto* a = new ZrEventlistenr_ChromMedChanged();
    a->m_callback = [&](ZrEvent*) { ++med; };
    auto* b = new IC_EventListenerTaskOver();
    b->m_callback = [&](ZrEvent*) { ++task; };
    d.AddEventListener(a);
    d.AddEventListener(b);
    IC_Event_ChromMedChanged e(nullptr);
    d.DispatchEvent(&e);
    EXPECT_EQ(med, 1);
    EXPECT_EQ(task, 0);
    ZrEvent_Falsify f("text");
    ZrEvent_Falsify g(f);
    EXPECT_EQ(g.m_text, "text");
    EXPECT_EQ(IC_EventListenerExec().m_listenerId, "IC_EventListenerExec");
    // An event names its listener by this string, odd spelling included. If one side is renamed
    // without the other, the event no longer finds its listener.
    EXPECT_EQ(IC_Event_ChromChartClear().GetListenerID(), "ZrEventlistenr_ChromChartClear");
}

// The acquisition thread appends raw values while the interface thread
// reads the display points and the nodes: every read sees a whole prefix.
TEST(IC_Chromatogram, AppendsAgainstReads)
{
    IC_Chromatogram c;
    const GUID det = ZrTool::NewGuid(), pump = ZrTool::NewGuid();
    constexpr int kValues = 20000;
    std::atomic<bool> done{false};
    // Detector values equal their index and pump values are its negative, so a reader can tell
    // from position and value alone whether anything is missing, doubled or half written.
    std::thread writer([&] {
        for (int i = 0; i < kValues; ++i) {
            ZrValueSmart v(static_cast<double>(i));
            c.AddCollectData(18, CValueSmart::Type_Double, "det", v, det);
            ZrValueSmart p(static_cast<double>(-i));
            c.AddCollectData(22, CValueSmart::Type_Double, "pump", p, pump);
        }
        done = true;
    });
    // Errors are counted and judged once after the loop, which keeps the reading loop tight.
    size_t reads = 0, bad = 0;
    // At least five reads, even if the writer is done before the loop starts.
    while (!done || reads < 5) {
        std::vector<ZrPoint> pts;
        c.GetPoints(pts);
        for (size_t i = 0; i < pts.size(); ++i)
            bad += pts[i].y != static_cast<double>(i);
        // Read after the display points, so it may have grown since but can never be shorter.
        std::vector<ZrPoint> original;
        c.GetPoints_Original(original);
        bad += original.size() < pts.size();
        for (CValueNode* node : c.GetNodes()) {
            std::vector<ZrValueSmart> values;
            // Works on a copy taken through the chromatogram, because the writer may be extending
            // the node's own vector at this moment.
            c.CopyNodeValues(node, values);
            // The absolute value lets one check serve both the detector node and the pump node.
            for (size_t i = 0; i < values.size(); ++i)
                bad += std::fabs(values[i].value.doubleValue) != static_cast<double>(i);
        }
        ++reads;
    }
    writer.join();
    EXPECT_EQ(bad, 0u);
    std::vector<ZrPoint> pts;
    c.GetPoints(pts);
    EXPECT_EQ(pts.size(), static_cast<size_t>(kValues));
}

TEST(IC_ChromatogramMgr, NamesAreUniquePerSequence)
{
    auto* mgr = IC_ChromatogramMgr::GetInstance();
    auto* a = new IC_Chromatogram();
    a->SetIds("", "seq-unique-1", "");
    a->UpdateName("Std 1");
    mgr->AppendChrom(a);
    // The number starts at 2 for the second bearer of a name. Once Std 1(2) is taken as well, the
    // next free one is 3. Names in another sequence do not count.
    EXPECT_EQ(mgr->CheakName("seq-unique-1", "Std 1"), "Std 1(2)");
    EXPECT_EQ(mgr->CheakName("seq-unique-2", "Std 1"), "Std 1");
    auto* b = new IC_Chromatogram();
    b->SetIds("", "seq-unique-1", "");
    b->UpdateName("Std 1(2)");
    mgr->AppendChrom(b);
    EXPECT_EQ(mgr->CheakName("seq-unique-1", "Std 1"), "Std 1(3)");
    mgr->DelChrom(b);
    // DelChrom does not free the object: it is still found by its GUID, and the pointer stays
    // usable.
    EXPECT_EQ(mgr->GetChrom(b->m_guid, false), b);
    EXPECT_TRUE(mgr->FindChrom(a));
}

// Of four chromatograms in the sequence only the finished and visible ones are listed, sorted by
// creation time with the latest in front.
TEST(IC_ChromatogramMgr, ListsAreFinishedVisibleAndNewestFirst)
{
    auto* mgr = IC_ChromatogramMgr::GetInstance();
    std::vector<IC_Chromatogram*> made;
    for (int i = 0; i < 4; ++i) {
        auto* c = new IC_Chromatogram();
        c->SetIds("", "seq-list", "");
        // Gives 1000, 1010, 1002 and 1030, so the order of time differs from the order of
        // appending. The fourth is the newest but unfinished, and the third is hidden below, which
        // leaves 1010 before 1000.
        c->SetCreateTime(1000 + i * (i % 2 ? 10 : 1));
        c->SetState(i == 3 ? 0 : 1);
        mgr->AppendChrom(c);
        made.push_back(c);
    }
    made[2]->SetUnsaved(true);
    std::vector<IC_Chromatogram*> out;
    mgr->GetChromsBySeq(out, "seq-list");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], made[1]);
    EXPECT_EQ(out[1], made[0]);
}

TEST(ZrChromQueryInfo, FiltersByNameTypeAndDate)
{
    IC_Chromatogram peak, apex, upper;
    peak.UpdateName("peak std");
    apex.UpdateName("Apex");
    upper.UpdateName("PEAK");
    ZrChromQueryInfo q;
    q.bName = true;
    q.NameText = L"pe";
    EXPECT_TRUE(q.bMatch(&peak));
    // The text may stand anywhere in the name, as in Apex, and case matters, so PEAK is refused.
    // With the text cleared the name filter lets it through although bName is still set.
    EXPECT_TRUE(q.bMatch(&apex));
    EXPECT_FALSE(q.bMatch(&upper));
    q.NameText.clear();
    EXPECT_TRUE(q.bMatch(&upper));

    q = ZrChromQueryInfo();
    q.bSampleType = true;
    q.SampleType = SAMPLE_STD;
    EXPECT_FALSE(q.bMatch(&peak));
    peak.UpdateSampleType(SAMPLE_STD);
    EXPECT_TRUE(q.bMatch(&peak));

    // Builds local times, as the filter works in local days. tm counts years from 1900 and months
    // from 0, and -1 leaves the question of summer time to mktime.
    auto local = [](int year, int mon, int day, int hour, int min) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = mon - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = min;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    ZrChromQueryInfo d;
    d.bDate = true;
    IC_Chromatogram c;
    // Mode 1 on Wednesday 10 June 2026: the 8th to the 14th.
    const std::time_t wednesday = local(2026, 6, 10, 12, 0);
    // The current time is passed in, so the result does not depend on the day the test runs.
    d.DateMode = 1;
    for (auto [day, in] : {std::pair{7, false}, {8, true}, {14, true}, {15, false}}) {
        c.SetCreateTime(local(2026, 6, day, 9, 0));
        EXPECT_EQ(d.bMatchDate(&c, wednesday), in) << "day " << day;
    }
    // On a Sunday its own week; a week across a month or year end keeps the
    // other month's days.
    struct Week {
        std::time_t now, created;
        bool in;
    };
    // Weeks run from Monday to Sunday. For Sunday 14 June the week began on the 8th at 0:00 and
    // ends before the 15th at 0:00; for Friday 1 January 2027 it began on Monday 28 December, so
    // the 27th is out even at 23:00.
    const Week weeks[] = {
        {local(2026, 6, 14, 12, 0), local(2026, 6, 8, 0, 0), true},
        {local(2026, 6, 14, 12, 0), local(2026, 6, 14, 23, 59), true},
        {local(2026, 6, 14, 12, 0), local(2026, 6, 15, 0, 0), false},
        {local(2026, 7, 1, 12, 0), local(2026, 6, 29, 9, 0), true},
        {local(2026, 6, 30, 12, 0), local(2026, 7, 5, 9, 0), true},
        {local(2027, 1, 1, 12, 0), local(2026, 12, 28, 9, 0), true},
        {local(2027, 1, 1, 12, 0), local(2026, 12, 27, 23, 0), false},
    };
    for (const Week& w : weeks) {
        c.SetCreateTime(w.created);
        EXPECT_EQ(d.bMatchDate(&c, w.now), w.in) << w.now << " " << w.created;
    }
    d.DateMode = 0;
    c.SetCreateTime(local(2026, 6, 10, 0, 1));
    EXPECT_TRUE(d.bMatchDate(&c, wednesday));
    // The same day number one month earlier: mode 2 must not accept a match of the day alone.
    c.SetCreateTime(local(2026, 5, 10, 0, 1));
    d.DateMode = 2;
    EXPECT_FALSE(d.bMatchDate(&c, wednesday));
    // Mode 3 holds the whole of both end days.
    d.DateMode = 3;
    // The clock times of both ends are ignored. To stands at 0:00 on the 3rd, yet 23:59 of that
    // day still matches, and the 4th at 0:00 is the first moment outside.
    d.From = local(2026, 6, 1, 12, 0);
    d.To = local(2026, 6, 3, 0, 0);
    c.SetCreateTime(local(2026, 6, 3, 23, 59));
    EXPECT_TRUE(d.bMatchDate(&c, wednesday));
    c.SetCreateTime(local(2026, 6, 4, 0, 0));
    EXPECT_FALSE(d.bMatchDate(&c, wednesday));
}

// A timed operation picked on the chart takes its points' time and value
// from the display points when their indices lie inside them.
TEST(IC_Chromatogram, AddIntegralOpTakesPointsFromTheSignal)
{
    std::unique_ptr<IC_Chromatogram> c(MakeChrom({1, 2, 3, 4, 5}, 5));
    std::vector<ZrPoint> pts;
    c->GetPoints(pts);
    // Index 1 lies within the five points, so the 9, 9 given here are replaced by 1/300 and 2.
    // Index 7 lies beyond them, and that point keeps its 0.5 and 6.
    ZrIntegralOp* op = c->AddIntegralOp(ChromOp_ValleySplit, ZrFPoint(1, 9, 9, ZrFPoint::None),
                                        ZrFPoint(7, 0.5, 6, ZrFPoint::None));
    ASSERT_EQ(c->GetIntegral()->GetOps().size(), 1u);
    // The returned pointer is the entry in the list itself and stays owned by the integration
    // parameters.
    EXPECT_EQ(c->GetIntegral()->GetOps()[0], op);
    EXPECT_DOUBLE_EQ(op->GetPointA().x, 1.0 / 300);
    EXPECT_DOUBLE_EQ(op->GetPointA().y, 2.0);
    EXPECT_DOUBLE_EQ(op->GetPointB().x, 0.5);
    EXPECT_DOUBLE_EQ(op->GetPointB().y, 6.0);
    EXPECT_EQ(op->m_name, "峰谷分离");
}

// The end of an acquisition finishes the run and integrates it, also when
// the derivative curves were made while it was still running.
TEST(IC_Chromatogram, DoStopFinishesAndIntegrates)
{
    auto y = chromkit::Sample(5, 5, [](double t) { return 0.001 * t + chromkit::Gauss(t, 10, 2.0, 0.05); });
    // 500 values at 5 per second end after 1.67 minutes, before the peak at 2.0. Curves made from
    // this part alone contain only the rising baseline.
    const std::vector<double> early(y.begin(), y.begin() + 500);
    std::unique_ptr<IC_Chromatogram> c(MakeChrom(early, 5));
    // Builds the derivative curves too early on purpose; they cover 500 points while the signal
    // goes on growing.
    c->PrepareIntegral(false);
    ASSERT_EQ(c->GetSlopeCurve().size(), 500u);
    const GUID det = ZrTool::GetGuid(c->GetDetectorNode()->guid);
    for (size_t i = 500; i < y.size(); ++i) {
        ZrValueSmart v(y[i]);
        c->AddCollectData(18, CValueSmart::Type_Double, "det", v, det);
    }
    EXPECT_FALSE(c->IsFinished());
    c->DoStop();
    EXPECT_TRUE(c->IsFinished());
    EXPECT_GE(c->GetEndTime(), c->GetCreateTime());
    // DoStop has to rebuild the curves for the whole signal. With the old 500 points the
    // integration would not see the peak at index 600.
    EXPECT_EQ(c->GetSlopeCurve().size(), y.size());
    ASSERT_EQ(c->GetPeaks().size(), 1u);
    // A peak finds its stored row through this GUID, so the integration must set it on the peaks
    // it creates.
    EXPECT_EQ(c->GetPeaks()[0]->GetChromGuid(), c->m_guid);
    // 2.0 minutes times 300 is sample 600 exactly, so the apex falls on a sample and the tolerance
    // can be this small.
    EXPECT_NEAR(c->GetPeaks()[0]->RetainTime, 2.0, 1e-9);
}
