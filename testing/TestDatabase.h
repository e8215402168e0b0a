#pragma once
// A test's own database on the test run's MariaDB server.
//
// Tests declared with `orvel_tests(<deliverable> DB LINK OrvelTesting)` run
// after the CTest fixture "orvel_db" has started one private server; its
// facts lie in the file named by $ORVEL_TEST_DB_INI.
//
//   TEST(MyStore, SavesAUser) {
//       TestDatabase db;                      // fresh database + app folder
//       ASSERT_TRUE(db.Ok()) << db.Error();
//       ... ZrDBPool_MySql::GetInstance() now serves db.Name() ...
//       EXPECT_EQ(db.Value("select count(*) from tb_user"), "1");
//   }
//
// Construction
//  - creates a database with a unique name and loads sql/schema.sql,
//    sql/procedures.sql and the module catalogue sql/catalogue.sql into it
//    (with the mariadb client);
//  - creates a fresh application folder holding "db.ini" whose section
//    [db] names that database (host, port, dbname, name, pwd; the pool
//    size is left to its default);
//  - sets ORVEL_APP_DIR to that folder (so "db.ini" and the "log" folder
//    are found there) and releases the process-wide pool, so that its next
//    GetInstance() reads the new "db.ini".
// Destruction releases the pool again, drops the database, removes the
// folder and restores ORVEL_APP_DIR. Construct it before any thread of the
// test starts (it changes the environment).
#include <string>
#include <vector>

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Everything above was set up; otherwise Error() says what failed.
    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }

    const std::string& Name() const { return m_name; }      // database name
    const std::string& AppDir() const { return m_appDir; }  // holds db.ini
    std::string IniPath() const { return m_appDir + "/db.ini"; }
    std::string LogDir() const { return m_appDir + "/log"; }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_pwd; }

    // Sets (or with an empty value, removes) one key of section [db] of
    // db.ini and releases the pool so that it reads the file again.
    void SetIni(const std::string& key, const std::string& value);

    // Direct access to the database, beside the code under test, over a
    // connection of its own (multi statements allowed).
    bool Exec(const std::string& sql);
    std::vector<std::vector<std::string>> Rows(const std::string& sql);
    // First column of the first row; "" for none or NULL.
    std::string Value(const std::string& sql);
    // Text of the last failure of Exec, Rows or Value.
    const std::string& LastError() const { return m_lastError; }

    // Log files: those under LogDir() and every log file this process has
    // open (the logger keeps writing to the folder it began in, which may be
    // an earlier TestDatabase's when several tests share a process). A
    // message of severity n lies in the files of n and every lower severity:
    // pick one with fileName, e.g. ".ZrDBPool_MySql.ERROR.log".
    // Every line that contains `text`, from files whose path contains fileName.
    std::vector<std::string> LogLines(const std::string& text,
                                      const std::string& fileName = "") const;
    // Whether any log file contains `text` anywhere.
    bool LogContains(const std::string& text) const;

    // A loopback port with no listener at the moment of the call.
    static int FreePort();
    // The project's source folder (for scripts/ and sql/).
    static std::string SourceDir();

private:
    bool Setup();
    bool Connect();
    bool LoadSql(const std::string& file);
    void WriteIni();

    bool m_ok = false;
    std::string m_error;
    std::string m_lastError;
    std::string m_name;
    std::string m_appDir;
    std::string m_host;
    int m_port = 0;
    std::string m_user;
    std::string m_pwd;
    std::vector<std::pair<std::string, std::string>> m_ini;
    bool m_hadAppDir = false;
    std::string m_oldAppDir;
    struct st_mysql* m_conn = nullptr;
};
