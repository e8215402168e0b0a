// Both programs against the database server named in db.ini: a server on
// another port serves the login and the frame; an unreachable server, a
// wrong password, an unknown host or a server that never answers end the
// start-up with one message naming the server and a non-zero status, and
// so does, for the viewer, a db.ini that names no archive database.
#include <fstream>
#include <functional>

#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"
#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelArchive/tests/support/ArchiveViewerTest.h"
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"
#include "testing/TestServer.h"
#include "testing/kit/SilentListener.h"

namespace {

// One program's start-up as main() runs it, without the event loop.
struct Program {
    // Used only to label failures; the lock name below is what the tests probe after a failed
    // start.
    const char* name;
    const char* lock;
    // InitInstance; the exit status and whether a frame came up.
    std::function<bool(int& exitCode, bool& frame)> start;
};

// The application is a local object, destroyed before the caller looks at the results or probes
// the instance lock. What the caller needs is therefore copied out through the two references
// first.
template <class App>
bool StartApp(int& exitCode, bool& frame)
{
    App app;
    const bool ok = app.InitInstance();
    exitCode = app.ExitCode();
    frame = app.GetMainWnd() != nullptr;
    if (frame) {
        // Answers the question raised by closing, which would otherwise wait for a user. This name
        // hides the outer ok only inside the block, so the return value is still that of
        // InitInstance.
        MessageBoxRecorder ok(IDOK);
        app.GetMainWnd()->close();
    }
    return ok;
}

// Each entry points to its own instantiation of StartApp, which gives two unrelated application
// classes one signature and lets the tests loop over them.
const Program kPrograms[] = {
    {"OrvelLab", COrvelLabApp::kInstanceName, StartApp<COrvelLabApp>},
    {"OrvelArchive", COrvelArchiveApp::kInstanceName, StartApp<COrvelArchiveApp>},
};

class StartDatabase : public ArchiveViewerTest {
protected:
    // Archive mode is kept in static state that outlives the application object, so a viewer that
    // got that far would leave it on for the next test.
    void TearDown() override
    {
        IC_ChromatogramMgr::bArchive = false;
        ZrUserRight::SetArchived(false);
        ArchiveViewerTest::TearDown();
    }
    // Logs in through the program's own login pane when it shows.
    static void AnswerLogin(const char* login, const char* pwd)
    {
        OnModal<ZrUserFullScreenLoginDlg>([login, pwd](ZrUserFullScreenLoginDlg* dlg) {
            ZrUserLoginDlg* pane = dlg->GetLoginPane();
            Type(pane, 1002, login);
            Type(pane, 1003, pwd);
            Click(pane, 1020);
        });
    }
};

TEST_F(StartDatabase, AServerThatCannotBeHadEndsTheStartWithOneMessageNamingItAndANonZeroStatus)
{
    // Must outlive both loops, as the last case of each program connects to its port.
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    const int freePort = TestDatabase::FreePort();
    struct Case {
        const char* what;
        std::string host;
        int port;
        std::string pwd;
        const char* reason;  // in the client library's text
    };
    // Each case departs from the working settings in one value only, so the reason reported can be
    // traced to it. The last reason lacks its first letter to match either "Lost" or "lost".
    const Case cases[] = {
        {"nothing listens", db.Host(), freePort, db.Password(), "Can't connect"},
        {"a wrong password", db.Host(), db.Port(), "not-" + db.Password(), "Access denied"},
        {"an unknown host", "no-such-host.invalid", db.Port(), db.Password(), "Unknown"},
        {"a server that never answers", db.Host(), silent.Port(), db.Password(), "ost connection"},
    };
    // Bounds the wait on the server that never answers, which is met once per program.
    db.SetIni("connectTimeout", "1");
    for (const Program& program : kPrograms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + ": " + c.what);
            // All three values are written every round, since the file keeps those of the previous
            // case: after the wrong password, the next case needs the right one back.
            db.SetIni("host", c.host);
            db.SetIni("port", std::to_string(c.port));
            db.SetIni("pwd", c.pwd);
            // The test's db.ini is written anew with [db] alone; the viewer
            // also needs its archive named.
            ZrTool::SetIniString("dbimport", "dbname", archive, db.IniPath());
            // The recorder gathers texts across starts; emptied here, its size counts this start
            // alone.
            boxes.texts.clear();
            // Both begin at the opposite of what is expected, so a start that failed to set them
            // would be noticed.
            int exitCode = 0;
            bool frame = true;
            EXPECT_FALSE(program.start(exitCode, frame));
            EXPECT_EQ(exitCode, ZrDBStartCheck::kExitNoDatabase);
            EXPECT_FALSE(frame);
            ASSERT_EQ(boxes.texts.size(), 1u) << "one message, no login";
            const QString text = boxes.texts[0];
            EXPECT_TRUE(text.contains(QString::fromStdString(c.host + ":" + std::to_string(c.port)))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
            EXPECT_FALSE(text.contains(QString::fromStdString(c.pwd))) << "the password is never shown";
            // The probe is a temporary that ends with this statement, so it does not itself stand
            // in the way of the next start.
            EXPECT_TRUE(ZrSingleInstance(program.lock).IsFirst()) << "the lock is given back";
        }
    }
    EXPECT_FALSE(IC_ChromatogramMgr::bArchive) << "the viewer stopped before its archive mode";
}

TEST_F(StartDatabase, TheViewerWithoutAnArchiveDatabaseSaysWhatIsMissingBeforeTheLogin)
{
    // db.ini as the working database's set-up leaves it: no [dbimport].
    {
        std::ifstream in(db.IniPath());
        std::string kept, line;
        bool skip = false;
        // Every section header sets skip afresh, and the header line itself follows the new value.
        // From [db], host=a, [dbimport], dbname=b only the first two lines are kept, and a section
        // after [dbimport] would be kept again.
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[')
                skip = line == "[dbimport]";
            if (!skip)
                kept += line + "\n";
        }
        in.close();
        // The temporary stream is flushed and closed at the end of this statement, so the check
        // below reads the finished file.
        std::ofstream(db.IniPath()) << kept;
    }
    {
        // Confirms the starting point: only the archive section is gone while [db] remains, so the
        // refusal cannot come from missing server settings.
        ZrIniFile ini;
        ASSERT_TRUE(ini.Load(db.IniPath()));
        ASSERT_TRUE(ini.GetSection("dbimport").empty());
        ASSERT_FALSE(ini.GetSection("db").empty());
    }
    bool asked = false;
    // If the login did appear, closing it lets the start return and the test fail on asked instead
    // of hanging.
    OnModal<ZrUserFullScreenLoginDlg>([&asked](ZrUserFullScreenLoginDlg* dlg) {
        asked = true;
        dlg->close();
    });
    boxes.texts.clear();
    int exitCode = 0;
    bool frame = true;
    EXPECT_FALSE(StartApp<COrvelArchiveApp>(exitCode, frame));
    EXPECT_EQ(exitCode, ZrDBStartCheck::kExitNoDatabase);
    EXPECT_FALSE(frame);
    EXPECT_FALSE(asked) << "no login without an archive";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].contains("[dbimport]")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(db.IniPath()))) << boxes.texts[0].toStdString();
    EXPECT_FALSE(IC_ChromatogramMgr::bArchive);
    EXPECT_TRUE(ZrSingleInstance(COrvelArchiveApp::kInstanceName).IsFirst());
}

TEST_F(StartDatabase, BothProgramsLogInAndOpenTheirFramesOnAServerOnAnotherPort)
{
    TestServer remote;
    ASSERT_TRUE(remote.Ok()) << remote.Error();
    ASSERT_TRUE(remote.Load()) << remote.Output();
    const std::string remoteIni = remote.AppDir() + "/db.ini";
    const int port = ZrTool::GetIniInt("db", "port", "0", remoteIni);
    // The port must differ from the test server's and from MySQL's default, or a program that
    // ignored the port in db.ini could still connect and pass.
    ASSERT_NE(port, db.Port());
    ASSERT_NE(port, 3306);
    // The same five values go into [db] and [dbimport], so the other server provides both the
    // working and the archive database.
    for (const char* key : {"host", "port", "dbname", "name", "pwd"}) {
        const std::string value = ZrTool::GetIniString("db", key, "", remoteIni);
        db.SetIni(key, value);
        ZrTool::SetIniString("dbimport", key, value, db.IniPath());
    }
    // Read again only once all five keys are written, so that no mix of old and new settings is
    // picked up.
    ZrDBToolImport::GetInstance().ReadInfo();
    ASSERT_GT(StoreUser("remote-chem", "Remote-Pw-42", ROLE_OPERATOR), 0);
    // Counts login records through the pool. A query without rows yields "?", which can never
    // equal the expected number.
    auto logins = [] {
        std::vector<ZrQueryResult> rows;
        ZrDBPool_MySql::GetInstance().Query("select count(*) as n from tb_useroperate where Content = '登录'",
                                            rows);
        return rows.empty() ? std::string("?") : rows[0].GetValue("n");
    };

    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        boxes.texts.clear();
        // Armed anew for each program, ahead of its start.
        AnswerLogin("remote-chem", "Remote-Pw-42");
        int exitCode = -1;
        bool frame = false;
        EXPECT_TRUE(program.start(exitCode, frame));
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(frame);
    }
    // One login per program makes two; the query below then shows that the account is absent from
    // the test run's own server.
    EXPECT_EQ(logins(), "2") << "both logins were written to the other server";
    EXPECT_EQ(db.Value("select count(*) from tb_user where UserName = 'remote-chem'"), "0")
        << "nothing reached the server of the test run";
}

}  // namespace
