// The end-of-run store while the database server does not answer (frozen)
// or is restarted, on a MariaDB server of the test's own: the store ends,
// the chromatogram is kept, and the retry stores it once the server answers.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/ChromTestKit.h"
#include "testing/ServerFreeze.h"
#include "testing/TestServer.h"
#include "testing/kit/AppDirScope.h"
#include "testing/kit/WaitFor.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

namespace {

class ChromStoreServerFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok()) << server.Error();
        ASSERT_TRUE(server.Load()) << server.Error();
        std::ofstream(server.AppDir() + "/db.ini", std::ios::app)
            << "connectTimeout=1\nreadTimeout=2\nwriteTimeout=2\n";
        appDir.emplace(server.AppDir());
        ZrDBPool_MySql::Release();
        ZrDBTool::InstallLoaders();
        IC_ChromatogramMgr::SetStoreRetryMs(500);
    }

    void TearDown() override
    {
        IC_ChromatogramMgr::SetStoreRetryMs(10000);
        ZrDBPool_MySql::Release();
        appDir.reset();
    }

    std::string Value(const std::string& sql, const std::string& guid)
    {
        std::vector<ZrQueryResult> rows;
        if (!ZrDBPool_MySql::GetInstance().Query(sql, {guid}, rows) || rows.empty() || rows[0].values.empty())
            return "failed";
        return rows[0].values[0];
    }

    TestServer server;
    std::optional<AppDirScope> appDir;
};

}  // namespace

TEST_F(ChromStoreServerFault, AStoreDuringAServerFaultEndsAndIsStoredOnceTheServerAnswers)
{
    std::optional<ServerFreeze> frozen;
    struct Fault {
        const char* name;
        std::function<bool()> begin;
        std::function<bool()> end;
    };
    const std::vector<Fault> faults = {
        // Killed right after its connection was used, so the store and its
        // retries get the lost connection unpinged. (The test server flushes
        // its log once a second: the chromatogram's row is let reach it.)
        {"killed and restarted",
         [&] {
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
             return ZrDBPool_MySql::GetInstance().Do("select 1") && server.Kill();
         },
         [&] { return server.Start(); }},
        {"frozen", [&] { frozen.emplace(server); return frozen->Ok(); },
         [&] { frozen.reset(); return true; }},
    };
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::vector<double> y = chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); });
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
        c->SetIds("P", "S", "T");
        c->SetCreateTime(1700000000);
        mgr->AppendChrom(c);
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));

        ASSERT_TRUE(fault.begin()) << server.Error();
        auto stop = std::async(std::launch::async, [&] { c->StopCollect(); });
        if (stop.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the store still waits for the server after a minute";
            fault.end();
            stop.wait();
            return;
        }
        EXPECT_EQ(mgr->GetPendingCount(), 1u);
        // Retries fail while the fault lasts.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(mgr->GetPendingCount(), 1u);
        ASSERT_TRUE(fault.end()) << server.Error();

        EXPECT_TRUE(WaitFor([&] { return mgr->GetPendingCount() == 0; }, 60));
        EXPECT_EQ(Value("select count(*) from tb_chromdatas where ChromGuid = ?", c->m_guid), "1");
        EXPECT_EQ(Value("select State from tb_chromatogram where Guid = ?", c->m_guid), "1");
        auto stored = chromkit::LoadStored(c->m_guid);
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->IsFinished());
        EXPECT_FALSE(stored->IsFalsified());
    }
}

// A server set to a lax SQL mode cuts a value too long for its column with
// a warning; every connection of the program sets a strict mode of its own,
// so a rename too long for the column is refused there as on a strict
// server, and the row keeps its name and agrees with its check code.
TEST_F(ChromStoreServerFault, AServerInALaxModeRefusesANameTooLongAsAStrictOneDoes)
{
    for (const char* mode : {"STRICT_TRANS_TABLES", ""}) {
        SCOPED_TRACE(std::string("the server's mode: '") + mode + "'");
        ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do(std::string("set global sql_mode = '") + mode + "'"));
        // Connections made from now on start in that mode.
        ZrDBPool_MySql::Release();
        IC_Chromatogram c;
        c.m_name = "std-1";
        c.SetIds("P", "S", "T");
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(&c));
        EXPECT_FALSE(c.UpdateName(std::string(300, 'n')));
        EXPECT_EQ(Value("select Name from tb_chromatogram where Guid = ?", c.m_guid), "std-1");
        auto stored = chromkit::LoadStored(c.m_guid);
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE(stored->IsFalsified());
    }
}

// The server is down while a kept run waits: every pass fails to reach it.
// The user is told once that the run is still not stored, in the server's
// words, after a few passes, and the run is stored once the server is back.
TEST_F(ChromStoreServerFault, ARunStillNotStoredAfterAFewPassesIsToldOnceAndStoredOnceTheServerIsBack)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    chromkit::KeptNotices notices;
    IC_Chromatogram* c =
        chromkit::MakeChrom(chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); }), 5);
    c->m_name = "std-1";
    c->SetIds("P", "S", "T");
    mgr->AppendChrom(c);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
    ASSERT_TRUE(server.Stop()) << server.Error();
    c->StopCollect();
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_EQ(notices.Texts().size(), 0u) << "not at once";
    for (int pass = 0; pass < 10; ++pass)
        EXPECT_FALSE(mgr->StorePending());
    const std::vector<std::string> told = notices.Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("谱图“std-1”多次未能存入数据库"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("connect"), std::string::npos) << told[0];
    EXPECT_EQ(mgr->GetPendingCount(), 1u);

    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_EQ(Value("select State from tb_chromatogram where Guid = ?", c->m_guid), "1");
    EXPECT_EQ(Value("select count(*) from tb_chromdatas where ChromGuid = ?", c->m_guid), "1");
    EXPECT_EQ(notices.Texts().size(), 1u);
}
