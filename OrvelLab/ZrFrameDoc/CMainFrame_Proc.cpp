// The main frame's part of the processing window: the chromatogram list
// pane, the commands of the processing tab and the chart display commands,
// and the messages the processing panes post to the main window.
#include <algorithm>

#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/IC_SSTChooseDlg.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ProcessView/ZrNoiseDriftMessages.h"
#include "ZrCDS/ProcessView/ZrProcessNoiseDriftWnd.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Connects the main window to the processing windows. InitProcessing fills the chromatogram pane
// and sets the message handlers, and these lead to the same open functions as the ribbon commands.
// OpenChromProcess shows one chromatogram and OpenChromOverlap several, both loading details first
// and then checking which chromatogram the document really holds. OnProcessCmd tests
// IsProcessCmdEnabled, then acts on the active processing window or, for the two full-scale
// commands, on a live chart. A document's overlay is its flag and list together, changed before
// its views are updated.
bool CanOperate(ZrModuleType module, ZrRoleRightType right)
{
    return ZrUserRight::IsCanOperate(module, right);
}

}  // namespace

void CMainFrame::InitProcessing()
{
    // The chromatogram list of the current project.
    if (QDockWidget* dock = GetPane(ID_PANE_CHROM)) {
        // Kept before the new pane goes in, because dock->widget() would then return the new one.
        // The old widget is deleted last, when the dock no longer uses it.
        QWidget* stand = dock->widget();
        m_pChromPane = new ZrChromPane;
        m_pChromPane->setObjectName(QStringLiteral("ChromPaneWnd"));
        m_pChromPane->CreatePaneWnd(QRect(0, 0, 300, 600), dock);
        m_pChromPane->SetCBChoose([this](IC_Chromatogram* chrom) {
            // The calibration window reads the chosen chromatogram's peaks.
            if (chrom && GetActiveCalibrateDoc())
                chrom->InitData();
        });
        m_pChromPane->SetCBDblClk([this](IC_Chromatogram* chrom) { OpenChromProcess(chrom); });
        m_pChromPane->SetCBBatchSST([this](std::vector<IC_Chromatogram*>& chroms) { CreateSST(chroms); });
        m_pChromPane->SetCBBatchOverLap([this](std::vector<IC_Chromatogram*>& chroms) { OpenChromOverlap(chroms); });
        m_pChromPane->SetCBSetTitle([dock](QString& project) {
            // A project called A gives the title 谱图列表[项目:A]; an empty name gives the bare title.
            dock->setWindowTitle(project.isEmpty() ? QStringLiteral("谱图列表")
                                                   : QStringLiteral("谱图列表[项目:%1]").arg(project));
        });
        // Set after the callbacks, so they are in place should filling the list call them.
        m_pChromPane->SetCurProject(ZrProjectMgr::GetInstance().GetCurProject());
        dock->setWidget(m_pChromPane);
        delete stand;
    }

    ZrWndBinding* wnd = ZrWndBinding::Of(this);
    // The frame is passed as a function, so each message finds the processing window active when
    // it arrives, not the one at start-up.
    BindProcessPaneMessages(wnd, [this] { return GetActiveProcessFrame(); });
    BindIntegralPickMessages(wnd, [this] { return GetActiveProcessFrame(); });
    wnd->SetHandler(WM_OPEN_CHROM_PROCESS, [this](WPARAM w, LPARAM) -> LRESULT {
        // The message carries a bare pointer, so the chromatogram must still exist when the
        // message is handled. Unlike OpenChromProcess, this neither loads details nor changes the
        // ribbon tab.
        if (auto* chrom = reinterpret_cast<IC_Chromatogram*>(w))
            m_pDocs->ShowChromProcess(chrom);
        return 0;
    });
    wnd->SetHandler(WM_CHROM_FINISHED, [this](WPARAM, LPARAM) -> LRESULT {
        if (m_pChromPane)
            m_pChromPane->AddNewChroms();
        // The sequence windows name the chromatogram beside its task.
        std::vector<IC_Seq*> seqs;
        // Without a current project the list stays empty and the loop below does nothing.
        if (ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject())
            project->GetSeqs(seqs);
        // Only sequences with an open window and a task table are updated.
        for (IC_Seq* seq : seqs)
            if (CZrSeqTaskReportView* view = m_pDocs->FindSeqTaskView(seq))
                if (CICTaskReportControler* table = view->GetTaskController())
                    table->UpdateChromNames();
        return 0;
    });
    wnd->SetHandler(WM_CHART_CURSOR, [this](WPARAM w, LPARAM l) -> LRESULT {
        OnChartCursor(w, l);
        return 0;
    });
    wnd->SetHandler(WM_SST_SHOW_CHROM, [this](WPARAM w, LPARAM) -> LRESULT {
        OnSSTShowChrom(w);
        return 0;
    });
    wnd->SetHandler(WM_TASK_OPEN_CHROM, [this](WPARAM w, LPARAM) -> LRESULT {
        OnTaskOpenChrom(w);
        return 0;
    });
}

CZrSplitChildFrame_Process* CMainFrame::GetActiveProcessFrame() const
{
    // Null both with no window open and with another kind of window active; the enabling rules
    // tell these two cases apart themselves.
    auto* frame = m_pMdiClient ? qobject_cast<CChildFrame*>(m_pMdiClient->currentSubWindow()) : nullptr;
    return frame ? qobject_cast<CZrSplitChildFrame_Process*>(frame->widget()) : nullptr;
}

void CMainFrame::OpenChromProcess(IC_Chromatogram* chrom)
{
    // When the details cannot be loaded, nothing is opened and the tab stays as it is.
    if (!LoadChromToProcess(chrom, this))
        return;
    CZrChromProcessDoc* doc = m_pDocs->ShowChromProcess(chrom);
    // The document can still hold another chromatogram when unsaved changes were kept. Its overlay
    // is then left alone; otherwise a leftover overlay is removed so that the chromatogram stands
    // by itself.
    if (doc && doc->GetChrom() == chrom && doc->m_bOverlap) {
        doc->m_bOverlap = false;
        doc->m_overlap.clear();
        doc->UpdateAllViews(nullptr);
    }
    SelectRibbonTab(ID_TAB_PROCESS);
}

void CMainFrame::OpenChromOverlap(const std::vector<IC_Chromatogram*>& chosen)
{
    // One whose details cannot be read is named and left out.
    std::vector<IC_Chromatogram*> chroms;
    for (IC_Chromatogram* chrom : chosen)
        if (LoadChromToProcess(chrom, this))
            chroms.push_back(chrom);
    // Reached when every chosen chromatogram failed to load; the window and tab stay as they are.
    if (chroms.empty())
        return;
    // The active processing window keeps its chromatogram in front when it
    // is one of them.
    IC_Chromatogram* lead = chroms.front();
    if (CZrChromProcessDoc* active = m_pDocs->GetActiveProcessDoc())
        if (std::find(chroms.begin(), chroms.end(), active->GetChrom()) != chroms.end())
            lead = active->GetChrom();
    CZrChromProcessDoc* doc = m_pDocs->ShowChromProcess(lead);
    // Kept unsaved changes leave the window on its own chromatogram.
    if (doc && doc->GetChrom() == lead) {
        // The list includes the lead itself, not just the others.
        doc->m_overlap = chroms;
        doc->m_bOverlap = true;
        doc->UpdateAllViews(nullptr);
    }
    SelectRibbonTab(ID_TAB_PROCESS);
}

void CMainFrame::CreateSST(const std::vector<IC_Chromatogram*>& chroms)
{
    std::vector<IC_Chromatogram*> usable;
    ZrSST::GetSSTChrom(chroms, usable);
    // Tested before the name is asked for, so the user does not name a test that cannot be made.
    if (usable.empty()) {
        ZrMessageBox(this, QStringLiteral("选择谱图，尚未进行校准运算，不可进行SST运算"));
        return;
    }
    QString name;
    {
        ResourceChange res(QStringLiteral("ZrCDS.dll"));
        ZrSSTName_Dlg dlg(this);
        if (dlg.DoModal() != IDOK)
            return;
        name = dlg.m_strName;
    }
    // Owned by this function until AddSST takes it below; the path that ends with no chromatograms
    // has to delete it.
    auto* sst = new ZrSST;
    sst->m_name = name.toStdString();
    // A chromatogram whose row refused the test stays out of it.
    QString refused;
    for (IC_Chromatogram* chrom : usable) {
        // Looked up before SetSSTGuid, so a chromatogram whose calibration is not found is skipped
        // without being changed.
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(chrom->GetCalibrateGuid());
        if (cal == nullptr)
            continue;
        // Stored in the chromatogram first and added to the test only on success, so the test
        // lists no chromatogram that refused it.
        if (!chrom->SetSSTGuid(sst->m_guid)) {
            refused += QStringLiteral("\n") + QString::fromStdString(chrom->m_name);
            continue;
        }
        sst->AddChrom(chrom->m_guid, cal->m_guid);
    }
    if (!refused.isEmpty())
        ZrMessageBox(this, QStringLiteral("以下谱图SST保存失败：") + refused, QString(), MB_OK | MB_ICONERROR);
    // With three usable, one lacking its calibration and two refusing the test, nothing was added:
    // the refusals are reported and the test is dropped.
    if (sst->GetChromCalibrate().empty()) {
        delete sst;
        return;
    }
    // Runs once the chromatograms are in, and before the manager and the windows get the test.
    sst->Init();
    ZrSSTManager::GetInstance()->AddSST(sst);
    // Takes the same way as the posted message, so a new test is shown just as one picked later.
    OnSSTShowChrom(reinterpret_cast<WPARAM>(sst));
    // Recorded last, so a cancelled or dropped test leaves no entry.
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, sst, "创建SST‘" + sst->m_name + "’", "", "", "");
}

void CMainFrame::OnTaskOpenChrom(WPARAM wParam)
{
    IC_Chromatogram* chosen = ChooseTaskChrom(reinterpret_cast<IC_Task*>(wParam), this);
    // Without a chosen chromatogram, neither the processing window nor the pane changes.
    if (chosen == nullptr)
        return;
    OpenChromProcess(chosen);
    if (m_pChromPane)
        m_pChromPane->OpenChrom(chosen);
}

void CMainFrame::OnChartCursor(WPARAM wParam, LPARAM lParam)
{
    ShowChartReadout(m_pReadout, wParam, lParam, GetActiveProcessFrame());
}

void CMainFrame::OnSSTShowChrom(WPARAM wParam)
{
    auto* sst = reinterpret_cast<ZrSST*>(wParam);
    // With no MDI window open, a test is not shown at all.
    if (sst == nullptr || m_pMdiClient->currentSubWindow() == nullptr)
        return;
    std::vector<std::string> guids;
    for (const auto& [guid, calibrate] : sst->GetChromCalibrate())
        guids.push_back(guid);
    if (CZrChromProcessDoc* doc = m_pDocs->GetActiveProcessDoc()) {
        IC_Chromatogram* shown = doc->GetChrom();
        // If the active window already shows a chromatogram of the test, it is only redrawn. For a
        // test of A and B with B in front, B stays and A is not opened.
        if (shown && std::find(guids.begin(), guids.end(), shown->m_guid) != guids.end()) {
            doc->UpdateAllViews(nullptr);
            return;
        }
    }
    if (guids.empty())
        return;
    // Opened as every other open: one whose details cannot be read is named
    // and nothing opens.
    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(guids.front(), false);
    if (LoadChromToProcess(chrom, this))
        m_pDocs->ShowChromProcess(chrom);
}

bool CMainFrame::IsProcessCmdEnabled(int id) const
{
    switch (id) {
    case ID_PROCESS_OPEN:
    case ID_PROCESS_OPEN_SST:
        return CanOperate(MODULE_CHROM, RIGHT_VIEW);
    case ID_FULL_TIME:
    case ID_FULL_RANGE:
        // Answered before the range and window tests below, because these two also work on the
        // live chart of an instrument window, which the later test would turn away.
        return GetActiveProcessFrame() != nullptr || GetActiveRunTimeView() != nullptr;
    default:
        break;
    }
    if (id < ID_PROCESS_SAVE || id > ID_PROCESS_SUMMARY_PDF)
        return false;
    // Another kind of window disables them; with none open they stay on.
    if (m_pMdiClient->currentSubWindow() != nullptr && GetActiveProcessFrame() == nullptr)
        return false;
    // Saving and the processing operations change the chromatogram, so they need the right to
    // modify it.
    if (id == ID_PROCESS_SAVE || (id >= ID_PROCESS_OP_FIRST && id <= ID_PROCESS_OP_LAST))
        return CanOperate(MODULE_CHROM, RIGHT_MODIFY);
    if (id == ID_PROCESS_PRINT || id == ID_PROCESS_SUMMARY_PDF)
        return CanOperate(MODULE_PRINT, RIGHT_EXECUTE);
    // The label commands only change the display and need no right; any id left over in the range
    // is disabled.
    return id >= ID_LABEL_NAME && id <= ID_LABEL_LEGEND;
}

bool CMainFrame::IsProcessCmdChecked(int id) const
{
    CZrSplitChildFrame_Process* frame = GetActiveProcessFrame();
    // Without a processing window no label command is checked.
    return frame && frame->GetChartView()->IsLabelChecked(id);
}

void CMainFrame::OnProcessCmd(int id)
{
    // Tested again here, so a command arriving by another way than its control meets the same
    // rules.
    if (!IsProcessCmdEnabled(id))
        return;
    CZrSplitChildFrame_Process* frame = GetActiveProcessFrame();
    CZrChromProcessView* view = frame ? frame->GetChartView() : nullptr;
    auto* doc = view ? view->GetProcessDoc() : nullptr;
    // The two open commands come first and return, since they need no processing window; the rest
    // of the function depends on one.
    switch (id) {
    case ID_PROCESS_OPEN: {
        std::vector<IC_Chromatogram*> preset;
        // The chooser starts from what the window shows: the whole overlay, the single
        // chromatogram, or nothing without a window.
        if (doc && doc->m_bOverlap)
            preset = doc->m_overlap;
        else if (doc && doc->GetChrom())
            preset.push_back(doc->GetChrom());
        std::vector<IC_Chromatogram*> chosen;
        bool overlay = false;
        if (!IC_ChromProcessChooseDlg::GetChroms(chosen, preset, overlay) || chosen.empty())
            return;
        // Without overlay only the first chosen chromatogram is opened, even if several were
        // picked.
        if (overlay)
            OpenChromOverlap(chosen);
        else
            OpenChromProcess(chosen.front());
        return;
    }
    case ID_PROCESS_OPEN_SST: {
        ZrSST* sst = nullptr;
        {
            ResourceChange res(QStringLiteral("ZrCDS.dll"));
            IC_SSTChooseDlg dlg;
            if (dlg.DoModal() != IDOK)
                return;
            sst = dlg.GetSelSST();
        }
        // Does nothing when no test was selected or when the test has no chromatogram to offer.
        if (IC_Chromatogram* chrom = sst ? sst->GetCanUseChrom() : nullptr)
            OpenChromProcess(chrom);
        return;
    }
    default:
        break;
    }
    if (view == nullptr) {
        // Without a processing window the display commands act on the live
        // chart of an active instrument window.
        CZrInstrumentRunTimeViewNew* runTime = GetActiveRunTimeView();
        ZrCollectChartController* live = runTime ? runTime->GetCollectController() : nullptr;
        // Other ids end here without effect: saving, for one, stays enabled with no window open,
        // but has nothing to act on.
        if (live && id == ID_FULL_TIME)
            live->SetFullScreenX();
        else if (live && id == ID_FULL_RANGE)
            live->SetFullScreenY();
        return;
    }
    if (id == ID_FULL_TIME) {
        view->GetChart()->SetFullScreenX();
    } else if (id == ID_FULL_RANGE) {
        view->FullScaleRange();
    } else if (id == ID_PROCESS_SAVE) {
        doc->DoFileSave();
    } else if (id >= ID_PROCESS_OP_FIRST && id <= ID_PROCESS_OP_LAST) {
        // Subtracting one less than the first id makes the operations count from 1:
        // ID_PROCESS_OP_FIRST gives 1 and the id after it 2.
        ZrProcessCmd* cmd =
            ZrProcessCmdFactory::CreateCmd(view->GetChart(), static_cast<ChromOpType>(id - (ID_PROCESS_OP_FIRST - 1)));
        if (cmd == nullptr)
            return;
        // The view gets the command before Do(), so it already knows the current command while
        // that command starts.
        view->SetCurrentCommand(cmd);
        cmd->Do();
    } else if (id >= ID_LABEL_NAME && id <= ID_LABEL_LEGEND) {
        view->OnLabelCommand(id);
        // Makes the current window the active one again after the label command.
        m_pMdiClient->setActiveSubWindow(m_pMdiClient->currentSubWindow());
    } else if (id == ID_PROCESS_PRINT) {
        PrintChrom(doc->GetChrom());
    } else if (id == ID_PROCESS_SUMMARY_PDF) {
        // The tabs, the summary window and its controller may each be absent; the export runs only
        // when all three exist.
        ZrProcessSummaryWnd* summary = frame->GetTabView()->GetTabs() ? frame->GetTabView()->GetTabs()->GetSummary() : nullptr;
        if (summary && summary->GetSummaryController())
            summary->GetSummaryController()->SummaryExport();
    }
}
