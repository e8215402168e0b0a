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
            held, "insert into tb_stmtprobe(ID, Name, Data, V) values(?, ?, ?, ?)",
            {1, "it's", ZrDBParam::Blob(bytes.data(), bytes.size()), 0.1}, error))
            << error;
        ASSERT_TRUE(ZrDBStatement::Execute(held, "insert into tb_stmtprobe(ID) values(?)",
                                           {2}, error));
        // Values and markers must agree; no value ever shows in the reason.
        EXPECT_FALSE(ZrDBStatement::Execute(held, "insert into tb_stmtprobe(ID) values(?)",
                                            {3, "secret"}, error));
        EXPECT_EQ(error.find("secret"), std::string::npos);
        EXPECT_FALSE(ZrDBStatement::Execute(held, "insert into no_such_table values(?)", {1},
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

        // With a blob among its values a query goes in the binary protocol:
        // numbers and times read as the same text as in the text protocol.
        const std::string probe =
            "select ID, V, -V / 3 as Third, V * 1e300 as Big, cast(V as float) as F, "
            "cast('2026-12-15 18:07:05.25' as datetime(2)) as T, cast('2026-12-15' as date) as Day, "
            "cast(-12.50 as decimal(6, 2)) as D, 1234567890123 as L, -9223372036854775807 - 1 as Least, "
            "cast(18446744073709551615 as unsigned) as Most, cast(-7 as signed) as Minus, "
            "year('2026-12-15') as Y from tb_stmtprobe where ID = ? "
            "and Data = ?";
        std::vector<ZrQueryResult> binary;
        std::vector<ZrQueryResult> text;
        ASSERT_TRUE(ZrDBStatement::Query(held.Get(), probe, {1, ZrDBParam::BlobView(bytes.data(), bytes.size())},
                                         binary, error))
            << error;
        ASSERT_TRUE(ZrDBStatement::Query(held.Get(), probe, {1, bytes}, text, error)) << error;
        ASSERT_EQ(binary.size(), 1u);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(binary[0].names, text[0].names);
        EXPECT_EQ(binary[0].values, text[0].values);
        EXPECT_EQ(text[0].GetValue("Third"), "-0.03333333333333333");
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

// A statement run again on a held connection is only executed; one that
// failed, or whose connection was opened anew, is prepared again; the
// connection keeps a bounded number of them.
TEST(ZrDBStatement, KeptStatementsArePreparedOnceAndAnewWhenNeeded)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    ASSERT_TRUE(pool.Do("create table tb_keepprobe(ID int primary key)"));
    ZrDBHeldConnect held(pool);
    ASSERT_TRUE(held.Ok());
    auto prepares = [&] {
        std::vector<ZrQueryResult> rows;
        std::string error;
        EXPECT_TRUE(ZrDBStatement::Query(held.Get(), "show session status like 'Com_stmt_prepare'",
                                         {}, rows, error))
            << error;
        return rows.empty() ? -1 : std::stoi(rows[0].GetValue("Value"));
    };
    const std::string insert = "insert into tb_keepprobe(ID) values(?)";
    std::string error;
    const int before = prepares();
    for (int id : {1, 2, 3})
        ASSERT_TRUE(ZrDBStatement::Execute(held, insert, {id}, error)) << error;
    EXPECT_EQ(prepares(), before + 1);

    // A duplicate key fails the statement; the next run prepares it anew.
    EXPECT_FALSE(ZrDBStatement::Execute(held, insert, {3}, error));
    ASSERT_TRUE(ZrDBStatement::Execute(held, insert, {4}, error)) << error;
    EXPECT_EQ(prepares(), before + 2);

    // The server drops the connection; the pool opens it again in place,
    // where the kept statement no longer exists.
    const unsigned long id = mysql_thread_id(&held.Get());
    ASSERT_TRUE(pool.Do("kill connection " + std::to_string(id)));
    ASSERT_TRUE(pool.Do("select 1", held.Get()));
    ASSERT_NE(mysql_thread_id(&held.Get()), id);
    ASSERT_TRUE(ZrDBStatement::Execute(held, insert, {5}, error)) << error;
    EXPECT_EQ(db.Value("select count(*) from tb_keepprobe"), "5");

    // Statements beyond the bound are closed on the server, not only forgotten.
    // Counted on the held connection itself: the server's global count moves
    // with every other test that shares it.
    auto closed = [&] {
        MYSQL* c = &held.Get();
        if (mysql_query(c, "show session status like 'Com_stmt_close'") != 0)
            return -1;
        MYSQL_RES* r = mysql_store_result(c);
        MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
        const int n = row && row[1] ? std::stoi(row[1]) : -1;
        if (r)
            mysql_free_result(r);
        return n;
    };
    const int keptBefore = static_cast<int>(held.Prepared().Count());
    const int closedBefore = closed();
    ASSERT_GE(closedBefore, 0);
    const int extra = static_cast<int>(ZrDBPrepared::kMaxKept) + 6;
    for (int k = 0; k < extra; ++k)
        ASSERT_TRUE(ZrDBStatement::Execute(
            held, "insert into tb_keepprobe(ID) values(? + " + std::to_string(k) + ")", {100 * k + 10},
            error))
            << error;
    EXPECT_EQ(held.Prepared().Count(), ZrDBPrepared::kMaxKept);
    EXPECT_GE(closed() - closedBefore,
              keptBefore + extra - static_cast<int>(ZrDBPrepared::kMaxKept));
    EXPECT_EQ(db.Value("select count(*) from tb_keepprobe"), std::to_string(5 + extra));
}

// A blob sent in pieces arrives byte for byte, whatever the pieces' sizes;
// no pieces give an empty blob, never NULL.
TEST(ZrDBStatement, ABlobSentInPiecesArrivesByteForByte)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    ASSERT_TRUE(pool.Do("create table tb_pieceprobe(ID int, Data longblob, N int)"));
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.push_back(static_cast<char>(i * 13));  // zeros, quotes, backslashes
    const struct {
        int id;
        std::vector<size_t> sizes;  // of the pieces, in order
    } cases[] = {
        {1, {bytes.size()}},
        {2, {1, 0, 65536, 100000, bytes.size() - 165537}},
        {3, {}},
    };
    ZrDBHeldConnect held(pool);
    ASSERT_TRUE(held.Ok());
    for (const auto& c : cases) {
        size_t at = 0;
        size_t next = 0;
        const ZrDBPieces pieces{1, [&](std::string_view& piece) {
                                    if (next == c.sizes.size())
                                        return false;
                                    piece = std::string_view(bytes).substr(at, c.sizes[next]);
                                    at += c.sizes[next++];
                                    return true;
                                }};
        std::string error;
        ASSERT_TRUE(ZrDBStatement::Execute(held, "insert into tb_pieceprobe(ID, Data, N) values(?, ?, ?)",
                                           {c.id, ZrDBParam::Blob(nullptr, 0), 7}, error, &pieces))
            << c.id << ": " << error;
        std::vector<ZrQueryResult> rows;
        ASSERT_TRUE(ZrDBStatement::Query(held.Get(), "select Data, N, Data is null as IsNull from "
                                                     "tb_pieceprobe where ID = ?",
                                         {c.id}, rows, error))
            << error;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].GetValue("Data"), bytes.substr(0, at)) << c.id;
        EXPECT_EQ(rows[0].GetValue("N"), "7");
        EXPECT_EQ(rows[0].GetValue("IsNull"), "0");
    }
    // Pieces for a value the statement does not have fail it.
    const ZrDBPieces beyond{3, [](std::string_view&) { return false; }};
    std::string error;
    EXPECT_FALSE(ZrDBStatement::Execute(held, "insert into tb_pieceprobe(ID, Data, N) values(?, ?, ?)",
                                        {9, ZrDBParam::Blob(nullptr, 0), 7}, error, &beyond));
    EXPECT_EQ(db.Value("select count(*) from tb_pieceprobe"), "3");
}

}  // namespace
