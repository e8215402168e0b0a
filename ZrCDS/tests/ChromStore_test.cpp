/*
 * Chromatograms are written to MySQL through the ZrDBTool singleton and loaded back into new
 * objects, so an expectation on a loaded object tests the rows and not what memory still holds.
 * AddChrom comes first in the tests that build their own chromatogram; peaks, shapes, curves,
 * noise and display range are then stored under its GUID. Load brings the row and compares it with
 * its check code, InitData adds the details. Raw SQL is used to read what was really stored, and
 * to damage rows or take tables away so that refusals can be seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

std::unique_ptr<IC_Chromatogram> Load(const std::string& guid)
{
    return chromkit::LoadStored(guid);
}

// Gives a peak with start, apex and end points, 10 samples and 0.05 time units to either side of
// the apex. The caller owns it, also after AddPeaks, which leaves the object alone: the tests free
// their peaks once they are stored.
ZrPeak* MakePeak(int apex, double time, double area)
{
    auto* p = new ZrPeak();
    p->AddFPoint(ZrFPoint(apex - 10, time - 0.05, 0.1, ZrFPoint::Start));
    p->AddFPoint(ZrFPoint(apex, time, 5.5, ZrFPoint::Apex));
    p->AddFPoint(ZrFPoint(apex + 10, time + 0.05, 0.2, ZrFPoint::End));
    p->Area = area;
    p->Height = 5.4;
    p->ForceName = "F-";
    p->HorzType = 1;
    return p;
}

using chromkit::FalsifyWatch;

class ChromStore : public chromkit::StoreTest {};

// Pins the exact text behind the check code, character by character: blanks after commas, two
// decimals for 1.00, four for 1.0000, and the quote in the name left unescaped. A change of this
// format would make rows that are already stored load as falsified.
TEST_F(ChromStore, CheckCodeOfAKnownRowAndItsText)
{
    // A row as the program writes it, with a quote and a backslash in the name.
    const std::string guid = "11111111-2222-3333-4444-555555555555";
    // The four placeholders take the GUID, the name, the unit text and the check code in that
    // order. Bound values need no escaping, so the quote and the single backslash reach the column
    // as they are. Columns left out of the insert appear in the text below as 0 or ''.
    ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do(
        "insert into tb_chromatogram(Guid, TaskGuid, SeqGuid, ProjectGuid, Name, SampleName, "
        "SampleType, CreateTime, EndTime, State, YUnit, YUnitStr, LastModifyTime, SampleVol, "
        "DilFactor, ISTDVol, showheaders, HZ, MateVol, CheckCode) values(?, 'T', 'S', 'P', ?, "
        "'water', 1, '2023-11-14 22:13:20', '2023-11-14 23:00:00', 1, 19, ?, "
        "'2023-11-14 23:00:00', 1, 1, 0, '11100111111000010000000', 5, 1, ?)",
        {guid, "O'Brien\\1", "μS/cm", "732794fabe27cd9b18da888d2528d98b"}));
    // Has to exist before the load, since the check runs during loading and an event raised
    // earlier would not be counted.
    FalsifyWatch watch;
    auto loaded = Load(guid);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Store().GetCheckCodeText(loaded.get()),
              "'11111111-2222-3333-4444-555555555555', 'T', 'S', 'P', 'O'Brien\\1', 'water', 1, "
              "'2023-11-14 22:13:20', '2023-11-14 23:00:00', 1, 0, 0, 0, 0, 0, '', '', 19, "
              "'μS/cm', '2023-11-14 23:00:00', 0, 1.00, 1.00, 0.00, '', '', "
              "'11100111111000010000000',5, 0, 1.0000,''");
    EXPECT_EQ(Store().GetCheckCode(loaded.get()), "732794fabe27cd9b18da888d2528d98b");
    EXPECT_FALSE(loaded->IsFalsified());
    EXPECT_EQ(watch.count, 0);
}

// The code is computed from the object when saving and from the column values when loading. Both
// must give the same text, or an untouched row would count as falsified.
TEST_F(ChromStore, FreshChromatogramNeverLoadsFalsified)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    c.UpdateName("O'Brien\\1");
    c.SetCalibrateGuid("CAL");
    // Five decimals are more than the text of the check code prints, so rounding must come out the
    // same before saving and after reading back.
    c.UpdateSampleMassicMix(1.23456, 2.34567, 3.45678);
    ASSERT_TRUE(Store().AddChrom(&c));
    // Writes the row a second time; the code must still fit it afterwards.
    ASSERT_TRUE(Store().UpdateStopInfo(&c));
    FalsifyWatch watch;
    auto loaded = Load(c.m_guid);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_name, "O'Brien\\1");
    EXPECT_EQ(loaded->GetCalibrateGuid(), "CAL");
    EXPECT_FALSE(loaded->IsFalsified());
    EXPECT_EQ(watch.count, 0);
}

// Each edit has to change the stored code, keep it equal to the one computed from the object in
// memory, and leave a row that loads unflagged. This holds only if an update changes the object,
// the column and the code together.
TEST_F(ChromStore, EveryChangeRewritesTheCodeAndOutsideEditsAreFound)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    c.SetCreateTime(1700000000);
    c.SetState(1);
    // A calibration GUID at creation: the row must agree all the same.
    c.SetCalibrateGuid("CAL");
    ASSERT_TRUE(Store().AddChrom(&c));
    TestDatabase& d = db;
    // Reads the column itself, so that the stored code is compared and not one computed on the
    // way.
    auto code = [&] {
        return d.Value("select CheckCode from tb_chromatogram where Guid = '" + c.m_guid + "'");
    };
    const std::string first = code();
    EXPECT_EQ(first, Store().GetCheckCode(&c));

    // The edits run in this order on the same chromatogram, and each must set a value that differs
    // from the present one, such as CAL2 after CAL; otherwise the code would stay equal to the
    // previous one. DelChrom stands last and leaves the row in place: its code can still be read
    // and the chromatogram still loads.
    const std::vector<std::function<void()>> edits = {
        [&] { Store().UpdateChromName(&c, "renamed"); },
        [&] { Store().UpdateChromSampleName(&c, "tap water"); },
        [&] { Store().UpdateChromSampleType(&c, 3); },
        [&] { Store().UpdateChromSampleID(&c, "ID-9"); },
        [&] { Store().UpdateChromMassicMix(&c, 1.234567, 2.5, 10.0); },
        [&] { Store().SetPrintTemplateGuid(&c, "PT"); },
        [&] { Store().SetSSTGuid(&c, "SST"); },
        [&] { Store().SetCalibrateGuid(&c, "CAL2"); },
        [&] { Store().UpdateShowHeader(&c, "101"); },
        [&] { Store().AddChromIntegral(&c); },
        [&] { Store().DelChrom(&c); },
    };
    std::string previous = first;
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i]();
        const std::string now = code();
        EXPECT_NE(now, previous) << "edit " << i;
        EXPECT_EQ(now, Store().GetCheckCode(&c)) << "edit " << i;
        previous = now;
        // Made anew for each load, so the count belongs to this edit alone.
        FalsifyWatch watch;
        auto loaded = Load(c.m_guid);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->IsFalsified()) << "edit " << i;
        EXPECT_EQ(watch.count, 0);
    }

    // Behind the system's back: the row loads, flagged, and the event is raised.
    const std::vector<std::string> outside = {
        "update tb_chromatogram set Name = 'forged'",
        "update tb_chromatogram set CheckCode = upper(CheckCode)",
    };
    // A mismatch does not stop the load: the object is returned with its flag set, and one load
    // raises the event exactly once. The upper-case statement relies on the code being compared
    // with regard to case.
    for (const std::string& sql : outside) {
        ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do(sql + " where Guid = ?", {c.m_guid}));
        FalsifyWatch watch;
        auto loaded = Load(c.m_guid);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->IsFalsified()) << sql;
        EXPECT_EQ(watch.count, 1) << sql;
    }
}

// 360000 values at 100 per second are one hour of signal. Everything a finished run owns is stored
// beside them, then read back through a separate object.
TEST_F(ChromStore, LargeChromatogramRoundTripsBitForBit)
{
    std::vector<double> values(360000);
    // The sine, the tiny ramp and the fraction fill the low bits of the doubles, so a detour
    // through text or float would change them.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(i * 0.001) * 1e3 + i * 1e-9 + 1.0 / (i + 3);
    // Negative zero equals zero under ==, so only the byte comparison further down notices a lost
    // sign.
    values[7] = -0.0;
    std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(values, 100));
    c->SetIds("P", "S", "T");
    c->SetCreateTime(1700000000);
    ASSERT_TRUE(Store().AddChrom(c.get()));

    std::vector<ZrPeak*> peaks;
    // 7000 samples at 6000 per minute are 1.1666667 minutes, which keeps index and time in step.
    // The last of the 50 has its apex at 1000 + 49 * 7000 = 344000, still inside the signal.
    for (int i = 0; i < 50; ++i)
        peaks.push_back(MakePeak(1000 + i * 7000, 0.2 + i * 1.1666667, 100.0 + i));
    // Two peaks of one retention time stay two peaks.
    peaks.push_back(MakePeak(1000, 0.2, 77.0));
    std::vector<ZrPeakShape*> shapes;
    for (int i = 0; i < 3; ++i) {
        ZrPeakShape* s = ZrPeakShape::CreatePeakShape(1);
        // The shape only points at the peak. Both are deleted separately below, so a shape must
        // not free its peaks.
        s->AddPeak(peaks[i]);
        s->m_horzType = i;
        shapes.push_back(s);
    }
    ASSERT_TRUE(Store().AddPeaks(c->m_guid, peaks));
    ASSERT_TRUE(Store().AddPeakShapes(c->m_guid, shapes, true));
    std::vector<double> slope(values.size()), curve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Different factors for the two series, so that swapped columns would show. Halving and
        // quartering are exact here, which allows the plain comparison after loading.
        slope[i] = values[i] * 0.5;
        curve[i] = values[i] * 0.25;
    }
    ASSERT_TRUE(Store().AddSlopeCurves(c->m_guid, slope, curve));
    c->GetNoiseDrift().NoiseStartIndex = 10;
    c->GetNoiseDrift().NoiseEndIndex = 2000;
    c->GetNoiseDrift().NoiseAstm = 0.125;
    c->GetNoiseDrift().NoiseName = "astm";
    ASSERT_TRUE(Store().UpdateNoise(c.get()));
    ASSERT_TRUE(Store().UpdateNoiseName(c->m_guid, "astm"));
    // Set only after UpdateNoise has run, so the drift values expected below cannot have been
    // written by that call.
    c->GetNoiseDrift().Drift = -0.5;
    c->GetNoiseDrift().DriftEndIndex = 300;
    ASSERT_TRUE(Store().UpdateDrift(c.get()));
    // The order is max, min, maxX, minX, the same as in GetRange. Four different values reveal a
    // mix-up.
    ASSERT_TRUE(Store().UpdateShowRange(c->m_guid, 12.5, -3.25, 8.75, 1.5));
    c->SetState(1);
    ASSERT_TRUE(Store().UpdateStopInfo(c.get()));
    for (ZrPeakShape* s : shapes)
        delete s;
    for (ZrPeak* p : peaks)
        delete p;

    FalsifyWatch watch;
    auto loaded = Load(c->m_guid);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsFalsified());
    ASSERT_TRUE(loaded->InitData());

    CValueNode* node = loaded->GetDetectorNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->values.size(), values.size());
    // Compares bytes instead of values because of the negative zero at index 7.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(std::memcmp(&node->values[i].value.doubleValue, &values[i], 8), 0) << i;

    ASSERT_EQ(loaded->GetPeaks().size(), peaks.size());
    for (ZrPeak* p : loaded->GetPeaks()) {
        // The first and the last peak share index 1000 and time 0.2. If feature points were
        // matched to peaks by time alone, such a peak would show six points instead of three.
        EXPECT_EQ(p->GetFPoints().size(), 3u);
        EXPECT_EQ(p->ForceName, "F-");
        EXPECT_EQ(p->HorzType, 1);
    }
    // The stored areas, before the details' recalculation.
    auto raw = Load(c->m_guid);
    ASSERT_TRUE(Store().GetPeaks(raw.get()));
    // The 50 regular peaks add up to 50 * 100 + (0 + ... + 49) = 5000 + 1225 = 6225, and the extra
    // one brings 77, which makes 6302. A lost or doubled peak changes the sum.
    double areas = 0;
    for (ZrPeak* p : raw->GetPeaks())
        areas += p->Area;
    EXPECT_DOUBLE_EQ(areas, 6302.0);
    EXPECT_EQ(loaded->GetPeakShapes().size(), 3u);
    // Asked twice on purpose: the second call must give the same three shapes, not append them
    // again.
    EXPECT_EQ(loaded->GetPeakShapes().size(), 3u);
    EXPECT_EQ(loaded->GetSlopeCurve(), slope);
    EXPECT_EQ(loaded->GetCurvatureCurve(), curve);
    const ZrNoiseDriftData& nd = loaded->GetNoiseDrift();
    EXPECT_EQ(nd.NoiseStartIndex, 10);
    EXPECT_EQ(nd.NoiseEndIndex, 2000);
    EXPECT_DOUBLE_EQ(nd.NoiseAstm, 0.125);
    EXPECT_EQ(nd.NoiseName, "astm");
    EXPECT_DOUBLE_EQ(nd.Drift, -0.5);
    EXPECT_EQ(nd.DriftEndIndex, 300);
    double max, min, maxX, minX;
    loaded->GetRange(max, min, maxX, minX);
    EXPECT_DOUBLE_EQ(max, 12.5);
    EXPECT_DOUBLE_EQ(min, -3.25);
    EXPECT_DOUBLE_EQ(maxX, 8.75);
    EXPECT_DOUBLE_EQ(minX, 1.5);
    EXPECT_EQ(watch.count, 0);

    // A replacement leaves no feature point of the old peaks behind.
    ASSERT_TRUE(Store().AddPeaks(c->m_guid, {}));
    EXPECT_EQ(db.Value("select count(*) from tb_peakFPoint where ChromGuid = '" + c->m_guid + "'"),
              "0");
    // Loading a shape whose peaks are gone deletes nothing.
    auto again = Load(c->m_guid);
    ASSERT_TRUE(again->InitData());
    EXPECT_TRUE(again->GetPeakShapes().empty());
    // One link row for each of the three shapes with its single peak. The count has no where
    // clause and so needs a table that holds only this test's rows.
    EXPECT_EQ(db.Value("select count(*) from tb_peakShape_peaks"), "3");
}

// Each part of the detail load made to fail in turn (its table taken away):
// the parts whose result does not matter let the load go on to the display
// settings; the others end it, and what came before stays loaded.
TEST_F(ChromStore, DetailLoadGoesOnOrStopsAsEachPartFails)
{
    std::vector<double> values(5000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::cos(i * 0.01) * 50.0 + i * 1e-7;
    std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(values, 100));
    c->SetIds("P", "S", "T");
    ASSERT_TRUE(Store().AddChrom(c.get()));
    std::vector<ZrPeak*> peaks = {MakePeak(500, 0.1, 10.0), MakePeak(2500, 0.4, 20.0)};
    ASSERT_TRUE(Store().AddPeaks(c->m_guid, peaks));
    for (ZrPeak* p : peaks)
        delete p;
    ASSERT_TRUE(Store().UpdateShowRange(c->m_guid, 12.5, -3.25, 8.75, 1.5));
    c->SetState(1);
    ASSERT_TRUE(Store().UpdateStopInfo(c.get()));

    // What one case expects: the return value of GetChromData, then whether the detector series,
    // the two peaks and the stored display range are present in the object afterwards.
    struct Case {
        const char* table;
        bool result;
        bool series;
        bool peaks;
        bool range;
    };
    // The rows show the order of the load. Without tb_peaks the series is there but the peaks and
    // the range are not, so the series is read first; without tb_peakShape the peaks are there
    // too, so they come before the shapes. Moving a step in GetChromData changes which flags hold.
    const Case cases[] = {
        {"", true, true, true, true},
        {"tb_chrommedmain", true, true, true, true},
        {"tb_peakridings", true, true, true, true},
        {"tb_chromintegralNew", true, true, true, true},
        {"tb_noisedrift", true, true, true, true},
        {"tb_chromdatasslopecurve", true, true, true, true},
        {"tb_peakShape", false, true, true, false},
        {"tb_chromatogramext", false, true, true, false},
        {"tb_peaks", false, true, false, false},
        {"tb_chromdatas", false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        const std::string table = k.table;
        // Renamed instead of dropped, so that the rows are back for the next case. A case with an
        // empty name renames nothing and shows the full load.
        if (!table.empty())
            ASSERT_TRUE(db.Exec("rename table " + table + " to gone_" + table));
        // A new object for each case, so that nothing loaded in the case before can satisfy the
        // checks.
        auto loaded = Load(c->m_guid);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Store().GetChromData(loaded.get()), k.result);
        CValueNode* node = loaded->GetDetectorNode();
        if (k.series) {
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(node->values.size(), values.size());
            EXPECT_EQ(std::memcmp(&node->values[4321].value.doubleValue, &values[4321], 8), 0);
        } else {
            EXPECT_EQ(node, nullptr);
        }
        EXPECT_EQ(loaded->GetPeaks().size(), k.peaks ? 2u : 0u);
        // Given values here so that the comparison below is defined even if GetRange should write
        // nothing.
        double max = 0, min = 0, maxX = 0, minX = 0;
        loaded->GetRange(max, min, maxX, minX);
        EXPECT_EQ(max == 12.5 && minX == 1.5, k.range);
        if (!table.empty())
            ASSERT_TRUE(db.Exec("rename table gone_" + table + " to " + table));
    }
}

// Discarding unsaved reprocessing brings back the stored integration
// parameters with the stored peaks.
TEST_F(ChromStore, PeakReloadBringsBackTheStoredIntegration)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    c.SetState(1);
    ASSERT_TRUE(Store().AddChrom(&c));
    std::vector<ZrPeak*> peaks = {MakePeak(500, 0.1, 10.0)};
    ASSERT_TRUE(Store().AddPeaks(c.m_guid, peaks));
    delete peaks[0];
    // A separate parameter set, stored under the GUID by the second form of AddChromIntegral,
    // while c itself is not handed over.
    IntegralInfo info;
    info.Drift = 2.5;
    info.TDBL = 0.75;
    ASSERT_TRUE(Store().AddChromIntegral(c.m_guid, &info));

    auto loaded = Load(c.m_guid);
    ASSERT_TRUE(loaded);
    // The parameters are already there after the plain load, before any details are asked for.
    ASSERT_NE(loaded->GetIntegral(), nullptr);
    // Changed in memory only. GetPeaks must overwrite both values, or old peaks would stand beside
    // parameters that did not produce them.
    loaded->GetIntegral()->Drift = 9.0;
    loaded->GetIntegral()->TDBL = 4.0;
    ASSERT_TRUE(Store().GetPeaks(loaded.get()));
    EXPECT_EQ(loaded->GetPeaks().size(), 1u);
    EXPECT_DOUBLE_EQ(loaded->GetIntegral()->Drift, 2.5);
    EXPECT_DOUBLE_EQ(loaded->GetIntegral()->TDBL, 0.75);
}

// Three series of different value types go into tb_chromdatas under one interface GUID, and each
// must come back to its own node. Afterwards the stored bytes are cut, to test the length check
// that stands before decoding.
TEST_F(ChromStore, SeriesPairWithTheirRowsAndShortBlobsAreRefused)
{
    IC_Chromatogram c;
    c.SetCreateTime(1700000000);
    c.SetDetailsLoaded(true);
    const GUID iface = ZrTool::NewGuid();
    // The last pass has i = 4 and gives the pump 40; the detector gets 4.5 at i = 3. These are the
    // values checked after loading.
    for (int i = 0; i < 5; ++i) {
        ZrValueSmart d(i * 1.5);
        c.AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", d, iface);
        ZrValueSmart n(i * 10);
        c.AddCollectData(5, CValueSmart::Type_Int, "pump", n, iface);
        ZrValueSmart t(std::string("x"));
        c.AddCollectData(6, CValueSmart::Type_String, "note", t, iface);
    }
    ASSERT_TRUE(Store().AddChrom(&c));
    ASSERT_TRUE(Store().UpdateStopInfo(&c));
    // Five integers of 4 bytes make 20 bytes. The text series keeps its count of 5 but stores no
    // bytes, and so loads as an empty node below.
    EXPECT_EQ(db.Value("select concat(Size, '/', length(datas)) from tb_chromdatas where MType = 5"),
              "5/20");
    EXPECT_EQ(db.Value("select concat(Size, '/', length(datas)) from tb_chromdatas where MType = 6"),
              "5/0");
    // SetState was not called on this object; the finished state is in the row after
    // UpdateStopInfo.
    EXPECT_EQ(db.Value("select State from tb_chromatogram"), "1");

    auto loaded = Load(c.m_guid);
    ASSERT_TRUE(loaded->InitData());
    ASSERT_TRUE(loaded->InitDataOther());
    for (CValueNode* node : loaded->GetNodes()) {
        if (node->kind == 5) {
            ASSERT_EQ(node->values.size(), 5u);
            EXPECT_EQ(node->values[4].value.intValue, 40);
        } else if (node->kind == kDetectorMachineType) {
            ASSERT_EQ(node->values.size(), 5u);
            EXPECT_EQ(node->values[3].value.doubleValue, 4.5);
        } else {
            EXPECT_TRUE(node->values.empty());
        }
    }

    // A blob cut short or missing is refused with a log line, never read
    // past its end; an empty series is no fault.
    struct Cut {
        const char* set;
        bool logged;
    };
    // Size still says 5, which needs 40 bytes of doubles, while 12 bytes hold only one and a half.
    // With Size 0 and no bytes the two agree, so nothing is logged.
    const Cut kCuts[] = {
        {"datas = left(datas, 12)", true},
        {"datas = NULL", true},
        {"datas = '', Size = 0", false},
    };
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    for (const Cut& k : kCuts) {
        ASSERT_TRUE(pool.Do(std::string("update tb_chromdatas set ") + k.set + " where MType = ?",
                            {kDetectorMachineType}));
        // Counted before each load because lines of earlier cases stay in the log; only growth
        // tells something about this case.
        const size_t before = db.LogLines("谱图数据长度不足: " + c.m_guid).size();
        auto cut = Load(c.m_guid);
        // The refusal does not fail the load: InitData succeeds and the detector node exists, just
        // without values.
        ASSERT_TRUE(cut->InitData()) << k.set;
        ASSERT_NE(cut->GetDetectorNode(), nullptr) << k.set;
        EXPECT_TRUE(cut->GetDetectorNode()->values.empty()) << k.set;
        EXPECT_EQ(db.LogLines("谱图数据长度不足: " + c.m_guid).size() > before, k.logged) << k.set;
    }

    // The same for the slope and curve: the series handed in stay as they were.
    const std::vector<double> five = {1, 2, 3, 4, 5};
    ASSERT_TRUE(Store().AddSlopeCurves(c.m_guid, five, five));
    // Five doubles take 40 bytes, so 39 is one byte short of a full series.
    for (const char* set : {"datasslope = left(datasslope, 39)", "datascurve = NULL"}) {
        ASSERT_TRUE(pool.Do(std::string("update tb_chromdatasslopecurve set ") + set));
        const size_t before = db.LogLines("数据长度不足 " + c.m_guid).size();
        // Marker values: if the call cleared or partly filled its outputs before failing, 7 and 8
        // would be gone.
        std::vector<double> slope = {7}, curve = {8};
        EXPECT_FALSE(Store().GetSlopeCurves(c.m_guid, slope, curve)) << set;
        EXPECT_EQ(slope, std::vector<double>{7}) << set;
        EXPECT_EQ(curve, std::vector<double>{8}) << set;
        EXPECT_GT(db.LogLines("数据长度不足 " + c.m_guid).size(), before) << set;
    }
}

}  // namespace

// A peak's own changes (forced name, internal-standard volume, riding and
// horizontal-baseline type) reach its stored row at once.
TEST_F(ChromStore, PeakChangesReachTheStoredPeakRow)
{
    IC_Chromatogram c;
    ASSERT_TRUE(Store().AddChrom(&c));
    std::unique_ptr<ZrPeak> peak(MakePeak(100, 2.0, 10.0));
    // The peak needs the GUID of its chromatogram to reach its stored row when it changes.
    peak->SetChromGuid(c.m_guid);
    ASSERT_TRUE(Store().AddPeaks(c.m_guid, {peak.get()}));

    // Taken before the changes, so that the last check compares with what AddPeaks stored.
    const std::string storedLevel =
        db.Value("select HorzType from tb_peaks where ChromGuid = '" + c.m_guid + "'");
    peak->UpdateForceName("Cl-");
    peak->UpdateIstdVol(2.5);
    peak->SetRiding(2);
    ASSERT_TRUE(peak->SetBackward());
    const auto rows = db.Rows("select ForceName, ISTDVol, RidingType, HorzType from tb_peaks where ChromGuid = '" +
                              c.m_guid + "'");
    // Still a single row, so the changes update the peak and do not insert another one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Cl-");
    EXPECT_DOUBLE_EQ(std::stod(rows[0][1]), 2.5);
    EXPECT_EQ(rows[0][2], "2");
    // A level baseline is a manual change: it reaches the row only with
    // the integration's save.
    EXPECT_EQ(peak->HorzType, 2);
    EXPECT_EQ(rows[0][3], storedLevel);

    // A peak of no chromatogram stores nothing, also not into that row.
    std::unique_ptr<ZrPeak> loose(MakePeak(100, 2.0, 10.0));
    loose->UpdateForceName("NO3-");
    EXPECT_EQ(db.Value("select ForceName from tb_peaks where ChromGuid = '" + c.m_guid + "'"), "Cl-");
}
