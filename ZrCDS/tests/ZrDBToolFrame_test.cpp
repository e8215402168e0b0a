/*
 * Exercises the store's shared database functions on a real MySQL database: batch inserts,
 * transactions, time texts, updates that reach no row, and a derived store on a second database.
 * Writes go through ZrDBTool, while the fixture's db object prepares the tables and reads the
 * results back with its own SQL, so a mistake in the store cannot hide in its own reading.
 * Failures show in the returned false and in the rows or log text left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

// The store on a second database of the same server, as the archive store
// derives it: only GetDBObj differs.
class OtherStore : public ZrDBTool {
public:
    // The name has to be in the pool before InitConnect, so that it connects to that database.
    explicit OtherStore(const std::string& dbname)
    {
        m_pool.m_dbname = dbname;
        m_pool.InitConnect();
    }
    // Inherited methods must fetch the pool through this virtual function; one that took it
    // elsewhere would write to the main database.
    ZrDBPool_MySql& GetDBObj() override { return m_pool; }

private:
    ZrDBPool_MySql m_pool;
};

class StoreFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // Local time becomes UTC, so results of timegm can be compared with the store's
        // conversions on a machine in any zone; tzset makes the C library take over the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        // InnoDB is needed for the rollbacks, and the not null on Name lets a test make an insert
        // fail half-way.
        ASSERT_TRUE(db.Exec("create table t_frame(ID int primary key, Name varchar(64) not null, "
                            "V double) engine=InnoDB"))
            << db.LastError();
    }
    std::string Count() { return db.Value("select count(*) from t_frame"); }
    TestDatabase db;
};

TEST_F(StoreFrame, BatchInsertBindsEveryValue)
{
    // No rows: nothing runs.
    EXPECT_TRUE(Store().BatchInsert("t_frame", "ID, Name, V", {}));
    EXPECT_EQ(Count(), "0");

    // Texts that would end a literal, be read as an escape or need four-byte UTF-8. They come back
    // unchanged because the values are bound and not pasted into the statement.
    const std::vector<std::string> texts = {"O'Brien", "C:\\data\\x", "100%_", "氯离子",
                                            "😀 \" ; drop table t_frame; --"};
    std::vector<ZrDBParams> rows;
    for (size_t i = 0; i < texts.size(); ++i)
        rows.push_back({static_cast<int>(i + 1), texts[i], 0.005 * static_cast<double>(i)});
    ASSERT_TRUE(Store().BatchInsert("t_frame", "ID, Name, V", rows));
    const auto back = db.Rows("select Name, V from t_frame order by ID");
    ASSERT_EQ(back.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back[i][0], texts[i]);
        EXPECT_EQ(std::strtod(back[i][1].c_str(), nullptr), 0.005 * static_cast<double>(i));
    }
    // A row of the wrong width is refused, and nothing of the batch stays.
    EXPECT_FALSE(Store().BatchInsert("t_frame", "ID, Name, V", {{10, "a", 1.0}, {11, "b"}}));
    // Row 10 had the right width, so a count of 5 shows that it was not stored and that the five
    // earlier rows stayed.
    EXPECT_EQ(Count(), "5");
}

TEST_F(StoreFrame, LargeBatchesAreSplitAndStayAllOrNothing)
{
    // 30,000 rows of three values exceed one prepared statement's markers.
    std::vector<ZrDBParams> rows;
    // 3 * 30,000 = 90,000 values, while MySQL allows 65,535 markers in one statement, so at least
    // two statements are needed.
    for (int i = 0; i < 30000; ++i)
        rows.push_back({i, "n" + std::to_string(i), i * 0.5});
    ASSERT_TRUE(Store().BatchInsert("t_frame", "ID, Name, V", rows));
    EXPECT_EQ(Count(), "30000");
    EXPECT_EQ(db.Value("select Name from t_frame where ID = 29999"), "n29999");

    // A duplicate key in the last part undoes the earlier parts as well.
    ASSERT_TRUE(db.Exec("delete from t_frame"));
    // ID 0 is already the first row of the batch. At the end of the list it falls into the last
    // statement, after the others have run.
    rows.push_back({0, "again", 0.0});
    EXPECT_FALSE(Store().BatchInsert("t_frame", "ID, Name, V", rows));
    EXPECT_EQ(Count(), "0");
}

TEST_F(StoreFrame, ReplacementIsAllOrNothing)
{
    ASSERT_TRUE(db.Exec("insert into t_frame values(1, 'old1', 1), (2, 'old2', 2)"));
    auto replace = [](const std::vector<ZrDBParams>& rows) {
        return Store().Transaction(
            [&](ZrDBTransaction& t) {
                // The returned value decides between commit and rollback, and && skips the insert
                // when the delete failed.
                return t.Do("delete from t_frame", {}, "ok", "failed")
                    && t.BatchInsert("t_frame", "ID, Name, V", rows);
            },
            "replaced", "replace failed");
    };
    // A NULL name violates the table half-way: the old rows stay.
    EXPECT_FALSE(replace({{3, "new3", 3.0}, {4, nullptr, 4.0}}));
    EXPECT_EQ(db.Value("select group_concat(Name order by ID) from t_frame"), "old1,old2");
    EXPECT_TRUE(db.LogContains("replace failed (rolled back)"));

    // Steps that answer false roll back too, though every statement ran.
    EXPECT_FALSE(Store().Transaction(
        [](ZrDBTransaction& t) { return t.Do("delete from t_frame", {}, "ok", "failed") && false; },
        "x", "y"));
    EXPECT_EQ(Count(), "2");

    EXPECT_TRUE(replace({{3, "new3", 3.0}}));
    EXPECT_EQ(db.Value("select group_concat(Name order by ID) from t_frame"), "new3");

    // A generated id inside a transaction is the insert's own.
    ASSERT_TRUE(db.Exec("create table t_auto(ID int auto_increment primary key, Name text)"));
    ASSERT_TRUE(db.Exec("insert into t_auto(Name) values('a'), ('b')"));
    int id = -1;
    EXPECT_TRUE(Store().Transaction(
        [&](ZrDBTransaction& t) {
            // An ID of 0 asks MySQL for the next auto_increment value; a and b took 1 and 2, so c
            // gets 3.
            id = t.Insert("insert into t_auto(ID, Name) values(0, ?)", {"c"}, "ok", "failed");
            return id > 0;
        },
        "x", "y"));
    EXPECT_EQ(id, 3);
}

TEST_F(StoreFrame, StoredTimesAreReadInTheirFixedForm)
{
    std::tm t{};
    t.tm_year = 2023 - 1900;
    t.tm_mon = 10;
    t.tm_mday = 14;
    t.tm_hour = 22;
    t.tm_min = 13;
    t.tm_sec = 20;
    const std::time_t known = timegm(&t);
    EXPECT_EQ(ZrDBTool::StrToTime("2023-11-14 22:13:20"), known);
    EXPECT_EQ(ZrDBTool::TimeText(known), "2023-11-14 22:13:20");

    // The month stays 0, so the fallback for unreadable text is 1 January 2020, 00:00:00.
    std::tm f{};
    f.tm_year = 2020 - 1900;
    f.tm_mday = 1;
    const std::time_t fallback = timegm(&f);
    // A missing time or one trailing character is enough to refuse the text; nothing is read in
    // part.
    for (const char* bad : {"", "14/11/2023 22:13:20", "2023-11-14", "2023-11-14 22:13:20x",
                            "yesterday"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ZrDBTool::StrToTime(bad), fallback);
    }
    EXPECT_TRUE(db.LogContains("时间格式错误: \"yesterday\""));
}

TEST_F(StoreFrame, WritesOnMissingRowsAnswerFalse)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    // Never stored: every update reaches no row.
    EXPECT_FALSE(Store().UpdateChromName(&c, "x"));
    EXPECT_FALSE(Store().DelChrom(&c));
    EXPECT_FALSE(Store().UpdateNoise(&c));
    EXPECT_TRUE(db.LogContains("更新谱图名字失败"));

    ASSERT_TRUE(Store().AddChrom(&c));
    // MySQL by default reports changed rows, so writing x a second time would count 0. The store
    // has to count matched rows to tell this from a missing row.
    EXPECT_TRUE(Store().UpdateChromName(&c, "x"));
    // The same value again still reaches its row.
    EXPECT_TRUE(Store().UpdateChromName(&c, "x"));
    EXPECT_TRUE(Store().DelChrom(&c));
}

TEST_F(StoreFrame, DerivedStoreReachesOnlyItsOwnDatabase)
{
    const std::string other = db.Name() + "_other";
    ASSERT_TRUE(db.Exec("create database `" + other + "`")) << db.LastError();
    for (const char* table : {"tb_chromatogram", "tb_chromatogramext", "tb_chromdatas",
                              "tb_peaks", "tb_peakFPoint", "tb_noisedrift"})
        ASSERT_TRUE(db.Exec("create table `" + other + "`." + table + " like " + table))
            << db.LastError();
    {
        // The inner scope destroys this store and its pool before the database is dropped at the
        // end.
        OtherStore archive(other);
        IC_Chromatogram c;
        c.SetIds("P", "S", "T");
        c.SetState(1);
        ASSERT_TRUE(archive.AddChrom(&c));
        EXPECT_TRUE(archive.UpdateChromName(&c, "archived"));
        EXPECT_TRUE(archive.BatchInsert("tb_chromatogramext", "ChromGuid", {{c.m_guid}}));
        EXPECT_EQ(db.Value("select count(*) from tb_chromatogram"), "0");
        // Its noise row came with it (a method calling a method).
        EXPECT_EQ(db.Value("select count(*) from tb_noisedrift"), "0");
        EXPECT_EQ(db.Value("select count(*) from tb_chromatogramext"), "0");
        EXPECT_EQ(db.Value("select Name from `" + other + "`.tb_chromatogram"), "archived");
        EXPECT_EQ(db.Value("select count(*) from `" + other + "`.tb_noisedrift"), "1");
        EXPECT_EQ(db.Value("select count(*) from `" + other + "`.tb_chromatogramext"), "1");
        // The process-wide store does not see it.
        EXPECT_FALSE(Store().UpdateChromName(&c, "main"));
    }
    EXPECT_TRUE(db.Exec("drop database `" + other + "`"));
}

}  // namespace
