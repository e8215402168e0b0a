#pragma once
// A built program itself on a private X server, application folder and
// database: its environment, its start and the ways the tests drive and
// watch its windows.
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "OrvelLab/tests/support/XDisplay.h"
#include "ZrUser/tests/support/UserDbTest.h"
#include "testing/kit/Folders.h"

class ProgramTest : public UserDbTest {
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
    // Starts the built program of that name in this environment.
    void StartProgram(QProcess& program, const QString& name) const
    {
        program.setProcessEnvironment(Env());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromStdString(testkit::BinDir() + "/") + name, QStringList());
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
