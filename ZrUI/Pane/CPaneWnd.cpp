/*
 * Provides two kinds of child pane that differ in background colour, id range and keyboard
 * support. Creation places the widget under its parent, names it after its id and then binds
 * message handlers to it; without a parent it fails and nothing is bound. The copy command travels
 * as a message: a pane that receives it posts it on to its parent. Until creation has succeeded
 * there is no window handle, and accelerator keys are turned down.
 */
#include "ZrUI/Pane/CPaneWnd.h"

#include <QKeyEvent>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

namespace {
// Touched by the GUI thread only; they only grow.
UINT g_nextPaneId = 10000;
// Own counter for CPaneWndOwnDC, so the two kinds number their panes independently.
UINT g_nextOwnDCId = 18000;

bool ApplyGeometry(QWidget* w, const QRect& rect, QWidget* parent, DWORD style, UINT id)
{
    if (!parent)
        return false;   // a child window needs its parent
    // The parent comes first because setParent hides the widget and makes its position relative to
    // the new parent; the geometry and show() build on that.
    w->setParent(parent);
    w->setGeometry(rect);
    // The id doubles as the object name, so the first pane numbered by NextPaneId is called
    // "10000".
    w->setObjectName(QString::number(id));
    if (style & WS_TABSTOP)
        w->setFocusPolicy(Qt::StrongFocus);
    if (style & WS_VISIBLE)
        w->show();
    return true;
}
} // namespace

UINT CPaneWnd::NextPaneId() { return g_nextPaneId++; }
UINT CPaneWnd::NextOwnDCId() { return g_nextOwnDCId++; }
UINT CPaneWnd::PeekNextPaneId() { return g_nextPaneId; }
UINT CPaneWnd::PeekNextOwnDCId() { return g_nextOwnDCId; }

CPaneWnd::CPaneWnd(const QString& className) : m_strClassName(className)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));   // the menu colour
    setPalette(pal);
}

CPaneWnd::~CPaneWnd() = default;

void CPaneWnd::BindWindow()
{
    // Creating a pane again keeps the existing binding, so the handlers are set once.
    if (m_binding)
        return;
    m_binding = ZrWndBinding::Of(this, true);
    m_binding->SetHandler(WM_SIZEPARENT, [](WPARAM, LPARAM) -> LRESULT { return 0; });
    m_binding->SetHandler(WM_COMMAND, [this](WPARAM w, LPARAM) -> LRESULT {
        // The command id sits in the low word of the parameter; the high word is ignored here.
        // Other commands are answered with 0 and have no effect.
        if (ZrLoWord(w) == ID_EDIT_COPY)
            OnCopy();
        return 0;
    });
}

int CPaneWnd::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER
                        | WS_GROUP | WS_TABSTOP;
    // The id is drawn before the parent is checked, so a failed creation uses one up too and ids
    // may have gaps.
    return CreatePane(0, style, rect, parent, NextPaneId());
}

int CPaneWnd::CreatePane(DWORD, DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    if (!ApplyGeometry(this, rect, parent, style, id))
        return 0;
    // Reached only after the widget was placed, so a failed call leaves the earlier id and binding
    // as they were.
    m_id = id;
    BindWindow();
    m_hAccel = ZrAccelTable::kCopyTable;
    ZrAccelTable::Install();
    return 1;
}

void CPaneWnd::SetRect(const QRect& rect)
{
    if (QRect(QPoint(0, 0), size()) == rect)
        return;
    setGeometry(rect);
    update();
}

HWND CPaneWnd::GetSafeHwnd() const
{
    return m_binding ? m_binding->GetHwnd() : nullptr;
}

bool CPaneWnd::TranslateAccelerator(QKeyEvent* key)
{
    // Both are set by a successful CreatePane; before that the key is reported as not handled.
    if (!m_hAccel || !m_binding)
        return false;
    return ZrAccelTable::SendCommandOf(m_binding->GetHwnd(), key);
}

// If the parent is a CPaneWnd as well, its WM_COMMAND handler lands here again, so the command
// climbs one level with each post.
void CPaneWnd::OnCopy()
{
    // Without a bound parent the post goes nowhere, as a post to no window.
    PostMessage(ZrWndBinding::ParentHwnd(this), WM_COMMAND, ID_EDIT_COPY, 0);
}

CPaneWndOwnDC::CPaneWndOwnDC(const QString& className) : m_strClassName(className)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));   // the window colour
    setPalette(pal);
}

CPaneWndOwnDC::~CPaneWndOwnDC() = default;

int CPaneWndOwnDC::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    return CreatePane(0, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, CPaneWnd::NextOwnDCId());
}

int CPaneWndOwnDC::CreatePane(DWORD, DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    if (!ApplyGeometry(this, rect, parent, style, id))
        return 0;
    m_id = id;
    // Bound once, even when the pane is created again. Unlike CPaneWnd, no copy command or
    // accelerator table is set up.
    if (!m_binding) {
        m_binding = ZrWndBinding::Of(this, true);
        m_binding->SetHandler(WM_SIZEPARENT, [](WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    return 1;
}

HWND CPaneWndOwnDC::GetSafeHwnd() const
{
    return m_binding ? m_binding->GetHwnd() : nullptr;
}
