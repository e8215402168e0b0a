// The built viewer itself on a private X server, application folder and
// databases: it asks for a login first, opens its frame after it and ends
// cleanly with status 0 when closed, its login and logout recorded.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "OrvelLab/tests/support/ProgramTest.h"
#include "ZrCDS/tests/support/ArchiveDatabase.h"

namespace {

// db, x and home come from the base fixture; this class adds only the archive database the viewer
// needs beside the working one.
class Program : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // TearDown builds its drop statement from this same field, so a database named t1 is
        // paired with t1_arc at both ends.
        archive = db.Name() + "_arc";
        ASSERT_TRUE(MakeArchiveDatabase(db, archive)) << db.LastError();
    }
    // The archive is dropped through db, hence before the base class tears down. The "if exists"
    // lets this pass when SetUp stopped before the archive was made.
    void TearDown() override
    {
        db.Exec("drop database if exists `" + archive + "`");
        ProgramTest::TearDown();
    }
    void Start(QProcess& program) const { StartProgram(program, "OrvelArchive"); }

    std::string archive;
};

TEST_F(Program, AsksForALoginOpensItsFrameAndClosesWithStatusZero)
{
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
    ASSERT_GT(StoreUser("chem", "chempass42", ROLE_OPERATOR, "Chem Lab"), 0);

    QProcess program;
    Start(program);
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();

    // The login pane, alone.
    ASSERT_TRUE(WaitFor([&] { return !Titled(pid).isEmpty(); }));
    // Gives further windows time to appear: the list taken next is what the frame is later told
    // apart from.
    QThread::msleep(1000);
    const QStringList login = Titled(pid);
    QString pane;
    for (const QString& w : login)
        if (x.WindowName(w) == "OrvelArchive")
            pane = w;
    ASSERT_FALSE(pane.isEmpty());
    // The edits lie at these dialog units of the 742 x 385 pane.
    const QString geometry = x.Tool({"getwindowgeometry", pane}).section("Geometry:", 1).trimmed();
    // Pixels per dialog unit. A pane of 1484 x 770 gives 2 for both, so the edit at 536, 157 is
    // clicked at pixel 1072, 314.
    const double sx = geometry.section('x', 0, 0).toDouble() / 742, sy = geometry.section('x', 1, 1).toDouble() / 385;
    // The text is typed without naming a window, so it goes wherever the focus is; the click and
    // the pause after it must come first.
    auto typeAt = [&](int dluX, int dluY, const char* text) {
        x.Tool({"mousemove", "--window", pane, QString::number(int(dluX * sx)), QString::number(int(dluY * sy)),
                "click", "1"});
        QThread::msleep(300);
        x.Tool({"type", "--delay", "40", text});
        QThread::msleep(200);
    };
    Keys(pane, {"key", "shift"});
    typeAt(536, 157, "chem");
    typeAt(536, 187, "chempass42");
    x.Tool({"key", "Return"});
    // The row in the database, not a change on screen, is the sign that the login went through.
    ASSERT_TRUE(WaitFor([&] { return Count("登录") == "1"; })) << "logged in";

    QString frameWindow;
    // The frame has the same title as the login pane, so only its absence from the earlier list
    // identifies it.
    ASSERT_TRUE(WaitFor([&] {
        for (const QString& w : x.Windows(pid))
            if (!login.contains(w) && x.WindowName(w) == "OrvelArchive")
                frameWindow = w;
        return !frameWindow.isEmpty();
    }));

    ASSERT_TRUE(x.AskToClose(frameWindow));
    QString question;
    ASSERT_TRUE(WaitFor([&] {
        // Whatever titled window is not the frame is taken for the question.
        for (const QString& w : Titled(pid))
            if (w != frameWindow)
                question = w;
        return !question.isEmpty();
    })) << "确定关闭程序？";
    ASSERT_TRUE(Answer(question, program)) << "the program ends when its question is answered";
    // An exit code means something only after a normal exit, so both are checked.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(Count("登录"), "1");
    EXPECT_EQ(Count("退出登录"), "1") << "closing ends the login";
    EXPECT_TRUE(QFile::exists(home + "/config/Local AppWizard-Generated Applications/OrvelArchive.ini"));
}

}  // namespace
