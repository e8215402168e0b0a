// Widget test: one QApplication.
// The project dialogs: the name page's rules, the members page
// (administrators always listed and never stored, the creator stored in
// new mode, the logged-in user and administrators kept), the new-project
// dialog end to end, and the browser asking a reason only for a change.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrPorjectUsers_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectName_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectNew_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectOpenDlg.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/DialogScript.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"

namespace {

// The users every test knows, kept by the user manager for the program.
struct Users {
    // The user manager also gets each pointer through AddUser, so tests compare and select users
    // by these same addresses.
    ZrUserInfo* admin;
    ZrUserInfo* op1;
    ZrUserInfo* op2;
    ZrUserInfo* qa;
};

Users& KnownUsers()
{
    // The lambda runs once, on the first call. Later tests get the same four objects, so no user
    // is added twice.
    static Users users = [] {
        auto make = [](const char* name, int role) {
            auto* u = new ZrUserInfo();
            u->m_userName = name;
            u->m_name = name;
            u->m_roleType = role;
            ZrUserInfoMgr::GetInstance()->AddUser(u);
            return u;
        };
        // Users are added by an administrator.
        ZrUserInfo* current = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        // The role is raised only while the four users are added and is put back afterwards, so a
        // test does not start with administrator rights left over from here.
        const int role = current->m_roleType;
        current->m_roleType = ROLE_ADMIN;
        Users u;
        u.admin = make("admin1", ROLE_ADMIN);
        u.op1 = make("op1", ROLE_OPERATOR);
        // The apostrophe carries a quote character through the member lists and the store. It also
        // sorts before letters, so "o'p2" comes ahead of "op1" in the sorted lists expected below.
        u.op2 = make("o'p2", ROLE_OPERATOR);
        u.qa = make("qa1", ROLE_QA);
        current->m_roleType = role;
        return u;
    }();
    return users;
}

// Keeps the order of the list, so comparing the result checks positions as well as contents.
std::vector<std::string> Names(const std::vector<ZrUserInfo*>& users)
{
    std::vector<std::string> out;
    for (ZrUserInfo* u : users)
        out.push_back(u->m_userName);
    return out;
}

// Only top-level items are walked, and a match is decided by the user pointer held as item data,
// not by the text. If the user is not in the tree, the selection stays as it was.
void Select(CTreeCtrlController& tree, ZrUserInfo* user)
{
    CXTPTreeCtrl* t = tree.GetTreeCtrl();
    for (HTREEITEM item = t->GetRootItem(); item; item = t->GetNextSiblingItem(item))
        if (reinterpret_cast<ZrUserInfo*>(t->GetItemData(item)) == user)
            t->SelectItem(item);
}

class ProjectDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(db.Ok()) << db.Error();
        KnownUsers();
        // Each box is answered with IDOK and its text recorded, so tests can compare the exact
        // messages. The hook captures this fixture and must not outlive it.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
        // The manager is a singleton that lives across tests, so its list has to be read again
        // once this test's database is open.
        ZrProjectMgr::GetInstance().Reload();
    }
    void TearDown() override
    {
        // Drops the lambda that points to this fixture before the fixture is destroyed.
        ZrSetMessageBoxHook({});
        LogIn(nullptr);
        ZrProjectMgr::GetInstance().Reload();
    }
    // Overwrites fields of the one current-user object instead of swapping it, so the logged-in
    // user is a different object from the entry in Users and shares only guid, role and user name
    // with it. Null logs out: empty guid and name, ROLE_NULL.
    static void LogIn(ZrUserInfo* user)
    {
        ZrUserInfo* current = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        current->m_guid = user ? user->m_guid : "";
        current->m_roleType = user ? user->m_roleType : ROLE_NULL;
        current->m_userName = user ? user->m_userName : "";
    }
    // Stores the project first and then its member guids. The fixture keeps ownership, so the
    // returned pointer is valid until the test ends. The checks are EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    ZrProject* StoredProject(const std::string& name, const std::vector<std::string>& members)
    {
        auto* project = new ZrProject();
        project->m_name = name;
        EXPECT_TRUE(ZrDBTool::GetInstance().AddProject(project));
        EXPECT_TRUE(project->SetUsersGuid(members));
        owned.emplace_back(project);
        return project;
    }
    std::vector<std::string> StoredMembers(const std::string& guid)
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select userGuid from tb_projectusers where porjectGuid = '" + guid + "'"))
            out.push_back(row[0]);
        // The query has no order by, so sorting gives a fixed order to compare with. A project
        // without member rows gives an empty vector.
        std::sort(out.begin(), out.end());
        return out;
    }

    TestDatabase db;
    std::vector<std::string> boxes;
    // Declared after db, so the projects are destroyed before the database object.
    std::vector<std::unique_ptr<ZrProject>> owned;
};

}  // namespace

TEST_F(ProjectDialogs, NewProjectMembersPerCreator)
{
    const Users& u = KnownUsers();
    struct Case {
        ZrUserInfo* creator;
        // The first two lists hold user names as the trees show them; stored holds the guids
        // expected in the table.
        std::vector<std::string> members, others, stored;
    };
    // With admin1 as creator nothing is stored, since administrators are only listed. With op1 two
    // users are listed but one guid is stored.
    const Case cases[] = {
        {u.admin, {"admin1"}, {"op1", "o'p2", "qa1"}, {}},
        {u.op1, {"admin1", "op1"}, {"o'p2", "qa1"}, {u.op1->m_guid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creator->m_userName);
        LogIn(c.creator);
        ZrProject project;
        ZrPorjectUsers_Dlg page(&project, OPEN_NEW, nullptr);
        page.EnsureInitDialog();
        EXPECT_EQ(Names(page.GetSelController()->GetUsers()), c.members);
        EXPECT_EQ(Names(page.GetAllController()->GetUsers()), c.others);
        EXPECT_EQ(page.findChild<QLabel*>("5018")->text(), QString("系统管理员用户及项目创建用户默认包含在项目成员中"));

        // Neither an administrator nor the creator can be removed.
        for (ZrUserInfo* keep : {u.admin, c.creator}) {
            // For the administrator case both rounds try admin1; for op1 the rounds try admin1 and
            // then op1.
            Select(*page.GetSelController(), keep);
            page.OnDelUser();
        }
        EXPECT_EQ(Names(page.GetSelController()->GetUsers()), c.members);
        ASSERT_TRUE(page.Finish());
        EXPECT_EQ(StoredMembers(project.m_guid), c.stored);
    }
    // Refusing to remove a user is silent: neither case brought up a message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectDialogs, ModifyModeKeepsTheLoggedInUserAndDropsUnknownMembers)
{
    const Users& u = KnownUsers();
    LogIn(u.op1);
    // Four guids are stored but three users are listed: GONE-USER matches no known user, and
    // admin1 appears once although it is stored too.
    ZrProject* project = StoredProject("members", {u.op1->m_guid, "GONE-USER", u.admin->m_guid, u.qa->m_guid});
    ZrPorjectUsers_Dlg page(project, OPEN_MODIFY, nullptr);
    page.EnsureInitDialog();
    // Administrators first, then the stored members (in the store's order).
    std::vector<std::string> listed = Names(page.GetSelController()->GetUsers());
    // Sorting starts at the second entry, so the check still proves that admin1 comes first.
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"admin1", "op1", "qa1"}));
    EXPECT_EQ(Names(page.GetAllController()->GetUsers()), (std::vector<std::string>{"o'p2"}));
    // Leaving out the unknown guid while filling the trees does not count as a change.
    EXPECT_FALSE(page.IsChanged());

    Select(*page.GetSelController(), u.op1);
    page.OnDelUser();
    EXPECT_FALSE(page.IsChanged()) << "the logged-in user stays";
    Select(*page.GetSelController(), u.qa);
    page.OnDelUser();
    Select(*page.GetAllController(), u.op2);
    page.OnAddUser();
    listed = Names(page.GetSelController()->GetUsers());
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"admin1", "o'p2", "op1"}));
    EXPECT_EQ(Names(page.GetAllController()->GetUsers()), (std::vector<std::string>{"qa1"}));
    EXPECT_TRUE(page.IsChanged());
    ASSERT_TRUE(page.Finish());
    // Finish replaces the stored set: the rows for GONE-USER and admin1 are gone, along with the
    // one for qa1.
    std::vector<std::string> expected = {u.op1->m_guid, u.op2->m_guid};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredMembers(project->m_guid), expected);

    // Viewing fills both trees; nothing reacts.
    ZrPorjectUsers_Dlg view(project, OPEN_VIEW, nullptr);
    view.EnsureInitDialog();
    std::vector<std::string> viewed = Names(view.GetSelController()->GetUsers());
    std::sort(viewed.begin() + 1, viewed.end());
    EXPECT_EQ(viewed, (std::vector<std::string>{"admin1", "o'p2", "op1"}));
    EXPECT_FALSE(view.findChild<QPushButton*>("1001")->isEnabled());
    Select(*view.GetAllController(), u.qa);
    // Calls the handler directly, past the disabled button, so the unchanged count of 3 shows that
    // the double click itself is ignored in view mode.
    view.GetAllController()->OnLButtonDblClk(0, QPoint());
    EXPECT_EQ(view.GetSelController()->GetUsers().size(), 3u);
}

TEST_F(ProjectDialogs, NamePageRules)
{
    LogIn(KnownUsers().admin);
    StoredProject("Alpha", {});
    ZrProjectMgr::GetInstance().Reload();
    // Taken from the manager after the reload; Alpha is the only stored project, so it is at index
    // 0.
    ZrProject* alpha = ZrProjectMgr::GetInstance().GetProjects().at(0);
    ZrProject fresh;
    struct Case { ZrProject* project; const char* name; const char* box; };
    // Names clash without regard to case, so "ALPHA" is refused for another project, while alpha
    // may change the case of its own name. An empty box text means that Finish must succeed.
    const Case cases[] = {
        {&fresh, "", "项目名称不能为空！"},
        {&fresh, "ALPHA", "项目名称已存在！"},
        {alpha, "alpha", ""},
        {&fresh, "O'Neil", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        ZrProjectName_Dlg page(c.project, OPEN_MODIFY, nullptr);
        page.EnsureInitDialog();
        // Emptied first so that the typed text is the whole name, whatever the page had put there.
        page.GetEdit()->clear();
        QTest::keyClicks(page.GetEdit(), QString::fromUtf8(c.name));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page.Finish(), *c.box == 0);
        EXPECT_EQ(boxes, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    EXPECT_EQ(db.Value("select Name from tb_ProjectNew where Guid = '" + alpha->m_guid + "'"), "alpha");
    EXPECT_EQ(fresh.m_name, "O'Neil");
}

TEST_F(ProjectDialogs, NewProjectDialogStoresProjectAndCreatorEvenWithoutVisitingMembers)
{
    LogIn(KnownUsers().op1);
    // The script has to be registered before the call below, which returns only once the dialog
    // has been answered.
    OnNextDialog<ZrProjectNew_Dlg>([](ZrProjectNew_Dlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QString("新增 项目"));
        QTest::keyClicks(dlg.GetNamePage()->GetEdit(), "Lab 'B'");
        dlg.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(ZrProjectNew_Dlg::MakeNewPorject());
    const std::vector<ZrProject*>& projects = ZrProjectMgr::GetInstance().GetProjects();
    // The new project is in the manager's list without a reload by the test.
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->m_name, "Lab 'B'");
    EXPECT_EQ(db.Value("select Name from tb_ProjectNew where Guid = '" + projects[0]->m_guid + "'"), "Lab 'B'");
    EXPECT_EQ(StoredMembers(projects[0]->m_guid), std::vector<std::string>{KnownUsers().op1->m_guid});
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '确认增加%' and ClassGuid = '" +
                       projects[0]->m_guid + "'"),
              "1");

    // Leaving through button "2" gives false and adds no project.
    OnNextDialog<ZrProjectNew_Dlg>([](ZrProjectNew_Dlg& dlg) { dlg.findChild<QPushButton*>("2")->click(); });
    EXPECT_FALSE(ZrProjectNew_Dlg::MakeNewPorject());
    EXPECT_EQ(ZrProjectMgr::GetInstance().GetProjects().size(), 1u);
}

TEST_F(ProjectDialogs, BrowserAsksAReasonOnlyForAChange)
{
    const Users& u = KnownUsers();
    LogIn(u.admin);
    StoredProject("P1", {u.op1->m_guid});
    StoredProject("P2", {});
    ZrProjectMgr::GetInstance().Reload();
    ZrProject* p1 = nullptr;
    // Looked up by name, so the order of the list does not matter. The manager's own pointer is
    // needed, because the selection is compared with it by address.
    for (ZrProject* p : ZrProjectMgr::GetInstance().GetProjects())
        if (p->m_name == "P1")
            p1 = p;
    ASSERT_NE(p1, nullptr);

    ZrProjectOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString("修改 项目"));
    dlg.GetProjects()->SelectRowOf(p1);
    ASSERT_EQ(dlg.GetSelObj(), p1);
    ZrPorjectUsers_Dlg* page = dlg.GetTabs()->GetUsersPage();
    EXPECT_EQ(Names(page->GetSelController()->GetUsers()), (std::vector<std::string>{"admin1", "op1"}));

    // Counts the requests for a reason and answers them with this text. It stays in place for all
    // the saves below, so asked adds up: 0, then 1, then 2.
    ReasonAnswer reason("member left");
    ASSERT_TRUE(dlg.OnSave());
    EXPECT_EQ(reason.asked, 0) << "nothing changed";

    Select(*page->GetSelController(), u.op1);
    page->OnDelUser();
    ASSERT_TRUE(dlg.OnSave());
    EXPECT_EQ(reason.asked, 1);
    // op1 was the only stored member; admin1 is still listed but has no row.
    EXPECT_TRUE(StoredMembers(p1->m_guid).empty());
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content like '确认修改%'"), "member left");

    // Renaming asks again; a duplicate name is refused before any reason.
    dlg.GetNameEdit()->setText("p2");
    // QLineEdit sends textEdited only for user input, not for setText, so the signal is emitted by
    // hand. "p2" clashes with "P2" despite the case.
    emit dlg.GetNameEdit()->textEdited("p2");
    EXPECT_FALSE(dlg.OnSave());
    EXPECT_EQ(boxes, std::vector<std::string>{"名称已存在"});
    dlg.GetNameEdit()->setText("P1 renamed");
    emit dlg.GetNameEdit()->textEdited("P1 renamed");
    ASSERT_TRUE(dlg.OnSave());
    // One request for the members and one for the rename; the refused "p2" added none.
    EXPECT_EQ(reason.asked, 2);
    EXPECT_EQ(p1->m_name, "P1 renamed");
    dlg.close();
}

TEST_F(ProjectDialogs, BrowserOpensOnTheFirstProjectSoAChangeToItAsksAReason)
{
    const Users& u = KnownUsers();
    LogIn(u.admin);
    StoredProject("P1", {u.op1->m_guid});
    ZrProjectMgr::GetInstance().Reload();
    ZrProject* first = nullptr;
    // Keeps the first visible project in the manager's order.
    for (ZrProject* p : ZrProjectMgr::GetInstance().GetProjects())
        if (p->IsVisible() && first == nullptr)
            first = p;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->m_name, "P1");

    // The pages show the first project from the start: it is the selected
    // one, so changing its members is stored with a reason and recorded.
    ZrProjectOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    // No row is selected by the test, unlike in the test above, so the selection comes from
    // opening the dialog alone.
    EXPECT_EQ(dlg.GetSelObj(), first);
    EXPECT_EQ(dlg.GetNameEdit()->text(), QString("P1"));
    ZrPorjectUsers_Dlg* page = dlg.GetTabs()->GetUsersPage();
    Select(*page->GetSelController(), u.op1);
    page->OnDelUser();
    // Created after the removal, so the single request counted comes from OnSave.
    ReasonAnswer reason("member left");
    ASSERT_TRUE(dlg.OnSave());
    EXPECT_EQ(reason.asked, 1);
    EXPECT_TRUE(StoredMembers(first->m_guid).empty());
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content like '确认修改%'"), "member left");
}
