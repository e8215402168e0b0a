/*
 * Opens document windows of one kind and owns their documents. OpenDocumentFile runs a fixed
 * order: document, object, title, view, frame, first update, display; a failure before the frame
 * deletes the document again.
 */
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"

#include <algorithm>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"

CZrMDITemplate::CZrMDITemplate(int resource, QMdiArea* client, DocFactory doc, ViewFactory view)
    : m_nResource(resource), m_pClient(client), m_docFactory(std::move(doc)), m_viewFactory(std::move(view))
{
}

CZrMDITemplate::~CZrMDITemplate()
{
    // Windows still open lose their document; they go with the client.
    const std::vector<CZrICDoc*> docs = std::move(m_docs);
    for (CZrICDoc* doc : docs) {
        // The link is cleared before the delete, so the dying document has no template to call
        // back.
        doc->m_pTemplate = nullptr;
        delete doc;
    }
}

CZrICDoc* CZrMDITemplate::OpenDocumentFile(IC_Object* object, bool visible)
{
    if (m_pClient == nullptr)
        return nullptr;
    CZrICDoc* doc = m_docFactory ? m_docFactory() : nullptr;
    if (doc == nullptr)
        return nullptr;
    doc->m_pTemplate = this;
    m_docs.push_back(doc);
    if (!doc->OnOpenDocument(object)) {
        RemoveDocument(doc);
        return nullptr;
    }
    doc->UpdateTitle();
    CZrView* view = m_viewFactory ? m_viewFactory(doc) : nullptr;
    if (view == nullptr) {
        RemoveDocument(doc);
        return nullptr;
    }
    auto* frame = new CChildFrame(doc);
    frame->setWidget(view);
    // Asked before addSubWindow, after which the list is no longer empty.
    const bool first = m_pClient->subWindowList().isEmpty();
    m_pClient->addSubWindow(frame);
    // The view is filled once it sits in its window and before that window is shown.
    view->OnInitialUpdate();
    if (visible) {
        // The first window of the client fills it.
        if (first)
            frame->showMaximized();
        else
            frame->show();
        m_pClient->setActiveSubWindow(frame);
    }
    return doc;
}

void CZrMDITemplate::RemoveDocument(CZrICDoc* doc)
{
    auto found = std::find(m_docs.begin(), m_docs.end(), doc);
    // An unlisted document is left alone, so a second call for the same one does nothing.
    if (found == m_docs.end())
        return;
    m_docs.erase(found);
    doc->m_pTemplate = nullptr;
    delete doc;
}
