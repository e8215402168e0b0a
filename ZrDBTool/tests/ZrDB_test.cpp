// Database access over one connection.
#include "ZrDBTool/db/ZrDB.h"
#include "ZrDBTool/tests/support/DBEventRecorder.h"
#include "testing/TestDatabase.h"
#include "testing/kit/AppDirScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char kErrorLog[] = ".ZrDB.ERROR.log";

// The random suffix makes a statement's text unique, so counting its log lines finds no line from
// another test or run.
std::string Marker(const char* what)
{
    static std::mt19937 rng(std::random_device{}());
    return std::string(what) + "_" + std::to_string(rng());
}

class ZrDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.Ok()) << m_db.Error();
        ASSERT_TRUE(m_zr.ConnDB()) << m_zr.GetErr();
    }

    // Lines of the statement's own failures (the server's text may quote it).
    size_t FailureLines(const std::string& sql)
    {
        // The search text is the statement behind "----", and of the lines found only those with
        // ErrNo count, one each.
        size_t n = 0;
        for (const auto& line : m_db.LogLines("----" + sql, kErrorLog))
            n += line.find("ErrNo") != std::string::npos;
        return n;
    }

    // Members are destroyed in reverse order, so m_zr goes before the database it is connected to.
    TestDatabase m_db;
    ZrDB m_zr;
};

} // namespace

TEST(ZrDBSettings, DefaultsOnlyWithASectionDb)
{
    fs::path dir = fs::temp_directory_path() / ("orvel-zrdb-" + std::to_string(getpid()));
    fs::create_directories(dir);
    AppDirScope appDir(dir);
    {
        // Without db.ini nothing names the server: no connection at all.
        ZrDB db;
        EXPECT_FALSE(db.ConnDB());
        EXPECT_EQ(db.m_host, "");
    }
    // Only port is given, so below it alone comes from the file and the other four values are
    // defaults.
    std::ofstream(dir / "db.ini") << "[db]\nport=1\n";
    {
        ZrDB db;
        db.ConnDB(); // may fail: only the settings it read matter here
        EXPECT_EQ(db.m_host, "127.0.0.1");
        EXPECT_EQ(db.m_port, 1);
        EXPECT_EQ(db.m_dbname, "zrdb");
        EXPECT_EQ(db.m_name, "root");
        EXPECT_EQ(db.m_pwd, "");
    }
    fs::remove_all(dir);
}

TEST_F(ZrDBTest, RunsStatementsQueriesInsertsAndBlobs)
{
    DBEventRecorder events;
    int id = m_zr.Insert("insert into tb_dbprobe(Name, Value) values('one', 1.5)");
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_zr.Insert("insert into tb_dbprobe(Name) values('two')"), id + 1);
    EXPECT_TRUE(m_zr.Do("update tb_dbprobe set Note = 'n' where ID = " + std::to_string(id)));

    std::vector<ZrQueryResult> rows;
    ASSERT_TRUE(m_zr.Query("select ID, Name as N, Note from tb_dbprobe order by ID", rows));
    ASSERT_EQ(rows.size(), 2u);
    // The alias was written N, so column names are looked up without regard to case.
    EXPECT_EQ(rows[0].GetValue("n"), "one");
    EXPECT_EQ(rows[0].GetValue("Note"), "n");
    EXPECT_EQ(rows[1].GetValue("Note"), "");
    EXPECT_TRUE(m_zr.Query("update tb_dbprobe set Value = 2", rows)); // no result set
    // A statement without a result set succeeds and leaves the two rows of the earlier query in
    // place.
    EXPECT_EQ(rows.size(), 2u);

    EXPECT_TRUE(m_zr.IsExist("select 1 from tb_dbprobe where Name = 'two'"));
    EXPECT_FALSE(m_zr.IsExist("select 1 from tb_dbprobe where Name = 'three'"));

    // Blobs: escaped with the connection, read back byte for byte; rows
    // beyond count are not read.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Escaping can double each byte and adds a terminator: 256 bytes need up to 2 * 256 + 1 = 513.
    std::vector<char> escaped(2 * bytes.size() + 1);
    int n = m_zr.GetBitString(escaped.data(), bytes.data(), bytes.size());
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(m_zr.Insert("insert into tb_dbprobe(Name, Data) values('blob', '" +
                              std::string(escaped.data(), n) + "')"),
                  0);
    // Three rows match but only two are asked for, so m_blob holds two pointers, and FreeBlob is
    // given the same count.
    ASSERT_TRUE(m_zr.QueryBlob("select Data from tb_dbprobe where Name = 'blob'", 2));
    ASSERT_NE(m_zr.m_blob, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(m_zr.m_blob[i], nullptr);
        // The first byte is zero, where a string comparison would already stop, hence memcmp over
        // the full length.
        EXPECT_EQ(std::memcmp(m_zr.m_blob[i], bytes.data(), bytes.size()), 0);
    }
    EXPECT_TRUE(m_zr.FreeBlob(2));
    EXPECT_EQ(m_zr.m_blob, nullptr);
    EXPECT_EQ(events.Count(), 0u); // this class never raises the event
}

TEST_F(ZrDBTest, ASyntaxErrorIsSentOnceWithoutTheEvent)
{
    DBEventRecorder events;
    std::string sql = "selec 1 /* " + Marker("zrdb") + " */";
    // The Chinese text means "still failed after retrying". Its count must not change, as a syntax
    // error would fail the same way again and is not retried.
    size_t finalLines = m_db.LogLines("重试后仍然失败", kErrorLog).size();
    EXPECT_FALSE(m_zr.Do(sql));
    EXPECT_EQ(FailureLines(sql), 1u);
    EXPECT_EQ(m_db.LogLines("重试后仍然失败", kErrorLog).size(), finalLines);
    EXPECT_EQ(events.Count(), 0u);
    EXPECT_EQ(m_zr.Insert("insert into tb_dbprobe(Nope) values(1)"), -1);
    EXPECT_FALSE(m_zr.IsExist(sql));

    // count 0 sends nothing at all.
    std::string blobSql = "selec 2 /* " + Marker("blob0") + " */";
    // The statement is invalid, so success here means it never reached the server; the same text
    // with count 1 fails below.
    EXPECT_TRUE(m_zr.QueryBlob(blobSql, 0));
    EXPECT_EQ(FailureLines(blobSql), 0u);
    EXPECT_FALSE(m_zr.QueryBlob(blobSql, 1));
    EXPECT_EQ(FailureLines(blobSql), 1u);
}

TEST_F(ZrDBTest, ALostConnectionIsReopenedAndTheStatementSentAgain)
{
    std::vector<ZrQueryResult> rows;
    ASSERT_TRUE(m_zr.Query("select CONNECTION_ID() as Id", rows));
    std::string id = rows.at(0).GetValue("Id");
    ASSERT_TRUE(m_db.Exec("KILL " + id)) << m_db.LastError();
    // KILL can return before the connection is gone, so this polls for up to 300 * 100 ms = 30
    // seconds. Without the wait the next statement could run while the old connection is still
    // closing.
    for (int i = 0; i < 300 && m_db.Value("select count(*) from information_schema.processlist where id = " + id) != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string sql = "insert into tb_dbprobe(Name) values('" + Marker("again") + "')";
    EXPECT_TRUE(m_zr.Do(sql));
    // The one failure line is the send on the dead connection; the second send succeeds, and the
    // single row below shows the insert ran once.
    EXPECT_EQ(FailureLines(sql), 1u);
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe"), "1");

    // Closed by hand: the next statement opens the connection again.
    m_zr.Close();
    EXPECT_TRUE(m_zr.Do("insert into tb_dbprobe(Name) values('after close')"));
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe"), "2");
}

TEST_F(ZrDBTest, ThreadsTakeTurnsOnTheOneConnection)
{
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // The insert and the reading of its id must happen in one turn. If another
                // thread's insert came between, the id could lead to a row with that thread's
                // name.
                int id = m_zr.Insert("insert into tb_dbprobe(Name) values('t" + std::to_string(t) + "')");
                std::vector<ZrQueryResult> rows;
                // The id read back belongs to this thread's own insert.
                if (id <= 0 || !m_zr.Query("select Name from tb_dbprobe where ID = " + std::to_string(id), rows) ||
                    rows.size() != 1 || rows[0].GetValue("Name") != "t" + std::to_string(t))
                    ++bad;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe"), "100");
}

TEST_F(ZrDBTest, AResultThatBreaksOffWhileReadIsAFailure)
{
    // The server sends the first row, then fails on the second.
    ASSERT_GT(m_zr.Insert("insert into tb_dbprobe(Name, Data) values('one', 'x'), ('two', 'y'), ('two', 'z')"), 0);
    // n yields 'one', whose subquery finds the single value 'x', and then 'two', whose subquery
    // finds both 'y' and 'z'. A subquery used as a value may return one row at most, so the error
    // comes after the first row.
    const std::string sql =
        "select (select p.Data from tb_dbprobe p where p.Name = n.Name) as D "
        "from (select 'one' as Name union all select 'two') n";
    std::vector<ZrQueryResult> rows;
    EXPECT_FALSE(m_zr.Query(sql, rows));
    EXPECT_FALSE(m_zr.IsExist(sql));
    EXPECT_FALSE(m_zr.QueryBlob(sql, 2));
    // The first row had arrived, yet no partial array may stay behind for the caller to free.
    EXPECT_EQ(m_zr.m_blob, nullptr);
    EXPECT_GE(m_db.LogLines("more than 1 row", kErrorLog).size(), 3u);

    // The connection is in step again afterwards.
    ASSERT_TRUE(m_zr.QueryBlob("select Data from tb_dbprobe where Name = 'one'", 1));
    ASSERT_NE(m_zr.m_blob, nullptr);
    ASSERT_NE(m_zr.m_blob[0], nullptr);
    EXPECT_EQ(m_zr.m_blob[0][0], 'x');
    EXPECT_TRUE(m_zr.FreeBlob(1));
}

TEST_F(ZrDBTest, AProcedureThatFailsAfterItsFirstResultIsAFailure)
{
    // The missing table is looked up only when the procedure runs, so creating it succeeds. Each
    // call then returns 'x', inserts a 'half' row and fails on the last select.
    ASSERT_TRUE(m_db.Exec("create procedure half_done() begin "
                          "select 'x' as One; insert into tb_dbprobe(Name) values('half'); "
                          "select * from tb_missing_table; end"))
        << m_db.LastError();
    std::vector<ZrQueryResult> rows;
    EXPECT_FALSE(m_zr.Query("call half_done()", rows));
    EXPECT_FALSE(m_zr.Do("call half_done()"));
    EXPECT_FALSE(m_zr.IsExist("call half_done()"));
    EXPECT_EQ(m_zr.Insert("call half_done()"), -1);
    EXPECT_FALSE(m_zr.QueryBlob("call half_done()", 1));
    EXPECT_EQ(m_zr.m_blob, nullptr);
    EXPECT_GE(m_db.LogLines("----call half_done()", kErrorLog).size(), 5u);

    // The connection is in step again afterwards.
    rows.clear();
    ASSERT_TRUE(m_zr.Query("select count(*) as N from tb_dbprobe where Name = 'half'", rows));
    ASSERT_EQ(rows.size(), 1u);
    // Five calls left five rows: the insert before the failing statement stays, and a call sent a
    // second time would have added another.
    EXPECT_EQ(rows[0].GetValue("N"), "5");
}
