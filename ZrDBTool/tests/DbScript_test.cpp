// scripts/db: the server folder, db.ini and the server's settings, seen
// through the pool that reads them.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/tests/support/OwnServerTest.h"
#include "testing/kit/FileText.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Takes the first line that begins with the key and "=", whatever section it is in. Only position
// 0 counts, so "name" does not match "dbname=ZrDBPool".
std::string IniValue(const std::string& text, const std::string& key)
{
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

class DbScriptTest : public OwnServerTest {
protected:
    std::string Ini() const { return m_server.AppDir() + "/db.ini"; }

    // First value of the first row, read through the pool. A failed query or an empty result gives
    // "<failed>", so it cannot pass for an empty value.
    std::string Value(const std::string& sql)
    {
        std::vector<ZrQueryResult> rows;
        if (!ZrDBPool_MySql::GetInstance().Query(sql, rows) || rows.empty() || rows[0].values.empty())
            return "<failed>";
        return rows[0].values[0];
    }
};

} // namespace

TEST_F(DbScriptTest, WritesAPrivateDbIniAndNeverShowsThePassword)
{
    struct stat st {};
    ASSERT_EQ(stat(Ini().c_str(), &st), 0);
    // The mask keeps the permission bits only: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string ini = ReadAll(Ini());
    EXPECT_EQ(ini.rfind("[db]", 0), 0u) << ini;
    EXPECT_EQ(IniValue(ini, "host"), "127.0.0.1");
    EXPECT_EQ(IniValue(ini, "dbname"), "ZrDBPool");
    EXPECT_EQ(IniValue(ini, "name"), "orvel");
    std::string pwd = IniValue(ini, "pwd");
    // Must stop the test when it fails: an empty password would be found in any text, and the
    // searches below would say nothing.
    ASSERT_GE(pwd.size(), 16u);

    // Not in anything the script or the server wrote besides db.ini and the
    // server folder's private client file.
    EXPECT_EQ(m_server.Output().find(pwd), std::string::npos);
    for (const char* f : {"install.log", "mariadbd.err", "my.cnf", "admin.cnf"})
        EXPECT_EQ(ReadAll(m_server.ServerDir() + "/" + f).find(pwd), std::string::npos) << f;
    EXPECT_FALSE(fs::exists(m_server.ServerDir() + "/init.sql"));
    ASSERT_EQ(stat((m_server.ServerDir() + "/user.cnf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DbScriptTest, TheServerRunsAsTheSystemExpects)
{
    // With 1 the server stores table names in lower case and compares them without regard to case,
    // which is why the lookup in information_schema below uses the lower-case name.
    EXPECT_EQ(Value("select @@lower_case_table_names"), "1");
    EXPECT_EQ(Value("select @@character_set_server"), "utf8mb4");
    EXPECT_EQ(Value("select @@character_set_connection"), "utf8mb4");
    EXPECT_EQ(Value("select @@bind_address"), "127.0.0.1");
    // Table names in any letter case name the same table.
    ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do("insert into TB_DBPROBE(Name) values('中文')"));
    EXPECT_EQ(Value("select Name from Tb_DbProbe"), "中文");
    EXPECT_EQ(Value("select engine from information_schema.tables where table_name = 'tb_dbprobe'"), "InnoDB");
}

TEST_F(DbScriptTest, InitOnAnExistingFolderKeepsItsDataAndPassword)
{
    ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do("insert into tb_dbprobe(Name) values('kept')"));
    std::string pwd = IniValue(ReadAll(Ini()), "pwd");

    // Runs init a second time on the same folder, now with data in it.
    ASSERT_TRUE(m_server.Run({"init", m_server.ServerDir(), "--app-dir", m_server.AppDir()}))
        << m_server.Error();
    EXPECT_EQ(IniValue(ReadAll(Ini()), "pwd"), pwd);

    // A new application folder's db.ini gets the same facts; its other
    // sections stay.
    std::ofstream(Ini(), std::ios::trunc) << "[dbimport]\nhost=archive\n";
    ASSERT_TRUE(m_server.Run({"init", m_server.ServerDir(), "--app-dir", m_server.AppDir()}))
        << m_server.Error();
    std::string ini = ReadAll(Ini());
    EXPECT_NE(ini.find("[dbimport]\nhost=archive"), std::string::npos) << "other sections kept";
    // db.ini was emptied of the password above, so the same one can only have come from the server
    // folder.
    EXPECT_EQ(IniValue(ini, "pwd"), pwd);

    // Drops the pool, so the next query connects with the rewritten db.ini.
    ZrDBPool_MySql::Release();
    EXPECT_EQ(Value("select Name from tb_dbprobe"), "kept");
}

TEST_F(DbScriptTest, StatusFollowsStartAndStop)
{
    EXPECT_TRUE(m_server.Run({"status", m_server.ServerDir()}));
    EXPECT_TRUE(m_server.Run({"start", m_server.ServerDir()})); // already running: fine
    ASSERT_TRUE(m_server.Stop());
    // Run answers false for a stopped server, so status can be used as a test.
    EXPECT_FALSE(m_server.Run({"status", m_server.ServerDir()}));
    EXPECT_TRUE(m_server.Stop()); // already stopped: fine
    ASSERT_TRUE(m_server.Start());
    EXPECT_TRUE(m_server.Run({"status", m_server.ServerDir()}));
    // A query shows that the restarted server takes connections, which status alone would not.
    EXPECT_EQ(Value("select 1"), "1");
}

TEST_F(DbScriptTest, AnAutomaticPortTakenWhileStoppedMovesAtStart)
{
    // The server has to be down first, or its port could not be bound below.
    ASSERT_TRUE(m_server.Stop());
    int port = std::atoi(IniValue(ReadAll(Ini()), "port").c_str());
    // atoi gives 0 when the port is missing from db.ini.
    ASSERT_GT(port, 0);

    // Something else listens on the server's port meanwhile.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    int one = 1;
    // Lets the bind succeed even when connections of the stopped server still linger on the port.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // The same loopback address the server binds to, so the two really collide.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening makes the port truly taken: on Linux, a socket that is merely bound with
    // SO_REUSEADDR may share it with another such socket.
    ASSERT_EQ(listen(fd, 1), 0);

    // The result is kept rather than asserted at once, so the socket is closed even when the start
    // failed.
    bool started = m_server.Start();
    close(fd);
    ASSERT_TRUE(started) << m_server.Error();
    int moved = std::atoi(IniValue(ReadAll(Ini()), "port").c_str());
    EXPECT_NE(moved, port);
    EXPECT_GT(moved, 0);
    EXPECT_NE(m_server.Output().find("moved to " + std::to_string(moved)), std::string::npos)
        << m_server.Output();
    // db.ini follows, so the pool finds the server.
    ZrDBPool_MySql::Release();
    EXPECT_EQ(Value("select 1"), "1");
    // The server itself names its port, which shows that the pool reached it at the new one.
    EXPECT_EQ(Value("select @@port"), std::to_string(moved));
}
