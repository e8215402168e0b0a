#pragma once
// Base of the workstation's documents and views. A document is opened for
// one stored object of the data system (never a file): it keeps the object,
// takes its title from it, shows a change with " *" in the title and asks
// before its last window closes. A view is one window's content over its
// document.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class CChildFrame;
class CZrMDITemplate;
class QKeySequence;
class QShortcut;
class CZrView;
class IC_Object;

class CZrICDoc : public QObject {
    Q_OBJECT
public:
    CZrICDoc();
    ~CZrICDoc() override;

    // Sets the title from the object; nothing here.
    virtual void UpdateTitle() {}
    // Asked before a window of the document closes.
    virtual bool IsCanClose() { return true; }
    // Keeps the object (also none), retitles and updates every view.
    virtual void SetObject(IC_Object* object);
    // Marks the document changed; the title gets one " *".
    virtual void SetModified();
    // Called when the user declines to keep the changes.
    virtual void DiscardChanges() {}
    // Keeps the changes; false when they could not be kept. Nothing is
    // stored here, the mark is cleared.
    virtual bool DoFileSave();
    // Ends the cell editors left open in every grid of the document's
    // windows: a typed value is taken as leaving its cell takes it; false
    // when one is refused (its box says why, its editor is open again).
    bool EndEdits();

    // A null object keeps the current one. Nothing is read.
    virtual bool OnOpenDocument(IC_Object* object);
    // Asks about unkept changes, a value left typed taken first: Yes keeps
    // them (DoFileSave), No discards them; Cancel, or a typed value
    // refused, answers false and the close is abandoned.
    bool SaveModified();
    // Closes every window of the document without asking; the document
    // is deleted with its last window.
    void OnCloseDocument();

    IC_Object* GetObject() const { return m_pObject; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified) { m_bModified = modified; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);

    void UpdateAllViews(CZrView* sender);
    const std::vector<CZrView*>& GetViews() const { return m_views; }
    CZrView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    const std::vector<CChildFrame*>& GetFrames() const { return m_frames; }
    CZrMDITemplate* GetDocTemplate() const { return m_pTemplate; }

signals:
    void TitleChanged(const QString& title);

protected:
    IC_Object* m_pObject = nullptr;  // not owned

private:
    friend class CZrMDITemplate;
    friend class CChildFrame;
    friend class CZrView;
    // The template deletes the document when its last window is gone.
    void RemoveFrame(CChildFrame* frame);

    CZrMDITemplate* m_pTemplate = nullptr;
    std::vector<CZrView*> m_views;
    std::vector<CChildFrame*> m_frames;
    QString m_strTitle;
    bool m_bModified = false;
};

// One window's content over a document.
class CZrView : public QWidget {
    Q_OBJECT
public:
    explicit CZrView(CZrICDoc* doc);
    ~CZrView() override;

    CZrICDoc* GetDocument() const { return m_pDocument; }
    // Once the window is made, after the document is opened.
    virtual void OnInitialUpdate() { OnUpdate(nullptr); }
    // The document's object or content changed.
    virtual void OnUpdate(CZrView* sender) { (void)sender; }

protected:
    // A shortcut of the window's own command: as for a command of the
    // frame, the cell editors left open are ended first, and a text refused
    // stops it.
    QShortcut* AddCommandShortcut(const QKeySequence& keys, std::function<void()> run);

private:
    QPointer<CZrICDoc> m_pDocument;
};
