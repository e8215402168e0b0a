// The full-screen login and the login pane: messages, results, the first
// administrator and the wait after repeated failures.
#include "ZrUserUI/ZrUserUI/ZrModifyPwdDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"
#include "ZrUserUI/tests/support/UserUITest.h"

#include <QDir>
#include <QImage>

namespace {

ZrUserInfoMgr* Mgr()
{
    return ZrUserInfoMgr::GetInstance();
}

// Attempt makes one login try in a pane. The pane sits either in the full-screen window or alone,
// and both are started by an OpenUserLogin that returns 1 for a login and 2 for none.
class ZrUserLoginTest : public UserUITest {
protected:
    // One attempt in the pane; the message it showed, "" for none.
    QString Attempt(ZrUserLoginDlg* pane, const QString& name, const QString& pwd)
    {
        // The messages pile up over a test, so the count from before the click tells a new message
        // from an old one.
        std::size_t before = boxes.texts.size();
        Type(pane, 1002, name);
        Type(pane, 1003, pwd);
        Click(pane, 1020);
        return boxes.texts.size() > before ? boxes.texts.back() : QString();
    }
};

TEST_F(ZrUserLoginTest, FullScreenLoginTellsWrongUnknownAndDeletedUsersApartFromTheRightOne)
{
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC), 0);
    ASSERT_GT(StoreUser("dave", "dave-pw", ROLE_QC), 0);
    ASSERT_TRUE(db.Exec("update tb_user set isDel = 1 where UserName = 'dave'"));
    // Set by the handler, so that the test fails if the window never appeared and its checks never
    // ran.
    bool ran = false;
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        ran = true;
        EXPECT_TRUE(dlg->windowState() & Qt::WindowMaximized);
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        ASSERT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->parentWidget(), dlg);
        EXPECT_EQ(TextOf(pane, 1002), "");
        EXPECT_EQ(TextOf(pane, 1003), "");
        // Wrong password, unknown name, deleted user and empty entries all get the same message.
        // Carol fails only once here, so she does not run into the wait.
        struct { const char* name; const char* pwd; } refused[] = {
            {"carol", "wrong"}, {"nobody", "carol-pw"}, {"dave", "dave-pw"}, {"", ""}};
        for (const auto& c : refused) {
            EXPECT_EQ(Attempt(pane, c.name, c.pwd), "登录失败") << c.name;
            EXPECT_FALSE(Mgr()->IsLoggedIn());
            EXPECT_TRUE(pane->isVisible());
            EXPECT_EQ(TextOf(pane, 1002), QString::fromUtf8(c.name));  // kept as typed
            EXPECT_EQ(TextOf(pane, 1003), "") << "a refused password is not kept";
        }
        // Both entries are trimmed. The successful login shows no message and ends the window with
        // 1.
        EXPECT_EQ(Attempt(pane, "  carol ", " carol-pw  "), "");
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Mgr()->IsLoggedIn());
    EXPECT_EQ(Mgr()->GetCurrentUser()->m_userName, "carol");
    // One record for each of the four refused attempts, including those without a usable account.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '登录失败'"), "4");
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '登录'"), "1");
}

TEST_F(ZrUserLoginTest, EscapeAndClosingEndTheLoginWithTwo)
{
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC), 0);
    OnModal<ZrUserFullScreenLoginDlg>([](ZrUserFullScreenLoginDlg* dlg) {
        // The key goes to a field of the pane, yet it has to end the whole window and not just
        // hide the pane.
        QTest::keyClick(dlg->GetLoginPane()->findChild<QLineEdit*>("1002"), Qt::Key_Escape);
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 2);
    OnModal<ZrUserFullScreenLoginDlg>([](ZrUserFullScreenLoginDlg* dlg) { dlg->close(); });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 2);
    EXPECT_FALSE(Mgr()->IsLoggedIn());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ZrUserLoginTest, StandAlonePaneLogsInWithEnterAndLimitsEntries)
{
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC), 0);
    OnModal<ZrUserLoginDlg>([](ZrUserLoginDlg* pane) {
        EXPECT_EQ(pane->findChild<QLineEdit*>("1002")->maxLength(), 32);
        EXPECT_EQ(pane->findChild<QLineEdit*>("1003")->maxLength(), 32);
        EXPECT_EQ(pane->findChild<QLineEdit*>("1003")->echoMode(), QLineEdit::Password);
        // Forty characters are typed and the field's limit cuts them to 32.
        Type(pane, 1002, QString(40, 'x'));
        EXPECT_EQ(TextOf(pane, 1002).size(), 32);
        Type(pane, 1002, "carol");
        Type(pane, 1003, "carol-pw");
        // Return in the password field logs in without a click on button 1020.
        QTest::keyClick(pane->findChild<QLineEdit*>("1003"), Qt::Key_Return);
    });
    EXPECT_EQ(ZrUserLoginDlg::OpenUserLogin(), 1);
    EXPECT_TRUE(Mgr()->IsLoggedIn());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ZrUserLoginTest, UnreadableUserTableEndsWithTwoAndNoWindow)
{
    // With the table gone each call must show its message and return 2 before any window opens,
    // hence two equal messages for the two calls.
    ASSERT_TRUE(db.Exec("rename table tb_user to tb_user_away"));
    bool shown = false;
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        shown = true;
        dlg->close();
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 2);
    EXPECT_EQ(ZrUserLoginDlg::OpenUserLogin(), 2);
    EXPECT_FALSE(shown);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"严重错误：数据库连接失败！", "严重错误：数据库连接失败！"}));
}

TEST_F(ZrUserLoginTest, FirstAdministratorMustChooseANewPasswordBeforeAnythingOpens)
{
    // The setting has to be written before the login opens, because the first administrator is
    // made from it while the user table is empty.
    WriteSetInfo("[User]\nAdminInitPwd=Init-Pw1\n");
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        EXPECT_EQ(TextOf(pane, 1002), "admin");
        EXPECT_EQ(TextOf(pane, 1003), "");  // never pre-filled
        EXPECT_EQ(Attempt(pane, "admin", ""), "登录失败");  // no empty password
        EXPECT_EQ(Attempt(pane, "admin", "Init-Pw1"), "");
    });
    // Both handlers are set up front, since the single OpenUserLogin call below shows the login
    // window and then the password dialog.
    OnModal<ZrModifyPwdDlg>([&](ZrModifyPwdDlg* pwd) {
        // The login window is gone before the password is asked for.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<ZrUserFullScreenLoginDlg*>(w) && w->isVisible());
        EXPECT_EQ(TextOf(pwd, 1002), "admin");
        // The same password again is refused here because the change is forced; a voluntary change
        // accepts it. The old password stays in its field, so only the two new entries are typed
        // again.
        Type(pwd, 1027, "Init-Pw1");
        Type(pwd, 1003, "Init-Pw1");
        Type(pwd, 1004, "Init-Pw1");
        Click(pwd, 1);
        EXPECT_EQ(boxes.texts.back(), "新密码不能与原密码相同");
        Type(pwd, 1003, "Own-Pw2");
        Type(pwd, 1004, "Own-Pw2");
        Click(pwd, 1);
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 1);
    ASSERT_FALSE(boxes.texts.empty());
    // The first message is this hint to log in as admin and set a password; those of the refused
    // attempts come after it.
    EXPECT_EQ(boxes.texts.front(), "初次登录默认使用admin账户登录，登录之后请首先设置密码！");
    EXPECT_FALSE(Mgr()->IsMustChangePwd());
    // The account has role 1, and its PwdChange flag is back to 0 now that a new password is
    // stored.
    EXPECT_EQ(db.Value("select concat(UserName, '/', RoleType, '/', PwdChange) from tb_user"), "admin/1/0");
    const std::string stored = db.Value("select pwd from tb_user");
    EXPECT_EQ(stored.find("Own-Pw2"), std::string::npos);
    EXPECT_EQ(stored.rfind("$", 0), 0u);  // a crypt hash

    // After the reset the logins are checked against the stored user: the initial password is dead
    // and the chosen one works.
    ZrUserTestAccess::Reset();
    EXPECT_FALSE(Mgr()->LogIn("admin", "Init-Pw1"));
    EXPECT_TRUE(Mgr()->LogIn("admin", "Own-Pw2"));
}

TEST_F(ZrUserLoginTest, FirstAdministratorWhoDoesNotChooseAPasswordIsNotLetIn)
{
    WriteSetInfo("[User]\nAdminInitPwd=Init-Pw1\n");
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        Attempt(dlg->GetLoginPane(), "admin", "Init-Pw1");
    });
    OnModal<ZrModifyPwdDlg>([](ZrModifyPwdDlg* pwd) { pwd->reject(); });
    // The name and password were accepted, but without a new password the login as a whole still
    // ends with 2.
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 2);
    // The flag stays set, so the account is still marked as having to change its password.
    EXPECT_EQ(db.Value("select PwdChange from tb_user"), "1");
}

TEST_F(ZrUserLoginTest, WithoutAnInitialPasswordSettingNoAdministratorIsMade)
{
    bool shown = false;
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        shown = true;
        dlg->close();
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 2);
    EXPECT_FALSE(shown);
    // Asserted because the second message is read by index; that one names the setting to fill in.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "管理员账户未能创建：请在setinfo.ini的[User]中设置AdminInitPwd");
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "0");
}

TEST_F(ZrUserLoginTest, FiveFailuresInARowMakeThePaneSayHowLongToWait)
{
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC), 0);
    // Moves the last failure back by ms, as if that time had passed.
    auto pass = [&](int ms) {
        // The interval is given in microseconds, so 12500 ms becomes 12500000.
        ASSERT_TRUE(db.Exec("update tb_loginfail set LastFail = LastFail - interval " + std::to_string(ms * 1000) +
                            " microsecond"));
    };
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        // Four failures keep the plain message; the fifth in a row adds the wait of 30 seconds.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Attempt(pane, "carol", "wrong"), "登录失败");
        EXPECT_EQ(Attempt(pane, "carol", "wrong"), "登录失败，请30秒后再试");
        pass(12500);
        // 30 - 12.5 leaves 17.5 seconds, shown rounded up as 18. The right password does not
        // shorten the wait.
        EXPECT_EQ(Attempt(pane, "carol", "carol-pw"), "登录失败，请18秒后再试");
        // 12.5 + 17.5 makes the full 30 seconds, so the next attempt is checked again and
        // succeeds.
        pass(17500);
        EXPECT_EQ(Attempt(pane, "carol", "carol-pw"), "");
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 1);
    // Only the five wrong passwords are recorded as failures; the attempt turned away during the
    // wait is not.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '登录失败'"), "5");
}

TEST_F(ZrUserLoginTest, AFailureCountThatCannotBeReadRefusesTheLoginAndSaysTheDatabaseFailed)
{
    ASSERT_GT(StoreUser("dave", "dave-pw", ROLE_QC), 0);
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        // The table is hidden only once the pane is open, so the failure hits the attempt itself.
        // The right password must then be refused, since the number of earlier failures is
        // unknown.
        ASSERT_TRUE(db.Exec("rename table tb_loginfail to t_hidden"));
        EXPECT_EQ(Attempt(pane, "dave", "dave-pw"), "严重错误：数据库连接失败！");
        ASSERT_TRUE(db.Exec("rename table t_hidden to tb_loginfail"));
        EXPECT_EQ(Attempt(pane, "dave", "dave-pw"), "");
    });
    EXPECT_EQ(ZrUserFullScreenLoginDlg::OpenUserLogin(), 1);
    // An attempt stopped by the database is not recorded as a failed login.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '登录失败'"), "0");
}

TEST_F(ZrUserLoginTest, BackgroundPictureIsDrawnWhenPresent)
{
    ZrUserFullScreenLoginDlg without(nullptr);
    // Initialises the dialog without showing it; whether there is a picture is settled by then.
    without.EnsureInitDialog();
    EXPECT_FALSE(without.HasPicture());

    QDir().mkpath(QString::fromStdString(db.AppDir()) + "/Png");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(db.AppDir()) + "/Png/bg.png"));
    // A second dialog is needed because the first was initialised before the file existed.
    ZrUserFullScreenLoginDlg with(nullptr);
    with.EnsureInitDialog();
    ASSERT_TRUE(with.HasPicture());
    // The pane is hidden so that it cannot cover the pixel read below. The picture is one solid
    // colour, so the result does not depend on how it is fitted to the window.
    with.GetLoginPane()->hide();
    const QImage shot = with.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::red));
}

}  // namespace
