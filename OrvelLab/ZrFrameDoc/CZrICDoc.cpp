/*
 * Keeps one object open in frames and views, and tells the views when it is replaced. Views enter
 * themselves in the document's list when built and leave it when destroyed, so the document must
 * outlive them. Removing the last frame takes the document out of its template.
 */
#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"

#include <QShortcut>

#include <algorithm>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"

CZrICDoc::CZrICDoc() = default;

CZrICDoc::~CZrICDoc() = default;

void CZrICDoc::SetObject(IC_Object* object)
{
    m_pObject = object;
    UpdateTitle();
    UpdateAllViews(nullptr);
}

void CZrICDoc::SetModified()
{
    m_bModified = true;
    // Repeated edits add one star only: "Run 5" becomes "Run 5 *" and then stays so.
    if (!m_strTitle.contains(QLatin1Char('*')))
        SetTitle(m_strTitle + QStringLiteral(" *"));
}

bool CZrICDoc::DoFileSave()
{
    m_bModified = false;
    UpdateTitle();
    return true;
}

bool CZrICDoc::OnOpenDocument(IC_Object* object)
{
    if (object != nullptr)
        m_pObject = object;
    return true;
}

bool CZrICDoc::EndEdits()
{
    const std::vector<CChildFrame*> frames = m_frames;
    for (CChildFrame* frame : frames)
        if (!ZrCellEdits::EndAll(frame))
            return false;
    return true;
}

bool CZrICDoc::SaveModified()
{
    // Ending an edit may itself set the modified flag, so this comes before the flag is read.
    if (!EndEdits())
        return false;
    if (!m_bModified)
        return true;
    QString name = m_strTitle;
    name.remove(QStringLiteral(" *"));
    if (name.isEmpty())
        name = QStringLiteral("无标题");
    const int answer = ZrMessageBox(QStringLiteral("是否保存对“%1”的更改？").arg(name),
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    // A save that fails answers false, just as Cancel does.
    if (answer == IDYES)
        return DoFileSave();
    DiscardChanges();
    return true;
}

void CZrICDoc::OnCloseDocument()
{
    if (m_frames.empty()) {
        if (m_pTemplate)
            m_pTemplate->RemoveDocument(this);
        return;
    }
    // The last window's close deletes the document.
    const std::vector<CChildFrame*> frames = m_frames;
    // RemoveFrame erases from m_frames, hence the copy. Touch no member after the loop, as the
    // document may be gone.
    for (CChildFrame* frame : frames)
        frame->CloseFrame();
}

void CZrICDoc::SetTitle(const QString& title)
{
    m_strTitle = title;
    emit TitleChanged(title);
}

void CZrICDoc::UpdateAllViews(CZrView* sender)
{
    // The list is walked directly, so OnUpdate must not create or destroy a view of this document.
    for (CZrView* view : m_views)
        if (view != sender)
            view->OnUpdate(sender);
}

void CZrICDoc::RemoveFrame(CChildFrame* frame)
{
    std::erase(m_frames, frame);
    if (m_frames.empty() && m_pTemplate)
        m_pTemplate->RemoveDocument(this);
}

CZrView::CZrView(CZrICDoc* doc) : m_pDocument(doc)
{
    if (doc)
        doc->m_views.push_back(this);
}

CZrView::~CZrView()
{
    if (m_pDocument)
        std::erase(m_pDocument->m_views, this);
}

QShortcut* CZrView::AddCommandShortcut(const QKeySequence& keys, std::function<void()> run)
{
    auto* shortcut = new QShortcut(keys, this);
    // The keys work only while the focus is in this view or its children, so other views can reuse
    // them.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [run = std::move(run)] {
        if (ZrCellEdits::EndAllWindows())
            run();
    });
    return shortcut;
}
