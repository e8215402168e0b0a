// The built programs themselves on the offscreen platform with a private
// application and settings folder: each starts its frame with the tabs of
// its sequences and, asked to end, closes it and ends with status 0.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include "testing/kit/TempAppFolder.h"
#include "testing/kit/Folders.h"

namespace {
// The text of every log file of the folder.
QString Logs(const QString& folder)
{
    QString text;
    QDirIterator it(folder + "/log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 600 && !pred(); ++i)
        QThread::msleep(50);
    return pred();
}
} // namespace

TEST(ASProgram, StartsItsFrameAndEndsWithStatusZeroWhenAskedToEnd)
{
    struct Case {
        const char* program;
        const char* title;
        const char* settings;   // "setinfo.ini"
        QStringList tabs;
    };
    const Case cases[] = {
        {"ZrAutoSamplerK8", "ZrAutoSamplerK8", "", {"序列A"}},
        {"ZrAutoSamplerK4", "ZrAutoSamplerK4X", "", {"序列"}},
        {"ZrAutoSamplerK4", "ZrAutoSamplerK4X", "[Valve]\nValve=10\n[COM]\nPort=3\n", {"序列A", "序列B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.settings);
        TempAppFolder app("orvel-as-program");
        if (*c.settings)
            app.WriteFile("setinfo.ini", c.settings);
        const QString folder = QString::fromStdString(app.Path());
        const QString home = folder + "/home";
        QDir().mkpath(home + "/config");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEL_APP_DIR", folder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_RUNTIME_DIR", home + "/run");

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromStdString(testkit::BinDir() + "/") + c.program, QStringList());
        ASSERT_TRUE(program.waitForStarted());
        const QString started = QString::fromUtf8(c.title) + QStringLiteral(" 已启动");
        ASSERT_TRUE(WaitFor([&] { return Logs(folder).contains(started); })) << "the frame is up";
        QStringList tabs;
        static const QRegularExpression opened(QStringLiteral("序列窗口 (\\S+)"));
        for (auto it = opened.globalMatch(Logs(folder)); it.hasNext();)
            tabs << it.next().captured(1);
        EXPECT_EQ(tabs, c.tabs);

        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program ends";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // It ended through its frame's close, which keeps the layout.
        QSettings layout(home + "/config/Local AppWizard-Generated Applications/" + c.title + ".conf",
                         QSettings::IniFormat);
        EXPECT_TRUE(layout.contains("CommandBars"));
    }
}
