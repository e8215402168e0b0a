/*
 * Ties one chromatogram to its processing window: a chart above, a row of tabs below, and one
 * document that saves or discards the integration. A change on the chart or in a tracked tab ends
 * in the document's SetModified, which marks both the chromatogram and the document; a save or a
 * discard clears both marks. Picked ranges and grid refreshes go as messages to the main window,
 * whose handlers look up the active window and pass them on. Manual operations travel on the
 * chromatogram's own event dispatcher, to which the tab controller listens. The chart and the tabs
 * exist only after their view's OnInitialUpdate.
 */
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"

#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <QResizeEvent>

#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "ZrCDS/Calibration/ui/IC_Calibrate_ProcessWnd.h"
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ProcessView/ZrProcessNoiseDriftWnd.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ui/ZrChromOpReportController.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/ZrNoiseDriftMessages.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

// ---- document ----

CZrChromProcessDoc::CZrChromProcessDoc() = default;

CZrChromProcessDoc::~CZrChromProcessDoc() = default;

IC_Chromatogram* CZrChromProcessDoc::GetChrom() const
{
    return dynamic_cast<IC_Chromatogram*>(m_pObject);
}

void CZrChromProcessDoc::UpdateTitle()
{
    IC_Chromatogram* chrom = GetChrom();
    QString title = chrom ? QString::fromStdString(chrom->m_name) : QString();
    if (IsModified())
        title += QStringLiteral(" *");
    SetTitle(title);
}

void CZrChromProcessDoc::SetObject(IC_Object* object)
{
    // An overlap without the new chromatogram ends before the views show it.
    auto* chrom = dynamic_cast<IC_Chromatogram*>(object);
    // With A and B overlapped, moving to B keeps the overlap, while moving to C clears the flag
    // and the list together.
    if (m_bOverlap && std::find(m_overlap.begin(), m_overlap.end(), chrom) == m_overlap.end()) {
        m_bOverlap = false;
        m_overlap.clear();
    }
    CZrICDoc::SetObject(object);
}

void CZrChromProcessDoc::SetModified()
{
    // Two marks are kept: DoFileSave asks the chromatogram's own, the title shows the document's.
    if (IC_Chromatogram* chrom = GetChrom())
        chrom->SetUnsaved(true);
    CZrICDoc::SetModified();
}

namespace {

// What the chromatogram holds that a discard gives back, as audit items:
// the method's minimum values ("最小峰面积:0.050000;"), its operations as
// their lines said when they were made ("积分区间（时间A:0.500000,时间B:1.500000）;")
// and the modified time.
struct DiscardItems {
    std::vector<std::string> minima;
    std::vector<std::string> ops;
    std::string time;
};

// The state is copied as text, so that what was held before a reload can still be compared after
// the objects behind it were replaced. Without an integration method the two lists stay empty and
// just the time is filled.
DiscardItems ItemsOf(IC_Chromatogram* chrom)
{
    DiscardItems items;
    IntegralInfo* method = chrom->GetIntegral();
    if (method != nullptr) {
        const std::pair<ChromOpType, double> minima[] = {{ChromOp_MinWidth, method->Width},
                                                         {ChromOp_MinHeight, method->MinHeight},
                                                         {ChromOp_MinArea, method->MinArea},
                                                         {ChromOp_MinSlope, method->Slope}};
        char value[64];
        for (const auto& [type, v] : minima) {
            // Six decimals make the values comparable as text: 0.05 becomes "0.050000" each time,
            // while a change below that precision, such as 0.0500001, gives the same text and does
            // not show in the record.
            std::snprintf(value, sizeof value, "%.6lf", v);
            items.minima.push_back(ZrIntegralOp::GetTypeName(type) + ":" + value + ";");
        }
        std::vector<ZrIntegralOp*> ops;
        method->GetOpsdynamic(ops);
        for (ZrIntegralOp* op : ops) {
            std::string detail = IntegralOpDetail(op);
            // The chart's operations were recorded by their times.
            if (op->GetType() < ChromOp_Filter) {
                char times[128];
                std::snprintf(times, sizeof times, "（时间A:%.6lf,时间B:%.6lf）", op->GetPointA().x,
                              op->GetPointB().x);
                detail = times;
            }
            items.ops.push_back(ZrIntegralOp::GetTypeName(op->GetType()) + detail + ";");
        }
    }
    items.time = "最后修改时间:" + chrom->GetLastModifyTimeStr() + ";";
    return items;
}

// The items of `from` that `other` lacks, each as often as `from` holds it
// more often.
std::string Lacking(const std::vector<std::string>& from, std::vector<std::string> other)
{
    // other is a copy, and each match is struck from it, so repeats are counted. From "A;", "A;",
    // "B;" against a single "A;" the first uses up the match and the answer is "A;B;".
    std::string out;
    for (const std::string& item : from) {
        auto it = std::find(other.begin(), other.end(), item);
        if (it != other.end())
            other.erase(it);
        else
            out += item;
    }
    return out;
}

}  // namespace

// Takes a text copy of the state, reloads from the store, takes a second copy and records the
// difference between the two as old and new value.
void CZrChromProcessDoc::DiscardChanges()
{
    IC_Chromatogram* chrom = GetChrom();
    if (chrom == nullptr)
        return;
    const DiscardItems discarded = ItemsOf(chrom);
    // The stored integration and its quantitation replace the changed ones,
    // and the manual operations the store holds replace the waiting ones.
    chrom->ReLoadIntegral();
    if (IC_ChromOpMgr* ops = chrom->GetChromOpMgr())
        ops->ReloadOps();
    // Changes were audited as they were made: the trail says they were
    // dropped, what was taken back and what the chromatogram holds again.
    const DiscardItems restored = ItemsOf(chrom);
    std::string oldValue, newValue;
    // The minima are compared by position, since ItemsOf lists them in one fixed order. A minimum
    // area taken from 0.08 back to 0.05 puts "0.080000" in the old value and "0.050000" in the new
    // one; if either copy had no method, the loop does not run.
    for (size_t i = 0; i < discarded.minima.size() && i < restored.minima.size(); ++i)
        if (discarded.minima[i] != restored.minima[i]) {
            oldValue += discarded.minima[i];
            newValue += restored.minima[i];
        }
    oldValue += Lacking(discarded.ops, restored.ops);
    newValue += Lacking(restored.ops, discarded.ops);
    if (discarded.time != restored.time) {
        oldValue += discarded.time;
        newValue += restored.time;
    }
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom,
                                                     chrom->m_name + "放弃修改，恢复已保存的积分结果",
                                                     oldValue, newValue, "");
    chrom->SetUnsaved(false);
    SetModifiedFlag(false);
    UpdateTitle();
    // The operation list held the operations just deleted.
    UpdateAllViews(nullptr);
}

bool CZrChromProcessDoc::DoFileSave()
{
    IC_Chromatogram* chrom = GetChrom();
    if (chrom == nullptr)
        return false;
    // A value left typed in the operation table is a change like any other:
    // recorded, re-integrated with its time, and stored with the rest
    // before the save's own record.
    if (!EndEdits())
        return false;
    // Committing may itself raise the unsaved mark, so it has to come before the test of IsUnsaved
    // below; otherwise a value just typed could be missed.
    for (CZrView* view : GetViews())
        if (auto* tabs = qobject_cast<CZrChromProcessView2*>(view); tabs && tabs->GetTabs())
            tabs->GetTabs()->CommitEdits();
    // With nothing to store the answer is false as well, so false does not by itself mean a failed
    // save.
    if (!chrom->IsUnsaved())
        return false;
    rapidjson::Document changes;
    std::string reason;
    // A cancelled reason ends the save before anything is stored, with the marks still set.
    if (!ZrModifyReasonDlg::GetModifyReason(changes, reason))
        return false;
    // Stored first: a failed store keeps the changes and writes no record.
    // The manual operations and their audit lines go with the peaks they
    // made, under the same reason.
    IC_ChromOpMgr* ops = chrom->GetChromOpMgr();
    // The test stops at the first failure: the pending operations are stored only when
    // SaveIntegral has succeeded. A chromatogram without an operation manager has none to store.
    if (!chrom->SaveIntegral() || (ops != nullptr && !ops->SavePending(reason))) {
        const QString name = QString::fromStdString(chrom->m_name);
        // A part the load could not read is never saved over: the box names it.
        const std::string gap = chrom->GetLoadGap();
        ZrMessageBox(gap.empty() ? QStringLiteral("谱图“%1”的积分结果保存失败，修改仍未保存！").arg(name)
                                 : QStringLiteral("谱图“%1”的%2数据未能读出，积分结果保存失败，修改仍未保存！")
                                       .arg(name, QString::fromStdString(gap)));
        return false;
    }
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, "重新积分", "", "", reason);
    chrom->SetUnsaved(false);
    SetModifiedFlag(false);
    UpdateTitle();
    return true;
}

// ---- chart view ----

namespace {

// Private messages to the main window.
constexpr UINT kPanesRefresh = 7636;
// The index is the value of the pick command, in the order threshold, integral, noise, drift;
// BindRangePicks is given the same numbers 0 to 3, so the order here must follow them.
constexpr UINT kPickedMessages[] = {WM_THRESHOLD_RANGE_PICKED, WM_INTEGRAL_RANGE_PICKED, WM_NOISE_RANGE_PICKED,
                                     WM_DRIFT_RANGE_PICKED};

HWND MainWnd()
{
    return ZrProjectMgr::GetInstance().GetMainWnd();
}

}  // namespace

CZrChromProcessView::CZrChromProcessView(CZrICDoc* doc) : CZrChartView(doc) {}

CZrChromProcessView::~CZrChromProcessView()
{
    // The command was made with a pointer to the chart controller, which the base class still
    // holds at this point, so the command goes first.
    SetCurrentCommand(nullptr);
}

CZrChromProcessDoc* CZrChromProcessView::GetProcessDoc() const
{
    return qobject_cast<CZrChromProcessDoc*>(GetDocument());
}

// The cast is unchecked and relies on CreateController of this class, which puts exactly this type
// in m_pController; a subclass making another controller would break it. Null until
// OnInitialUpdate has run.
ZrMultiChromProcessChartController* CZrChromProcessView::GetChart() const
{
    return static_cast<ZrMultiChromProcessChartController*>(m_pController.get());
}

void CZrChromProcessView::CreateController()
{
    CZrChromProcessDoc* doc = GetProcessDoc();
    m_pController = std::make_unique<ZrMultiChromProcessChartController>(doc ? doc->GetChrom() : nullptr, MainWnd());
}

void CZrChromProcessView::OnInitialUpdate()
{
    CZrChartView::OnInitialUpdate();
    ZrMultiChromProcessChartController* chart = GetChart();
    chart->m_KillFocusCB = [this](QWidget* gaining) { OnKillFocusTo(gaining); };
    // Quantify first, then mark, then ask for the refresh, so the grids read the new results. The
    // refresh is posted and so runs after the chart has finished its own step.
    chart->m_fnReFlush = [this] {
        CZrChromProcessDoc* doc = GetProcessDoc();
        IC_Chromatogram* chrom = doc ? doc->GetChrom() : nullptr;
        if (chrom == nullptr)
            return;
        // Quantified in memory; the results are stored by the save.
        chrom->DoCalibrate(false);
        doc->SetModified();
        PostMessage(MainWnd(), kPanesRefresh, 0, 0);
    };
    // Unsaved before the change: the store retry never takes a change
    // made in the window.
    chart->m_fnChanging = [this] {
        if (CZrChromProcessDoc* doc = GetProcessDoc())
            doc->SetModified();
    };
    chart->m_fnCmdDone = [this](ZrProcessCmd* cmd) { OnCmdDone(cmd); };
    // The accelerators of the chart.
    auto bind = [this](const QKeySequence& keys, std::function<void()> run) {
        AddCommandShortcut(keys, std::move(run));
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UnDo(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Backspace), [this] { UnDo(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { ReDo(); });
    bind(QKeySequence(Qt::Key_Escape), [this] { GetChart()->OnKillFocus(nullptr); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        if (CZrICDoc* doc = GetDocument())
            doc->DoFileSave();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_C), [] {});
    bind(QKeySequence(Qt::CTRL | Qt::Key_Insert), [] {});
}

void CZrChromProcessView::OnUpdate(CZrView*)
{
    CZrChromProcessDoc* doc = GetProcessDoc();
    ZrMultiChromProcessChartController* chart = GetChart();
    if (doc == nullptr || chart == nullptr || m_pane.parentWidget() == nullptr)
        return;
    // The overlap is handed over before the chromatogram, so UpdateChrom works with the list the
    // document holds now, including one that SetObject has just cleared.
    chart->SetOveLap(doc->m_bOverlap, doc->m_overlap);
    chart->UpdateChrom(doc->GetChrom());
}

QString CZrChromProcessView::GetLabelName(int index)
{
    return GetChart() ? GetChart()->GetLabelName(index) : QString();
}

void CZrChromProcessView::OnLabelCommand(int id)
{
    ZrMultiChromProcessChartController* chart = GetChart();
    if (chart == nullptr)
        return;
    switch (id) {
    case ID_LABEL_NAME: chart->SetShowName(); break;
    case ID_LABEL_RETAIN_TIME: chart->SetShowRetainTime(); break;
    case ID_LABEL_INDEX: chart->SetShowIndex(); break;
    case ID_LABEL_SHOW_ALL: chart->SetShowCur(); break;
    case ID_LABEL_LEGEND: chart->SetShowLegend(); break;
    default: break;
    }
}

bool CZrChromProcessView::IsLabelChecked(int id) const
{
    ZrMultiChromProcessChartController* chart = GetChart();
    if (chart == nullptr)
        return false;
    switch (id) {
    case ID_LABEL_NAME: return chart->m_bShowName;
    case ID_LABEL_RETAIN_TIME: return chart->m_bShowRetainTime;
    case ID_LABEL_INDEX: return chart->m_bShowIndex;
    case ID_LABEL_SHOW_ALL: return chart->IsShowAll();
    case ID_LABEL_LEGEND: return chart->m_bLegendVisible;
    default: return false;
    }
}

void CZrChromProcessView::SetCurrentCommand(ZrProcessCmd* cmd)
{
    // Setting the command already held must do nothing, or the delete below would destroy the
    // command in use.
    if (m_pCmd == cmd)
        return;
    ZrProcessCmd* old = m_pCmd;
    // m_pCmd is switched before the old command is deleted, so code run by its destructor sees the
    // new value.
    m_pCmd = cmd;
    delete old;
}

namespace {

// The manual operation made together with the chart's integration event.
bool SameOp(ZrIntegralOp* integral, IC_ChromOp* op)
{
    // The same step is held as two separate objects, so it is matched by type and by the indexes
    // of both points; operations of one type from 100 to 250 and from 100 to 251 are different.
    return integral != nullptr && op != nullptr && integral->GetType() == op->GetType()
           && integral->GetPointA().index == op->GetPointA().index
           && integral->GetPointB().index == op->GetPointB().index;
}

}  // namespace

// The chart steps the integration's events; the operation list follows when
// the step was a manual operation.
void CZrChromProcessView::StepOps(bool undo)
{
    // Undo and redo run on two histories: the chart's integration events and the chromatogram's
    // manual operations. The chart steps first; the second history steps only if its next entry is
    // the same operation, so the two stay in line when the chart steps something the operation
    // list does not hold.
    ZrMultiChromProcessChartController* chart = GetChart();
    CZrChromProcessDoc* doc = GetProcessDoc();
    IC_Chromatogram* chrom = doc ? doc->GetChrom() : nullptr;
    if (chart == nullptr)
        return;
    if (chrom == nullptr) {
        undo ? chart->UnDo() : chart->ReDo();
        return;
    }
    // The chart reports the event it stepped on the chromatogram's dispatcher.
    ZrIntegralOp* stepped = nullptr;
    // The catcher lives on the stack and is registered just around the step. It relies on the
    // event being dispatched before UnDo or ReDo returns; without an event stepped stays null,
    // SameOp answers false and the operation list does not move.
    ZrChrom_EventListenerIntegralOpCmd catcher;
    catcher.m_callback = [&stepped](ZrEvent* event) {
        if (auto* step = dynamic_cast<ZrChrom_Event_IntegralOpCmd*>(event))
            stepped = step->m_op;
    };
    ZrEventDispatcher& events = chrom->GetEventDispatcher();
    events.AddEventListener(&catcher);
    undo ? chart->UnDo() : chart->ReDo();
    events.EraseEventListener(&catcher);
    IC_ChromOpMgr* ops = chrom->GetChromOpMgr();
    if (ops == nullptr || !SameOp(stepped, undo ? ops->PeekDone() : ops->PeekRedo()))
        return;
    IC_ChromOp* op = undo ? ops->UnDoPending() : ops->ReDoPending();
    // Flag 0 is undo and 2 is redo, as the tab controller's listener reads them; 1 is a new
    // operation.
    ZrChrom_Event_OpCmd event(undo ? 0 : 2, op);
    events.DispatchEvent(&event);
}

void CZrChromProcessView::UnDo()
{
    StepOps(true);
}

void CZrChromProcessView::ReDo()
{
    StepOps(false);
}

void CZrChromProcessView::OnKillFocusTo(QWidget* gaining)
{
    ZrChartControl* control = GetChart() ? GetChart()->GetChartControl() : nullptr;
    // Focus that moves to the chart control or to this view leaves the command running; any other
    // target, null included, ends it.
    if (gaining != nullptr && (gaining == control || gaining == this))
        return;
    if (m_pCmd == nullptr)
        return;
    SetCurrentCommand(nullptr);
    if (control)
        control->update();
}

void CZrChromProcessView::OnCmdDone(ZrProcessCmd* cmd)
{
    auto* pick = dynamic_cast<ZrProcessCmd_Integral*>(cmd);
    if (pick == nullptr)
        return;
    const int kind = pick->GetValue();
    if (kind < 0 || kind > 3)
        return;
    // The two picked point indexes travel as the message parameters. A noise pick (value 2) from
    // 120 to 480 posts WM_NOISE_RANGE_PICKED with 120 and 480, which reaches
    // ReflushNoiseDrift(120, 480, true).
    PostMessage(MainWnd(), kPickedMessages[kind], static_cast<WPARAM>(pick->A.index),
                static_cast<LPARAM>(pick->B.index));
}

// ---- tabs ----

ZrProcessTabController::ShownMark::~ShownMark()
{
    // The mark is taken back when its holder goes, so a closed window does not leave its
    // chromatogram marked as shown.
    if (chrom != nullptr)
        chrom->SetShown(false);
}

// Marks the next chromatogram and hands back the one before, still marked; the caller clears that
// mark when its pages have let go.
IC_Chromatogram* ZrProcessTabController::ShownMark::Take(IC_Chromatogram* next)
{
    if (next != nullptr)
        next->SetShown(true);
    return std::exchange(chrom, next);
}

ZrProcessTabController::ZrProcessTabController(IC_Chromatogram* chrom, bool tracked)
    : m_pChrom(chrom), m_bTracked(tracked)
{
    m_shown.Take(chrom);
    SetTabPosition(xtpTabPositionBottom);
}

ZrProcessTabController::~ZrProcessTabController()
{
    // The listener captures this controller and is registered with the chromatogram, so it goes
    // first. The panes then drop their controllers before the members are destroyed.
    StopListening();
    Release();
    if (m_pMethodPane)
        m_pMethodPane->SetController(nullptr);
    m_resultPane.SetController(nullptr);
    if (m_pOpPane)
        m_pOpPane->SetController(nullptr);
    if (m_pTaskPane)
        m_pTaskPane->SetController(nullptr);
}

void ZrProcessTabController::InitTab()
{
    CTabCtrlController::InitTab();
    if (m_pTabCtrl == nullptr)
        return;
    m_pTabCtrl->GetTabBar()->setAttribute(Qt::WA_AlwaysShowToolTips);
    m_pSeq = m_pChrom ? m_pChrom->GetSeq() : nullptr;
    // Built here and not by MakePage, because the result page is the one the view selects on
    // opening.
    m_pResults = std::make_unique<ZrChromResultReportController>(m_pChrom);
    m_resultPane.SetController(m_pResults.get());
    m_resultPane.CreatePaneWnd(QRect(), m_pTabCtrl);

    // The pages behind the other tabs are made when first wanted.
    AppendWnd(kSummary, QStringLiteral("汇总表"), nullptr);
    AppendWnd(kResults, QStringLiteral("结果表"), &m_resultPane);
    AppendWnd(kIntegral, QStringLiteral("积分参数"), nullptr);
    AppendWnd(kCalibrate, QStringLiteral("校准方法"), nullptr);
    AppendWnd(kMethod, QStringLiteral("分析方法"), nullptr);
    AppendWnd(kSST, QStringLiteral("SST"), nullptr);
    AppendWnd(kNoise, QStringLiteral("噪声&&漂移"), nullptr);
    AppendWnd(kOps, QStringLiteral("操作列表"), nullptr);
    AppendWnd(kTasks, QStringLiteral("序列"), nullptr);
    ZrMethod_Analyse* method = m_pChrom ? m_pChrom->GetAnalyseMed() : nullptr;
    m_pTabCtrl->GetTabBar()->setTabToolTip(kMethod, method ? QString::fromStdString(method->m_name) : QString());
    // The integration page re-integrates the chromatogram after each manual
    // operation on the chart, so it is there from the start.
    Page(kIntegral);
    Listen();
}

// Builds one page and leaves it in its member; Page keeps the returned widget, so a page once
// built is not built again. Pages made of a pane and a controller return the pane, the others
// return themselves.
QWidget* ZrProcessTabController::MakePage(int index)
{
    switch (index) {
    case kSummary:
        m_pSummary = std::make_unique<ZrProcessSummaryWnd>(m_pChrom, nullptr);
        m_pSummary->CreateWnd(m_pTabCtrl);
        return m_pSummary.get();
    case kIntegral:
        m_pIntegral = std::make_unique<IntegralParameter_DlgProcess>(m_pChrom, m_pTabCtrl);
        // Only a tracked controller reports a change of the integration parameters. m_fnModified
        // is read when the change comes, not captured now, so it may be set later.
        if (m_bTracked)
            m_pIntegral->SetProcessFunc([this] {
                if (m_fnModified)
                    m_fnModified();
            });
        m_pIntegral->CreateWnd(m_pTabCtrl);
        return m_pIntegral.get();
    case kCalibrate:
        m_pCalibrate = std::make_unique<IC_Calibrate_ProcessWnd>(m_pChrom, m_pTabCtrl);
        m_pCalibrate->CreateWnd(m_pTabCtrl);
        return m_pCalibrate.get();
    case kMethod:
        m_pMethod = std::make_unique<ZrMethodTabController>(m_pChrom ? m_pChrom->GetAnalyseMed() : nullptr, OPEN_VIEW);
        m_pMethodPane = std::make_unique<CTabCtrlPane>();
        m_pMethodPane->SetController(m_pMethod.get());
        m_pMethodPane->CreatePaneWnd(QRect(), m_pTabCtrl);
        m_pMethod->SetCurSel(0);
        return m_pMethodPane.get();
    case kSST:
        m_pSST = std::make_unique<ZrProcessSSTWnd>(m_pChrom, m_pTabCtrl);
        m_pSST->CreateWnd(m_pTabCtrl);
        return m_pSST.get();
    case kNoise:
        m_pNoise = std::make_unique<ZrProcessNoiseDriftWnd>(m_pChrom, m_pTabCtrl);
        m_pNoise->CreateWnd(m_pTabCtrl);
        return m_pNoise.get();
    case kOps:
        m_pOps = std::make_unique<ZrChromOpReportController>(m_pChrom ? m_pChrom->GetChromOpMgr() : nullptr);
        m_pOpPane = std::make_unique<CEditReportPane>();
        m_pOpPane->SetController(m_pOps.get());
        m_pOpPane->CreatePaneWnd(QRect(), m_pTabCtrl);
        return m_pOpPane.get();
    case kTasks:
        m_pTasks = std::make_unique<CICTaskReportControler>(m_pSeq);
        m_pTasks->m_bReadOnly = true;
        m_pTaskPane = std::make_unique<CEditReportPane>();
        m_pTaskPane->SetController(m_pTasks.get());
        m_pTaskPane->CreatePaneWnd(QRect(), m_pTabCtrl);
        return m_pTaskPane.get();
    default:
        // kResults ends here too: its pane was given to the tab in InitTab, so Page answers null
        // for it and the tab still has its window.
        return nullptr;
    }
}

QWidget* ZrProcessTabController::Page(int index)
{
    if (m_pTabCtrl == nullptr || index < 0 || index >= GetCount())
        return nullptr;
    if (m_pages[index] != nullptr)
        return m_pages[index];
    QWidget* page = MakePage(index);
    if (page == nullptr)
        return nullptr;
    m_pages[index] = page;
    m_pTabCtrl->SetItemWindow(index, page);
    // A page asked for behind the shown one stays hidden.
    if (m_pTabCtrl->GetCurSel() != index)
        page->hide();
    return page;
}

void ZrProcessTabController::OnSelChanged(int index)
{
    Page(index);
    CTabCtrlController::OnSelChanged(index);
}

// This getter and those below make the page if it is missing, even behind another tab. Code that
// should act only on an existing page tests the member instead, as RefreshSST and CommitEdits do.
// Before the tab control exists no page can be made and the result is null.
ZrProcessSummaryWnd* ZrProcessTabController::GetSummary()
{
    Page(kSummary);
    return m_pSummary.get();
}

IntegralParameter_DlgProcess* ZrProcessTabController::GetIntegral()
{
    Page(kIntegral);
    return m_pIntegral.get();
}

ZrProcessSSTWnd* ZrProcessTabController::GetSST()
{
    Page(kSST);
    return m_pSST.get();
}

ZrProcessNoiseDriftWnd* ZrProcessTabController::GetNoise()
{
    Page(kNoise);
    return m_pNoise.get();
}

ZrChromOpReportController* ZrProcessTabController::GetOps()
{
    Page(kOps);
    return m_pOps.get();
}

void ZrProcessTabController::Listen()
{
    if (m_pChrom == nullptr)
        return;
    // Overwrites m_pListener, so StopListening must have run before a second call, as it does in
    // UpdateChrom.
    m_pListener = new ZrChrom_EventListenerOpCmd;
    m_pListener->m_callback = [this](ZrEvent* event) {
        auto* opEvent = dynamic_cast<ZrChrom_Event_OpCmd*>(event);
        // Flags outside 0 to 2 are dropped, which keeps the default branch below for redo alone.
        if (opEvent == nullptr || opEvent->m_flag < 0 || opEvent->m_flag > 2)
            return;
        // An operation list not made yet reads the operations when it is.
        if (m_pOps) {
            switch (opEvent->m_flag) {
            case 1: m_pOps->Do(opEvent->m_op); break;
            case 0: m_pOps->UnDo(opEvent->m_op); break;
            default: m_pOps->ReDo(opEvent->m_op); break;
            }
        }
        // A manual operation, its undo and its redo change the unsaved
        // integration.
        if (m_fnModified)
            m_fnModified();
    };
    // Remembered apart from m_pChrom, so the listener is taken off the dispatcher it was added to.
    m_pListened = m_pChrom;
    m_pChrom->GetEventDispatcher().AddEventListener(m_pListener);
}

void ZrProcessTabController::StopListening()
{
    // Taken off the dispatcher before it is deleted. The members are cleared, so a second call
    // does nothing.
    if (m_pListener && m_pListened)
        m_pListened->GetEventDispatcher().EraseEventListener(m_pListener);
    delete m_pListener;
    m_pListener = nullptr;
    m_pListened = nullptr;
}

// The order matters: the new chromatogram is marked as shown, the listener leaves the old one, the
// pages are switched, the listener joins the new one, and only then does the old one lose its
// mark. A page not made yet needs nothing, as MakePage reads m_pChrom when it is wanted. A null
// chromatogram is passed on, and Listen then adds no listener.
void ZrProcessTabController::UpdateChrom(IC_Chromatogram* chrom)
{
    IC_Chromatogram* before = m_shown.Take(chrom);
    StopListening();
    m_pChrom = chrom;
    if (m_pSummary)
        m_pSummary->UpdateChrom(chrom);
    if (m_pResults)
        m_pResults->UpdateChrom(chrom);
    if (m_pNoise)
        m_pNoise->UpdateChrom(chrom);
    if (m_pIntegral)
        m_pIntegral->UpdateChrom(chrom);
    if (m_pCalibrate)
        m_pCalibrate->UpdateChrom(chrom);
    if (m_pMethod)
        m_pMethod->DoUpdate(chrom ? chrom->GetAnalyseMed() : nullptr);
    if (m_pOps)
        m_pOps->UpdateChromOpMgr(chrom ? chrom->GetChromOpMgr() : nullptr);
    if (m_pSST)
        m_pSST->UpdateSST(chrom);
    Listen();
    // The pages have let go of the one before.
    if (before != nullptr)
        before->SetShown(false);
}

void ZrProcessTabController::CommitEdits()
{
    if (m_pIntegral && m_pIntegral->GetTable())
        m_pIntegral->GetTable()->CommitEdits();
}

void ZrProcessTabController::RefreshSST()
{
    if (m_pSST)
        m_pSST->UpdateSST(m_pChrom);
}

void ZrProcessTabController::RefreshGrids()
{
    if (m_pResults)
        m_pResults->ReFreshReport();
    // The chromatogram's first operation may have made its operation
    // manager since the list was built.
    if (m_pOps)
        m_pOps->UpdateChromOpMgr(m_pChrom ? m_pChrom->GetChromOpMgr() : nullptr);
    if (m_pSummary && m_pSummary->GetSummaryController())
        m_pSummary->GetSummaryController()->ReFreshReport();
}

// ---- tab view ----

CZrChromProcessView2::CZrChromProcessView2(CZrICDoc* doc) : CZrView(doc) {}

CZrChromProcessView2::~CZrChromProcessView2()
{
    m_pane.SetController(nullptr);
}

void CZrChromProcessView2::OnInitialUpdate()
{
    auto* doc = qobject_cast<CZrChromProcessDoc*>(GetDocument());
    // Without a processing document the tabs count as tracked. An untracked document gets no
    // m_fnModified, so neither the integration page nor a manual operation marks it through these
    // tabs.
    const bool tracked = doc == nullptr || doc->IsTracked();
    m_pTabs = std::make_unique<ZrProcessTabController>(doc ? doc->GetChrom() : nullptr, tracked);
    if (tracked)
        m_pTabs->m_fnModified = [this] {
            if (CZrICDoc* d = GetDocument())
                d->SetModified();
        };
    m_pane.SetController(m_pTabs.get());
    m_pane.CreatePaneWnd(QRect(), this);
    m_pTabs->SetCurSel(ZrProcessTabController::kResults);
}

void CZrChromProcessView2::OnUpdate(CZrView*)
{
    auto* doc = qobject_cast<CZrChromProcessDoc*>(GetDocument());
    if (doc == nullptr || m_pTabs == nullptr || m_pane.parentWidget() == nullptr)
        return;
    // Another chromatogram replaces the content of the pages, the same one only refreshes it.
    // UpdateChrom is therefore not called here with the chromatogram already held, whose shown
    // mark it would set and then clear.
    if (m_pTabs->GetChrom() != doc->GetChrom()) {
        m_pTabs->UpdateChrom(doc->GetChrom());
        return;
    }
    // The same chromatogram: its results reloaded, its operation table made
    // from its method (a discard gave back the stored one), and its
    // suitability test shown anew (it may have been made or changed since).
    m_pTabs->RefreshGrids();
    if (IntegralParameter_DlgProcess* integral = m_pTabs->GetIntegral())
        integral->FlushIntegral();
    m_pTabs->RefreshSST();
}

void CZrChromProcessView2::ShowSummaryCompound(const std::string& name)
{
    // An empty name is passed on too; it comes when the index of the chart area fits no peak.
    if (m_pTabs && m_pTabs->GetSummary())
        m_pTabs->GetSummary()->UpdateChromPeak(name);
}

void CZrChromProcessView2::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    if (m_pane.parentWidget() == this)
        m_pane.setGeometry(0, 0, e->size().width(), e->size().height());
}

// ---- split window ----

CZrSplitChildFrame_Process::CZrSplitChildFrame_Process(CZrICDoc* doc)
    : CZrView(doc), m_pSplitter(new QSplitter(Qt::Vertical, this)), m_pChart(new CZrChromProcessView(doc)),
      m_pTabs(new CZrChromProcessView2(doc))
{
    m_pSplitter->addWidget(m_pChart);
    m_pSplitter->addWidget(m_pTabs);
    m_pSplitter->setChildrenCollapsible(false);
}

CZrSplitChildFrame_Process::~CZrSplitChildFrame_Process() = default;

void CZrSplitChildFrame_Process::OnInitialUpdate()
{
    m_pChart->OnInitialUpdate();
    m_pTabs->OnInitialUpdate();
}

void CZrSplitChildFrame_Process::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    m_pSplitter->setGeometry(0, 0, e->size().width(), e->size().height());
    // The lower row takes the odd pixel: 601 gives 300 and 301, so the sum is the full height.
    const int half = e->size().height() / 2;
    m_pSplitter->setSizes({half, e->size().height() - half});
}

// ---- main window messages ----

namespace {

// Each message starts a range pick of its mode on the active chart.
void BindRangePicks(ZrWndBinding* wnd, const std::function<CZrSplitChildFrame_Process*()>& split,
                    std::initializer_list<std::pair<UINT, int>> picks)
{
    for (const auto& [message, mode] : picks) {
        // A structured binding cannot be captured by a lambda before C++20, and the handler runs
        // long after the loop variable is gone, so the value is copied.
        const int pickMode = mode;
        wnd->SetHandler(message, [split, pickMode](WPARAM, LPARAM) -> LRESULT {
            if (CZrSplitChildFrame_Process* frame = split()) {
                CZrChromProcessView* view = frame->GetChartView();
                auto* cmd = new ZrProcessCmd_Integral(view->GetChart(), pickMode);
                // The view takes ownership before the command runs; a pick still held from earlier
                // is deleted by this.
                view->SetCurrentCommand(cmd);
                cmd->Do();
            }
            return 0;
        });
    }
}

}  // namespace

void BindIntegralPickMessages(ZrWndBinding* wnd, std::function<CZrSplitChildFrame_Process*()> active)
{
    BindRangePicks(wnd, active, {{WM_PICK_THRESHOLD_RANGE, 0}, {WM_PICK_INTEGRAL_RANGE, 1}});
    // The numbers are the modes of the picks bound above and go on to ReflushThreshold, telling a
    // threshold range (0) from an integration range (1).
    const std::pair<UINT, int> picked[] = {{WM_THRESHOLD_RANGE_PICKED, 0}, {WM_INTEGRAL_RANGE_PICKED, 1}};
    for (const auto& [message, kind] : picked) {
        const int timed = kind;
        wnd->SetHandler(message, [active, timed](WPARAM w, LPARAM l) -> LRESULT {
            CZrSplitChildFrame_Process* frame = active();
            ZrProcessTabController* tabs = frame ? frame->GetTabView()->GetTabs() : nullptr;
            if (tabs && tabs->GetIntegral())
                tabs->GetIntegral()->ReflushThreshold(static_cast<int>(w), static_cast<int>(l), timed);
            return 0;
        });
    }
}

void BindProcessPaneMessages(ZrWndBinding* wnd, std::function<CZrSplitChildFrame_Process*()> active)
{
    auto split = std::move(active);
    // These helpers hold the lookup, not a window: each call asks again for the active frame and
    // answers null without one, so the handlers can stay bound while windows open and close.
    auto tabs = [split]() -> ZrProcessTabController* {
        CZrSplitChildFrame_Process* frame = split();
        return frame ? frame->GetTabView()->GetTabs() : nullptr;
    };
    auto chart = [split]() -> ZrMultiChromProcessChartController* {
        CZrSplitChildFrame_Process* frame = split();
        return frame ? frame->GetChartView()->GetChart() : nullptr;
    };
    auto refresh = [tabs] {
        if (ZrProcessTabController* t = tabs())
            t->RefreshGrids();
    };
    wnd->SetHandler(WM_INTEGRAL_DONE, [chart, refresh](WPARAM, LPARAM lParam) -> LRESULT {
        if (ZrMultiChromProcessChartController* c = chart()) {
            // With 1 the chart is cleared and built anew; other values renew just the base areas.
            // The grids follow after the chart, and only if there is one.
            if (lParam == 1)
                c->RemoveAllReCreate();
            else
                c->ReFlushBaseArea();
            refresh();
        }
        return 0;
    });
    // Posted by the calibration document when Calc has succeeded; it acts on the active processing
    // window, if there is one.
    wnd->SetHandler(WM_CALIBRATE_DONE, [chart, refresh](WPARAM, LPARAM) -> LRESULT {
        if (ZrMultiChromProcessChartController* c = chart()) {
            c->ReFlushBaseArea();
            refresh();
        }
        return 0;
    });
    // Posted by the chart's m_fnReFlush callback after quantifying, so the grids are all that is
    // left to renew.
    wnd->SetHandler(kPanesRefresh, [refresh](WPARAM, LPARAM) -> LRESULT {
        refresh();
        return 0;
    });
    // The noise pane asks for its ranges on the chart.
    BindRangePicks(wnd, split, {{WM_PICK_NOISE_RANGE, 2}, {WM_PICK_DRIFT_RANGE, 3}});
    wnd->SetHandler(WM_NOISE_RANGE_PICKED, [tabs](WPARAM w, LPARAM l) -> LRESULT {
        if (ZrProcessTabController* t = tabs(); t && t->GetNoise())
            t->GetNoise()->ReflushNoiseDrift(static_cast<int>(w), static_cast<int>(l), true);
        return 0;
    });
    wnd->SetHandler(WM_DRIFT_RANGE_PICKED, [tabs](WPARAM w, LPARAM l) -> LRESULT {
        if (ZrProcessTabController* t = tabs(); t && t->GetNoise())
            t->GetNoise()->ReflushNoiseDrift(static_cast<int>(w), static_cast<int>(l), false);
        return 0;
    });
    wnd->SetHandler(WM_INTEGRAL_PANE_FLUSH, [tabs](WPARAM, LPARAM) -> LRESULT {
        if (ZrProcessTabController* t = tabs(); t && t->GetIntegral())
            t->GetIntegral()->FlushIntegral();
        return 0;
    });
    wnd->SetHandler(WM_CHART_AREA_CHANGED, [split](WPARAM, LPARAM l) -> LRESULT {
        CZrSplitChildFrame_Process* frame = split();
        ZrMultiChromProcessChartController* chart = frame ? frame->GetChartView()->GetChart() : nullptr;
        // The qualified name picks the base controller's GetChrom, whatever the multi-chart
        // controller declares itself.
        IC_Chromatogram* chrom = chart ? chart->ZrProcessChartController::GetChrom() : nullptr;
        if (chrom == nullptr)
            return 0;
        // The compound is the name of the area's peak (its label's name), not
        // the label's shown lines with number and retention time.
        std::vector<ZrPeak*> peaks;
        chrom->GetAllPeaks(peaks);
        // The sign is tested first, because -1 cast to size_t would be a huge number rather than a
        // negative one. With 5 peaks, 0 to 4 look up a peak's name, while -1 or 5 give an empty
        // one.
        const bool found = l >= 0 && static_cast<size_t>(l) < peaks.size();
        frame->GetTabView()->ShowSummaryCompound(found ? chrom->GetPeakName(peaks[l]) : std::string());
        return 0;
    });
    wnd->SetHandler(WM_SUMMARY_RECORD, [tabs](WPARAM w, LPARAM l) -> LRESULT {
        ZrProcessTabController* t = tabs();
        ZrProcessSummaryWnd* summary = t ? t->GetSummary() : nullptr;
        // The first parameter is a chromatogram's address, so the sender must keep that object
        // until the message is handled.
        if (summary && summary->GetSummaryController())
            summary->GetSummaryController()->AddSummaryRecord(reinterpret_cast<IC_Chromatogram*>(w), l);
        return 0;
    });
}

IC_Chromatogram* ChooseTaskChrom(IC_Task* task, QWidget* parent)
{
    if (task == nullptr)
        return nullptr;
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsByTask(chroms, task->m_guid);
    // Exactly one chromatogram needs no question. None or several both open the dialog, and the
    // answer is null when it is cancelled.
    if (chroms.size() == 1)
        return chroms.front();
    ResourceChange change("ZrCDS.dll");
    IC_TaskChooseChromDlg dlg(task, parent);
    return dlg.DoModal() == IDOK ? dlg.GetChosen() : nullptr;
}

bool LoadChromToProcess(IC_Chromatogram* chrom, QWidget* parent)
{
    if (chrom == nullptr)
        return false;
    // Only a successful InitData lets the chromatogram be opened; on failure the reason is read
    // once and goes both to the log and to the message box.
    if (chrom->InitData())
        return true;
    const std::string reason = chrom->GetDetailsError();
    LABLOG(WARNING) << "details of chromatogram " << chrom->m_name << " were not loaded: " << reason;
    ZrMessageBox(parent, QStringLiteral("谱图“%1”的数据读取失败（%2），无法打开")
                             .arg(QString::fromStdString(chrom->m_name), QString::fromStdString(reason)));
    return false;
}

void ShowChartReadout(QLabel* readout, WPARAM wParam, LPARAM lParam, CZrSplitChildFrame_Process* frame)
{
    if (readout == nullptr)
        return;
    // lParam switches the readout on or off even when no point comes with it; a null point leaves
    // the old text.
    readout->setVisible(lParam != 0);
    // wParam holds the address of a point, which has to stay valid for the length of this call.
    const auto* point = reinterpret_cast<const QPointF*>(wParam);
    if (point == nullptr)
        return;
    ZrMultiChromProcessChartController* chart = frame ? frame->GetChartView()->GetChart() : nullptr;
    IC_Chromatogram* chrom = chart ? chart->ZrProcessChartController::GetChrom() : nullptr;
    const QString unit = chrom ? QString::fromStdWString(chrom->GetYUnitStr()) : QString();
    // Both values get six decimals: 1.5 and 0.25 give "1.500000 min  0.250000" and the unit. The
    // unit is escaped, as a character like < in it could be read as markup, and is put in last, so
    // a percent sign in it cannot take the place of a later value.
    readout->setText(QStringLiteral("<TextBlock ><Run>%1 min  %2 %3</Run></TextBlock>")
                         .arg(point->x(), 0, 'f', 6)
                         .arg(point->y(), 0, 'f', 6)
                         .arg(unit.toHtmlEscaped()));
    readout->repaint();
}
