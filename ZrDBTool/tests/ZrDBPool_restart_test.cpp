// The pool while its server dies and comes back (a server of the test's own).
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/tests/support/OwnServerTest.h"
#include "ZrDBTool/tests/support/DBEventRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

class RestartTest : public OwnServerTest {
protected:
    static ZrDBPool_MySql& Pool() { return ZrDBPool_MySql::GetInstance(); }

    static int Count()
    {
        std::vector<ZrQueryResult> rows;
        if (!Pool().Query("select count(*) as N from tb_dbprobe", rows) || rows.empty())
            return -1;
        return rows[0].GetValue_Int("N");
    }
};

} // namespace

TEST_F(RestartTest, StatementsFailWithTheEventWhileDownAndWorkAgainAfter)
{
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    ASSERT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values(?)", {"before"}));

    // Threads keep the pool busy through the whole outage.
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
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
    EXPECT_EQ(Count(), before + 100);
    EXPECT_EQ(events.Count(), 0u);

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
    EXPECT_FALSE(Pool().Do("select 1", c->m_mysql));
    EXPECT_EQ(events.Count(), 1u);
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    // The retry reconnects first, so one call is enough once it is back.
    EXPECT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values('again')", c->m_mysql));
    c->m_busy = false;
    EXPECT_EQ(events.Count(), 1u);
    EXPECT_EQ(Count(), 1);
}
