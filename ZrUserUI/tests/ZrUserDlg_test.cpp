// User management: the grid, add and modify with their checks and records,
// names unique after trimming, administrators only; and the second user
// manager over its do-nothing facade.
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUserUI/ZrUserUI/ZrAddUserDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserInfoDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserManagerDlg.h"
#include "ZrUserUI/tests/support/UserUITest.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

ZrUserInfoMgr* Mgr()
{
    return ZrUserInfoMgr::GetInstance();
}

// Open shows the dialog, Rows reads its grid, and Button and FocusRow drive it. Fill and
// AnswerReason work on the modal dialogs that the buttons open, so they are used from OnModal
// handlers.
class ZrUserDlgTest : public UserUITest {
protected:
    void Open()
    {
        dlg = std::make_unique<ZrUserDlg>(nullptr);
        dlg->show();
    }
    CXTPReportControl* Grid() { return dlg->GetController()->GetEditReport(); }
    // The grid's rows, cells joined by "|".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        CXTPReportRecords* records = Grid()->GetRecords();
        for (int r = 0; r < records->GetCount(); ++r) {
            std::string row;
            // The cells are ID, real name, user name, role and last login. A user without a login
            // has an empty last cell, so his row ends in "|".
            for (int c = 0; c < 5; ++c)
                row += (c ? "|" : "") + records->GetAt(r)->GetItem(c)->GetCaption(nullptr).toStdString();
            rows.push_back(row);
        }
        return rows;
    }
    CXTPControlButton* Button(int id) { return dlg->GetPane().GetToolBar().FindButton(id); }
    void FocusRow(int row)
    {
        // The row counts from 0 in grid order. The modify button acts on the focused record, so
        // this has to come before it.
        dlg->GetController()->SetFocusRecord(Grid()->GetRecords()->GetAt(row));
    }
    // Answers the next modification-reason dialog: with the text, or
    // cancels it when the text is empty.
    static void AnswerReason(const char* reason)
    {
        // The handler runs later and holds only the pointer, so the text must outlive this call,
        // as the string literals passed here do.
        OnModal<ZrModifyReasonDlg>([reason](ZrModifyReasonDlg* dlg) {
            if (*reason == '\0') {
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            Type(dlg, 1077, reason);
            Click(dlg, 1);
        });
    }
    // It must differ from -1, which Fill already takes as "leave the list alone".
    static constexpr int kNoRole = -2;
    // Fills the user dialog; role entry -1 leaves the list as it is,
    // kNoRole selects none.
    static void Fill(ZrAddUserDlg* add, const char* name, const char* pwd, const char* pwd2,
                     const char* fullName, int roleEntry)
    {
        Type(add, 1002, name);
        Type(add, 1003, pwd);
        Type(add, 1004, pwd2);
        Type(add, 1005, fullName);
        // kNoRole is turned into -1, Qt's index for no selection. Other values are list positions
        // and not role numbers: with the administrator absent from the list, entry 0 is role 2.
        if (roleEntry != -1)
            add->findChild<QComboBox*>("1026")->setCurrentIndex(roleEntry == kNoRole ? -1 : roleEntry);
    }

    std::unique_ptr<ZrUserDlg> dlg;
};

TEST_F(ZrUserDlgTest, GridListsUsersNotDeleted)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ASSERT_GT(StoreUser("bob", "bob-pw", ROLE_QC, "Bob"), 0);
    ASSERT_GT(StoreUser("cat", "cat-pw", ROLE_VISITOR, "Cat"), 0);
    ASSERT_TRUE(db.Exec("update tb_user set isDel = 1 where UserName = 'bob'"));
    // This stored time is shown as an empty cell, like that of a user who has not logged in.
    ASSERT_TRUE(db.Exec("update tb_user set LastLoginTime = '2000-12-31 23:00:00' where UserName = 'cat'"));
    Open();
    // Asserted, not just expected, because the loop below reads the columns by index.
    ASSERT_EQ(Grid()->GetColumns()->GetCount(), 5);
    const char* captions[5] = {"ID", "真实姓名", "用户名", "角色", "最后登录时间"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Grid()->GetColumns()->GetAt(i)->GetCaption(), QString::fromUtf8(captions[i]));
        EXPECT_FALSE(Grid()->GetColumns()->GetAt(i)->IsAllowDrag());
    }
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    // The first column numbers the rows shown and is not the stored ID: cat was stored third, but
    // with bob left out she is 2. The login cell holds only the date, which for root is today.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|root|root|系统管理员|" + today, "2|Cat|cat|访客|"}));
    EXPECT_TRUE(Button(111)->GetEnabled());
    EXPECT_TRUE(Button(112)->GetEnabled());
    EXPECT_EQ(Button(111)->GetCaption(), "添加用户");
    EXPECT_EQ(Button(112)->GetCaption(), "修改用户");
}

TEST_F(ZrUserDlgTest, AddChecksTrimsStoresAndRecords)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC), 0);
    Open();
    struct Case { const char* name; const char* pwd; const char* pwd2; int role; const char* message; };
    // Each row has a single fault. The name is trimmed before it is checked, so " carol " is taken
    // and "   " is missing. The second password is not trimmed, so "pw " differs from "pw".
    static const Case refused[] = {
        {" carol ", "pw", "pw", 0, "用户名已存在"},
        {"carol", "pw", "pw", 0, "用户名已存在"},
        {"   ", "pw", "pw", 0, "用户名必填"},
        {"dave", " ", " ", 0, "密码必填"},
        {"dave", "pw", "pw ", 0, "两次输入密码不一致"},
        {"dave", "pw", "pw", kNoRole, "请选择角色"},
    };
    OnModal<ZrAddUserDlg>([&](ZrAddUserDlg* add) {
        EXPECT_EQ(add->windowTitle(), "添加用户");
        auto* role = add->findChild<QComboBox*>("1026");
        ASSERT_EQ(role->count(), 6);  // roles 2 to 7
        EXPECT_EQ(role->itemText(0), "QC");
        // No role is preselected, so the user has to choose one.
        EXPECT_EQ(role->currentIndex(), -1);
        for (const Case& c : refused) {
            boxes.texts.clear();
            Fill(add, c.name, c.pwd, c.pwd2, "Dave", c.role);
            Click(add, 1);
            ASSERT_EQ(boxes.texts.size(), 1u) << c.name;
            EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message)) << c.name;
            EXPECT_TRUE(add->isVisible());
        }
        // The user name and the first password lose their outer spaces, while the real name keeps
        // them. Entry 1 is stored as role 3 because the list starts at role 2.
        Fill(add, "  dave ", " dave-pw ", "dave-pw", " Dave D ", 1);  // 操作员
        Click(add, 1);
    });
    Button(111)->Execute();
    // IDs 1 and 2 are root and carol, so the condition leaves just the new user.
    EXPECT_EQ(db.Value("select concat(UserName, '|', Name, '|', RoleType) from tb_user where ID > 2"),
              "dave| Dave D |3");
    EXPECT_EQ(Rows().back(), "3| Dave D |dave|操作员|");
    // Recorded once stored, with the new values.
    auto added = db.Rows("select Content, NewValue from tb_useroperate order by ID desc limit 1");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], (std::vector<std::string>{"确认增加 Dave D ", "用户名：dave；真实姓名： Dave D ；角色：操作员"}));
    // After the reset the login has to work from the stored row, which also proves that the
    // password was trimmed before it was hashed.
    ZrUserTestAccess::Reset();
    EXPECT_TRUE(Mgr()->LogIn("dave", "dave-pw"));
}

TEST_F(ZrUserDlgTest, ModifyRetypesThePasswordAndRefusesAnotherUsersName)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC, "Carol"), 0);
    ASSERT_GT(StoreUser("erin", "erin-pw", ROLE_QA, "Erin"), 0);
    Open();

    boxes.texts.clear();
    // With no focused row the button only shows a message, so no handler is set for a dialog.
    Grid()->SetFocusedRow(nullptr);
    Button(112)->Execute();
    EXPECT_EQ(boxes.texts, std::vector<QString>{"请选择一个用户"});

    FocusRow(1);  // carol
    OnModal<ZrAddUserDlg>([&](ZrAddUserDlg* add) {
        EXPECT_EQ(add->windowTitle(), "编辑用户");
        EXPECT_EQ(TextOf(add, 1002), "carol");
        // The password field starts empty, so modifying a user means typing a password again.
        EXPECT_EQ(TextOf(add, 1003), "");
        EXPECT_EQ(add->findChild<QComboBox*>("1026")->currentIndex(), 0);  // QC
        boxes.texts.clear();
        // Trimmed, this is the name of another user and is refused. The -1 leaves carol's role as
        // it was.
        Fill(add, " erin", "new-pw", "new-pw", "Carol", -1);
        Click(add, 1);
        EXPECT_EQ(boxes.texts, std::vector<QString>{"用户名已存在"});
        // Trimmed, this is carol's own name, which is not a clash. Entry 4 stands for role 6, as
        // entry 0 is role 2.
        Fill(add, "carol ", "new-pw", "new-pw", "Carol K", 4);  // own name; 自定义角色A
        // Without a reason nothing changes and the dialog stays open.
        AnswerReason("");
        Click(add, 1);
        EXPECT_TRUE(add->isVisible());
        EXPECT_EQ(db.Value("select concat(Name, '|', RoleType) from tb_user where UserName = 'carol'"), "Carol|2");
        EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '%修改%'"), "0");
        // The entries are still in the open dialog after the cancelled reason, so a second click
        // with a reason is enough. The answer has to be set up before the click, which waits for
        // the reason dialog.
        AnswerReason("typo in the name");
        Click(add, 1);
    });
    Button(112)->Execute();
    EXPECT_EQ(db.Value("select concat(UserName, '|', Name, '|', RoleType) from tb_user where UserName = 'carol'"),
              "carol|Carol K|6");
    EXPECT_EQ(Rows()[1], "2|Carol K|carol|自定义角色A|");
    // Recorded once stored: each changed value, old and new, with the reason;
    // the password only as changed.
    using Row = std::vector<std::string>;
    // All three records name the user by the real name from before the change, even those written
    // after it. The unchanged user name gets no record, and the password record leaves both values
    // empty.
    const std::vector<Row> expected = {
        {"修改用户‘Carol’的真实姓名", "Carol", "Carol K", "typo in the name", "14"},
        {"修改用户‘Carol’的角色", "QC", "自定义角色A", "typo in the name", "14"},
        {"修改用户‘Carol’的密码", "", "", "typo in the name", "14"},
    };
    EXPECT_EQ(db.Rows("select Content, OldValue, NewValue, Reason, OperateModule from tb_useroperate "
                      "where Content like '%修改%' order by ID"),
              expected);
    ZrUserTestAccess::Reset();
    EXPECT_FALSE(Mgr()->LogIn("carol", "carol-pw"));
    EXPECT_TRUE(Mgr()->LogIn("carol", "new-pw"));
}

TEST_F(ZrUserDlgTest, AdministratorKeepsRoleOneAndADeletedUsersNameStaysTaken)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ASSERT_GT(StoreUser("bob", "bob-pw", ROLE_QC), 0);
    ASSERT_TRUE(db.Exec("update tb_user set isDel = 1 where UserName = 'bob'"));
    Open();
    FocusRow(0);
    OnModal<ZrAddUserDlg>([&](ZrAddUserDlg* add) {
        auto* role = add->findChild<QComboBox*>("1026");
        // Only here does the list include the administrator role, so it has seven entries and
        // entry 0 is role 1. For other users it has six.
        EXPECT_EQ(role->count(), 7);
        EXPECT_EQ(role->currentIndex(), 0);
        EXPECT_FALSE(role->isEnabled());
        // The role box is disabled, so -1 leaves it alone; the stored role must still be 1
        // afterwards.
        Fill(add, "root", "root-pw2", "root-pw2", "Root", -1);
        AnswerReason("new password");
        Click(add, 1);
    });
    Button(112)->Execute();
    EXPECT_EQ(db.Value("select RoleType from tb_user where UserName = 'root'"), "1");

    // The deleted user cannot log in, and the store keeps his name taken.
    EXPECT_FALSE(Mgr()->LogIn("bob", "bob-pw"));
    boxes.texts.clear();
    OnModal<ZrAddUserDlg>([&](ZrAddUserDlg* add) {
        Fill(add, "bob", "pw", "pw", "Bob 2", 0);
        Click(add, 1);
    });
    Button(111)->Execute();
    // The dialog does not report the name as taken, since this is not the message for an existing
    // name. It is the store that refuses the deleted user's name.
    EXPECT_EQ(boxes.texts, std::vector<QString>{"添加用户失败"});
    EXPECT_EQ(Rows().size(), 1u);
    // A failed add must leave no record, because an add is recorded only once it is stored.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '确认增加%'"), "0");
    EXPECT_EQ(db.Value("select count(*) from tb_user where UserName = 'bob'"), "1");
}

TEST_F(ZrUserDlgTest, FailedModifyKeepsTheStoredUserOnScreen)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ASSERT_GT(StoreUser("carol", "carol-pw", ROLE_QC, "Carol"), 0);
    Open();
    FocusRow(1);
    OnModal<ZrAddUserDlg>([&](ZrAddUserDlg* add) {
        Fill(add, "caroline", "pw", "pw", "Caroline", 0);
        // The column is renamed only now, with the grid filled and the dialog open, so loading
        // works and the store fails.
        ASSERT_TRUE(db.Exec("alter table tb_user change Name Name_away VARCHAR(255)"));
        AnswerReason("renamed");
        Click(add, 1);
    });
    Button(112)->Execute();
    EXPECT_EQ(boxes.texts.back(), "修改用户失败");
    // The grid must go on showing what is stored, not the values that were refused.
    EXPECT_EQ(Rows()[1], "2|Carol|carol|QC|");
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '%修改%'"), "0");
}

TEST_F(ZrUserDlgTest, UsersOtherThanAdministratorsCannotAddOrModify)
{
    LoginAs("oper", "oper-pw", ROLE_OPERATOR);
    Open();
    EXPECT_FALSE(Button(111)->GetEnabled());
    EXPECT_FALSE(Button(112)->GetEnabled());
}

TEST_F(ZrUserDlgTest, SecondUserManagerListsNothingAndReportsEveryStoreAsFailed)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    ZrUserManagerDlg mgr(nullptr);
    mgr.show();
    QTreeWidget* list = mgr.GetList();
    ASSERT_EQ(list->columnCount(), 6);
    EXPECT_TRUE(list->isColumnHidden(0));
    EXPECT_EQ(list->headerItem()->text(1), "用户ID");
    // The list is empty although root exists in the table, and GetUser returns null for a row that
    // is not there.
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(mgr.GetUser(0), nullptr);

    OnModal<ZrUserInfoDlg>([](ZrUserInfoDlg* info) {
        EXPECT_EQ(info->windowTitle(), "添加新用户");
        Type(info, 1007, " newbie ");
        Type(info, 1009, "pw");
        Click(info, IDOK);
    });
    Click(&mgr, 1006);
    // The entries are complete, yet the add is reported as failed, and the count at the end shows
    // that no row was written.
    EXPECT_EQ(boxes.texts, std::vector<QString>{"Failed to add user"});
    // Edit and delete have no row to act on.
    Click(&mgr, 1004);
    Click(&mgr, 1003);
    // The one message is still that of the failed add: edit and delete without a row say nothing.
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "1");
}

}  // namespace
