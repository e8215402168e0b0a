// Chromatograms in archive mode: every statement on a chromatogram reaches
// the archive database, never the working one, and loading writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// The tables that hold a chromatogram and its details.
const char* const kChromTables[] = {"tb_chromatogram", "tb_chromatogramext", "tb_chromdatas",
                                    "tb_chromdatasslopecurve", "tb_peaks", "tb_peakFPoint",
                                    "tb_peakShape", "tb_peakShape_peaks", "tb_noisedrift"};

// Builds a peak from three points, ten samples and 0.05 apart: apex 1000 at time 1.5 starts at 990
// and 1.45 and ends at 1010 and 1.55. The caller owns the result and must delete it.
ZrPeak* MakePeak(int apex, double time)
{
    auto* p = new ZrPeak();
    p->AddFPoint(ZrFPoint(apex - 10, time - 0.05, 0.1, ZrFPoint::Start));
    p->AddFPoint(ZrFPoint(apex, time, 5.5, ZrFPoint::Apex));
    p->AddFPoint(ZrFPoint(apex + 10, time + 0.05, 0.2, ZrFPoint::End));
    p->Area = 10.0;
    return p;
}

// Gives the test a second, empty database next to the working one, so that a statement sent to the
// wrong place shows up as a row count in either of them.
class ChromArchive : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        // A fatal assertion in the base setup only returns from that function, so without this
        // check the code below would go on with a database that is not ready.
        if (HasFatalFailure())
            return;
        ZrDBTool::InstallOpStore();
        // The archive: a second database with the working database's tables.
        archive = db.Name() + "_arc";
        ASSERT_TRUE(db.Exec("create database `" + archive + "` character set utf8mb4"));
        // Copying with "like" takes the columns and indexes but no rows, so the archive's counts
        // start at zero. Views are filtered out because they cannot be copied this way.
        for (const auto& row : db.Rows("select table_name from information_schema.tables where "
                                       "table_schema = database() and table_type = 'BASE TABLE'"))
            ASSERT_TRUE(db.Exec("create table `" + archive + "`.`" + row[0] + "` like `" + db.Name()
                                + "`.`" + row[0] + "`"));
        // The archive's connection settings must be in the ini file before ReadInfo is called at
        // the end.
        const std::string ini = db.IniPath();
        ZrTool::SetIniString("dbimport", "host", db.Host(), ini);
        ZrTool::SetIniString("dbimport", "port", std::to_string(db.Port()), ini);
        ZrTool::SetIniString("dbimport", "dbname", archive, ini);
        ZrTool::SetIniString("dbimport", "name", db.User(), ini);
        ZrTool::SetIniString("dbimport", "pwd", db.Password(), ini);
        ZrDBToolImport::GetInstance().ReadInfo();
    }
    void TearDown() override
    {
        // The flag is static and outlives the test, so it is cleared here; otherwise a later test
        // in the same process would start in archive mode.
        IC_ChromatogramMgr::bArchive = false;
        db.Exec("drop database if exists `" + archive + "`");
    }

    // Row counts of the chromatogram tables in one database.
    std::vector<std::string> Counts(const std::string& database)
    {
        // The counts follow the order of kChromTables, which lets two results be compared element
        // by element.
        std::vector<std::string> out;
        for (const char* table : kChromTables)
            out.push_back(db.Value("select count(*) from `" + database + "`.`" + table + "`"));
        return out;
    }

    std::string archive;
};

TEST_F(ChromArchive, EveryStatementGoesToTheArchiveAndLoadingWritesNothing)
{
    // With the flag still off, the store is the working singleton. The addresses are compared,
    // here and after the switch, to tell which object is in use.
    EXPECT_EQ(&ZrDBTool::ChromStore(), &ZrDBTool::GetInstance());
    IC_ChromatogramMgr::bArchive = true;
    // The manager lists what is stored when first used: here nothing yet.
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    // This reference stays bound to the archive store even when the flag changes. Code further
    // down that depends on the flag calls ChromStore() again.
    ZrDBTool& store = ZrDBTool::ChromStore();
    ASSERT_EQ(&store, static_cast<ZrDBTool*>(&ZrDBToolImport::GetInstance()));

    std::vector<double> values(5000);
    // Most of these values have no short decimal form (the first is 1/3), so a store that rounded
    // them would fail the bitwise comparison after loading.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 1.0 / (i + 3) + i * 1e-7;
    std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(values, 10));
    c->SetIds("P", "S", "T");
    c->SetCreateTime(1700000000);
    ASSERT_TRUE(store.AddChrom(c.get()));
    std::vector<ZrPeak*> peaks = {MakePeak(1000, 1.5), MakePeak(3000, 4.5)};
    ASSERT_TRUE(store.AddPeaks(c->m_guid, peaks));
    ZrPeakShape* shape = ZrPeakShape::CreatePeakShape(1);
    shape->AddPeak(peaks[0]);
    ASSERT_TRUE(store.AddPeakShapes(c->m_guid, {shape}, true));
    // The shape goes before the peaks because it refers to peaks[0]. The peaks are deleted
    // separately, and the checks below rely on what the database holds.
    delete shape;
    for (ZrPeak* p : peaks)
        delete p;
    ASSERT_TRUE(store.AddSlopeCurves(c->m_guid, values, values));
    // The order is maximum, minimum, then the same pair for X, as in GetRange below, which must
    // give back 12.5 first and 1.5 last.
    ASSERT_TRUE(store.UpdateShowRange(c->m_guid, 12.5, -3.25, 8.75, 1.5));
    c->SetState(1);
    ASSERT_TRUE(store.UpdateStopInfo(c.get()));
    // A deleted chromatogram stays listed in the archive.
    IC_Chromatogram gone;
    gone.SetCreateTime(1600000000);
    gone.SetState(1);
    ASSERT_TRUE(store.AddChrom(&gone));
    ASSERT_TRUE(store.DelChrom(&gone));
    // A shape link whose peak is not there: skipped by the loader, kept.
    ASSERT_TRUE(db.Exec("insert into `" + archive + "`.tb_peakShape_peaks(ShapeGuid, RetainTime) "
                        "select ShapeGuid, 99.0 from `" + archive + "`.tb_peakShape"));

    const std::vector<std::string> none(std::size(kChromTables), "0");
    EXPECT_EQ(Counts(db.Name()), none);
    const std::vector<std::string> stored = Counts(archive);
    // Two chromatograms count because the deleted one keeps its row. Two peaks of three points
    // each give 6 point rows, and the two shape links are the real one and the one at 99.0.
    EXPECT_EQ(stored, (std::vector<std::string>{"2", "1", "1", "1", "2", "6", "1", "2", "2"}));

    const size_t before = mgr->GetCount();
    ASSERT_TRUE(store.GetChroms(mgr));
    // Both rows are listed, the deleted one included, counted from whatever the manager held
    // before.
    ASSERT_EQ(mgr->GetCount(), before + 2);
    IC_Chromatogram* loaded = mgr->GetChrom(c->m_guid, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsFalsified());
    ASSERT_NE(mgr->GetChrom(gone.m_guid, false), nullptr);
    CValueNode* node = loaded->GetDetectorNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->values.size(), values.size());
    // Comparing the eight bytes is stricter than comparing doubles, which would accept -0.0 for
    // 0.0. The size check above keeps the index in range.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(std::memcmp(&node->values[i].value.doubleValue, &values[i], 8), 0) << i;
    EXPECT_EQ(loaded->GetPeaks().size(), 2u);
    EXPECT_EQ(loaded->GetPeakShapes().size(), 1u);
    EXPECT_EQ(loaded->GetSlopeCurve(), values);
    double max, min, maxX, minX;
    loaded->GetRange(max, min, maxX, minX);
    EXPECT_DOUBLE_EQ(max, 12.5);
    EXPECT_DOUBLE_EQ(minX, 1.5);
    // Equal counts show that loading neither added rows nor cleaned up the link without a peak.
    EXPECT_EQ(Counts(archive), stored);

    // Edits of a listed chromatogram go where it came from.
    ASSERT_TRUE(ZrDBTool::ChromStore().UpdateChromName(loaded, "renamed"));
    EXPECT_EQ(db.Value("select Name from `" + archive + "`.tb_chromatogram where Guid = '"
                       + c->m_guid + "'"),
              "renamed");
    EXPECT_EQ(Counts(db.Name()), none);

    // The working list of the same rows leaves the deleted one out.
    IC_ChromatogramMgr::bArchive = false;
    // "select *" matches by position, which works because the archive tables were created from
    // these. The working tables are still empty, as just checked, so no key can clash.
    for (const char* table : kChromTables)
        ASSERT_TRUE(db.Exec(std::string("insert into ") + table + " select * from `" + archive
                            + "`." + table));
    // A second load adds no second object of a listed chromatogram.
    ASSERT_TRUE(ZrDBTool::ChromStore().GetChroms(mgr));
    // The deleted chromatogram is still counted here: loading again does not take out what is
    // already listed.
    EXPECT_EQ(mgr->GetCount(), before + 2);
    ASSERT_TRUE(mgr->Reload());
    // Reload builds the list from the working store, so the count falls to the one chromatogram
    // that was not deleted.
    EXPECT_EQ(mgr->GetCount(), 1u);
    EXPECT_EQ(mgr->GetChrom(gone.m_guid, false), nullptr);
    ASSERT_NE(mgr->GetChrom(c->m_guid, false), nullptr);
}

} // namespace
