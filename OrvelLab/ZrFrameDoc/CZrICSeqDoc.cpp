/*
 * Backs the sequence window with a document holding a sequence and its instrument, and a view
 * whose grid lists the sequence's tasks. The general report view owns the grid and a controller
 * obtained from a virtual call; the task view supplies that controller and points it at the
 * document's current sequence on each update.
 */
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"

#include <QResizeEvent>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"

CZrICSeqDoc::CZrICSeqDoc(IC_TreeInstrumentController* tree) : m_pTree(tree) {}

CZrICSeqDoc::~CZrICSeqDoc()
{
    if (m_pTree)
        m_pTree->ClearCurSeq();
}

bool CZrICSeqDoc::OnOpenDocument(IC_Object* object)
{
    CZrICDoc::OnOpenDocument(object);
    // Without a sequence the instrument stays as it was.
    if (IC_Seq* seq = GetSeq())
        m_pInstrument = seq->GetInstrument();
    return true;
}

void CZrICSeqDoc::UpdateTitle()
{
    QString title;
    if (m_pInstrument)
        title = QString::fromStdWString(m_pInstrument->GetName());
    title += QLatin1Char('-');
    IC_Seq* seq = GetSeq();
    title += seq ? QString::fromStdWString(seq->GetName()) : QStringLiteral("无序列");
    SetTitle(title);
}

IC_Seq* CZrICSeqDoc::GetSeq() const
{
    return dynamic_cast<IC_Seq*>(m_pObject);
}

void CZrICSeqDoc::SetSeq(IC_Seq* seq, ZrInstrument* instrument)
{
    // The instrument is set first because SetObject retitles the window, and the title reads it.
    m_pInstrument = instrument;
    SetObject(seq);
}

CZrReportView::CZrReportView(CZrICDoc* doc) : CZrView(doc) {}

CZrReportView::~CZrReportView()
{
    // The grid lets go of its controller before the controller goes.
    m_pane.SetController(nullptr);
}

void CZrReportView::OnInitialUpdate()
{
    CZrView::OnInitialUpdate();
    // Called here and not in the constructor, where a virtual call would not reach the derived
    // class. The base call above updates before a controller exists, which OnUpdate passes over.
    m_pController.reset(CreateController());
    m_pane.SetController(m_pController.get());
    m_pane.CreatePaneWnd(rect(), this);
}

void CZrReportView::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    // A resize can come before OnInitialUpdate has put the grid into this window.
    if (m_pane.parentWidget() == this)
        m_pane.setGeometry(0, 0, e->size().width(), e->size().height());
}

CZrSeqTaskReportView::CZrSeqTaskReportView(CZrICSeqDoc* doc) : CZrReportView(doc) {}

CEditReportController* CZrSeqTaskReportView::CreateController()
{
    return new CICTaskReportControler(GetSeq());
}

void CZrSeqTaskReportView::OnInitialUpdate()
{
    CZrReportView::OnInitialUpdate();
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->SetModeBoxFromActiveSeq();
}

void CZrSeqTaskReportView::OnUpdate(CZrView*)
{
    CICTaskReportControler* table = GetTaskController();
    if (table == nullptr || m_pane.parentWidget() != this)
        return;
    table->SetSeq(GetSeq());
    table->ReFreshReport();
}

CZrICSeqDoc* CZrSeqTaskReportView::GetSeqDoc() const
{
    return qobject_cast<CZrICSeqDoc*>(GetDocument());
}

IC_Seq* CZrSeqTaskReportView::GetSeq() const
{
    CZrICSeqDoc* doc = GetSeqDoc();
    return doc ? doc->GetSeq() : nullptr;
}

CICTaskReportControler* CZrSeqTaskReportView::GetTaskController() const
{
    // Unchecked, which holds because CreateController makes exactly this type.
    return static_cast<CICTaskReportControler*>(m_pController.get());
}
