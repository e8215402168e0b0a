// The built program itself on a private X server, application folder and
// database: it shows its login first, refuses a second copy, opens its
// frame after the login and ends cleanly with status 0 when closed.
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "OrvelLab/tests/support/ProgramTest.h"

namespace {

class Program : public ProgramTest {
protected:
    void Start(QProcess& program) const { StartProgram(program, "OrvelLab"); }
};

TEST_F(Program, ShowsItsLoginLogsInRefusesASecondCopyAndClosesWithStatusZero)
{
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
    ASSERT_GT(StoreUser("chem", "chempass42", ROLE_OPERATOR, "Chem Lab"), 0);

    QProcess program;
    Start(program);
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();

    // The login, alone.
    ASSERT_TRUE(WaitFor([&] { return !Titled(pid).isEmpty(); }));
    QThread::msleep(1000);
    const QStringList login = Titled(pid);
    QThread::msleep(500);
    EXPECT_EQ(Titled(pid), login) << "no other window while the login waits";
    EXPECT_EQ(Count("登录"), "0");
    // Its login pane, the window titled with the program's name.
    QString pane;
    for (const QString& w : login)
        if (x.WindowName(w) == "OrvelLab")
            pane = w;
    ASSERT_FALSE(pane.isEmpty());

    // Click each edit (laid out in dialog units of the 742 x 385 pane) and
    // type into it; then Enter.
    const QString geometry = x.Tool({"getwindowgeometry", pane}).section("Geometry:", 1).trimmed();
    const double sx = geometry.section('x', 0, 0).toDouble() / 742, sy = geometry.section('x', 1, 1).toDouble() / 385;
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
    ASSERT_TRUE(WaitFor([&] { return Count("登录") == "1"; })) << "logged in";

    // The frame, titled with the program's name.
    QString frameWindow;
    ASSERT_TRUE(WaitFor([&] {
        for (const QString& w : x.Windows(pid))
            if (!login.contains(w) && x.WindowName(w) == "OrvelLab")
                frameWindow = w;
        return !frameWindow.isEmpty();
    }));
    for (const QString& w : login)
        EXPECT_FALSE(Titled(pid).contains(w)) << "the login has closed";

    // A second copy tells the user and ends with 0; the first runs on.
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForStarted());
    QString box;
    ASSERT_TRUE(WaitFor([&] {
        const QStringList shown = Titled(second.processId());
        box = shown.isEmpty() ? QString() : shown.front();
        return !box.isEmpty();
    })) << "the second copy's message";
    ASSERT_TRUE(Answer(box, second)) << "the second copy ends when its message is answered";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(program.state(), QProcess::Running);

    // Closed as a window manager asks: the question, OK, a clean end.
    ASSERT_TRUE(x.AskToClose(frameWindow));
    QString question;
    ASSERT_TRUE(WaitFor([&] {
        for (const QString& w : Titled(pid))
            if (w != frameWindow)
                question = w;
        return !question.isEmpty();
    })) << "确定关闭程序？";
    ASSERT_TRUE(Answer(question, program)) << "the program ends when its question is answered";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(Count("退出登录"), "1");
    // The pane layout was kept in the user's profile.
    EXPECT_TRUE(QFile::exists(home + "/config/Local AppWizard-Generated Applications/OrvelLab.ini"));
}

}  // namespace
