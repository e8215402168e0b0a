/*
 * Lists the current project's sequences for one instrument in a read-only grid and lets a double
 * click choose one. The list is collected once, while the dialog is constructed, and the
 * controller turns it into rows. The double click reaches the dialog through a callback that ends
 * it with OK; the caller then asks GetSeq, while the dialog still exists, for the focused row.
 */
#include "ZrCDS/ProjectView/ZrSeqQueueAddDlg.h"

#include <QResizeEvent>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrUI/Report/CEditReport.h"

// The cells are filled once here and do not follow later state changes. An instrument that is not
// found gives a blank first cell; seq itself must not be null.
IC_SeqRecord::IC_SeqRecord(IC_Seq* seq) : m_pSeq(seq)
{
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid);
    AddItem(new CXTPReportRecordItemText(instrument ? QString::fromStdString(instrument->m_name) : QString()));
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(seq->m_name)));
    IC_Task* task = seq->GetCurTask();
    const bool running = task && task->IsRunning();
    AddItem(new CXTPReportRecordItemText(running ? QStringLiteral("正在运行") : QStringLiteral("准备")));
}

bool IC_SeqReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"仪器名称", "序列名称", "状态"};
    for (int i = 0; i < 3; ++i)
        CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0));
    AllowEdit(false);
    return true;
}

bool IC_SeqReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    for (IC_Seq* seq : m_seqs)
        m_pReport->AddRecord(new IC_SeqRecord(seq));
    return true;
}

void IC_SeqReportController::OnLButtonDblClk(UINT, QPoint)
{
    if (m_onDblClk)
        m_onDblClk();
}

// Static because the constructor calls it while its members are still being initialised. Without a
// project or an instrument the list stays empty.
std::vector<IC_Seq*> ZrSeqQueueAddDlg::SeqsOf(ZrInstrument* instrument)
{
    std::vector<IC_Seq*> seqs;
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project && instrument)
        project->GetSeqsByInstrument(instrument->m_guid, seqs);
    return seqs;
}

ZrSeqQueueAddDlg::ZrSeqQueueAddDlg(ZrInstrument* instrument, QWidget* parent)
    : ZrDialog(120, parent), m_pInstrument(instrument), m_controller(SeqsOf(instrument))
{
    setWindowTitle(QStringLiteral("双击打开要添加的序列"));
    resize(DluSize(260, 160));
}

ZrSeqQueueAddDlg::~ZrSeqQueueAddDlg()
{
    m_pane.SetController(nullptr);
    m_pane.m_report.ResetContent();
}

BOOL ZrSeqQueueAddDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pane.SetController(&m_controller);
    m_pane.CreatePaneWnd(rect(), this);
    m_pane.setObjectName(QStringLiteral("1059"));
    m_controller.m_onDblClk = [this] { OnOK(); };
    return TRUE;
}

void ZrSeqQueueAddDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    // A resize can arrive before OnInitDialog has put the pane into this dialog; until then it is
    // left alone.
    if (m_pane.parentWidget() == this)
        m_pane.setGeometry(rect());
}

IC_Seq* ZrSeqQueueAddDlg::GetSeq()
{
    // With no focused row the cast yields null, and so does the result.
    auto* record = dynamic_cast<IC_SeqRecord*>(m_controller.GetFocusRecord());
    return record ? record->m_pSeq : nullptr;
}
