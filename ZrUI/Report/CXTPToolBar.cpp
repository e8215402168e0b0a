/*
 * Gives each tool-bar button a QAction that holds its caption, enabled and visible state, and puts
 * a guard before its click. A click triggers the action, which calls Execute; for a button on a
 * bar, that first ends the cell editors open in the bar's window, then runs the virtual OnExecute.
 * The bar keeps its buttons in the order added and deletes them with itself.
 */
#include "ZrUI/Report/CXTPToolBar.h"

#include "ZrUI/ZrWnd/ZrCellEdits.h"

CXTPControlButton::CXTPControlButton() : m_action(new QAction(this))
{
    connect(m_action, &QAction::triggered, this, [this] { Execute(); });
}

void CXTPControlButton::Execute()
{
    // A tool button takes no focus: the grid's editor is still open here.
    if (m_bar) {
        // If ending an editor destroys this button, alive turns null and the call returns without
        // touching the object again.
        QPointer<CXTPControlButton> alive(this);
        if (!ZrCellEdits::EndAll(m_bar->window()) || !alive)
            return;
    }
    OnExecute();
}

CXTPControlButton::~CXTPControlButton() = default;

void CXTPControlButton::SetCaption(const QString& caption)
{
    m_action->setText(caption);
}

QString CXTPControlButton::GetCaption() const
{
    return m_action->text();
}

void CXTPControlButton::SetEnabled(bool b)
{
    m_action->setEnabled(b);
}

bool CXTPControlButton::GetEnabled() const
{
    return m_action->isEnabled();
}

void CXTPControlButton::SetVisible(bool b)
{
    m_action->setVisible(b);
}

void CXTPToolBar_CustumButton::OnExecute()
{
    if (m_clickFunc)
        m_clickFunc();
}

CXTPToolBar::CXTPToolBar()
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    hide();
}

CXTPToolBar::~CXTPToolBar()
{
    // Each button takes its action, a child object, with it; a button added here must not be
    // deleted elsewhere.
    for (CXTPControlButton* b : m_buttons)
        delete b;
}

BOOL CXTPToolBar::CreateToolBar(DWORD, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    setObjectName(QString::number(id));
    m_bCreated = true;
    // Qt hides a widget when its parent changes, so show has to follow setParent.
    show();
    return TRUE;
}

CXTPControlButton* CXTPToolBar::AddButton(CXTPControlButton* button, int id, const QString& caption,
                                          bool beginGroup, XTPButtonStyle style)
{
    button->SetID(id);
    button->SetCaption(caption);
    button->SetBeginGroup(beginGroup);
    button->SetStyle(style);
    button->m_bar = this;
    // The first button gets no separator, so this test must come before the push_back below.
    if (beginGroup && !m_buttons.empty())
        addSeparator();
    button->GetAction()->setObjectName(QString::number(id));
    addAction(button->GetAction());
    if (QWidget* w = widgetForAction(button->GetAction()))
        w->setObjectName(QString::number(id));
    m_buttons.push_back(button);
    return button;
}

CXTPToolBar_CustumButton* CXTPToolBar::AddCustumButton(int id, const QString& caption, std::function<void()> click,
                                                       bool enabled)
{
    auto* button = new CXTPToolBar_CustumButton;
    // True begins a group: three such buttons in an empty bar give two separators.
    AddButton(button, id, caption, true);
    button->SetClickCallBack(std::move(click));
    button->SetEnabled(enabled);
    return button;
}

CXTPControlButton* CXTPToolBar::GetButton(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[index] : nullptr;
}

CXTPControlButton* CXTPToolBar::FindButton(int id) const
{
    // With a repeated id, the button added first is found.
    for (CXTPControlButton* b : m_buttons) {
        if (b->GetID() == id)
            return b;
    }
    return nullptr;
}

int CXTPToolBar::CalcHeight(int) const
{
    return sizeHint().height();
}
