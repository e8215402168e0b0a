// Widget test: one QApplication.
// The sequence dialogs: titles per mode, the reason asked whenever the
// name or a template changed and never otherwise, the template pages'
// refusals, the sequence browser's delete with its right and record, and
// the run set-up's start delay.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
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
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"

namespace {

class SeqDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        SetRole(ROLE_ADMIN);
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
        instrument.m_name = "IC-1";
        bare.m_name = "IC-bare";
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        list.push_back(&instrument);
        list.push_back(&bare);
        method = instrument.CreateAnalyseMed();
        method->m_name = "Anions";
        instrument.AddMed(method);
        integral = ZrIntegralMgr::GetInstance()->AddIntegral("Int " + db.Name());

        auto* project = new ZrProject();
        project->m_name = "seq project";
        ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project));
        delete project;
        ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
        mgr.Reload();
        mgr.SetCurProject(mgr.GetProjects().at(0));
        first = AddSeq("S1", &instrument);
        second = AddSeq("S2", &instrument);
        AddSeq("elsewhere", &bare);
    }
    void TearDown() override
    {
        ZrSetMessageBoxHook({});
        SetRole(ROLE_NULL);
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        list.resize(list.size() - 2);
        ZrIntegralMgr::GetInstance()->DelIntegral(integral);
        ZrProjectMgr::GetInstance().Reload();
    }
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
    static void SetRole(int role)
    {
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = role;
        user->m_guid = role == ROLE_NULL ? "" : "SEQ-USER";
    }
    IC_Seq* AddSeq(const char* name, ZrInstrument* on)
    {
        ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        seq->InstrumentGuid = on->m_guid;
        return project->AddSeq(seq);
    }
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (const auto& row :
             db.Rows("select Content, Reason from tb_useroperate where Content not like '登录%' order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }
    static ZrSeqBase_Dlg* Page(ZrSeqNew_Dlg& dlg, int index) { return dlg.GetTabController()->GetPage(index); }
    static void Choose(ZrSeqBase_Dlg* page, int item)
    {
        page->GetChooseRadio()->click();
        page->GetCombo()->setCurrentIndex(item);
        emit page->GetCombo()->activated(item);
    }

    TestDatabase db;
    ZrInstrument instrument, bare;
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
        ZrSeqNew_Dlg dlg(first, c.mode);
        dlg.EnsureInitDialog();
        SCOPED_TRACE(c.title);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dlg.GetNameEdit()->text(), QString("S1"));
        EXPECT_EQ(dlg.GetNameEdit()->isEnabled(), c.editable);
        EXPECT_EQ(Page(dlg, 1)->GetChooseRadio()->isEnabled(), c.editable);
        EXPECT_TRUE(dlg.GetDlgItem(2)->isEnabled());
    }
}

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
        Choose(page, page->GetCombo()->findText(QString::fromStdString(integral->m_name)));
        Choose(Page(dlg, 0), 0);
        dlg.OnOk();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reason.asked, 2);
    EXPECT_EQ(first->IntegralGuid, integral->m_guid);
    EXPECT_EQ(first->ChromMedGuid, method->m_guid);
    EXPECT_EQ(db.Value("select IntegralGuid from tb_projecttemplate where ProjectGuid = '" + first->m_guid + "'"),
              integral->m_guid);
    EXPECT_EQ(first->CalibrateGuid, "") << "untouched pages write nothing";

    {
        ZrSeqNew_Dlg dlg(first, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        EXPECT_TRUE(Page(dlg, 1)->GetChooseRadio()->isChecked()) << "the stored template is shown again";
        dlg.GetNameEdit()->setText("S1 o'clock");
        dlg.OnOk();
    }
    EXPECT_EQ(reason.asked, 3);
    EXPECT_EQ(db.Value("select Name from tb_Seq where Guid = '" + first->m_guid + "'"), "S1 o'clock");
    const std::vector<std::string> rows = Records();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "确认修改S1 | wrong method");
}

TEST_F(SeqDialogs, RefusalsKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        IC_Seq* seq;
        std::string printTemplate;
        int page;  // page to switch to "choose" (-1 none)
        const char* box;
    };
    auto* printTemplate = new ZrPrintTempalteSingle();
    printTemplate->m_name = "report";
    ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(printTemplate);
    IC_Seq* elsewhere = nullptr;
    for (IC_Seq* s : ZrProjectMgr::GetInstance().GetCurProject()->Seqs())
        if (s->m_name == "elsewhere")
            elsewhere = s;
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
        c.seq->PrintTemplateGuid = c.printTemplate;
        ReasonAnswer reason;
        ZrSeqNew_Dlg dlg(c.seq, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        dlg.show();
        dlg.GetNameEdit()->setText(QString::fromUtf8(c.name));
        if (c.page >= 0)
            Page(dlg, c.page)->GetChooseRadio()->click();
        dlg.OnOk();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(reason.asked, 0);
        dlg.close();
        c.seq->PrintTemplateGuid.clear();
    }
    ZrPrintTemplateMgr::GetInstance().DelPrintTemplate(printTemplate);
    delete printTemplate;
}

TEST_F(SeqDialogs, NewModeRecordsTheAddition)
{
    auto seq = std::make_unique<IC_Seq>(ZrProjectMgr::GetInstance().GetCurProject());
    seq->m_name = "fresh";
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

TEST_F(SeqDialogs, BrowserDeletesWithTheRightAReasonAndARecord)
{
    struct Case { int role; bool enabled; };
    for (const Case& c : {Case{ROLE_VISITOR, false}, Case{ROLE_ADMIN, true}}) {
        LogInAs(c.role);
        IC_SeqOpenDlg dlg(&instrument, OPEN_MODIFY);
        dlg.EnsureInitDialog();
        CXTPReportRecords* rows = dlg.GetSeqs()->GetEditReport()->GetRecords();
        ASSERT_EQ(rows->GetCount(), 2) << "this instrument's sequences";
        CXTPControlButton* del = dlg.findChild<CXTPToolBar*>()->FindButton(111);
        ASSERT_NE(del, nullptr);
        EXPECT_EQ(del->GetEnabled(), c.enabled) << c.role;
    }
    IC_SeqOpenDlg dlg(&instrument, OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.GetSeqs()->SelectRowOf(second);
    ReasonAnswer reason("duplicate");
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

TEST_F(SeqDialogs, RunSetUpSetsTheDelayOnlyWhenAsked)
{
    first->m_delay = 3;
    struct Case { bool checked; const char* text; int delay; };
    for (const Case& c : {Case{false, "7", 3}, Case{true, "12", 12}, Case{true, "", 0}}) {
        ZrSeqRunSetDlg dlg(first);
        dlg.EnsureInitDialog();
        EXPECT_FALSE(dlg.GetCheck()->isChecked());
        dlg.GetCheck()->setChecked(c.checked);
        dlg.GetEdit()->setText(c.text);
        static_cast<QPushButton*>(dlg.GetDlgItem(1))->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(first->m_delay, c.delay) << c.text;
        EXPECT_EQ(dlg.GetTimer(), 0);
    }
}
