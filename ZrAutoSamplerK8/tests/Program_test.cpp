// The built programs themselves on the offscreen platform with a private
// application and settings folder: each starts its frame with the tabs of
// its sequences, removes what writes cut short left of its files and,
// asked to end, closes it and ends with status 0. Started from where the
// build puts them, each keeps its files in its own program folder.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "testing/kit/TempAppFolder.h"
#include "testing/kit/Folders.h"

namespace {
// The size of every log file of the folder.
std::map<QString, qint64> LogSizes(const QString& folder)
{
    std::map<QString, qint64> sizes;
    QDirIterator it(folder + "/log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sizes[path] = QFileInfo(path).size();
    }
    return sizes;
}

// The text of every log file of the folder, from the sizes given on.
QString Logs(const QString& folder, const std::map<QString, qint64>& since = {})
{
    QString text;
    for (const auto& [path, size] : LogSizes(folder)) {
        QFile file(path);
        const auto old = since.find(path);
        if (file.open(QIODevice::ReadOnly) && file.seek(old == since.end() ? 0 : old->second))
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

// Where the build puts the program.
QString ProgramFile(const QString& program)
{
    return QString::fromStdString(testkit::BinDir()) + "/" + program + "/" + program;
}

// A home of its own for a started program: settings and run-time folders.
QProcessEnvironment ProgramEnvironment(const QString& home)
{
    QDir().mkpath(home + "/config");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    return env;
}

// The sequence tabs the program's log names once its frame is up (its log
// lies in logs), after which it is asked to end.
QStringList StartAndEnd(const QString& program, const QProcessEnvironment& env, const QString& logs,
                        const QString& title)
{
    const std::map<QString, qint64> before = LogSizes(logs);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(ProgramFile(program), QStringList());
    EXPECT_TRUE(process.waitForStarted());
    const QString started = title + QStringLiteral(" 已启动");
    EXPECT_TRUE(WaitFor([&] { return Logs(logs, before).contains(started); })) << "the frame is up";
    QStringList tabs;
    static const QRegularExpression opened(QStringLiteral("序列窗口 (\\S+)"));
    for (auto it = opened.globalMatch(Logs(logs, before)); it.hasNext();)
        tabs << it.next().captured(1);
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(30000)) << "the program ends";
    EXPECT_EQ(process.exitCode(), 0);
    return tabs;
}

// Leftovers of writes cut short: of a process gone (removed at start), of
// this running test (kept: its write may be under way) and a file of
// another name (kept).
const char* const kGone[] = {"ZrMed.json.tmp99999999.3", "seqrealtime_1.json.tmp99999999.0", "setinfo.ini.tmp99999998.1",
                             "seq/mine.json.tmp99999999.2"};
QStringList Kept()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    return {"seqrealtime_1.json.tmp" + pid + ".0", "notes.tmp99999999.0", "seq/mine.json"};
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
        QDir().mkpath(folder + "/seq");
        for (const QString& name : Kept() + QStringList(std::begin(kGone), std::end(kGone)))
            app.WriteFile(name.toStdString(), "{");
        const QString home = folder + "/home";
        QProcessEnvironment env = ProgramEnvironment(home);
        env.insert("ORVEL_APP_DIR", folder);

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(ProgramFile(c.program), QStringList());
        ASSERT_TRUE(program.waitForStarted());
        const QString started = QString::fromUtf8(c.title) + QStringLiteral(" 已启动");
        ASSERT_TRUE(WaitFor([&] { return Logs(folder).contains(started); })) << "the frame is up";
        QStringList tabs;
        static const QRegularExpression opened(QStringLiteral("序列窗口 (\\S+)"));
        for (auto it = opened.globalMatch(Logs(folder)); it.hasNext();)
            tabs << it.next().captured(1);
        EXPECT_EQ(tabs, c.tabs);
        for (const char* name : kGone)
            EXPECT_FALSE(QFile::exists(folder + "/" + name)) << name;
        for (const QString& name : Kept())
            EXPECT_TRUE(QFile::exists(folder + "/" + name)) << name.toStdString();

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

// Both programs started from where the build puts them, without a chosen
// application folder: each reads and cleans its own folder only. The
// ASK4 program opens two sequences only for the ten-port valve of its own
// "setinfo.ini", never for the one in the ASK8 program's folder.
TEST(ASProgram, EachProgramKeepsItsFilesInAFolderOfItsOwn)
{
    const QString k8 = QFileInfo(ProgramFile("ZrAutoSamplerK8")).absolutePath();
    const QString k4 = QFileInfo(ProgramFile("ZrAutoSamplerK4")).absolutePath();
    ASSERT_NE(k8, k4);
    // Files of the build's program folders are put back afterwards.
    struct Kept {
        QString path;
        QByteArray bytes;
        bool existed;
    };
    std::vector<Kept> kept;
    for (const QString& folder : {k8, k4}) {
        QFile file(folder + "/setinfo.ini");
        const bool existed = file.open(QIODevice::ReadOnly);
        kept.push_back({folder + "/setinfo.ini", existed ? file.readAll() : QByteArray(), existed});
    }
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    };
    const QString leftover = "/seqrealtime_1.json.tmp99999999.0";
    write(k8 + "/setinfo.ini", "[Valve]\nValve=10\n");
    QFile::remove(k4 + "/setinfo.ini");
    write(k8 + leftover, "{");
    write(k4 + leftover, "{");

    TempAppFolder home("orvel-as-home");
    QProcessEnvironment env = ProgramEnvironment(QString::fromStdString(home.Path()));
    env.remove("ORVEL_APP_DIR");
    const struct {
        const char* program;
        const char* title;
        std::function<void()> before;
        QStringList tabs;
        bool k8Leftover, k4Leftover; // still there after the start
    } steps[] = {
        {"ZrAutoSamplerK4", "ZrAutoSamplerK4X", [] {}, {"序列"}, true, false},
        {"ZrAutoSamplerK4", "ZrAutoSamplerK4X", [&] { write(k4 + "/setinfo.ini", "[Valve]\nValve=10\n"); },
         {"序列A", "序列B"}, true, false},
        {"ZrAutoSamplerK8", "ZrAutoSamplerK8", [] {}, {"序列A"}, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.program + std::string(" ") + step.tabs.join(",").toStdString());
        step.before();
        const QString folder = step.program == std::string("ZrAutoSamplerK8") ? k8 : k4;
        EXPECT_EQ(StartAndEnd(step.program, env, folder, step.title), step.tabs);
        EXPECT_EQ(QFile::exists(k8 + leftover), step.k8Leftover);
        EXPECT_EQ(QFile::exists(k4 + leftover), step.k4Leftover);
    }
    for (const Kept& k : kept) {
        QFile::remove(k.path);
        if (k.existed)
            write(k.path, k.bytes);
    }
    QFile::remove(k8 + leftover);
    QFile::remove(k4 + leftover);
}
