// The connection pool against the test run's MariaDB server.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrDBTool/tests/support/DBEventRecorder.h"
#include "testing/TestDatabase.h"
#include "testing/kit/AppDirScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Passed to LogLines wherever these tests count failure lines. The counts depend on it: two lines
// for a statement that fails on both attempts, one for a statement whose second attempt succeeds.
const char kErrorLog[] = ".ZrDBPool_MySql.ERROR.log";

// Fixture for the tests that talk to the server. The pool is reached through its singleton, while
// m_db is a second, independent way to the same database: it checks what the pool stored, kills
// connections and changes settings. The tests also read m_connects and clear DBConnect::m_busy
// directly, so changing those members means changing these tests.
class PoolTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so an unreachable database gives
    // one clear error instead of a string of pool failures.
    void SetUp() override { ASSERT_TRUE(m_db.Ok()) << m_db.Error(); }

    // The same object on each call, unlike the two settings tests, which construct pools of their
    // own to see what a fresh one reads.
    static ZrDBPool_MySql& Pool() { return ZrDBPool_MySql::GetInstance(); }

    // Counts busy and idle records alike. The pool's lock is held because another thread may be
    // adding a record to the vector while it is measured.
    size_t Records()
    {
        ZrCSLock lock(Pool().m_cs);
        return Pool().m_connects.size();
    }

    // A text no other test writes, to find this test's log lines.
    static std::string Marker(const char* what)
    {
        // Seeded once per process and then advanced by each call, so markers differ within a run
        // and log lines left by an earlier run are not counted by mistake.
        static std::mt19937 rng(std::random_device{}());
        return std::string(what) + "_" + std::to_string(rng());
    }

    // Kills one server connection by id and waits until it is gone.
    void KillConnection(const std::string& id)
    {
        // The assertions in this helper leave only the helper: a test that calls it goes on after
        // a failure here.
        ASSERT_TRUE(m_db.Exec("KILL " + id)) << m_db.LastError();
        // KILL can return before the server has dropped the session, so the process list is polled
        // until the id is gone: at most 300 rounds of 100 ms, about 30 seconds. Without the wait
        // the next statement could still reach the old session and the test would prove nothing.
        for (int i = 0; i < 300; ++i) {
            if (m_db.Value("select count(*) from information_schema.processlist where id = " + id) == "0")
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "connection " << id << " still alive";
    }

    TestDatabase m_db;
};

} // namespace

// Each case writes a db.ini, constructs a pool and compares the members right away. No server is
// needed: m_connects must still be empty, so reading the settings opens nothing.
TEST(ZrDBPoolSettings, ReadsDbIniWithItsDefaults)
{
    struct Case {
        const char* ini;  // nullptr: no db.ini at all
        const char* host;
        const char* dbname;
        const char* name;
        const char* pwd;
        int port;
        int max;
    };
    // The characters that mean something in an ini file stand in the middle of the value, so
    // cutting it at a second '=', a ';' or a '#' would show, and so would a short read buffer.
    const std::string longPwd = std::string(100, 'p') + "=;#[x]" + std::string(14, 'q');  // 120 bytes
    // Both long strings are named locals because the cases keep only their c_str() pointers, which
    // must stay valid until the loop ends.
    const std::string longPwdIni = "[db]\npwd=" + longPwd + "\n";
    // Section and key names match in any case ([DB], Host). A count of 0 is a real setting and
    // stays 0, while 101 falls back to 3. The text 1e3 also gives 3, not 1 or 1000, so a number
    // followed by other characters is refused as a whole.
    const Case cases[] = {
        {"[db]\nport=4000\n", "127.0.0.1", "ZrDBPool", "root", "", 4000, 3},
        {"[DB]\nHost=db.lab\ndbname=Lab\nname=orvel\npwd=p@ss;word\nport=3310\nmaxConnectCount=7\n",
         "db.lab", "Lab", "orvel", "p@ss;word", 3310, 7},
        {"[db]\nmaxConnectCount=0\n", "127.0.0.1", "ZrDBPool", "root", "", 3306, 0},
        {longPwdIni.c_str(), "127.0.0.1", "ZrDBPool", "root", longPwd.c_str(), 3306, 3},
        // Numbers that are none, or out of range, give the defaults.
        {"[db]\nport=abc\nmaxConnectCount=1e3\n", "127.0.0.1", "ZrDBPool", "root", "", 3306, 3},
        {"[db]\nport=70000\nmaxConnectCount=101\n", "127.0.0.1", "ZrDBPool", "root", "", 3306, 3},
    };
    // The process id in the name keeps two test runs on one machine out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("orvel-ini-" + std::to_string(getpid()));
    AppDirScope appDir(dir);
    for (const auto& c : cases) {
        // Each case starts from an empty directory, so no setting of the case before can leak into
        // this one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The stream is a temporary: it is closed at the end of the statement, so the text is on
        // disk before the pool below reads it.
        if (c.ini)
            std::ofstream(dir / "db.ini") << c.ini;
        ZrDBPool_MySql pool;
        std::string what = c.ini ? c.ini : "<no db.ini>";
        EXPECT_EQ(pool.m_host, c.host) << what;
        EXPECT_EQ(pool.m_dbname, c.dbname) << what;
        EXPECT_EQ(pool.m_name, c.name) << what;
        EXPECT_EQ(pool.m_pwd, c.pwd) << what;
        EXPECT_EQ(pool.m_port, c.port) << what;
        EXPECT_EQ(pool.m_maxConnectCount, c.max) << what;
        EXPECT_TRUE(pool.m_connects.empty()) << what;
    }
    fs::remove_all(dir);
}

TEST(ZrDBPoolSettings, WithoutASectionDbNothingIsConnected)
{
    // No file, an empty one, only the archive's section, an empty section
    // and an empty host: never root on the local server.
    const char* inis[] = {nullptr, "", "[dbimport]\nhost=127.0.0.1\nport=3306\n", "[db]\n", "[db]\nhost=\n"};
    fs::path dir = fs::temp_directory_path() / ("orvel-nodb-" + std::to_string(getpid()));
    AppDirScope appDir(dir);
    for (const char* ini : inis) {
        // Needed for the case without a file, which must not find a db.ini left in the directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (ini)
            std::ofstream(dir / "db.ini") << ini;
        const std::string what = ini ? ini : "<no db.ini>";
        DBEventRecorder events;
        ZrDBPool_MySql pool;
        EXPECT_EQ(pool.m_host, "") << what;
        EXPECT_FALSE(pool.InitConnect()) << what;
        EXPECT_EQ(pool.GetConnect(), nullptr) << what;
        EXPECT_FALSE(pool.Do("select 1")) << what;
        EXPECT_TRUE(pool.m_connects.empty()) << what;
        auto errors = events.Errors();
        // Three calls fail but two errors are recorded: GetConnect and Do report one each, while
        // InitConnect only answers false.
        ASSERT_EQ(errors.size(), 2u) << what;
        for (const auto& e : errors)
            EXPECT_NE(e.find("no section [db]"), std::string::npos) << e;
    }
    fs::remove_all(dir);
}

// Follows records through their life: opened up front, handed out busy, one more opened when none
// is idle, then reused after release.
TEST_F(PoolTest, OpensItsConnectionsAndGrowsWhenAllAreBusy)
{
    ASSERT_TRUE(Pool().InitConnect());
    EXPECT_EQ(Records(), 3u);
    // Each record holds a server connection of its own on the test database
    // (found by id: the schema loader's finished connections may linger in
    // the server's list a while).
    std::set<unsigned long> ids;
    {
        // The lock covers the walk over the vector and is released at the end of the block, before
        // the pool is used again. mysql_thread_id reads the id kept in the client handle and asks
        // the server nothing.
        ZrCSLock lock(Pool().m_cs);
        for (DBConnect* c : Pool().m_connects)
            ids.insert(mysql_thread_id(&c->m_mysql));
    }
    EXPECT_EQ(ids.size(), 3u);
    for (unsigned long id : ids)
        EXPECT_EQ(m_db.Value("select db from information_schema.processlist where id = " + std::to_string(id)),
                  m_db.Name())
            << id;

    DBConnect* held[3];
    // GetConnect marks the record busy before returning it. From then on it belongs to the caller,
    // who gives it back by clearing m_busy; nothing else in this test does so.
    for (auto& h : held) {
        h = Pool().GetConnect();
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->m_busy);
    }
    EXPECT_NE(held[0], held[1]);
    EXPECT_NE(held[1], held[2]);

    DBConnect* fourth = nullptr;
    // The request comes from a second thread, so the busy records must count as taken for other
    // threads too. The join makes it safe to read fourth afterwards.
    std::thread other([&] { fourth = Pool().GetConnect(); });
    other.join();
    ASSERT_NE(fourth, nullptr);
    // The configured count is how many connections InitConnect opens, not a ceiling: with all
    // three busy the pool adds a fourth. m_index counts from 1, so the new record has index 4.
    EXPECT_EQ(Records(), 4u);
    EXPECT_EQ(fourth->m_index, 4);
    EXPECT_TRUE(fourth->m_busy);

    // Released records are handed out again; nothing new is opened.
    fourth->m_busy = false;
    for (auto& h : held)
        h->m_busy = false;
    DBConnect* again = Pool().GetConnect();
    ASSERT_NE(again, nullptr);
    again->m_busy = false;
    // Still four: the last request was served by an idle record and not by a fifth connection.
    EXPECT_EQ(Records(), 4u);
}

// Eight threads insert 40 rows each, 320 in all, and after each insert count their own rows. A
// connection shared by two threads at once would show as a wrong id, a wrong count or an event.
TEST_F(PoolTest, ThreadsShareThePool)
{
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    const int threads = 8, perThread = 40;
    std::vector<std::vector<int>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the workers, which are joined before the test ends.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Each worker appends only to its own inner vector, and the outer one is never
                // resized, so no lock is needed here.
                ids[t].push_back(Pool().Insert("insert into tb_dbprobe(Name, Value) values(?, ?)",
                                               {"thread" + std::to_string(t), i}));
                std::vector<ZrQueryResult> rows;
                // The insert and this count may run on different connections, so the new row must
                // already be visible to others: after the insert with i = 0 the count is 1, after
                // i = 39 it is 40.
                Pool().Query("select count(*) as N from tb_dbprobe where Name = ?",
                             {"thread" + std::to_string(t)}, rows);
                if (rows.size() != 1 || rows[0].GetValue_Int("N") != i + 1)
                    ids[t].push_back(-2); // a wrong count shows as a bad id
            }
        });
    }
    for (auto& w : workers)
        w.join();
    std::set<int> distinct;
    for (const auto& list : ids)
        for (int id : list) {
            EXPECT_GT(id, 0);
            distinct.insert(id);
        }
    // An id read from the wrong connection would appear twice, leaving fewer than 320 distinct
    // values. A failed insert (-1) or a wrong count (-2) is caught by the check above.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads * perThread));
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe"), std::to_string(threads * perThread));
    // A thread needs one connection at a time, so eight threads never call for more than eight
    // records, however the calls interleave.
    EXPECT_LE(Records(), static_cast<size_t>(threads));
    ZrCSLock lock(Pool().m_cs);
    for (DBConnect* c : Pool().m_connects)
        EXPECT_FALSE(c->m_busy) << "record " << c->m_index << " was not given back";
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PoolTest, RowsAreReadByColumnName)
{
    DBEventRecorder events;
    ASSERT_TRUE(Pool().Do("insert into tb_dbprobe(Guid, Name, Value, Note, Created) values"
                          "('0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9', 'first', 2.5, NULL, '2026-12-14 08:30:00'),"
                          "('', 'second', -1, 'note', NULL)"));

    // Query appends to the vector it is given: one row is held already and two are read, so the
    // first row of the table is rows[1].
    std::vector<ZrQueryResult> rows(1); // rows already held stay
    ASSERT_TRUE(Pool().Query("select ID, Guid, Name as Title, Value, Note, Created from tb_dbprobe order by ID",
                             rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].names.empty());
    const ZrQueryResult& a = rows[1];
    EXPECT_EQ(a.names, (std::vector<std::string>{"ID", "Guid", "Title", "Value", "Note", "Created"}));
    // Column names match without regard to case: "title" finds the alias Title, and "GUID" below
    // finds Guid.
    EXPECT_EQ(a.GetValue("title"), "first");
    EXPECT_EQ(a.GetValue("Name"), "");   // only the alias names the column
    EXPECT_EQ(a.GetValue("Note"), "");   // NULL
    EXPECT_EQ(a.GetValue("Created"), "2026-12-14 08:30:00");
    // The getter answers slightly more than the stored 2.5. EXPECT_DOUBLE_EQ allows only four
    // units in the last place, far less than 0.0000001, so the added amount is part of what is
    // checked.
    EXPECT_DOUBLE_EQ(a.GetValue_Double("Value"), 2.5000001);
    EXPECT_EQ(ZrTool::FormatGuid(a.GetValue_Guid("GUID")), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(rows[2].GetValue("Note"), "note");
    EXPECT_EQ(rows[2].GetValue_Int("Value"), -1);

    // No rows, no result set, a procedure's result: none of them is a failure.
    std::vector<ZrQueryResult> none;
    EXPECT_TRUE(Pool().Query("select * from tb_dbprobe where ID < 0", none));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(Pool().Query("update tb_dbprobe set Value = 3 where Name = 'second'", none));
    EXPECT_TRUE(none.empty());
    std::vector<ZrQueryResult> count;
    // A CALL answers with the procedure's result set and then a closing status. Both have to be
    // read before the connection takes another statement, or the client library refuses it as out
    // of sync.
    ASSERT_TRUE(Pool().Query("call dbprobe_count(?)", {"fir"}, count));
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].GetValue("Count"), "1");
    // The connection is in step after the procedure's extra result.
    std::vector<ZrQueryResult> after;
    EXPECT_TRUE(Pool().Query("select Value from tb_dbprobe where Name = 'second'", after));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].GetValue("Value"), "3");
    // Do on a query drops its rows and leaves the connection usable.
    EXPECT_TRUE(Pool().Do("select * from tb_dbprobe"));
    // This update would fail if the rows of the select before it had been left unread on the
    // connection.
    EXPECT_TRUE(Pool().Do("update tb_dbprobe set Value = 4 where Name = 'first'"));
    EXPECT_EQ(events.Count(), 0u);
}

// Each text goes in as a parameter and is then searched for as a parameter, so both storing and
// comparing must take it as plain data.
TEST_F(PoolTest, BoundValuesNeverChangeTheStatement)
{
    DBEventRecorder events;
    // The text with a zero byte is built with an explicit length of 9 (4 + 1 + 4), as the literal
    // alone would end at the zero. The others hold quotes, backslashes, multi-byte characters, a
    // lone placeholder and nothing at all.
    const std::string hostile[] = {
        "O'Brien",
        "x'); drop table tb_dbprobe; -- ",
        "' OR '1'='1",
        "back\\slash\\",
        "\"double\" `back`",
        std::string("zero\0byte", 9),
        "新谱图 ünïcødé 🧪",
        "?",
        "",
    };
    for (const auto& text : hostile) {
        // The first question mark stands inside a quoted literal and is not a placeholder, so one
        // value is enough and it belongs to Note.
        int id = Pool().Insert("insert into tb_dbprobe(Name, Note) values('literal ?', ?)", {text});
        ASSERT_GT(id, 0) << text;
        std::vector<ZrQueryResult> rows;
        ASSERT_TRUE(Pool().Query("select Name, Note, length(Note) as L from tb_dbprobe where ID = ? and Note = ?",
                                 {id, text}, rows))
            << text;
        ASSERT_EQ(rows.size(), 1u) << text;
        EXPECT_EQ(rows[0].GetValue("Name"), "literal ?");
        // The server counts the stored bytes, so for the text with the zero byte L is 9 although
        // the value reads back as "zero". This is what shows that the rest was stored.
        EXPECT_EQ(rows[0].GetValue_Int("L"), static_cast<int>(text.size())) << text;
        // Row values are texts: they end at a zero byte.
        EXPECT_EQ(rows[0].GetValue("Note"), text.substr(0, text.find('\0')));
    }
    bool exist = false;
    EXPECT_TRUE(Pool().IsExist("select 1 from tb_dbprobe where Note = ?", {"' OR '1'='1"}, exist));
    EXPECT_TRUE(exist);
    // Pasted into the statement, this text would make the condition true for each row. As a bound
    // value it matches none, and exist, true from the call before, must be set back to false.
    EXPECT_TRUE(Pool().IsExist("select 1 from tb_dbprobe where Note = ?", {"nothing' OR '1'='1"}, exist));
    EXPECT_FALSE(exist);
    // One row per text: the drop table text was stored, not run.
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe"), std::to_string(std::size(hostile)));

    // Doubles come back exactly; NULL stays NULL.
    const double values[] = {0.1, -1e-300, 1.7976931348623157e308, 123456789.123456789};
    for (double v : values) {
        int id = Pool().Insert("insert into tb_dbprobe(Value, Note) values(?, ?)", {v, nullptr});
        std::vector<ZrQueryResult> rows;
        // The server compares the stored number with the bound one, so no conversion of the result
        // to text can hide or cause a difference in the last digits.
        ASSERT_TRUE(Pool().Query("select Value = ? as Same, Note is null as NoNote from tb_dbprobe where ID = ?",
                                 {v, id}, rows));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].GetValue("Same"), "1") << v;
        EXPECT_EQ(rows[0].GetValue("NoNote"), "1") << v;
    }
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PoolTest, BlobsRoundTripByteForByte)
{
    DBEventRecorder events;
    // 10^6 doubles, with every byte value among them.
    std::vector<double> points(1000000);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937_64 rng(42);
    for (auto& p : points) {
        // Random bits are copied into the doubles, which makes some of them NaN. NaN is not equal
        // to itself, so the results are compared with memcmp and not as numbers.
        std::uint64_t bits = rng();
        std::memcpy(&p, &bits, sizeof p);
    }
    const size_t bytes = points.size() * sizeof(double);
    int big = Pool().Insert("insert into tb_dbprobe(Name, Data) values('points', ?)",
                            {ZrDBParam::Blob(points.data(), bytes)});
    ASSERT_GT(big, 0);

    char** data = nullptr;
    // MallocBlob supplies an array of null entries, QueryBlob puts a buffer into an entry for each
    // row it reads, and FreeBlob releases them. The count given to FreeBlob is the one MallocBlob
    // was given, even if fewer rows came.
    ASSERT_TRUE(Pool().MallocBlob(1, data));
    std::vector<unsigned long> lengths;
    ASSERT_TRUE(Pool().QueryBlob("select Data from tb_dbprobe where ID = ?", {big}, 1, data, &lengths));
    ASSERT_EQ(lengths.size(), 1u);
    ASSERT_EQ(lengths[0], bytes);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(std::memcmp(data[0], points.data(), bytes), 0);
    Pool().FreeBlob(1, data);

    // Written from the caller's own buffer, without a copy of it.
    std::reverse(points.begin(), points.end());
    // The order of the points has just been reversed, so the first blob would not pass for this
    // one. As BlobView makes no copy, points must stay alive and unchanged until Do returns.
    ASSERT_TRUE(Pool().Do("update tb_dbprobe set Data = ? where ID = ?",
                          {ZrDBParam::BlobView(points.data(), bytes), big}));
    ASSERT_TRUE(Pool().MallocBlob(1, data));
    // Emptied so that the comparison below sees the length from this query only.
    lengths.clear();
    ASSERT_TRUE(Pool().QueryBlob("select Data from tb_dbprobe where ID = ?", {big}, 1, data, &lengths));
    ASSERT_EQ(lengths, std::vector<unsigned long>{bytes});
    EXPECT_EQ(std::memcmp(data[0], points.data(), bytes), 0);
    Pool().FreeBlob(1, data);

    // Three rows into an array whose first two entries are asked for: the
    // third entry is never written. NULL gives a null entry.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(255 - i);
    // The bytes run from 255 down to 0, so a zero ends the blob and a read that treats it as a C
    // string would lose it.
    ASSERT_GT(Pool().Insert("insert into tb_dbprobe(Name, Data) values('b', ?)", {ZrDBParam::Blob(all.data(), all.size())}), 0);
    ASSERT_GT(Pool().Insert("insert into tb_dbprobe(Name, Data) values('b', NULL)"), 0);
    ASSERT_GT(Pool().Insert("insert into tb_dbprobe(Name, Data) values('b', 'tail')"), 0);
    ASSERT_TRUE(Pool().MallocBlob(3, data));
    ASSERT_TRUE(Pool().QueryBlob("select Data from tb_dbprobe where Name = 'b' order by ID", 2, data));
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(std::string(data[0], all.size()), all);
    EXPECT_EQ(data[1], nullptr);
    EXPECT_EQ(data[2], nullptr);
    Pool().FreeBlob(3, data);

    // A statement without rows or without a result set writes nothing.
    ASSERT_TRUE(Pool().MallocBlob(1, data));
    EXPECT_TRUE(Pool().QueryBlob("select Data from tb_dbprobe where ID < 0", 1, data));
    EXPECT_TRUE(Pool().QueryBlob("update tb_dbprobe set Value = 1 where ID < 0", 1, data));
    EXPECT_EQ(data[0], nullptr);
    Pool().FreeBlob(1, data);
    // An array of no entries is refused, and the pointer is set to null so that it no longer holds
    // the address freed just before.
    EXPECT_FALSE(Pool().MallocBlob(0, data));
    EXPECT_EQ(data, nullptr);

    // The array's address may be passed instead.
    ASSERT_TRUE(Pool().MallocBlob(2, &data));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], nullptr);
    EXPECT_EQ(data[1], nullptr);
    Pool().FreeBlob(2, data);
    EXPECT_FALSE(Pool().MallocBlob(1, static_cast<char***>(nullptr)));
    // The two refused MallocBlob calls are answered by false alone; they raise no event.
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PoolTest, BlobValuesTravelAsBinaryParametersOnEveryPath)
{
    // One connection, so that its session counters see every statement.
    m_db.SetIni("maxConnectCount", "1");
    // With a single connection the session counters describe everything the pool sent. This holds
    // only while that connection is free, since a busy one makes the pool open another with
    // counters of its own.
    ASSERT_TRUE(Pool().InitConnect());
    DBEventRecorder events;
    // Reads how many prepared statements the session has run. The reading itself must not go out
    // as one: otherwise the difference around a single Insert would be 2 and not the expected 1.
    // An empty answer gives -1.
    auto executes = [] {
        std::vector<ZrQueryResult> rows;
        EXPECT_TRUE(Pool().Query("show session status like 'Com_stmt_execute'", rows));
        return rows.empty() ? -1 : std::atoi(rows[0].GetValue("Value").c_str());
    };
    // Every byte value, then quotes, backslashes and zero bytes together.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The literal has 11 bytes of its own; the length of 12 takes in its closing zero as well.
    // With the 256 before it the value is 268 bytes long.
    bytes += std::string("'\"\\\0'\0\\'\xff\xfe\0", 12);
    std::string other = bytes;
    std::reverse(other.begin(), other.end());
    auto blob = [](const std::string& b) { return ZrDBParam::Blob(b.data(), b.size()); };
    // Reads one blob back by id, using the reported length because the data is full of zero bytes.
    // The array is freed whether or not the query succeeds, and a failure returns an empty string,
    // which no comparison below accepts.
    auto stored = [&](int id) {
        char** data = nullptr;
        EXPECT_TRUE(Pool().MallocBlob(1, data));
        std::vector<unsigned long> lengths;
        std::string back;
        if (Pool().QueryBlob("select Data from tb_dbprobe where ID = ?", {id}, 1, data, &lengths) &&
            lengths.size() == 1 && data[0])
            back.assign(data[0], lengths[0]);
        Pool().FreeBlob(1, data);
        return back;
    };

    int before = executes();
    const int id = Pool().Insert("insert into tb_dbprobe(Name, Data) values(?, ?)", {"bytes", blob(bytes)});
    ASSERT_GT(id, 0);
    // The counter is read before stored() runs, so the statements that stored() sends are not
    // charged to the Insert.
    EXPECT_EQ(executes() - before, 1) << "Insert";
    EXPECT_EQ(stored(id), bytes);
    EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(Name, Data) values(?, ?)", {"other", blob(other)}), id + 1);

    before = executes();
    ASSERT_TRUE(Pool().Do("update tb_dbprobe set Data = ? where ID = ?", {blob(other), id}));
    EXPECT_EQ(executes() - before, 1) << "Do";
    EXPECT_EQ(stored(id), other);
    // Puts the first value back, so that from here on id holds bytes and id + 1 holds other. The
    // queries below rely on each value being in exactly one row.
    ASSERT_TRUE(Pool().Do("update tb_dbprobe set Data = ? where ID = ?", {blob(bytes), id}));

    before = executes();
    std::vector<ZrQueryResult> rows;
    ASSERT_TRUE(Pool().Query("select ID, Name, Data, Value from tb_dbprobe where Data = ?", {blob(bytes)}, rows));
    EXPECT_EQ(executes() - before, 1) << "Query";
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetValue_Int("ID"), id);
    EXPECT_EQ(rows[0].GetValue("Name"), "bytes");
    // The value begins with a zero byte and must still arrive whole, whereas the text rows in the
    // test above end at the first zero.
    EXPECT_EQ(rows[0].GetValue("Data"), bytes);
    EXPECT_EQ(rows[0].GetValue("Value"), "");  // NULL

    before = executes();
    bool exist = false;
    ASSERT_TRUE(Pool().IsExist("select 1 from tb_dbprobe where Data = ?", {blob(other)}, exist));
    EXPECT_TRUE(exist);
    // One extra byte at the end must be enough for no match, so the whole length takes part in the
    // comparison.
    ASSERT_TRUE(Pool().IsExist("select 1 from tb_dbprobe where Data = ?", {blob(bytes + "x")}, exist));
    EXPECT_FALSE(exist);
    EXPECT_EQ(executes() - before, 2) << "IsExist";

    before = executes();
    char** data = nullptr;
    ASSERT_TRUE(Pool().MallocBlob(2, data));
    std::vector<unsigned long> lengths;
    // The row with id matches twice, by its data and by its ID, but is returned once. Sorting by
    // ID puts bytes before other.
    ASSERT_TRUE(Pool().QueryBlob("select Data from tb_dbprobe where Data in (?, ?) or ID = ? order by ID",
                                 {blob(bytes), blob(other), id}, 2, data, &lengths));
    EXPECT_EQ(executes() - before, 1) << "QueryBlob";
    ASSERT_EQ(lengths.size(), 2u);
    ASSERT_TRUE(data[0] && data[1]);
    EXPECT_EQ(std::string(data[0], lengths[0]), bytes);
    EXPECT_EQ(std::string(data[1], lengths[1]), other);
    Pool().FreeBlob(2, data);

    // The statement path of a held connection.
    before = executes();
    {
        // The block gives the connection back before executes() is called again. If it were still
        // held, the pool would open a second connection and the counter would be read from the
        // wrong session.
        ZrDBHeldConnect held(Pool());
        ASSERT_TRUE(held.Ok());
        std::string error;
        std::vector<std::string> seen;
        // The visitor copies each value into a string of its own, so the results can be compared
        // after the query has finished. The parameters are given in the opposite order to the
        // rows, which ORDER BY decides.
        ASSERT_TRUE(ZrDBStatement::Query(
            held.Get(), "select Data from tb_dbprobe where Data = ? or Data = ? order by ID",
            {blob(other), blob(bytes)}, [&](const ZrDBRowView& row) { seen.emplace_back(row.Value(0)); }, error))
            << error;
        EXPECT_EQ(seen, (std::vector<std::string>{bytes, other}));
    }
    EXPECT_EQ(executes() - before, 1) << "ZrDBStatement::Query";
    EXPECT_EQ(events.Count(), 0u);

    // A failing one is sent twice, then reported once.
    EXPECT_FALSE(Pool().Do("insert into tb_missing_blob(Data) values(?)", {blob(bytes)}));
    EXPECT_EQ(events.Count(), 1u);
    EXPECT_EQ(Pool().Insert("insert into tb_missing_blob(Data) values(?)", {blob(bytes)}), -1);
    EXPECT_EQ(events.Count(), 2u);
}

TEST_F(PoolTest, InsertAnswersTheNewId)
{
    DBEventRecorder events;
    int first = Pool().Insert("insert into tb_dbprobe(Name) values('a')");
    ASSERT_GT(first, 0);
    EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(Name) values(?)", {"b"}), first + 1);
    EXPECT_EQ(m_db.Value("select max(ID) from tb_dbprobe"), std::to_string(first + 1));
    EXPECT_EQ(events.Count(), 0u);

    // A failing insert answers -1 (and reports, as every failed statement).
    std::string marker = Marker("dup");
    // The id of the first row is used again, so the primary key refuses the row on both attempts:
    // two log lines, but one event.
    EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(ID, Name) values(" + std::to_string(first) + ", '" +
                            marker + "')"),
              -1);
    EXPECT_EQ(events.Count(), 1u);
    EXPECT_EQ(m_db.LogLines(marker, kErrorLog).size(), 2u);
}

// Uses the session's own counters to show what an insert costs. Both are read before and after
// twenty inserts on the one connection.
TEST_F(PoolTest, AnInsertTakesNoExtraRoundTrips)
{
    m_db.SetIni("maxConnectCount", "1");
    ASSERT_TRUE(Pool().InitConnect());
    // What the one connection was asked, by its own session counters.
    auto asked = [](const char* name) {
        std::vector<ZrQueryResult> rows;
        EXPECT_TRUE(Pool().Query(std::string("show session status like '") + name + "'", rows));
        return rows.empty() ? -1 : std::atoi(rows[0].GetValue("Value").c_str());
    };
    const int selects = asked("Com_select");
    const int pings = asked("Com_admin_commands");
    int first = Pool().Insert("insert into tb_dbprobe(Name) values(?)", {"0"});
    ASSERT_GT(first, 0);
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(Pool().Insert("insert into tb_dbprobe(Name) values(?)", {std::to_string(i)}), first + i);
    // The count of selects does not move, so the new id comes with the insert's own reply and not
    // from a further query.
    EXPECT_EQ(asked("Com_select"), selects) << "no id query after an insert that made an id";
    // More than twenty hand-outs lie between the two readings. A ping for each would raise the
    // counter by at least that many.
    EXPECT_LT(asked("Com_admin_commands") - pings, 5) << "no ping per hand-out in quick succession";

    // A row stored with an id of its own answers that id.
    EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(ID, Name) values(?, ?)", {first + 100, "x"}), first + 100);
}

TEST_F(PoolTest, FailedStatementIsSentTwiceThenRaisesTheEvent)
{
    DBEventRecorder events;
    struct Case {
        const char* sql;       // %s: a marker
        const char* errorText; // part of the server's text
    };
    // One statement the server cannot parse and one that parses but names a missing table; both
    // take the same path of two attempts and one report.
    const Case cases[] = {
        {"selec 1 /* %s */", "You have an error in your SQL syntax"},
        {"select * from tb_missing_%s", "doesn't exist"},
    };
    for (const auto& c : cases) {
        events.Clear();
        std::string marker = Marker("fail");
        char sql[200];
        std::snprintf(sql, sizeof sql, c.sql, marker.c_str());
        // The text says that the statement still failed after the retry. Such lines carry no
        // marker to look for, so they are counted before the call and must grow by exactly one.
        size_t finalLines = m_db.LogLines("重试后仍然失败", kErrorLog).size();

        EXPECT_FALSE(Pool().Do(sql)) << sql;
        auto errors = events.Errors();
        ASSERT_EQ(errors.size(), 1u) << sql;
        EXPECT_NE(errors[0].find(c.errorText), std::string::npos) << errors[0];

        // The server's text may quote the statement: count the lines that end in it.
        std::vector<std::string> lines;
        for (const auto& line : m_db.LogLines(marker, kErrorLog))
            if (line.find(std::string("----") + sql) != std::string::npos)
                lines.push_back(line);
        // One line for each attempt.
        ASSERT_EQ(lines.size(), 2u) << sql;
        for (const auto& line : lines) {
            EXPECT_NE(line.find("ErrNo"), std::string::npos) << line;
            EXPECT_NE(line.find(c.errorText), std::string::npos) << line;
        }
        EXPECT_EQ(m_db.LogLines("重试后仍然失败", kErrorLog).size(), finalLines + 1);

        std::vector<ZrQueryResult> rows;
        EXPECT_FALSE(Pool().Query(sql, rows));
        EXPECT_TRUE(rows.empty());
        // Starts as true so that a failing IsExist that wrote false would be noticed.
        bool exist = true;
        EXPECT_FALSE(Pool().IsExist(sql, exist));
        EXPECT_TRUE(exist); // untouched
        // Do, Query and IsExist have each reported once, however many attempts each made.
        EXPECT_EQ(events.Count(), 3u) << sql;
    }
}

TEST_F(PoolTest, FailureLinesShowNoParameterValuesAndNoPassword)
{
    DBEventRecorder events;
    std::string marker = Marker("params");
    std::string secret = Marker("TopSecretValue");
    // The column Nope does not exist, so the statement fails while carrying both values. The
    // marker sits in an SQL comment, where it finds the log lines without being a value itself.
    EXPECT_FALSE(Pool().Do("insert into tb_dbprobe(Name, Nope) values(?, ?) /* " + marker + " */",
                           {secret, secret + "2"}));
    EXPECT_EQ(events.Count(), 1u);
    auto lines = m_db.LogLines(marker, kErrorLog);
    EXPECT_EQ(lines.size(), 2u);
    for (const auto& line : lines)
        EXPECT_NE(line.find("values(?, ?)"), std::string::npos) << line;
    // The second value begins with the first, so this one search covers both.
    EXPECT_FALSE(m_db.LogContains(secret));

    // A wrong password fails the connection; no password shows anywhere.
    std::string wrong = Marker("WrongPassword");
    m_db.SetIni("pwd", wrong);
    events.Clear();
    // The pool has already worked with the right password here, so the call can only fail if it
    // does not go on using a connection opened before the change.
    EXPECT_FALSE(Pool().Do("select 1"));
    auto errors = events.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Access denied"), std::string::npos) << errors[0];
    EXPECT_FALSE(m_db.LogContains(wrong));
    EXPECT_FALSE(m_db.LogContains(m_db.Password()));
    EXPECT_FALSE(errors[0].find(wrong) != std::string::npos);
}

// The connection dies while the caller holds it, so no check at hand-out can help: the statement
// itself must fail, reconnect the same record and run again.
TEST_F(PoolTest, LostConnectionIsReconnectedBeforeTheRetry)
{
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    DBConnect* c = Pool().GetConnect();
    ASSERT_NE(c, nullptr);
    std::vector<ZrQueryResult> rows;
    // Passing c->m_mysql runs the statement on the held connection, so the id read here is the one
    // to kill.
    ASSERT_TRUE(Pool().Query("select CONNECTION_ID() as Id", rows, c->m_mysql));
    KillConnection(rows.at(0).GetValue("Id"));

    std::string marker = Marker("retry");
    EXPECT_TRUE(Pool().Do("insert into tb_dbprobe(Name) values('" + marker + "')", c->m_mysql));
    c->m_busy = false;
    // Exactly one row: the failed first attempt stored nothing and the second stored it once.
    EXPECT_EQ(m_db.Value("select count(*) from tb_dbprobe where Name = '" + marker + "'"), "1");
    EXPECT_EQ(m_db.LogLines(marker, kErrorLog).size(), 1u); // the first attempt only
    EXPECT_EQ(events.Count(), 0u);
}

// Here the connection dies while idle in the pool, so it is replaced before the caller's statement
// goes out.
TEST_F(PoolTest, DeadIdleConnectionIsReconnectedAtHandOut)
{
    m_db.SetIni("maxConnectCount", "1");
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    std::vector<ZrQueryResult> rows;
    ASSERT_TRUE(Pool().Query("select CONNECTION_ID() as Id", rows));
    KillConnection(rows.at(0).GetValue("Id"));

    rows.clear();
    ASSERT_TRUE(Pool().Query("select CONNECTION_ID() as Id", rows));
    EXPECT_NE(rows.at(0).GetValue("Id"), "");
    // The record was reconnected in place; a dead one does not stay behind next to a new one.
    EXPECT_EQ(Records(), 1u);
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PoolTest, NoConnectionToHandOutIsReportedNotSilent)
{
    m_db.SetIni("port", std::to_string(TestDatabase::FreePort()));
    DBEventRecorder events;
    EXPECT_FALSE(Pool().InitConnect());
    // A connection that could not be opened leaves no record behind.
    EXPECT_EQ(Records(), 0u);

    std::vector<ZrQueryResult> rows;
    bool exist = false;
    char** data = nullptr;
    // The array comes from memory alone, so this succeeds without a server.
    ASSERT_TRUE(Pool().MallocBlob(1, data));
    EXPECT_FALSE(Pool().Do("select 1"));
    EXPECT_FALSE(Pool().Do("select ?", {1}));
    EXPECT_FALSE(Pool().Query("select 1", rows));
    EXPECT_EQ(Pool().Insert("insert into tb_dbprobe(Name) values('x')"), -1);
    EXPECT_FALSE(Pool().IsExist("select 1", exist));
    EXPECT_FALSE(Pool().QueryBlob("select 1", 1, data));
    EXPECT_EQ(data[0], nullptr);
    Pool().FreeBlob(1, data);

    auto errors = events.Errors();
    // One error from each of the six statement calls. InitConnect failed as well but is not among
    // them.
    ASSERT_EQ(errors.size(), 6u);
    for (const auto& e : errors)
        EXPECT_NE(e.find("Can't connect"), std::string::npos) << e;
    EXPECT_GE(m_db.LogLines("no database connection to hand out", kErrorLog).size(), 6u);
}

TEST_F(PoolTest, AtMostAHundredConnections)
{
    // Starting from none makes all hundred records come from growth on demand.
    m_db.SetIni("maxConnectCount", "0");
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    EXPECT_EQ(Records(), 0u);

    std::vector<DBConnect*> held;
    for (int i = 0; i < 100; ++i) {
        DBConnect* c = Pool().GetConnect();
        ASSERT_NE(c, nullptr) << i;
        held.push_back(c);
    }
    // The request after the hundredth answers null at once instead of waiting for a release. It
    // raises one event and the Do below another.
    EXPECT_EQ(Pool().GetConnect(), nullptr);
    EXPECT_FALSE(Pool().Do("select 1"));
    auto errors = events.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("in use"), std::string::npos) << errors[0];
    EXPECT_EQ(Records(), 100u);

    // A single released record is enough: Do borrows it and finds no need for a new one.
    held.back()->m_busy = false;
    EXPECT_TRUE(Pool().Do("select 1"));
    for (DBConnect* c : held)
        c->m_busy = false;
}

TEST_F(PoolTest, NoInitialConnectionsUntilTheFirstStatement)
{
    m_db.SetIni("maxConnectCount", "0");
    ASSERT_TRUE(Pool().InitConnect());
    EXPECT_EQ(Records(), 0u);
    EXPECT_TRUE(Pool().Do("select 1"));
    EXPECT_EQ(Records(), 1u);
}

// Each call takes c->m_mysql, because on any other connection the temporary table would not exist.
TEST_F(PoolTest, StatementsShareOneHandedOutConnection)
{
    DBEventRecorder events;
    DBConnect* c = Pool().GetConnect();
    ASSERT_NE(c, nullptr);
    // A temporary table lives on its connection only.
    ASSERT_TRUE(Pool().Do("create temporary table tmp_points(v LONGBLOB)", c->m_mysql));
    const char raw[] = {'a', '\'', '\0', '\\', 'z'};
    // The room escaping needs at worst: each of the 5 bytes doubled plus a closing zero, 11 in
    // all.
    char escaped[2 * sizeof raw + 1];
    int n = Pool().GetBitString(escaped, raw, sizeof raw, c->m_mysql);
    ASSERT_GT(n, static_cast<int>(sizeof raw));
    // The length is given explicitly; n counts the escaped text without its closing zero.
    ASSERT_TRUE(Pool().Do("insert into tmp_points values('" + std::string(escaped, n) + "')", c->m_mysql));
    ASSERT_TRUE(Pool().Do("insert into tmp_points values(?)", {ZrDBParam::Blob(raw, sizeof raw)}, c->m_mysql));
    std::vector<ZrQueryResult> rows;
    // The first row was escaped into the statement and the second bound as a blob. Both must equal
    // the same 5 raw bytes.
    ASSERT_TRUE(Pool().Query("select length(v) as L, v = ? as Same from tmp_points", {ZrDBParam::Blob(raw, sizeof raw)},
                             rows, c->m_mysql));
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.GetValue_Int("L"), static_cast<int>(sizeof raw));
        EXPECT_EQ(r.GetValue("Same"), "1");
    }
    EXPECT_EQ(Pool().GetErr(c->m_mysql), "");
    c->m_busy = false;
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PoolTest, AResultThatBreaksOffWhileReadIsAFailure)
{
    // The server sends the first row, then fails on the second (its
    // subquery finds two rows): the statement ran, its result did not.
    ASSERT_GT(Pool().Insert("insert into tb_dbprobe(Name, Data) values('one', 'x'), ('two', 'y')"), 0);
    // A second row named 'two', which is what makes the subquery below fail for that name.
    ASSERT_GT(Pool().Insert("insert into tb_dbprobe(Name, Data) values('two', 'z')"), 0);
    const std::string sql =
        "select (select p.Data from tb_dbprobe p where p.Name = n.Name) as D "
        "from (select 'one' as Name union all select 'two') n";

    DBEventRecorder events;
    std::vector<ZrQueryResult> rows;
    EXPECT_FALSE(Pool().Query(sql, rows));
    EXPECT_EQ(events.Count(), 1u);

    events.Clear();
    bool exist = false;
    EXPECT_FALSE(Pool().IsExist(sql, exist));
    EXPECT_EQ(events.Count(), 1u);

    events.Clear();
    char** data = nullptr;
    ASSERT_TRUE(Pool().MallocBlob(2, data));
    EXPECT_FALSE(Pool().QueryBlob(sql, 2, data));
    // The first row had arrived before the failure, yet no part of a broken result is handed to
    // the caller.
    EXPECT_EQ(data[0], nullptr);
    EXPECT_EQ(data[1], nullptr);
    Pool().FreeBlob(2, data);
    EXPECT_EQ(events.Count(), 1u);
    std::vector<unsigned long> lengths;
    ASSERT_TRUE(Pool().MallocBlob(2, data));
    EXPECT_FALSE(Pool().QueryBlob(sql, {}, 2, data, &lengths));
    Pool().FreeBlob(2, data);
    for (const std::string& e : events.Errors())
        EXPECT_NE(e.find("more than 1 row"), std::string::npos) << e;

    // The connections are in step again afterwards.
    EXPECT_GE(m_db.LogLines("more than 1 row", kErrorLog).size(), 4u);
    rows.clear();
    // Would fail or answer with old data if anything of the broken results were still waiting on
    // the connection.
    ASSERT_TRUE(Pool().Query("select 7 as Seven", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetValue("Seven"), "7");
}

TEST_F(PoolTest, AProcedureThatFailsAfterItsFirstResultIsAFailure)
{
    // The procedure delivers a result, stores a row and only then meets a table that does not
    // exist. The server looks the table up at run time, so creating the procedure succeeds.
    ASSERT_TRUE(m_db.Exec("create procedure half_done() begin "
                          "select 1 as One; insert into tb_dbprobe(Name) values('half'); "
                          "select * from tb_missing_table; end"))
        << m_db.LastError();
    DBEventRecorder events;
    std::vector<ZrQueryResult> rows;
    EXPECT_FALSE(Pool().Query("call half_done()", rows));
    EXPECT_EQ(events.Count(), 1u);
    EXPECT_FALSE(Pool().Do("call half_done()"));
    // An explicit empty list selects the form of Do that takes parameters, so that path is covered
    // too.
    EXPECT_FALSE(Pool().Do("call half_done()", ZrDBParams{}));
    bool exist = false;
    EXPECT_FALSE(Pool().IsExist("call half_done()", exist));
    EXPECT_EQ(Pool().Insert("call half_done()"), -1);
    char** data = nullptr;
    ASSERT_TRUE(Pool().MallocBlob(1, data));
    EXPECT_FALSE(Pool().QueryBlob("call half_done()", 1, data));
    Pool().FreeBlob(1, data);
    auto errors = events.Errors();
    EXPECT_EQ(errors.size(), 6u);
    for (const std::string& e : errors)
        EXPECT_NE(e.find("tb_missing_table"), std::string::npos) << e;
    EXPECT_FALSE(m_db.LogLines("----call half_done()", kErrorLog).empty());

    // The connections are in step again afterwards.
    rows.clear();
    ASSERT_TRUE(Pool().Query("select count(*) as N from tb_dbprobe where Name = 'half'", rows));
    ASSERT_EQ(rows.size(), 1u);
    // Six calls, six rows: each ran the procedure once. Unlike a statement that fails outright,
    // one that has already delivered a result is not sent again; a retry would have stored 'half'
    // a second time and given 12.
    EXPECT_EQ(rows[0].GetValue("N"), "6");
}

TEST_F(PoolTest, KeptStatementsArePreparedOnceAndSentAgainAfterALostConnection)
{
    m_db.SetIni("maxConnectCount", "1");
    DBEventRecorder events;
    ASSERT_TRUE(Pool().InitConnect());
    auto asked = [](const char* name) {
        std::vector<ZrQueryResult> rows;
        EXPECT_TRUE(Pool().Query(std::string("show session status like '") + name + "'", rows));
        return rows.empty() ? -1 : std::atoi(rows[0].GetValue("Value").c_str());
    };
    const std::string marker = Marker("kept");
    const std::string insert = "insert into tb_dbprobe(Name, Note) values(?, ?)";
    const std::string select = "select Name, Note, ID from tb_dbprobe where Name like ? order by ID";
    std::vector<std::string> names;
    // Appends "name=note" for each row. A NULL note reads as empty, which is why the second row
    // gives marker + "2=".
    const ZrDBRowVisitor visit = [&names](const ZrDBRowView& r) {
        names.emplace_back(r.Value(0));
        names.back() += "=" + std::string(r.Value(1));
    };

    const int first = Pool().InsertKept(insert, {marker, "it's"});
    ASSERT_GT(first, 0);
    // Read after the first insert, whose preparation is therefore not counted. Of the three calls
    // that follow, only the first Visit has something to prepare, so the difference is 1.
    const int prepares = asked("Com_stmt_prepare");
    EXPECT_EQ(Pool().InsertKept(insert, {marker + "2", nullptr}), first + 1);
    ASSERT_TRUE(Pool().Visit(select, {marker + "%"}, visit));
    ASSERT_TRUE(Pool().Visit(select, {marker + "%"}, visit));
    EXPECT_EQ(names, (std::vector<std::string>{marker + "=it's", marker + "2=", marker + "=it's", marker + "2="}));
    EXPECT_EQ(asked("Com_stmt_prepare") - prepares, 1) << "each statement prepared once";

    // The connection dies between two runs: the next run answers all the same.
    for (int round = 0; round < 2; ++round) {
        // A prepared statement belongs to its server session and is lost with it, so the run after
        // the kill must prepare it anew. Round 0 tests this for Visit, round 1 for InsertKept.
        std::vector<ZrQueryResult> rows;
        ASSERT_TRUE(Pool().Query("select CONNECTION_ID() as Id", rows));
        KillConnection(rows.at(0).GetValue("Id"));
        if (round == 0) {
            names.clear();
            EXPECT_TRUE(Pool().Visit(select, {marker + "%"}, visit));
            // Exactly two names: the visitor did not see the rows of a broken attempt in addition
            // to those of the repeated one.
            EXPECT_EQ(names.size(), 2u);
        } else {
            // The next id in sequence, so the run on the dead connection used up none.
            EXPECT_EQ(Pool().InsertKept(insert, {marker + "3", "3"}), first + 2);
        }
    }
    EXPECT_EQ(events.Count(), 0u);

    // A statement the server refuses is sent twice, then reported.
    const std::string bad = "select Nope from tb_dbprobe where Name = ? /* " + marker + " */";
    EXPECT_FALSE(Pool().Visit(bad, {marker}, visit));
    EXPECT_EQ(events.Count(), 1u);
    // One line for each of the two attempts. The inserts and visits that carried the same marker
    // as a value add none.
    EXPECT_EQ(m_db.LogLines(marker, kErrorLog).size(), 2u);
}
