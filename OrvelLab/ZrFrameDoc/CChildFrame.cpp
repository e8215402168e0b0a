#include "OrvelLab/ZrFrameDoc/CChildFrame.h"

#include <QCloseEvent>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"

CChildFrame::CChildFrame(CZrICDoc* doc) : m_pDocument(doc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (doc) {
        doc->m_frames.push_back(this);
        setWindowTitle(doc->GetTitle());
        connect(doc, &CZrICDoc::TitleChanged, this, &QWidget::setWindowTitle);
    }
}

CChildFrame::~CChildFrame()
{
    // Destroyed with the client while its document still lives.
    if (m_pDocument)
        m_pDocument->RemoveFrame(this);
}

void CChildFrame::CloseFrame()
{
    m_bForce = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* e)
{
    CZrICDoc* doc = m_pDocument;
    if (doc && !m_bForce) {
        // A value left typed in the window is taken first, so the question
        // about the changes covers it; refused, the window stays.
        if (!ZrCellEdits::EndAll(this) || !doc->IsCanClose() ||
            (doc->GetFrames().size() == 1 && !doc->SaveModified())) {
            e->ignore();
            return;
        }
    }
    QMdiSubWindow::closeEvent(e);
    if (!e->isAccepted()) {
        m_bForce = false;
        return;
    }
    if (doc) {
        m_pDocument = nullptr;
        disconnect(doc, nullptr, this, nullptr);
        doc->RemoveFrame(this);
    }
}
