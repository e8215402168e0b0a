// The end-of-run store of a chromatogram (series and finished row, all or
// nothing, kept and stored later when it fails) and the record settings
// that store at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"
#include "testing/kit/FileText.h"
#include "testing/kit/ScratchDir.h"
#include "testing/kit/WaitFor.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrHoldPoint.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

CValueNode* Node(int kind, const std::string& name, const std::vector<double>& values)
{
    auto* node = new CValueNode();
    node->kind = kind;
    node->name = name;
    node->text = name;
    node->valueType = CValueSmart::Type_Double;
    for (double v : values)
        node->values.emplace_back(v);
    return node;
}

std::vector<double> Values(IC_Chromatogram& c, CValueNode* node)
{
    std::vector<ZrValueSmart> values;
    c.CopyNodeValues(node, values);
    std::vector<double> out;
    for (const ZrValueSmart& v : values)
        out.push_back(v.value.doubleValue);
    return out;
}

// A detector trace with one peak at two minutes.
std::vector<double> Trace()
{
    return chromkit::Sample(5, 4, [](double t) { return 0.001 * t + chromkit::Gauss(t, 10, 2.0, 0.05); });
}

class ChromFinishStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        ZrDBTool::InstallLoaders();
    }

    // The server refuses every data row of that name from now on.
    void Refuse(const std::string& varName) { RefuseInserts("tb_chromdatas", "NEW.VarName = '" + varName + "'"); }
    void Allow() { AllowInserts("tb_chromdatas"); }
    void RefuseInserts(const std::string& table, const std::string& condition)
    {
        ASSERT_TRUE(db.Exec("create trigger refuse_" + table + " before insert on " + table + " for each row "
                            "begin if " + condition + " then "
                            "signal sqlstate '45000' set message_text = 'refused by the test'; end if; end"));
    }
    void AllowInserts(const std::string& table) { ASSERT_TRUE(db.Exec("drop trigger refuse_" + table)); }

    std::string Count(const std::string& table, const std::string& guid)
    {
        return db.Value("select count(*) from " + table + " where ChromGuid = '" + guid + "'");
    }
    std::string State(const std::string& guid)
    {
        return db.Value("select State from tb_chromatogram where Guid = '" + guid + "'");
    }

    // The stored chromatogram agrees with its check code, is finished and
    // holds the detector series given.
    void ExpectStored(const std::string& guid, const std::vector<double>& detector)
    {
        auto stored = chromkit::LoadStored(guid);
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE(stored->IsFalsified());
        EXPECT_TRUE(stored->IsFinished());
        ASSERT_TRUE(stored->InitData());
        ASSERT_NE(stored->GetDetectorNode(), nullptr);
        EXPECT_EQ(Values(*stored, stored->GetDetectorNode()), detector);
    }

    // A transaction waits for a row lock of this database's chromatogram
    // rows: the engine's status names each such wait with its table.
    bool RowLockWaited()
    {
        const auto status = db.Rows("show engine innodb status");
        if (status.empty() || status[0].size() != 3)
            return false;
        const std::string& text = status[0][2];
        const std::string table = "`" + db.Name() + "`.`tb_chromatogram`";
        for (size_t at = text.find("TRX HAS BEEN WAITING"); at != std::string::npos;
             at = text.find("TRX HAS BEEN WAITING", at + 1)) {
            const size_t next = text.find("---TRANSACTION", at);
            if (text.substr(at, next == std::string::npos ? std::string::npos : next - at).find(table) !=
                std::string::npos)
                return true;
        }
        return false;
    }
    std::string Row(const std::string& columns, const std::string& guid)
    {
        return db.Value("select concat_ws('|', " + columns + ") from tb_chromatogram where Guid = '" + guid + "'");
    }
    std::string KeptFile(const std::string& guid)
    {
        return IC_ChromatogramMgr::GetKeptFolder() + "/" + guid + ".chrom";
    }
    // A run of the manager ended while the server refuses its integration's
    // peaks (its row and series are stored, it is kept owing the rest), or
    // its series: kept.
    IC_Chromatogram* EndKept(bool owingItsIntegration)
    {
        IC_Chromatogram* c = chromkit::MakeChrom(Trace(), 5);
        c->m_name = "std-1";
        c->SetIds("P", "S", "T");
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(Store().AddChrom(c));
        if (owingItsIntegration) {
            RefuseInserts("tb_peaks", "1");
            c->DoStop();
            AllowInserts("tb_peaks");
        } else {
            Refuse(c->GetDetectorNode()->name);
            c->StopCollect();
            Allow();
        }
        EXPECT_EQ(IC_ChromatogramMgr::GetInstance()->GetPendingCount(), 1u);
        EXPECT_EQ(State(c->m_guid), owingItsIntegration ? "1" : "0");
        return c;
    }

    TestDatabase db;
};

}  // namespace

// Whichever series the server refuses, nothing of the store stays; the
// repeated store writes every series once, and a third changes nothing.
TEST_F(ChromFinishStore, AStoreFailingPartWayLeavesNoRowAndARepeatStoresEachSeriesOnce)
{
    const std::vector<std::string> names = {"detector", "pump pressure", "column oven"};
    for (size_t refused = 0; refused < names.size(); ++refused) {
        SCOPED_TRACE(names[refused]);
        IC_Chromatogram c;
        c.SetIds("P", "S", "T");
        c.SetCreateTime(1700000000);
        const std::vector<double> detector = {0.5, 1.25, -3.0};
        c.AddDataNode(Node(kDetectorMachineType, names[0], detector));
        c.AddDataNode(Node(1, names[1], {12.5, 12.75}));
        c.AddDataNode(Node(4, names[2], {35.0}));
        ASSERT_TRUE(Store().AddChrom(&c));

        Refuse(names[refused]);
        EXPECT_FALSE(Store().UpdateStopInfo(&c));
        EXPECT_EQ(Count("tb_chromdatas", c.m_guid), "0");
        EXPECT_EQ(State(c.m_guid), "0");
        Allow();

        ASSERT_TRUE(Store().UpdateStopInfo(&c));
        ASSERT_TRUE(Store().UpdateStopInfo(&c));
        EXPECT_EQ(Count("tb_chromdatas", c.m_guid), "3");
        EXPECT_EQ(State(c.m_guid), "1");
        ExpectStored(c.m_guid, detector);
    }
}

// The row, its method copy and its noise row go in together at the start
// of a run: whichever the server refuses, none stays, and the end of the run
// writes all three with the series; once in, the row is not inserted again.
TEST_F(ChromFinishStore, ARowMissingSinceTheStartIsWrittenWithTheSeries)
{
    for (const char* refused : {"tb_chromatogram", "tb_chrommedmain", "tb_noisedrift"}) {
        SCOPED_TRACE(refused);
        IC_Task task;
        task.m_name = "S1";
        task.Massic = 1.23456;
        RefuseInserts(refused, "1");
        IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->CreateChromatogram(&task);
        ASSERT_NE(c, nullptr);
        AllowInserts(refused);
        ASSERT_EQ(db.Value("select count(*) from tb_chromatogram where Guid = '" + c->m_guid + "'"), "0");
        EXPECT_EQ(Count("tb_noisedrift", c->m_guid), "0");
        EXPECT_EQ(Count("tb_chrommedmain", c->m_guid), "0");

        c->AddDataNode(Node(kDetectorMachineType, "detector", {1.0, 2.0}));
        c->StopCollect();
        EXPECT_EQ(IC_ChromatogramMgr::GetInstance()->GetPendingCount(), 0u);
        EXPECT_EQ(Count("tb_chromdatas", c->m_guid), "1");
        EXPECT_EQ(Count("tb_noisedrift", c->m_guid), "1");
        EXPECT_EQ(Count("tb_chrommedmain", c->m_guid), "1");
        ExpectStored(c->m_guid, {1.0, 2.0});
        EXPECT_TRUE(Store().UpdateStopInfo(c));
        EXPECT_EQ(Count("tb_chromdatas", c->m_guid), "1");
    }
}

// A row the server lost after it was written (a crash before the end of
// the run): the end-of-run store that is retried finds no row to finish and
// writes it again, with whatever of its method copy and noise row was lost
// with it; the chromatogram is listed with its series.
TEST_F(ChromFinishStore, ARowLostBeforeTheRetryIsWrittenAgain)
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    for (const bool withParts : {false, true}) {
        SCOPED_TRACE(withParts ? "row, method copy and noise row lost" : "row lost");
        IC_Task task;
        task.m_name = "S1";
        IC_Chromatogram* c = mgr->CreateChromatogram(&task);
        ASSERT_NE(c, nullptr);
        const std::string guid = c->m_guid;
        ASSERT_EQ(db.Value("select count(*) from tb_chromatogram where Guid = '" + guid + "'"), "1");
        c->AddDataNode(Node(kDetectorMachineType, "detector", {1.0, 2.0}));
        Refuse("detector");
        c->StopCollect();
        EXPECT_EQ(mgr->GetPendingCount(), 1u);

        ASSERT_TRUE(db.Exec("delete from tb_chromatogram where Guid = '" + guid + "'"));
        if (withParts) {
            ASSERT_TRUE(db.Exec("delete from tb_chrommedmain where ChromGuid = '" + guid + "'"));
            ASSERT_TRUE(db.Exec("delete from tb_noisedrift where ChromGuid = '" + guid + "'"));
        }
        Allow();
        EXPECT_TRUE(mgr->StorePending());
        EXPECT_EQ(mgr->GetPendingCount(), 0u);
        EXPECT_EQ(State(guid), "1");
        EXPECT_EQ(Count("tb_chromdatas", guid), "1");
        EXPECT_EQ(Count("tb_noisedrift", guid), "1");
        EXPECT_EQ(Count("tb_chrommedmain", guid), c->GetAnalyseMed() ? "1" : "0");
        ExpectStored(guid, {1.0, 2.0});
        ASSERT_TRUE(mgr->Reload());
        EXPECT_NE(mgr->GetChrom(guid, false), nullptr);
    }
}

// The end of a run while the server refuses the data: the chromatogram is
// kept, integrated in memory, and stored with its integration before the
// next run's store, once.
TEST_F(ChromFinishStore, AKeptChromatogramIsStoredWithItsIntegrationBeforeTheNextStore)
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::vector<double> y = Trace();
    auto make = [&] {
        IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
        c->SetIds("P", "S", "T");
        c->SetCreateTime(1700000000);
        mgr->AppendChrom(c);
        EXPECT_TRUE(Store().AddChrom(c));
        return c;
    };
    IC_Chromatogram* first = make();
    const std::string detector = first->GetDetectorNode()->name;

    Refuse(detector);
    first->DoStop();
    EXPECT_TRUE(first->IsFinished());
    ASSERT_EQ(first->GetPeaks().size(), 1u);
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_EQ(Count("tb_chromdatas", first->m_guid), "0");
    EXPECT_EQ(Count("tb_peaks", first->m_guid), "0");
    EXPECT_EQ(State(first->m_guid), "0");
    // Its details are the only copy: freeing details passes it by.
    mgr->ClearDetailData();
    ASSERT_NE(first->GetDetectorNode(), nullptr);
    // Still refused: the retry fails and keeps it.
    EXPECT_FALSE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    Allow();

    IC_Chromatogram* second = make();
    second->DoStop();
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_TRUE(mgr->StorePending());
    for (IC_Chromatogram* c : {first, second}) {
        SCOPED_TRACE(c == first ? "kept" : "next");
        EXPECT_EQ(Count("tb_chromdatas", c->m_guid), "1");
        EXPECT_EQ(Count("tb_peaks", c->m_guid), "1");
        EXPECT_EQ(db.Value("select BIntegral from tb_chromatogram where Guid = '" + c->m_guid + "'"), "1");
        ExpectStored(c->m_guid, y);
    }
}

// A test data file imported while the server refuses its series: its row is
// finished from the start, so only the series read back tell whether the
// store holds it. Once the server takes them, the retry stores them with the
// end time, and only then lets its file go.
TEST_F(ChromFinishStore, AnImportedChromatogramIsKeptUntilTheStoreHoldsItsSeries)
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::vector<double> y = Trace();
    ScratchDir dir;
    const std::string path = dir.Path() + "/imported.txt";
    {
        std::ofstream out(path);
        out.precision(17);
        for (size_t i = 0; i < y.size(); ++i)
            out << i << '\t' << y[i] * 1000.0 << '\n';
    }
    IC_Seq seq(nullptr);
    seq.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    Refuse("Detector1");
    ASSERT_TRUE(seq.ImportTest({path}));
    std::vector<IC_Chromatogram*> imported;
    mgr->GetChromsBySeq(imported, seq.m_guid);
    ASSERT_EQ(imported.size(), 1u);
    const std::string guid = imported[0]->m_guid;
    const std::vector<double> series = Values(*imported[0], imported[0]->GetDetectorNode());
    const std::string file = IC_ChromatogramMgr::GetKeptFolder() + "/" + guid + ".chrom";
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    ASSERT_EQ(State(guid), "1");
    ASSERT_EQ(Count("tb_chromdatas", guid), "0");
    ASSERT_TRUE(std::filesystem::exists(file));

    Allow();
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
    EXPECT_FALSE(std::filesystem::exists(file));
    ExpectStored(guid, series);
    EXPECT_EQ(db.Value("select EndTime from tb_chromatogram where Guid = '" + guid + "'"),
              ZrDBTool::TimeText(imported[0]->GetEndTime()));
}

// Each record setting reaches the stored row at once with a fresh check
// code, on a running and on a finished chromatogram.
TEST_F(ChromFinishStore, RecordSettingsStoreAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(IC_Chromatogram&)> set;
        std::function<bool(IC_Chromatogram&)> stored;
    };
    const std::vector<Case> cases = {
        {"name", [](IC_Chromatogram& c) { c.UpdateName("O'Brien\\2 谱图"); },
         [](IC_Chromatogram& c) { return c.m_name == "O'Brien\\2 谱图"; }},
        {"sample name", [](IC_Chromatogram& c) { c.UpdateSampleName("自来水"); },
         [](IC_Chromatogram& c) { return c.GetSampleName() == "自来水"; }},
        {"sample type", [](IC_Chromatogram& c) { c.UpdateSampleType(SAMPLE_BLANK); },
         [](IC_Chromatogram& c) { return c.GetSampleType() == SAMPLE_BLANK; }},
        {"sample ID", [](IC_Chromatogram& c) { c.UpdateSampleID("ID-7"); },
         [](IC_Chromatogram& c) { return c.GetSampleID() == "ID-7"; }},
        {"ratio", [](IC_Chromatogram& c) { c.UpdateSampleMassicMix(1.234567, 2.5, 10.125); },
         [](IC_Chromatogram& c) {
             return c.GetMassic() == 1.234567 && c.GetMateVol() == 2.5 && c.GetDilute() == 10.125;
         }},
    };
    for (bool finished : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (finished ? ", finished" : ", running"));
            IC_Chromatogram c;
            c.SetIds("P", "S", "T");
            c.SetCreateTime(1700000000);
            c.SetState(finished ? 1 : 0);
            ASSERT_TRUE(Store().AddChrom(&c));
            const std::string before =
                db.Value("select CheckCode from tb_chromatogram where Guid = '" + c.m_guid + "'");
            k.set(c);
            EXPECT_NE(db.Value("select CheckCode from tb_chromatogram where Guid = '" + c.m_guid + "'"), before);
            auto stored = chromkit::LoadStored(c.m_guid);
            ASSERT_NE(stored, nullptr);
            EXPECT_TRUE(k.stored(*stored));
            EXPECT_FALSE(stored->IsFalsified());
        }
    }
}

// A record setting whose own store the server refused (as while it is down)
// reaches the row with the end-of-run store: the row agrees with its check
// code and holds the setting, the ratio at its full precision.
TEST_F(ChromFinishStore, ASettingRefusedDuringTheRunComesWithTheEndOfRunStore)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    c.SetCreateTime(1700000000);
    const std::vector<double> detector = {0.5, 1.25, -3.0};
    c.AddDataNode(Node(kDetectorMachineType, "detector", detector));
    ASSERT_TRUE(Store().AddChrom(&c));
    ASSERT_TRUE(db.Exec("create trigger refuse_updates before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    c.UpdateName("renamed during the run");
    c.UpdateSampleMassicMix(1.234567, 2.5, 10.125);
    EXPECT_EQ(db.Value("select count(*) from tb_chromatogram where Name = 'renamed during the run'"), "0");
    ASSERT_TRUE(db.Exec("drop trigger refuse_updates"));

    ASSERT_TRUE(Store().UpdateStopInfo(&c));
    ExpectStored(c.m_guid, detector);
    auto stored = chromkit::LoadStored(c.m_guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_name, "renamed during the run");
    EXPECT_EQ(stored->GetMassic(), 1.234567);
    EXPECT_EQ(stored->GetDilute(), 10.125);
}

// A rename and an amount change made while the store of a run is held
// between its read of the row and its write, at the end of the run and at
// the retry of a kept run: the change waits for the store's lock of the row
// (were the row read before it is locked, the change would be committed
// before the write and written over). Both stand in the row after the store,
// which agrees with its check code.
TEST_F(ChromFinishStore, AChangeMadeWhileTheStoreIsHeldBetweenItsReadAndItsWriteStands)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "the retry of a kept run" : "the end-of-run store");
        IC_Chromatogram* c = nullptr;
        if (retry) {
            c = EndKept(false);
        } else {
            c = chromkit::MakeChrom(Trace(), 5);
            c->SetIds("P", "S", "T");
            mgr->AppendChrom(c);
            ASSERT_TRUE(Store().AddChrom(c));
        }
        std::atomic<bool> changed{false};
        std::thread changer;
        ZrHoldPoint::Set([&](std::string_view point, const void* subject) {
            if (point != "chromatogram row read" || subject != c || changer.joinable())
                return;
            changer = std::thread([&] {
                EXPECT_TRUE(c->UpdateName("renamed while stored"));
                EXPECT_TRUE(c->UpdateSampleMassicMix(2.5, 4, 3));
                changed = true;
            });
            EXPECT_TRUE(WaitFor([&] { return changed.load() || RowLockWaited(); }, 60));
        });
        if (retry)
            mgr->StorePending();
        else
            c->StopCollect();
        ZrHoldPoint::Set({});
        ASSERT_TRUE(changer.joinable()) << "the store was not held";
        changer.join();
        // A file written anew for the change as the store ended is read
        // back by the next pass.
        if (mgr->GetPendingCount() != 0)
            EXPECT_TRUE(mgr->StorePending());
        EXPECT_EQ(mgr->GetPendingCount(), 0u);
        EXPECT_EQ(Row("Name, SampleVol, MateVol, DilFactor, State", c->m_guid), "renamed while stored|2.5|4|3|1");
        ExpectStored(c->m_guid, Trace());
        EXPECT_FALSE(std::filesystem::exists(KeptFile(c->m_guid)));
    }
}

// A kept run owing its integration, renamed and given other amounts while
// the server refuses every change of its row: the run and its file take
// them (the store says it failed). The retry stores the integration and the
// changes, and lets the file go only then.
TEST_F(ChromFinishStore, ARowChangeOnlyTheKeptRunHoldsIsStoredBeforeItsFileGoes)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* c = EndKept(true);
    ASSERT_FALSE(HasFailure());
    const std::string file = KeptFile(c->m_guid);
    ASSERT_TRUE(db.Exec("create trigger refuse_updates before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    EXPECT_FALSE(c->UpdateName("renamed while kept"));
    EXPECT_FALSE(c->UpdateSampleMassicMix(2.5, 4, 3));
    ASSERT_TRUE(db.Exec("drop trigger refuse_updates"));
    EXPECT_NE(ReadAll(file).find("renamed while kept"), std::string::npos);
    EXPECT_EQ(Row("Name, SampleVol", c->m_guid), "std-1|1");

    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Row("Name, SampleVol, MateVol, DilFactor, BIntegral", c->m_guid), "renamed while kept|2.5|4|3|1");
    EXPECT_EQ(Count("tb_peaks", c->m_guid), "1");
    ExpectStored(c->m_guid, Trace());
}

// A kept run whose stored row no longer holds its name (cut, as a server in
// a lax mode cuts a value too long for its column) and so agrees with no
// check code: the retry writes nothing over it, and does not remove the
// file but sets it aside whole and tells once, naming the run.
TEST_F(ChromFinishStore, AKeptRunWhoseRowDoesNotHoldItsFieldsKeepsItsFileAndIsToldOnce)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* c = EndKept(true);
    ASSERT_FALSE(HasFailure());
    const std::string file = KeptFile(c->m_guid);
    const std::string content = ReadAll(file);
    ASSERT_TRUE(db.Exec("update tb_chromatogram set Name = left(Name, 3) where Guid = '" + c->m_guid + "'"));
    chromkit::KeptNotices notices;

    EXPECT_TRUE(mgr->StorePending()) << "none left to store";
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(ReadAll(file + ".bad") == content) << "the file, whole";
    const std::vector<std::string> told = notices.Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("谱图“std-1”"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("数据库中的谱图记录与待存文件不符"), std::string::npos) << told[0];
    EXPECT_EQ(Row("Name, BIntegral", c->m_guid), "std|0");
    EXPECT_EQ(Count("tb_peaks", c->m_guid), "0");
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(notices.Texts().size(), 1u);
}

// The server refuses the series of a run by a trigger's SIGNAL, which no
// retry passes until a person changes the server: the user is told at the
// first retry, once, in the server's words, and the run is retried until it
// is stored.
TEST_F(ChromFinishStore, ASignalRefusingTheStoreIsToldOnceAndTheRunRetried)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    chromkit::KeptNotices notices;
    IC_Chromatogram* c = chromkit::MakeChrom(Trace(), 5);
    c->m_name = "std-1";
    c->SetIds("P", "S", "T");
    mgr->AppendChrom(c);
    ASSERT_TRUE(Store().AddChrom(c));
    Refuse(c->GetDetectorNode()->name);
    c->StopCollect();
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_FALSE(mgr->StorePending());
    std::vector<std::string> told = notices.Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("谱图“std-1”"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("refused by the test"), std::string::npos) << told[0];
    for (int pass = 0; pass < 6; ++pass)
        EXPECT_FALSE(mgr->StorePending());
    EXPECT_EQ(notices.Texts().size(), 1u);
    EXPECT_EQ(mgr->GetPendingCount(), 1u);

    Allow();
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    ExpectStored(c->m_guid, Trace());
    EXPECT_EQ(notices.Texts().size(), 1u);
}

// A run given up (the server refuses it for good) while its file is being
// written anew for a rename: the file set aside is the one with the rename,
// and the notice names it.
TEST_F(ChromFinishStore, AChangeWrittenWhileTheRunIsGivenUpIsInTheFileSetAside)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* c = EndKept(false);
    ASSERT_FALSE(HasFailure());
    const std::string file = KeptFile(c->m_guid);
    ASSERT_TRUE(db.Exec("alter table tb_chromatogram add constraint refuse_kept check (Guid <> '" + c->m_guid +
                        "' or State = 0)"));
    chromkit::KeptNotices notices;
    std::atomic<bool> held{false};
    std::atomic<bool> go{false};
    ZrHoldPoint::Set([&](std::string_view point, const void* subject) {
        if (point != "kept file to be written" || subject != c || held)
            return;
        held = true;
        WaitFor([&] { return go.load(); }, 60);
    });
    std::thread renamer([&] { EXPECT_TRUE(c->UpdateName("renamed while given up")); });
    EXPECT_TRUE(WaitFor([&] { return held.load(); }));
    EXPECT_TRUE(mgr->StorePending()) << "none left to store";
    go = true;
    renamer.join();
    ZrHoldPoint::Set({});

    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NE(ReadAll(file + ".bad").find("renamed while given up"), std::string::npos);
    const std::vector<std::string> told = notices.Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("不再重试"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(file + ".bad"), std::string::npos) << told[0];
}
