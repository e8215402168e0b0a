// Roles, modules and rights: the texts, the built-in defaults, the table
// loaded from user_role, the rights questions per role and module, and the
// archive mode.
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrUser/tests/support/UserDbTest.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The modules the rights table has entries for. 2, 3, 11 and 14 are left out, and the table
// answers 0 for them whatever the role.
const std::set<int> kLoadedModules = {0, 1, 4, 5, 6, 7, 8, 9, 10, 12, 13};
// The single bits, asked one at a time; together they make the full mask 1 + 2 + 4 + 8 + 16 = 31.
const int kRightBits[] = {RIGHT_ADD, RIGHT_DELETE, RIGHT_MODIFY, RIGHT_VIEW, RIGHT_EXECUTE};

// The default mask the table holds for a role on a module.
int ExpectedDefault(int role, int module)
{
    // Comes before the role checks because it overrides them: role 1 on module 14 yields 0 here,
    // although the built-in default for that pair is 31.
    if (!kLoadedModules.count(module))
        return 0;
    if (role == 1)
        return 31;
    if (role >= 2 && role <= 7) {
        if (module == 4 || module == 5)
            return 31;
        if (module == 12 || module == 14)
            return 0;
        // 24 is 8 + 16, view and execute without add, delete or modify.
        return 24;
    }
    return 0;
}

class ZrUserRightTest : public UserDbTest {
protected:
    // Logs in as a new user of the role.
    void LogInAs(int role)
    {
        // Derived from the role, for example "role3" with password "pwrole3", so a test can create
        // users for several roles without their names clashing.
        std::string login = "role" + std::to_string(role);
        ASSERT_GT(StoreUser(login, "pw" + login, role), 0);
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(login, "pw" + login));
    }
};

}  // namespace

// Uses no fixture, as these texts are answered without a database or a login.
TEST(ZrUserRightTexts, RightModuleAndRoleTexts)
{
    // The text is looked up by exact value, not by bits: 3 combines add and delete but has no
    // text, and neither has 31.
    struct { int right; const char* text; } rights[] = {
        {1, "增加"}, {2, "删除"}, {4, "修改"}, {8, "查看"}, {16, ""}, {3, ""}, {0, ""}, {31, ""}};
    for (const auto& c : rights)
        EXPECT_EQ(ZrUserRight::GetRightText(c.right), c.text) << c.right;

    // The position in the array is the module number, so the order must not change. Module 0 has
    // an empty text.
    const char* moduleTexts[] = {"",         "仪器管理", "设备",     "子设备", "色谱方法",
                                 "项目",     "序列",     "进样任务", "采集",   "谱图处理",
                                 "定量方法", "计算",     "打印模板", "打印",   "用户管理"};
    for (int m = 0; m < 15; ++m)
        EXPECT_EQ(ZrUserRight::GetModuleText(m), moduleTexts[m]) << m;
    // Numbers on either side of the range must give empty text instead of reading outside the
    // table.
    EXPECT_EQ(ZrUserRight::GetModuleText(15), "");
    EXPECT_EQ(ZrUserRight::GetModuleText(-1), "");
    EXPECT_TRUE(ZrUserRight::IsNeedModifyReason());

    // These tables are separate from GetModuleText and differ in wording: module 1 is 仪器配置 here
    // but 仪器管理 there, and module 10 is 校准方法 instead of 定量方法. One cannot stand in for the other.
    EXPECT_STREQ(ZrRoleNameTable[1], "系统管理员");
    EXPECT_STREQ(ZrRoleNameTable[7], "自定义角色B");
    EXPECT_STREQ(ZrModuleNameTable[1], "仪器配置");
    EXPECT_STREQ(ZrModuleNameTable[10], "校准方法");
    EXPECT_STREQ(ZrModuleNameTable[14], "用户管理");
}

TEST_F(ZrUserRightTest, RoleAndModuleNames)
{
    ZrUserRole* role = ZrUserRole::GetInstance();
    // Role 0 has the literal text "NULL", whereas a role past the end of the table gives an empty
    // string.
    EXPECT_EQ(role->GetRoleName(0), "NULL");
    EXPECT_EQ(role->GetRoleName(3), "操作员");
    EXPECT_EQ(role->GetRoleName(8), "");
    EXPECT_EQ(role->GetModuleName(5), "项目管理");
    EXPECT_EQ(role->GetModuleName(15), "");
}

TEST_F(ZrUserRightTest, BuiltInDefaults)
{
    // LoadDefaultRight knows nothing of which modules are loaded: it gives 31 for role 1 on module
    // 14 and 24 for role 3 on module 2, while GetRoleRight answers 0 for both. Roles outside 1 to
    // 7 get 0.
    ZrUserRole* role = ZrUserRole::GetInstance();
    struct { int role, module, mask; } cases[] = {
        {1, 14, 31}, {1, 2, 31}, {3, 14, 0}, {3, 2, 24}, {0, 4, 0}, {2, 4, 31}, {7, 5, 31},
        {5, 12, 0},  {6, 9, 24}, {8, 4, 0},  {-1, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(role->LoadDefaultRight(c.role, c.module), c.mask) << c.role << "/" << c.module;
}

TEST_F(ZrUserRightTest, TableWithoutStoredRowsHoldsTheDefaults)
{
    ZrUserRole* table = ZrUserRole::GetInstance();
    for (int role = 0; role < 8; ++role) {
        // The map has an entry for each loaded module even where the mask is 0, so role 0 also has
        // 11 entries. Modules outside the table are absent from the map, and the two-argument form
        // reports them as 0.
        std::map<int, unsigned short> map = table->GetRoleRight(role);
        EXPECT_EQ(map.size(), kLoadedModules.size()) << role;
        for (int module = 0; module < 15; ++module) {
            EXPECT_EQ(table->GetRoleRight(role, module), ExpectedDefault(role, module))
                << role << "/" << module;
            EXPECT_EQ(map.count(module), kLoadedModules.count(module)) << role << "/" << module;
        }
    }
    // An unknown role yields an empty map or 0 rather than an error.
    EXPECT_TRUE(table->GetRoleRight(8).empty());
    EXPECT_EQ(table->GetRoleRight(9, 4), 0);
}

TEST_F(ZrUserRightTest, RightsMatrixOfEachRole)
{
    for (int role = 1; role <= 7; ++role) {
        ZrUserTestAccess::Reset();
        LogInAs(role);
        // Each answer must match the bit in the mask. Role 3 on module 9 holds 24, so asking for 8
        // is granted (24 & 8 = 8) and asking for 4 is refused (24 & 4 = 0).
        for (int module = 0; module < 15; ++module)
            for (int bit : kRightBits)
                EXPECT_EQ(ZrUserRight::IsCanOperate(module, bit), (ExpectedDefault(role, module) & bit) != 0)
                    << "role " << role << " module " << module << " right " << bit;
    }
}

TEST_F(ZrUserRightTest, OperatorOnSelectedModules)
{
    LogInAs(ROLE_OPERATOR);
    for (int bit : kRightBits)
        EXPECT_TRUE(ZrUserRight::IsCanOperate(4, bit)) << bit;
    EXPECT_FALSE(ZrUserRight::IsCanOperate(9, 1));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(9, 4));
    EXPECT_TRUE(ZrUserRight::IsCanOperate(9, 8));
    EXPECT_TRUE(ZrUserRight::IsCanOperate(9, 16));
    // Asks for view and execute together; the mask 24 holds both bits.
    EXPECT_TRUE(ZrUserRight::IsCanOperate(9, 24));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(12, 8));
}

TEST_F(ZrUserRightTest, AdministratorIsRefusedOnModulesOutsideTheTable)
{
    LogInAs(ROLE_ADMIN);
    // Being an administrator does not bypass the table: the modules in the loop below are refused
    // although IsAdmin is true.
    EXPECT_TRUE(ZrUserInfoMgr::GetInstance()->GetCurrentUser()->IsAdmin());
    for (int module : {2, 3, 11, 14})
        EXPECT_FALSE(ZrUserRight::IsCanOperate(module, RIGHT_VIEW)) << module;
    EXPECT_TRUE(ZrUserRight::IsCanOperate(12, RIGHT_DELETE));
}

TEST_F(ZrUserRightTest, CustomRolesTakeTheirStoredRights)
{
    // The columns are role, module and mask. These rows are written straight to the database, so
    // the table in memory does not see them until it is loaded again.
    ASSERT_TRUE(db.Exec("insert into user_role values (6, 9, 4), (6, 4, 0), (7, 12, 24), (7, 14, 31), (7, 2, 31)"));
    ZrUserTestAccess::Reset();  // reloads the table
    ZrUserRole* table = ZrUserRole::GetInstance();
    EXPECT_EQ(table->GetRoleRight(6, 9), 4);
    // A stored 0 counts as a row and replaces the default of 31; it is not treated as missing.
    EXPECT_EQ(table->GetRoleRight(6, 4), 0);
    EXPECT_EQ(table->GetRoleRight(6, 5), 31);  // no row: default
    EXPECT_EQ(table->GetRoleRight(7, 12), 24);
    EXPECT_EQ(table->GetRoleRight(7, 14), 0);  // never loaded
    EXPECT_EQ(table->GetRoleRight(7, 2), 0);

    LogInAs(6);
    // A stored mask replaces the default instead of adding to it. With 4 stored for module 9,
    // modify is granted and view, part of the default 24, is lost.
    EXPECT_TRUE(ZrUserRight::IsCanOperate(9, RIGHT_MODIFY));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(9, RIGHT_VIEW));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(4, RIGHT_ADD));

    // A change at run time is stored and answered at once.
    EXPECT_EQ(table->SetRoleRight(6, 12, 31), 1);
    // Role 6 has no rights on module 12 by default, so this can only come from the change just
    // made, and without a new login.
    EXPECT_TRUE(ZrUserRight::IsCanOperate(12, RIGHT_DELETE));
    EXPECT_EQ(db.Value("select op_right from user_role where role = 6 and module = 12"), "31");

    ZrUserTestAccess::Reset();
    LogInAs(7);
    EXPECT_TRUE(ZrUserRight::IsCanOperate(12, RIGHT_EXECUTE));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(12, RIGHT_ADD));
    // The row (7, 14, 31) exists in the database, but module 14 is not loaded, so it grants
    // nothing.
    EXPECT_FALSE(ZrUserRight::IsCanOperate(14, RIGHT_VIEW));
}

TEST_F(ZrUserRightTest, SetRoleRightStoresOneRowAndRefusesModulesOutsideTheTable)
{
    ZrUserRole* table = ZrUserRole::GetInstance();
    // Module 11 and role 9 both lie outside the table. The result 0 means refused, and the count
    // below confirms that no row was written.
    EXPECT_EQ(table->SetRoleRight(3, 11, 31), 0);
    EXPECT_EQ(table->SetRoleRight(9, 4, 31), 0);
    EXPECT_EQ(db.Value("select count(*) from user_role"), "0");

    EXPECT_EQ(table->SetRoleRight(3, 9, 31), 1);
    // Setting the same pair again must update the existing row: 31 becomes 12 and the count stays
    // at 1.
    EXPECT_EQ(table->SetRoleRight(3, 9, 12), 1);
    EXPECT_EQ(db.Value("select count(*) from user_role where role = 3 and module = 9"), "1");
    EXPECT_EQ(db.Value("select op_right from user_role where role = 3 and module = 9"), "12");
    EXPECT_EQ(table->GetRoleRight(3, 9), 12);

    // A failed store changes nothing.
    ASSERT_TRUE(db.Exec("drop table user_role"));
    // The mask in memory may change only if the store succeeds; otherwise the program would answer
    // with rights that are gone after a reload.
    EXPECT_EQ(table->SetRoleRight(3, 9, 1), 0);
    EXPECT_EQ(table->GetRoleRight(3, 9), 12);
}

TEST_F(ZrUserRightTest, NoRightsWithoutALogin)
{
    // Rows for role 0 grant nothing while nobody is logged in.
    ASSERT_TRUE(db.Exec("insert into user_role values (0, 4, 31), (0, 9, 31)"));
    ZrUserTestAccess::Reset();
    // Shows that the table itself does hold 31 for role 0, so the refusals below must come from
    // the missing login and not from an empty mask.
    EXPECT_EQ(ZrUserRole::GetInstance()->GetRoleRight(0, 4), 31);
    ASSERT_GT(StoreUser("op", "right", ROLE_OPERATOR), 0);
    EXPECT_FALSE(ZrUserInfoMgr::GetInstance()->LogIn("op", "wrong"));
    for (int module : {4, 9})
        for (int bit : kRightBits)
            EXPECT_FALSE(ZrUserRight::IsCanOperate(module, bit)) << module << "/" << bit;
}

TEST_F(ZrUserRightTest, ArchiveModeGrantsViewOnly)
{
    // Only a request for exactly 8 passes. 24 is refused although it contains the view bit, and
    // module 14 is granted although the rights table never loads it.
    struct { int module, right; bool expected; } cases[] = {
        {9, 8, true}, {6, 8, true}, {14, 8, true}, {9, 4, false}, {9, 24, false}, {9, 16, false}, {9, 1, false}};
    // Nobody is logged in at this point, so archive mode grants view without a user.
    ZrUserRight::SetArchived(true);
    for (const auto& c : cases)
        EXPECT_EQ(ZrUserRight::IsCanOperate(c.module, c.right), c.expected) << c.module << "/" << c.right;
    // The same with an administrator logged in.
    ZrUserRight::SetArchived(false);
    LogInAs(ROLE_ADMIN);
    // Sets the flag directly instead of through SetArchived; the answers must be the same, and the
    // administrator's wider rights must not show through.
    ZrUserRight::m_bArchive = true;
    for (const auto& c : cases)
        EXPECT_EQ(ZrUserRight::IsCanOperate(c.module, c.right), c.expected) << c.module << "/" << c.right;
}

TEST_F(ZrUserRightTest, UserRightFollowsTheRoleType)
{
    // Never logged in: GetRight depends on the m_roleType of this object, not on the current user.
    ZrUserInfo user;
    user.m_roleType = 9;
    for (int module = 0; module < 15; ++module)
        EXPECT_EQ(user.GetRight(module), 0) << module;
    // Roles below and above the valid range must both end in 0 and never be used as an index.
    user.m_roleType = -1;
    EXPECT_EQ(user.GetRight(4), 0);
    user.m_roleType = ROLE_QA;
    EXPECT_EQ(user.GetRight(4), 31);
    EXPECT_EQ(user.GetRight(9), 24);
    EXPECT_EQ(user.GetRight(2), 0);
}
