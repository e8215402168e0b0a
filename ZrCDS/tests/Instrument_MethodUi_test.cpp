// Widget test: one QApplication.
// The analysis-method tabs and dialogs on an instrument assembled from
// catalogue models: one tab per unit whose model offers a page, the
// detector rules, the pump's flow handed to the eluent generator, the
// properties page, new-method names, and copying, renaming and deleting
// methods in the method browser with their store rows and records.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrChromMedReportController.h"
#include "ZrCDS/Instrument/ui/ZrMethodDlg.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ui/ZrFamilyMethodPage.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "support/LogInAs.h"
#include "support/ModelDevice.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"

namespace {

// Runs action while script answers the reason dialog it shows.
void WithReason(const std::function<void()>& action, const std::string& reason)
{
    // The zero timer fires once action has entered an event loop, which is how the answer reaches
    // a dialog that blocks action until it closes.
    QTimer::singleShot(0, [reason] {
        // The assertion ends just this lambda when no dialog shows up; it does not return from
        // WithReason or from the test.
        ASSERT_TRUE(PumpUntil([] { return ZrModifyReasonDlg::Current() && ZrModifyReasonDlg::Current()->isVisible(); }));
        ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
        dlg->GetEdit()->setText(QString::fromStdString(reason));
        dlg->findChild<QPushButton*>("1")->click();
    });
    action();
}

// Fixture that owns one instrument and the window its tabs are shown in. Some tests call TearDown
// and SetUp themselves to start over with other models. The database is a member and is not
// renewed by that, so rows of earlier rounds stay in it.
class MethodUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        LogInAs(ROLE_ADMIN);
    }
    void TearDown() override
    {
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        // The manager holds plain pointers, so the instrument leaves its list before it is freed.
        // With no instrument built, the search for null finds nothing and the list stays as it is.
        list.erase(std::remove(list.begin(), list.end(), instrument.get()), list.end());
        instrument.reset();
    }

    // An instrument of catalogue models, known to the instrument manager
    // (method parts are found by unit kind through it).
    void Build(const std::vector<const char*>& models)
    {
        instrument = std::make_unique<ZrInstrument>();
        instrument->m_name = "Instrument1";
        for (const char* model : models) {
            ZrDevice* device = MakeDevice(model);
            // A failed assertion leaves Build before the instrument is put in the manager's list;
            // TearDown copes with that.
            ASSERT_NE(device, nullptr) << model;
            instrument->AddDevice(device);
        }
        ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
    }
    ZrMethod_Analyse* AddMethod(const std::string& name)
    {
        ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
        // The name is set before AddMed because AddMed also writes the method's row: tests read
        // "M" back from the store without any other save.
        method->m_name = name;
        instrument->AddMed(method);
        return method;
    }
    // The tabs of a method shown in a host window.
    std::unique_ptr<ZrMethodTabController> Tabs(ZrMethod_Analyse* method, OpenFlag flag = OPEN_MODIFY)
    {
        // The pane lives in the host window: it goes first.
        pane.reset();
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        pane = std::make_unique<CTabCtrlPane>();
        // The caller owns the controller, while pane and host stay with the fixture until the next
        // call or the end of the test. The controller is given the instrument as a plain pointer,
        // so tests that start over drop the controller before TearDown.
        auto tabs = std::make_unique<ZrMethodTabController>(method, flag);
        tabs->SetInstrument(instrument.get());
        pane->SetController(tabs.get());
        pane->CreatePaneWnd(QRect(0, 0, 880, 580), host.get());
        return tabs;
    }
    static void UseDetector(ZrMethodPropertyBaseDlg* page, bool on)
    {
        page->findChild<QCheckBox*>("4002")->setChecked(on);
    }
    std::vector<ZrMethodPropertyBaseDlg*> DetectorPages(ZrMethodTabController& tabs)
    {
        // Keeps the page order, so the flags a test lists for its detectors match them by
        // position.
        std::vector<ZrMethodPropertyBaseDlg*> out;
        for (ZrMethodPropertyBaseDlg* page : tabs.GetModelPages())
            if (dynamic_cast<ZrFamilyMethodPage_Detector*>(page))
                out.push_back(page);
        return out;
    }
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        // Ordered by ID, so back() is the record with the highest ID. The reason is joined with "
        // | " where there is one: "确认修改M2 | why" against "确认增加anion".
        for (const auto& row : db.Rows("select Content, Reason from tb_useroperate order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }
    std::string Stored(const std::string& guid, const char* column)
    {
        const auto rows =
            db.Rows(std::string("select ") + column + " from tb_AnalyseMed where Guid = '" + guid + "'");
        return rows.empty() ? "<none>" : rows[0][0];
    }

    // The pump part of the method as a fresh load of the store gives it.
    struct Pump {
        // These values stay when no pump part is found; -1 cannot be mistaken for a flow that was
        // set.
        bool use = false;
        double flow = -1;
    };
    Pump LoadedPump(const std::string& methodGuid)
    {
        Pump out;
        // GetInstruments builds new objects from the store, so what the test holds in memory
        // cannot hide a value that was never written. The objects belong to this function, which
        // deletes each one after reading it.
        std::vector<ZrInstrument*> loaded;
        EXPECT_TRUE(ZrDBTool::GetInstance().GetInstruments(loaded));
        for (ZrInstrument* back : loaded) {
            if (ZrMethod_Analyse* med = back->GetMed(methodGuid))
                for (int i = 0; i < med->GetCount(); ++i)
                    if (auto* pump = dynamic_cast<ZrMethod_Pump*>(med->GetMethodAt(i)))
                        out = {pump->bUse, pump->pumpFlow};
            delete back;
        }
        return out;
    }
    static ZrMethodPropertyBaseDlg* PumpPage(const std::vector<ZrMethodPropertyBaseDlg*>& pages)
    {
        // The pump page is known by the type of the part it edits, not by its own class. The
        // result is null when the method has no pump, so callers check it first.
        for (ZrMethodPropertyBaseDlg* page : pages)
            if (dynamic_cast<ZrMethod_Pump*>(page->GetMethod()))
                return page;
        return nullptr;
    }
    static void SetFlow(ZrMethodPropertyBaseDlg* page, const char* flow)
    {
        // The text is put in from code, so the page is marked as changed by hand, as an edit by
        // the user would leave it.
        page->findChild<CEditNumber*>("3001")->setText(flow);
        page->SetChanged(true);
    }

    // Members are destroyed in reverse order: the pane goes before its host window, and the
    // database outlasts everything that may still use it.
    TestDatabase db;
    std::unique_ptr<ZrInstrument> instrument;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CTabCtrlPane> pane;
};

}

TEST_F(MethodUi, TabsFollowTheUnitsWhosesModelsOfferAPage)
{
    // VQ7: pump, oven, detector, suppressor; ZRE5: a second detector;
    // EluentExt: an eluent generator; ASK1: an autosampler.
    Build({"VQ7", "ZRE5", "EluentExt", "ASK1"});
    ZrMethod_Analyse* method = AddMethod("M");
    auto tabs = Tabs(method);

    ZrTabControl& strip = pane->GetTabCtrl();
    // VQ7 gives four pages and the other three models one each, which makes seven; the properties
    // tab at index 0 is the eighth.
    ASSERT_EQ(strip.GetItemCount(), 8);
    EXPECT_EQ(strip.GetItemCaption(0), QStringLiteral("基本信息"));
    EXPECT_EQ(strip.GetTabBar()->tabToolTip(0), QStringLiteral("M"));
    // The model pages in the method's order.
    std::vector<GUID> expected;
    for (int i = 0; i < method->GetCount(); ++i)
        expected.push_back(method->GetModuleSubDeviceGuid(i));
    EXPECT_EQ(method->GetCount(), 7);
    EXPECT_EQ(tabs->GetPageGuids(), expected);
    // Each page edits its own part and reaches the instrument through the
    // send callback.
    const auto pages = tabs->GetModelPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        // Pointers are compared: the page must work on the method's own part, not on a copy with
        // equal values.
        EXPECT_EQ(pages[i]->GetMethod(), method->GetMethod(expected[i])) << i;
        EXPECT_TRUE(pages[i]->m_funcSend) << i;
    }

    // Another method of the instrument: the tabs are rebuilt for it.
    ZrMethod_Analyse* other = AddMethod("N");
    tabs->DoUpdate(other);
    EXPECT_EQ(strip.GetItemCount(), 8);
    EXPECT_EQ(strip.GetTabBar()->tabToolTip(0), QStringLiteral("N"));
    // Both methods belong to one instrument, so the same unit GUID finds the matching part in N.
    // The pages are fetched anew here because DoUpdate rebuilt them.
    EXPECT_EQ(tabs->GetModelPages().front()->GetMethod(), other->GetMethod(expected.front()));
}

TEST_F(MethodUi, DetectorRulesRefuseTheSave)
{
    // One flag per detector page, in page order. The cases cover zero, one and two detectors in
    // use; exactly one passes.
    struct Case {
        std::vector<const char*> models;
        std::vector<bool> used;
        const char* message;  // null: the save passes
    };
    const Case cases[] = {
        {{"VQ7"}, {true}, nullptr},
        {{"VQ7"}, {false}, "检测器不能被禁用"},
        {{"VQ7", "ZRE5"}, {true, false}, nullptr},
        {{"VQ7", "ZRE5"}, {false, true}, nullptr},
        {{"VQ7", "ZRE5"}, {true, true}, "只能启用1个检测器"},
        // No detector in use would leave the run without a start trigger.
        {{"VQ7", "ZRE5"}, {false, false}, "检测器不能被禁用"},
    };
    for (const Case& c : cases) {
        Build(c.models);
        auto tabs = Tabs(AddMethod("M"));
        const auto detectors = DetectorPages(*tabs);
        // The counts must agree before c.used is indexed by page.
        ASSERT_EQ(detectors.size(), c.used.size());
        for (size_t i = 0; i < detectors.size(); ++i)
            UseDetector(detectors[i], c.used[i]);
        // Created after the boxes are set, so it holds just the messages that Check shows.
        MessageBoxRecorder boxes;
        EXPECT_EQ(tabs->Check(), c.message == nullptr) << c.models.size() << " " << c.used[0];
        if (c.message)
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)});
        else
            EXPECT_TRUE(boxes.texts.empty());
        // The controller knows the instrument by plain pointer and goes before TearDown frees it.
        // SetUp then prepares the next case; the framework's own TearDown at the end finds no
        // instrument and does no harm.
        tabs.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(MethodUi, DoneHandsThePumpFlowToTheEluentGenerator)
{
    Build({"VQ7", "EluentExt"});
    ZrMethod_Analyse* method = AddMethod("M");
    auto tabs = Tabs(method);
    std::vector<ZrMethod*> eluents;
    // The part is fetched before the flow is edited. It is the method's own object, so the value
    // Done writes can be read through it without a reload.
    method->GetMethodByType(ZrMachineType_Eluent, eluents);
    ASSERT_EQ(eluents.size(), 1u);
    // The conditional gives null for every page that does not edit a pump, so the field "3001" is
    // looked up on the pump page alone.
    for (ZrMethodPropertyBaseDlg* page : tabs->GetModelPages())
        if (CEditNumber* flow = dynamic_cast<ZrMethod_Pump*>(page->GetMethod()) ? page->findChild<CEditNumber*>("3001")
                                                                                 : nullptr) {
            flow->setText("1.250");
            page->SetChanged(true);
        }
    ASSERT_TRUE(tabs->Check());
    ASSERT_TRUE(tabs->Done());
    // The text "1.250" typed on the pump page arrives as the number 1.25 in another unit's part,
    // although the eluent page itself was not touched.
    EXPECT_DOUBLE_EQ(dynamic_cast<ZrMethod_Eluent*>(eluents[0])->m_eluentFlowSpeed, 1.25);

    // Without a pump the generator's flow is left as it is.
    tabs.reset();
    TearDown();
    SetUp();
    Build({"EluentExt"});
    ZrMethod_Analyse* lone = AddMethod("L");
    auto* eluent = dynamic_cast<ZrMethod_Eluent*>(lone->GetMethodAt(0));
    ASSERT_NE(eluent, nullptr);
    // A value set by the test, so that a Done which overwrote it with a default or a zero would
    // show.
    eluent->m_eluentFlowSpeed = 0.7;
    auto loneTabs = Tabs(lone);
    ASSERT_TRUE(loneTabs->Done());
    EXPECT_DOUBLE_EQ(eluent->m_eluentFlowSpeed, 0.7);
}

TEST_F(MethodUi, PropertiesPageStoresTheDescriptionAndSyncsAColumn)
{
    Build({"VQ7"});
    ZrMethod_Analyse* method = AddMethod("M");
    auto* column = new ZrColumnInfo;  // the library keeps its columns to the end
    column->No = "C-1";
    column->Name = "AS19";
    column->MobilePhase = "KOH 20 mM";
    // The column is registered before the tabs are made, because the test looks it up in the
    // page's box without refreshing the list.
    ZrColumnMgr::GetInstance().m_vecColumn.push_back(column);

    auto tabs = Tabs(method);
    ZrMethodPropertyContextPage* page = tabs->GetContextPage();
    ASSERT_NE(page, nullptr);
    // A page just opened must not count as changed; otherwise the check after the sync would prove
    // nothing.
    EXPECT_FALSE(tabs->IsChanged());
    QComboBox* box = page->GetColumnBox();
    const int index = box->findText("AS19");
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // This button copies the chosen column's name and mobile phase into the two edits, which then
    // count as a change of the method.
    page->findChild<QPushButton*>("1012")->click();
    EXPECT_EQ(page->GetColumnEdit()->text(), QStringLiteral("AS19"));
    EXPECT_EQ(page->GetMobileEdit()->text(), QStringLiteral("KOH 20 mM"));
    EXPECT_TRUE(tabs->IsChanged());
    ASSERT_TRUE(tabs->Done());
    EXPECT_EQ(method->m_columnParam, "AS19");
    // Done writes to the store as well as to the object, so the row is read here, while the column
    // name is read from memory.
    EXPECT_EQ(Stored(method->m_guid, "MobilePhase"), "KOH 20 mM");
    EXPECT_FALSE(tabs->IsChanged());

    // Viewing: no column list, no sync, the texts as stored, nothing editable.
    tabs.reset();
    auto view = Tabs(method, OPEN_VIEW);
    ZrMethodPropertyContextPage* shown = view->GetContextPage();
    EXPECT_TRUE(shown->GetColumnBox()->isHidden());
    EXPECT_TRUE(shown->findChild<QPushButton*>("1012")->isHidden());
    EXPECT_EQ(shown->GetColumnEdit()->text(), QStringLiteral("AS19"));
    EXPECT_FALSE(shown->GetColumnEdit()->isEnabled());
    for (ZrMethodPropertyBaseDlg* page : view->GetModelPages())
        EXPECT_FALSE(page->findChild<QCheckBox*>("4002")->isEnabled());
    // The column manager is shared by all tests of the process, so the entry is taken out before
    // the column is deleted; otherwise the list would keep a pointer to freed memory.
    ZrColumnMgr::GetInstance().m_vecColumn.erase(
        std::remove(ZrColumnMgr::GetInstance().m_vecColumn.begin(), ZrColumnMgr::GetInstance().m_vecColumn.end(),
                    column),
        ZrColumnMgr::GetInstance().m_vecColumn.end());
    delete column;
}

TEST_F(MethodUi, NewMethodNameRules)
{
    Build({"VQ7"});
    AddMethod("Anion");
    struct Case {
        const char* name;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"", "方法名字不能为空"},
        {"Anion", "色谱方法名已存在"},
        {"anion", nullptr},  // names differ by letter case
    };
    for (const Case& c : cases) {
        // The draft belongs to the test until it is accepted, so a refused one is freed at the end
        // of its round. It is declared before the dialog, which is therefore destroyed first.
        std::unique_ptr<ZrMethod_Analyse> method(instrument->CreateAnalyseMed());
        ZrMethodDlg dlg(instrument.get(), method.get(), OPEN_NEW);
        dlg.CreateWnd(nullptr);
        // The dialog offers the model pages for a method not yet in the instrument: pump, oven,
        // detector and suppressor of VQ7.
        EXPECT_EQ(dlg.GetTabController()->GetModelPages().size(), 4u);
        dlg.GetNameEdit()->setText(QString::fromUtf8(c.name));
        MessageBoxRecorder boxes;
        dlg.findChild<QPushButton*>("1")->click();
        if (c.message) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)}) << c.name;
            EXPECT_TRUE(dlg.isVisible()) << c.name;
        } else {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_EQ(method->m_name, c.name);
            // The dialog checks and names the method but does not put it in the instrument. The
            // caller does that, and release() hands over the ownership.
            instrument->AddMed(method.release());
        }
    }
    // "Anion" and "anion"; the two refused drafts added nothing.
    EXPECT_EQ(instrument->GetMeds().size(), 2u);
    EXPECT_EQ(Contents().back(), "确认增加anion");
}

// Modifying a method: a unit unticked and a value changed are stored only
// after the reason was given, and a fresh load shows them; a cancelled
// reason stores nothing and keeps the dialog open.
TEST_F(MethodUi, ModifyStoresTheEnableBoxAfterTheReason)
{
    Build({"VQ7"});
    ASSERT_TRUE(ZrDBTool::GetInstance().AddInstrument(instrument.get()));
    ZrMethod_Analyse* method = AddMethod("M");
    // Read through the store, which is why the instrument itself was added to the database before
    // the method.
    const Pump original = LoadedPump(method->m_guid);
    // The test unticks the pump and sets 2.5, so both starting values must differ from that, or a
    // stored change would look the same as none.
    ASSERT_TRUE(original.use);
    ASSERT_NE(original.flow, 2.5);
    struct Case {
        const char* reason;  // empty: cancelled
        bool stored;
    };
    // The cancelled case comes first, while the store still holds the original values to compare
    // with. Each case opens a new dialog on the same method.
    for (const Case& c : {Case{"", false}, Case{"why", true}}) {
        ZrMethodDlg dlg(instrument.get(), method, OPEN_MODIFY);
        dlg.CreateWnd(nullptr);
        ZrMethodPropertyBaseDlg* page = PumpPage(dlg.GetTabController()->GetModelPages());
        ASSERT_NE(page, nullptr);
        page->findChild<QCheckBox*>("4002")->setChecked(false);
        SetFlow(page, "2.500");
        dlg.GetNameEdit()->setText("M2");
        // Must exist before the click, because the reason is asked for during the click. An empty
        // text cancels the dialog.
        ReasonAnswer answer(QString::fromUtf8(c.reason));
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(answer.asked, 1) << c.reason;

        const Pump loaded = LoadedPump(method->m_guid);
        // Cancelled: still in use, the original flow, named "M", dialog open. With "why": out of
        // use, flow 2.5, named "M2", dialog closed.
        EXPECT_EQ(loaded.use, !c.stored) << c.reason;
        EXPECT_DOUBLE_EQ(loaded.flow, c.stored ? 2.5 : original.flow) << c.reason;
        EXPECT_EQ(Stored(method->m_guid, "Name"), c.stored ? "M2" : "M") << c.reason;
        // The object in memory must also keep its name after a cancel, not just the row.
        EXPECT_EQ(method->m_name, c.stored ? "M2" : "M") << c.reason;
        EXPECT_EQ(dlg.isVisible(), !c.stored) << c.reason;
    }
    EXPECT_EQ(Contents().back(), "确认修改M2 | why");
}

// Adds the method browser to the fixture. Rows are found by the method name their record stands
// for, so tests work with names instead of row numbers.
class MethodBrowser : public MethodUi {
protected:
    void TearDown() override
    {
        // The browser works on the instrument by plain pointer, so it is closed before the base
        // class frees that instrument.
        dlg.reset();
        MethodUi::TearDown();
    }
    void Open(OpenFlag flag = OPEN_MODIFY)
    {
        // May be called again in one test: the new browser is built first, then the assignment
        // destroys the old one. The list pointer is taken from the new browser below.
        dlg = std::make_unique<ZrMethodOpenDlg>(instrument.get(), flag);
        dlg->SetCBCallBackCopy([this](ZrInstrument*, ZrMethod_Analyse* copy) { copies.push_back(copy); });
        dlg->CreateWnd(nullptr);
        list = dlg->GetMedController();
        ASSERT_NE(list, nullptr);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        CXTPReportRows* rows = list->GetEditReport()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            out.push_back(list->ObjOf(rows->GetAt(i)->GetRecord())->m_name);
        return out;
    }
    // Changes nothing when the name is not in the list; with equal names the last row wins.
    void Focus(const std::string& name)
    {
        CXTPReportRows* rows = list->GetEditReport()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            if (list->ObjOf(rows->GetAt(i)->GetRecord())->m_name == name)
                list->GetEditReport()->SetFocusedRow(rows->GetAt(i));
    }
    CXTPToolBar* ToolBar() { return qobject_cast<CXTPToolBar*>(list->m_pToolBarWnd); }
    std::string FocusName()
    {
        ZrMethod_Analyse* m = list->GetFocusObj();
        return m ? m->m_name : "";
    }

    std::unique_ptr<ZrMethodOpenDlg> dlg;
    // Belongs to dlg and is valid as long as that browser lives.
    ZrChromMedReportController* list = nullptr;
    // Filled by the copy callback; the methods themselves belong to the instrument.
    std::vector<ZrMethod_Analyse*> copies;
};

TEST_F(MethodBrowser, CopyTakesTheFirstFreeNumber)
{
    Build({"VQ7"});
    ZrMethod_Analyse* m = AddMethod("M");
    AddMethod("M(1)");
    Open();
    struct Case {
        const char* source;
        const char* copy;
    };
    // M(1) is taken, so M becomes M(2). Copying M(1) appends to the whole name and gives M(1)(1).
    // The second copy of M then finds M(2) taken and becomes M(3).
    const Case cases[] = {{"M", "M(2)"}, {"M(1)", "M(1)(1)"}, {"M", "M(3)"}};
    for (const Case& c : cases) {
        // Needed in each round, because a copy takes the focus and would otherwise be the next
        // source.
        Focus(c.source);
        list->OnCopyMed();
        EXPECT_EQ(Names().back(), c.copy);
        EXPECT_EQ(FocusName(), c.copy);
        ZrMethod_Analyse* copy = instrument->GetMeds().back();
        EXPECT_EQ(copy->m_name, c.copy);
        EXPECT_EQ(copies.back(), copy);
        EXPECT_EQ(Stored(copy->m_guid, "Name"), c.copy);
    }
    // Index 2 is M(2), the first copy, behind M and M(1). It has its own GUID and its own part
    // objects, so editing it cannot change the source.
    ZrMethod_Analyse* copy = instrument->GetMeds()[2];
    EXPECT_NE(copy->m_guid, m->m_guid);
    EXPECT_EQ(copy->GetCount(), m->GetCount());
    EXPECT_NE(copy->GetMethodAt(0), m->GetMethodAt(0));
    const auto records = Contents();
    // Two of the three copies were made from M; the third record names M(1) and does not match the
    // text.
    EXPECT_EQ(std::count(records.begin(), records.end(), "复制色谱方法‘M’"), 2);
}

TEST_F(MethodBrowser, CopyRefusedWithUnsavedChangesOrNoSelection)
{
    Build({"VQ7"});
    AddMethod("M");
    Open();
    // Opening the browser selects a method, so the focus is cleared to reach the case without a
    // selection.
    list->GetEditReport()->SetFocusedRow(nullptr);
    {
        MessageBoxRecorder boxes;
        list->OnCopyMed();
        EXPECT_EQ(boxes.texts, std::vector<QString>{"请选择一个色谱方法"});
    }
    Focus("M");
    dlg->GetNameEdit()->setText("M2");
    // Qt does not emit textEdited for setText, so the signal is sent by hand to stand for the
    // user's typing.
    emit dlg->GetNameEdit()->textEdited("M2");
    MessageBoxRecorder boxes;
    list->OnCopyMed();
    EXPECT_EQ(boxes.texts, std::vector<QString>{"请保存修改后再进行复制操作"});
    EXPECT_EQ(instrument->GetMeds().size(), 1u);
}

TEST_F(MethodBrowser, RenameChecksTheNameAndShowsItInTheList)
{
    Build({"VQ7"});
    ZrMethod_Analyse* a = AddMethod("A");
    AddMethod("B");
    Open();
    // The first method is selected on opening, without a call to Focus.
    ASSERT_EQ(dlg->GetSelObj(), a);
    QLineEdit* name = dlg->GetNameEdit();
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {{"B", "名称已存在"}, {"", "名称不能为空"}};
    for (const Case& c : cases) {
        name->setText(c.name);
        emit name->textEdited(c.name);
        MessageBoxRecorder boxes;
        // Both names are refused before a reason is asked for, so no answer is prepared here. "B"
        // belongs to the other method.
        EXPECT_FALSE(dlg->OnSave());
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)});
    }
    name->setText("A2");
    emit name->textEdited("A2");
    bool saved = false;
    // OnSave waits for the reason, so it runs inside WithReason and hands its result out through
    // saved.
    WithReason([&] { saved = dlg->OnSave(); }, "typo");
    ASSERT_TRUE(saved);
    EXPECT_EQ(a->m_name, "A2");
    EXPECT_EQ(Stored(a->m_guid, "Name"), "A2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A2", "B"}));
}

TEST_F(MethodBrowser, DeleteAsksThenMarksTheRowAndRecords)
{
    Build({"VQ7"});
    AddMethod("A");
    ZrMethod_Analyse* b = AddMethod("B");
    // Copied before the deletion, so that the row can be looked up afterwards without touching the
    // method object.
    const std::string guid = b->m_guid;
    Open();
    Focus("B");
    {
        // Answering with cancel ends the deletion at the question; no reason dialog follows, so
        // none is answered.
        MessageBoxRecorder cancel(IDCANCEL);
        list->OnDel();
        EXPECT_EQ(cancel.texts, std::vector<QString>{"确定要删除吗"});
    }
    EXPECT_EQ(instrument->GetMeds().size(), 2u);
    EXPECT_FALSE(dlg->IsDel());

    MessageBoxRecorder ok(IDOK);
    WithReason([&] { list->OnDel(); }, "obsolete");
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
    EXPECT_EQ(instrument->GetMeds().size(), 1u);
    // The row stays in the table and is marked; the method leaves the list and the instrument in
    // memory.
    EXPECT_EQ(Stored(guid, "bDel"), "1");
    EXPECT_TRUE(dlg->IsDel());
    EXPECT_EQ(Contents().back(), "删除色谱方法‘B’ | obsolete");
}

TEST_F(MethodBrowser, ViewModeHasNoToolBarAndOnlyModeThreePicksByDoubleClick)
{
    Build({"VQ7"});
    AddMethod("A");
    ZrMethod_Analyse* b = AddMethod("B");
    // The second row's place in the grid once it is laid out.
    auto onB = [this] {
        QApplication::processEvents();
        const QRect row = list->GetEditReport()->GetRows()->GetAt(1)->GetRect();
        return QPoint(row.left() + 10, row.center().y());
    };
    Open(OPEN_VIEW);
    EXPECT_FALSE(ToolBar()->IsCreated());
    // In view mode the double click must leave the browser open; in the next mode the same click
    // closes it with IDOK and B as the selected method.
    list->OnLButtonDblClk(0, onB());
    EXPECT_TRUE(dlg->isVisible());

    Open(OPEN_READONLY);
    list->OnLButtonDblClk(0, onB());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->GetSelObj(), b);

    Open(OPEN_MODIFY);
    CXTPToolBar* bar = ToolBar();
    ASSERT_TRUE(bar->IsCreated());
    EXPECT_EQ(bar->FindButton(111)->GetCaption(), QStringLiteral("删除色谱方法"));
    EXPECT_EQ(bar->FindButton(222)->GetCaption(), QStringLiteral("复制"));
}

// A value saved and then changed back in the same browser is stored both
// times: a fresh load shows the value last saved.
TEST_F(MethodBrowser, AValueChangedBackIsStoredAgain)
{
    Build({"VQ7"});
    ASSERT_TRUE(ZrDBTool::GetInstance().AddInstrument(instrument.get()));
    ZrMethod_Analyse* method = AddMethod("M");
    Open();
    auto* tabs = dynamic_cast<ZrMethodTabController*>(dlg->GetTabController());
    ASSERT_NE(tabs, nullptr);
    ZrMethodPropertyBaseDlg* page = PumpPage(tabs->GetModelPages());
    ASSERT_NE(page, nullptr);
    const double original = LoadedPump(method->m_guid).flow;
    // The first save must be a real change, otherwise changing back would not be tested.
    ASSERT_NE(original, 2.0);
    ReasonAnswer answer;
    // Both saves go through the same page without reopening the browser. If it still compared with
    // the value from opening, the second save would look like no change and the store would keep
    // 2.0.
    for (double flow : {2.0, original}) {
        SetFlow(page, QString::number(flow, 'f', 3).toUtf8().constData());
        ASSERT_TRUE(dlg->OnSave()) << flow;
        EXPECT_DOUBLE_EQ(LoadedPump(method->m_guid).flow, flow);
    }
    // One question per save, so the second save was not skipped.
    EXPECT_EQ(answer.asked, 2);
}
