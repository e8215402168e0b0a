/*
 * Checks that calibrations survive storing and loading against a real test database. Each test
 * builds a model in memory, writes it through the store or the manager, and then reads it back as
 * new objects or queries the tables directly. Failures are provoked by renaming a table or by a
 * name that is too long, and the tests then look for rows left half written and for flags or ids
 * changed too early. A calibration has to be saved before its unknown results are, since those are
 * kept per calibration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/CalibTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

// GoogleTest makes a new fixture for each test, so each has its own TestDatabase object. The fatal
// assertion in SetUp keeps the test body from running when the database cannot be opened.
class CalibrateStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }

    // The count comes back as text, which is why the tests compare it with strings such as "4".
    std::string Count(const std::string& table)
    {
        return db.Value("select count(*) from " + table);
    }

    // Every stored calibration, as a fresh load gives it.
    std::vector<std::unique_ptr<IC_CalibrateData>> LoadAll()
    {
        // The store hands out plain pointers that the caller must delete; they are wrapped at
        // once, so a failing assertion in a test does not leak them.
        std::vector<IC_CalibrateData*> raw;
        EXPECT_TRUE(Store().GetCalibrates(raw));
        std::vector<std::unique_ptr<IC_CalibrateData>> out;
        for (IC_CalibrateData* c : raw)
            out.emplace_back(c);
        return out;
    }

    TestDatabase db;
};

// A calibration with two compounds at one retention time, settings away
// from the defaults, awkward texts and small level concentrations.
std::unique_ptr<IC_CalibrateData> Sample()
{
    auto cal = std::make_unique<IC_CalibrateData>();
    // The quotes, the backslash and the percent sign all have a meaning in SQL, so a name that is
    // not escaped would fail or come back altered.
    cal->m_name = "Anions 'A' \\ 100%";
    cal->ChromGuid = "chrom-sel";
    // From 0.005 to 1000000.5: a format with too few decimals loses the first value, and one with
    // six significant digits loses the half of the last.
    ZrCompoundInfo* f = Compound("氟离子 F⁻", 3.2, 4, {0.005, 0.125, 2.5, 1000000.5});
    f->k = 1.2345678;
    f->b = -0.000123;
    f->r = 0.99991;
    // Fixed to six decimals this coefficient and the next would both become 0.
    f->k2 = 0.000000123;
    f->k3 = -2.4e-9;
    f->Area = 12.5;
    f->Height = 1.25;
    f->ISTDGroupID = 2;
    QuantitativeInfo& q = f->GetQuantitativeInfo();
    q.QualitativeType = 1;
    q.WindowValue = 7.5;
    q.BandValue = 0.05;
    q.QuantifyType = 2;
    q.ResponseBase = 1;
    q.CarlibrateCount = 4;
    q.CurveFitType = 1;
    q.Origin = 2;
    q.WeightMethod = 3;
    q.Unit = L"µg/L";
    q.BEraseEmpty = true;
    // An entry takes guid, level and sample type, then its records as time, area and height,
    // optionally followed by the forced name and the internal standard volume. This one is added
    // before the level 1 entry, so a load has to sort them.
    f->AddChrom(Entry("s-2", 2, 1, {{3.21, 20.5, 2.5, "F'"}, {3.3, 1.5, 0.5, "", 0.25}}));
    f->AddChrom(Entry("s-1", 1, 1, {{3.19, 10.25, 1.5}}));
    f->AddChrom(Entry("blank", 0, 3, {}));   // a standard entry without records
    // Index 0 is still s-2 here, the first one added. After a load the entries are sorted by level
    // and the same entry is at index 2.
    f->GetChroms()[0]->HalfPeakWidth = 0.1;
    f->GetChroms()[0]->Slope = 2.5;
    f->GetChroms()[0]->Drift = -0.5;
    f->GetChroms()[0]->TDBL = 3;
    f->GetChroms()[0]->GetPeaks()[0]->bCalc = true;
    f->GetChroms()[0]->GetPeaks()[0]->X = 20.5;
    f->GetChroms()[0]->GetPeaks()[0]->Y = 0.125;
    f->GetChroms()[0]->GetPeaks()[0]->XUnit = "µS*min";
    f->GetChroms()[0]->GetPeaks()[0]->m_name = "F-";
    cal->AddCompound(f);
    ZrCompoundInfo* g = Compound("Cl", 3.2, 2, {1, 10});   // same time, kept apart
    g->TargetType = 1;
    // The same sample guid as in the first compound, so an entry can only be told apart together
    // with its compound.
    g->AddChrom(Entry("s-1", 1, 1, {{3.2, 99}}));
    cal->AddCompound(g);
    return cal;
}

// Saves twice and then compares a fresh load field by field. A new field of the calibration, its
// compounds, entries or records needs a value other than its default in Sample and a check here,
// or its loss goes unnoticed.
TEST_F(CalibrateStore, CalibrationRoundTripsInEveryField)
{
    auto cal = Sample();
    // An id of -1 marks a calibration that has not been stored yet; the first save must replace it
    // with a positive one.
    ASSERT_EQ(cal->m_id, -1);
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    EXPECT_GT(cal->m_id, 0);
    // A second save rewrites: every row once.
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    EXPECT_EQ(Count("tb_calibrate"), "1");
    EXPECT_EQ(Count("tb_calibrateCompoundInfo"), "2");
    EXPECT_EQ(Count("tb_calibrateCompoundInfoQuantify"), "2");
    // Three entries of the first compound and one of the second. The records in the next line are
    // 2 + 1 + 0 + 1 = 4, as the blank has none.
    EXPECT_EQ(Count("tb_calibratechrom"), "4");
    EXPECT_EQ(Count("tb_calibratechrompeak"), "4");
    // The concentrations are one comma-separated text in level order, without padding zeros.
    EXPECT_EQ(db.Value("select Concents from tb_calibrateCompoundInfo where Name = 'Cl'"), "1,10");

    auto all = LoadAll();
    ASSERT_EQ(all.size(), 1u);
    IC_CalibrateData* back = all[0].get();
    EXPECT_EQ(back->m_id, cal->m_id);
    EXPECT_EQ(back->m_guid, cal->m_guid);
    EXPECT_EQ(back->m_name, cal->m_name);
    EXPECT_EQ(back->ChromGuid, "chrom-sel");
    EXPECT_EQ(back->CreateTime, cal->CreateTime);
    ASSERT_EQ(back->GetCompunds().size(), 2u);

    ZrCompoundInfo* f = back->GetCompoundByName("氟离子 F⁻");
    ZrCompoundInfo* g = back->GetCompoundByName("Cl");
    ASSERT_TRUE(f && g);
    EXPECT_EQ(f->m_guid, cal->GetCompunds()[0]->m_guid);
    EXPECT_EQ(f->Concents, (std::vector<double>{0.005, 0.125, 2.5, 1000000.5}));
    EXPECT_EQ(g->Concents, (std::vector<double>{1, 10}));
    // Curve coefficients come back exactly as calculated.
    EXPECT_EQ(f->k, 1.2345678);
    EXPECT_EQ(f->b, -0.000123);
    EXPECT_EQ(f->r, 0.99991);
    EXPECT_EQ(f->k2, 0.000000123);
    EXPECT_EQ(f->k3, -2.4e-9);
    EXPECT_DOUBLE_EQ(f->Area, 12.5);
    EXPECT_DOUBLE_EQ(f->RetainTime, 3.2);
    EXPECT_EQ(f->ISTDGroupID, 2);
    EXPECT_EQ(g->TargetType, 1);

    const QuantitativeInfo& q = f->GetQuantitativeInfo();
    EXPECT_EQ(q.QualitativeType, 1);
    EXPECT_DOUBLE_EQ(q.WindowValue, 7.5);
    EXPECT_DOUBLE_EQ(q.BandValue, 0.05);
    EXPECT_EQ(q.QuantifyType, 2);
    EXPECT_EQ(q.ResponseBase, 1);
    EXPECT_EQ(q.CarlibrateCount, 4);
    EXPECT_EQ(q.CurveFitType, 1);
    EXPECT_EQ(q.Origin, 2);
    EXPECT_EQ(q.WeightMethod, 3);
    EXPECT_EQ(q.Unit, L"µg/L");
    EXPECT_TRUE(q.BEraseEmpty);
    // The other compound at the same time keeps its own (default) settings.
    EXPECT_EQ(g->GetQuantitativeInfo().QuantifyType, 1);
    EXPECT_EQ(g->GetQuantitativeInfo().Unit, L"mg/L");

    // Entries by level, then sample name; the blank without records.
    ASSERT_EQ(f->GetChroms().size(), 3u);
    EXPECT_EQ(f->GetChroms()[0]->m_guid, "blank");
    EXPECT_TRUE(f->GetChroms()[0]->GetPeaks().empty());
    EXPECT_EQ(f->GetChroms()[1]->m_guid, "s-1");
    IC_CalibrateData_Chrom* s2 = f->GetChroms()[2];
    EXPECT_EQ(s2->m_guid, "s-2");
    EXPECT_EQ(s2->CalibrateLevel, 2);
    EXPECT_EQ(s2->SampleType, 1);
    EXPECT_DOUBLE_EQ(s2->HalfPeakWidth, 0.1);
    EXPECT_DOUBLE_EQ(s2->Slope, 2.5);
    EXPECT_DOUBLE_EQ(s2->Drift, -0.5);
    EXPECT_DOUBLE_EQ(s2->TDBL, 3);
    ASSERT_EQ(s2->GetPeaks().size(), 2u);
    IC_CalibrateData_Chrom_Peak* p = s2->GetPeaks()[0];
    EXPECT_DOUBLE_EQ(p->RetainTime, 3.21);
    EXPECT_EQ(p->m_name, "F-");
    EXPECT_EQ(p->ForceName, "F'");
    EXPECT_DOUBLE_EQ(p->Area, 20.5);
    EXPECT_DOUBLE_EQ(p->Height, 2.5);
    EXPECT_DOUBLE_EQ(p->X, 20.5);
    EXPECT_DOUBLE_EQ(p->Y, 0.125);
    EXPECT_EQ(p->XUnit, "µS*min");
    EXPECT_TRUE(p->bCalc);
    // Sample does not set the level on the record itself; it has to agree with the level of its
    // entry.
    EXPECT_EQ(p->Level, 2);
    EXPECT_DOUBLE_EQ(s2->GetPeaks()[1]->ISTDVol, 0.25);
    ASSERT_EQ(g->GetChroms().size(), 1u);
    ASSERT_EQ(g->GetChroms()[0]->GetPeaks().size(), 1u);
    EXPECT_DOUBLE_EQ(g->GetChroms()[0]->GetPeaks()[0]->Area, 99);
}

TEST_F(CalibrateStore, SmallCurvesAndResultsQuantifyTheSameAfterAReload)
{
    // A steep-unit slope and a slope below 5e-7: rounded to six decimals the
    // first quantifies differently and the second becomes 0.
    auto cal = std::make_unique<IC_CalibrateData>();
    // Set by hand, because the coefficients are written directly and Calc is not run; Calc would
    // replace them with fitted ones.
    cal->BCalculate = true;
    ZrCompoundInfo* a = Compound("A", 4.0, 1, {1});
    a->k = 3.4567e-5;
    a->b = 1.2e-6;
    ZrCompoundInfo* b = Compound("B", 6.0, 1, {1});
    b->k = 4e-7;
    b->GetQuantitativeInfo().CurveFitType = 1;
    b->k2 = 3.3e-10;
    // A third has no finite binary or short decimal form, so it comes back equal only if enough
    // digits are stored, 17 significant ones for a double.
    b->k3 = 1.0 / 3;
    for (ZrCompoundInfo* c : {a, b})
        cal->AddCompound(c);
    a->AddChrom(Entry("s-1", 1, 1, {{4.0, 0.000123456789, 0.0000987654321}}));
    IC_CalibrateData_Chrom_Peak* rec = a->GetChroms()[0]->GetPeaks()[0];
    rec->X = 0.000123456789;
    rec->Y = 1.0 / 3;
    rec->ResponseFactor = 2.0 / 3 * 1e-7;
    // Taken before the save, from the coefficients in memory. The loaded calibration must give the
    // same doubles, not merely close ones.
    const double before[] = {cal->CalcConcent(a, 0.0007, 0), cal->CalcConcent(b, 0.0007, 0)};
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    // Unknown results too, a record that was not quantified among them.
    std::vector<IC_CalibrateData_Chrom*> entries{Entry("u-1", 0, 0, {{4.0, 0.0007}, {6.0, 1}})};
    entries[0]->GetPeaks()[0]->Y = before[0];
    entries[0]->GetPeaks()[0]->ResponseFactor = before[0] / 0.0007;
    // The marker for a record without a result must come back exactly, since the reader recognises
    // it by its value.
    entries[0]->GetPeaks()[1]->Y = kNotQuantified;
    ASSERT_TRUE(Store().UpdateChromUnKnow(cal.get(), entries));
    const std::string guid = cal->m_guid;
    // The model is gone before the load, so the values compared below can only come from the
    // database.
    cal.reset();

    auto all = LoadAll();
    ASSERT_EQ(all.size(), 1u);
    IC_CalibrateData* back = all[0].get();
    ZrCompoundInfo* la = back->GetCompoundByName("A");
    ZrCompoundInfo* lb = back->GetCompoundByName("B");
    ASSERT_TRUE(la && lb);
    EXPECT_EQ(la->k, 3.4567e-5);
    EXPECT_EQ(la->b, 1.2e-6);
    EXPECT_EQ(lb->k, 4e-7);
    EXPECT_EQ(lb->k2, 3.3e-10);
    EXPECT_EQ(lb->k3, 1.0 / 3);
    EXPECT_EQ(back->CalcConcent(la, 0.0007, 0), before[0]);
    EXPECT_EQ(back->CalcConcent(lb, 0.0007, 0), before[1]);
    IC_CalibrateData_Chrom_Peak* lrec = la->GetChroms()[0]->GetPeaks()[0];
    EXPECT_EQ(lrec->Area, 0.000123456789);
    EXPECT_EQ(lrec->Height, 0.0000987654321);
    EXPECT_EQ(lrec->X, 0.000123456789);
    EXPECT_EQ(lrec->Y, 1.0 / 3);
    EXPECT_EQ(lrec->ResponseFactor, 2.0 / 3 * 1e-7);
    ASSERT_EQ(back->GetCaribrateChromsUnknow().size(), 1u);
    auto& peaks = back->GetCaribrateChromsUnknow()[0]->GetPeaks();
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0]->Y, before[0]);
    EXPECT_EQ(peaks[0]->ResponseFactor, before[0] / 0.0007);
    EXPECT_EQ(peaks[1]->Y, kNotQuantified);
    // The store only reads the entries, so they still belong to the test after the calibration has
    // been deleted.
    for (IC_CalibrateData_Chrom* e : entries)
        delete e;
}

// The calculation counts as done only once it is stored. If storing fails, BChanged stays set,
// BCalculate stays false and an error text is left, so the user's work is still known to be
// unsaved.
TEST_F(CalibrateStore, CalcReportsAFailedStoreAndStaysChanged)
{
    IC_CalibrateData cal;
    ZrCompoundInfo* a = Compound("A", 4.0, 2, {1, 2});
    a->AddChrom(Entry("c-1", 1, 1, {{4.0, 3}}));
    a->AddChrom(Entry("c-2", 2, 1, {{4.0, 5}}));
    cal.AddCompound(a);
    // Hides the table for the peak records, so the save fails although the curve itself can be
    // calculated.
    ASSERT_TRUE(db.Exec("rename table tb_calibratechrompeak to t_hidden"));
    EXPECT_FALSE(cal.Calc());
    EXPECT_FALSE(cal.GetLastError().empty());
    EXPECT_TRUE(cal.BChanged);
    EXPECT_FALSE(cal.BCalculate);
    EXPECT_FALSE(cal.ReCalc());
    EXPECT_TRUE(cal.BChanged);
    // The calibration's own row must be gone as well: the failed save leaves nothing behind, in
    // whichever table it stopped.
    EXPECT_EQ(Count("tb_calibrate"), "0");
    // Once the store works the same calibration is calculated and stored.
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_calibratechrompeak"));
    EXPECT_TRUE(cal.Calc()) << cal.GetLastError();
    EXPECT_FALSE(cal.BChanged);
    EXPECT_TRUE(cal.BCalculate);
    EXPECT_EQ(db.Value("select BCalculate from tb_calibrate"), "1");
}

TEST_F(CalibrateStore, FailedSaveLeavesTheStoredCalibration)
{
    auto cal = Sample();
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    const int id = cal->m_id;
    // A name the table refuses, after the children were deleted.
    cal->m_name = "renamed";
    // The second compound is the one refused, so the rows of the first may already have been
    // rewritten by then and have to be rolled back too.
    cal->GetCompunds()[1]->m_name = std::string(300, 'x');
    // The names are assigned directly to the fields, so the flag is set by hand; the failed save
    // must not clear it.
    cal->BChanged = true;
    EXPECT_FALSE(cal->Save());
    EXPECT_TRUE(cal->BChanged);   // still to be saved
    EXPECT_EQ(cal->m_id, id);
    // The former name and the full row counts show that neither the update nor the deletion of the
    // children was kept.
    EXPECT_EQ(db.Value("select Name from tb_calibrate"), "Anions 'A' \\ 100%");
    EXPECT_EQ(Count("tb_calibrateCompoundInfo"), "2");
    EXPECT_EQ(Count("tb_calibratechrompeak"), "4");

    // A new calibration that fails is not given an id.
    auto fresh = Sample();
    fresh->GetCompunds()[0]->m_name = std::string(300, 'y');
    EXPECT_FALSE(Store().SaveCalibrate(fresh.get()));
    // An id kept after a rollback would name a row that does not exist, and a later save would
    // take the calibration for a stored one.
    EXPECT_EQ(fresh->m_id, -1);
    // The one row is the calibration saved first; the failed one has added none.
    EXPECT_EQ(Count("tb_calibrate"), "1");
}

TEST_F(CalibrateStore, UnknownResultsAreReplacedPerCalibration)
{
    auto cal = Sample();
    auto other = Sample();
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    ASSERT_TRUE(Store().SaveCalibrate(other.get()));
    // The same two entries are stored for both calibrations, so their guids alone do not identify
    // a row. That makes 2 * 2 = 4 entry rows and 2 * (2 + 0) = 4 record rows.
    std::vector<IC_CalibrateData_Chrom*> entries{Entry("u-1", 0, 0, {{3.2, 5}, {4.1, 6}}),
                                                 Entry("u-empty", 0, 0, {})};
    ASSERT_TRUE(Store().UpdateChromUnKnow(cal.get(), entries));
    ASSERT_TRUE(Store().UpdateChromUnKnow(other.get(), entries));
    entries[0]->GetPeaks()[0]->Area = 7;
    // The second update of the same calibration replaces its rows instead of adding to them, and
    // must leave the other calibration's rows alone.
    ASSERT_TRUE(Store().UpdateChromUnKnow(cal.get(), entries));
    EXPECT_EQ(Count("tb_calibratechromUnknow"), "4");
    EXPECT_EQ(Count("tb_calibratechrompeakUnknow"), "4");

    for (auto& loaded : LoadAll()) {
        SCOPED_TRACE(loaded->m_guid);
        // An unknown entry without records is loaded all the same.
        auto& unknown = loaded->GetCaribrateChromsUnknow();
        ASSERT_EQ(unknown.size(), 2u);
        EXPECT_EQ(unknown[0]->m_guid, "u-1");
        EXPECT_EQ(unknown[1]->m_guid, "u-empty");
        EXPECT_TRUE(unknown[1]->GetPeaks().empty());
        ASSERT_EQ(unknown[0]->GetPeaks().size(), 2u);
        // Only the first calibration was updated after the area changed from 5 to 7; the other
        // still has the 5 stored for it.
        EXPECT_DOUBLE_EQ(unknown[0]->GetPeaks()[0]->Area, loaded->m_guid == cal->m_guid ? 7 : 5);
    }
    for (IC_CalibrateData_Chrom* e : entries)
        delete e;
}

TEST_F(CalibrateStore, DeleteTakesEveryRowOrNone)
{
    auto cal = Sample();
    ASSERT_TRUE(Store().SaveCalibrate(cal.get()));
    std::vector<IC_CalibrateData_Chrom*> entries{Entry("u-1", 0, 0, {{3.2, 5}})};
    ASSERT_TRUE(Store().UpdateChromUnKnow(cal.get(), entries));
    delete entries[0];
    // A table that cannot be deleted from: nothing goes.
    ASSERT_TRUE(db.Exec("rename table tb_calibratechrompeakUnknow to t_hidden"));
    EXPECT_FALSE(Store().DelCalibrate(cal->m_guid));
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_calibratechrompeakUnknow"));
    EXPECT_EQ(Count("tb_calibrate"), "1");
    EXPECT_EQ(Count("tb_calibratechrom"), "4");

    EXPECT_TRUE(Store().DelCalibrate(cal->m_guid));
    // A new table with calibration rows belongs in this list, or rows left in it after a deletion
    // go unnoticed.
    for (const char* t : {"tb_calibrate", "tb_calibrateCompoundInfo",
                          "tb_calibrateCompoundInfoQuantify", "tb_calibratechrom",
                          "tb_calibratechrompeak", "tb_calibratechromUnknow",
                          "tb_calibratechrompeakUnknow"})
        EXPECT_EQ(Count(t), "0") << t;
    // Gone already, or never stored: no row to delete.
    EXPECT_FALSE(Store().DelCalibrate(cal->m_guid));
    EXPECT_FALSE(Store().UpdateCalibrateName(cal->m_guid, "x"));
}

// Checks that the manager's objects in memory and the database stay in step when a calibration is
// loaded, renamed, calculated and deleted.
TEST_F(CalibrateStore, ModelStoresThroughTheManager)
{
    // The manager loads what is stored when it is made.
    auto stored = Sample();
    ASSERT_TRUE(Store().SaveCalibrate(stored.get()));
    IC_CalibrateDataMgr* mgr = IC_CalibrateDataMgr::GetInstance();
    IC_CalibrateData* loaded = mgr->GetCalibrateData(stored->m_guid);
    ASSERT_NE(loaded, nullptr);
    // A repeated call must not load the stored calibration a second time, so the list below still
    // has one entry.
    mgr->InitDatas();   // loaded already: nothing more
    std::vector<IC_CalibrateData*> list;
    mgr->GetChromDatas(list);
    EXPECT_EQ(list.size(), 1u);

    // Renaming stores at once.
    loaded->SetName(L"新名字");
    EXPECT_EQ(db.Value("select Name from tb_calibrate"), "新名字");

    // A successful calculation stores the curve.
    IC_CalibrateData* cal = mgr->CreateCalibrateData();
    ZrCompoundInfo* a = Compound("A", 4.0, 2, {1, 2});
    a->AddChrom(Entry("c-1", 1, 1, {{4.0, 3}}));
    a->AddChrom(Entry("c-2", 2, 1, {{4.0, 5}}));
    cal->AddCompound(a);
    // The points (1, 3) and (2, 5) give the slope (5 - 3) / (2 - 1) = 2, which is the k read from
    // the table below.
    ASSERT_TRUE(cal->Calc());
    EXPECT_GT(cal->m_id, 0);
    EXPECT_EQ(db.Value("select k from tb_calibrateCompoundInfo where Name = 'A'"), "2");
    EXPECT_EQ(db.Value("select BCalculate from tb_calibrate where Guid = '" + cal->m_guid + "'"),
              "1");

    // A delete that fails keeps the calibration in memory.
    ASSERT_TRUE(db.Exec("rename table tb_calibratechrom to t_hidden"));
    EXPECT_FALSE(mgr->DeleteCalibrateData(cal));
    // The very same object must still be registered, so that the user can try the deletion again.
    EXPECT_EQ(mgr->GetCalibrateData(cal->m_guid), cal);
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_calibratechrom"));
    EXPECT_TRUE(mgr->DeleteCalibrateData(cal));
    EXPECT_EQ(mgr->GetCalibrateData(cal->m_guid), nullptr);
    EXPECT_EQ(db.Value("select count(*) from tb_calibrate where Guid = '" + cal->m_guid + "'"),
              "0");
}

}  // namespace
