// The main frame's part of the document windows: the run-mode box and the
// run-state labels that follow the active sequence window.
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"

namespace {

// The task view of the active MDI window, or null.
CZrSeqTaskReportView* ActiveTaskView(QMdiArea* client)
{
    // currentSubWindow() keeps its answer while another application is in front, where
    // activeSubWindow() would give null; the timer's labels therefore go on following the window.
    auto* frame = client ? qobject_cast<CChildFrame*>(client->currentSubWindow()) : nullptr;
    return frame ? qobject_cast<CZrSeqTaskReportView*>(frame->widget()) : nullptr;
}

}  // namespace

void CMainFrame::SetModeBoxFromActiveSeq()
{
    CZrSeqTaskReportView* view = ActiveTaskView(m_pMdiClient);
    IC_Seq* seq = view ? view->GetSeq() : nullptr;
    auto* mode = m_pRibbon ? qobject_cast<QComboBox*>(m_pRibbon->GetControl(ID_TAB_RUN, 13, 1)) : nullptr;
    // SEQ_ACTIVE selects entry 0 and every other mode entry 1. Without a sequence the box keeps
    // its entry.
    if (seq && mode)
        mode->setCurrentIndex(seq->Mode == IC_Seq::SEQ_ACTIVE ? 0 : 1);
}

void CMainFrame::OnTimer()
{
    CZrSeqTaskReportView* view = ActiveTaskView(m_pMdiClient);
    if (view == nullptr || m_pRibbon == nullptr)
        return;
    IC_Seq* seq = view->GetSeq();
    CZrICSeqDoc* doc = view->GetSeqDoc();
    ZrInstrument* instrument = doc ? doc->GetInstrument() : nullptr;
    // While the instrument runs, the labels show the sequence it is running, even if the window
    // holds another one. That sequence can be null, hence the test after this.
    if (instrument && instrument->IsRunning())
        seq = instrument->GetRunSeq();
    if (seq == nullptr)
        return;
    auto label = [this](int position, const std::wstring& text) {
        // A position without a label is passed over silently.
        if (auto* shown = qobject_cast<QLabel*>(m_pRibbon->GetControl(ID_TAB_RUN, 14, position)))
            shown->setText(QString::fromStdWString(text));
    };
    label(1, seq->GetStateInfo());
    std::wstring vial = L"--";
    std::wstring remaining = L"--";
    // Labels 3 and 5 are written only when this returns true; the dashes stand for a value it
    // leaves unfilled.
    if (seq->GetRunInfo(vial, remaining)) {
        label(3, vial);
        label(5, remaining);
    }
}

void CMainFrame::RecheckTaskTables(ZrInstrument* instrument)
{
    if (instrument == nullptr)
        return;
    std::vector<CZrSeqTaskReportView*> views;
    m_pDocs->GetSeqTaskViews(instrument, views);
    // A view may have no task table yet, so each is tested before the check.
    for (CZrSeqTaskReportView* view : views)
        if (CICTaskReportControler* table = view->GetTaskController())
            table->Check();
}
