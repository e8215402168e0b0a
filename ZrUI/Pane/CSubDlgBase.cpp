/*
 * Holds the shared life of a settings page, whether it is embedded in a host or run modally.
 * CreateWnd, DoModal and the first show all lead to EnsureInitDialog, which binds the window
 * handle and then runs the virtual OnInitDialog a single time. From then on edits raise the
 * changed flag and its callback, and a host ends the page through Finish. Copy commands arrive as
 * WM_COMMAND and are handed on to the parent window.
 */
#include "ZrUI/Pane/CSubDlgBase.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/RecourceChange/ZrResourceModule.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

CSubDlgBase::CSubDlgBase(OpenFlag flag, QWidget* parent) : QDialog(parent), m_openFlag(flag)
{
    setSizeGripEnabled(false);
}

CSubDlgBase::CSubDlgBase(int templateId, OpenFlag flag, QWidget* parent)
    : QDialog(parent), m_nIDTemplate(templateId), m_openFlag(flag)
{
}

CSubDlgBase::~CSubDlgBase() = default;

void CSubDlgBase::BindWindow()
{
    if (m_binding)
        return;
    m_binding = ZrWndBinding::Of(this, true);
    m_binding->SetHandler(WM_COMMAND, [this](WPARAM w, LPARAM) -> LRESULT {
        if (ZrLoWord(w) == ID_EDIT_COPY)
            OnCopy();
        return 0;
    });
}

HWND CSubDlgBase::GetSafeHwnd() const
{
    return m_binding ? m_binding->GetHwnd() : nullptr;
}

void CSubDlgBase::EnsureInitDialog()
{
    if (m_bInited)
        return;
    // Set before the calls below, so that a show triggered from inside OnInitDialog does not start
    // the initialisation again.
    m_bInited = true;
    BindWindow();
    OnInitDialog();
}

BOOL CSubDlgBase::OnInitDialog()
{
    // Only children that already exist are disabled here, so a derived page has to create its
    // controls before calling this base version.
    InitOpenFlag();
    m_hAccel = ZrAccelTable::kCopyTable;
    ZrAccelTable::Install();
    return TRUE;
}

void CSubDlgBase::CreateWnd(QWidget* parent)
{
    // The Qt::Widget flag turns the dialog into an embedded child instead of a window of its own.
    // Reparenting hides a widget, hence the show() below.
    if (parent)
        setParent(parent, Qt::Widget);
    EnsureInitDialog();
    show();
}

int CSubDlgBase::CreatePaneWnd(const QRect&, QWidget* parent)
{
    CreateWnd(parent);
    return 1;
}

int CSubDlgBase::DoModal()
{
    EnsureInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CSubDlgBase::showEvent(QShowEvent* e)
{
    EnsureInitDialog();
    QDialog::showEvent(e);
}

void CSubDlgBase::InitOpenFlag()
{
    if (m_openFlag == OPEN_VIEW || m_openFlag == OPEN_READONLY)
        ShowSubWindow(false);
}

void CSubDlgBase::ShowSubWindow(bool enable)
{
    // Direct children are enough because Qt disables nested widgets along with their parent. Child
    // dialogs count as windows and stay usable.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setEnabled(enable);
    }
}

void CSubDlgBase::SetChanged(bool changed)
{
    m_bChanged = changed;
    if (changed && m_onChanged)
        m_onChanged();
}

void CSubDlgBase::OnEditChanged()
{
    m_bChanged = true;
    if (m_onChanged)
        m_onChanged();
}

void CSubDlgBase::OnEditChanged_Range(UINT)
{
    OnEditChanged();
}

bool CSubDlgBase::Check() { return true; }

bool CSubDlgBase::Done()
{
    // A pending change is consumed: the first call after an edit answers false, a second one true.
    // Finish passes that answer on.
    if (!m_bChanged)
        return true;
    m_bChanged = false;
    return false;
}

bool CSubDlgBase::Finish()
{
    if (!Check())
        return false;
    return Done();
}

void CSubDlgBase::Flush() {}

QString CSubDlgBase::GetTitle()
{
    return ZrResourceModule::LoadString(m_nIDTemplate);
}

bool CSubDlgBase::TranslateAccelerator(QKeyEvent* key)
{
    // False lets the key filter go on to the next ancestor.
    if (!m_hAccel || !m_binding)
        return false;
    return ZrAccelTable::SendCommandOf(m_binding->GetHwnd(), key);
}

void CSubDlgBase::OnCopy()
{
    PostMessage(ZrWndBinding::ParentHwnd(this), WM_COMMAND, ID_EDIT_COPY, 0);
}

void CSubDlgBase::keyPressEvent(QKeyEvent* e)
{
    // A page never ends itself on Escape or Enter; the host still sees them.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An ignored key event travels on to the parent widget, whereas QDialog would close
            // the page on it.
            e->ignore();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(e);
}
