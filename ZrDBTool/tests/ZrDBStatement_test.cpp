// Binary statements on a held connection.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ZrDBStatement, BlobsTravelByteForByteBothWays)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    ASSERT_TRUE(pool.Do("create table tb_stmtprobe(ID int, Name varchar(32), Data longblob, V double)"));

    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>(i * 7));  // zeros, quotes, backslashes, 0xFF
    {
        ZrDBHeldConnect held(pool);
        ASSERT_TRUE(held.Ok());
        std::string error;
        ASSERT_TRUE(ZrDBStatement::Execute(
            held.Get(), "insert into tb_stmtprobe(ID, Name, Data, V) values(?, ?, ?, ?)",
            {1, "it's", ZrDBParam::Blob(bytes.data(), bytes.size()), 0.1}, error))
            << error;
        ASSERT_TRUE(ZrDBStatement::Execute(held.Get(), "insert into tb_stmtprobe(ID) values(?)",
                                           {2}, error));
        // Values and markers must agree; no value ever shows in the reason.
        EXPECT_FALSE(ZrDBStatement::Execute(held.Get(), "insert into tb_stmtprobe(ID) values(?)",
                                            {3, "secret"}, error));
        EXPECT_EQ(error.find("secret"), std::string::npos);
        EXPECT_FALSE(ZrDBStatement::Execute(held.Get(), "insert into no_such_table values(?)", {1},
                                            error));
        EXPECT_FALSE(error.empty());

        std::vector<ZrQueryResult> rows;
        ASSERT_TRUE(ZrDBStatement::Query(held.Get(),
                                         "select * from tb_stmtprobe where ID = ? or Name = ?",
                                         {1, "it's"}, rows, error))
            << error;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].GetValue("Data"), bytes);
        EXPECT_EQ(rows[0].GetValue("Name"), "it's");
        EXPECT_EQ(rows[0].GetValue("V"), "0.1");
    }
    EXPECT_EQ(db.Value("select count(*) from tb_stmtprobe"), "2");
    EXPECT_EQ(db.Value("select length(Data) from tb_stmtprobe where ID = 1"), "70000");
}

// The visitor reads values where they arrived: a NULL and an empty blob stay
// apart, zero bytes stay inside, and rows that break off fail the query.
TEST(ZrDBStatement, VisitedRowsKeepEveryByteAndFailWhenCutShort)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    ASSERT_TRUE(pool.Do("create table tb_visitprobe(ID int, K int, Data longblob)"));
    const std::string bytes("a\0b\0\0c", 6);
    ASSERT_TRUE(pool.Do("insert into tb_visitprobe(ID, K, Data) values(1, 1, ?), (2, 2, NULL), "
                        "(3, 2, '')",
                        {ZrDBParam::Blob(bytes.data(), bytes.size())}));
    ZrDBHeldConnect held(pool);
    ASSERT_TRUE(held.Ok());
    std::string error;

    struct Seen {
        std::string name;
        std::string data;
        bool null;
    };
    std::vector<Seen> seen;
    ASSERT_TRUE(ZrDBStatement::Query(
        held.Get(), "select ID, Data from tb_visitprobe where ID >= ? order by ID", {1},
        [&](const ZrDBRowView& row) {
            ASSERT_EQ(row.Count(), 2u);
            seen.push_back({row.Name(1), std::string(row.Value(1)), row.IsNull(1)});
        },
        error))
        << error;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "Data");
    EXPECT_EQ(seen[0].data, bytes);
    EXPECT_FALSE(seen[0].null);
    EXPECT_TRUE(seen[1].null);
    EXPECT_TRUE(seen[1].data.empty());
    EXPECT_FALSE(seen[2].null);

    // A statement without rows visits nothing; the connection serves on.
    int visits = 0;
    auto count = [&](const ZrDBRowView&) { ++visits; };
    EXPECT_TRUE(ZrDBStatement::Query(held.Get(), "update tb_visitprobe set K = K where ID = ?",
                                     {9}, count, error));
    EXPECT_TRUE(ZrDBStatement::Query(held.Get(), "select ID from tb_visitprobe where ID = ?",
                                     {9}, count, error));
    EXPECT_EQ(visits, 0);

    // The subquery fails on the second row, after the first was sent.
    const std::string broken = "select a.ID, (select b.ID from tb_visitprobe b where b.K = a.ID) "
                               "from tb_visitprobe a where a.ID < ? order by a.ID";
    error.clear();
    EXPECT_FALSE(ZrDBStatement::Query(held.Get(), broken, {3}, count, error));
    EXPECT_FALSE(error.empty());
    std::vector<ZrQueryResult> rows;
    error.clear();
    EXPECT_FALSE(ZrDBStatement::Query(held.Get(), broken, {3}, rows, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(ZrDBStatement::Query(held.Get(), "select count(*) as n from tb_visitprobe", {},
                                     rows, error))
        << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetValue("n"), "3");
}

}  // namespace
