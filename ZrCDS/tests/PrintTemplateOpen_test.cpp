// Widget test: one QApplication.
// The template open dialog with its list and tabs (viewing, changing with
// a reason, renaming, choosing, deleting), and the run-time template panes.
#include "testing/TestDatabase.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateOpenDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateRTDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the template dialogs from code against a test database and the one shared template
// manager. SetUp stores two templates that differ in Method, then the tests focus rows, click a
// page's check box or call the dialog's handlers directly. Results are compared in three places:
// the widgets, the model objects a and b, and the rows read back through Stored. Reason answers
// and the message box recorder have to be in place before the call that asks for them. The objects
// a and b come out of the manager's own list, so a test that empties the list must not use them
// afterwards.
class PrintTemplateOpen : public ::testing::Test {
protected:
    // The order matters: the database must be up before Reload empties the manager of what an
    // earlier test left, and the templates are added after that, so their list positions are 0 and
    // 1.
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        LogInAs(ROLE_ADMIN);
        ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
        mgr.Reload();
        for (const char* name : {"甲模板", "乙模板"}) {
            auto* t = new ZrPrintTempalteSingle();
            t->m_name = name;
            t->CreateTime = t->LastModifyTime = 1000000;
            ASSERT_TRUE(mgr.AddPrintTemplate(t));
        }
        a = Single(0);
        b = Single(1);
        // Method starts at 15, so writing 0 for b gives the two templates opposite states of the
        // method page's m_print box. Changing the selection is then visible in the tabs.
        b->Method = 0;
        b->UpdatePrintTemplate_Sql();
        // Puts the time in memory back to the fixed 1000000, whatever the update above left there.
        b->LastModifyTime = 1000000;
    }
    // Runs while db still exists, because the fixture's members are destroyed only after TearDown.
    void TearDown() override { ZrPrintTemplateMgr::GetInstance().Reload(); }

    // The index must lie below the size of the manager's list. The result is null if the entry is
    // of another template type.
    static ZrPrintTempalteSingle* Single(int i)
    {
        return dynamic_cast<ZrPrintTempalteSingle*>(
            ZrPrintTemplateMgr::GetInstance().GetPrintTemplates()[size_t(i)]);
    }
    static void Focus(ZrPrintTemplateOpenDlg& dlg, int row)
    {
        CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
        grid->SetFocusedRow(grid->GetRows()->GetAt(row));
        // Lets pending events run, so that the tabs have followed the new row before the caller
        // looks at them.
        QApplication::processEvents();
    }
    // In the open dialog the method page is tab 1. The run-time pane has no header tab, so there
    // the same page is tab 0.
    static ZrPrintTemplateBits_Dlg* MethodPage(ZrPrintTemplateOpenDlg& dlg)
    {
        return dynamic_cast<ZrPrintTemplateBits_Dlg*>(dlg.GetTemplateTabs()->GetPage(1));
    }
    // Reads the row and not the model, which tells a stored change from one made in memory. The
    // column may be any select expression, such as count(*).
    std::string Stored(const std::string& column, const std::string& name)
    {
        return db.Value("select " + column + " from tb_printtemplate where Name = '" + name + "'");
    }

    TestDatabase db;
    ZrPrintTempalteSingle* a = nullptr;
    ZrPrintTempalteSingle* b = nullptr;
};

}  // namespace

TEST_F(PrintTemplateOpen, ListsTheTemplatesAndShowsTheSelectedOneInTabs)
{
    ZrPrintTemplateOpenDlg dlg(OPEN_VIEW);
    // Builds and fills the controls without showing the dialog, so the checks need no visible
    // window.
    dlg.EnsureInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查看 打印模板"));
    CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
    ASSERT_EQ(grid->GetRecords()->GetCount(), 2);
    EXPECT_EQ(grid->GetRecords()->GetAt(1)->GetItem(0)->GetCaption(nullptr), QStringLiteral("乙模板"));
    ZrPrintTemplateTabController* tabs = dlg.GetTemplateTabs();
    ASSERT_EQ(tabs->GetCount(), 6);
    // The first row is selected from the start, before any focus call.
    EXPECT_EQ(tabs->GetPrintTemplate(), a);
    EXPECT_EQ(dlg.GetNameEdit()->text(), QStringLiteral("甲模板"));
    EXPECT_TRUE(MethodPage(dlg)->m_print->isChecked());
    EXPECT_FALSE(MethodPage(dlg)->m_print->isEnabled()) << "read-only in view mode";
    // No tool bar (no delete) when viewing.
    EXPECT_EQ(dlg.GetTemplateList()->m_pane.Get()->GetToolBar().FindButton(
                  ZrPrintTemplateReportController::ID_DELETE),
              nullptr);

    // Moving to b must change all that the dialog shows: its Method of 0 clears the box that a's
    // 15 had set.
    Focus(dlg, 1);
    EXPECT_EQ(tabs->GetPrintTemplate(), b);
    EXPECT_FALSE(MethodPage(dlg)->m_print->isChecked());
    EXPECT_EQ(dlg.GetNameEdit()->text(), QStringLiteral("乙模板"));
}

TEST_F(PrintTemplateOpen, ChangesAreStoredWithAReasonAndNotWithout)
{
    std::vector<std::string> saved;
    ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY);
    dlg.SetSavedFunc([&saved](const std::string& guid) { saved.push_back(guid); });
    dlg.EnsureInitDialog();
    // Taken before any save, as the reference for both the unchanged and the changed case below.
    const std::string stamp = Stored("LastModifyTime", "甲模板");

    // "确定" without a change rewrites nothing.
    dlg.OnOk();
    EXPECT_EQ(Stored("LastModifyTime", "甲模板"), stamp);
    EXPECT_TRUE(saved.empty());

    // A change whose reason is cancelled is not stored.
    MethodPage(dlg)->m_print->click();
    AnswerReason(QString());
    // The refused save leaves the edit standing in the page: the next OnSave stores it without
    // another click.
    EXPECT_FALSE(dlg.OnSave());
    // A cancelled reason must leave the object as well as its row at 15, so the page's value may
    // reach the model only once a reason is given.
    EXPECT_EQ(a->Method, 15);
    EXPECT_EQ(Stored("Method", "甲模板"), "15");

    AnswerReason(QStringLiteral("不打印方法"));
    EXPECT_TRUE(dlg.OnSave());
    // Clearing m_print takes Method from 15 to 0 as a whole, not just by one bit.
    EXPECT_EQ(a->Method, 0);
    EXPECT_EQ(Stored("Method", "甲模板"), "0");
    EXPECT_NE(Stored("LastModifyTime", "甲模板"), stamp);
    // One entry proves that neither the unchanged OK nor the cancelled save called the saved
    // function.
    EXPECT_EQ(saved, std::vector<std::string>{a->m_guid});
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Reason = '不打印方法'"), "1");
}

TEST_F(PrintTemplateOpen, RenameIsCheckedStoredAndShownInTheList)
{
    MessageBoxRecorder boxes;
    ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    struct Case {
        QString name;
        const char* message;
    };
    // No reason answer is prepared for these two names, since the name check has to stop the save
    // before a reason is asked for.
    for (const Case& c : {Case{"", "名称不能为空"}, Case{"乙模板", "名称已存在"}}) {
        // Emptied in each round, so that the count of one below belongs to this name alone.
        boxes.texts.clear();
        dlg.GetNameEdit()->setText(c.name);
        // QLineEdit sends textEdited for typing but not for setText, so the test sends it itself
        // to make the change count as a user's edit.
        emit dlg.GetNameEdit()->textEdited(c.name);
        EXPECT_FALSE(dlg.OnSave()) << c.message;
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
    }
    EXPECT_EQ(a->m_name, "甲模板");
    dlg.GetNameEdit()->setText(QStringLiteral("丙模板"));
    emit dlg.GetNameEdit()->textEdited(QStringLiteral("丙模板"));
    AnswerReason(QStringLiteral("改名"));
    EXPECT_TRUE(dlg.OnSave());
    EXPECT_EQ(a->m_name, "丙模板");
    EXPECT_EQ(Stored("count(*)", "丙模板"), "1");
    CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
    EXPECT_EQ(grid->GetRecords()->GetAt(0)->GetItem(0)->GetCaption(nullptr), QStringLiteral("丙模板"));
}

TEST_F(PrintTemplateOpen, ChoosingTakesTheDoubleClickedTemplateOnly)
{
    {
        ZrPrintTemplateOpenDlg dlg(OPEN_READONLY);
        dlg.EnsureInitDialog();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打开 打印模板"));
        Focus(dlg, 1);
        // The point passed is just (0, 0); the template taken is the one of the row focused
        // before.
        dlg.GetTemplateList()->OnLButtonDblClk(0, QPoint());
        EXPECT_EQ(dlg.GetSelTemplate(), b);
        EXPECT_EQ(dlg.result(), IDOK);
    }
    ZrPrintTemplateOpenDlg dlg(OPEN_READONLY);
    dlg.EnsureInitDialog();
    Focus(dlg, 1);
    // The same row is focused as above, yet OK without a double click hands back no template:
    // focus alone is no choice.
    dlg.OnOk();
    EXPECT_EQ(dlg.GetSelTemplate(), nullptr);
}

TEST_F(PrintTemplateOpen, DeletingNeedsTheRightAReasonAndIsRecorded)
{
    {
        // The role is changed before the dialog is built, so the button's state is set up under
        // the operator's rights.
        LogInAs(ROLE_OPERATOR);
        ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY);
        dlg.EnsureInitDialog();
        CXTPControlButton* del = dlg.GetTemplateList()->m_pane.Get()->GetToolBar().FindButton(
            ZrPrintTemplateReportController::ID_DELETE);
        ASSERT_NE(del, nullptr);
        EXPECT_FALSE(del->GetEnabled());
    }
    LogInAs(ROLE_ADMIN);
    MessageBoxRecorder boxes;
    ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    CXTPControlButton* del = dlg.GetTemplateList()->m_pane.Get()->GetToolBar().FindButton(
        ZrPrintTemplateReportController::ID_DELETE);
    ASSERT_TRUE(del->GetEnabled());
    Focus(dlg, 1);
    // A cancelled reason deletes nothing.
    AnswerReason(QString());
    // The question box comes before the reason: both attempts leave the question in the recorder,
    // including this one that ends at the reason.
    dlg.GetTemplateList()->OnDelete();
    EXPECT_EQ(ZrPrintTemplateMgr::GetInstance().GetPrintTemplates().size(), 2u);

    AnswerReason(QStringLiteral("废弃"));
    dlg.GetTemplateList()->OnDelete();
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("确定要删除吗"), QStringLiteral("确定要删除吗")}));
    EXPECT_EQ(ZrPrintTemplateMgr::GetInstance().GetPrintTemplates().size(), 1u);
    EXPECT_EQ(dlg.GetTemplateList()->GetEditReport()->GetRecords()->GetCount(), 1);
    EXPECT_EQ(Stored("count(*)", "乙模板"), "0");
    // Looking up a GUID that is no longer listed gives the default template, not null.
    EXPECT_EQ(ZrPrintTemplateMgr::GetInstance().GetPrintTemplate(b->m_guid),
              ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate());
    EXPECT_EQ(db.Value("select Content from tb_useroperate where Reason = '废弃'"), "删除打印模板‘乙模板’");

    // The remaining template is shown again in the tabs.
    Focus(dlg, 0);
    EXPECT_EQ(dlg.GetTemplateTabs()->GetPrintTemplate(), a);
    EXPECT_EQ(dlg.GetTemplateTabs()->GetCount(), 6);
}

TEST_F(PrintTemplateOpen, WithoutTemplatesTheDialogStaysOpen)
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    // Walks a copy of the list, because DelPrintTemplate removes entries from the manager's own
    // list during the loop. The removed object is then the caller's to delete.
    for (ZrPrintTemplate* t : std::vector<ZrPrintTemplate*>(mgr.GetPrintTemplates())) {
        ASSERT_TRUE(mgr.DelPrintTemplate(t));
        delete t;
    }
    ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    // Needed for the check after OnOk: a dialog that was never shown would count as not visible
    // anyway.
    dlg.show();
    EXPECT_EQ(dlg.GetTemplateTabs()->GetPrintTemplate(), nullptr);
    EXPECT_EQ(dlg.GetTemplateList()->GetEditReport()->GetRecords()->GetCount(), 0);
    dlg.OnOk();
    EXPECT_TRUE(dlg.isVisible());
    dlg.hide();
}

TEST_F(PrintTemplateOpen, RunTimePanesFollowTheTemplateTheyAreHanded)
{
    EXPECT_EQ(ZrPrintTemplateRTDlg::TitleOf(nullptr), QStringLiteral("模板"));
    // A template with an empty name gets the same plain title as no template.
    ZrPrintTempalteSingle unnamed;
    EXPECT_EQ(ZrPrintTemplateRTDlg::TitleOf(&unnamed), QStringLiteral("模板"));

    std::vector<ZrPrintTemplate*> told;
    ZrPrintTemplateRTDlg pane(a);
    pane.SetTemplateChangedFunc([&told](ZrPrintTemplate* t) { told.push_back(t); });
    pane.CreateWnd(nullptr);
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("模板-甲模板"));
    ZrPrintTemplateRTTabController* tabs = pane.GetTabs();
    ASSERT_EQ(tabs->GetCount(), 5) << "no header tab";
    auto* method = dynamic_cast<ZrPrintTemplateBits_Dlg*>(tabs->GetPage(0));
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(method->m_print->isChecked());
    EXPECT_FALSE(method->m_print->isEnabled());

    // A null template is ignored: the pane keeps a and does not go blank.
    pane.TemplateSelChanged(nullptr);
    EXPECT_EQ(pane.GetTemplate(), a);
    pane.TemplateSelChanged(b);
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("模板-乙模板"));
    // The page pointer fetched earlier is still in use here, so a change of template must refill
    // the existing pages and not replace them.
    EXPECT_FALSE(method->m_print->isChecked());
    // Changes only the object; the box follows once Refresh reads the template again.
    b->Method = 3;
    pane.Refresh();
    EXPECT_TRUE(method->m_print->isChecked());
    // The pages tell the template-changed function of a click.
    method->m_print->setEnabled(true);
    // A disabled button ignores click(), hence the enabling just before.
    method->m_print->click();
    // A single b shows that neither the two selection changes nor Refresh called the function; it
    // reports user edits alone.
    EXPECT_EQ(told, std::vector<ZrPrintTemplate*>{b});
    pane.close();

    ZrPrintTemplateHeaderRTDlg header(a);
    header.EnsureInitDialog();
    EXPECT_EQ(header.windowTitle(), QStringLiteral("模板-甲模板"));
    ASSERT_NE(header.GetPage(), nullptr);
    EXPECT_FALSE(header.GetPage()->m_print->isEnabled());
    // Set before b is handed over, so the cleared box below can only come from reading b's header.
    b->GetHeader()->bPrint = false;
    header.TemplateSelChanged(b);
    EXPECT_EQ(header.windowTitle(), QStringLiteral("模板-乙模板"));
    EXPECT_FALSE(header.GetPage()->m_print->isChecked());
}
