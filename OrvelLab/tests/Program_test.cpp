// The built program itself on a private X server, application folder and
// database: it shows its login first, refuses a second copy, opens its
// frame after the login and ends cleanly with status 0 when closed.
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "OrvelLab/tests/support/XDisplay.h"
#include "ZrUser/tests/support/UserDbTest.h"

namespace {

class Program : public UserDbTest {
protected:
    void SetUp() override
    {
        UserDbTest::SetUp();
        home = QString::fromStdString(db.AppDir()) + "/home";
        for (const char* sub : {"", "/run", "/config", "/state"})
            mkdir((home + sub).toLocal8Bit().constData(), 0700);
    }

    // The program's environment: its application folder and database, the
    // display, and the user's folders of the test.
    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEL_APP_DIR", QString::fromStdString(db.AppDir()));
        env.insert("DISPLAY", x.Name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_STATE_HOME", home + "/state");
        return env;
    }
    void Start(QProcess& program) const
    {
        program.setProcessEnvironment(Env());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(ORVEL_TEST_BIN_DIR "/OrvelLab", QStringList());
    }
    // Polls for up to 30 s.
    template <class Pred>
    static bool WaitFor(Pred pred)
    {
        for (int i = 0; i < 600 && !pred(); ++i)
            QThread::msleep(50);
        return pred();
    }
    // Gives the window the keyboard, then runs xdotool with args.
    void Keys(const QString& window, const QStringList& args) const
    {
        x.Tool({"windowfocus", "--sync", window});
        QThread::msleep(300);
        x.Tool(args);
    }
    // Presses Enter (its default button) in a message box until its
    // program has ended; a box that has only just appeared may miss a key.
    bool Answer(const QString& box, QProcess& program) const
    {
        for (int i = 0; i < 10; ++i) {
            QThread::msleep(300);
            Keys(box, {"key", "Return"});
            if (program.waitForFinished(3000))
                return true;
        }
        return false;
    }
    // Visible windows of the process with a title (the toolkit keeps an
    // untitled one of its own).
    QStringList Titled(qint64 pid) const
    {
        QStringList out;
        for (const QString& w : x.Windows(pid))
            if (!x.WindowName(w).isEmpty())
                out << w;
        return out;
    }
    std::string Count(const std::string& content)
    {
        return db.Value("select count(*) from tb_useroperate where Content = '" + content + "'");
    }

    XDisplay x;
    QString home;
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
