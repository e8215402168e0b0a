// Widget test: one QApplication.
// The integration-parameter panel of a stored chromatogram: timed
// operations added, changed and deleted through its table re-integrate the
// chromatogram as each operation says, every accepted change is audited,
// an edit still open when the table refreshes is not lost, a value left in
// a cell's open editor is taken or refused before a button acts, the method's
// undo outlives the table, saving and opening library methods, and the
// batch integration of stored chromatograms with one library method.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "support/DialogScript.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralChooseDlg.h"
#include "ZrCDS/ProcessView/IC_SelBaseLineChromDlg.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrIntegralBatchDlg.h"
#include "ZrCDS/ProcessView/ZrIntegralName_Dlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

// Big peaks at 1.0, 2.2, 3.0 and 4.0 min, a small one (area about 0.125)
// at 1.6 min.
std::vector<double> Signal()
{
    return chromkit::Sample(5, 5, [](double t) {
        using chromkit::Gauss;
        return 0.001 * t + Gauss(t, 10, 1.0, 0.05) + Gauss(t, 1, 1.6, 0.05) + Gauss(t, 10, 2.2, 0.05)
               + Gauss(t, 10, 3.0, 0.05) + Gauss(t, 10, 4.0, 0.05);
    });
}

// The apex times of the peaks, in tenths of a minute.
std::vector<int> Apexes(IC_Chromatogram* c)
{
    std::vector<int> out;
    for (ZrPeak* p : c->GetPeaks())
        out.push_back(static_cast<int>(std::lround(p->RetainTime * 10)));
    return out;
}

std::vector<double> Areas(IC_Chromatogram* c)
{
    std::vector<double> out;
    for (ZrPeak* p : c->GetPeaks())
        out.push_back(p->Area);
    return out;
}

// The stored chromatogram as a restarted program sees it: row, then details.
std::unique_ptr<IC_Chromatogram> Reopen(const std::string& guid)
{
    std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid);
    if (c) {
        EXPECT_TRUE(c->InitData());
    }
    return c;
}

class IntegralPanel : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        LogInAs(ROLE_ADMIN);
        ZrProjectMgr::GetInstance().SetMainWnd(main.GetHwnd());
    }
    void TearDown() override
    {
        panel.reset();
        ZrProjectMgr::GetInstance().SetMainWnd(nullptr);
    }

    // A finished chromatogram stored and integrated by the store's own
    // calls; it outlives the panel.
    // With listed, the chromatogram manager holds it (as a sequence's).
    IC_Chromatogram* Stored(const std::string& name, bool listed = false)
    {
        IC_Chromatogram* c = chromkit::MakeChrom(Signal(), 5);
        if (listed) {
            c->SetState(1);
            IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        } else {
            owned.emplace_back(c);
        }
        c->m_name = name;
        c->SetIds("P", "S", "T");
        EXPECT_TRUE(Store().AddChrom(c));
        EXPECT_TRUE(Store().UpdateStopInfo(c));
        c->PeakIntegral(false, false);
        EXPECT_TRUE(c->SaveIntegral());
        return c;
    }

    void Open(IC_Chromatogram* c)
    {
        panel = std::make_unique<IntegralParameter_DlgProcess>(c, nullptr);
        panel->CreateWnd(nullptr);
        ASSERT_NE(panel->GetTable(), nullptr);
    }

    // A stored chromatogram in the panel, with an integration window from
    // 0.5 to 2.5 min added and committed through the table (row 4).
    IC_Chromatogram* OpenWithWindow()
    {
        IC_Chromatogram* c = Stored("C1");
        Open(c);
        Button(111);
        Type(4, 1, "0.5");
        Type(4, 2, "2.5");
        Focus(0);
        return c;
    }

    CEditReport& Grid() { return panel->GetTablePane().GetReport(); }
    CXTPReportRow* Row(int i) { return Grid().GetRows()->GetAt(i); }
    int Rows() { return Grid().GetRows()->GetCount(); }
    void Focus(int row) { Grid().SetFocusedRow(Row(row)); }
    // Types into a cell of a row, the row focused first as a click does.
    void Type(int row, int column, const QString& text)
    {
        Focus(row);
        ASSERT_NE(Row(row), nullptr);
        Grid().CommitEdit(Row(row), Grid().GetColumns()->GetAt(column), text);
    }
    void Button(int id) { panel->GetTablePane().GetToolBar().FindButton(id)->Execute(); }
    // Clicks a push button of the page with the mouse.
    void Click(const char* id)
    {
        auto* button = panel->findChild<QPushButton*>(QString::fromLatin1(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The messages posted to the main window since the last call, as
    // (message, lParam).
    std::vector<std::pair<UINT, LPARAM>> Posted()
    {
        std::vector<std::pair<UINT, LPARAM>> out;
        UINT msg;
        WPARAM w;
        LPARAM l;
        while (main.WaitMessage(msg, w, l, 0))
            out.emplace_back(msg, l);
        return out;
    }
    // The lParams of the WM_INTEGRAL_DONE messages posted since the last call.
    std::vector<LPARAM> Done()
    {
        std::vector<LPARAM> out;
        for (const auto& [msg, l] : Posted())
            if (msg == WM_INTEGRAL_DONE)
                out.push_back(l);
        return out;
    }

    struct Entry {
        std::string content, oldValue, newValue, reason;
    };
    std::vector<Entry> Audit()
    {
        std::vector<Entry> out;
        for (const auto& r : db.Rows("select Content, OldValue, NewValue, Reason from tb_useroperate "
                                     "where OperateModule = 9 order by ID"))
            out.push_back({r[0], r[1], r[2], r[3]});
        return out;
    }

    ZrQueueWindow main;
    std::vector<std::unique_ptr<IC_Chromatogram>> owned;
    std::unique_ptr<IntegralParameter_DlgProcess> panel;
};

} // namespace

// Rows: minimum width, height, area and slope, then the operations.
TEST_F(IntegralPanel, TableOperationsReintegrateAsTheySayAndAreAudited)
{
    auto c = Stored("C1");
    ASSERT_EQ(Apexes(c), (std::vector<int>{10, 16, 22, 30, 40}));
    Open(c);
    ASSERT_EQ(Rows(), 4);
    Done();

    // A new integration window (0 to 0) spans the whole run.
    Button(111);
    ASSERT_EQ(Rows(), 5);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22, 30, 40}));
    EXPECT_EQ(Done(), (std::vector<LPARAM>{0}));

    // Its times, committed when the focus leaves the row.
    Type(4, 1, "0.5");
    Type(4, 2, "2.5");
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22, 30, 40})) << "committed when the row is left";
    Focus(0);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22}));
    EXPECT_EQ(Done(), (std::vector<LPARAM>{0}));

    // A larger minimum area drops the small peak; undo and redo through the
    // method's stack give the same peaks back.
    const std::vector<double> windowAreas = Areas(c);
    Type(2, 3, "0.5");
    Focus(0);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 22}));
    const std::vector<double> minAreas = Areas(c);
    IntegralInfo* method = c->GetIntegral();
    {
        ZrChrom_Event_IntegralOpCmd undo(method->UnDo(), 0);
        c->GetEventDispatcher().DispatchEvent(&undo);
    }
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22}));
    EXPECT_EQ(Areas(c), windowAreas);
    EXPECT_EQ(Grid().GetRows()->GetAt(2)->GetRecord()->GetItem(3)->GetCaption(nullptr), "0.050000");
    {
        ZrChrom_Event_IntegralOpCmd redo(method->ReDo(), 2);
        c->GetEventDispatcher().DispatchEvent(&redo);
    }
    EXPECT_EQ(Areas(c), minAreas);

    // The window becomes a negative-peak window: no longer a limit, the
    // peaks after it are back.
    Type(4, 0, "检测负峰");
    Focus(0);
    const std::vector<int> negative = Apexes(c);
    ASSERT_GE(negative.size(), 2u);
    EXPECT_EQ(std::vector<int>(negative.end() - 2, negative.end()), (std::vector<int>{30, 40}));

    // A filter asks for the series to be rebuilt; a second click only
    // focuses it.
    Done();
    Button(112);
    Button(112);
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Done(), (std::vector<LPARAM>{1}));
    const std::vector<int> filteredApexes = Apexes(c);
    const std::vector<double> filteredAreas = Areas(c);

    // Deleting the two operations: one event, one audit entry each; the
    // undo of the deletion gives the same peaks back.
    Grid().SetMultipleSelection(true);
    Grid().selectionModel()->clearSelection();
    for (int row : {4, 5})
        Grid().selectionModel()->select(Grid().IndexOf(Row(row), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Button(113);
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(method->GetOps().empty());
    EXPECT_EQ(Done(), (std::vector<LPARAM>{1}));
    {
        ZrChrom_Event_IntegralOpCmd undo(method->UnDo(), 0);
        c->GetEventDispatcher().DispatchEvent(&undo);
    }
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Apexes(c), filteredApexes);
    EXPECT_EQ(Areas(c), filteredAreas);

    const std::vector<Entry> audit = Audit();
    ASSERT_EQ(audit.size(), 7u);
    EXPECT_EQ(audit[0].content, "C1：积分区间（时间A:0.000000,时间B:0.000000）");
    EXPECT_EQ(audit[1].content,
              "C1改变操作\"积分区间\":时间A从\"0.000000\"改为\"0.500000\";时间B从\"0.000000\"改为\"2.500000\"");
    EXPECT_EQ(audit[1].oldValue, "时间A:0.000000;时间B:0.000000;");
    EXPECT_EQ(audit[1].newValue, "时间A:0.500000;时间B:2.500000;");
    EXPECT_EQ(audit[2].content, "C1改变操作\"最小峰面积\":值从\"0.050000\"改为\"0.500000\"");
    EXPECT_EQ(audit[3].content, "C1改变操作\"积分区间\":类型从\"积分区间\"改为\"检测负峰\"");
    EXPECT_EQ(audit[4].content, "C1：滤波（值:5.000000）");
    EXPECT_EQ(audit[5].content, "C1：删除\"检测负峰（时间A:0.500000,时间B:2.500000）\"");
    EXPECT_EQ(audit[6].content, "C1：删除\"滤波（值:5.000000）\"");
    for (const Entry& e : audit)
        EXPECT_EQ(e.reason, "");
}

// A kind switched and switched back before the row is left changes
// nothing worth a record or an integration.
TEST_F(IntegralPanel, AKindChangedBackIsNoChange)
{
    IC_Chromatogram* c = OpenWithWindow();
    const size_t records = Audit().size();
    Done();
    Type(4, 0, "检测负峰");
    Type(4, 0, "积分区间");
    Focus(0);
    EXPECT_EQ(Audit().size(), records);
    EXPECT_TRUE(Done().empty());
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22}));
}

// An edit whose row still has the focus when the table is refreshed (the
// frame's refresh after a batch integration) is committed first: recorded,
// announced and integrated, not left silently in the method.
TEST_F(IntegralPanel, AnEditOpenAtARefreshIsCommitted)
{
    IC_Chromatogram* c = OpenWithWindow();
    Done();
    const size_t records = Audit().size();

    Type(4, 2, "1.8");
    panel->FlushIntegral();
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16}));
    EXPECT_EQ(Done(), (std::vector<LPARAM>{0}));
    const std::vector<Entry> audit = Audit();
    ASSERT_EQ(audit.size(), records + 1);
    EXPECT_EQ(audit.back().content, "C1改变操作\"积分区间\":时间B从\"2.500000\"改为\"1.800000\"");

    // Another chromatogram shown in the panel: the open edit goes to the first.
    Type(4, 1, "0.6");
    auto other = Stored("C2");
    panel->UpdateChrom(other);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16}));
    EXPECT_EQ(Audit().size(), records + 2);
    EXPECT_EQ(Rows(), 4);
}

// A time typed into the window's row, its editor left open, then a button
// of the table (新增区间操作, 滤波, 信号翻转, 删除操作) or of the page
// (保存积分方法, 打开积分方法, clicked): a text the cell refuses is said
// and the button does nothing (no operation, no dialog, no record), the
// editor open again with the text; mended, the button takes it first.
TEST_F(IntegralPanel, AButtonTakesOrRefusesTheTimeLeftInAnOpenEditorFirst)
{
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"新增区间操作", [this] { Button(111); }}, {"滤波", [this] { Button(112); }},
        {"信号翻转", [this] { Button(114); }},     {"删除操作", [this] { Button(113); }},
        {"保存积分方法", [this] { Click("1028"); }}, {"打开积分方法", [this] { Click("1029"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* c = OpenWithWindow();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ZrIntegralOp* window = c->GetIntegral()->GetOps().at(0);
        const size_t records = Audit().size();
        QLineEdit* edit = CellTyping::OpenCellEditor(Grid(), 4, 2);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QStringLiteral("1.8x"), true);
        // Every dialog the button opens is closed at once, and counted.
        int dialogs = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
                ++dialogs;
                dlg->reject();
            }
        });
        watch.start(5);
        {
            MessageBoxRecorder boxes;
            k.press();
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("时间B \"1.8x\" 不是数字（至多 6 位小数）")});
        }
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(Rows(), 5);
        EXPECT_EQ(Audit().size(), records);
        EXPECT_DOUBLE_EQ(window->GetPointB().x, 2.5);
        QLineEdit* again = CellTyping::OpenLineEditor(Grid());
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), "1.8x");

        CellTyping::Enter(*again, QStringLiteral("1.8"), true);
        MessageBoxRecorder boxes;
        k.press();
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_FALSE(Grid().IsEditing());
        const std::vector<Entry> audit = Audit();
        const bool recorded = std::any_of(audit.begin() + records, audit.end(), [](const Entry& e) {
            return e.content.find("时间B从\"2.500000\"改为\"1.800000\"") != std::string::npos
                || e.content.find("时间B:1.800000") != std::string::npos;
        });
        // 打开积分方法, its chooser closed, leaves the edited row to be left.
        EXPECT_EQ(recorded, std::string(k.name) != "打开积分方法") << audit.back().content;
        EXPECT_EQ(Grid().GetRows()->GetAt(4) ? Grid().GetRows()->GetAt(4)->GetRecord()->GetItem(2)->GetCaption(nullptr)
                                             : QString(),
                  std::string(k.name) == "删除操作" ? QString() : QStringLiteral("1.800000"));
        panel.reset();
    }
}

// After a click on a sortable header has moved the rows, leaving a row
// edited in its cell commits that row's own operation: integrated,
// announced and audited.
TEST_F(IntegralPanel, LeavingAnEditedRowCommitsItsOwnOperationAfterASort)
{
    IC_Chromatogram* c = OpenWithWindow();
    panel->resize(700, 500);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    Done();
    const size_t records = Audit().size();
    CEditReport& grid = Grid();
    QHeaderView* header = grid.header();
    const QPoint timeA(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, timeA);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, timeA);
    auto* window = dynamic_cast<IntegralOpRecord*>(Row(0)->GetRecord());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetOp()->GetType(), ChromOp_Range) << "the window's row sorted first";

    auto cell = [&grid](int row, int column) { return grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(row), column)).center(); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell(0, 2));
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>("InplaceEdit"))
        edit = e->isVisible() ? e : edit;
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "1.8");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell(2, 0));

    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16}));
    EXPECT_EQ(Done(), (std::vector<LPARAM>{0}));
    const std::vector<Entry> audit = Audit();
    ASSERT_EQ(audit.size(), records + 1);
    EXPECT_EQ(audit.back().content, "C1改变操作\"积分区间\":时间B从\"2.500000\"改为\"1.800000\"");
}

// The minimum row the table commits is the table's; the method's undo
// history keeps its own copy and works after the panel is gone.
TEST_F(IntegralPanel, UndoAfterThePanelIsGoneRestoresTheMinimum)
{
    auto c = Stored("C1");
    Open(c);
    Type(2, 3, "0.5");
    Type(2, 3, "0.7");
    Focus(0);
    EXPECT_DOUBLE_EQ(c->GetIntegral()->MinArea, 0.7);
    panel.reset();

    IntegralInfo* method = c->GetIntegral();
    ZrIntegralOp* undone = method->UnDo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetType(), ChromOp_MinArea);
    // Back to what the method held, not to a value typed in between.
    EXPECT_DOUBLE_EQ(method->MinArea, 0.05);
    c->PeakIntegral(true, true);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22, 30, 40}));
    ASSERT_EQ(method->ReDo(), undone);
    EXPECT_DOUBLE_EQ(method->MinArea, 0.7);
}

// Without the modify right the table offers nothing to change.
TEST_F(IntegralPanel, WithoutTheModifyRightNothingChanges)
{
    auto c = Stored("C1");
    ZrUserRight::SetArchived(true);
    Open(c);
    for (int id : {111, 112, 113, 114})
        EXPECT_FALSE(panel->GetTablePane().GetToolBar().FindButton(id)->GetEnabled()) << id;
    EXPECT_FALSE(panel->findChild<QWidget*>("1028")->isEnabled());
    EXPECT_FALSE(panel->findChild<QWidget*>("1029")->isEnabled());
    EXPECT_FALSE(Grid().model()->flags(Grid().IndexOf(Row(2), 3)) & Qt::ItemIsEditable);
    panel->GetTable()->OnAdd();
    EXPECT_EQ(Rows(), 4);
    ZrUserRight::SetArchived(false);
    EXPECT_TRUE(Audit().empty());
}

// Saving under a new name adds a library method; an existing name replaces
// it after a reason, and a refused reason stores nothing; opening a method
// gives the chromatogram its values.
TEST_F(IntegralPanel, SaveAndOpenLibraryMethods)
{
    auto c = Stored("C1");
    Open(c);
    Type(2, 3, "0.5");
    Focus(0);
    const std::string ownGuid = c->GetIntegral()->m_guid;

    OnNextDialog<ZrIntegralName_Dlg>([](ZrIntegralName_Dlg& dlg) {
        dlg.GetEdit()->setText("Big only");
        dlg.findChild<QPushButton*>("1")->click();
    });
    panel->OnSave();
    IntegralInfo* saved = nullptr;
    for (IntegralInfo* m : ZrIntegralMgr::GetInstance()->GetIntegrals())
        if (m->m_name == "Big only")
            saved = m;
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved->m_guid, ownGuid);
    EXPECT_EQ(c->GetIntegral()->m_guid, ownGuid);
    EXPECT_EQ(c->GetIntegral()->m_name, "Big only");
    EXPECT_EQ(db.Value("select MinArea from tb_integralinfo where Guid = '" + saved->m_guid + "'"), "0.5");

    // The same name again, the reason refused: nothing is written.
    Type(2, 3, "0.01");
    Focus(0);
    {
        MessageBoxRecorder boxes(IDOK);
        ReasonAnswer refuse{QString()};
        OnNextDialog<ZrIntegralName_Dlg>([](ZrIntegralName_Dlg& dlg) {
            dlg.GetEdit()->setText("Big only");
            dlg.findChild<QPushButton*>("1")->click();
        });
        panel->OnSave();
        EXPECT_EQ(refuse.asked, 1);
    }
    EXPECT_DOUBLE_EQ(saved->MinArea, 0.5);
    EXPECT_EQ(db.Value("select MinArea from tb_integralinfo where Guid = '" + saved->m_guid + "'"), "0.5");

    // Opening the saved method brings its minimum area back.
    OnNextDialog<IC_IntegralChooseDlg>([saved](IC_IntegralChooseDlg& dlg) {
        dlg.GetList().SelectRowOf(saved);
        dlg.findChild<QPushButton*>("1")->click();
    });
    panel->OnOpen();
    EXPECT_DOUBLE_EQ(c->GetIntegral()->MinArea, 0.5);
    EXPECT_EQ(c->GetIntegral()->m_guid, saved->m_guid);
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 22, 30, 40}));
    EXPECT_EQ(Grid().GetRows()->GetAt(2)->GetRecord()->GetItem(3)->GetCaption(nullptr), "0.500000");

    std::vector<std::string> contents;
    for (const Entry& e : Audit())
        if (e.content.find("积分方法") != std::string::npos)
            contents.push_back(e.content);
    EXPECT_EQ(contents, (std::vector<std::string>{"添加积分方法：Big only", "打开积分方法：Big only"}));
    ZrIntegralMgr::GetInstance()->DelIntegral(saved);
}

// A new library method the store refuses is neither listed nor audited,
// and the user is told; a restarted program has none either.
TEST_F(IntegralPanel, ANewMethodTheStoreRefusesIsNotListedNorAudited)
{
    auto c = Stored("C1");
    Open(c);
    ASSERT_TRUE(db.Exec("create trigger refuse_methods before insert on tb_integralinfo for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    {
        MessageBoxRecorder boxes;
        OnNextDialog<ZrIntegralName_Dlg>([](ZrIntegralName_Dlg& dlg) {
            dlg.GetEdit()->setText("Refused");
            dlg.findChild<QPushButton*>("1")->click();
        });
        panel->OnSave();
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("积分方法保存失败")}));
    }
    ZrIntegralMgr restarted;
    ASSERT_TRUE(restarted.GetIntegrals_Sql());
    for (ZrIntegralMgr* mgr : {ZrIntegralMgr::GetInstance(), &restarted})
        EXPECT_FALSE(mgr->IsNameExist("Refused"));
    EXPECT_EQ(ZrIntegralMgr::GetInstance()->AddIntegral(std::string("Refused too")), nullptr);
    for (const Entry& e : Audit())
        EXPECT_EQ(e.content.find("积分方法"), std::string::npos) << e.content;
}

// The chromatograms as the list hands them over (rows only), integrated
// with a library method after one reason: each takes the whole method, is
// stored once with its audit entry, and a fresh load shows the result.
TEST_F(IntegralPanel, BatchIntegrationStoresEachChromatogramOnce)
{
    auto c1 = Stored("C1");
    auto c2 = Stored("C2");
    auto* method = new IntegralInfo;
    method->m_name = "Batch big";
    method->MinArea = 0.5;
    auto* window = new ZrIntegralOp(ChromOp_Range);
    window->SetPointA(ZrFPoint(0, 0.5, 0, ZrFPoint::None));
    window->SetPointB(ZrFPoint(0, 3.5, 0, ZrFPoint::None));
    method->GetOps().push_back(window);
    ZrIntegralMgr::GetInstance()->AddIntegral(method);
    ASSERT_TRUE(db.Exec("create table peak_writes (g varchar(64))"));
    ASSERT_TRUE(db.Exec("create trigger count_peaks after insert on tb_peaks for each row "
                        "insert into peak_writes values (new.ChromGuid)"));

    auto l1 = chromkit::LoadStored(c1->m_guid);
    auto l2 = chromkit::LoadStored(c2->m_guid);
    ASSERT_TRUE(l1 && l2);
    ASSERT_FALSE(l1->IsDetailsLoaded());
    std::vector<IC_Chromatogram*> list{l1.get(), l2.get()};
    ZrIntegralBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    // The text promises what the button does: integrated ones are not left out.
    for (QLabel* label : dlg.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("不参与计算"))) << label->text().toStdString();
    auto* integrate = dlg.findChild<QPushButton*>("1001");
    ASSERT_NE(integrate, nullptr);
    {
        MessageBoxRecorder boxes;
        integrate->click();
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("请选择一个积分方法。")}));
    }
    QComboBox* methods = dlg.GetMethods();
    methods->setCurrentIndex(methods->findText("Batch big"));
    ASSERT_EQ(dlg.GetIntegral(), method);
    EXPECT_EQ(dlg.GetTable()->GetEditReport()->GetRows()->GetCount(), 5);
    Posted();

    // A refused reason changes nothing.
    {
        ReasonAnswer refuse{QString()};
        integrate->click();
        EXPECT_EQ(refuse.asked, 1);
    }
    EXPECT_TRUE(Audit().empty());
    EXPECT_EQ(db.Value("select count(*) from peak_writes"), "0");
    EXPECT_TRUE(Posted().empty());

    {
        ReasonAnswer reason(QStringLiteral("new window"));
        MessageBoxRecorder boxes;
        integrate->click();
        EXPECT_EQ(reason.asked, 1);
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("计算完毕")}));
    }
    EXPECT_EQ(Posted(), (std::vector<std::pair<UINT, LPARAM>>{{WM_INTEGRAL_DONE, 0}, {WM_INTEGRAL_PANE_FLUSH, 0}}));
    const std::vector<Entry> audit = Audit();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].content, "批处理积分：方法‘Batch big’ 谱图‘C1’");
    EXPECT_EQ(audit[1].content, "批处理积分：方法‘Batch big’ 谱图‘C2’");
    for (const Entry& e : audit)
        EXPECT_EQ(e.reason, "new window");
    for (auto* c : {c1, c2}) {
        SCOPED_TRACE(c->m_name);
        EXPECT_EQ(db.Value("select count(*) from peak_writes where g = '" + c->m_guid + "'"), "3");
        auto back = Reopen(c->m_guid);
        ASSERT_TRUE(back);
        EXPECT_EQ(Apexes(back.get()), (std::vector<int>{10, 22, 30}));
        IntegralInfo* stored = back->GetIntegral();
        EXPECT_EQ(stored->m_name, "Batch big");
        EXPECT_EQ(stored->m_guid, method->m_guid);
        EXPECT_DOUBLE_EQ(stored->MinArea, 0.5);
        ASSERT_EQ(stored->GetOps().size(), 1u);
        EXPECT_DOUBLE_EQ(stored->GetOps()[0]->GetPointB().x, 3.5);
    }
    ZrIntegralMgr::GetInstance()->DelIntegral(method);
}

// Without the modify right the batch integration cannot start.
TEST_F(IntegralPanel, BatchIntegrationNeedsTheModifyRight)
{
    auto c = Stored("C1");
    IntegralInfo* method = ZrIntegralMgr::GetInstance()->AddIntegral(std::string("Any"));
    std::vector<IC_Chromatogram*> list{c};
    ZrUserRight::SetArchived(true);
    {
        ZrIntegralBatchDlg dlg(list);
        dlg.EnsureInitDialog();
        dlg.GetMethods()->setCurrentIndex(dlg.GetMethods()->findText("Any"));
        auto* integrate = dlg.findChild<QPushButton*>("1001");
        EXPECT_FALSE(integrate->isEnabled());
        ReasonAnswer reason;
        dlg.OnIntegral();
        EXPECT_EQ(reason.asked, 0);
    }
    ZrUserRight::SetArchived(false);
    EXPECT_TRUE(Audit().empty());
    ZrIntegralMgr::GetInstance()->DelIntegral(method);
}

// The method-choice dialog deletes and renames library methods at once,
// each after a reason and with its audit entry; a refused reason or a
// taken name changes nothing.
TEST_F(IntegralPanel, ChoiceDialogDeletesAndRenamesWithAReason)
{
    ZrIntegralMgr* mgr = ZrIntegralMgr::GetInstance();
    IntegralInfo* a = mgr->AddIntegral(std::string("A"));
    IntegralInfo* b = mgr->AddIntegral(std::string("B"));
    const std::string guidA = a->m_guid;
    auto stored = [this](const std::string& guid) {
        return db.Value("select Name from tb_integralinfo where Guid = '" + guid + "'");
    };
    IC_IntegralChooseDlg dlg(QStringLiteral("μS/cm"));
    dlg.EnsureInitDialog();
    ZrIntegralChooseReportController& list = dlg.GetList();

    // Renaming B to A is refused by the name dialog; to C it asks a reason.
    list.SelectRowOf(b);
    {
        MessageBoxRecorder boxes;
        OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& names) {
            names.GetEdit()->setText("A");
            names.findChild<QPushButton*>("1")->click();
            static_cast<QDialog*>(&names)->reject();
        });
        list.OnRename();
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("名称已存在")}));
    }
    EXPECT_EQ(b->m_name, "B");
    {
        ReasonAnswer refuse{QString()};
        OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& names) {
            names.GetEdit()->setText("C");
            names.findChild<QPushButton*>("1")->click();
        });
        list.OnRename();
        EXPECT_EQ(refuse.asked, 1);
    }
    EXPECT_EQ(stored(b->m_guid), "B");
    {
        ReasonAnswer reason(QStringLiteral("clearer"));
        OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& names) {
            names.GetEdit()->setText("C");
            names.findChild<QPushButton*>("1")->click();
        });
        list.OnRename();
    }
    EXPECT_EQ(b->m_name, "C");
    EXPECT_EQ(stored(b->m_guid), "C");

    // Deleting A: confirmation, reason, then the rows and the entry go.
    list.SelectRowOf(a);
    {
        MessageBoxRecorder boxes(IDOK);
        ReasonAnswer refuse{QString()};
        list.OnDel();
    }
    EXPECT_EQ(stored(guidA), "A");
    {
        MessageBoxRecorder boxes(IDOK);
        ReasonAnswer reason(QStringLiteral("unused"));
        list.OnDel();
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("确定要删除吗")}));
    }
    EXPECT_EQ(stored(guidA), "");
    EXPECT_EQ(mgr->GetIntegral(guidA), nullptr);
    EXPECT_EQ(list.GetEditReport()->GetRows()->GetCount(), 1);
    // The operation table no longer shows the deleted method.
    EXPECT_NE(dlg.GetTable()->GetIntegral(), a);

    std::vector<std::string> records;
    for (const Entry& e : Audit())
        records.push_back(e.content + "|" + e.oldValue + "|" + e.newValue + "|" + e.reason);
    EXPECT_EQ(records, (std::vector<std::string>{"修改积分方法名称：B|B|C|clearer", "删除积分方法：A|||unused"}));
    mgr->DelIntegral(b);
}

// Background subtraction: the trace chosen from the chromatogram's sequence
// is subtracted (the same trace leaves no peak); unchecking clears the
// reference but remembers the trace, and checking again restores it.
TEST_F(IntegralPanel, BackgroundSubtractionFollowsTheCheckBox)
{
    IC_Chromatogram* base = Stored("Base", true);
    IC_Chromatogram* c = Stored("C1", true);
    Open(c);
    auto* erase = panel->findChild<QCheckBox*>("5008");
    auto* name = panel->findChild<QLineEdit*>("1037");
    ASSERT_TRUE(erase && name);
    EXPECT_FALSE(erase->isChecked());
    EXPECT_FALSE(name->isEnabled());
    Done();

    erase->click();
    EXPECT_TRUE(c->GetIntegral()->baselinechromguid.empty());
    EXPECT_EQ(Done(), (std::vector<LPARAM>{1}));
    OnNextDialog<IC_SelBaseLineChromDlg>([base](IC_SelBaseLineChromDlg& dlg) {
        CEditReport& grid = dlg.GetPane().GetReport();
        ASSERT_EQ(grid.GetRows()->GetCount(), 2);
        for (int i = 0; i < grid.GetRows()->GetCount(); ++i)
            if (dynamic_cast<ZrSelBaseLineChromRecord*>(grid.GetRows()->GetAt(i)->GetRecord())->m_pChrom == base)
                grid.SetFocusedRow(grid.GetRows()->GetAt(i));
        dlg.EndDialog(IDOK);
    });
    panel->OnSel();
    EXPECT_EQ(c->GetIntegral()->baselinechromguid, base->m_guid);
    EXPECT_EQ(name->text(), "Base");
    EXPECT_TRUE(c->GetPeaks().empty());
    EXPECT_EQ(Done(), (std::vector<LPARAM>{1}));

    erase->click();
    EXPECT_TRUE(c->GetIntegral()->baselinechromguid.empty());
    EXPECT_EQ(Apexes(c), (std::vector<int>{10, 16, 22, 30, 40}));
    erase->click();
    EXPECT_EQ(c->GetIntegral()->baselinechromguid, base->m_guid);
    EXPECT_TRUE(c->GetPeaks().empty());
    EXPECT_EQ(Done(), (std::vector<LPARAM>{1, 1}));
}
