// The workstation on a user's desktop: a private X server with a window
// manager, driven by clicks at the places a person clicks (xdotool), and
// read back from what was hit. The sequence and project dialogs' pages lie
// in their tab areas; the processing window's operation table keeps its
// sort and the clicked row across an edit committed by the click, and that
// click opens no editor; the ribbon's "»" opens the groups that did not
// fit; the processing chart and the list's preview show on the screen the
// chromatogram double-clicked or focused.
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "OrvelLab/tests/support/XDisplay.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/IC_SeqOpenDlg.h"
#include "ZrCDS/ProjectView/ZrProjectOpenDlg.h"
#include "ZrCDS/ProjectView/ZrSeqBase_Dlg.h"
#include "ZrCDS/ProjectView/ZrSeqTabController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/Tab/ZrTabControl.h"

namespace {

const bool onDesktop = XDisplay::RunTestsOnDesktop(QSize(1600, 1200));

constexpr int kLimitMs = 30000;

// Counts the events of a type that reach the object watched, or without
// one the program's windows.
class Seen : public QObject {
public:
    explicit Seen(QEvent::Type type, QObject* watched = nullptr) : m_type(type), m_watched(watched)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~Seen() override { QApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (e->type() == m_type && (m_watched ? receiver == m_watched : receiver->isWindowType()))
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
    QObject* m_watched;
};

class Desktop : public LabFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(XDisplay::Desktop(), nullptr) << "no X server with a window manager";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        LabFrameTest::SetUp();
        ZrDBTool::InstallLoaders();
        LogInRole(ROLE_ADMIN, "lab-admin");
        ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        project = new ZrProject();
        project->m_name = "项目一";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        ZrProjectMgr::GetInstance().SetCurProject(project);
        seq = new IC_Seq(project);
        seq->m_name = "序列A";
        ASSERT_EQ(project->AddSeq(seq), seq);
        auto* task = new IC_Task(seq);
        ASSERT_TRUE(seq->AddTask(task));
        std::vector<double> y = chromkit::Sample(5, 8, [](double t) {
            return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.06) + chromkit::Gauss(t, 6, 3.0, 0.06);
        });
        chrom = chromkit::MakeChrom(y, 5);
        chrom->SetIds(task->GetProjectGuid(), seq->m_guid, task->m_guid);
        chrom->m_name = "IC-001";
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(chrom));
        chrom->DoStop();
    }

    static XDisplay& X() { return *XDisplay::Desktop(); }
    // Runs the program until pred holds; false after half a minute (a busy
    // machine under the sanitizers is slow).
    static bool Until(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, kLimitMs); }
    // Clicks there (count 2: a double click) and waits until the program has
    // handled the clicks.
    static void ClickAt(QWidget* w, QPoint local, int count = 1)
    {
        Seen released(QEvent::MouseButtonRelease);
        X().Click(w->mapToGlobal(local), count);
        EXPECT_TRUE(Until([&] { return released.count >= count; })) << "the click did not arrive";
    }
    // Types into the focused widget and waits until the program has the keys.
    static void Type(const char* keys)
    {
        X().Tool({"type", "--delay", "40", keys});
        EXPECT_TRUE(Until([&] { return Typed() == QLatin1String(keys); })) << "typed " << keys << ", shown "
                                                                           << Typed().toStdString();
    }
    // The text of the line editor that has the focus.
    static QString Typed()
    {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return edit ? edit->text() : QString();
    }

    // Whether the window lies where the program has it: the program takes a
    // new size at once, the X server when the window manager has let it,
    // and the window manager may move it too.
    static bool Placed(QWidget* window) { return X().Geometry(window->winId()) == window->geometry(); }
    // The window active on the desktop, where the program has it, and what
    // the desktop shows at its middle: a window just closed may stay on the
    // screen until the window manager has taken its frame away.
    static bool Active(QWidget* window)
    {
        return QTest::qWaitForWindowActive(window, kLimitMs) && Until([window] { return Placed(window); }) &&
               Until([window] {
                   QWidget* under = QApplication::widgetAt(window->mapToGlobal(window->rect().center()));
                   return under != nullptr && (under == window || window->isAncestorOf(under));
               });
    }
    // The frame at that size where the program has it, laid out for it (the
    // ribbon across its width).
    bool Sized(QSize size)
    {
        return frame->size() == size && Placed(frame) && frame->GetRibbon()->width() == size.width();
    }

    // The frame at that size on the desktop, active.
    void ShowFrame(int width, int height)
    {
        OpenFrame();
        frame->resize(width, height);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kLimitMs));
        ASSERT_TRUE(Until([&] { return Sized(QSize(width, height)); })) << "the frame at " << width << "x" << height;
    }

    // Double click on the chromatogram's row of the list pane; the window
    // it opens fills the document area.
    void OpenChrom()
    {
        ZrChromPane* pane = frame->GetChromPane();
        ASSERT_NE(pane, nullptr);
        pane->QueryAll();
        pane->OpenChrom(chrom);
        pane->GetController()->OnLButtonDblClk(0, QPoint());
        ASSERT_TRUE(Until([&] {
            QMdiSubWindow* shown = frame->GetMdiClient()->activeSubWindow();
            return frame->GetActiveProcessFrame() != nullptr && shown != nullptr && shown->isVisible() &&
                   shown->size() == frame->GetMdiClient()->viewport()->size();
        }));
    }

    ZrProject* project = nullptr;
    IC_Seq* seq = nullptr;
    IC_Chromatogram* chrom = nullptr;
};

// The operation's name in the row of the grid.
QString OpName(CEditReport* grid, CXTPReportRow* row)
{
    auto* record = row ? dynamic_cast<IntegralOpRecord*>(row->GetRecord()) : nullptr;
    return record ? QString::fromStdString(record->GetOp()->m_name) : QString();
}

// The operations in the order of the rows.
std::string Shown(CEditReport* grid)
{
    QStringList out;
    for (int r = 0; r < grid->GetRows()->GetCount(); ++r)
        out << OpName(grid, grid->GetRows()->GetAt(r));
    return out.join(' ').toStdString();
}

// The middle of the value cell of the row that shows the operation.
QPoint ValueCell(CEditReport* grid, const QString& name)
{
    for (int r = 0; r < grid->GetRows()->GetCount(); ++r)
        if (OpName(grid, grid->GetRows()->GetAt(r)) == name)
            return grid->visualRect(grid->IndexOf(grid->GetRows()->GetAt(r), 3)).center();
    ADD_FAILURE() << name.toStdString();
    return {};
}

// The value the row that shows the operation holds.
double ValueOf(CEditReport* grid, const QString& name)
{
    for (int r = 0; r < grid->GetRows()->GetCount(); ++r)
        if (OpName(grid, grid->GetRows()->GetAt(r)) == name)
            return grid->GetRows()->GetAt(r)->GetRecord()->GetItem(3)->GetCaption(nullptr).toDouble();
    ADD_FAILURE() << name.toStdString();
    return -1;
}

}  // namespace

// Sorted by its first header, an edit of one row committed by the click
// on another: the table stays sorted under its arrow, the clicked row is
// the selected one, and a double click edits the row under the pointer.
TEST_F(Desktop, TheOperationTableKeepsItsSortAndTheClickedRowAcrossACommittedEdit)
{
    ShowFrame(1400, 900);
    OpenChrom();
    ZrProcessTabController* tabs = frame->GetActiveProcessFrame()->GetTabView()->GetTabs();
    tabs->SetCurSel(2);
    IntegralParameter_DlgProcess* page = tabs->GetIntegral();
    ASSERT_NE(page, nullptr);
    IC_IntegralopReportController* table = page->GetTable();
    table->OnFilter();
    table->OnReverse();
    CEditReport* grid = table->GetEditReport();
    QHeaderView* header = grid->header();
    ASSERT_TRUE(Until([&] { return header->isVisible() && header->height() > 0 && header->sectionSize(0) > 0; }));
    ASSERT_EQ(grid->GetRows()->GetCount(), 6);
    const std::string unsorted = Shown(grid);

    ClickAt(header->viewport(), QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                                       header->height() / 2));
    const std::string sorted = Shown(grid);
    ASSERT_NE(sorted, unsorted) << "the sort moves the rows";
    ASSERT_TRUE(header->isSortIndicatorShown());

    const double widthBefore = chrom->GetIntegral()->Width;
    const double heightBefore = chrom->GetIntegral()->MinHeight;
    const QString area = QString::fromStdString(ZrIntegralOp::GetTypeName(ChromOp_MinArea));
    const QString slope = QString::fromStdString(ZrIntegralOp::GetTypeName(ChromOp_MinSlope));
    ClickAt(grid->viewport(), ValueCell(grid, area), 2);
    ASSERT_TRUE(Until([&] { return grid->IsEditing(); }));
    X().Tool({"key", "ctrl+a"});
    Type("1.3");

    // Each row in turn: the click lands on the row under the pointer.
    for (int r = 0; r < grid->GetRows()->GetCount(); ++r) {
        const QPoint at = grid->visualRect(grid->IndexOf(grid->GetRows()->GetAt(r), 0)).center();
        const QString under = OpName(grid, grid->HitTest(at));
        ClickAt(grid->viewport(), at);
        EXPECT_EQ(Shown(grid), sorted) << "after the click on " << under.toStdString();
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), 0);
        const std::vector<CXTPReportRow*> selected = grid->GetSelectedRows();
        ASSERT_EQ(selected.size(), 1u) << under.toStdString();
        EXPECT_EQ(OpName(grid, selected[0]).toStdString(), under.toStdString());
        EXPECT_EQ(OpName(grid, grid->GetFocusedRow()).toStdString(), under.toStdString());
    }
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->MinArea, 1.3) << "committed by the click";

    // A double click on the slope's value edits the slope.
    ClickAt(grid->viewport(), ValueCell(grid, slope), 2);
    ASSERT_TRUE(Until([&] { return grid->IsEditing(); }));
    EXPECT_EQ(OpName(grid, grid->GetFocusedRow()).toStdString(), slope.toStdString());
    X().Tool({"key", "ctrl+a"});
    Type("0.5");
    X().Tool({"key", "Return"});
    EXPECT_TRUE(Until([&] { return !grid->IsEditing(); })) << "Return ends the edit";
    ClickAt(grid->viewport(), ValueCell(grid, area));
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->Slope, 0.5);
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->MinArea, 1.3);
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->Width, widthBefore);
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->MinHeight, heightBefore);
    EXPECT_EQ(Shown(grid), sorted);
}

// In 积分参数 an edited minimum is committed by a single click on another
// minimum's value: the click selects that row and opens no editor there, so
// the keys typed next change nothing. Each case: the row clicked, the value
// typed into 最小峰面积 before.
TEST_F(Desktop, ASingleClickAfterAnEditSelectsTheRowAndOpensNoEditor)
{
    ShowFrame(1400, 900);
    OpenChrom();
    ZrProcessTabController* tabs = frame->GetActiveProcessFrame()->GetTabView()->GetTabs();
    QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
    ClickAt(bar, bar->tabRect(ZrProcessTabController::kIntegral).center());
    ASSERT_EQ(bar->tabText(bar->currentIndex()).toStdString(), "积分参数");
    IntegralParameter_DlgProcess* page = tabs->GetIntegral();
    ASSERT_NE(page, nullptr);
    CEditReport* grid = page->GetTable()->GetEditReport();
    IntegralInfo* method = chrom->GetIntegral();
    auto stored = [method](ChromOpType type) {
        switch (type) {
        case ChromOp_MinWidth: return method->Width;
        case ChromOp_MinHeight: return method->MinHeight;
        case ChromOp_MinArea: return method->MinArea;
        default: return method->Slope;
        }
    };
    const QString area = QString::fromStdString(ZrIntegralOp::GetTypeName(ChromOp_MinArea));
    const std::pair<ChromOpType, const char*> cases[] = {
        {ChromOp_MinHeight, "1.3"}, {ChromOp_MinSlope, "2.6"}, {ChromOp_MinWidth, "0.8"}};
    for (const auto& [type, typed] : cases) {
        const QString clicked = QString::fromStdString(ZrIntegralOp::GetTypeName(type));
        SCOPED_TRACE(clicked.toStdString());
        const double before = stored(type);
        ClickAt(grid->viewport(), ValueCell(grid, area), 2);
        ASSERT_TRUE(Until([&] { return grid->IsEditing(); }));
        X().Tool({"key", "ctrl+a"});
        Type(typed);

        ClickAt(grid->viewport(), ValueCell(grid, clicked));
        // An editor opened by the click would come after the double-click
        // interval.
        EXPECT_FALSE(QTest::qWaitFor([&] { return grid->IsEditing(); }, 4 * QApplication::doubleClickInterval()))
            << "an editor opened on the clicked row";
        EXPECT_EQ(OpName(grid, grid->GetFocusedRow()).toStdString(), clicked.toStdString());
        const std::vector<CXTPReportRow*> selected = grid->GetSelectedRows();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(OpName(grid, selected[0]).toStdString(), clicked.toStdString());
        EXPECT_DOUBLE_EQ(method->MinArea, QString::fromLatin1(typed).toDouble()) << "committed by the click";

        // What the user types next, then a click elsewhere that would commit
        // it: the program handles the click after the keys.
        X().Tool({"type", "--delay", "40", "77"});
        X().Tool({"key", "Return"});
        ClickAt(grid->viewport(), ValueCell(grid, area));
        EXPECT_DOUBLE_EQ(stored(type), before);
        EXPECT_DOUBLE_EQ(method->MinArea, QString::fromLatin1(typed).toDouble());
    }
}

// A minimum typed into 积分参数 and left in its editor, then a click on the
// ribbon's 打开, which takes no focus: a text the cell refuses is said and
// the command opens nothing, the editor open again with the text; mended,
// the click takes it into the window's method (the window marked changed)
// before the command opens its chooser.
TEST_F(Desktop, AClickOnTheRibbonEndsTheEditorLeftOpenFirst)
{
    ShowFrame(1400, 900);
    OpenChrom();
    ZrProcessTabController* tabs = frame->GetActiveProcessFrame()->GetTabView()->GetTabs();
    QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
    ClickAt(bar, bar->tabRect(ZrProcessTabController::kIntegral).center());
    CEditReport* grid = tabs->GetIntegral()->GetTable()->GetEditReport();
    auto* open = qobject_cast<QToolButton*>(frame->GetRibbon()->GetControl(ID_TAB_PROCESS, 25, 0));
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->defaultAction()->data().toInt(), ID_PROCESS_OPEN);
    ASSERT_TRUE(Until([&] { return open->isVisible() && open->isEnabled(); }));
    const QString area = QString::fromStdString(ZrIntegralOp::GetTypeName(ChromOp_MinArea));
    const double before = ValueOf(grid, area);
    CZrICDoc* doc = frame->GetActiveProcessFrame()->GetChartView()->GetDocument();
    // The chooser the command opens, closed at once.
    int choosers = 0;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&choosers] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
            ++choosers;
            dlg->reject();
        }
    });
    chooser.start(20);

    ClickAt(grid->viewport(), ValueCell(grid, area), 2);
    ASSERT_TRUE(Until([&] { return grid->IsEditing(); }));
    X().Tool({"key", "ctrl+a"});
    Type("1.3x");
    {
        MessageBoxRecorder boxes;
        ClickAt(open, open->rect().center());
        ASSERT_TRUE(Until([&] { return !boxes.texts.empty(); })) << "no box";
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("值 \"1.3x\" 不是"))) << boxes.texts[0].toStdString();
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    ASSERT_TRUE(Until([&] { return grid->IsEditing() && Typed() == "1.3x"; })) << "the editor open again";
    EXPECT_EQ(choosers, 0);
    EXPECT_DOUBLE_EQ(ValueOf(grid, area), before);
    EXPECT_FALSE(doc->IsModified());

    X().Tool({"key", "ctrl+a"});
    Type("1.3");
    ClickAt(open, open->rect().center());
    ASSERT_TRUE(Until([&] { return choosers == 1; })) << "the chooser opens";
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_DOUBLE_EQ(ValueOf(grid, area), 1.3) << "the row holds it, committed with the row";
    EXPECT_TRUE(doc->IsModified());
}

// 序列管理 → 查看: each page chosen by a click on its tab lies in the
// dialog's tab area, where a click finds it; the integration page shows
// the sequence's method.
TEST_F(Desktop, TheSequenceDialogShowsEachPageInItsTabArea)
{
    auto* stored = new ZrInstrument;
    stored->m_name = "IC-1";
    ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
    ClearInstruments();
    IntegralInfo* method = ZrIntegralMgr::GetInstance()->AddIntegral("积分方法甲");
    ASSERT_NE(method, nullptr);
    method->MinArea = 0.75;
    ShowFrame(1400, 900);
    ASSERT_EQ(ZrInstrumentMgr::GetInstance()->GetInstruments().size(), 1u);
    seq->InstrumentGuid = ZrInstrumentMgr::GetInstance()->GetInstruments().front()->m_guid;
    seq->IntegralGuid = method->m_guid;

    const QStringList titles = {"色谱方法", "积分方法", "校准方法", "打印模板"};
    QStringList hit, windows;
    QString areaShown;
    const QString opened = Trigger(1667, [&](QDialog* dialog) {
        auto* dlg = static_cast<IC_SeqOpenDlg*>(dialog);
        if (!Active(dlg)) {
            ADD_FAILURE() << "the dialog is not shown";
            return dialog->reject();
        }
        ZrTabControl* area = dlg->GetTabs()->GetTabCtrl();
        QTabBar* bar = area->GetTabBar();
        for (int i = 0; i < bar->count(); ++i) {
            ClickAt(bar, bar->tabRect(i).center());
            ZrSeqBase_Dlg* page = dlg->GetTabs()->GetPage(i);
            // What a click in the middle of the tab area would reach.
            QWidget* under = QApplication::widgetAt(area->mapToGlobal(area->GetClientRect().center()));
            hit << (page && under && (under == page || page->isAncestorOf(under)) ? bar->tabText(i) : QString());
            if (page && page->isWindow() && page->isVisible())
                windows << bar->tabText(i);
            auto* integral = dynamic_cast<ZrSeqIntegral_Dlg*>(page);
            if (integral == nullptr || integral->GetOpsTable() == nullptr)
                continue;
            // The minimum area's value, where it lies on the screen.
            CEditReport* grid = integral->GetOpsTable()->GetEditReport();
            CXTPReportRow* row = grid->GetRows()->GetAt(2);
            if (row == nullptr)
                continue;
            const QModelIndex cell = grid->IndexOf(row, 3);
            const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(cell).center());
            if (QApplication::widgetAt(at) == grid->viewport() && dlg->frameGeometry().contains(at))
                areaShown = grid->model()->data(cell).toString();
        }
        dialog->reject();
    });
    EXPECT_EQ(opened, "IC_SeqOpenDlg");
    EXPECT_EQ(hit.join(" ").toStdString(), titles.join(" ").toStdString());
    EXPECT_TRUE(windows.isEmpty()) << windows.join(' ').toStdString();
    EXPECT_EQ(areaShown.toStdString(), "0.750000");
    ZrIntegralMgr::GetInstance()->DelIntegral(method);
}

// 项目管理 → 查看 and → 修改: every page of the project dialog lies in the
// dialog's tab area, where a click finds it, none a window of its own.
TEST_F(Desktop, TheProjectDialogShowsItsPagesInItsTabArea)
{
    ShowFrame(1400, 900);
    for (int command : {1747, 1748}) {
        SCOPED_TRACE(command);
        QStringList hit, titles, windows;
        const QString opened = Trigger(command, [&](QDialog* dialog) {
            auto* dlg = static_cast<ZrProjectOpenDlg*>(dialog);
            if (!Active(dlg)) {
                ADD_FAILURE() << "the dialog is not shown";
                return dialog->reject();
            }
            ZrTabControl* area = dlg->GetTabs()->GetTabCtrl();
            QTabBar* bar = area->GetTabBar();
            const std::vector<QPointer<CSubDlgBase>>& pages = dlg->GetTabs()->GetPages();
            for (int i = 0; i < bar->count(); ++i) {
                titles << bar->tabText(i);
                ClickAt(bar, bar->tabRect(i).center());
                CSubDlgBase* page = i < static_cast<int>(pages.size()) ? pages[i].data() : nullptr;
                // What a click in the middle of the tab area would reach.
                const QPoint middle = area->mapToGlobal(area->GetClientRect().center());
                QWidget* under = QApplication::widgetAt(middle);
                hit << (page && under && (under == page || page->isAncestorOf(under)) &&
                                dlg->frameGeometry().contains(middle)
                            ? bar->tabText(i)
                            : QString());
                if (page && page->isWindow())
                    windows << bar->tabText(i);
            }
            dialog->reject();
        });
        EXPECT_EQ(opened, "ZrProjectOpenDlg");
        ASSERT_FALSE(titles.isEmpty());
        EXPECT_EQ(hit.join(" ").toStdString(), titles.join(" ").toStdString());
        EXPECT_TRUE(windows.isEmpty()) << windows.join(' ').toStdString();
    }
}

// At 1600 and at 1280 pixels the processing tab's last groups do not fit:
// a click on "»" lists every command of those groups, and a click on one
// of them runs it.
TEST_F(Desktop, TheRibbonsOverflowOpensTheGroupsThatDoNotFit)
{
    ShowFrame(1400, 900);
    OpenChrom();
    ZrRibbon* ribbon = frame->GetRibbon();
    QToolBar* bar = ribbon->TabBarOf(ID_TAB_PROCESS);
    ASSERT_NE(bar, nullptr);
    for (int width : {1600, 1280}) {
        SCOPED_TRACE(width);
        frame->resize(width, 900);
        frame->SelectRibbonTab(ID_TAB_PROCESS);
        // The bar laid out at the frame's width, its "»" at its right end.
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(Until([&] {
            return Sized(QSize(width, 900)) && more->isVisible() && bar->rect().contains(more->geometry());
        }));
        // The commands of the groups the bar hides.
        std::set<int> hidden;
        for (int group : {25, 26, 27, 23, 29, 30}) {
            QWidget* first = ribbon->GetControl(ID_TAB_PROCESS, group, 0);
            ASSERT_NE(first, nullptr);
            if (!first->parentWidget()->isHidden())
                continue;
            for (int i = 0; QWidget* control = ribbon->GetControl(ID_TAB_PROCESS, group, i); ++i) {
                auto* button = qobject_cast<QToolButton*>(control);
                hidden.insert(button ? button->defaultAction()->data().toInt() : control->objectName().toInt());
            }
        }
        ASSERT_TRUE(hidden.count(1703)) << "汇总导出pdf does not fit";

        // A menu of nothing but separators would wait for a click forever.
        QTimer empty;
        QObject::connect(&empty, &QTimer::timeout, [] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (shown == nullptr)
                return;
            for (QAction* a : shown->actions())
                if (!a->isSeparator())
                    return;
            shown->close();
        });
        empty.start(200);
        ClickAt(more, more->rect().center());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the click on » opened nothing";
        std::set<int> listed;
        QAction* summary = nullptr;
        for (QAction* a : menu->actions()) {
            listed.insert(a->data().toInt());
            if (a->data().toInt() == 1703)
                summary = a;
        }
        for (int id : hidden)
            EXPECT_TRUE(listed.count(id)) << id;
        ASSERT_NE(summary, nullptr);
        ASSERT_TRUE(summary->isEnabled());

        bool exported = false;
        OnModal<ZrChromSummaryExportDlg>([&](ZrChromSummaryExportDlg* dlg) {
            exported = true;
            static_cast<QDialog*>(dlg)->reject();
        });
        ClickAt(menu, menu->actionGeometry(summary).center());
        EXPECT_TRUE(exported) << "the click on 汇总导出pdf";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// Two and three chromatograms of the sequence in the list.
class DesktopCharts : public Desktop {
protected:
    // A finished run of the sequence's task: three peaks of about the
    // height given, shifted by the minutes given.
    IC_Chromatogram* Stored(const char* name, double height, double shift)
    {
        std::vector<double> y = chromkit::Sample(5, 15, [height, shift](double t) {
            return 0.01 * t + chromkit::Gauss(t, height, 2 + shift, 0.08) +
                   chromkit::Gauss(t, height * 0.6, 5 + shift, 0.1) + chromkit::Gauss(t, height * 1.4, 9 + shift, 0.12);
        });
        IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
        c->SetIds(chrom->GetProjectGuid(), chrom->GetSeqGuid(), chrom->GetTaskGuid());
        c->m_name = name;
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        c->DoStop();
        return c;
    }

    // The frame with the chromatogram list shown, every sequence open.
    void ShowList()
    {
        ShowFrame(1600, 1000);
        frame->GetAction(ID_VIEW_CHROM_PANE)->trigger();
        ZrChromPane* pane = frame->GetChromPane();
        pane->QueryAll();
        pane->GetListPane().GetReport().expandAll();
    }

    CEditReport& List() { return frame->GetChromPane()->GetListPane().GetReport(); }
    // The chromatogram of the list's focused row.
    IC_Chromatogram* Focused()
    {
        CXTPReportRow* row = List().GetFocusedRow();
        auto* rec = row ? dynamic_cast<ZrAllChromRecord*>(row->GetRecord()) : nullptr;
        return rec ? rec->m_pChrom : nullptr;
    }
    // The chromatogram the active processing window shows.
    IC_Chromatogram* Opened()
    {
        CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
        return window ? window->GetChartView()->GetProcessDoc()->GetChrom() : nullptr;
    }

    // A click (count 2: a double click) at the middle of the chromatogram's
    // row of the list, once the list shows the row.
    void ClickRow(IC_Chromatogram* c, int count)
    {
        CEditReport& grid = List();
        QRect row;
        const bool shown = Until([&] {
            row = QRect();
            for (int r = 0; r < grid.GetRows()->GetCount(); ++r)
                if (auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(r)->GetRecord());
                    rec && rec->m_pChrom == c)
                    row = grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(r), 0));
            return grid.isVisible() && !row.isEmpty() && grid.viewport()->rect().contains(row);
        });
        ASSERT_TRUE(shown) << "no row of " << c->m_name << " in view";
        ClickAt(grid.viewport(), row.center(), count);
    }

    // The pixels the screen shows of the widget.
    static QImage OnScreen(QWidget* w)
    {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        const QPixmap shown = w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height());
        return shown.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // What the screen shows of the widget once its painting has settled:
    // two looks a while apart, the program's events handled between, that
    // agree.
    static QImage SettledOnScreen(QWidget* w)
    {
        QImage last = OnScreen(w);
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(200);
            QImage now = OnScreen(w);
            if (now == last)
                break;
            last = std::move(now);
        }
        return last;
    }

    // The chart on the screen is the one it draws anew.
    static void ExpectDrawnAnew(ZrChartControl* chart, const std::string& what)
    {
        const QImage shown = SettledOnScreen(chart);
        Seen painted(QEvent::Paint, chart);
        chart->replot(QCustomPlot::rpQueuedRefresh);
        EXPECT_TRUE(Until([&] { return painted.count > 0; })) << "the chart was not painted again";
        EXPECT_TRUE(shown == SettledOnScreen(chart)) << "the screen shows another chart than " << what << " holds";
    }
};

// A chromatogram opened into the processing window by a double click in the
// list takes the chart on the screen, legend and scale included, also after
// a redraw that left the chart as it was (谱图叠加 with one chromatogram).
TEST_F(DesktopCharts, TheProcessingChartOnTheScreenIsTheChromatogramOpenedIntoIt)
{
    IC_Chromatogram* std1 = Stored("std1", 10, 0);
    IC_Chromatogram* std2 = Stored("std2", 25, 0.3);
    IC_Chromatogram* sample = Stored("sample", 13, 0.6);
    ShowList();
    ClickRow(std2, 2);
    ASSERT_TRUE(Until([&] { return Opened() == std2; }));
    for (IC_Chromatogram* next : {sample, std2, std1, sample}) {
        SCOPED_TRACE(next->m_name);
        frame->OnCommand(ID_LABEL_SHOW_ALL);  // "谱图叠加"
        ClickRow(next, 2);
        Until([&] { return Opened() == next; });
        ASSERT_EQ(Opened(), next);
        ZrChartControl* chart = frame->GetActiveProcessFrame()->GetChartView()->GetPane().GetChart();
        ASSERT_EQ(chart->graphCount(), 1);
        EXPECT_EQ(chart->graph(0)->name().toStdString(), next->m_name);
        ExpectDrawnAnew(chart, next->m_name);
    }
    EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
}

// The list's preview shows the focused row's chromatogram on the screen:
// at the first focus after a project switch, at a row focused again after
// the sequence's row, and after a double click that opened another one.
TEST_F(DesktopCharts, TheListsPreviewOnTheScreenIsTheFocusedChromatogram)
{
    IC_Chromatogram* std1 = Stored("std1", 10, 0);
    IC_Chromatogram* std2 = Stored("std2", 25, 0.3);
    ShowList();
    ZrChromPane* pane = frame->GetChromPane();
    CEditReport& grid = List();
    ZrChartControl* preview = pane->GetPreviewPane().GetChart();
    // To another project and back, a look at the empty preview between.
    auto* other = new ZrProject();
    other->m_name = "项目二";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(other));
    SwitchProjectTo(other);
    ASSERT_TRUE(Until([&] { return grid.GetRows()->GetCount() == 0; })) << "the other project lists nothing";
    ClickAt(preview, preview->rect().center());
    SwitchProjectTo(project);
    ASSERT_TRUE(Until([&] { return grid.GetRows()->GetCount() > 0; })) << "the sequence's row";
    grid.expandAll();
    // Null: the sequence's row.
    const std::pair<IC_Chromatogram*, int> clicks[] = {{nullptr, 1}, {std1, 1}, {nullptr, 1}, {std1, 1},
                                                       {std2, 2},    {nullptr, 1}, {std2, 1}, {std1, 2}};
    IC_Chromatogram* shown = nullptr;
    for (const auto& [c, count] : clicks) {
        SCOPED_TRACE((c ? c->m_name : std::string("sequence")) + (count == 2 ? " double click" : " click"));
        if (c) {
            ClickRow(c, count);
            shown = c;
        } else {
            ClickAt(grid.viewport(), grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(0), 0)).center());
        }
        Until([&] { return grid.GetFocusedRow() != nullptr && Focused() == c && pane->GetPreviewChrom() == shown; });
        ASSERT_NE(grid.GetFocusedRow(), nullptr);
        ASSERT_EQ(Focused(), c);
        EXPECT_EQ(pane->GetPreviewChrom(), shown);
        ExpectDrawnAnew(preview, shown ? shown->m_name : "the empty preview");
    }
}
