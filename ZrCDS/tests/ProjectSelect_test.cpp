// Widget test: one QApplication.
// Choosing and deleting projects: the check-box chooser, the one-project
// chooser that asks only when there is a choice, the rename dialog, and
// the project browser's delete with its refusals; a deleted project is
// offered by no chooser again.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/DialogScript.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrPorjectUsers_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectOpenDlg.h"
#include "ZrCDS/ProjectView/ZrProjectSelDlg.h"
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"
#include "ZrCDS/ProjectView/ZrRenameDlg.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

namespace {

// The delete test stores its first project under this guid, and the browser then refuses to delete
// that project as the default one.
constexpr const char* kDefaultProject = "11111111-1111-1111-1111-111111111111";

std::vector<std::string> Names(const std::vector<ZrProject*>& projects)
{
    std::vector<std::string> out;
    for (ZrProject* p : projects)
        out.push_back(p ? p->m_name : "<none>");
    return out;
}

// The names of a grid's rows, in row order.
std::vector<std::string> RowNames(CEditReport* grid)
{
    std::vector<std::string> out;
    CXTPReportRows* rows = grid->GetRows();
    // The name is read from item 0, the first column of the record.
    for (int i = 0; i < rows->GetCount(); ++i)
        out.push_back(rows->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr).toStdString());
    return out;
}

// A point inside the row, once the grid is laid out.
QPoint OnRow(CEditReport* grid, int row)
{
    // Pending layout events have to run first, or the row's rectangle may not be set yet.
    QApplication::processEvents();
    const QRect r = grid->GetRows()->GetAt(row)->GetRect();
    return QPoint(r.left() + 10, r.center().y());
}

// Gives each test its own database, an administrator login and a record of the message boxes. The
// project manager is a single shared instance, so it is reloaded before and after each test to
// keep one test's projects out of the next.
class ProjectSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(db.Ok()) << db.Error();
        LogInAs(ROLE_ADMIN);
        // Boxes are recorded and answered with IDOK instead of being shown, so no test waits for a
        // user and every confirmation counts as agreed.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
        Mgr().Reload();
    }
    void TearDown() override
    {
        // The hook captured this, so it must be gone before the fixture is destroyed.
        ZrSetMessageBoxHook({});
        // The members are destroyed after TearDown, so the database is still there for this
        // reload.
        Mgr().Reload();
    }
    static ZrProjectMgr& Mgr() { return ZrProjectMgr::GetInstance(); }

    // Stores the projects, loads them into the manager and answers them
    // in the manager's order.
    std::vector<ZrProject*> Projects(const std::vector<std::string>& names, const std::string& firstGuid = "")
    {
        for (const std::string& name : names) {
            ZrProject project;
            // Comparing addresses picks out the first element itself, so a later project with the
            // same name would not get the guid.
            if (&name == &names.front() && !firstGuid.empty())
                project.m_guid = firstGuid;
            project.m_name = name;
            EXPECT_TRUE(ZrDBTool::GetInstance().AddProject(&project));
        }
        // The objects stored above were locals and are gone; the pointers returned are the
        // manager's own, available after this reload.
        Mgr().Reload();
        return ZrProjectSelectDlg::VisibleProjects();
    }
    // Gives the first project with that name, or null when there is none.
    ZrProject* Named(const std::string& name)
    {
        for (ZrProject* p : Mgr().GetProjects())
            if (p->m_name == name)
                return p;
        return nullptr;
    }

    TestDatabase db;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(ProjectSelect, CheckBoxChooserAnswersTheCheckedProjectsInRowOrder)
{
    const std::vector<ZrProject*> projects = Projects({"P1", "P2", "P3", "gone"});
    ASSERT_EQ(projects.size(), 4u);
    // Marked after loading: the manager still knows the project, but VisibleProjects falls from
    // four to three.
    Named("gone")->SetDel();
    const std::vector<std::string> visible = Names(ZrProjectSelectDlg::VisibleProjects());
    ASSERT_EQ(visible.size(), 3u);

    // The script has to be set before the chooser is called, because that call does not return
    // until the dialog closes.
    OnNextDialog<ZrProjectSelectDlg>([&](ZrProjectSelectDlg& dlg) {
        CEditReport* grid = dlg.GetController()->GetEditReport();
        EXPECT_EQ(dlg.windowTitle(), QString("打开项目"));
        EXPECT_EQ(RowNames(grid), visible) << "a deleted project is not offered";
        // The button is found by its object name "1". With rows present but none checked, it
        // leaves the dialog open and gives one message.
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(dlg.isVisible()) << "rows but none checked";
        EXPECT_EQ(boxes, std::vector<std::string>{"请选择项目"});
        // Checked from the bottom up, so the expected answer, rows 0 and 2, proves that row order
        // counts and not the order of checking.
        for (int row : {2, 0}) {
            const QModelIndex cell = grid->IndexOf(grid->GetRows()->GetAt(row), 0);
            ASSERT_TRUE(grid->model()->flags(cell) & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(grid->model()->flags(cell) & Qt::ItemIsEditable) << "the name is not edited";
            // Goes through the model with the check-state role, as a Qt view does when the user
            // clicks a box.
            grid->model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
        }
        dlg.findChild<QPushButton*>("1")->click();
    });
    std::vector<ZrProject*> chosen;
    ASSERT_TRUE(ZrProjectSelectDlg::GetProjects(chosen));
    EXPECT_EQ(Names(chosen), (std::vector<std::string>{visible[0], visible[2]}));

    // A double click chooses that one row, whatever was checked before.
    OnNextDialog<ZrProjectSelectDlg>([&](ZrProjectSelectDlg& dlg) {
        CEditReport* grid = dlg.GetController()->GetEditReport();
        // Row 0 is checked but row 1 is double-clicked; the answer must be row 1 alone.
        grid->GetRows()->GetAt(0)->GetRecord()->GetItem(0)->SetChecked(true);
        dlg.GetController()->OnLButtonDblClk(0, OnRow(grid, 1));
    });
    ZrProject* one = ZrProjectSelectDlg::GetProject();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_name, visible[1]);

    OnNextDialog<ZrProjectSelectDlg>([](ZrProjectSelectDlg& dlg) { static_cast<QDialog&>(dlg).reject(); });
    // Emptied first, so the check below proves that a cancelled dialog adds nothing.
    chosen.clear();
    EXPECT_FALSE(ZrProjectSelectDlg::GetProjects(chosen));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ProjectSelect, CheckBoxChooserWithoutProjectsClosesOnOkWithNone)
{
    ASSERT_TRUE(ZrProjectSelectDlg::VisibleProjects().empty());
    // With no rows at all, OK closes the dialog without a message, unlike the case with rows and
    // none checked.
    OnNextDialog<ZrProjectSelectDlg>([](ZrProjectSelectDlg& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
    EXPECT_EQ(ZrProjectSelectDlg::GetProject(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectSelect, OneProjectChooserAsksOnlyWhenThereIsAChoice)
{
    struct Case {
        std::vector<std::string> projects;
        bool shows;        // a dialog comes up
        int doubleClick;   // the row double-clicked, -1 to cancel
        bool result;
        const char* chosen;  // the project's name afterwards
        const char* box;
    };
    // No project gives a message and false, and a single one is chosen without asking. An empty
    // name in the double-click case means that it is looked up by row, since the order of A, B and
    // C is the manager's.
    const Case cases[] = {
        {{}, false, -1, false, "<untouched>", "请先添加项目"},
        {{"only"}, false, -1, true, "only", ""},
        {{"A", "B", "C"}, true, 2, true, "", ""},
        {{"A", "B", "C"}, true, -1, false, "<untouched>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.projects.size()) + " projects, row " + std::to_string(c.doubleClick));
        // Projects() adds to what is stored, so the rows of the previous case must go first; its
        // reload then brings the manager into line, even for an empty list.
        db.Exec("delete from tb_ProjectNew");
        const std::vector<ZrProject*> projects = Projects(c.projects);
        boxes.clear();
        bool shown = false;
        // Set only when a dialog is due, since an unused script would be left waiting for a later
        // dialog.
        if (c.shows)
            OnNextDialog<ZrProjectSelDlg>([&](ZrProjectSelDlg& dlg) {
                shown = true;
                EXPECT_EQ(dlg.windowTitle(), QString("选择项目"));
                CEditReport* grid = dlg.GetController()->GetEditReport();
                EXPECT_EQ(RowNames(grid), Names(projects));
                if (c.doubleClick < 0)
                    static_cast<QDialog&>(dlg).reject();
                else
                    dlg.GetController()->OnLButtonDblClk(0, OnRow(grid, c.doubleClick));
            });
        // The reference starts at a marked object, so its name afterwards tells whether GetProject
        // wrote to it. On false it must not have.
        ZrProject untouched;
        untouched.m_name = "<untouched>";
        ZrProject* project = &untouched;
        EXPECT_EQ(ZrProjectSelDlg::GetProject(project), c.result);
        EXPECT_EQ(shown, c.shows);
        // at() is reached only when the expected name is empty, and that case has a valid row; the
        // cases with -1 all carry a name.
        const std::string expected = *c.chosen ? c.chosen : projects.at(c.doubleClick)->m_name;
        EXPECT_EQ(project->m_name, expected);
        EXPECT_EQ(boxes, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
}

TEST(ZrRenameDlg, ChecksOnlyANewNameAndAcceptsApostrophes)
{
    struct Case {
        const char* typed;
        bool withCheck;   // a check that refuses every name
        bool closes;
        int checks;       // times the check ran
    };
    // An empty name keeps the dialog open before any check runs. The unchanged name closes it
    // unchecked, even though the check refuses everything. A new name is checked once and refused,
    // and without a check function an apostrophe passes.
    const Case cases[] = {
        {"", true, false, 0},
        {"old", true, true, 0},
        {"new", true, false, 1},
        {"O'Brien", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ZrRenameDlg dlg;
        // The old name and the limit are set before DoModal, because the edit box is already
        // filled from them when the script runs.
        dlg.m_strOldName = "old";
        dlg.m_nLimit = 12;
        int checks = 0;
        // The comma expression counts the call and then returns false, so the check refuses
        // whatever it is given.
        if (c.withCheck)
            dlg.m_checkFunc = [&checks](QString) { return ++checks, false; };
        OnNextDialog<ZrRenameDlg>([&](ZrRenameDlg& d) {
            EXPECT_EQ(d.windowTitle(), QString("修改名称"));
            EXPECT_EQ(d.GetEdit()->text(), QString("old"));
            EXPECT_EQ(d.GetEdit()->maxLength(), 12);
            d.GetEdit()->setText(QString::fromUtf8(c.typed));
            d.findChild<QPushButton*>("1")->click();
            EXPECT_EQ(d.isVisible(), !c.closes);
            // A refused name leaves the dialog open, and without this DoModal would not return.
            if (d.isVisible())
                static_cast<QDialog&>(d).reject();
        });
        EXPECT_EQ(dlg.DoModal(), c.closes ? IDOK : IDCANCEL);
        EXPECT_EQ(checks, c.checks);
        if (c.closes) {
            EXPECT_EQ(dlg.m_strNewName, QString::fromUtf8(c.typed));
        }
    }
}

// Maximized and restored, each chooser's grid takes what the window gains
// or gives back, and 确定 stays under it, inside the window.
TEST_F(ProjectSelect, ChoosersGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    // ZrProjectSelDlg does not open for one project or none, so several are stored to bring up
    // both choosers.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("P" + std::to_string(i));
    ASSERT_EQ(Projects(names).size(), names.size());
    struct Case {
        const char* chooser;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"ZrProjectSelectDlg", [] { ZrProjectSelectDlg::GetProject(); }},
        {"ZrProjectSelDlg", [] {
             ZrProject* project = nullptr;
             ZrProjectSelDlg::GetProject(project);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chooser);
        bool scripted = false;
        // Both choosers are met through their common base, and the class name proves that the
        // expected one opened.
        OnNextDialog<ZrDialog>([&](ZrDialog& dlg) {
            EXPECT_STREQ(dlg.metaObject()->className(), c.chooser);
            ExpectGridFollowsTheWindow(dlg, *dlg.findChild<CEditReportPane*>("1059"), {dlg.GetDlgItem(1)});
            // If no dialog came up, the checks in this script would be skipped silently; the flag
            // turns that into a failure.
            scripted = true;
            static_cast<QDialog&>(dlg).reject();
        });
        c.open();
        EXPECT_TRUE(scripted);
    }
}

TEST_F(ProjectSelect, BrowserDeletesOnlyAnOrdinaryProjectAndNoChooserOffersItAgain)
{
    // The guid goes to the first name, "default"; the next step makes "current" the open project,
    // and "old" is left as an ordinary one.
    Projects({"default", "current", "old"}, kDefaultProject);
    ZrProject* current = Named("current");
    Mgr().SetCurProject(current);
    // Answers each request for a reason with this text and counts the requests in asked.
    ReasonAnswer reasons("finished");

    ZrProjectOpenDlg dlg(OPEN_MODIFY);
    // Builds the controls without entering a modal loop, so the test can call the dialog's parts
    // directly.
    dlg.EnsureInitDialog();
    dlg.show();
    auto* bar = qobject_cast<CXTPToolBar*>(dlg.GetProjects()->m_pToolBarWnd);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindButton(111), nullptr);
    EXPECT_EQ(bar->FindButton(111)->GetCaption(), QString("删除项目"));
    EXPECT_TRUE(bar->FindButton(111)->GetEnabled());

    struct Case {
        const char* project;
        const char* box;  // the message after the confirmation
        bool deleted;
    };
    // The confirmation comes before the refusal, so a refused project gives two boxes and a
    // deleted one gives one.
    const Case cases[] = {
        {"current", "当前打开项目不能删除", false},
        {"default", "默认项目不能删除", false},
        {"old", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        boxes.clear();
        // The count runs on across the cases, so each compares with its value at the start.
        const int asked = reasons.asked;
        ZrProject* project = Named(c.project);
        dlg.GetProjects()->SelectRowOf(project);
        dlg.GetProjects()->OnDel();
        std::vector<std::string> expected{"确定要删除吗？"};
        if (*c.box)
            expected.push_back(c.box);
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(reasons.asked - asked, c.deleted ? 1 : 0) << "a refusal asks no reason";
        // The pointer is still read after the delete: the project is hidden, and its object stays
        // with the manager.
        EXPECT_EQ(project->IsVisible(), !c.deleted);
    }
    EXPECT_EQ(RowNames(dlg.GetProjects()->GetEditReport()), (std::vector<std::string>{"default", "current"}));
    // The log entry names the deleted project, and its reason is the text given by the answer
    // above.
    EXPECT_EQ(db.Value("select Content from tb_useroperate where Content like '删除%'"), "删除项目‘old’");
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content like '删除%'"), "finished");
    dlg.close();

    // Gone from every chooser while the program runs.
    OnNextDialog<ZrProjectSelectDlg>([](ZrProjectSelectDlg& select) {
        EXPECT_EQ(RowNames(select.GetController()->GetEditReport()),
                  (std::vector<std::string>{"default", "current"}));
        static_cast<QDialog&>(select).reject();
    });
    ZrProjectSelectDlg::GetProject();
    OnNextDialog<ZrProjectSelDlg>([](ZrProjectSelDlg& sel) {
        EXPECT_EQ(RowNames(sel.GetController()->GetEditReport()), (std::vector<std::string>{"default", "current"}));
        static_cast<QDialog&>(sel).reject();
    });
    ZrProject* chosen = nullptr;
    ZrProjectSelDlg::GetProject(chosen);
    // A browser opened afresh, in view mode this time, must list the same two projects.
    ZrProjectOpenDlg again(OPEN_VIEW);
    again.EnsureInitDialog();
    EXPECT_EQ(RowNames(again.GetProjects()->GetEditReport()), (std::vector<std::string>{"default", "current"}));
}

TEST_F(ProjectSelect, DeleteButtonNeedsTheRightAndIsAbsentInViewMode)
{
    Projects({"P"});
    // The operator may view and modify projects but has no delete right, so the button is there
    // but disabled.
    ZrUserRole::GetInstance()->SetRoleRight(ROLE_OPERATOR, MODULE_PROJECT, RIGHT_VIEW | RIGHT_MODIFY);
    LogInAs(ROLE_OPERATOR);
    {
        ZrProjectOpenDlg dlg(OPEN_MODIFY);
        dlg.EnsureInitDialog();
        auto* bar = qobject_cast<CXTPToolBar*>(dlg.GetProjects()->m_pToolBarWnd);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->FindButton(111), nullptr);
        EXPECT_FALSE(bar->FindButton(111)->GetEnabled());
    }
    ZrProjectOpenDlg view(OPEN_VIEW);
    view.EnsureInitDialog();
    auto* bar = qobject_cast<CXTPToolBar*>(view.GetProjects()->m_pToolBarWnd);
    // View mode may leave the toolbar out entirely or have one that was never created; the test
    // accepts either.
    EXPECT_TRUE(bar == nullptr || !bar->IsCreated());
}

TEST_F(ProjectSelect, BrowserWithoutProjectsShowsAnEmptyGridAndMembersOfNoProject)
{
    ASSERT_TRUE(ZrProjectSelectDlg::VisibleProjects().empty());
    ZrProjectOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.show();
    EXPECT_TRUE(RowNames(dlg.GetProjects()->GetEditReport()).empty());
    EXPECT_EQ(dlg.GetSelObj(), nullptr);
    ASSERT_NE(dlg.GetTabs()->GetUsersPage(), nullptr);
    // Only the administrators, who belong to every project.
    const std::vector<ZrUserInfo*> members = dlg.GetTabs()->GetUsersPage()->GetSelController()->GetUsers();
    // Without this, an empty list would pass the loop below without checking anyone.
    EXPECT_FALSE(members.empty());
    for (ZrUserInfo* user : members)
        EXPECT_TRUE(user->IsAdmin()) << user->m_userName;
    // With nothing selected, the request to select a project is the one box shown; no confirmation
    // comes first.
    dlg.GetProjects()->OnDel();
    EXPECT_EQ(boxes, std::vector<std::string>{"请选择一个项目"});
    dlg.close();
}
