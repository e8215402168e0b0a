// Widget test: one QApplication.
// The instrument tree, the instrument and open dialogs and the fault view,
// on instruments assembled from the seeded module catalogue.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <memory>

#include <sys/stat.h>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/IC_TreeAllDeviceController.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Instrument/ui/IC_TreeSelDeviceController.h"
#include "ZrCDS/Instrument/ui/ZrExceptionViewDlg.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentNewDlg.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentOpenDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ui/ZrFamilyRWConfigDlg.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrDeviceManager.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/tests/support/Elided.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/DialogScript.h"
#include "support/SharedDevice.h"
#include "support/ModelDevice.h"
#include "support/LogInAs.h"
#include "testing/TestDatabase.h"
#include "testing/kit/ScratchDir.h"

namespace {

// Midday is the default hour, so a time built from a date alone stays well inside its day; the
// tests pass another hour where the edge of a day matters. mktime counts years from 1900 and
// months from zero, so 2023-03-02 goes in as 123, 2, 2.
std::int64_t LocalTime(int y, int m, int d, int h = 12)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    // Minus one lets mktime work out daylight saving for the date itself. The zero left by the
    // initialiser would claim standard time and shift summer dates by an hour in zones that have
    // it.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// Answers the next modification-reason dialog with a reason.
void AnswerReason(const char* reason)
{
    // Queue this before the call that opens the dialog: that call blocks in its own event loop,
    // and the timer fires there. The lambda keeps the bare pointer, so the reason must outlive the
    // caller; the tests pass literals. A failed ASSERT leaves just the lambda, not the test around
    // it.
    QTimer::singleShot(0, [reason] {
        ASSERT_TRUE(PumpUntil([] { return ZrModifyReasonDlg::Current() && ZrModifyReasonDlg::Current()->isVisible(); }));
        ZrModifyReasonDlg::Current()->GetEdit()->setText(reason);
        ZrModifyReasonDlg::Current()->findChild<QPushButton*>("1")->click();
    });
}

// The item of a text anywhere below parent (the whole tree for null).
HTREEITEM FindItem(CXTPTreeCtrl& tree, const QString& text)
{
    // The match is exact, on column 0 and at any depth. The first hit wins when several items
    // share the text, and null means there is none.
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// The instrument manager is a process-wide singleton, so instruments left by one test would show
// up in the next; it is emptied before and after each test. The database is a member: it exists
// before SetUp and is destroyed after TearDown, so the manager is cleared while the database is
// still there.
class InstrumentUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a database
        // that did not open.
        ASSERT_TRUE(db.Ok()) << db.Error();
        SetRole(ROLE_ADMIN);
        ClearManager();
    }
    void TearDown() override
    {
        ClearManager();
        SetRole(ROLE_NULL);
    }
    // A stored user of the role, logged in.
    static void SetRole(int role)
    {
        if (role == ROLE_NULL)
            return;
        LogInAs(role);
    }
    static void ClearManager()
    {
        ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
        std::vector<ZrInstrument*> instruments;
        // The list is swapped out before anything is deleted, so the manager does not hold
        // dangling pointers while the destructors run.
        instruments.swap(mgr->GetInstruments());
        for (ZrInstrument* i : instruments)
            delete i;
        // Sources go after the instruments, because the proxy devices inside an instrument point
        // at them.
        std::vector<ZrDevice*> sources;
        sources.swap(mgr->GetSources());
        for (ZrDevice* s : sources)
            delete s;
    }
    // A stored instrument of catalogue models, owned by the manager.
    ZrInstrument* Stored(const std::string& name, std::initializer_list<const char*> models = {})
    {
        // The devices are added first, so AddInstrument receives the instrument complete. The
        // pointer returned is borrowed: ClearManager deletes the instrument at the end of the
        // test, and a test must not delete it.
        auto* instrument = new ZrInstrument;
        instrument->m_name = name;
        for (const char* model : models)
            instrument->AddDevice(MakeDevice(model));
        ZrInstrumentMgr::GetInstance()->AddInstrument(instrument);
        return instrument;
    }
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        // Ordered by ID, so back() is the newest record. A record with a reason reads "content |
        // reason", one without is the content alone; tests can therefore compare both with a
        // single string.
        for (const auto& row : db.Rows("select Content, Reason from tb_useroperate order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }
    TestDatabase db;
};

}  // namespace

// ---------------------------------------------------------------- fault view

TEST_F(InstrumentUi, FaultViewFiltersByDayRealWeekMonthAndPeriod)
{
    ZrInstrument* instrument = Stored("F", {"VQ7"});
    ZrDevice* device = instrument->GetDevices()[0];
    // 2023-03-02 is a Thursday: its week began on Monday 2023-02-27.
    const std::int64_t now = LocalTime(2023, 3, 2);
    // Against Thursday 2 March: the Sunday before the week, the Monday that starts it, the
    // Wednesday, late on the day itself, the next Monday and the last day of March. That gives 1
    // for the day, 3 for the week (27 February, 1 and 2 March) and 4 for the month (1, 2, 6 and 31
    // March).
    const std::int64_t times[] = {LocalTime(2023, 2, 26), LocalTime(2023, 2, 27), LocalTime(2023, 3, 1),
                                  LocalTime(2023, 3, 2, 23), LocalTime(2023, 3, 6), LocalTime(2023, 3, 31)};
    for (std::int64_t t : times) {
        auto* info = new ZrExceptionInfo;
        info->m_createTime = t;
        info->m_subModuleName = "泵";
        info->m_content = "压力过高";
        device->AddException(info);
    }
    // A filter left on from an earlier opening.
    instrument->GetExceptionQuery().m_active = true;
    instrument->GetExceptionQuery().m_mode = 0;

    ZrExceptionViewDlg dlg(instrument);
    // The date is pinned before the dialog is initialised, so the expected counts do not depend on
    // the day the test runs.
    dlg.GetController()->SetNow(now);
    dlg.EnsureInitDialog();
    CEditReport& grid = dlg.GetPane()->GetReport();
    EXPECT_EQ(grid.GetRows()->GetCount(), 6) << "the first fill uses the filter shown: off";
    EXPECT_FALSE(instrument->GetExceptionQuery().m_active);
    EXPECT_EQ(grid.GetRows()->GetAt(0)->GetRecord()->GetItem(0)->GetCaption(nullptr), QString("F"));

    // This box switches the filter on here and off again further down. In between, a choice is
    // applied by pressing 1028.
    auto* check = dlg.findChild<QCheckBox*>("1044");
    check->click();
    struct Case { const char* radio; int shown; };
    const Case cases[] = {{"1042", 1}, {"1043", 3}, {"1045", 4}};
    for (const Case& c : cases) {
        dlg.findChild<QRadioButton*>(c.radio)->click();
        dlg.findChild<QPushButton*>("1028")->click();
        EXPECT_EQ(grid.GetRows()->GetCount(), c.shown) << c.radio;
    }
    dlg.findChild<QRadioButton*>("1130")->click();
    EXPECT_TRUE(dlg.findChild<QDateEdit*>("1131")->isEnabled());
    // Start and end are the same day while the record lies at noon, so the one row appears only if
    // the period runs to the end of its last day and not to its first moment.
    dlg.findChild<QDateEdit*>("1131")->setDate(QDate(2023, 3, 1));
    dlg.findChild<QDateEdit*>("1132")->setDate(QDate(2023, 3, 1));
    dlg.findChild<QPushButton*>("1028")->click();
    EXPECT_EQ(grid.GetRows()->GetCount(), 1) << "a one-day period";

    // Reloading from the database replaces the lists with the stored rows.
    ZrExceptionInfo stored;
    stored.m_createTime = now;
    stored.m_subModuleName = "检测器";
    stored.m_content = "stored";
    // The table is emptied and given one row behind the dialog's back, while the device still
    // holds six records in memory. With the filter off, 1 row means the list was replaced; 6 would
    // mean it was not reloaded, and 7 that the row was appended.
    ASSERT_TRUE(db.Exec("delete from tb_exception"));
    ASSERT_TRUE(ZrDeviceDBTool::GetInstance().AddException(device->m_guid, &stored));
    dlg.findChild<QRadioButton*>("1045")->click();
    check->click();
    dlg.findChild<QPushButton*>("1138")->click();
    EXPECT_EQ(grid.GetRows()->GetCount(), 1) << "only the stored record is left";
}

TEST_F(InstrumentUi, FaultViewShowsItsLabelsDatesAndCellsWhole)
{
    ZrInstrument* instrument = Stored("Demo IC", {"VQ7"});
    ZrDevice* device = instrument->GetDevices()[0];
    auto* info = new ZrExceptionInfo;
    // Month, day and hour all have two digits, which makes the date text as long as it gets and so
    // the hardest to fit.
    info->m_createTime = LocalTime(2026, 12, 15, 21);
    info->m_subModuleName = "泵";
    info->m_content = "压力过高";
    device->AddException(info);
    ZrExceptionViewDlg dlg(instrument);
    dlg.show();
    dlg.findChild<QCheckBox*>("1044")->click();
    dlg.findChild<QRadioButton*>("1130")->click();
    dlg.findChild<QDateEdit*>("1131")->setDate(QDate(2026, 12, 15));
    dlg.findChild<QDateEdit*>("1132")->setDate(QDate(2026, 12, 28));
    dlg.findChild<QPushButton*>("1028")->click();
    // Pending layout and paint events are handled first, so the widths measured below are final.
    QApplication::processEvents();
    ASSERT_EQ(dlg.GetPane()->GetReport().GetRows()->GetCount(), 1);
    // The texts are joined and compared with an empty string instead of counted, so a failure
    // prints the labels and cells concerned.
    EXPECT_EQ(Elided::Texts(&dlg).join("\n").toStdString(), "");
    // Every control of the query row inside the dialog.
    for (const char* id : {"1044", "1130", "1131", "1132", "1028", "1138"})
    {
        // geometry() is relative to the parent widget, so comparing it with the dialog's own
        // rectangle holds for controls that are direct children of the dialog.
        const QRect at = dlg.findChild<QWidget*>(id)->geometry();
        EXPECT_TRUE(dlg.rect().contains(at)) << id << " at " << at.x() << "+" << at.width() << " in " << dlg.width();
    }
    ReportView::Screenshot(dlg, "fault-log.png");
}

// Opened as the run-time command opens it, then maximized and restored: the
// grid takes what the window gains or gives back, and 确定 stays under it,
// inside the window.
TEST_F(InstrumentUi, FaultViewGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    ZrInstrument* instrument = Stored("F", {"VQ7"});
    ZrDevice* device = instrument->GetDevices()[0];
    for (int i = 0; i < 60; ++i) {
        auto* info = new ZrExceptionInfo;
        // One record per second, from 12:00:00 to 12:00:59, so the sixty rows have distinct times
        // within one day.
        info->m_createTime = LocalTime(2026, 12, 15) + i;
        info->m_subModuleName = "泵";
        info->m_content = "压力过高 " + std::to_string(i);
        device->AddException(info);
    }
    // Set inside the script after the grid check and tested at the end: a dialog that does not
    // open, or a script that leaves early on a failed ASSERT, cannot pass unnoticed.
    bool scripted = false;
    // The script is registered before DoModal, which blocks until the dialog closes. Its last step
    // presses 确定, and that is what lets DoModal return IDOK.
    OnNextDialog<ZrExceptionViewDlg>([&](ZrExceptionViewDlg& dlg) {
        ASSERT_EQ(dlg.GetPane()->GetReport().GetRows()->GetCount(), 60);
        ExpectGridFollowsTheWindow(dlg, *dlg.GetPane(), {dlg.GetDlgItem(1)});
        scripted = true;
        dlg.findChild<QPushButton*>("1")->click();
    });
    ZrExceptionViewDlg dlg(instrument);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(scripted);
}

// ---------------------------------------------------------------- open dialog

TEST_F(InstrumentUi, OpenDialogChoosesAndDeletesWithTheDeleteRight)
{
    // Collects the message box texts in order, so back() is the latest one. The checks on the size
    // make sure that no further box came up.
    MessageBoxRecorder boxes;
    ZrInstrument* chosen = nullptr;
    EXPECT_FALSE(ZrInstrumentOpenDlg::GetInstrument(chosen));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QString("请先添加仪器"));

    ZrInstrument* one = Stored("One");
    EXPECT_TRUE(ZrInstrumentOpenDlg::GetInstrument(chosen));
    EXPECT_EQ(chosen, one) << "one instrument: no dialog";

    ZrInstrument* two = Stored("Two");
    OnNextDialog<ZrInstrumentOpenDlg>([](ZrInstrumentOpenDlg& dlg) {
        EXPECT_EQ(dlg.findChild<CEditReportPane*>("1059")->GetToolBar().GetButtonCount(), 0) << "read-only";
        dlg.findChild<QPushButton*>("1")->click();   // nothing checked: refused
        EXPECT_TRUE(dlg.isVisible());
        // The user ticks the boxes; the names stay as they are.
        CEditReport& grid = dlg.findChild<CEditReportPane*>("1059")->GetReport();
        // The second row is ticked before the first on purpose: choosing by the order of the ticks
        // would give Two, choosing by row order gives One.
        for (int row : {1, 0}) {
            const QModelIndex cell = grid.IndexOf(grid.GetRows()->GetAt(row), 0);
            ASSERT_TRUE(grid.model()->flags(cell) & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(grid.model()->flags(cell) & Qt::ItemIsEditable);
            // Set through the model with the check-state role, the way a click on the box arrives,
            // instead of on the record directly.
            grid.model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
        }
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(ZrInstrumentOpenDlg::GetInstrument(chosen));
    EXPECT_EQ(chosen, one) << "the first checked in row order";
    // This text comes from the first press, made with nothing ticked; since it is still the last
    // one, the second press raised no message.
    EXPECT_EQ(boxes.texts.back(), QString("请至少选择一个仪器"));

    // Deleting needs the delete right of instrument configurations.
    for (int role : {ROLE_VISITOR, ROLE_ADMIN}) {
        SetRole(role);
        ZrInstrumentOpenDlg dlg(false);
        dlg.EnsureInitDialog();
        CXTPControlButton* del = dlg.findChild<CEditReportPane*>("1059")->GetToolBar().FindButton(111);
        ASSERT_NE(del, nullptr);
        EXPECT_EQ(del->GetEnabled(), role == ROLE_ADMIN) << role;
    }

    ZrInstrumentOpenDlg dlg(false);
    dlg.EnsureInitDialog();
    CEditReport& grid = dlg.findChild<CEditReportPane*>("1059")->GetReport();
    // OnDelete works on the focused row, and row 1 is Two. The focus is set once and serves both
    // the refused and the successful attempt.
    grid.SetFocusedRow(grid.GetRows()->GetAt(1));
    // A running instrument is refused with its message and keeps its row.
    two->GetDevices().push_back(MakeDevice("VQ7"));
    ZrSubDeviceState* state = two->GetDevices()[0]->GetSubDevices()[0]->GetState();
    ASSERT_NE(state, nullptr);
    state->SetRunState(1);
    // Old records are cleared, so the record compared at the end can only come from the steps
    // below.
    ASSERT_TRUE(db.Exec("delete from tb_useroperate"));
    AnswerReason("first");
    dlg.GetController()->OnDelete();
    EXPECT_EQ(grid.GetRows()->GetCount(), 2);
    EXPECT_TRUE(two->IsVisible());
    EXPECT_EQ(boxes.texts.back(), QString("当前仪器正在分析样品，不能删除"));

    // An instrument online is refused as well.
    struct Online : ZrInstrument {
        bool IsConnected() override { return true; }
    };
    // This instrument is not handed to the manager, so it stays the test's own: DelInstrument
    // refuses it and leaves it alive, and the test deletes it afterwards.
    auto* online = new Online;
    online->m_name = "On";
    online->AddDevice(MakeDevice("VQ7"));
    EXPECT_FALSE(ZrInstrumentMgr::GetInstance()->DelInstrument(online));
    EXPECT_EQ(boxes.texts.back(), QString("仪器正处于在线状态，不能删除"));
    EXPECT_TRUE(online->IsVisible());
    delete online;

    state->SetRunState(0);
    // The second attempt gets a reason of its own, so the final record shows that it belongs to
    // the successful deletion: it must end in "old", not "first".
    AnswerReason("old");
    dlg.GetController()->OnDelete();
    EXPECT_EQ(grid.GetRows()->GetCount(), 1);
    // Deleting hides the instrument but keeps the object, which is why the pointer can still be
    // asked here. The memory is released when the manager is cleared.
    EXPECT_FALSE(two->IsVisible());
    const std::vector<std::string> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "删除仪器‘Two’ | old");
}

// Maximized and restored, the grid of the instrument chooser takes what the
// window gains or gives back, and 确定 stays under it, inside the window.
TEST_F(InstrumentUi, OpenDialogGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    for (int i = 0; i < 30; ++i)
        Stored("I" + std::to_string(i));
    bool scripted = false;
    OnNextDialog<ZrInstrumentOpenDlg>([&](ZrInstrumentOpenDlg& dlg) {
        ExpectGridFollowsTheWindow(dlg, *dlg.findChild<CEditReportPane*>("1059"), {dlg.GetDlgItem(1)});
        scripted = true;
        // Called through QDialog, where reject is public; it is virtual, so an override in the
        // dialog still runs. Closing this way makes GetInstrument return false.
        static_cast<QDialog&>(dlg).reject();
    });
    ZrInstrument* chosen = nullptr;
    EXPECT_FALSE(ZrInstrumentOpenDlg::GetInstrument(chosen));
    EXPECT_TRUE(scripted);
}

// ---------------------------------------------------------------- instrument dialog

namespace {

// Looks at direct children only, unlike FindItem. A null parent gives null, so calls can be
// nested, as in Child(Child(root, "F1"), "F3"), without a check at each level.
HTREEITEM Child(HTREEITEM parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// Accepts the next settings dialog, as TCP to the address when given.
void AcceptSettings(const char* ip = nullptr, const char* port = nullptr)
{
    QTimer::singleShot(0, [ip, port] {
        ZrFamilyRWConfigDlg* c = nullptr;
        // The dialog is searched among the visible top-level windows, because the test has no
        // pointer to it; one that exists but is not shown yet does not count.
        ASSERT_TRUE(PumpUntil([&c] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<ZrFamilyRWConfigDlg*>(w); d && d->isVisible())
                    c = d;
            return c != nullptr;
        }));
        if (ip) {
            // Controls are found by object name, which is the numeric control id written as text.
            auto* kind = c->findChild<QComboBox*>(QString::number(ZrFamilyRWConfigDlg::IDC_KIND));
            // The entry is looked up by its stored value and not by position, so reordering the
            // list does not break the test.
            kind->setCurrentIndex(kind->findData(int(ZrFamilyRWConfig::Tcp)));
            c->findChild<QLineEdit*>(QString::number(ZrFamilyRWConfigDlg::IDC_IP))->setText(ip);
            c->findChild<QLineEdit*>(QString::number(ZrFamilyRWConfigDlg::IDC_NETPORT))->setText(port);
        }
        c->findChild<QPushButton*>("1")->click();
    });
}

// Puts an instrument tree into a real window. The tree is filled from the manager when the pane is
// created, so instruments, filters and sequences a test wants to see at once must exist before it.
// Members are destroyed in reverse order: the pane goes first, while the controller it uses and
// the frame it sits in are still alive. Moving the pane above either one would break that.
struct TreeHost {
    TreeHost()
    {
        frame.resize(300, 400);
        pane.SetController(&tree);
        EXPECT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 400), &frame), 1);
    }
    CXTPTreeCtrl& Tree() { return pane.GetTreeCtrl(); }
    QWidget frame;
    IC_TreeInstrumentController tree;
    CTreeCtrlPane pane;
};

// Owns the instruments read back from the database. They are separate objects from the manager's,
// so nobody else frees them, and the destructor does so even when an ASSERT leaves the test early.
struct Loaded {
    std::vector<ZrInstrument*> list;
    ~Loaded()
    {
        for (ZrInstrument* i : list)
            delete i;
    }
};

}  // namespace

TEST_F(InstrumentUi, InstrumentAssembledFromTheCatalogueIsStoredAndReopenedEqual)
{
    TreeHost host;
    MessageBoxRecorder boxes;
    // The whole script runs later, inside the AddInstrument call below, while the dialog is modal.
    // A refused step leaves the dialog open, so the script can go through several refusals before
    // the OK that succeeds.
    OnNextDialog<ZrInstrumentNewDlg>([&](ZrInstrumentNewDlg& dlg) {
        EXPECT_EQ(dlg.GetNameEdit()->text(), QString("Instrument1"));
        CXTPTreeCtrl& all = dlg.GetAllPane()->GetTreeCtrl();
        CXTPTreeCtrl& sel = dlg.GetSelPane()->GetTreeCtrl();
        HTREEITEM lc = dlg.GetAllTree()->GetCategory(IC_TreeAllDeviceController::LIQUID);
        HTREEITEM group = Child(lc, "VQ1-VQ4");
        ASSERT_NE(group, nullptr);

        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(boxes.texts.back(), QString("尚未添加仪器！"));

        all.SelectItem(lc);
        dlg.OnAddDevice();
        EXPECT_EQ(boxes.texts.back(), QString("该节点不能执行此操作"));

        all.SelectItem(Child(group, "VQ1"));
        // Adding a module opens its settings dialog, so the answer has to be waiting before
        // OnAddDevice is called.
        AcceptSettings("10.1.2.3", "5020");
        dlg.OnAddDevice();
        EXPECT_EQ(Child(group, "VQ1"), nullptr) << "the added model leaves the catalogue";
        HTREEITEM pumps = dlg.GetSelTree()->GetCategory(0);
        ASSERT_EQ(pumps->childCount(), 1);
        EXPECT_EQ(pumps->child(0)->text(0), QString("泵-VQ1"));
        EXPECT_EQ(dlg.GetSelTree()->GetCategory(4)->childCount(), 0);

        // The count shows that exactly one message was raised. No settings answer is queued for
        // VQ2, since the refusal has to come before any settings dialog opens.
        const size_t shown = boxes.texts.size();
        all.SelectItem(Child(group, "VQ2"));
        dlg.OnAddDevice();
        ASSERT_EQ(boxes.texts.size(), shown + 1);
        EXPECT_EQ(boxes.texts.back(), QString("不能重复添加！")) << "one complete instrument at most";

        HTREEITEM detectors = dlg.GetAllTree()->GetCategory(IC_TreeAllDeviceController::DETECTOR);
        all.SelectItem(Child(detectors, "ZRE5"));
        AcceptSettings();
        dlg.OnAddDevice();
        ASSERT_EQ(Child(detectors, "ZRE5"), nullptr);
        // Removed again, it returns under its own category only.
        HTREEITEM det = dlg.GetSelTree()->GetCategory(1);
        // Searched by its ending, because the selected tree puts a prefix before the model name,
        // as in 泵-VQ1.
        HTREEITEM zre = nullptr;
        for (int i = 0; i < det->childCount(); ++i)
            if (det->child(i)->text(0).endsWith("-ZRE5"))
                zre = det->child(i);
        ASSERT_NE(zre, nullptr);
        sel.SelectItem(zre);
        dlg.OnRemoveDevice();
        EXPECT_NE(Child(detectors, "ZRE5"), nullptr);
        EXPECT_EQ(all.findItems("ZRE5", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
        EXPECT_TRUE(detectors->isExpanded());
        ASSERT_EQ(dlg.GetSelTree()->GetWorkDevices().size(), 1u);

        dlg.GetNameEdit()->setText("");
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(boxes.texts.back(), QString("仪器名称不能为空！"));
        dlg.GetNameEdit()->setText("Instrument1");
        dlg.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(host.tree.AddInstrument());
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstruments().back();
    EXPECT_NE(FindItem(host.Tree(), "Instrument1"), nullptr);
    ASSERT_EQ(instrument->GetDevices().size(), 1u);
    ZrDevice* vq = instrument->GetDevices()[0];

    Loaded loaded;
    // Reads the instrument into new objects, so the comparisons below test what was stored and not
    // what is still in memory.
    ASSERT_TRUE(ZrDBTool::GetInstance().GetInstruments(loaded.list));
    ASSERT_EQ(loaded.list.size(), 1u);
    ZrInstrument* back = loaded.list[0];
    EXPECT_EQ(back->m_name, "Instrument1");
    ASSERT_EQ(back->GetDevices().size(), 1u);
    ZrDevice* again = back->GetDevices()[0];
    EXPECT_EQ(again->m_guid, vq->m_guid);
    EXPECT_EQ(again->m_name, "VQ1");
    EXPECT_EQ(again->GetSubDevices().size(), vq->GetSubDevices().size());
    EXPECT_EQ(again->GetConnType(), int(ZrFamilyRWConfig::Tcp));
    auto* config = dynamic_cast<ZrFamilyRWConfig*>(again->GetRWConfig());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetTcp(0)->GetIP(), "10.1.2.3");
    EXPECT_EQ(config->GetTcp(0)->GetPort(), 5020);

    // OK with nothing changed writes nothing and asks no reason.
    const auto rowsBefore = db.Rows("select ID, Guid from tb_Device");
    const size_t recordsBefore = Records().size();
    OnNextDialog<ZrInstrumentNewDlg>([](ZrInstrumentNewDlg& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
    EXPECT_TRUE(host.tree.ModifyMachine2(instrument));
    EXPECT_EQ(db.Rows("select ID, Guid from tb_Device"), rowsBefore);
    EXPECT_EQ(Records().size(), recordsBefore + 1) << "only the opening";

    // A new name alone asks the reason; the tree shows the new name.
    OnNextDialog<ZrInstrumentNewDlg>([](ZrInstrumentNewDlg& dlg) {
        // The name is typed key by key, because setText does not count as an edit by the user in
        // Qt. The selection is dropped and the cursor moved to the end first; otherwise the X
        // could replace the name instead of giving Instrument1X.
        dlg.GetNameEdit()->deselect();
        dlg.GetNameEdit()->end(false);
        QTest::keyClicks(dlg.GetNameEdit(), "X");
        // Queued inside the script, just before the press that asks for the reason; the reason
        // dialog opens on top of this one.
        AnswerReason("rename");
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(host.tree.ModifyMachine2(instrument));
    EXPECT_EQ(instrument->m_name, "Instrument1X");
    EXPECT_NE(FindItem(host.Tree(), "Instrument1X"), nullptr);
    EXPECT_NE(Records().back().find("| rename"), std::string::npos) << Records().back();
    EXPECT_EQ(db.Rows("select Name from tb_Instrument")[0][0], "Instrument1X");
}

TEST_F(InstrumentUi, SharedAutosamplerProxiesAndWorkingCopiesStayApart)
{
    TreeHost host;
    MessageBoxRecorder boxes;
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    ASSERT_NE(CatalogueModelWithChannels("ASK4"), nullptr);
    // Builds an instrument with one proxy of the ASK4 autosampler and returns it. With fromShared
    // false the model is taken from the catalogue and becomes a new source; with true the proxy is
    // taken from the source an earlier instrument already holds.
    auto addProxy = [&](bool fromShared, const char* proxyName) {
        OnNextDialog<ZrInstrumentNewDlg>([&, fromShared, proxyName](ZrInstrumentNewDlg& dlg) {
            CXTPTreeCtrl& all = dlg.GetAllPane()->GetTreeCtrl();
            HTREEITEM parent = fromShared ? dlg.GetAllTree()->GetCategory(IC_TreeAllDeviceController::PROXY_SOURCE)
                                          : dlg.GetAllTree()->GetCategory(IC_TreeAllDeviceController::AS);
            HTREEITEM model = Child(parent, "ASK4");
            ASSERT_NE(model, nullptr);
            all.SelectItem(model);
            if (fromShared) {
                dlg.OnAddDevice();
                EXPECT_EQ(boxes.texts.back(), QString("该节点不能执行此操作")) << "a source itself is not taken";
            }
            all.SelectItem(Child(model, proxyName));
            // Only a new source asks for its settings. A shared one has them already, so an answer
            // queued here would find no dialog to accept.
            if (!fromShared)
                AcceptSettings();
            dlg.OnAddDevice();
            ASSERT_EQ(dlg.GetSelTree()->GetWorkDevices().size(), 1u);
            if (fromShared) {
                // The plain model of the shared autosampler is the same module.
                HTREEITEM plain = Child(dlg.GetAllTree()->GetCategory(IC_TreeAllDeviceController::AS), "ASK4");
                ASSERT_NE(plain, nullptr);
                all.SelectItem(plain);
                dlg.OnAddDevice();
                EXPECT_EQ(boxes.texts.back(), QString("该设备已经添加！"));
                EXPECT_EQ(dlg.GetSelTree()->GetWorkDevices().size(), 1u);
            }
            ZrDevice* work = dlg.GetSelTree()->GetWorkDevices()[0];
            EXPECT_TRUE(work->IsProxy());
            EXPECT_NE(work->GetSource(), nullptr);
            // On the first call the manager holds no source yet and the loop checks nothing; the
            // second call is the one that proves the copy.
            for (ZrDevice* held : mgr->GetSources())
                EXPECT_NE(work->GetSource(), held) << "the dialog works on a copy of the shared source";
            dlg.findChild<QPushButton*>("1")->click();
        });
        EXPECT_TRUE(host.tree.AddInstrument());
        return mgr->GetInstruments().back();
    };
    ZrInstrument* first = addProxy(false, "A");
    ASSERT_EQ(mgr->GetSources().size(), 1u);
    auto* held = dynamic_cast<ZrDevice_ProxySource*>(mgr->GetSources()[0]);
    ASSERT_NE(held, nullptr);
    // The count of instruments using the source goes 1, 2 and back to 1 in this test, and the
    // Count column in the database has to follow it.
    EXPECT_EQ(held->GetUseCount(), 1);
    ASSERT_EQ(first->GetDevices().size(), 1u);
    EXPECT_EQ(first->GetDevices()[0]->GetSource(), held);

    ZrInstrument* second = addProxy(true, "B");
    ASSERT_EQ(mgr->GetSources().size(), 1u) << "one physical autosampler";
    EXPECT_EQ(held->GetUseCount(), 2);
    ASSERT_EQ(second->GetDevices().size(), 1u);
    ZrDevice* a = first->GetDevices()[0];
    ZrDevice* b = second->GetDevices()[0];
    EXPECT_EQ(b->GetSource(), held);
    // Both proxies share one source but remain devices of their own, each with its own guid and
    // its own type: 1 for A, 2 for B.
    EXPECT_NE(a->m_guid, b->m_guid);
    EXPECT_EQ(dynamic_cast<ZrDevice_Proxy*>(a)->GetProxyType(), 1);
    EXPECT_EQ(dynamic_cast<ZrDevice_Proxy*>(b)->GetProxyType(), 2);
    EXPECT_EQ(db.Rows("select Count from tb_devicesource")[0][0], "2");
    EXPECT_EQ(db.Rows("select count(*) from tb_deviceproxy")[0][0], "2");

    // Deleting one user leaves the source to the other.
    EXPECT_TRUE(mgr->DelInstrument(second));
    EXPECT_EQ(held->GetUseCount(), 1);
    EXPECT_EQ(db.Rows("select Count from tb_devicesource")[0][0], "1");
}

// ---------------------------------------------------------------- instrument tree

TEST_F(InstrumentUi, TreeLimitsNamesAndRefusesRunningInstruments)
{
    MessageBoxRecorder boxes;
    std::vector<ZrInstrument*> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(Stored("I" + std::to_string(i)));
    TreeHost host;
    EXPECT_EQ(host.Tree().topLevelItemCount(), 10);
    EXPECT_FALSE(host.tree.AddInstrument());
    EXPECT_EQ(boxes.texts.back(), QString("最多只能添加10台仪器！"));

    // A deleted instrument stays in the list. Nine remain visible, so the limit of ten lets a new
    // one through, but the name offered counts the whole list: 10 + 1 gives Instrument11.
    made[3]->SetDel();
    QString offered;
    OnNextDialog<ZrInstrumentNewDlg>([&](ZrInstrumentNewDlg& dlg) {
        offered = dlg.GetNameEdit()->text();
        static_cast<QDialog&>(dlg).reject();
    });
    EXPECT_FALSE(host.tree.AddInstrument()) << "cancelled";
    EXPECT_EQ(offered, QString("Instrument11")) << "the deleted one still counts";
    EXPECT_EQ(ZrInstrumentMgr::GetInstance()->GetInstruments().size(), 10u);

    made[0]->GetDevices().push_back(MakeDevice("VQ7"));
    made[0]->GetDevices()[0]->GetSubDevices()[0]->GetState()->SetRunState(1);
    EXPECT_FALSE(host.tree.ModifyMachine2(made[0]));
    EXPECT_EQ(boxes.texts.back(), QString("仪器正在运行，请停止。"));

    // The role changes last, and the instrument asked for is an idle one, so the refusal can only
    // come from the missing right and not from a running state.
    SetRole(ROLE_VISITOR);
    EXPECT_FALSE(host.tree.ModifyMachine2(made[1]));
    EXPECT_EQ(boxes.texts.back(), QString("没有操作权限"));
}

TEST_F(InstrumentUi, TreeFiltersNestOrderMoveAndDelete)
{
    MessageBoxRecorder boxes;
    ZrInstrument* instrument = Stored("Tree");
    ZrInstrument* other = Stored("Other");
    ZrProjectMgr& projects = ZrProjectMgr::GetInstance();
    auto* project = new ZrProject;
    project->m_name = "P";
    ASSERT_TRUE(projects.AddProject(project));
    projects.SetCurProject(project);

    ZrDBTool& store = ZrDBTool::GetInstance();
    // The ID starts at zero and is filled in by AddFilter, so F1 has to be stored before F3 can
    // name it as its parent. A parent of 0 means directly under the instrument.
    tagInstrumentFilter f1{0, "F1", 0}, f2{0, "F2", 0};
    ASSERT_TRUE(store.AddFilter(instrument->m_guid, project->m_guid, f1));
    ASSERT_TRUE(store.AddFilter(instrument->m_guid, project->m_guid, f2));
    tagInstrumentFilter f3{0, "F3", f1.ID};
    ASSERT_TRUE(store.AddFilter(instrument->m_guid, project->m_guid, f3));
    // The filter is set on the object and written to the store as well: the tree is refilled from
    // the store later in the test and has to find the same place again.
    auto seq = [&](const char* name, int filter, ZrInstrument* owner) {
        auto* s = new IC_Seq(project);
        s->m_name = name;
        s->InstrumentGuid = owner->m_guid;
        EXPECT_NE(project->AddSeq(s), nullptr);
        s->SetFilter(filter);
        store.UpdateSeqFilter(s, filter);
        return s;
    };
    IC_Seq* s1 = seq("S1", f3.ID, instrument);
    IC_Seq* s2 = seq("S2", 0, instrument);
    IC_Seq* s3 = seq("S3", 9999, instrument);   // its filter is gone
    IC_Seq* elsewhere = seq("S4", 0, other);

    TreeHost host;
    IC_TreeInstrumentController& tree = host.tree;
    HTREEITEM root = tree.GetInstrumentItem(instrument);
    ASSERT_NE(root, nullptr);
    auto texts = [](HTREEITEM parent) {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    };
    // F2 has the higher id and comes first, S3 is newer than S2. S3 sits directly under the
    // instrument because filter 9999 does not exist; S1 is missing here because it lies in F3, and
    // S4 belongs to the other instrument.
    EXPECT_EQ(texts(root), QStringList({"F2", "F1", "S3", "S2"})) << "filters by id, then newest sequences";
    HTREEITEM i1 = Child(root, "F1");
    EXPECT_EQ(texts(i1), QStringList({"F3"}));
    EXPECT_EQ(texts(Child(i1, "F3")), QStringList({"S1"}));
    EXPECT_EQ(tree.GetFilterMap().size(), 3u);

    // A new filter is the first child and is stored under its parent.
    ASSERT_TRUE(tree.AddFilter(i1));
    HTREEITEM fresh = i1->child(0);
    EXPECT_EQ(fresh->text(0), QString("NewFilter"));
    ASSERT_NE(tree.GetFilter(fresh), nullptr);
    // Only filters may be edited in place: the same question is refused for an instrument and for
    // a sequence.
    EXPECT_TRUE(tree.BeginlabeleditTreeCtrl(fresh));
    EXPECT_FALSE(tree.BeginlabeleditTreeCtrl(root)) << "instruments are not renamed here";
    EXPECT_FALSE(tree.BeginlabeleditTreeCtrl(tree.GetSeqItem(instrument, s2)));
    EXPECT_TRUE(tree.EndlabeleditTreeCtrl(fresh, "Mine"));
    const int freshId = tree.GetFilter(fresh)->ID;
    EXPECT_EQ(db.Rows("select Name, ParentID from tb_instrument_filter where ID = " + std::to_string(freshId))[0],
              (std::vector<std::string>{"Mine", std::to_string(f1.ID)}));

    // Dragging: a sequence dropped on a sequence goes to that one's parent.
    auto drag = [&](HTREEITEM from, HTREEITEM onto) {
        tree.m_hDragItem = from;
        tree.m_hDropItem = onto;
        const bool allowed = tree.CanDragTo(onto);
        tree.EndDrag();
        return allowed;
    };
    EXPECT_TRUE(drag(tree.GetSeqItem(instrument, s1), tree.GetSeqItem(instrument, s2)));
    EXPECT_EQ(tree.GetSeqItem(instrument, s1)->parent(), root);
    EXPECT_EQ(s1->GetFilter(), 0);
    EXPECT_EQ(texts(root), QStringList({"F2", "F1", "S3", "S2", "S1"}));
    // No drop into itself, below itself or onto another instrument.
    HTREEITEM i3 = Child(i1, "F3");
    // F3 lies inside F1, so this move would cut the branch off from the tree by making F1 its own
    // descendant.
    EXPECT_FALSE(drag(i1, i3));
    EXPECT_EQ(i3->parent(), i1);
    EXPECT_FALSE(drag(tree.GetSeqItem(instrument, s2), tree.GetInstrumentItem(other)));
    EXPECT_EQ(tree.GetSeqItem(instrument, s2)->parent(), root);
    EXPECT_NE(tree.GetSeqItem(other, elsewhere), nullptr);
    // A filter moves with everything in it and keeps its expanded state.
    host.Tree().Expand(i1, TVE_EXPAND);
    EXPECT_TRUE(drag(i1, Child(root, "F2")));
    // The items are looked up again by text after the move, instead of relying on the old pointer
    // to F1.
    HTREEITEM i2 = Child(root, "F2");
    HTREEITEM moved = Child(i2, "F1");
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->isExpanded());
    EXPECT_EQ(texts(moved), QStringList({"Mine", "F3"})) << "filters by id descending";
    EXPECT_EQ(db.Rows("select ParentID from tb_instrument_filter where ID = " + std::to_string(f1.ID))[0][0],
              std::to_string(f2.ID));

    // Deleting F2 moves only its direct child up.
    EXPECT_TRUE(tree.DeleteFilter(i2));
    EXPECT_EQ(boxes.texts.back(), QString("确定要删除吗？"));
    EXPECT_EQ(Child(root, "F2"), nullptr);
    HTREEITEM up = Child(root, "F1");
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(texts(up), QStringList({"Mine", "F3"}));
    EXPECT_EQ(db.Rows("select count(*) from tb_instrument_filter where ID = " + std::to_string(f2.ID))[0][0], "0");
    EXPECT_EQ(db.Rows("select ParentID from tb_instrument_filter where ID = " + std::to_string(f1.ID))[0][0], "0");
    // Four filters less F2 leaves F1, F3 and the one renamed to Mine.
    EXPECT_EQ(tree.GetFilterMap().size(), 3u);
    bool recorded = false;
    for (const std::string& r : Records())
        recorded = recorded || r.find("删除筛选器‘F2’") != std::string::npos;
    EXPECT_TRUE(recorded);

    // Run marks; a running sequence keeps its mark when another becomes current.
    tree.StartSeq(s2);
    EXPECT_EQ(tree.GetItemImage(tree.GetSeqItem(instrument, s2)), IC_TreeInstrumentController::IMG_RUNNING);
    EXPECT_EQ(tree.GetItemImage(root), IC_TreeInstrumentController::IMG_RUNNING);
    tree.StopSeq(s2);
    EXPECT_EQ(tree.GetItemImage(tree.GetSeqItem(instrument, s2)), IC_TreeInstrumentController::IMG_STOPPED);
    EXPECT_EQ(tree.GetItemImage(root), IC_TreeInstrumentController::IMG_INSTRUMENT);
    // Only one sequence is current: choosing S1 returns S3 to the plain picture.
    tree.SetCurSeq(tree.GetSeqItem(instrument, s3));
    tree.SetCurSeq(tree.GetSeqItem(instrument, s1));
    EXPECT_EQ(tree.GetItemImage(tree.GetSeqItem(instrument, s3)), IC_TreeInstrumentController::IMG_SEQ);
    EXPECT_EQ(tree.GetItemImage(tree.GetSeqItem(instrument, s1)), IC_TreeInstrumentController::IMG_CURRENT);

    // Filled again from the store, the tree looks the same.
    tree.RefreshSeqs();
    // The refill creates the items anew, so the root is fetched again and earlier item pointers
    // must not be used. The current sequence is forgotten too, as the check on GetCurSeqItem
    // shows.
    root = tree.GetInstrumentItem(instrument);
    EXPECT_EQ(texts(root), QStringList({"F1", "S3", "S2", "S1"}));
    EXPECT_EQ(texts(Child(root, "F1")), QStringList({"Mine", "F3"}));
    EXPECT_EQ(tree.GetCurSeqItem(), nullptr);

    // A new sequence in a filter: newest first, its filter stored, opened.
    IC_Seq* opened = nullptr;
    tree.SetCBOpenSeq([&](IC_Seq* s) { opened = s; });
    // Stands in for the sequence dialog, so no modal window opens; it agrees only when asked for a
    // new sequence.
    tree.SetSeqDialog([](IC_Seq*, OpenFlag flag) { return flag == OPEN_NEW; });
    HTREEITEM inF3 = Child(Child(root, "F1"), "F3");
    ASSERT_TRUE(tree.CreateSeq(inF3));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(tree.GetObj(inF3->child(0)), opened);
    EXPECT_EQ(opened->GetFilter(), f3.ID);
    EXPECT_EQ(opened->Mode, int(IC_Seq::SEQ_PASSIVE)) << "no autosampler";
    EXPECT_EQ(db.Rows("select FilterID from tb_seq_filter where SeqGuid = '" + opened->m_guid + "'")[0][0],
              std::to_string(f3.ID));
}

// Importing traces from the sequence's menu: the files are read, stored and
// integrated on a worker under a progress dialog, so the window stays live
// while a slow file is read (a named pipe the test feeds), and a cancel
// makes nothing; refused files are named in one message after the others
// are imported.
TEST_F(InstrumentUi, TreeImportsTracesBehindAProgressDialogThatCanCancel)
{
    MessageBoxRecorder boxes;
    ZrInstrument* instrument = Stored("Import");
    auto* project = new ZrProject;
    project->m_name = "P";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
    ZrProjectMgr::GetInstance().SetCurProject(project);
    auto* seq = new IC_Seq(project);
    seq->m_name = "Traces";
    seq->InstrumentGuid = instrument->m_guid;
    ASSERT_NE(project->AddSeq(seq), nullptr);
    TreeHost host;
    HTREEITEM item = host.tree.GetSeqItem(instrument, seq);
    ASSERT_NE(item, nullptr);
    // The manager's list and the table are checked separately, because an import has to reach both
    // and a cancel neither.
    auto imported = [&] {
        std::vector<IC_Chromatogram*> out;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(out, seq->m_guid);
        return out;
    };
    auto stored = [&] {
        return db.Value("select count(*) from tb_chromatogram where SeqGuid = '" + seq->m_guid + "'");
    };
    ScratchDir dir;
    // Types the names into the file dialog as a user would: one plain name, or several in quotes.
    // The names are captured by value, because the script runs after this helper has returned. The
    // edit is found under the object name Qt gives it in its own file dialog, not in a native one.
    auto choose = [&](QString names) {
        OnNextDialog<QFileDialog>([&dir, names](QFileDialog& dlg) {
            dlg.setDirectory(QString::fromStdString(dir.Path()));
            dlg.findChild<QLineEdit*>("fileNameEdit")->setText(names);
            static_cast<QDialog&>(dlg).accept();
        });
    };

    const std::string slow = dir.Path() + "/slow.txt";
    // Opening a pipe for reading blocks until somebody opens it for writing, so the import is held
    // for as long as the test wants, without any sleep.
    ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
    choose("slow.txt");
    // The worker waits on the pipe; this thread still shows the dialog.
    QTimer watch;
    bool cancelled = false;
    // Runs on the window's thread every 10 ms while the worker is blocked. It can fire only if
    // that thread still handles events, so reaching the cancel button is itself the proof that the
    // window is live.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible() && !cancelled) {
                // Set before the click, because the click may handle further events and a second
                // tick must not cancel or write again.
                cancelled = true;
                d->findChild<QPushButton*>()->click();
                // Opening the pipe releases the worker after the cancel, and the temporary stream
                // closes it at the end of the statement, which ends the file. The three lines are
                // a valid trace, so an empty result is due to the cancel and not to unreadable
                // data.
                std::ofstream(slow) << "0\t1\n1\t5\n2\t1\n";
            }
    });
    watch.start(10);
    ASSERT_TRUE(host.tree.ImportTxt(item));
    watch.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(imported().empty());
    EXPECT_EQ(stored(), "0");
    EXPECT_TRUE(boxes.texts.empty()) << "a cancel is no failure";

    // The good file holds five points with one peak at 2. The bad one has a value that is not a
    // number in its first line, which is the line the message has to name.
    std::ofstream(dir.Path() + "/good.txt") << "0\t1\n1\t2\n2\t9\n3\t2\n4\t1\n";
    std::ofstream(dir.Path() + "/bad.txt") << "0\tnan\n";
    choose("\"good.txt\" \"bad.txt\"");
    ASSERT_TRUE(host.tree.ImportTxt(item));
    ASSERT_EQ(imported().size(), 1u);
    EXPECT_EQ(imported()[0]->m_name, "good");
    EXPECT_TRUE(imported()[0]->IsFinished());
    EXPECT_EQ(stored(), "1");
    // Still the first message of the whole test: the cancelled import added none, and the refused
    // file is reported once.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith("部分文件无法读取")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("bad.txt：第1行")) << boxes.texts[0].toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible()) << "the dialog is closed";
}

// PictureFile is a static function working on text alone, so this test needs neither the fixture
// nor a database.
TEST(InstrumentPicture, DeviceNamesStayInsideThePictureFolder)
{
    struct Case { const char* name; const char* file; };
    // Slashes, backslashes and colons become underscores, and so does a leading dot. For
    // ../../etc/passwd the separators give .._.._etc_passwd, then the first dot is replaced:
    // _._.._etc_passwd. The dots left over are harmless to the path, since without separators they
    // cannot climb out of the folder.
    const Case cases[] = {
        {"VQ7", "/app/Png/VQ7.png"},
        {"../../etc/passwd", "/app/Png/_._.._etc_passwd.png"},
        {"a\\b:c", "/app/Png/a_b_c.png"},
        {".hidden", "/app/Png/_hidden.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrInstrumentNewDlg::PictureFile("/app", c.name), c.file) << c.name;
}
