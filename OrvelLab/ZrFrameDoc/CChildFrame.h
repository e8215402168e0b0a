#pragma once
// The MDI window of one document view: titled by its document, shown
// maximised as the first window of the client, and closed only when the
// cell editors left open in it are ended, the document allows it and, for
// its last window, the user kept or discarded the changes.
#include <QMdiSubWindow>
#include <QPointer>

class CZrICDoc;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(CZrICDoc* doc);
    ~CChildFrame() override;

    CZrICDoc* GetDocument() const { return m_pDocument; }
    // Closes without asking the document (the document closes).
    void CloseFrame();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QPointer<CZrICDoc> m_pDocument;
    bool m_bForce = false;
};
