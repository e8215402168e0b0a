// The main frame's instrument and run-control commands, and the run,
// sequence and instrument messages of the data system: each becomes an
// update of the instrument tree, of the sequence window's task table, of
// an instrument window's status line, or a dialog.
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Instrument/ui/ZrDeviceAutoStartDlg.h"
#include "ZrCDS/Instrument/ui/ZrExceptionViewDlg.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentOpenDlg.h"
#include "ZrCDS/Instrument/ui/ZrMethodDlg.h"
#include "ZrCDS/Instrument/ui/ZrTimedStartDlg.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/ProjectView/IC_SeqOpenDlg.h"
#include "ZrCDS/ProjectView/ZrSeqRunSetDlg.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrDeviceFamily/ui/ZrVQ7PlusManualDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Run-state codes the frame treats apart.
constexpr int kCodeManualCancelled = 13;  // the sequence thread stops the task
constexpr int kCodeEmptyVial = 17;        // the sequence goes on when it can
// The task table's method column.
constexpr int kMethodColumn = 12;

const QString kNoSeqWindow = QStringLiteral("请切换到序列视图");
const QString kNoWaitingTask = QStringLiteral("没有找到等待状态的任务");
const QString kNoInstrumentWindow = QStringLiteral("请先打开仪器");

bool RunAllowed(int module, int right)
{
    return ZrUserRight::IsCanOperate(module, right);
}

// What the run commands act on: the active sequence window, its sequence,
// or the sequence its instrument runs.
struct RunTarget {
    CZrSeqTaskReportView* view = nullptr;
    CICTaskReportControler* table = nullptr;
    ZrInstrument* instrument = nullptr;
    // Starts as the window's own sequence and is replaced by the instrument's running one when
    // there is one, so it need not be the sequence on screen. Test other before acting on it.
    IC_Seq* seq = nullptr;
    bool running = false;
    // The instrument runs another sequence than the window shows.
    bool other = false;

    // Works from the active document towards its view, instrument and sequence. Without a sequence
    // document whose first view is the task table, it returns early and the members keep their
    // defaults, so Usable() is false and callers need no null checks of their own before asking
    // it.
    explicit RunTarget(ZrLabDocs* docs)
    {
        auto* doc = docs ? dynamic_cast<CZrICSeqDoc*>(docs->GetActiveDoc()) : nullptr;
        view = doc ? dynamic_cast<CZrSeqTaskReportView*>(doc->GetFirstView()) : nullptr;
        if (view == nullptr)
            return;
        table = view->GetTaskController();
        instrument = doc->GetInstrument();
        seq = doc->GetSeq();
        running = instrument && instrument->IsRunning();
        // The comparison has to come before the assignment. If the window shows sequence A while
        // the instrument runs B, other becomes true and seq becomes B, so Usable() is false. If
        // the instrument runs A itself, other stays false and seq does not change.
        if (running && instrument->GetRunSeq()) {
            other = instrument->GetRunSeq() != seq;
            seq = instrument->GetRunSeq();
        }
    }
    // The commands may act on the sequence.
    bool Usable() const { return view && seq && instrument && !other; }
};

// The documents of the instrument's windows.
std::vector<CZrICDoc*> InstrumentDocs(QMdiArea* client, ZrInstrument* instrument)
{
    // The result is a separate list, so a caller may close the documents while looping over it. A
    // null instrument gives an empty list, and subwindows that are not a CChildFrame or have no
    // document are passed over.
    std::vector<CZrICDoc*> out;
    for (QMdiSubWindow* window : client->subWindowList()) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        CZrICDoc* doc = frame ? frame->GetDocument() : nullptr;
        if (doc && instrument && doc->GetObject() == instrument)
            out.push_back(doc);
    }
    return out;
}

}  // namespace

bool CMainFrame::IsRunCmd(int id)
{
    // The same three id ranges are tested again in IsRunCmdEnabled() and OnRunCmd(), where
    // anything outside the background and run ranges is treated as an instrument command. A new
    // range has to be added in all three places.
    return (id >= ID_BACKGROUND_FIRST && id <= ID_BACKGROUND_LAST) || (id >= ID_RUN_FIRST && id <= ID_RUN_LAST) ||
           (id >= ID_INSTRUMENT_FIRST && id <= ID_INSTRUMENT_LAST);
}

ZrInstrument* CMainFrame::GetActiveInstrument() const
{
    // Null when no document is active or when the active one holds something other than an
    // instrument, for example a sequence window. Callers must expect that.
    CZrICDoc* doc = m_pDocs ? m_pDocs->GetActiveDoc() : nullptr;
    return doc ? dynamic_cast<ZrInstrument*>(doc->GetObject()) : nullptr;
}

void CMainFrame::InitRunControl()
{
    // The handlers reach the documents and the tree when a message arrives, but the ribbon and the
    // window handle are used during this call, so both have to exist before it.
    ZrWndBinding* wnd = ZrWndBinding::Of(this);
    // The sequence's task table shows every task's state anew: by the time
    // a run message is handled the sequence may have gone on to its next
    // task.
    auto showStates = [this](IC_Seq* seq) -> CICTaskReportControler* {
        // A null sequence, or one without an open task view, gives a null table. The callers that
        // go on to use the result test it, and the others ignore it.
        CZrSeqTaskReportView* view = seq ? m_pDocs->FindSeqTaskView(seq) : nullptr;
        CICTaskReportControler* table = view ? view->GetTaskController() : nullptr;
        if (table)
            table->UpdateRunStates();
        return table;
    };
    wnd->SetHandler(WM_SEQ_DELETE, [this](WPARAM w, LPARAM) -> LRESULT {
        auto* seq = reinterpret_cast<IC_Seq*>(w);
        if (seq == nullptr)
            return 0;
        // The sequence is still asked for its instrument here, so the sender must keep the object
        // alive until this handler returns. The tree entry goes even when no window shows the
        // sequence.
        m_pTreeController->DeleteSeq(seq->GetInstrument(), seq);
        if (CZrICSeqDoc* doc = m_pDocs->FindSeqDoc(seq))
            doc->OnCloseDocument();
        return 0;
    });
    wnd->SetHandler(WM_SEQ_RENAME, [this](WPARAM w, LPARAM) -> LRESULT {
        auto* seq = reinterpret_cast<IC_Seq*>(w);
        if (seq == nullptr)
            return 0;
        // The window title changes only if the sequence is open, while the tree is renamed in
        // either case.
        if (CZrICSeqDoc* doc = m_pDocs->FindSeqDoc(seq))
            doc->UpdateTitle();
        m_pTreeController->RenameSeqName(seq->GetInstrument(), seq);
        return 0;
    });
    wnd->SetHandler(WM_INSTRUMENT_DELETE, [this](WPARAM w, LPARAM) -> LRESULT {
        auto* instrument = reinterpret_cast<ZrInstrument*>(w);
        m_pTreeController->DeleteInstrument(instrument);
        CloseInstrumentWindows(instrument);
        return 0;
    });
    wnd->SetHandler(WM_TASK_START, [this, showStates](WPARAM w, LPARAM) -> LRESULT {
        auto* task = reinterpret_cast<IC_Task*>(w);
        IC_Seq* seq = task ? task->GetSeq() : nullptr;
        CZrSeqTaskReportView* view = seq ? m_pDocs->FindSeqTaskView(seq) : nullptr;
        if (view == nullptr)
            return 0;
        // The task is starting, so its held mark is dropped. Otherwise a later edit of the same
        // row would be answered as held by OnTaskEndEdit() without an attempt to end it.
        m_editHeldTasks.erase(task);
        // All rows are refreshed before the started one is marked, so the general refresh cannot
        // overwrite what StartRun() shows.
        if (CICTaskReportControler* table = showStates(seq))
            table->StartRun(task);
        m_pTreeController->StartSeq(seq);
        return 0;
    });
    wnd->SetHandler(WM_SEQ_STOP, [this, showStates](WPARAM w, LPARAM) -> LRESULT {
        if (auto* seq = reinterpret_cast<IC_Seq*>(w)) {
            m_pTreeController->StopSeq(seq);
            showStates(seq);
        }
        return 0;
    });
    wnd->SetHandler(WM_SEQ_FINISH, [this, showStates](WPARAM w, LPARAM) -> LRESULT {
        if (auto* seq = reinterpret_cast<IC_Seq*>(w)) {
            m_pTreeController->FinishSeq(seq);
            showStates(seq);
        }
        return 0;
    });
    // The result goes back to the sender as the answer: 0 lets the task run and kTaskEditHeld
    // makes it wait.
    wnd->SetHandler(WM_TASK_END_EDIT, [this](WPARAM w, LPARAM) -> LRESULT {
        return OnTaskEndEdit(reinterpret_cast<IC_Task*>(w));
    });
    ZrInstrument::SetTaskEditWindow(m_hWnd);
    // WPARAM carries the sequence and LPARAM the run-state code, which OnTaskException() compares
    // with the current task's code.
    wnd->SetHandler(WM_TASK_EXCEPTION, [this](WPARAM w, LPARAM l) -> LRESULT {
        return OnTaskException(reinterpret_cast<IC_Seq*>(w), static_cast<int>(l));
    });
    wnd->SetHandler(WM_TASK_RECORD_STATE, [showStates](WPARAM w, LPARAM) -> LRESULT {
        showStates(reinterpret_cast<IC_Seq*>(w));
        return 0;
    });
    wnd->SetHandler(WM_AUTOSTART_STATE, [this](WPARAM w, LPARAM l) -> LRESULT {
        auto* instrument = reinterpret_cast<ZrInstrument*>(w);
        static const char* const texts[] = {"", "自动开启中...", "自动开启完毕", "自启动失败", "", "定时开机中..."};
        // States 1, 2, 3 and 5 have a text; 0, 4 and values outside the table give an empty one.
        // The range test protects the array index: state 3 shows "自启动失败", while state 9 leaves
        // just the fixed prefix on the label.
        const QString text = QString::fromUtf8(l >= 1 && l <= 5 ? texts[l] : "");
        // An instrument can have several windows, so every view of each is searched. The label is
        // found by its object name, which is the decimal text of ID_RUNTIME_STATUS; views without
        // such a label are skipped.
        for (CZrICDoc* doc : InstrumentDocs(m_pMdiClient, instrument))
            for (CZrView* view : doc->GetViews())
                if (auto* label = view->findChild<QLabel*>(QString::number(ID_RUNTIME_STATUS))) {
                    label->setText(QStringLiteral("仪器实时状态 ") + text + QStringLiteral(" "));
                    label->update();
                }
        return 0;
    });
    wnd->SetHandler(WM_MANUAL_INJECT, [this](WPARAM w, LPARAM l) -> LRESULT {
        return OnManualInject(static_cast<int>(w), reinterpret_cast<ZrSubDevice*>(l));
    });

    // The mode box stores the sequence's mode at once.
    if (auto* mode = qobject_cast<QComboBox*>(m_pRibbon->GetControl(ID_TAB_RUN, 13, 1)))
        connect(mode, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            // The target is looked up at each choice because the active window may have changed
            // since the connection was made. Index 0 stores SEQ_ACTIVE and any other index
            // SEQ_PASSIVE. If the change is not allowed, the box is set back to the sequence's own
            // mode. The activated signal comes from user choices only, so resetting the box in
            // code does not call this again.
            RunTarget target(m_pDocs.get());
            if (target.Usable() && !target.running && RunAllowed(MODULE_SEQ, RIGHT_MODIFY))
                target.seq->SetSeqMode(index == 0 ? IC_Seq::SEQ_ACTIVE : IC_Seq::SEQ_PASSIVE);
            else
                SetModeBoxFromActiveSeq();
        });
}

// Serves both as the command's enabled state and as the guard in OnRunCmd(). Asking about 1632
// also has side effects: it sets that action's check mark and enables or disables the mode box.
bool CMainFrame::IsRunCmdEnabled(int id)
{
    // Background commands need no rule here, since OnBackgroundCmd() does nothing when no run-time
    // chart is active.
    if (id >= ID_BACKGROUND_FIRST && id <= ID_BACKGROUND_LAST)
        return true;
    if (id >= ID_RUN_FIRST && id <= ID_RUN_LAST) {
        RunTarget target(m_pDocs.get());
        const bool execute = target.Usable() && RunAllowed(MODULE_SEQ, RIGHT_EXECUTE);
        if (id == 1632) {
            // The box shows the sequence's close-after-sequence flag.
            if (QAction* check = GetAction(id))
                check->setChecked(target.seq && target.seq->IsShutDown());
            // Together with it the mode box, which has no action.
            if (auto* mode = qobject_cast<QComboBox*>(m_pRibbon->GetControl(ID_TAB_RUN, 13, 1)))
                mode->setEnabled(target.Usable() && !target.running && RunAllowed(MODULE_SEQ, RIGHT_MODIFY));
        }
        // Null unless the target is usable, which keeps 1627 disabled without a further test.
        IC_Task* cur = target.Usable() ? target.seq->GetCurTask() : nullptr;
        switch (id) {
        case 1623:
        case 1625:
            return execute && !target.running;
        // These two stay available during a run, unlike 1623 and 1625.
        case 1624:
        case 1632:
            return execute;
        case 1626:
        case 1628:
            return execute && target.running;
        // Resuming depends on the current task being paused, not on the instrument's running flag,
        // since OnRunCmd() can also continue with the next waiting task when the instrument no
        // longer runs.
        case 1627:
            return execute && cur && cur->GetState() == TASK_PAUSE;
        default:
            return false;
        }
    }
    // No active instrument counts as not running, so the cases below then depend on the user's
    // right alone. OnRunCmd() is what asks for an instrument or reports that none is open.
    ZrInstrument* instrument = GetActiveInstrument();
    const bool running = instrument && instrument->IsRunning();
    switch (id) {
    case 1654:
        return RunAllowed(MODULE_INSTRUMENT, RIGHT_ADD);
    case 1655:
        return RunAllowed(MODULE_INSTRUMENT, RIGHT_VIEW);
    case 1656:
    case 1658:
        // 1658 stores the start commands.
        return RunAllowed(MODULE_INSTRUMENT, RIGHT_MODIFY) && (id == 1658 || !running);
    case 1657:
    case 1659:
    case 1660:
    case 1661:
    case 1662:
        return RunAllowed(MODULE_INSTRUMENT, RIGHT_EXECUTE) && !running;
    case 1670:
        return RunAllowed(MODULE_INSTRUMENT, RIGHT_EXECUTE);
    case 1663:
        return RunAllowed(MODULE_METHOD, RIGHT_ADD);
    case 1664:
        return RunAllowed(MODULE_METHOD, RIGHT_VIEW);
    case 1665:
        return RunAllowed(MODULE_METHOD, RIGHT_MODIFY);
    case 1667:
        return RunAllowed(MODULE_SEQ, RIGHT_VIEW);
    case 1668:
        return RunAllowed(MODULE_SEQ, RIGHT_MODIFY);
    // Ids without a rule, such as 1671, are enabled for everyone.
    default:
        return true;
    }
}

// Handles the background range, then the run range, and treats the rest as instrument commands.
// Run commands act on the active sequence window through RunTarget, instrument commands on the
// active instrument window or on one chosen in a dialog.
void CMainFrame::OnRunCmd(int id)
{
    if (id >= ID_BACKGROUND_FIRST && id <= ID_BACKGROUND_LAST) {
        OnBackgroundCmd(id);
        return;
    }
    if (id >= ID_RUN_FIRST && id <= ID_RUN_LAST) {
        RunTarget target(m_pDocs.get());
        // Tested before the enabled state so that the user gets a message here, while a command
        // that is merely disabled is dropped silently. The same message appears when the
        // instrument is running a different sequence from the one shown.
        if (!target.Usable()) {
            ZrMessageBox(this, kNoSeqWindow);
            return;
        }
        // A command reached while its control was stale still obeys its
        // rule (state and right).
        if (!IsRunCmdEnabled(id))
            return;
        IC_Seq* seq = target.seq;
        // May be null when the sequence has no current task, so the cases below test it or pass it
        // to StopTask(), which accepts null.
        IC_Task* cur = seq->GetCurTask();
        switch (id) {
        case 1623:
            // Both start commands refuse when no task is waiting. 1623 then hands the whole
            // sequence to the instrument, while 1624 starts one task through StartTask() after the
            // run settings are confirmed.
            if (seq->GetNextStartTask() == nullptr)
                ZrMessageBox(this, kNoWaitingTask);
            else
                target.instrument->StartSeq(seq);
            break;
        case 1624: {
            // Picked before the dialog opens, and this same task is started on OK. Cancel leaves
            // everything as it was.
            IC_Task* next = seq->GetNextStartTask();
            if (next == nullptr) {
                ZrMessageBox(this, kNoWaitingTask);
                break;
            }
            ZrSeqRunSetDlg dlg(seq, this);
            if (dlg.DoModal() == IDOK)
                StartTask(target.instrument, seq, next);
            break;
        }
        case 1626:
            if (cur) {
                // Pausing changes the task's state and the table but makes no call on the
                // instrument. PauseRun() serves both pausing and resuming and receives just the
                // task, so the state has to be set before it is called.
                cur->SetTaskState(TASK_PAUSE);
                if (target.table)
                    target.table->PauseRun(cur);
            }
            break;
        case 1627: {
            ZrStateContext* context = target.instrument->GetStateContext();
            // While the instrument's state context still reports running, the paused task only
            // needs its state set back. In any other state there is nothing to continue, so the
            // next waiting task is started instead.
            if (cur && context && context->GetCode() == ZrStateContext::CODE_RUNNING) {
                cur->SetTaskState(TASK_RUNNING);
                if (target.table)
                    target.table->PauseRun(cur);
                break;
            }
            IC_Task* next = seq->GetNextStartTask();
            if (next == nullptr)
                ZrMessageBox(this, kNoWaitingTask);
            else
                StartTask(target.instrument, seq, next);
            break;
        }
        case 1628:
            // With a manual injection question open the instrument's stop is postponed, yet the
            // table row below is updated at once.
            StopTask(target.instrument, cur, TASK_STOP);
            if (target.table && cur)
                target.table->StopRun(cur);
            break;
        case 1632:
            seq->SetbShutDown();
            break;
        default:
            break;
        }
        return;
    }

    if (!IsRunCmdEnabled(id))
        return;
    ZrInstrument* instrument = GetActiveInstrument();
    switch (id) {
    case 1654:
        // Adding or opening instruments needs no active one, so these two cases return before the
        // instrument is required.
        m_pTreeController->AddInstrument(nullptr);
        return;
    case 1655: {
        std::vector<ZrInstrument*> chosen;
        if (!ZrInstrumentOpenDlg::GetInstruments(chosen))
            return;
        for (ZrInstrument* each : chosen) {
            // Instruments already connected are left alone. The window opens whatever
            // ConnectDevice() returns, so an instrument that cannot be reached still gets one.
            if (!each->IsConnected())
                each->ConnectDevice();
            // As when the tree opens it: its window, the instrument tab.
            OnAddMachine(each, 3);
        }
        return;
    }
    case 1663:
    case 1664:
    case 1665:
    case 1667:
    case 1668:
        // These ask for the instrument without an instrument window.
        if (instrument == nullptr && !ZrInstrumentOpenDlg::GetInstrument(instrument))
            return;
        break;
    default:
        if (instrument == nullptr) {
            ZrMessageBox(this, kNoInstrumentWindow);
            return;
        }
        break;
    }
    // The cases below use the instrument without testing it. The switch above has already returned
    // when none was active and none was chosen, and a new command that needs no instrument must
    // return there too.
    switch (id) {
    case 1656:
        // The question is asked only for a connected instrument, because changing it closes the
        // connection. Any answer but OK leaves the instrument and its panels untouched.
        if (instrument->IsConnected() &&
            ZrMessageBox(this, QStringLiteral("仪器已运行，点击修改会关闭仪器，确定继续吗？"), QString(), MB_OKCANCEL) !=
                IDOK)
            return;
        // Run-time window: its panels learn that the instrument changes.
        if (CZrInstrumentRunTimeViewNew* view = GetActiveRunTimeView())
            view->SetDialogsModify();
        m_pTreeController->ModifyMachine2(instrument);
        break;
    case 1657:
        // Success is reported and the monitor refreshed; a failed connection gets no message at
        // this point.
        if (instrument->ConnectDevice()) {
            ZrMessageBox(this, QStringLiteral("连接仪器成功"));
            instrument->UpdateMonitor();
        }
        break;
    case 1658: {
        // The list is declared before the dialog and so outlives it. The instrument's start
        // commands change only when the dialog is accepted.
        std::vector<CmdParamConfig*> configs;
        instrument->GetCmdConfigs(configs);
        ZrDeviceAutoStartDlg dlg(configs, instrument->GetCmdParams(), this);
        if (dlg.DoModal() == IDOK)
            instrument->SetCmdParams(dlg.GetResult());
        break;
    }
    case 1659: {
        ZrTimedStartDlg dlg(instrument, this);
        dlg.DoModal();
        break;
    }
    case 1660:
        instrument->AutoStart();
        break;
    case 1661:
        instrument->ShutDown();
        break;
    case 1662:
        instrument->DisConnectDevice();
        // Refreshed after the disconnect so that the monitor reflects the new state rather than
        // the last connected one.
        instrument->UpdateMonitor();
        break;
    case 1671: {
        ZrExceptionViewDlg dlg(instrument, this);
        dlg.DoModal();
        break;
    }
    case 1663: {
        // The method is created before the dialog so that the dialog has something to edit. On OK
        // it is passed to the instrument with AddMed(); otherwise this code still owns it and
        // deletes it. Exactly one of the two must happen.
        ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
        ZrMethodDlg dlg(instrument, method, OPEN_NEW, this);
        if (dlg.DoModal() == IDOK) {
            instrument->AddMed(method);
            RefreshMethodLists(instrument);
        } else {
            delete method;
        }
        break;
    }
    case 1664: {
        ZrMethodOpenDlg dlg(instrument, OPEN_VIEW, this);
        dlg.DoModal();
        break;
    }
    case 1665: {
        ZrMethodOpenDlg dlg(instrument, OPEN_MODIFY, this);
        // A method can be deleted inside the dialog before it is cancelled, so the deletion flag
        // is tested as well as OK. Without it open sequence tables would go on offering the
        // deleted method.
        if (dlg.DoModal() == IDOK || dlg.IsDel())
            RefreshMethodLists(instrument);
        break;
    }
    case 1667:
    case 1668: {
        IC_SeqOpenDlg dlg(instrument, id == 1667 ? OPEN_VIEW : OPEN_MODIFY, this);
        dlg.DoModal();
        break;
    }
    case 1670:
        // Run-time window: the instrument's control window.
        if (CZrInstrumentRunTimeViewNew* view = GetActiveRunTimeView())
            view->ShowInstrumentProperty();
        break;
    default:
        break;
    }
}

// Run-time window commands.
CZrInstrumentRunTimeViewNew* CMainFrame::GetActiveRunTimeView() const
{
    // Stricter than GetActiveInstrument(): the active document must be an instrument document and
    // its first view the run-time view. Otherwise the result is null, and the callers then skip
    // their work.
    auto* doc = m_pDocs ? dynamic_cast<CZrInstrumentDoc*>(m_pDocs->GetActiveDoc()) : nullptr;
    return doc ? qobject_cast<CZrInstrumentRunTimeViewNew*>(doc->GetFirstView()) : nullptr;
}

void CMainFrame::OnBackgroundCmd(int id)
{
    CZrInstrumentRunTimeViewNew* view = GetActiveRunTimeView();
    // Opening needs the chart for the curves already shown, which the dialog receives as its
    // starting selection. The accepted choice replaces the whole set, and closing sets an empty
    // one.
    ZrCollectChartController* chart = view ? view->GetCollectController() : nullptr;
    if (chart == nullptr)
        return;
    if (id == ID_BACKGROUND_OPEN) {
        // Cancel keeps the curves shown.
        std::vector<IC_Chromatogram*> chosen;
        if (IC_ChromChooseDlg::GetChroms(chosen, chart->GetBackgroundChroms()))
            view->SetBackgroundChroms(chosen);
    } else if (id == ID_BACKGROUND_CLOSE) {
        view->SetBackgroundChroms({});
    }
}

// Maps a ribbon tab to the kind of window it works on. Null means that the tab has no such kind,
// or that the documents do not exist yet.
CZrMDITemplate* CMainFrame::TabTemplate(int tabId) const
{
    if (m_pDocs == nullptr)
        return nullptr;
    switch (tabId) {
    case ID_TAB_INSTRUMENT:
        return m_pDocs->GetInstrumentTemplate();
    case ID_TAB_RUN:
        return m_pDocs->GetSeqTemplate();
    case ID_TAB_PROCESS:
        return m_pDocs->GetProcessTemplate();
    case ID_TAB_CALIBRATE:
        return m_pDocs->GetCalibrateTemplate();
    case ID_TAB_REPORT:
        return m_pDocs->GetPrintTemplate();
    default:
        return nullptr;
    }
}

void CMainFrame::ActivateTabDoc(int tabId)
{
    // A null kind also covers missing documents, so the tests on it below guard each use of
    // m_pDocs.
    CZrMDITemplate* kind = TabTemplate(tabId);
    // A command that opened a window selects its tab afterwards: that window
    // stays in front.
    CZrICDoc* active = kind ? m_pDocs->GetActiveDoc() : nullptr;
    // If the active window already is of the tab's kind, nothing moves. With a process window in
    // front and the run tab selected, the first sequence window is activated; with the second of
    // two sequence windows in front, that one stays.
    if (kind && !(active && active->GetDocTemplate() == kind))
        m_pDocs->ActivateFirstDoc(kind);
}
// End of run-time window commands.

void CMainFrame::StartTask(ZrInstrument* instrument, IC_Seq* seq, IC_Task* task)
{
    // The current task is set before the run begins because the pause, resume and stop commands
    // and OnTaskException() all find the task through it. The digital output likewise follows the
    // sequence's mode before StartRun().
    seq->SetCurTask(task);
    instrument->SetDigitOut(seq->Mode);
    instrument->StartRun(task);
    // Tree and table are updated here directly, with the same calls that the WM_TASK_START handler
    // makes.
    m_pTreeController->StartSeq(seq);
    if (CZrSeqTaskReportView* view = m_pDocs->FindSeqTaskView(seq))
        if (CICTaskReportControler* table = view->GetTaskController())
            table->StartRun(task);
}

// Stops the run with the given end state, TASK_STOP for the user's command and TASK_EXCEPTION for
// a failure. The task may be null, and the instrument's running sequence is then the one marked as
// stopped in the tree.
void CMainFrame::StopTask(ZrInstrument* instrument, IC_Task* task, int state)
{
    if (instrument == nullptr)
        return;
    // The call may run later from the event loop, so the pointers are captured by value, and both
    // objects have to stay alive until then.
    AfterManualInject([instrument, task, state] { instrument->StopRun(task, state); });
    if (IC_Seq* seq = task ? task->GetSeq() : instrument->GetRunSeq())
        m_pTreeController->StopSeq(seq);
}

void CMainFrame::AfterManualInject(std::function<void()> fn)
{
    // Stopping a run waits for its run-state thread, which may be the one
    // waiting for the question's answer: answer it first.
    if (m_nManualInject == 0) {
        // With no question open the function runs at once, before AfterManualInject() returns.
        // Callers must therefore cope with both immediate and later execution.
        fn();
        return;
    }
    if (m_pManualInjectDlg)
        m_pManualInjectDlg->reject();
    // Rejecting does not end DoModal() on the spot; it returns once control is back in its event
    // loop. So the call is repeated from a zero timer: with one question open, the first pass
    // rejects it, the counter drops to 0, and a later pass runs the function. With the frame as
    // context the timer is dropped if the frame is destroyed, and the lambda is mutable so that
    // the function can be moved on.
    QTimer::singleShot(0, this, [this, fn = std::move(fn)]() mutable { AfterManualInject(std::move(fn)); });
}

LRESULT CMainFrame::OnManualInject(int mode, ZrSubDevice* perPump)
{
    // Declared before the dialog so that the resource switch is still in effect while the dialog
    // is built, shown and destroyed.
    ResourceChange change(QStringLiteral("ZrDeviceFamily.dll"));
    ZrVQ7PlusManualDlg dlg(mode, perPump, this);
    // The pointer and the counter are what AfterManualInject() uses to see and reject an open
    // question. Both are reset right after DoModal(), before the dialog goes out of scope, so the
    // pointer never refers to a destroyed dialog.
    m_pManualInjectDlg = &dlg;
    ++m_nManualInject;
    const int answer = dlg.DoModal();
    --m_nManualInject;
    m_pManualInjectDlg = nullptr;
    // Any result but OK counts as no, including a rejection by AfterManualInject() when the run is
    // being stopped.
    return answer == IDOK ? 1 : 0;
}

LRESULT CMainFrame::OnTaskEndEdit(IC_Task* task)
{
    IC_Seq* seq = task ? task->GetSeq() : nullptr;
    CZrSeqTaskReportView* view = seq && m_pDocs ? m_pDocs->FindSeqTaskView(seq) : nullptr;
    CICTaskReportControler* table = view ? view->GetTaskController() : nullptr;
    // Its row's editor open, or what it took still being taken (its reason
    // asked): the task waits for it either way.
    auto edited = [&] {
        // Evaluated anew at each call, once before the attempt to end the edit and once after it.
        // Without a table it is false, so a task whose sequence is not open is not held.
        CICTaskRecord* record = table ? table->GetRecord(task) : nullptr;
        return (record && table->GetEditReport() && table->GetEditReport()->GetEditRecord() == record) ||
               (table && table->IsEditPending(task));
    };
    if (!edited()) {
        // The row is no longer being edited, so the held mark goes and a later edit of this task
        // gets its own attempt.
        m_editHeldTasks.erase(task);
        return 0;
    }
    // One attempt is made per edit. While the mark stands, repeated questions about this task are
    // answered as held without ending the editor again, so the user does not get the refusal box
    // each time.
    if (m_editHeldTasks.count(task))
        return kTaskEditHeld;
    // Taken: stored with its reason, and the task runs with it; refused:
    // the box, the editor open again with the text, and the task waits.
    QPointer<CZrSeqTaskReportView> alive(view);
    // The view must be tested before edited() is called again, because ending an edit can show a
    // box during which the window may close, and the table would go with it. If EndAll() succeeds
    // and the view is gone or the row is free, the task may run. If EndAll() fails or the row is
    // still being edited, the task is held.
    if (ZrCellEdits::EndAll(view) && !(alive && edited()))
        return 0;
    m_editHeldTasks.insert(task);
    return kTaskEditHeld;
}

LRESULT CMainFrame::OnTaskException(IC_Seq* seq, int code)
{
    if (seq == nullptr || code == kCodeManualCancelled)
        return 0;
    ZrInstrument* instrument = seq->GetInstrument();
    CZrSeqTaskReportView* view = m_pDocs->FindSeqTaskView(seq);
    CICTaskReportControler* table = view ? view->GetTaskController() : nullptr;
    IC_Task* cur = seq->GetCurTask();
    // The message may come late: the failed task is the current one only
    // while it still carries the code.
    if (cur == nullptr || cur->m_runState != code) {
        if (table && cur)
            table->UpdateRunState(cur);
        return 0;
    }
    // An empty vial ends its own task but not the sequence if another task is waiting, so
    // StopTask() is bypassed. When none is left, control falls through and the run is stopped like
    // any other failure.
    if (code == kCodeEmptyVial) {
        if (table)
            table->StopRun(cur);
        // The sequence thread goes on to the next waiting task by itself.
        if (IC_Task* next = seq->GetNextStartTask(cur)) {
            // The next task's row is refreshed here because its state may have changed as the
            // sequence moved on.
            if (table)
                table->UpdateRunState(next);
            return 0;
        }
    }
    // Whichever window is open, the failed task is stopped.
    StopTask(instrument, cur, TASK_EXCEPTION);
    if (table)
        table->StopRun(cur);
    return 0;
}

void CMainFrame::RefreshMethodLists(ZrInstrument* instrument)
{
    std::vector<CZrSeqTaskReportView*> views;
    m_pDocs->GetSeqTaskViews(instrument, views);
    for (CZrSeqTaskReportView* view : views)
        if (CICTaskReportControler* table = view->GetTaskController()) {
            // The column's choices are renewed before Check() runs, so the rows are checked
            // against the current methods. The order matters after a method has been deleted.
            table->UpdateCmbMedNo(kMethodColumn);
            table->Check();
        }
}

void CMainFrame::CloseInstrumentWindows(ZrInstrument* instrument)
{
    // The list is complete before the first window closes, so the changes that closing makes to
    // the MDI area do not disturb the loop.
    for (CZrICDoc* doc : InstrumentDocs(m_pMdiClient, instrument))
        doc->OnCloseDocument();
}
