// Widget test: one QApplication.
// The sequence dialogs: titles per mode, the reason asked whenever the
// name or a template changed and never otherwise, the template pages'
// refusals, the views of the chosen templates, the sequence browser's
// delete with its right and record, and the run set-up's start delay.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrMethodPropertyContextPage.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/IC_SeqOpenDlg.h"
#include "ZrCDS/ProjectView/ZrSeqBase_Dlg.h"
#include "ZrCDS/ProjectView/ZrSeqNew_Dlg.h"
#include "ZrCDS/ProjectView/ZrSeqRunSetDlg.h"
#include "ZrCDS/ProjectView/ZrSeqTabController.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/CalibTestKit.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"

namespace {

// Drives the sequence dialogs without any modal step: message boxes are caught in boxes and
// answered with IDOK, and the tests call OnOk or click widgets directly instead of running an
// event loop. SetUp enters two instruments, an analysis method, an integration method, a project
// and three sequences into the global managers and a test database. Each test then opens a dialog
// on a sequence and compares the dialog's result, the sequence's guid fields, the database and the
// operation records. As the managers outlive a test, TearDown has to take the fixture's entries
// out again before its members are destroyed.
class SeqDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        SetRole(ROLE_ADMIN);
        // Returning IDOK makes every confirmation count as accepted, which is what lets the delete
        // test get past its question. The lambda captures this, so it must not stay installed
        // after the fixture is gone.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
        instrument.m_name = "IC-1";
        bare.m_name = "IC-bare";
        // The manager receives plain pointers to members of this fixture; they are valid only
        // until the fixture is destroyed.
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        list.push_back(&instrument);
        list.push_back(&bare);
        // Only instrument gets a method. bare stays without one, and the refusal for a missing
        // analysis method depends on that.
        method = instrument.CreateAnalyseMed();
        method->m_name = "Anions";
        instrument.AddMed(method);
        integral = ZrIntegralMgr::GetInstance()->AddIntegral("Int " + db.Name());

        auto* project = new ZrProject();
        project->m_name = "seq project";
        ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project));
        // This object only serves to insert the row. Reload then builds the manager's own project,
        // and that one becomes current below.
        delete project;
        ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
        mgr.Reload();
        // Must come before the AddSeq calls, which attach their sequence to the current project.
        mgr.SetCurProject(mgr.GetProjects().at(0));
        first = AddSeq("S1", &instrument);
        second = AddSeq("S2", &instrument);
        AddSeq("elsewhere", &bare);
    }
    void TearDown() override
    {
        // An empty hook drops the lambda that points to this fixture.
        ZrSetMessageBoxHook({});
        SetRole(ROLE_NULL);
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        // Cuts off the last two entries, so it relies on instrument and bare still being at the
        // end of the list: a test that appends an instrument has to remove it itself.
        list.resize(list.size() - 2);
        ZrIntegralMgr::GetInstance()->DelIntegral(integral);
        // The database is still open here, since members are destroyed only after TearDown has
        // returned.
        ZrProjectMgr::GetInstance().Reload();
    }
    // Stores a real user and logs in with its password, where SetRole merely edits the current
    // user in place. The role number is part of the user name, so a test can log in under several
    // roles without a name clash.
    void LogInAs(int role)
    {
        ZrUserInfo user;
        user.m_userName = "seq" + std::to_string(role);
        user.m_name = user.m_userName;
        user.m_pwd = "pw-" + user.m_userName;
        user.m_roleType = role;
        ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(user.m_userName, user.m_pwd));
    }
    // Overwrites role and guid of the current user object directly, with no login and no database
    // row. ROLE_NULL also empties the guid, so TearDown leaves no user identity for the next test.
    static void SetRole(int role)
    {
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = role;
        user->m_guid = role == ROLE_NULL ? "" : "SEQ-USER";
    }
    // The project takes over the new object, and the pointer it returns is the one to use from
    // then on. InstrumentGuid ties the sequence to an instrument, which decides the methods
    // offered and the browser that lists it.
    IC_Seq* AddSeq(const char* name, ZrInstrument* on)
    {
        ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        seq->InstrumentGuid = on->m_guid;
        return project->AddSeq(seq);
    }
    // Operation records in the order of their ID, so back() is the newest. Each is the content
    // alone, or "content | reason" when a reason was stored: "确认增加fresh" against "确认修改S1 | wrong
    // method". Records starting with "登录" are left out, so that logging in does not shift the
    // counts.
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (const auto& row :
             db.Rows("select Content, Reason from tb_useroperate where Content not like '登录%' order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }
    // Index 0 is the analysis method page, 1 integration, 2 calibration and 3 the print template.
    // The static casts further down rely on this order.
    static ZrSeqBase_Dlg* Page(ZrSeqNew_Dlg& dlg, int index) { return dlg.GetTabController()->GetPage(index); }
    // Picks an item as a user would: first the "choose" radio, then the list.
    static void Choose(ZrSeqBase_Dlg* page, int item)
    {
        page->GetChooseRadio()->click();
        page->GetCombo()->setCurrentIndex(item);
        // QComboBox emits activated only for a user's action, not for setCurrentIndex, so the
        // signal is sent by hand; a page listening to it would otherwise miss the choice.
        emit page->GetCombo()->activated(item);
    }

    // Declared first and therefore destroyed last, after the instruments.
    TestDatabase db;
    ZrInstrument instrument, bare;
    // This pointer and the three below refer to objects held by the instrument, the integration
    // manager and the project; the fixture never deletes them itself.
    ZrMethod_Analyse* method = nullptr;
    IntegralInfo* integral = nullptr;
    IC_Seq* first = nullptr;
    IC_Seq* second = nullptr;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(SeqDialogs, TitlesAndReadOnlyViewPerMode)
{
    struct Case { OpenFlag mode; const char* title; bool editable; };
    for (const Case& c : {Case{OPEN_NEW, "新增 序列", true}, Case{OPEN_MODIFY, "修改 序列", true},
                          Case{OPEN_VIEW, "查看 序列", false}}) {
        // The same stored sequence serves all three modes. No dialog is accepted here, so nothing
        // carries over from one case to the next.
        ZrSeqNew_Dlg dlg(first, c.mode);
        dlg.EnsureInitDialog();
        SCOPED_TRACE(c.title);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dlg.GetNameEdit()->text(), QString("S1"));
        EXPECT_EQ(dlg.GetNameEdit()->isEnabled(), c.editable);
        EXPECT_EQ(Page(dlg, 1)->GetChooseRadio()->isEnabled(), c.editable);
        // Item 2 has to stay usable in view mode too, where the name and the radio are locked.
        EXPECT_TRUE(dlg.GetDlgItem(2)->isEnabled());
    }
}

// Dialogs opened one after another on the same sequence; each starts from what the previous one
// stored. reason.asked keeps counting across them: 0 after the unchanged OK, then 1, 2 and 3.
TEST_F(SeqDialogs, ModifyAsksAReasonExactlyWhenSomethingChanged)
{
    ReasonAnswer reason("wrong method");
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        dlg.OnOk();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reason.asked, 0) << "nothing changed";
    EXPECT_EQ(Records().size(), 1u) << "only the opening";

    // A cancelled reason applies nothing and keeps the dialog open.
    reason.Answer("");
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        // Shown so that isVisible can tell an open dialog from a closed one; a dialog that was
        // never shown would report false either way.
        dlg.show();
        dlg.GetNameEdit()->setText("S1 new");
        dlg.OnOk();
        EXPECT_EQ(reason.asked, 1);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(first->m_name, "S1");
        dlg.close();
    }

    reason.Answer("wrong method");
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        ZrSeqBase_Dlg* page = Page(dlg, 1);
        ASSERT_EQ(page->GetCombo()->findText(QString::fromStdString(integral->m_name)) >= 0, true);
        // Looked up by text, so the test does not depend on how many integration methods the
        // manager holds or how they are sorted.
        Choose(page, page->GetCombo()->findText(QString::fromStdString(integral->m_name)));
        // Item 0 is the instrument's only analysis method, "Anions".
        Choose(Page(dlg, 0), 0);
        dlg.OnOk();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reason.asked, 2);
    EXPECT_EQ(first->IntegralGuid, integral->m_guid);
    EXPECT_EQ(first->ChromMedGuid, method->m_guid);
    // The template choice is stored apart from the sequence's own row, in tb_projecttemplate,
    // where ProjectGuid holds the guid of the sequence.
    EXPECT_EQ(db.Value("select IntegralGuid from tb_projecttemplate where ProjectGuid = '" + first->m_guid + "'"),
              integral->m_guid);
    EXPECT_EQ(first->CalibrateGuid, "") << "untouched pages write nothing";

    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        EXPECT_TRUE(Page(dlg, 1)->GetChooseRadio()->isChecked()) << "the stored template is shown again";
        // The apostrophe would end a string literal in SQL, so the name only comes back whole if
        // the update handles quotes.
        dlg.GetNameEdit()->setText("S1 o'clock");
        dlg.OnOk();
    }
    EXPECT_EQ(reason.asked, 3);
    EXPECT_EQ(db.Value("select Name from tb_Seq where Guid = '" + first->m_guid + "'"), "S1 o'clock");
    const std::vector<std::string> rows = Records();
    ASSERT_FALSE(rows.empty());
    // The record names the sequence as it was before the change: S1, although the new name is
    // already in the database.
    EXPECT_EQ(rows.back(), "确认修改S1 | wrong method");
}

// Each case breaks one rule and expects exactly one box, the dialog still open and no reason
// asked. The checks thus have to run before the reason prompt, and a refusal must end the OK.
TEST_F(SeqDialogs, RefusalsKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        IC_Seq* seq;
        std::string printTemplate;
        int page;  // page to switch to "choose" (-1 none)
        const char* box;
    };
    // With this template registered, the third case is a guid that matches none of the existing
    // ones.
    auto* printTemplate = new ZrPrintTempalteSingle();
    printTemplate->m_name = "report";
    ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(printTemplate);
    // The fixture keeps no pointer to this sequence, so it is found by name.
    IC_Seq* elsewhere = nullptr;
    for (IC_Seq* s : ZrProjectMgr::GetInstance().GetCurProject()->Seqs())
        if (s->m_name == "elsewhere")
            elsewhere = s;
    // In order: S1 renamed to the name S2 already has; an empty name; a template guid that leads
    // nowhere; "choose" on page 0 for the instrument without methods; "choose" on page 1 with no
    // item picked from the list.
    const Case cases[] = {
        {"S2", first, "", -1, "序列名已存在"},
        {"", first, "", -1, "序列名称不能为空！"},
        {"S1", first, "NO-SUCH-TEMPLATE", -1, "必须选择打印模板！"},
        {"elsewhere", elsewhere, "", 0, "未发现色谱方法，请先添加色谱方法！"},
        {"S1", first, "", 1, "必须选择一个积分方法！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        // Set before the dialog is built, because its pages take their initial state from the
        // sequence.
        c.seq->PrintTemplateGuid = c.printTemplate;
        ReasonAnswer reason;
        ZrSeqNew_Dlg dlg(c.seq, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        dlg.show();
        dlg.GetNameEdit()->setText(QString::fromUtf8(c.name));
        // Clicks the radio alone instead of calling Choose, so the page is left asking for an
        // object that was never selected.
        if (c.page >= 0)
            Page(dlg, c.page)->GetChooseRadio()->click();
        dlg.OnOk();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(reason.asked, 0);
        dlg.close();
        c.seq->PrintTemplateGuid.clear();
    }
    // Unregistered before the delete, as the manager was given this very pointer.
    ZrPrintTemplateMgr::GetInstance().DelPrintTemplate(printTemplate);
    delete printTemplate;
}

// Accepting in new mode fills the given object and writes an addition record, but asks no reason
// even though a template was chosen. The sequence is never added to the project here; the
// unique_ptr keeps owning it.
TEST_F(SeqDialogs, NewModeRecordsTheAddition)
{
    auto seq = std::make_unique<IC_Seq>(ZrProjectMgr::GetInstance().GetCurProject());
    seq->m_name = "fresh";
    // Page 0 offers the methods of the sequence's instrument, so this must be set before the
    // dialog opens.
    seq->InstrumentGuid = instrument.m_guid;
    ReasonAnswer reason;
    ZrSeqNew_Dlg dlg(seq.get(), OPEN_NEW);
    dlg.EnsureInitDialog();
    Choose(Page(dlg, 0), 0);
    dlg.OnOk();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(reason.asked, 0);
    EXPECT_EQ(seq->ChromMedGuid, method->m_guid);
    EXPECT_EQ(Records().back(), "确认增加fresh");
}

namespace {

// What the views of the method, calibration and print-template pages show
// and where a user could edit inside them.
QLineEdit* MethodColumn(ZrSeqBase_Dlg* page)
{
    // Valid for page 0 only, because of the static cast. The result is null while no context page
    // exists, and callers turn that into an empty text, which fails a comparison instead of
    // crashing.
    ZrMethodPropertyContextPage* context = static_cast<ZrSeqChromMed_Dlg*>(page)->GetMethodTabs()->GetContextPage();
    return context ? context->GetColumnEdit() : nullptr;
}

ZrCalibrateTabController* CalibrateTabs(ZrSeqBase_Dlg* page)
{
    return static_cast<ZrSeqCalibrate_Dlg*>(page)->GetCalibrateView()->GetTabController();
}

// Valid for page 3 only. The header is the first tab; the dynamic cast gives null if another kind
// of page stands there.
ZrPrintTemplateHeader_Dlg* TemplateHeader(ZrSeqBase_Dlg* page)
{
    ZrPrintTemplateTabController* tabs = static_cast<ZrSeqReportTemplate_Dlg*>(page)->GetTemplateTabs();
    return dynamic_cast<ZrPrintTemplateHeader_Dlg*>(tabs->GetPage(0));
}

// Visible, enabled, and nothing inside it can be typed into.
void ExpectShownReadOnly(ZrSeqBase_Dlg* page)
{
    QWidget* view = page->GetView();
    ASSERT_NE(view, nullptr);
    // isVisibleTo asks whether the view would appear once the page does. The dialogs are not shown
    // in these tests, so isVisible would be false throughout.
    EXPECT_TRUE(view->isVisibleTo(page));
    EXPECT_TRUE(view->isEnabled());
    const QList<QLineEdit*> edits = view->findChildren<QLineEdit*>();
    // Without this, a view with no edits at all would pass the loop below.
    EXPECT_FALSE(edits.isEmpty());
    for (QLineEdit* edit : edits)
        EXPECT_TRUE(!edit->isEnabled() || edit->isReadOnly()) << edit->objectName().toStdString();
}

// The view object must still exist, but be both hidden and disabled.
void ExpectHidden(ZrSeqBase_Dlg* page)
{
    ASSERT_NE(page->GetView(), nullptr);
    EXPECT_FALSE(page->GetView()->isVisibleTo(page));
    EXPECT_FALSE(page->GetView()->isEnabled());
}

}  // namespace

// Runs one scenario over three pages. The sequence starts without a template, then with a; the
// list switches to b, "none" hides the view, and "choose" brings b back. An edit is then forced
// into the view, and OK must store b's guid in the sequence while leaving b itself unchanged.
TEST_F(SeqDialogs, TemplatePagesShowTheChosenObjectReadOnly)
{
    ZrMethod_Analyse* cations = instrument.CreateAnalyseMed();
    cations->m_name = "Cations";
    instrument.AddMed(cations);
    // Different column texts, so that the view reveals which of the two methods it shows.
    method->m_columnParam = "AS11";
    cations->m_columnParam = "CS12";

    // Handed back to their managers however the test ends.
    struct Owned {
        std::vector<IC_CalibrateData*> cals;
        std::vector<std::unique_ptr<ZrPrintTempalteSingle>> templates;
        // The body runs before the members are destroyed, so each template leaves the manager
        // while its unique_ptr still holds it. Calibrations were created by their manager and are
        // deleted through it.
        ~Owned()
        {
            for (auto& t : templates)
                ZrPrintTemplateMgr::GetInstance().DelPrintTemplate(t.get());
            for (IC_CalibrateData* cal : cals)
                IC_CalibrateDataMgr::GetInstance()->DeleteCalibrateData(cal);
        }
    } owned;
    std::vector<IC_CalibrateData*>& cals = owned.cals;
    for (auto [name, compound] : {std::pair{"cal A", "Cl"}, std::pair{"cal B", "NO3"}}) {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = name;
        cal->AddCompound(calibkit::Compound(compound, 4.0, 2, {1.0, 2.0}));
        cals.push_back(cal);
    }
    std::vector<std::unique_ptr<ZrPrintTempalteSingle>>& templates = owned.templates;
    for (const char* name : {"report A", "report B"}) {
        templates.push_back(std::make_unique<ZrPrintTempalteSingle>());
        templates.back()->m_name = name;
        templates.back()->GetHeader()->Text = std::string("head of ") + name;
        ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(templates.back().get());
    }

    struct Case {
        const char* name;
        int page;
        // Pointer to the sequence field this page writes, which lets one loop body serve all three
        // pages.
        std::string IC_Seq::*guid;
        IC_Object* a;
        IC_Object* b;
        const char* shownA;
        const char* shownB;
        std::function<QString(ZrSeqBase_Dlg*)> shown;
        // An edit inside the view, and the value of b it would change.
        std::function<void(ZrSeqBase_Dlg*)> touch;
        // Reads from b, not a, because b is the object on display when touch runs.
        std::function<std::string()> stored;
    };
    const Case cases[] = {
        {"analysis method", 0, &IC_Seq::ChromMedGuid, method, cations, "AS11", "CS12",
         [](ZrSeqBase_Dlg* p) { return MethodColumn(p) ? MethodColumn(p)->text() : QString(); },
         [](ZrSeqBase_Dlg* p) { MethodColumn(p)->setText("touched"); },
         [&] { return cations->m_columnParam; }},
        {"calibration", 2, &IC_Seq::CalibrateGuid, cals[0], cals[1], "Cl", "NO3",
         [](ZrSeqBase_Dlg* p) {
             // The third tab carries the compound's name. Fewer tabs give an empty text and so a
             // plain mismatch.
             QTabBar* bar = CalibrateTabs(p)->GetTabCtrl()->GetTabBar();
             return bar->count() > 2 ? bar->tabText(2) : QString();
         },
         [](ZrSeqBase_Dlg* p) {
             // Writes past the read-only widgets into the page's compound and raises both change
             // flags, so that any saving on OK would have something to save. The second
             // concentration of cal B would then read 99 instead of its old value.
             QuanParameterSub_Dlg* q = CalibrateTabs(p)->GetPages().at(0);
             for (double& conc : q->GetCompound()->Concents)
                 conc = 99.0;
             q->GetLevelTree()->m_bConcChanged = true;
             q->SetChanged(true);
         },
         [&] { return std::to_string(cals[1]->GetCompunds().at(0)->Concents.at(1)); }},
        {"print template", 3, &IC_Seq::PrintTemplateGuid, templates[0].get(), templates[1].get(), "head of report A",
         "head of report B", [](ZrSeqBase_Dlg* p) { return TemplateHeader(p)->m_text->text(); },
         [](ZrSeqBase_Dlg* p) {
             TemplateHeader(p)->m_text->setText("touched");
             // Marks the page as edited, which a programmatic setText might not do.
             TemplateHeader(p)->SetChanged(true);
         },
         [&] { return templates[1]->GetHeader()->Text; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->*c.guid = "";
        {
            ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
            dlg.EnsureInitDialog();
            ExpectHidden(Page(dlg, c.page));
        }

        first->*c.guid = c.a->m_guid;
        // Taken before the dialog opens, to be compared once it has been accepted.
        const std::string before = c.stored();
        // Going from a to b changes the sequence, so OK will ask for a reason.
        ReasonAnswer reason("other template");
        {
            ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
            dlg.EnsureInitDialog();
            ZrSeqBase_Dlg* page = Page(dlg, c.page);
            ExpectShownReadOnly(page);
            EXPECT_EQ(c.shown(page), QString::fromUtf8(c.shownA));

            Choose(page, page->GetCombo()->findText(QString::fromStdWString(c.b->GetName())));
            EXPECT_EQ(c.shown(page), QString::fromUtf8(c.shownB)) << "the list's choice is shown";
            page->GetNoneRadio()->click();
            ExpectHidden(page);
            // The list has kept its selection while hidden: b returns without being picked again.
            page->GetChooseRadio()->click();
            ExpectShownReadOnly(page);
            EXPECT_EQ(c.shown(page), QString::fromUtf8(c.shownB));
            c.touch(page);
            dlg.OnOk();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        }
        EXPECT_EQ(first->*c.guid, c.b->m_guid);
        EXPECT_EQ(c.stored(), before) << "the view stores nothing into the object";

        // The browser's view mode: the list is locked, the view can still be read.
        IC_SeqOpenDlg view(&instrument, OPEN_VIEW);
        view.EnsureInitDialog();
        // Hands the sequence over directly, in place of a click in the browser's list.
        view.SelChanged(first);
        EXPECT_EQ(view.GetSelObj(), first);
        ZrSeqBase_Dlg* page = view.GetTabs()->GetPage(c.page);
        EXPECT_FALSE(page->GetCombo()->isEnabled());
        ExpectShownReadOnly(page);
        EXPECT_EQ(c.shown(page), QString::fromUtf8(c.shownB));
        // Cleared so that the next case differs from the stored state by its own page only.
        first->*c.guid = "";
    }

    // A print template that is gone: the built-in default is shown.
    first->PrintTemplateGuid = "NO-SUCH-TEMPLATE";
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        auto* page = static_cast<ZrSeqReportTemplate_Dlg*>(Page(dlg, 3));
        ExpectShownReadOnly(page);
        EXPECT_EQ(page->GetTemplateTabs()->GetPrintTemplate(), ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate());
    }
    first->PrintTemplateGuid.clear();
}

// The integration page shows the chosen method's minimum values and
// operations in a table that takes no edits; it follows the list, hides
// with "空方法" and comes back with "选择积分方法".
TEST_F(SeqDialogs, IntegrationPageShowsTheChosenMethodsOperations)
{
    IntegralInfo* other = ZrIntegralMgr::GetInstance()->AddIntegral("Int B " + db.Name());
    // Removes the second method even if an ASSERT leaves the test early.
    struct Gone {
        IntegralInfo* method;
        ~Gone() { ZrIntegralMgr::GetInstance()->DelIntegral(method); }
    } gone{other};
    // Both values are exact in binary, so the six-decimal texts "0.250000" and "0.750000" are free
    // of rounding.
    integral->MinArea = 0.25;
    other->MinArea = 0.75;
    // The minimum area's value, in the table's third row.
    auto shown = [](ZrSeqIntegral_Dlg* page) {
        // No table yields an empty text, which fails the comparison instead of dereferencing null.
        if (page->GetOpsTable() == nullptr)
            return QString();
        CEditReport* grid = page->GetOpsTable()->GetEditReport();
        CXTPReportRow* row = grid->GetRows()->GetAt(2);
        return row ? grid->model()->data(grid->IndexOf(row, 3)).toString() : QString();
    };
    // Checks the cells through the model's flags, since a table that is not being edited has no
    // line edits for ExpectShownReadOnly to find.
    auto expectShownReadOnly = [](ZrSeqIntegral_Dlg* page) {
        ASSERT_NE(page->GetView(), nullptr);
        ASSERT_NE(page->GetOpsTable(), nullptr);
        EXPECT_TRUE(page->GetView()->isVisibleTo(page));
        EXPECT_TRUE(page->GetView()->isEnabled());
        CEditReport* grid = page->GetOpsTable()->GetEditReport();
        // Must be fatal: the loop below fetches rows 0 to 3 by index.
        ASSERT_EQ(grid->GetRows()->GetCount(), 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FALSE(grid->model()->flags(grid->IndexOf(grid->GetRows()->GetAt(r), c)) & Qt::ItemIsEditable)
                    << r << "," << c;
    };

    first->IntegralGuid.clear();
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        ExpectHidden(Page(dlg, 1));
    }
    first->IntegralGuid = integral->m_guid;
    ReasonAnswer reason("other method");
    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        auto* page = static_cast<ZrSeqIntegral_Dlg*>(Page(dlg, 1));
        expectShownReadOnly(page);
        EXPECT_EQ(shown(page), "0.250000");
        Choose(page, page->GetCombo()->findText(QString::fromStdWString(other->GetName())));
        EXPECT_EQ(shown(page), "0.750000") << "the list's choice is shown";
        page->GetNoneRadio()->click();
        ExpectHidden(page);
        page->GetChooseRadio()->click();
        expectShownReadOnly(page);
        EXPECT_EQ(shown(page), "0.750000");
        dlg.OnOk();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(first->IntegralGuid, other->m_guid);
    // Showing the method in the dialog and accepting it has left its own value alone.
    EXPECT_DOUBLE_EQ(other->MinArea, 0.75);

    IC_SeqOpenDlg view(&instrument, OPEN_VIEW);
    view.EnsureInitDialog();
    view.SelChanged(first);
    auto* page = static_cast<ZrSeqIntegral_Dlg*>(view.GetTabs()->GetPage(1));
    EXPECT_FALSE(page->GetCombo()->isEnabled());
    expectShownReadOnly(page);
    EXPECT_EQ(shown(page), "0.750000");
    first->IntegralGuid.clear();
}

TEST_F(SeqDialogs, BrowserDeletesWithTheRightAReasonAndARecord)
{
    struct Case { int role; bool enabled; };
    // The dialog is opened anew after each login so that its button reflects that user's right.
    // Admin comes last on purpose: the deletion below runs under the login this loop leaves
    // behind.
    for (const Case& c : {Case{ROLE_VISITOR, false}, Case{ROLE_ADMIN, true}}) {
        LogInAs(c.role);
        IC_SeqOpenDlg dlg(&instrument, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        CXTPReportRecords* rows = dlg.GetSeqs()->GetEditReport()->GetRecords();
        // Two of the three sequences; "elsewhere" belongs to the other instrument.
        ASSERT_EQ(rows->GetCount(), 2) << "this instrument's sequences";
        CXTPControlButton* del = dlg.findChild<CXTPToolBar*>()->FindButton(111);
        ASSERT_NE(del, nullptr);
        EXPECT_EQ(del->GetEnabled(), c.enabled) << c.role;
    }
    IC_SeqOpenDlg dlg(&instrument, OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.GetSeqs()->SelectRowOf(second);
    ReasonAnswer reason("duplicate");
    // Runs the whole chain: the confirmation, answered with IDOK by the hook, then the reason,
    // then the removal from the list and the record.
    dlg.GetSeqs()->OnDel();
    EXPECT_EQ(boxes, std::vector<std::string>{"确定要删除吗？"});
    EXPECT_EQ(reason.asked, 1);
    EXPECT_EQ(dlg.GetSeqs()->GetEditReport()->GetRecords()->GetCount(), 1);
    EXPECT_EQ(Records().back(), "删除序列‘S2’ | duplicate");

    IC_SeqOpenDlg view(&instrument, OPEN_VIEW);
    view.EnsureInitDialog();
    CXTPToolBar* bar = view.findChild<CXTPToolBar*>();
    EXPECT_TRUE(bar == nullptr || bar->FindButton(111) == nullptr) << "no tool bar to view";
}

// The cases share one sequence, so their order counts. Unchecked, the typed 7 is ignored and the
// delay stays 3; checked, 12 replaces it; checked with an empty text, the 12 becomes 0.
TEST_F(SeqDialogs, RunSetUpSetsTheDelayOnlyWhenAsked)
{
    first->m_delay = 3;
    struct Case { bool checked; const char* text; int delay; };
    for (const Case& c : {Case{false, "7", 3}, Case{true, "12", 12}, Case{true, "", 0}}) {
        ZrSeqRunSetDlg dlg(first);
        dlg.EnsureInitDialog();
        // Starts unchecked each time, even in the last case, where the sequence already has a
        // delay of 12.
        EXPECT_FALSE(dlg.GetCheck()->isChecked());
        dlg.GetCheck()->setChecked(c.checked);
        dlg.GetEdit()->setText(c.text);
        // Clicked instead of calling a handler, so the button's connection is tested as well.
        static_cast<QPushButton*>(dlg.GetDlgItem(1))->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(first->m_delay, c.delay) << c.text;
        EXPECT_EQ(dlg.GetTimer(), 0);
    }
}
