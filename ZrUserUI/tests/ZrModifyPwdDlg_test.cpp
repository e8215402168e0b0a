// The password change: the old password against the stored hash, the new
// one stored only as a hash, and the messages of the checks.
#include "ZrUserUI/ZrUserUI/ZrModifyPwdDlg.h"
#include "ZrUserUI/tests/support/UserUITest.h"

namespace {

ZrUserInfoMgr* Mgr()
{
    return ZrUserInfoMgr::GetInstance();
}

// Every test starts with "erin" logged in under the password "old-pw". The base set-up runs before
// LoginAs, and she is then the one user in the table, so the queries below need no where clause.
class ZrModifyPwdDlgTest : public UserUITest {
protected:
    void SetUp() override
    {
        UserUITest::SetUp();
        LoginAs("erin", "old-pw", ROLE_QC);
    }
};

TEST_F(ZrModifyPwdDlgTest, ChecksTellTheFirstFaultAndKeepTheDialogOpen)
{
    struct Case { const char* old; const char* pwd; const char* pwd2; const char* message; };
    // The first three members go into fields 1027, 1003 and 1004. Each row stops at one message: a
    // blank old password counts as missing, case matters in both passwords, and in the last row
    // "new-pw" is compared with "new-pw ". Even with the blank ones counted there are four bad old
    // passwords, below the fifth failure that brings the waiting message.
    static const Case cases[] = {
        {"", "new-pw", "new-pw", "原密码必填"},
        {"   ", "new-pw", "new-pw", "原密码必填"},
        {"old-pw1", "new-pw", "new-pw", "原密码输入错误"},
        {"OLD-PW", "new-pw", "new-pw", "原密码输入错误"},
        {"old-pw", "", "", "密码必填"},
        {"old-pw", "  ", "  ", "密码必填"},
        {"old-pw", "new-pw", "new-pW", "两次输入密码不一致"},
        // Only the first entry is trimmed.
        {"old-pw", "new-pw ", "new-pw ", "两次输入密码不一致"},
    };
    ZrModifyPwdDlg dlg(Mgr()->GetCurrentUser(), nullptr);
    dlg.show();
    EXPECT_EQ(TextOf(&dlg, 1002), "erin");
    for (int id : {1027, 1003, 1004})
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QString::number(id))->maxLength(), 32) << id;
    // One dialog serves all rows, because a refused attempt leaves it open. The messages are
    // cleared per row so that a size of 1 speaks for this row alone.
    for (const Case& c : cases) {
        boxes.texts.clear();
        Type(&dlg, 1027, c.old);
        Type(&dlg, 1003, c.pwd);
        Type(&dlg, 1004, c.pwd2);
        Click(&dlg, 1);
        ASSERT_EQ(boxes.texts.size(), 1u) << c.old << "/" << c.pwd;
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message)) << c.old << "/" << c.pwd;
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(TextOf(&dlg, 1003), QString::fromUtf8(c.pwd));  // as typed
    }
    EXPECT_TRUE(Mgr()->GetCurrentUser()->m_pwd.empty());
}

TEST_F(ZrModifyPwdDlgTest, NewPasswordIsStoredOnlyAsAHash)
{
    const std::string before = db.Value("select pwd from tb_user");
    // The handler must be in place before ModifyPwd, which returns only after its modal dialog has
    // closed.
    OnModal<ZrModifyPwdDlg>([](ZrModifyPwdDlg* dlg) {
        Type(dlg, 1027, "  old-pw ");
        // The leading space is trimmed from the first entry, so it matches the plain second one.
        Type(dlg, 1003, " fresh-pw");
        Type(dlg, 1004, "fresh-pw");
        Click(dlg, 1);
    });
    ZrModifyPwdDlg::ModifyPwd();
    EXPECT_TRUE(boxes.texts.empty());
    const std::string stored = db.Value("select pwd from tb_user");
    EXPECT_NE(stored, before);
    EXPECT_EQ(stored.find("fresh-pw"), std::string::npos);
    // rfind with position 0 can match only at the start, so this asks whether the stored value
    // begins with "$".
    EXPECT_EQ(stored.rfind("$", 0), 0u);
    EXPECT_TRUE(Mgr()->GetCurrentUser()->m_pwd.empty());  // not kept in memory
    EXPECT_TRUE(Mgr()->CheckPwd("fresh-pw"));
    EXPECT_FALSE(Mgr()->CheckPwd("old-pw"));

    // The unchanged password is accepted when no change is forced.
    OnModal<ZrModifyPwdDlg>([](ZrModifyPwdDlg* dlg) {
        Type(dlg, 1027, "fresh-pw");
        Type(dlg, 1003, "fresh-pw");
        Type(dlg, 1004, "fresh-pw");
        Click(dlg, 1);
    });
    ZrModifyPwdDlg::ModifyPwd();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(Mgr()->CheckPwd("fresh-pw"));
}

TEST_F(ZrModifyPwdDlgTest, CancelStoresNothingAndAFailedStoreIsTold)
{
    const std::string before = db.Value("select pwd from tb_user");
    OnModal<ZrModifyPwdDlg>([](ZrModifyPwdDlg* dlg) {
        Type(dlg, 1027, "old-pw");
        Type(dlg, 1003, "other-pw");
        Type(dlg, 1004, "other-pw");
        // All three entries are valid here, so only the Escape can be what keeps the password from
        // being stored.
        QTest::keyClick(dlg->findChild<QLineEdit*>("1004"), Qt::Key_Escape);
    });
    ZrModifyPwdDlg::ModifyPwd();
    EXPECT_EQ(db.Value("select pwd from tb_user"), before);
    EXPECT_TRUE(Mgr()->GetCurrentUser()->m_pwd.empty());

    // The old password can be checked, the new one not stored.
    ASSERT_TRUE(db.Exec("alter table tb_user drop column PwdChange"));
    OnModal<ZrModifyPwdDlg>([&](ZrModifyPwdDlg* dlg) {
        Type(dlg, 1027, "old-pw");
        Type(dlg, 1003, "other-pw");
        Type(dlg, 1004, "other-pw");
        Click(dlg, 1);
    });
    ZrModifyPwdDlg::ModifyPwd();
    // This message, and not the one for a wrong old password, shows that the old password passed
    // and the store alone failed.
    EXPECT_EQ(boxes.texts, std::vector<QString>{"密码修改失败"});
    EXPECT_EQ(db.Value("select pwd from tb_user"), before);
}

TEST_F(ZrModifyPwdDlgTest, WrongOldPasswordsMakeTheNameWaitLikeFailedLogins)
{
    const std::string before = db.Value("select pwd from tb_user");
    ZrModifyPwdDlg dlg(Mgr()->GetCurrentUser(), nullptr);
    dlg.show();
    auto attempt = [&](const char* old) {
        boxes.texts.clear();
        Type(&dlg, 1027, old);
        Type(&dlg, 1003, "new-pw");
        Type(&dlg, 1004, "new-pw");
        Click(&dlg, 1);
        return boxes.texts.size() == 1 ? boxes.texts[0].toStdString() : std::string("<none>");
    };
    // Failures one to four get the plain message; the fifth starts the wait.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attempt("guess"), "原密码输入错误");
    EXPECT_EQ(attempt("guess"), "原密码输入错误，请30秒后再试");
    // During the wait even the right old password is refused with the same message.
    EXPECT_EQ(attempt("old-pw"), "原密码输入错误，请30秒后再试");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(db.Value("select pwd from tb_user"), before);
    // The login shares this wait: the correct password is refused there too.
    EXPECT_FALSE(Mgr()->LogIn("erin", "old-pw"));
}

}  // namespace
