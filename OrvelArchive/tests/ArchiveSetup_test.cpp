// The set-up scripts/run makes before the programs start, `scripts/db
// setup` in a process of its own on a fresh folder: a server with the
// working and the archive database, both named in db.ini ([db] and
// [dbimport]), the archive answering to the user of [dbimport]; a second
// set-up, as on the next start, keeps both and what they hold.
#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrIniFile.h"
#include "testing/kit/Folders.h"
#include "testing/kit/ScratchDir.h"

namespace {

class ArchiveSetup : public ::testing::Test {
protected:
    void TearDown() override { Db({"stop", Server()}); }

    std::string Server() const { return scratch.File("server"); }
    std::string App() const { return scratch.File("app"); }
    std::string Ini() const { return App() + "/db.ini"; }

    // scripts/db with the arguments; true when it ends with status 0.
    bool Db(const std::vector<std::string>& args)
    {
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QString::fromStdString(testkit::SourceDir() + "/scripts/db"), list);
        const bool ended = script.waitForFinished(300000);
        output = script.readAll().toStdString();
        return ended && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    // The section's keys as written.
    std::vector<std::pair<std::string, std::string>> Section(const std::string& name) const
    {
        ZrIniFile ini;
        EXPECT_TRUE(ini.Load(Ini()));
        return ini.GetSection(name);
    }

    // A pool on the archive as [dbimport] names it.
    void Connect(ZrDBPool_MySql& pool) const
    {
        ZrIniFile ini;
        ASSERT_TRUE(ini.Load(Ini()));
        std::string port;
        ASSERT_TRUE(ini.Get("dbimport", "host", pool.m_host));
        ASSERT_TRUE(ini.Get("dbimport", "port", port));
        ASSERT_TRUE(ini.Get("dbimport", "dbname", pool.m_dbname));
        ASSERT_TRUE(ini.Get("dbimport", "name", pool.m_name));
        ASSERT_TRUE(ini.Get("dbimport", "pwd", pool.m_pwd));
        pool.m_port = std::stoi(port);
        pool.m_maxConnectCount = 1;
        ASSERT_TRUE(pool.InitConnect()) << "the archive database does not answer";
    }

    static std::string Value(ZrDBPool_MySql& pool, const std::string& sql)
    {
        std::vector<ZrQueryResult> rows;
        if (!pool.Query(sql, rows) || rows.empty())
            return "<failed>";
        return rows[0].GetValue("n");
    }

    ScratchDir scratch{"orvel-setup"};
    std::string output;
};

}  // namespace

TEST_F(ArchiveSetup, TheSetUpMakesAnArchiveDatabaseThatAnswersAndASecondSetUpKeepsIt)
{
    ASSERT_TRUE(Db({"setup", Server(), "--port", "auto", "--fast", "--app-dir", App()})) << output;
    const auto work = Section("db");
    const auto archive = Section("dbimport");
    ASSERT_EQ(archive.size(), 5u);
    auto value = [](const std::vector<std::pair<std::string, std::string>>& keys, const std::string& key) {
        for (const auto& [k, v] : keys)
            if (k == key)
                return v;
        return std::string("<none>");
    };
    EXPECT_EQ(value(archive, "dbname"), "ZrDBArchive");
    EXPECT_EQ(value(work, "dbname"), "ZrDBPool");
    for (const char* key : {"host", "port", "name", "pwd"})
        EXPECT_EQ(value(archive, key), value(work, key)) << key;
    EXPECT_EQ(output.find(value(archive, "pwd")), std::string::npos) << "the password is never printed";

    {
        ZrDBPool_MySql pool;
        Connect(pool);
        // The archive's tables and the import's procedures, the user's own.
        EXPECT_EQ(Value(pool, "select count(*) as n from tb_Seq"), "0");
        EXPECT_TRUE(pool.Do("call clearSeqImport()"));
        ASSERT_TRUE(pool.Do("create table tb_setupprobe(n int)"));
        ASSERT_TRUE(pool.Do("insert into tb_setupprobe values(42)"));
        pool.Close();
    }

    // The next start sets up again: the same section, the same contents.
    ASSERT_TRUE(Db({"setup", Server(), "--app-dir", App()})) << output;
    EXPECT_EQ(Section("dbimport"), archive);
    ZrDBPool_MySql pool;
    Connect(pool);
    EXPECT_EQ(Value(pool, "select max(n) as n from tb_setupprobe"), "42");
    pool.Close();
}
