// Renaming the outside workstation's data files, on a temp folder that
// stands in for the workstation's program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/HW/HWTool.h"
#include "ZrUI/HW/SetHWPathDlg.h"
#include "testing/kit/LocalTime.h"
#include <QLineEdit>
#include <QPushButton>

namespace {

// HWTool is one shared instance that outlives each test, so the fixture gives it a fresh temp
// folder and restores what it changed. ChangeName with a ChangeNameInfo runs the rename on the
// test's own thread and returns the outcome, so most tests need no waiting.
class HWToolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(home.isValid());
        // Must be set before SetHWPath, because the settings file setinfo.ini is looked up in this
        // folder.
        setenv("ORVEL_APP_DIR", home.path().toUtf8().constData(), 1);
        hwDir = home.filePath("hw");
        ASSERT_TRUE(QDir().mkpath(hwDir));
        Touch(hwDir + "/HW.exe");
        tool().SetHWPath(true, hwDir + "/HW.exe");
        tool().Stop();   // requests are run by hand below
        // Shortened for the tests; TearDown puts 5000 back because the instance is shared.
        tool().m_nRetryWaitMs = 1;
    }
    void TearDown() override
    {
        // Stop comes first so that no rename thread is still running when the wait changes and
        // when home deletes its folder.
        tool().Stop();
        tool().m_nRetryWaitMs = 5000;
    }
    static HWTool& tool() { return HWTool::GetInstance(); }
    static void Touch(const QString& path, const QByteArray& bytes = QByteArray("data"))
    {
        // WriteOnly truncates, so touching an existing file replaces its content. The destructor
        // closes the file at the end of the call, before a rename is tried.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The workstation's report in its own code page.
    void WriteReport(const std::string& dataPath, const char* file = "HWReport_A.txt")
    {
        // The data path stands between its label and the line end, with other lines around it, so
        // it has to be cut out of a larger text.
        const std::string text = "信号：A\r\n打开的谱图文件：" + dataPath + "\r\n采集时间：20 min\r\n";
        const std::string gbk = ZrTool::StringToGBK(text);
        Touch(hwDir + "/" + file, QByteArray(gbk.data(), static_cast<int>(gbk.size())));
    }
    // The defaults, channel 1 and 20 minutes, go with WriteReport's default file HWReport_A.txt; a
    // channel 2 request needs HWReport_B.txt.
    ChangeNameInfo Request(const std::string& name, std::int64_t time, int runTime = 20, int channel = 1)
    {
        ChangeNameInfo info;
        info.channel = channel;
        info.runTime = runTime;
        info.name = name;
        info.time = time;
        return info;
    }
    QString Data(const QString& name) const { return hwDir + "/" + name; }

    QTemporaryDir home;
    QString hwDir;
};

TEST(HWToolSettings, PathAndSwitchLiveInSetinfoIni)
{
    QTemporaryDir home;
    setenv("ORVEL_APP_DIR", home.path().toUtf8().constData(), 1);
    HWTool& tool = HWTool::GetInstance();
    const std::string ini = home.filePath("setinfo.ini").toStdString();
    // These defaults can be checked only before the first SetIniString below creates the file.
    EXPECT_FALSE(tool.BeSetHWPath());   // no file
    EXPECT_EQ(tool.GetHWPath(), QStringLiteral("C:\\HW\\program\\HW.exe"));
    // Just "1" switches the path on; another number such as "2" counts as off.
    ZrTool::SetIniString("HWPath", "bSet", "2", ini);
    EXPECT_FALSE(tool.BeSetHWPath());
    ZrTool::SetIniString("HWPath", "bSet", "1", ini);
    EXPECT_TRUE(tool.BeSetHWPath());

    const QString path = home.filePath("Work Station/程序/HW.exe");
    tool.SetHWPath(true, path);
    EXPECT_EQ(tool.GetHWPath(), path);
    EXPECT_EQ(ZrTool::GetIniString("HWPath", "bSet", "", ini), "1");
    // Switching off leaves the stored path alone: the path passed here is dropped, and the earlier
    // one is still returned.
    tool.SetHWPath(false, QStringLiteral("/elsewhere/HW.exe"));
    EXPECT_FALSE(tool.BeSetHWPath());
    EXPECT_EQ(tool.GetHWPath(), path);
    // Reads the raw bytes, which shows that the path, with its space and Chinese characters, is
    // stored as UTF-8.
    std::ifstream in(ini);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find(path.toStdString()), std::string::npos);
    EXPECT_EQ(content.find("/elsewhere"), std::string::npos);
}

TEST(HWToolReportPath, OnlyTheProgramFileNameIsReplaced)
{
    struct Case { const char* program; int channel; const char* report; };
    // Channel 2 gives report B, while 1 and 3 give A. The program name matches in either case, and
    // only as the last part of the path, so a folder called hw.exe stays.
    const Case cases[] = {
        {"D:\\Tools\\hw.exe", 2, "D:\\Tools\\HWReport_B.txt"},
        {"/opt/Work/HW.EXE", 1, "/opt/Work/HWReport_A.txt"},   // the folder keeps its case
        {"/opt/hw.exe/HW.exe", 3, "/opt/hw.exe/HWReport_A.txt"},
        {"/opt/hw/program.exe", 2, "/opt/hw/program.exe"},      // another program: unchanged
        {"HW.exe", 2, "HWReport_B.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HWTool::GetReportPath(c.program, c.channel), c.report) << c.program;
}

TEST_F(HWToolFixture, OpenDataFileOfTheRunGetsTheSampleName)
{
    Touch(Data("abc(20220125 14-30-05).hw"));
    // D:\Data is not a folder of the test system, so the file is found by its name next to HW.exe
    // in hwDir.
    WriteReport("D:\\Data\\abc(20220125 14-30-05).hw");
    // The run may last until 14:30:05 + 20 min + 10 s = 14:50:15, so a request at 14:50:00 still
    // belongs to it. The name before the bracket changes and the time stamp stays.
    EXPECT_TRUE(tool().ChangeName(Request("S1", LocalTimeOf(2022, 1, 25, 14, 50, 0))));
    EXPECT_FALSE(QFile::exists(Data("abc(20220125 14-30-05).hw")));
    EXPECT_TRUE(QFile::exists(Data("S1(20220125 14-30-05).hw")));
}

TEST_F(HWToolFixture, AnOlderDataFileIsNotRenamedAndTheRequestFails)
{
    Touch(Data("abc(20220125 14-30-05).hw"));
    WriteReport("D:\\Data\\abc(20220125 14-30-05).hw");
    // 14:30:05 + 20 min + 10 s = 14:50:15, before the request.
    EXPECT_FALSE(tool().ChangeName(Request("S1", LocalTimeOf(2022, 1, 25, 14, 50, 20))));
    EXPECT_TRUE(QFile::exists(Data("abc(20220125 14-30-05).hw")));
    EXPECT_FALSE(QFile::exists(Data("S1(20220125 14-30-05).hw")));
}

TEST_F(HWToolFixture, UpperCaseExtensionAndChannelTwoReport)
{
    Touch(Data("run(20230301 08-00-00).HW"));
    WriteReport("E:\\x\\run(20230301 08-00-00).HW", "HWReport_B.txt");
    // The limit is 08:00:00 + 10 min + 10 s = 08:10:10, so 08:05:00 fits. The extension keeps its
    // upper case.
    EXPECT_TRUE(tool().ChangeName(Request("Sample 7", LocalTimeOf(2023, 3, 1, 8, 5, 0), 10, 2)));
    EXPECT_TRUE(QFile::exists(Data("Sample 7(20230301 08-00-00).HW")));
}

TEST_F(HWToolFixture, AReportedPathOfThisSystemIsUsedAsItIs)
{
    const QString dataDir = home.filePath("Data Files");
    ASSERT_TRUE(QDir().mkpath(dataDir));
    Touch(dataDir + "/abc(20220125 14-30-05).hw");
    // This path exists here, so the file is renamed in its own folder and not looked for in hwDir.
    WriteReport((dataDir + "/abc(20220125 14-30-05).hw").toStdString());
    EXPECT_TRUE(tool().ChangeName(Request("S1", LocalTimeOf(2022, 1, 25, 14, 40, 0))));
    EXPECT_TRUE(QFile::exists(dataDir + "/S1(20220125 14-30-05).hw"));
}

TEST_F(HWToolFixture, SampleNamesCannotMoveTheFileOutOfItsFolder)
{
    struct Case { const char* name; const char* result; };
    // The part after the last slash or backslash becomes the new name.
    const Case cases[] = {
        {"../../evil", "evil(20220125 14-30-05).hw"},
        {"sub/S2", "S2(20220125 14-30-05).hw"},
        {"..\\..\\S3", "S3(20220125 14-30-05).hw"},
        {"/etc/S4", "S4(20220125 14-30-05).hw"},
    };
    for (const Case& c : cases) {
        // The previous pass renamed the source file away, so it is created again.
        Touch(Data("abc(20220125 14-30-05).hw"));
        WriteReport("D:\\Data\\abc(20220125 14-30-05).hw");
        EXPECT_TRUE(tool().ChangeName(Request(c.name, LocalTimeOf(2022, 1, 25, 14, 40, 0)))) << c.name;
        EXPECT_TRUE(QFile::exists(Data(c.result))) << c.name;
    }
    // hwDir lies directly in home, so a file moved up one level would show here.
    EXPECT_TRUE(QDir(home.path()).entryList({"*.hw"}, QDir::Files).isEmpty());   // nothing landed above

    // A name whose last part is empty, "." or ".." is refused; "a/.." comes down to "..". The
    // report of the last pass above is still in place.
    for (const char* bad : {"..", ".", "a/..", ""}) {
        Touch(Data("abc(20220125 14-30-05).hw"));
        EXPECT_FALSE(tool().ChangeName(Request(bad, LocalTimeOf(2022, 1, 25, 14, 40, 0)))) << bad;
        EXPECT_TRUE(QFile::exists(Data("abc(20220125 14-30-05).hw"))) << bad;
    }
}

TEST_F(HWToolFixture, AnExistingFileOfTheNewNameIsNotOverwritten)
{
    // Different contents show afterwards which file holds the name.
    Touch(Data("abc(20220125 14-30-05).hw"), "new run");
    Touch(Data("S1(20220125 14-30-05).hw"), "earlier run");
    WriteReport("D:\\Data\\abc(20220125 14-30-05).hw");
    EXPECT_FALSE(tool().ChangeName(Request("S1", LocalTimeOf(2022, 1, 25, 14, 40, 0))));
    QFile kept(Data("S1(20220125 14-30-05).hw"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier run"));
    EXPECT_TRUE(QFile::exists(Data("abc(20220125 14-30-05).hw")));
}

TEST_F(HWToolFixture, ReportsThatNameNoUsableDataFileFail)
{
    // Within the 14:50:15 limit of a 14:30:05 run, so the request is not too old.
    const std::int64_t t = LocalTimeOf(2022, 1, 25, 14, 40, 0);
    // No report at all.
    EXPECT_FALSE(tool().ChangeName(Request("S1", t)));
    struct Case { const char* text; };
    const Case cases[] = {
        {"打开的谱图文件：D:\\Data\\abc(20220125 14-30-05).txt"},   // no ".hw"
        {"D:\\Data\\abc(20220125 14-30-05).hw"},                    // no label
        {"打开的谱图文件：D:\\Data\\abc(2022012 14-30-05).hw"},     // short time stamp
        {"打开的谱图文件：D:\\Data\\abc(20221325 14-30-05).hw"},    // month 13
        {"打开的谱图文件：D:\\Data\\abc(20220125 24-30-05).hw"},    // hour 24
        {"打开的谱图文件：D:\\Da(ta\\abc.hw"},                       // no time part in the name
    };
    for (const Case& c : cases) {
        const std::string gbk = ZrTool::StringToGBK(c.text);
        Touch(hwDir + "/HWReport_A.txt", QByteArray(gbk.data(), static_cast<int>(gbk.size())));
        EXPECT_FALSE(tool().ChangeName(Request("S1", t))) << c.text;
    }
}

TEST_F(HWToolFixture, QueuedRequestsAreRunByTheRenameThread)
{
    Touch(Data("abc(20220125 14-30-05).hw"));
    WriteReport("D:\\Data\\abc(20220125 14-30-05).hw");
    // This overload queues the request instead of running it. SetUp stopped the thread, so the
    // request is sure to be still waiting in the next checks.
    EXPECT_TRUE(tool().ChangeName(1, 20, "Queued", LocalTimeOf(2022, 1, 25, 14, 40, 0)));
    EXPECT_FALSE(tool().BeCanStop());
    ChangeNameInfo peek;
    // Reads the waiting request without removing it; the thread still finds it later.
    ASSERT_TRUE(tool().GetChangeName(peek));
    EXPECT_EQ(peek.name, "Queued");
    tool().StartThread();
    // Waits at most about 1000 x 10 ms = 10 s, so a stuck thread fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 1000 && !tool().BeCanStop(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(tool().BeCanStop());
    tool().Stop();
    EXPECT_TRUE(QFile::exists(Data("Queued(20220125 14-30-05).hw")));
}

TEST(SetHWPathDlg, ChangeButtonTakesTheEditedPath)
{
    SetHWPathDlg dlg(QStringLiteral("/opt/hw/HW.exe"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("设置千谱工作站路径"));
    // The widgets are found by object name, so "2002" and "2001" must stay the names of the edit
    // and the button.
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("2002"));
    auto* change = dlg.findChild<QPushButton*>(QStringLiteral("2001"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("/opt/hw/HW.exe"));
    EXPECT_EQ(change->text(), QStringLiteral("更改"));
    edit->setText(QStringLiteral("/srv/千谱/HW.exe"));
    // The click works without showing the dialog or running exec(); it stores the edited text in
    // m_strPath and accepts.
    change->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strPath, QStringLiteral("/srv/千谱/HW.exe"));
}

}  // namespace
