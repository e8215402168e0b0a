// Binary statements on a held connection.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
