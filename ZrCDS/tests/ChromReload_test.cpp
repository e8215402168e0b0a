// Widget test: one QApplication.
// What is shown is what comes back: a chromatogram changed through its own
// operations, stored, dropped and loaded anew from the database (as after a
// restart) holds the same values, and its row still passes its check code.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChromOpFixture.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

using chromkit::FalsifyWatch;

// The stored chromatogram as a restarted program sees it: its row, then
// its details.
std::unique_ptr<IC_Chromatogram> Reopen(const std::string& guid)
{
    std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid);
    if (c)
        EXPECT_TRUE(c->InitData());
    return c;
}

// Every peak's area, riders included, in apex order.
std::vector<double> AllAreas(IC_Chromatogram* c)
{
    std::vector<ZrPeak*> all;
    c->GetAllPeaks(all);
    std::vector<double> areas;
    for (ZrPeak* p : all)
        areas.push_back(p->Area);
    return areas;
}

std::vector<double> TwoPeaks()
{
    return chromkit::Sample(5, 5, [](double t) {
        return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.05) + chromkit::Gauss(t, 6, 3.0, 0.05);
    });
}

class ChromReload : public chromkit::StoreTest {
protected:

    // A finished, stored chromatogram of the values (not the manager's).
    IC_Chromatogram* Stored(const std::vector<double>& values, int hz)
    {
        IC_Chromatogram* c = chromkit::MakeChrom(values, hz);
        c->SetIds("P", "S", "T");
        EXPECT_TRUE(Store().AddChrom(c));
        EXPECT_TRUE(Store().UpdateStopInfo(c));
        return c;
    }

    std::string Count(const std::string& table, const std::string& guid)
    {
        return db.Value("select count(*) from " + table + " where ChromGuid = '" + guid + "'");
    }

};

// The check code of the stored row computed from its columns, by the
// description of the code: the 31 fields in the fixed text, the reals with
// their decimals, digested by the server's MD5.
std::string CodeOfColumns(TestDatabase& db, const std::string& guid)
{
    const auto rows = db.Rows(
        "select Guid, TaskGuid, SeqGuid, ProjectGuid, Name, SampleName, SampleType, CreateTime, "
        "EndTime, State, LoopCount, InjectVol, InjectTime, VialNum, CurIndex, FileName, "
        "CalibrateGuid, YUnit, YUnitStr, LastModifyTime, BIntegral, SampleVol, DilFactor, ISTDVol, "
        "PrintTemplateGuid, SSTGuid, showheaders, HZ, bDel, MateVol, SampleID from tb_chromatogram "
        "where Guid = '" + guid + "'");
    if (rows.size() != 1 || rows[0].size() != 31)
        return "no row";
    const std::vector<std::string>& r = rows[0];
    const auto real = [](const std::string& text, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::strtod(text.c_str(), nullptr));
        return std::string(buf);
    };
    const auto q = [](const std::string& text) { return "'" + text + "'"; };
    const std::string text = q(r[0]) + ", " + q(r[1]) + ", " + q(r[2]) + ", " + q(r[3]) + ", "
        + q(r[4]) + ", " + q(r[5]) + ", " + r[6] + ", " + q(r[7]) + ", " + q(r[8]) + ", " + r[9]
        + ", " + r[10] + ", " + r[11] + ", " + r[12] + ", " + r[13] + ", " + r[14] + ", "
        + q(r[15]) + ", " + q(r[16]) + ", " + r[17] + ", " + q(r[18]) + ", " + q(r[19]) + ", "
        + r[20] + ", " + real(r[21], 2) + ", " + real(r[22], 2) + ", " + real(r[23], 2) + ", "
        + q(r[24]) + ", " + q(r[25]) + ", " + q(r[26]) + "," + r[27] + ", " + r[28] + ", "
        + real(r[29], 4) + "," + q(r[30]);
    std::string hex;
    for (unsigned char ch : text) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", ch);
        hex += two;
    }
    return db.Value("select md5(unhex('" + hex + "'))");
}

std::string StoredCode(TestDatabase& db, const std::string& guid)
{
    return db.Value("select CheckCode from tb_chromatogram where Guid = '" + guid + "'");
}

} // namespace

// Whatever the chromatogram holds in memory beside its row (an integration,
// a manual operation or a noise pick not yet saved, each with its new
// modification time), a change of one column writes the code of the row
// as it then stands: reloaded, the chromatogram is intact, and the code
// computed from the stored columns is the stored one.
TEST_F(ChromReload, AColumnWrittenBesideUnsavedChangesKeepsTheRowIntact)
{
    struct Change {
        const char* name;
        void (*make)(IC_Chromatogram&);
    };
    const Change changes[] = {
        {"integration", [](IC_Chromatogram& c) { c.PeakIntegral(false, false); }},
        {"manual operation",
         [](IC_Chromatogram& c) {
             const ZrFPoint a(300, 0, 0, ZrFPoint::None), b(900, 0, 0, ZrFPoint::None);
             ASSERT_NE(c.AddIntegralOp(ChromOp_VertSplit, a, b), nullptr);
             ASSERT_NE(c.GetChromOpMgr(), nullptr);
             c.GetChromOpMgr()->AddOp(ChromOp_VertSplit, a, b);
             // The processing window integrates again after each operation.
             c.PeakIntegral(false, false);
         }},
        {"noise pick", [](IC_Chromatogram& c) { ASSERT_TRUE(c.DoNoise(10, 300)); }},
    };
    struct Writer {
        const char* name;
        void (*write)(IC_Chromatogram&);
    };
    const Writer writers[] = {
        {"name", [](IC_Chromatogram& c) { EXPECT_TRUE(c.UpdateName("renamed")); }},
        {"sample name", [](IC_Chromatogram& c) { c.UpdateSampleName("tap water"); }},
        {"sample type", [](IC_Chromatogram& c) { c.UpdateSampleType(SAMPLE_STD); }},
        {"sample ID", [](IC_Chromatogram& c) { c.UpdateSampleID("ID-7"); }},
        {"delete", [](IC_Chromatogram& c) { EXPECT_TRUE(IC_ChromatogramMgr::GetInstance()->DelChrom(&c)); }},
        {"amounts", [](IC_Chromatogram& c) { c.UpdateSampleMassicMix(1.25, 50.0, 10.0); }},
        {"template", [](IC_Chromatogram& c) { c.SetPrintTemplateGuid("PT-3"); }},
        {"suitability", [](IC_Chromatogram& c) { c.SetSSTGuid("SST-3"); }},
        {"calibration", [](IC_Chromatogram& c) { c.SetCalibrateGuid("CAL-3"); }},
        {"columns", [](IC_Chromatogram& c) { c.SetHeaders("0101"); }},
    };
    for (const Change& change : changes) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(change.name) + " then " + writer.name);
            std::unique_ptr<IC_Chromatogram> stored(Stored(TwoPeaks(), 5));
            const std::string guid = stored->m_guid;
            // Last modified long ago, so any change now gives another time.
            ASSERT_TRUE(db.Exec("update tb_chromatogram set LastModifyTime = '2020-01-02 03:04:05' "
                                "where Guid = '" + guid + "'"));
            ASSERT_TRUE(db.Exec("update tb_chromatogram set CheckCode = '" + CodeOfColumns(db, guid)
                                + "' where Guid = '" + guid + "'"));
            FalsifyWatch watch;
            auto open = Reopen(guid);
            ASSERT_TRUE(open);
            ASSERT_FALSE(open->IsFalsified());

            change.make(*open);
            if (::testing::Test::HasFatalFailure())
                return;
            writer.write(*open);

            auto back = chromkit::LoadStored(guid);
            ASSERT_TRUE(back);
            EXPECT_FALSE(back->IsFalsified());
            EXPECT_EQ(watch.count, 0);
            EXPECT_EQ(CodeOfColumns(db, guid), StoredCode(db, guid));
            EXPECT_EQ(back->GetLastModifyTimeStr(), "2020-01-02 03:04:05");
        }
    }
}

// A finished chromatogram whose detector series is gone, or stored with a
// value type that holds no values, has lost its signal: it loads damaged,
// as a series that does not decode does, and nothing is saved over it.
TEST_F(ChromReload, AFinishedChromatogramWithoutItsSignalLoadsDamaged)
{
    const char* losses[] = {"delete from tb_chromdatas where ChromGuid = ?",
                            "update tb_chromdatas set VarType = 3, datas = '' where ChromGuid = ?",
                            "update tb_chromdatas set VarType = 9, datas = '' where ChromGuid = ?"};
    for (const char* loss : losses) {
        SCOPED_TRACE(loss);
        std::unique_ptr<IC_Chromatogram> c(Stored(TwoPeaks(), 5));
        c->PeakIntegral(false, false);
        ASSERT_TRUE(c->SaveIntegral());
        const std::string peaks = Count("tb_peaks", c->m_guid);
        ASSERT_NE(peaks, "0");
        std::string sql = loss;
        sql.replace(sql.find('?'), 1, "'" + c->m_guid + "'");
        ASSERT_TRUE(db.Exec(sql));

        FalsifyWatch watch;
        auto back = chromkit::LoadStored(c->m_guid);
        ASSERT_TRUE(back);
        back->InitData();
        EXPECT_TRUE(back->IsDamaged());
        EXPECT_TRUE(back->IsFalsified());
        EXPECT_EQ(watch.texts, std::vector<std::string>{"谱图‘" + back->m_name + "’数据已损坏"});
        back->PeakIntegral(false, false);
        EXPECT_FALSE(back->SaveIntegral());
        EXPECT_EQ(Count("tb_peaks", c->m_guid), peaks);
    }
}

// A detail load that could not read a stored part (the riders, the
// integration method) leaves the chromatogram unsaveable and says which
// part: the save is refused and the stored rows stay. Loaded whole again,
// it saves.
TEST_F(ChromReload, APartlyFailedLoadIsNeverSavedOver)
{
    struct Case {
        const char* table;
        const char* gap;
    };
    for (const Case& k : {Case{"tb_peakridings", "骑峰"}, Case{"tb_chromintegralNew", "积分方法"}}) {
        SCOPED_TRACE(k.table);
        chromop::Fixture f;
        IC_Chromatogram* c = f.chrom.get();
        ASSERT_TRUE(Store().AddChrom(c));
        ASSERT_TRUE(Store().UpdateStopInfo(c));
        c->GetIntegral()->MinArea = 0.125;
        ASSERT_TRUE(f.mgr->Do(f.mgr->AddOp(ChromOp_BackTangent, f.At(170), f.At(210))));
        ASSERT_TRUE(c->SaveIntegral());
        ASSERT_EQ(Count("tb_peakridings", c->m_guid), "1");
        const std::string minArea = "select MinArea from tb_chromintegralNew where ChromGuid = '" + c->m_guid + "'";
        ASSERT_EQ(std::stod(db.Value(minArea)), 0.125);

        auto back = chromkit::LoadStored(c->m_guid);
        ASSERT_TRUE(back);
        const std::string away = std::string(k.table) + "_away";
        ASSERT_TRUE(db.Exec("rename table " + std::string(k.table) + " to " + away));
        back->InitData();
        ASSERT_TRUE(db.Exec("rename table " + away + " to " + k.table));
        EXPECT_EQ(back->GetLoadGap(), k.gap);
        back->PeakIntegral(false, false);
        EXPECT_FALSE(back->SaveIntegral());
        EXPECT_EQ(Count("tb_peakridings", c->m_guid), "1");
        EXPECT_EQ(std::stod(db.Value(minArea)), 0.125);

        back->ClearDetailData();
        ASSERT_TRUE(back->InitData());
        EXPECT_EQ(back->GetLoadGap(), "");
        EXPECT_TRUE(back->SaveIntegral());
    }
}

// The first stored integration is one whole with the row's flag and the
// code that covers it: a save refused at its last step, the flag, leaves
// nothing of the integration and no falsified row.
TEST_F(ChromReload, AFirstIntegrationCutShortAtItsFlagLeavesNothingAndLoadsIntact)
{
    std::unique_ptr<IC_Chromatogram> c(Stored(TwoPeaks(), 5));
    // The integration's time differs from the stored one by a second at least.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    c->PeakIntegral(false, false);
    ASSERT_TRUE(db.Exec("create trigger refuse_flag before update on tb_chromatogram for each row "
                        "if new.BIntegral = 1 then signal sqlstate '45000' "
                        "set message_text = 'refused by the test'; end if"));
    EXPECT_FALSE(c->SaveIntegral());
    ASSERT_TRUE(db.Exec("drop trigger refuse_flag"));
    EXPECT_EQ(db.Value("select BIntegral from tb_chromatogram where Guid = '" + c->m_guid + "'"), "0");
    for (const char* table : {"tb_chromdatasslopecurve", "tb_peakShape", "tb_peaks", "tb_chromintegralNew"})
        EXPECT_EQ(Count(table, c->m_guid), "0") << table;
    FalsifyWatch watch;
    auto loaded = chromkit::LoadStored(c->m_guid);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsFalsified());
    EXPECT_EQ(watch.count, 0);
}

// Every print stores the template it used; a rename afterwards must find
// the row holding what its new check code covers.
TEST_F(ChromReload, APrintedAndRenamedChromatogramLoadsIntact)
{
    reportkit::EnsureApp();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<IC_Chromatogram> c(Stored(TwoPeaks(), 5));
    c->PeakIntegral(false, false);
    ASSERT_TRUE(c->SaveIntegral());

    ZrPrintTemplate* t = ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate();
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->m_guid.empty());
    std::vector<IC_Chromatogram*> list{c.get()};
    std::string errors;
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromsToFolder(t, list, folder.path().toStdString(), errors))
        << errors;
    c->UpdateName("renamed");

    FalsifyWatch watch;
    auto loaded = chromkit::LoadStored(c->m_guid);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsFalsified());
    EXPECT_TRUE(watch.texts.empty());
    EXPECT_EQ(loaded->GetPrintTemplateGuid(), t->m_guid);
    EXPECT_EQ(loaded->m_name, "renamed");
}

// The record's other settings are stored as they are set, each with the
// row's check code or beside the row.
TEST_F(ChromReload, RecordSettingsAreStoredAsTheyAreSet)
{
    std::unique_ptr<IC_Chromatogram> c(Stored(TwoPeaks(), 5));
    c->SetSSTGuid("SST-1");
    c->SetCalibrateGuid("CAL-1");
    c->SetHeaders("1010101");
    c->SetPrintTemplateGuid("PT-1");
    c->SetRange(12.5, -3.25, 4.5, 0.5);
    c->SetCalcStd(true);
    c->UpdateName("after the settings");

    FalsifyWatch watch;
    auto loaded = Reopen(c->m_guid);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsFalsified());
    EXPECT_TRUE(watch.texts.empty());
    EXPECT_EQ(loaded->GetSSTGuid(), "SST-1");
    EXPECT_EQ(loaded->GetCalibrateGuid(), "CAL-1");
    EXPECT_EQ(loaded->GetHeaders(), "1010101");
    EXPECT_EQ(loaded->GetPrintTemplateGuid(), "PT-1");
    double max = 0, min = 0, maxX = 0, minX = 0;
    loaded->GetRange(max, min, maxX, minX);
    EXPECT_DOUBLE_EQ(max, 12.5);
    EXPECT_DOUBLE_EQ(min, -3.25);
    EXPECT_TRUE(loaded->IsCalcStd());

    // Detaching is a change like any other.
    c->SetSSTGuid("");
    c->SetCalcStd(false);
    auto again = Reopen(c->m_guid);
    EXPECT_FALSE(again->IsFalsified());
    EXPECT_EQ(again->GetSSTGuid(), "");
    EXPECT_FALSE(again->IsCalcStd());
}

// A tangent skim makes riders; saved, they come back under their parent,
// and the parent's area still leaves theirs out. A later save without
// riders leaves none behind.
TEST_F(ChromReload, RidersOfATangentSkimComeBackWithTheirParent)
{
    chromop::Fixture f;
    IC_Chromatogram* c = f.chrom.get();
    ASSERT_TRUE(Store().AddChrom(c));
    ASSERT_TRUE(Store().UpdateStopInfo(c));
    const std::string before = chromop::Table(c);
    const std::vector<double> areasBefore = AllAreas(c);

    IC_ChromOp* op = f.mgr->AddOp(ChromOp_BackTangent, f.At(170), f.At(210));
    ASSERT_TRUE(f.mgr->Do(op));
    const std::string skimmed = chromop::Table(c);
    ASSERT_NE(skimmed.find("{192/204/220Et1}"), std::string::npos) << skimmed;
    const std::vector<double> areas = AllAreas(c);
    ASSERT_TRUE(c->SaveIntegral());
    EXPECT_EQ(Count("tb_peakridings", c->m_guid), "1");

    auto loaded = Reopen(c->m_guid);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(chromop::Table(loaded.get()), skimmed);
    const std::vector<double> loadedAreas = AllAreas(loaded.get());
    ASSERT_EQ(loadedAreas.size(), areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_NEAR(loadedAreas[i], areas[i], 1e-6 * std::fabs(areas[i]) + 1e-9) << i;

    ASSERT_EQ(f.mgr->UnDo(), op);
    ASSERT_TRUE(c->SaveIntegral());
    EXPECT_EQ(Count("tb_peakridings", c->m_guid), "0");
    EXPECT_EQ(db.Value("select count(*) from tb_peakFPoint where ChromGuid = '" + c->m_guid
                       + "' and PeakNo < 0"),
              "0");
    auto undone = Reopen(c->m_guid);
    EXPECT_EQ(chromop::Table(undone.get()), before);
    const std::vector<double> undoneAreas = AllAreas(undone.get());
    ASSERT_EQ(undoneAreas.size(), areasBefore.size());
    for (size_t i = 0; i < areasBefore.size(); ++i)
        EXPECT_NEAR(undoneAreas[i], areasBefore[i], 1e-6 * std::fabs(areasBefore[i]) + 1e-9) << i;
}

// Noise, drift and the chosen noise kind survive a restart, so a report's
// noise, S/N and LOQ stay what they were: exactly, even for a quiet
// detector whose noise is a few parts in a hundred thousand.
TEST_F(ChromReload, NoiseAndDriftAreStoredAsMeasured)
{
    std::vector<double> y;
    for (int i = 0; i < 600; ++i)
        y.push_back(1.0 + (i % 2 ? 2.3e-5 : -2.3e-5) + 0.3 * i / 300.0);
    std::unique_ptr<IC_Chromatogram> c(Stored(y, 5));
    ASSERT_TRUE(c->DoNoise(10, 600));
    c->UpdateNoiseName("sigma6");
    ASSERT_TRUE(c->DoDrift(0, 500));
    const ZrNoiseDriftData shown = c->GetNoiseDrift();

    auto loaded = Reopen(c->m_guid);
    ASSERT_TRUE(loaded);
    const ZrNoiseDriftData& back = loaded->GetNoiseDrift();
    EXPECT_EQ(back.NoiseStartIndex, 10);
    EXPECT_EQ(back.NoiseEndIndex, 600);
    EXPECT_EQ(back.NoiseName, "sigma6");
    EXPECT_DOUBLE_EQ(back.NoiseP2P, shown.NoiseP2P);
    EXPECT_DOUBLE_EQ(back.NoiseAstm, shown.NoiseAstm);
    EXPECT_DOUBLE_EQ(back.NoiseSigma6, shown.NoiseSigma6);
    EXPECT_DOUBLE_EQ(loaded->GetNoise(), c->GetNoise());
    EXPECT_GT(loaded->GetNoise(), 0.0);
    EXPECT_EQ(back.DriftStartIndex, 0);
    EXPECT_EQ(back.DriftEndIndex, 500);
    EXPECT_DOUBLE_EQ(back.Drift, shown.Drift);
    EXPECT_NE(back.Drift, 0.0);
}

// Long names push the last fields far out: the code covers them all the same.
TEST_F(ChromReload, TheCheckCodeCoversEveryFieldOfALongRow)
{
    std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(TwoPeaks(), 5));
    c->SetIds("P", "S", "T");
    std::string name, sample;
    for (int i = 0; i < 255; ++i) {
        name += "谱";
        sample += "样";
    }
    c->UpdateName(name);
    c->UpdateSampleName(sample);
    c->CreateFileName(std::string(600, 'f'));
    c->UpdateSampleID("ID-1");
    ASSERT_TRUE(Store().AddChrom(c.get()));
    ASSERT_TRUE(Store().UpdateStopInfo(c.get()));
    ASSERT_GT(Store().GetCheckCodeText(c.get()).size(), 3000u);
    EXPECT_NE(Store().GetCheckCodeText(c.get()).find("'ID-1'"), std::string::npos);
    auto intact = chromkit::LoadStored(c->m_guid);
    ASSERT_TRUE(intact);
    EXPECT_FALSE(intact->IsFalsified());

    ASSERT_TRUE(db.Exec("update tb_chromatogram set SampleID = 'ID-2' where Guid = '" + c->m_guid + "'"));
    FalsifyWatch watch;
    auto forged = chromkit::LoadStored(c->m_guid);
    ASSERT_TRUE(forged);
    EXPECT_TRUE(forged->IsFalsified());
    EXPECT_EQ(watch.texts.size(), 1u);
}

// The manager's list checks a row's code when the chromatogram is first
// used: a forged row shows as falsified when asked, when opened, and when
// a change of it is stored first (the change does not sign the forgery).
TEST_F(ChromReload, AForgedListedRowShowsFalsifiedWhenFirstUsed)
{
    struct Case {
        const char* use;
        void (*run)(IC_Chromatogram&);
    };
    const Case cases[] = {
        {"asked", [](IC_Chromatogram&) {}},
        {"opened", [](IC_Chromatogram& c) { EXPECT_TRUE(c.InitData()); }},
        {"renamed", [](IC_Chromatogram& c) { c.UpdateName("renamed"); }},
        {"template set", [](IC_Chromatogram& c) { c.SetPrintTemplateGuid("PT-2"); }},
        {"modified", [](IC_Chromatogram& c) { c.UpdateLastModifyTime(true); }},
    };
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.use);
        std::unique_ptr<IC_Chromatogram> intact(Stored(TwoPeaks(), 5));
        std::unique_ptr<IC_Chromatogram> forged(Stored(TwoPeaks(), 5));
        ASSERT_TRUE(db.Exec("update tb_chromatogram set SampleName = 'forged' where Guid = '"
                            + forged->m_guid + "'"));
        ASSERT_TRUE(mgr->Reload());
        IC_Chromatogram* good = mgr->GetChrom(intact->m_guid, false);
        IC_Chromatogram* bad = mgr->GetChrom(forged->m_guid, false);
        ASSERT_NE(good, nullptr);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->GetSampleName(), "forged");

        FalsifyWatch watch;
        k.run(*good);
        k.run(*bad);
        EXPECT_TRUE(bad->IsFalsified());
        EXPECT_FALSE(good->IsFalsified());
        EXPECT_EQ(watch.texts.size(), 1u);
    }
}

// The manager lists what is stored; a deleted chromatogram stays deleted,
// and a chromatogram whose baseline is another one still subtracts it
// after the list was loaded anew.
TEST_F(ChromReload, TheManagerListsWhatIsStored)
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::vector<double> base = chromkit::Sample(5, 2, [](double t) { return 0.5 + 0.1 * t; });
    const std::vector<double> run =
        chromkit::Sample(5, 2, [](double t) { return 0.5 + 0.1 * t + chromkit::Gauss(t, 4, 1.0, 0.05); });
    IC_Chromatogram* baseline = Stored(base, 5);
    IC_Chromatogram* sample = Stored(run, 5);
    IC_Chromatogram* gone = Stored(base, 5);
    mgr->AppendChrom(baseline);
    mgr->AppendChrom(sample);
    mgr->AppendChrom(gone);
    const std::string baselineGuid = baseline->m_guid;
    const std::string sampleGuid = sample->m_guid;
    const std::string goneGuid = gone->m_guid;
    sample->GetIntegral()->baselinechromguid = baselineGuid;
    ASSERT_TRUE(sample->SaveIntegral());
    mgr->DelChrom(gone);
    EXPECT_EQ(db.Value("select bDel from tb_chromatogram where Guid = '" + goneGuid + "'"), "1");

    ASSERT_TRUE(mgr->Reload());
    EXPECT_EQ(mgr->GetChrom(goneGuid, false), nullptr);
    ASSERT_NE(mgr->GetChrom(baselineGuid, false), nullptr);
    IC_Chromatogram* reloaded = mgr->GetChrom(sampleGuid, true);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->IsFalsified());
    std::vector<ZrPoint> points;
    reloaded->GetPoints(points);
    ASSERT_EQ(points.size(), run.size());
    for (size_t i = 0; i < run.size(); i += 50)
        EXPECT_NEAR(points[i].y, run[i] - base[i], 1e-9) << i;
    // Loading again adds no second object of a listed chromatogram.
    const size_t count = mgr->GetCount();
    ASSERT_TRUE(mgr->GetChroms_Sql());
    EXPECT_EQ(mgr->GetCount(), count);
}

// An operation whose shapes or shape peaks are missing is still in force
// after a restart.
TEST_F(ChromReload, ManualOperationsLoadWithoutTheirShapes)
{
    ZrDBTool::InstallOpStore();
    chromop::Fixture f;
    const std::string guid = f.chrom->m_guid;
    IC_ChromOp* split = f.mgr->AddOp(ChromOp_ValleySplit, f.At(185), f.At(200));
    ASSERT_TRUE(f.mgr->Do(split));
    ASSERT_TRUE(f.mgr->SavePending(""));
    std::unique_ptr<IC_ChromOp> bare(IC_ChromOpMgr::CreateChromOp(ChromOp_DelPeak, f.At(50), f.At(70)));
    ASSERT_TRUE(bare);
    ASSERT_TRUE(Store().AddOp(guid, bare.get(), 1));
    ASSERT_TRUE(db.Exec("delete p from tb_chromopshapepeak p join tb_chromopshape s on s.ShapeGuid = "
                        "p.ShapeGuid where s.ChromOpGuid = '" + split->m_guid + "'"));
    IC_ChromOpMgr::SetStore({});

    std::vector<IC_ChromOp*> ops;
    ASSERT_TRUE(Store().GetOps(guid, ops));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]->m_guid, split->m_guid);
    EXPECT_EQ(ops[1]->m_guid, bare->m_guid);
    for (IC_ChromOp* op : ops) {
        EXPECT_TRUE(op->m_old.empty());
        EXPECT_TRUE(op->m_new.empty());
        delete op;
    }
}

// Two units of one kind under one name keep a trace each.
TEST_F(ChromReload, TwoUnitsOfOneKindKeepTheirOwnSeries)
{
    IC_Chromatogram c;
    c.SetDetailsLoaded(true);
    const GUID left = ZrTool::NewGuid();
    const GUID right = ZrTool::NewGuid();
    for (int i = 0; i < 5; ++i) {
        ZrValueSmart d(i * 1.5);
        c.AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", d, left);
        ZrValueSmart a(i);
        c.AddCollectData(5, CValueSmart::Type_Int, "pump", a, left);
        ZrValueSmart b(100 + i);
        c.AddCollectData(5, CValueSmart::Type_Int, "pump", b, right);
    }
    ASSERT_EQ(c.GetNodes().size(), 3u);
    ASSERT_TRUE(Store().AddChrom(&c));
    ASSERT_TRUE(Store().UpdateStopInfo(&c));
    // The series still in memory are not doubled by the stored ones.
    ASSERT_TRUE(c.InitDataOther());
    EXPECT_EQ(c.GetNodes().size(), 3u);

    auto loaded = Reopen(c.m_guid);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->InitDataOther());
    std::vector<int> firsts;
    for (CValueNode* node : loaded->GetNodes())
        if (node->kind == 5) {
            ASSERT_EQ(node->values.size(), 5u);
            firsts.push_back(node->values[0].value.intValue);
        }
    EXPECT_EQ(firsts, (std::vector<int>{0, 100}));
}

// A series changed behind the system's back loads as damaged: shown as a
// falsified chromatogram, and no integration of it is stored over the
// good peaks.
TEST_F(ChromReload, ADamagedSeriesLoadsAsDamagedAndNothingIsSavedOverIt)
{
    struct Case {
        const char* set;
        int mtype;
        const char* logged;
    };
    const Case cases[] = {
        {"Size = Size div 2", kDetectorMachineType, "谱图数据长度"},
        {"VarType = 1", kDetectorMachineType, "谱图数据长度"},
        {"VarType = 3", kDetectorMachineType, "谱图数据长度"},
        // As long as a real, but no signal the acquisition writes.
        {"VarType = 4", kDetectorMachineType, "没有可读的检测器数据"},
        {"Size = Size + 1", 5, "谱图数据长度"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(TwoPeaks(), 5));
        c->SetIds("P", "S", "T");
        const GUID pump = ZrTool::NewGuid();
        for (int i = 0; i < 10; ++i) {
            ZrValueSmart v(i);
            c->AddCollectData(5, CValueSmart::Type_Int, "pump", v, pump);
        }
        ASSERT_TRUE(Store().AddChrom(c.get()));
        ASSERT_TRUE(Store().UpdateStopInfo(c.get()));
        c->PeakIntegral(false, false);
        ASSERT_TRUE(c->SaveIntegral());
        const std::string peaks = Count("tb_peaks", c->m_guid);
        ASSERT_NE(peaks, "0");
        ASSERT_TRUE(db.Exec(std::string("update tb_chromdatas set ") + k.set + " where ChromGuid = '"
                            + c->m_guid + "' and MType = " + std::to_string(k.mtype)));

        FalsifyWatch watch;
        auto loaded = chromkit::LoadStored(c->m_guid);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->IsFalsified());
        loaded->InitData();
        loaded->InitDataOther();
        EXPECT_TRUE(loaded->IsDamaged());
        EXPECT_TRUE(loaded->IsFalsified());
        ASSERT_EQ(watch.texts.size(), 1u);
        EXPECT_NE(watch.texts[0].find("损坏"), std::string::npos);
        bool logged = false;
        for (const std::string& line : db.LogLines(k.logged))
            logged = logged || line.find(c->m_guid) != std::string::npos;
        EXPECT_TRUE(logged);

        loaded->PeakIntegral(false, false);
        EXPECT_FALSE(loaded->SaveIntegral());
        EXPECT_EQ(Count("tb_peaks", c->m_guid), peaks);
    }
}

// Small peaks (a few thousandths high, areas of a few ten-thousandths) come
// back after a restart as they were shown, not rounded.
TEST_F(ChromReload, SmallPeaksComeBackWithTheirOwnValues)
{
    std::unique_ptr<IC_Chromatogram> c(Stored(chromkit::Sample(5, 5, [](double t) {
        return 1e-4 * t + chromkit::Gauss(t, 4.3e-3, 1.5, 0.05) + chromkit::Gauss(t, 2.7e-3, 3.0, 0.05);
    }), 5));
    IntegralInfo* info = c->GetIntegral();
    ASSERT_NE(info, nullptr);
    info->MinArea = 0.0;
    info->Slope = 1e-5;
    c->PeakIntegral(false, false);
    ASSERT_TRUE(c->SaveIntegral());
    std::vector<ZrPeak*> shown;
    c->GetAllPeaks(shown);
    ASSERT_EQ(shown.size(), 2u);

    auto loaded = Reopen(c->m_guid);
    ASSERT_TRUE(loaded);
    std::vector<ZrPeak*> back;
    loaded->GetAllPeaks(back);
    ASSERT_EQ(back.size(), shown.size());
    // Times stay keys of six decimals of a minute, so what is computed
    // again from the stored points agrees to a part in 10^7 (rounded
    // signals moved it by parts in 10^5).
    auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-7 * std::fabs(b); };
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_PRED2(same, back[i]->Height, shown[i]->Height);
        EXPECT_PRED2(same, back[i]->Area, shown[i]->Area);
        EXPECT_PRED2(same, back[i]->Width, shown[i]->Width);
        EXPECT_PRED2(same, back[i]->WidthHalfHeight, shown[i]->WidthHalfHeight);
        EXPECT_PRED2(same, back[i]->TheoreticalPlateNumber, shown[i]->TheoreticalPlateNumber);
        EXPECT_PRED2(same, back[i]->TheoreticalPlateHeight, shown[i]->TheoreticalPlateHeight);
        EXPECT_PRED2(same, back[i]->EffectivePlateNumber, shown[i]->EffectivePlateNumber);
    }
    // The peak table holds the values as shown.
    const double storedArea = std::stod(db.Value("select Area from tb_peaks where ChromGuid = '" + c->m_guid +
                                                 "' and PeakNo = 0"));
    EXPECT_DOUBLE_EQ(storedArea, shown[0]->Area);
}
