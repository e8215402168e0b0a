// The pool while its server dies and comes back (a server of the test's own).
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrDBTool/tests/support/OwnServerTest.h"
#include "ZrDBTool/tests/support/DBEventRecorder.h"
#include "testing/ServerFreeze.h"
#include "testing/kit/SilentListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <unistd.h>

namespace {

// Drives the pool against m_server, which a test can kill, freeze and start again. Pool() is the
// one shared instance; a test that needs other settings or another port builds a local
// ZrDBPool_MySql instead.
class RestartTest : public OwnServerTest {
protected:
    static ZrDBPool_MySql& Pool() { return ZrDBPool_MySql::GetInstance(); }

    // Returns -1 when the query fails or gives no row, so a lost server cannot be mistaken for an
    // empty table, which counts 0.
    static int Count()
    {
        std::vector<ZrQueryResult> rows;
        if (!Pool().Query("select count(*) as N from tb_dbprobe", rows) || rows.empty())
            return -1;
        return rows[0].GetValue_Int("N");
    }
};

// Short time-outs in the server's db.ini, read by the next pool made.
void ShortTimeouts(const std::string& appDir)
{
    // Appending keeps the settings already there, and the temporary stream closes at the end of
    // this statement, so the lines are in the file before a pool reads them.
    std::ofstream(appDir + "/db.ini", std::ios::app) << "connectTimeout=1\nreadTimeout=2\nwriteTimeout=2\n";
}

// Every kind of statement on the pool ends, failed, while the server does
// not answer; release() ends the silence when one is still waiting after a
// minute (so the test fails instead of hanging).
void ExpectEveryStatementEnds(ZrDBPool_MySql& pool, const std::function<void()>& release)
{
    DBEventRecorder events;
    std::vector<ZrQueryResult> rows;
    bool exist = false;
    // Each entry comes down to a bool that is true on success. Insert reports failure as -1, and
    // IsExist returns whether the query ran, with its answer going to exist.
    const std::vector<std::pair<const char*, std::function<bool()>>> statements = {
        {"Do", [&] { return pool.Do("insert into tb_dbprobe(Name) values('silent')"); }},
        {"Query", [&] { return pool.Query("select count(*) from tb_dbprobe", rows); }},
        {"IsExist", [&] { return pool.IsExist("select 1", exist); }},
        {"Insert", [&] { return pool.Insert("insert into tb_dbprobe(Name) values(?)", {"silent"}) != -1; }},
        {"held statement", [&] {
             ZrDBHeldConnect held(pool);
             std::string error;
             return held.Ok() && ZrDBStatement::Execute(held, "insert into tb_dbprobe(Name) values(?)", {"x"}, error);
         }},
    };
    for (const auto& [name, run] : statements) {
        SCOPED_TRACE(name);
        const size_t before = events.Count();
        // std::launch::async forces a thread of its own; a deferred task would not start until
        // get(), and wait_for would never report ready.
        auto done = std::async(std::launch::async, run);
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting for the server after a minute";
            // The silence has to end before the wait below. Returning early would not help, since
            // the destructor of a future from std::async blocks until its task is finished.
            release();
            done.wait();
            return;
        }
        EXPECT_FALSE(done.get());
        if (std::string(name) != "held statement")
            EXPECT_GT(events.Count(), before);
    }
}

} // namespace

TEST_F(RestartTest, TheTimeOutsComeFromTheSettingsWithSoundDefaults)
{
    struct Case {
        const char* lines;
        unsigned connect, read, write;
    };
    // Usable numbers are taken as written, while a missing line, zero, a negative number and a
    // word each fall back to the default, so the last case ends like the first.
    const Case cases[] = {
        {"", 10, 30, 30},
        {"connectTimeout=3\nreadTimeout=7\nwriteTimeout=9\n", 3, 7, 9},
        {"connectTimeout=0\nreadTimeout=-5\nwriteTimeout=soon\n", 10, 30, 30},
    };
    const std::string ini = m_server.AppDir() + "/db.ini";
    std::string original;
    {
        std::ifstream in(ini);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Opening without app truncates the file, so each case sees the original text and only its
        // own lines.
        std::ofstream(ini) << original << c.lines;
        ZrDBPool_MySql pool;
        EXPECT_EQ(pool.m_timeouts.connect, c.connect);
        EXPECT_EQ(pool.m_timeouts.read, c.read);
        EXPECT_EQ(pool.m_timeouts.write, c.write);
    }
}

TEST_F(RestartTest, StatementsEndWhenTheServerNeverAnswersAndWorkAgainAfter)
{
    ShortTimeouts(m_server.AppDir());
    {
        SCOPED_TRACE("a port that takes connections but never answers");
        SilentListener silent;
        ASSERT_GT(silent.Port(), 0);
        ZrDBPool_MySql pool;
        // The port is replaced between construction and InitConnect, so the time-outs come from
        // db.ini but the connection goes to the listener. A MySQL client waits for the server to
        // speak first, which never happens here.
        pool.m_port = silent.Port();
        auto init = std::async(std::launch::async, [&] { return pool.InitConnect(); });
        ASSERT_EQ(init.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(init.get());
        ExpectEveryStatementEnds(pool, [&] { silent.Close(); });
    }
    {
        SCOPED_TRACE("a frozen server");
        ASSERT_TRUE(Pool().InitConnect());
        ASSERT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values(?)", {"before"}));
        ServerFreeze frozen(m_server);
        ASSERT_TRUE(frozen.Ok());
        ExpectEveryStatementEnds(Pool(), [&] { frozen.Thaw(); });
        frozen.Thaw();
        // The first statement after finds its connection lost and reconnects.
        EXPECT_GE(Count(), 1);
        EXPECT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values(?)", {"after"}));
    }
}

TEST_F(RestartTest, StatementsFailWithTheEventWhileDownAndWorkAgainAfter)
{
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    ASSERT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values(?)", {"before"}));

    // Threads keep the pool busy through the whole outage.
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            while (!stop) {
                Pool().Do("insert into tb_dbprobe(Name) values(?)", {"worker" + std::to_string(t)});
                std::vector<ZrQueryResult> rows;
                Pool().Query("select count(*) from tb_dbprobe", rows);
                ++done;
            }
        });

    ASSERT_TRUE(m_server.Kill()) << m_server.Error();
    events.Clear();
    // While it is down every statement fails and says so: one event each.
    const int tries = 10;
    std::vector<ZrQueryResult> rows;
    bool exist = false;
    for (int i = 0; i < tries; ++i) {
        size_t before = events.Count();
        EXPECT_FALSE(Pool().Do("insert into tb_dbprobe(Name) values('down')"));
        EXPECT_FALSE(Pool().Query("select 1", rows));
        EXPECT_FALSE(Pool().IsExist("select 1", exist));
        EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(Name) values(?)", {"down"}), -1);
        // The workers raise events of their own at the same time.
        EXPECT_GE(events.Count(), before + 4);
    }
    EXPECT_TRUE(rows.empty());

    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    // Everything that was busy during the outage is handed back.
    stop = true;
    // The joins come before the new baseline below: a worker still running would add rows and
    // events to the counts.
    for (auto& w : workers)
        w.join();
    EXPECT_GT(done.load(), 0);

    events.Clear();
    int before = Count();
    ASSERT_GE(before, 1);
    std::vector<std::thread> after;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        after.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (Pool().Insert("insert into tb_dbprobe(Name) values(?)", {"after"}) <= 0)
                    ++failures;
        });
    for (auto& t : after)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Four threads with 25 inserts each make exactly 100 new rows; a lost insert or one sent twice
    // would show here.
    EXPECT_EQ(Count(), before + 100);
    EXPECT_EQ(events.Count(), 0u);

    // m_cs is held while the list is walked. With all threads joined, a flag still set means a
    // connection that was never handed back.
    ZrCSLock lock(Pool().m_cs);
    EXPECT_LE(Pool().m_connects.size(), 100u);
    for (DBConnect* c : Pool().m_connects)
        EXPECT_FALSE(c->m_busy) << "record " << c->m_index << " stuck busy";
}

TEST_F(RestartTest, AHandedOutConnectionWorksAgainAfterTheRestart)
{
    DBEventRecorder events;
    DBConnect* c = Pool().GetConnect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(m_server.Kill()) << m_server.Error();
    // Passing c->m_mysql ties the statement to the connection handed out above. The failed call
    // counts as one event, retry included.
    EXPECT_FALSE(Pool().Do("select 1", c->m_mysql));
    EXPECT_EQ(events.Count(), 1u);
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    // The retry reconnects first, so one call is enough once it is back.
    EXPECT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values('again')", c->m_mysql));
    c->m_busy = false;
    EXPECT_EQ(events.Count(), 1u);
    // A single row shows that the retried insert took effect once.
    EXPECT_EQ(Count(), 1);
}
