// The commands of the system tab, the user drop-down and the looks on the
// real main frame: enabled by rights for an administrator, a user without
// rights and an analyst, and what each opens or does.
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <utility>
#include <fstream>

#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabTheme.h"
#include "OrvelLab/tests/support/FailureReports.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "testing/kit/Folders.h"

namespace {

enum Who { ADMIN, NO_RIGHTS, ANALYST };

class SystemCommands : public LabFrameTest {
protected:
    // Logs the user in and opens a new frame for him. The user without
    // rights has a role whose every mask is 0; the analyst may only view
    // projects.
    void StartAs(Who who)
    {
        if (frame) {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
        static int n = 0;
        const std::string login = "user" + std::to_string(++n);
        if (who == ADMIN) {
            LogInRole(ROLE_ADMIN, login);
        } else {
            const int role = who == NO_RIGHTS ? ROLE_USER1 : ROLE_OPERATOR;
            for (int module = 0; module < MODULE_COUNT; ++module) {
                const int mask = who == ANALYST && module == MODULE_PROJECT ? RIGHT_VIEW : 0;
                ASSERT_TRUE(db.Exec("replace into user_role values (" + std::to_string(role) + "," +
                                    std::to_string(module) + "," + std::to_string(mask) + ")"));
            }
            ZrUserTestAccess::Reset();
            LogInRole(role, login);
        }
        OpenFrame();
        frame->UpdateCommandUI();
    }

    std::vector<std::string> Records(const std::string& content)
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select UserName from tb_useroperate where Content = '" + content + "'"))
            out.push_back(row[0]);
        return out;
    }
};

TEST_F(SystemCommands, EachCommandIsEnabledByRightsAndOpensItsWindow)
{
    struct Row {
        int id;
        bool enabled[3];   // administrator, no rights, analyst
        const char* opens;  // modal dialog, "" for none
    };
    const Row rows[] = {
        {1742, {true, false, false}, "ZrUserDlg"},
        {1743, {true, false, false}, "ZrRoleMgrDlg"},
        {1744, {true, true, true}, "ZrModifyPwdDlg"},
        {1745, {true, false, false}, "ZrProjectNew_Dlg"},
        {1746, {true, false, true}, "ZrProjectSelectDlg"},
        {1747, {true, false, true}, "ZrProjectOpenDlg"},
        {1748, {true, false, false}, "ZrProjectOpenDlg"},
        {1749, {true, true, true}, ""},
        {1750, {true, true, true}, ""},
        {1752, {true, true, true}, nullptr},  // below
        {1753, {true, false, false}, nullptr},  // its own test below
        {1754, {true, true, true}, "ZrColumnDlg"},
        {1755, {true, true, true}, nullptr},    // starts the archive viewer
        {1756, {true, false, false}, "ZrSystemSetupDlg"},
        {57664, {true, true, true}, "CAboutDlg"},
    };
    for (Who who : {ADMIN, NO_RIGHTS, ANALYST}) {
        StartAs(who);
        for (const Row& row : rows) {
            QAction* action = frame->GetAction(row.id);
            ASSERT_NE(action, nullptr) << row.id;
            EXPECT_EQ(action->isEnabled(), row.enabled[who]) << row.id << " for user " << who;
            if (row.opens == nullptr)
                continue;
            // A disabled command does nothing.
            EXPECT_EQ(Trigger(row.id), QString::fromLatin1(row.enabled[who] ? row.opens : "")) << row.id << " for user " << who;
        }
        // The looks and the password change from the user drop-down, for all.
        QMenu* menu = frame->GetUserButton()->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().front(), frame->GetAction(1744));
        for (int id = 1759; id <= 1768; ++id)
            EXPECT_TRUE(frame->GetAction(id)->isEnabled()) << id;
        // Commands whose windows this frame does not have stay disabled (the
        // processing tab's are shown by the processing window's test); the
        // instrument commands follow the rights.
        for (int id : {1623, 1626})
            EXPECT_FALSE(frame->GetAction(id)->isEnabled()) << id;
        for (int id : {1654, 1657, 1660})
            EXPECT_EQ(frame->GetAction(id)->isEnabled(), who == ADMIN) << id;
    }

    // What the pane and audit-trail commands do.
    QDockWidget* instruments = frame->GetPane(3213);
    QDockWidget* chroms = frame->GetPane(3215);
    EXPECT_EQ(Trigger(1749), "");
    EXPECT_TRUE(chroms->isVisible());
    EXPECT_FALSE(instruments->isVisible());
    EXPECT_EQ(Trigger(1750), "");
    EXPECT_TRUE(instruments->isVisible());
    EXPECT_FALSE(chroms->isVisible());
    EXPECT_EQ(frame->GetAuditTrailView(), nullptr) << "made on first use";
    Trigger(1752);
    ZrAuditTrailViewDlg* view = frame->GetAuditTrailView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    view->hide();
    Trigger(1752);
    EXPECT_EQ(frame->GetAuditTrailView(), view) << "later uses show it again";
    EXPECT_TRUE(view->isVisible());
}

// The About box closes by its 确定 and by Return.
TEST_F(SystemCommands, TheAboutBoxClosesByItsButtonAndByReturn)
{
    StartAs(ADMIN);
    const std::pair<const char*, std::function<void(QDialog*)>> ways[] = {
        {"确定", [](QDialog* dlg) { qobject_cast<QPushButton*>(dlg->findChild<QWidget*>("1"))->click(); }},
        {"Return", [](QDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Return); }},
    };
    for (const auto& [way, press] : ways) {
        SCOPED_TRACE(way);
        bool closed = false;
        const QString opened = Trigger(57664, [&](QDialog* dlg) {
            press(dlg);
            closed = !dlg->isVisible() && dlg->result() == QDialog::Accepted;
            if (dlg->isVisible())
                dlg->reject();
        });
        EXPECT_EQ(opened, QStringLiteral("CAboutDlg"));
        EXPECT_TRUE(closed);
    }
}

TEST_F(SystemCommands, ClearingTheLogsIsForAdministratorsRunsBesideTheWindowAndIsAudited)
{
    // The shipped script, held until the test lets it go.
    const std::string app = db.AppDir();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testkit::BinDir() + "/DelLog.sh"), QString::fromStdString(app + "/DelLog.real.sh")));
    {
        std::ofstream script(app + "/DelLog.sh");
        script << "#!/bin/sh\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done\n"
                  "exec \"$(dirname \"$0\")/DelLog.real.sh\"\n";
    }
    ASSERT_EQ(chmod((app + "/DelLog.sh").c_str(), 0755), 0);
    mkdir((app + "/log").c_str(), 0755);
    const std::string old = app + "/log/20200101000000.OrvelLab.OrvelLab.INFO.log";
    std::ofstream(old) << "old line\n";

    // Neither a user without rights nor an analyst may.
    for (Who who : {NO_RIGHTS, ANALYST}) {
        StartAs(who);
        EXPECT_FALSE(frame->GetAction(1753)->isEnabled());
        frame->OnCommand(1753);
        EXPECT_EQ(frame->GetClearLogProcess(), nullptr) << who;
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(old)));
    EXPECT_TRUE(Records("清空日志").empty());

    StartAs(ADMIN);
    const std::string admin = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy().m_userName;
    frame->GetAction(1753)->trigger();
    // The command came back while the script still runs.
    QProcess* script = frame->GetClearLogProcess();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->state(), QProcess::Running);
    EXPECT_FALSE(frame->GetAction(1753)->isEnabled()) << "one run at a time";
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });
    EXPECT_TRUE(PumpUntil([&] { return ticked; })) << "the window goes on handling events";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(old)));
    EXPECT_EQ(Records("清空日志"), std::vector<std::string>{admin});

    std::ofstream(app + "/go") << "";
    EXPECT_TRUE(PumpUntil([&] { return frame->GetClearLogProcess() == nullptr; }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(old)));
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->GetAction(1753)->isEnabled());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SystemCommands, EachLookIsAppliedStoredAndAppliedAgainAtTheNextStart)
{
    const std::string ini = CMainFrame::ProcessSetInfoPath();
    auto storedId = [&] { return ZrTool::GetIniInt("Theme", "ID", "-1", ini); };
    StartAs(ADMIN);
    EXPECT_EQ(storedId(), 4) << "the default look (Outlook) is written back at start";
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#0072c6"));

    const std::pair<int, const char*> looks[] = {
        {1759, "#a4373a"}, {1760, "#217346"}, {1761, "#7719aa"}, {1762, "#0072c6"}, {1763, "#b7472a"},
        {1764, "#077568"}, {1765, "#2b579a"}, {1766, "#0072c6"}, {1767, "#0072c6"}, {1768, "#0072c6"}};
    QMenu* themes = frame->GetUserButton()->menu()->findChild<QMenu*>("ThemeMenu");
    ASSERT_NE(themes, nullptr);
    ASSERT_EQ(themes->actions().size(), 10);
    for (const auto& [id, accent] : looks) {
        EXPECT_EQ(themes->actions()[id - 1759], frame->GetAction(id));
        frame->GetAction(id)->trigger();
        EXPECT_EQ(storedId(), id - 1758);
        EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(accent)) << id;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), ZrLabTheme::PaletteOf(id).color(QPalette::Window));
    }
    EXPECT_LT(ZrLabTheme::PaletteOf(1766).color(QPalette::Window).value(), 64) << "Black";
    EXPECT_EQ(ZrLabTheme::PaletteOf(1767).color(QPalette::Window), QColor(Qt::white)) << "White";

    // 1758 and 1769 store 0 and 11 and change no look.
    const QPalette before = QApplication::palette();
    frame->OnCommand(1758);
    EXPECT_EQ(storedId(), 0);
    frame->OnCommand(1769);
    EXPECT_EQ(storedId(), 11);
    EXPECT_EQ(QApplication::palette(), before);

    // The next start applies the stored look; 0 keeps the look and is kept.
    ZrTool::SetIniInt("Theme", "ID", 2, ini);
    StartAs(ADMIN);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#217346"));
    ZrTool::SetIniInt("Theme", "ID", 0, ini);
    StartAs(ANALYST);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#217346"));
    EXPECT_EQ(storedId(), 0);
}

// A failed statement and a falsified chromatogram reported on another
// thread become messages of the frame's thread, never shown on the
// reporting one; once the frame is gone they reach nobody.
TEST_F(SystemCommands, FailuresOfOtherThreadsAreShownOnTheFramesThread)
{
    StartAs(ADMIN);
    MessageBoxRecorder boxes;
    failurereports::DBExceptionOnWorker("Lost connection to server");
    failurereports::FalsifyOnWorker("谱图‘A’的数据被篡改");
    EXPECT_TRUE(boxes.texts.empty()) << "nothing is shown on the reporting thread";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (boxes.texts.size() < 2 && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::vector<QString> expected = {QStringLiteral("严重错误，数据库异常，请联系技术人员\r\nLost connection to server"),
                                           QStringLiteral("谱图‘A’的数据被篡改")};
    EXPECT_EQ(boxes.texts, expected);

    failurereports::DBExceptionOnWorker("Lost connection to server");
    {
        MessageBoxRecorder ok(IDOK);
        delete frame;
        frame = nullptr;
    }
    failurereports::DBExceptionOnWorker("Lost connection to server");
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, expected);
}

}  // namespace
