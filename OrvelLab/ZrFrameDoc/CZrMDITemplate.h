#pragma once
// One kind of MDI window: makes a document for an object, the window and
// the window's first view, and keeps the open documents of the kind.
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class CZrICDoc;
class CZrView;
class IC_Object;

class CZrMDITemplate {
public:
    using DocFactory = std::function<CZrICDoc*()>;
    using ViewFactory = std::function<CZrView*(CZrICDoc*)>;

    CZrMDITemplate(int resource, QMdiArea* client, DocFactory doc, ViewFactory view);
    ~CZrMDITemplate();
    CZrMDITemplate(const CZrMDITemplate&) = delete;
    CZrMDITemplate& operator=(const CZrMDITemplate&) = delete;

    // A new document and window for the object; null when it could not
    // be opened.
    CZrICDoc* OpenDocumentFile(IC_Object* object, bool visible = true);
    int GetResource() const { return m_nResource; }
    const std::vector<CZrICDoc*>& GetDocuments() const { return m_docs; }
    CZrICDoc* GetFirstDoc() const { return m_docs.empty() ? nullptr : m_docs.front(); }

private:
    friend class CZrICDoc;
    // The document's last window has closed: the document goes.
    void RemoveDocument(CZrICDoc* doc);

    int m_nResource;
    QPointer<QMdiArea> m_pClient;
    DocFactory m_docFactory;
    ViewFactory m_viewFactory;
    std::vector<CZrICDoc*> m_docs;  // owned
};
