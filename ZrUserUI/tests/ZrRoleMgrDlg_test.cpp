// Role rights: shown per role and module, the full-control rule, defaults,
// apply stored and effective at once, administrators only, every change
// recorded.
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrUserUI/ZrUserUI/ZrRoleMgrDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserManagerDlg.h"
#include "ZrUserUI/tests/support/UserUITest.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

namespace {

// Open creates the dialog and looks up its two lists, Select picks a role and a module, and Ticks
// reads the six boxes back as one string to compare.
class ZrRoleMgrDlgTest : public UserUITest {
protected:
    void Open()
    {
        // A second Open destroys the earlier dialog, and its lists with it, so both list pointers
        // are fetched anew each time.
        dlg = std::make_unique<ZrRoleMgrDlg>(nullptr);
        dlg->show();
        roles = dlg->findChild<QListWidget*>("1001");
        modules = dlg->GetPage().findChild<QListWidget*>("1009");
        ASSERT_TRUE(roles && modules);
    }
    QCheckBox* Check(int id) { return dlg->GetPage().findChild<QCheckBox*>(QString::number(id)); }
    // The five right boxes as "10110" (add, delete, modify, view, execute),
    // then "+" when full control is ticked.
    std::string Ticks()
    {
        std::string s;
        for (int id = 2011; id <= 2015; ++id)
            s += Check(id)->isChecked() ? '1' : '0';
        // Full control is read from its own box and not derived from the other five: all six
        // ticked give "11111+", view and execute alone give "00011".
        return s + (Check(2010)->isChecked() ? "+" : "");
    }
    void Select(int role, int moduleRow)
    {
        // Role numbers start at 1 and list rows at 0, so ROLE_OPERATOR, stored as 3, is row 2. The
        // second argument is already a row and not a module number: row 1 is module 4.
        roles->setCurrentRow(role - 1);
        modules->setCurrentRow(moduleRow);
    }

    std::unique_ptr<ZrRoleMgrDlg> dlg;
    // Both lists belong to the dialog and are valid only as long as dlg holds it.
    QListWidget* roles = nullptr;
    QListWidget* modules = nullptr;
};

TEST_F(ZrRoleMgrDlgTest, ListsTheSevenRolesAndTheTenModulesWithTheirRights)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    Open();
    ASSERT_EQ(roles->count(), 7);
    EXPECT_EQ(roles->item(0)->text(), "系统管理员");
    EXPECT_EQ(roles->item(6)->text(), "自定义角色B");
    const char* names[10] = {"仪器配置", "色谱方法", "项目管理", "进样序列", "序列任务",
                             "采集", "谱图处理", "校准方法", "打印模板", "打印"};
    ASSERT_EQ(modules->count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(modules->item(i)->text(), QString::fromUtf8(names[i]));
    EXPECT_EQ(dlg->GetPage().findChild<QLabel*>("1025")->text(), "系统管理员的权限");

    // The administrator: everything, not changeable.
    EXPECT_EQ(Ticks(), "11111+");
    for (int id = 2010; id <= 2015; ++id)
        EXPECT_FALSE(Check(id)->isEnabled()) << id;
    // Apply reports false for the administrator's own role, even though an administrator is logged
    // in.
    EXPECT_FALSE(dlg->GetPage().Apply());

    Select(ROLE_OPERATOR, 1);  // 色谱方法 is module 4
    EXPECT_EQ(dlg->GetPage().GetSelModule(), MODULE_METHOD);
    EXPECT_EQ(dlg->GetPage().findChild<QLabel*>("1025")->text(), "操作员的权限");
    EXPECT_TRUE(Check(2012)->isEnabled());
    EXPECT_EQ(Ticks(), "11111+");
    // Only the module changes from here on; the operator stays selected.
    modules->setCurrentRow(0);
    EXPECT_EQ(Ticks(), "00011");
    modules->setCurrentRow(8);
    EXPECT_EQ(dlg->GetPage().GetSelModule(), MODULE_PRINT_TEMPLATE);
    EXPECT_EQ(Ticks(), "00000");
    modules->setCurrentRow(9);
    EXPECT_EQ(dlg->GetPage().GetSelModule(), MODULE_PRINT);
}

TEST_F(ZrRoleMgrDlgTest, FullControlRuleAndDefaults)
{
    LoginAs("root", "root-pw", ROLE_ADMIN);
    Open();
    Select(ROLE_QC, 6);
    EXPECT_EQ(Ticks(), "00011");
    // Ticking full control ticks all five rights. Taking one away drops full control, giving it
    // back restores full control, and unticking full control clears everything.
    Check(2010)->click();
    EXPECT_EQ(Ticks(), "11111+");
    Check(2013)->click();
    EXPECT_EQ(Ticks(), "11011");
    Check(2013)->click();
    EXPECT_EQ(Ticks(), "11111+");
    Check(2010)->click();
    EXPECT_EQ(Ticks(), "00000");

    // The default rights of the QC role, by list row and not by module number.
    struct { int row; const char* ticks; } defaults[] = {
        {1, "11111+"}, {2, "11111+"}, {8, "00000"}, {0, "00011"}, {9, "00011"}};
    for (const auto& d : defaults) {
        modules->setCurrentRow(d.row);
        // The click turns "00011" or "00000" into "11111+", and "11111+" into "00000", so the
        // boxes differ from the default before button 1023 has to bring it back.
        Check(2010)->click();  // anything but the default
        Click(dlg.get(), 1023);
        EXPECT_EQ(Ticks(), d.ticks) << d.row;
    }
    EXPECT_EQ(db.Value("select count(*) from user_role"), "0");  // nothing stored
}

TEST_F(ZrRoleMgrDlgTest, ApplyStoresRecordsAndTakesEffectAtOnce)
{
    ASSERT_GT(StoreUser("oper", "oper-pw", ROLE_OPERATOR), 0);
    LoginAs("root", "root-pw", ROLE_ADMIN);
    Open();
    Select(ROLE_OPERATOR, 1);
    Check(2012)->click();  // take "删除" away
    EXPECT_EQ(Ticks(), "10111");
    Click(dlg.get(), 1024);
    // The mask adds up add 1, delete 2, modify 4, view 8 and execute 16. All five make 31, and
    // without delete 29 is left.
    EXPECT_EQ(db.Value("select op_right from user_role where role = 3 and module = 4"), "29");
    // The table in memory has the new mask as well, with no reload in between.
    EXPECT_EQ(ZrUserRole::GetInstance()->GetRoleRight(ROLE_OPERATOR, MODULE_METHOD), 29);

    // Applying the same mask again is no change and is not recorded.
    Click(dlg.get(), 1024);
    auto ops = db.Rows("select Content, OldValue, NewValue, OperateModule, UserName from tb_useroperate "
                       "where Content like '确认修改角色权限%'");
    // The size is asserted first because ops[0] is read next. One row after two applies shows that
    // the unchanged mask left no record.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], (std::vector<std::string>{"确认修改角色权限操作员-色谱方法", "31", "29", "14", "root"}));

    // OK applies the module on screen; Cancel does not.
    modules->setCurrentRow(9);  // 打印
    Check(2015)->click();
    Click(dlg.get(), 1);
    // This module starts with view and execute, 8 + 16 = 24; without execute 8 is stored.
    EXPECT_EQ(db.Value("select op_right from user_role where role = 3 and module = 13"), "8");
    Open();
    Select(ROLE_QA, 1);
    Check(2011)->click();
    Click(dlg.get(), 2);
    EXPECT_EQ(db.Value("select count(*) from user_role where role = 4"), "0");

    // Dropping the state in memory makes the checks below prove what was stored, not what the
    // dialog left behind.
    ZrUserTestAccess::Reset();  // the table is reloaded from the store
    ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn("oper", "oper-pw"));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_DELETE));
    EXPECT_TRUE(ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_ADD));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE));
}

TEST_F(ZrRoleMgrDlgTest, EffectIsImmediateForTheLoggedInUser)
{
    ASSERT_GT(StoreUser("oper", "oper-pw", ROLE_OPERATOR), 0);
    LoginAs("root", "root-pw", ROLE_ADMIN);
    Open();
    Select(ROLE_OPERATOR, 6);  // 谱图处理
    // One click has to grant the right, so the test relies on modify being unticked for this role
    // by default.
    Check(2013)->click();
    Click(dlg.get(), 1024);
    // There is no Reset before this login, so the rights come from the table that Apply changed in
    // memory.
    ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn("oper", "oper-pw"));
    EXPECT_TRUE(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY));  // no reload
}

TEST_F(ZrRoleMgrDlgTest, OnlyAnAdministratorChangesRights)
{
    LoginAs("oper", "oper-pw", ROLE_OPERATOR);
    Open();
    EXPECT_TRUE(dlg->GetPage().IsReadOnly());
    EXPECT_FALSE(dlg->GetDlgItem(1023)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(1024)->isEnabled());
    Select(ROLE_OPERATOR, 1);
    EXPECT_EQ(Ticks(), "11111+");  // still shown
    for (int id = 2010; id <= 2015; ++id)
        EXPECT_FALSE(Check(id)->isEnabled()) << id;
    EXPECT_FALSE(dlg->GetPage().Apply());
    // OK applies too, as the test above shows, so it is tried besides Apply: neither may store a
    // row for a user who is not an administrator.
    Click(dlg.get(), 1);
    EXPECT_EQ(db.Value("select count(*) from user_role"), "0");
    EXPECT_FALSE(db.LogLines("当前用户不是系统管理员").empty());
}

TEST_F(ZrRoleMgrDlgTest, SecondUserManagerShowsTheCurrentRoleReadOnly)
{
    LoginAs("qa", "qa-pw", ROLE_QA);
    ZrUserManagerDlg mgr(nullptr);
    mgr.show();
    // The checks run inside the handler and would be skipped silently if the sheet never opened;
    // this flag makes that case fail.
    bool shown = false;
    OnModal<QDialog>([&](QDialog* sheet) {
        shown = true;
        EXPECT_EQ(sheet->windowTitle(), "用户属性");
        auto* page = sheet->findChild<RoleRightPage*>();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsReadOnly());
        EXPECT_EQ(page->findChild<QLabel*>("1025")->text(), "实验室QA的权限");
        auto* list = page->findChild<QListWidget*>("1009");
        list->setCurrentRow(2);  // 项目管理: all five
        for (int id = 2010; id <= 2015; ++id) {
            auto* box = page->findChild<QCheckBox*>(QString::number(id));
            EXPECT_TRUE(box->isChecked()) << id;
            EXPECT_FALSE(box->isEnabled()) << id;
        }
        // Closing the sheet ends its modal loop, and only then does the Click below return.
        sheet->accept();
    });
    Click(&mgr, 1008);
    EXPECT_TRUE(shown);
}

}  // namespace
