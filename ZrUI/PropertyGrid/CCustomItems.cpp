/*
 * Property grid items that put their own control into a row or open a dialog from the row's
 * button. The push button, check box, spin and slider items keep a back pointer from the control
 * to the item; a user action changes the item and then goes through OnValueChanged. The check box
 * and slider controls live only while their row is selected, whereas the button and spin controls
 * are members that are shown and hidden. The icon, colour, file and menu items answer
 * OnInplaceButtonDown instead. The rectangle item spreads one value over child rows that write
 * straight into its bounds.
 */
#include "ZrUI/PropertyGrid/CCustomItems.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"

// ---- button ----

CInplaceButton::CInplaceButton()
{
    setObjectName(QStringLiteral("100"));
    setCheckable(true);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the focus in the open edit: the click ends the edit
    // itself, and stops when the edit's text is refused.
    setFocusPolicy(Qt::TabFocus);
    hide();
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

void CInplaceButton::OnClicked()
{
    if (!m_pItem)
        return;
    if (CXTPPropertyGrid* grid = m_pItem->GetGrid(); grid && !grid->CommitEdit()) {
        // Qt has already flipped the checked state when clicked arrives, so a refused edit must
        // put the button back to the item's value.
        setChecked(m_pItem->m_bValue);
        return;
    }
    m_pItem->m_bValue = !m_pItem->m_bValue;
    // The flag is flipped before the notification, so a listener that reads the item already gets
    // the new state.
    m_pItem->OnValueChanged(m_pItem->GetValue());
    setChecked(m_pItem->m_bValue);
}

// For a full row the base class gets an empty caption and the button itself shows the text.
// Otherwise the caption stays on the left and the button fills the value column.
CCustomItemButton::CCustomItemButton(QString caption, BOOL fullRow, BOOL mark)
    : CXTPPropertyGridItem(fullRow ? QString() : caption), m_bValue(mark != 0), m_strCaption(caption),
      m_bFullRow(fullRow)
{
    m_nFlags = 0;
    m_font = QFont(QStringLiteral("Tahoma"));
    m_font.setPixelSize(14);
    m_wndButton.m_pItem = this;
    m_wndButton.setText(caption);
}

CCustomItemButton::~CCustomItemButton()
{
    // The button is a member of the item, so it must not remain a child of the grid view, which
    // deletes its children.
    m_wndButton.setParent(nullptr);
}

void CCustomItemButton::SetBool(BOOL value)
{
    m_bValue = value != 0;
    // setChecked does not emit clicked, so setting the value from code does not run OnClicked.
    if (m_bCreated)
        m_wndButton.setChecked(m_bValue);
}

void CCustomItemButton::SetFont(const QFont* font)
{
    if (font)
        m_font = *font;
    m_wndButton.setFont(m_font);
}

void CCustomItemButton::SetVisible(BOOL visible)
{
    CXTPPropertyGridItem::SetVisible(visible);
    CreateButton();
}

void CCustomItemButton::OnIndexChanged()
{
    CreateButton();
}

void CCustomItemButton::SetReadOnly(BOOL readOnly)
{
    CXTPPropertyGridItem::SetReadOnly(readOnly);
    m_wndButton.setEnabled(!readOnly);
}

BOOL CCustomItemButton::OnDrawItemValue(QPainter&, QRect)
{
    CreateButton();
    return FALSE;
}

// Brings the button in line with the row; painting, visibility and index changes all call it, so
// it must be cheap to repeat. Hiding resets m_bCreated, and the next showing applies parent,
// caption, font and enabled state afresh.
void CCustomItemButton::CreateButton()
{
    if (!IsVisible() || !GetGridView()) {
        m_wndButton.hide();
        m_bCreated = false;
        return;
    }
    QRect rc;
    if (m_bFullRow) {
        rc = GetItemRect();
        // Leaves the row's last pixel line free, then indents by 14 pixels per level: an indent of
        // 2 moves the left edge by 28.
        rc.setBottom(rc.bottom() - 1);
        rc.setLeft(rc.left() + 14 * GetIndent());
    } else {
        rc = GetValueRect();
    }
    if (!m_bCreated) {
        m_wndButton.setParent(GetGridView());
        m_wndButton.setText(m_strCaption);
        m_wndButton.setFont(m_font);
        m_wndButton.setEnabled(!GetReadOnly());
        m_wndButton.show();
        m_bCreated = true;
    }
    // State and geometry are touched only when they differ, because this runs during painting as
    // well.
    if (m_wndButton.isChecked() != m_bValue)
        m_wndButton.setChecked(m_bValue);
    if (m_wndButton.geometry() != rc)
        m_wndButton.setGeometry(rc);
    m_wndButton.update();
}

// ---- check box ----

CInplaceCheckBox::CInplaceCheckBox()
{
    setObjectName(QStringLiteral("0"));
    connect(this, &QCheckBox::toggled, this, [this](bool on) { OnCheck(on); });
}

void CInplaceCheckBox::OnCheck(bool checked)
{
    if (!m_pItem)
        return;
    m_pItem->m_bValue = checked;
    m_pItem->OnValueChanged(m_pItem->GetValue());
}

CCustomItemCheckBox::CCustomItemCheckBox(QString caption) : CXTPPropertyGridItem(caption)
{
    m_nFlags = 0;
}

CCustomItemCheckBox::~CCustomItemCheckBox()
{
    delete m_pCheck;
}

void CCustomItemCheckBox::SetBool(BOOL value)
{
    m_bValue = value != 0;
    if (m_pCheck) {
        // Without the blocker setChecked would emit toggled, and OnCheck would report a change the
        // user did not make.
        QSignalBlocker b(m_pCheck);
        m_pCheck->setChecked(m_bValue);
    }
}

QRect CCustomItemCheckBox::GetValueRect()
{
    QRect r = CXTPPropertyGridItem::GetValueRect();
    // Keeps 17 pixels in front of the text for the box. If the base rectangle starts at 100, the
    // text starts at 117 and the box that OnSelect places covers 102 to 116.
    r.setLeft(r.left() + 17);
    return r;
}

void CCustomItemCheckBox::OnSelect()
{
    CXTPPropertyGridItem::OnSelect();
    if (GetReadOnly() || !GetGridView())
        return;
    QRect r = GetValueRect();
    r = QRect(r.left() - 15, r.top(), 15, r.height());
    // The control is created on selection and deleted in OnDeselect, so a non-null m_pCheck means
    // that the live box is on screen.
    if (!m_pCheck) {
        m_pCheck = new CInplaceCheckBox;
        m_pCheck->m_pItem = this;
        m_pCheck->m_crBack = GetGrid()->GetItemBackColor();
        m_pCheck->setParent(GetGridView());
    }
    {
        QSignalBlocker b(m_pCheck);
        m_pCheck->setChecked(m_bValue);
    }
    m_pCheck->setGeometry(r);
    m_pCheck->show();
}

void CCustomItemCheckBox::OnDeselect()
{
    CXTPPropertyGridItem::OnDeselect();
    delete m_pCheck;
    m_pCheck = nullptr;
}

BOOL CCustomItemCheckBox::OnDrawItemValue(QPainter& dc, QRect rcValue)
{
    // While the live box exists it shows the state itself. Without it a mark is painted for a
    // checked item only; an unchecked one shows just its text.
    if (!m_pCheck && m_bValue) {
        QStyleOptionButton opt;
        opt.rect = QRect(rcValue.left(), rcValue.top(), 13, rcValue.height() - 1);
        opt.state = QStyle::State_On | QStyle::State_Enabled;
        if (QWidget* v = GetGridView())
            v->style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &opt, &dc, v);
    }
    dc.drawText(rcValue.adjusted(17, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                GetValue());
    return TRUE;
}

// ---- spin ----

CCustomItemSpinInplaceButton::CCustomItemSpinInplaceButton()
{
    setObjectName(QStringLiteral("0"));
    m_up.setParent(this);
    m_down.setParent(this);
    m_up.setObjectName(QStringLiteral("SpinUp"));
    m_down.setObjectName(QStringLiteral("SpinDown"));
    m_up.setArrowType(Qt::UpArrow);
    m_down.setArrowType(Qt::DownArrow);
    connect(&m_up, &QToolButton::clicked, this, [this] { OnDeltapos(1); });
    connect(&m_down, &QToolButton::clicked, this, [this] { OnDeltapos(-1); });
    hide();
}

void CCustomItemSpinInplaceButton::OnDeltapos(int delta)
{
    if (!m_pItem)
        return;
    // Typed text is committed first, so the step starts from the number the user sees. If the text
    // is refused, the step is dropped.
    if (CXTPPropertyGrid* g = m_pItem->GetGrid(); g && !g->CommitEdit())
        return;
    // std::clamp requires m_nMin not to exceed m_nMax. With limits 0 and 10, stepping up from 10
    // gives 10 again, and that is still passed to OnValueChanged.
    const long value = std::clamp<long>(m_pItem->GetNumber() + delta, m_nMin, m_nMax);
    m_pItem->OnValueChanged(QString::asprintf("%i", static_cast<int>(value)));
    // The open edit would otherwise keep the old text and could commit it later over the new
    // value.
    if (m_pItem->GetGrid() && m_pItem->IsSelected())
        m_pItem->GetInplaceEdit().setText(m_pItem->GetValue());
}

CCustomItemSpin::CCustomItemSpin(QString caption) : CXTPPropertyGridItemNumber(caption, 0)
{
    m_wndSpin.m_pItem = this;
}

CCustomItemSpin::~CCustomItemSpin()
{
    // As with the push button, the spin control is a member and has to leave the view's child
    // list.
    m_wndSpin.setParent(nullptr);
}

QRect CCustomItemSpin::GetValueRect()
{
    QRect r = CXTPPropertyGridItem::GetValueRect();
    r.setRight(r.right() - 17);
    return r;
}

void CCustomItemSpin::OnSelect()
{
    CXTPPropertyGridItemNumber::OnSelect();
    if (GetReadOnly() || !GetGridView())
        return;
    const QRect row = GetItemRect();
    // QRect::right() is the last pixel inside, hence the + 1: a row ending at 199 gives a control
    // from 185 to 199, within the 17 pixels that GetValueRect leaves free.
    const QRect r(row.right() - 15 + 1, row.top(), 15, row.height());
    m_wndSpin.setParent(GetGridView());
    m_wndSpin.m_up.setGeometry(0, 0, 15, r.height() / 2);
    // The lower button takes the remainder of an odd height: 21 splits into 10 and 11.
    m_wndSpin.m_down.setGeometry(0, r.height() / 2, 15, r.height() - r.height() / 2);
    m_wndSpin.setGeometry(r);
    m_wndSpin.show();
}

void CCustomItemSpin::OnDeselect()
{
    CXTPPropertyGridItemNumber::OnDeselect();
    m_wndSpin.hide();
}

// ---- slider ----

CInplaceSlider::CInplaceSlider() : QSlider(Qt::Horizontal)
{
    setObjectName(QStringLiteral("0"));
    connect(this, &QSlider::valueChanged, this, [this] { OnCustomDraw(); });
}

void CInplaceSlider::OnCustomDraw()
{
    const int pos = value();
    // A repeated position is not reported twice. OnSelect seeds m_nLastPos with the starting
    // position for the same purpose.
    if (pos == m_nLastPos || !m_pItem)
        return;
    m_nLastPos = pos;
    // The number is stored first, so GetValue below already returns the text for the new position.
    m_pItem->SetNumber(pos);
    m_pItem->OnValueChanged(m_pItem->GetValue());
    if (m_pItem->GetGridView())
        m_pItem->GetGridView()->update();
}

CCustomItemSlider::CCustomItemSlider(QString caption) : CXTPPropertyGridItemNumber(caption, 0)
{
    m_nFlags = 0;
}

CCustomItemSlider::~CCustomItemSlider()
{
    delete m_pSlider;
}

void CCustomItemSlider::OnSelect()
{
    CXTPPropertyGridItemNumber::OnSelect();
    if (GetReadOnly() || !GetGridView())
        return;
    // Room for three characters, enough for the largest value, 100. If they measure 24 pixels and
    // the value starts at 100, the slider starts at 126; if nothing is left of the column, no new
    // slider is made.
    m_nTextWidth = QFontMetrics(GetGridView()->font()).horizontalAdvance(QStringLiteral("XXX"));
    QRect r = GetValueRect();
    r.setLeft(r.left() + m_nTextWidth + 2);
    if (r.width() <= 0)
        return;
    if (!m_pSlider) {
        m_pSlider = new CInplaceSlider;
        m_pSlider->m_pItem = this;
        m_pSlider->m_crBack = GetGrid()->GetItemBackColor();
        m_pSlider->setParent(GetGridView());
    }
    {
        QSignalBlocker b(m_pSlider);
        m_pSlider->setRange(0, 100);
        // The slider limits the position to 0 to 100, so an item holding 150 shows 100. Signals
        // are blocked, so the item keeps its own number until the user moves the slider.
        m_pSlider->setValue(static_cast<int>(GetNumber()));
        m_pSlider->m_nLastPos = m_pSlider->value();
    }
    m_pSlider->setGeometry(r);
    m_pSlider->show();
}

void CCustomItemSlider::OnDeselect()
{
    CXTPPropertyGridItemNumber::OnDeselect();
    delete m_pSlider;
    m_pSlider = nullptr;
}

// ---- icon ----

CCustomItemIcon::CCustomItemIcon(QString caption, const QIcon& icon) : CXTPPropertyGridItem(caption), m_hIcon(icon)
{
    m_nFlags = xtpGridItemHasExpandButton;
}

BOOL CCustomItemIcon::OnDrawItemValue(QPainter& dc, QRect rc)
{
    if (!m_hIcon.isNull()) {
        const QRect box(rc.left() - 2, rc.top() + 1, 20, rc.height() - 2);
        m_hIcon.paint(&dc, box.adjusted(1, 1, -1, -1));
        // drawRect with a one pixel pen reaches one pixel past the given width and height, so the
        // rectangle is shrunk to stay inside the box.
        dc.drawRect(box.adjusted(0, 0, -1, -1));
    }
    dc.drawText(rc.adjusted(25, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                QStringLiteral("(Icon)"));
    return TRUE;
}

void CCustomItemIcon::OnInplaceButtonDown(CXTPPropertyGridInplaceButton*)
{
    const QString file = QFileDialog::getOpenFileName(GetGridView(), QString(), QStringLiteral("*.ico"),
                                                      QStringLiteral("Icon files (*.ico);;All Files (*.*)"),
                                                      nullptr, QFileDialog::ReadOnly);
    if (file.isEmpty())
        return;
    // The icon is replaced before OnValueChanged runs, so a listener already finds the new one.
    m_hIcon = QIcon(file);
    OnValueChanged(QString());
    if (GetGridView())
        GetGridView()->update();
}

// ---- colour ----

CCustomItemColor::CCustomItemColor(QString caption, COLORREF color) : CXTPPropertyGridItemColor(caption, color)
{
    m_nFlags = xtpGridItemHasEdit | xtpGridItemHasComboButton;
    // Calls the grid item's SetValue directly to store the colour as hex text, then makes that
    // text the default, so the starting colour counts as unchanged.
    CXTPPropertyGridItem::SetValue(RGBToString(color));
    SetDefaultValue(GetValue());
}

COLORREF CCustomItemColor::StringToRGB(const QString& text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 16);
    if (!ok)
        return RGB(0, 0, 0);
    // The text is in the order red, green, blue, while a COLORREF has red in its lowest byte, so
    // the parts are taken out one by one: FF8000 gives red 255, green 128, blue 0. Text that is
    // not a hex number gives black.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QString CCustomItemColor::RGBToString(COLORREF color)
{
    QString s = QString::asprintf("%2X%2X%2X", GetRValue(color), GetGValue(color), GetBValue(color));
    // The format pads with blanks, which become zeros: 255, 128, 0 is first "FF80 0" and then
    // "FF8000".
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    return s;
}

void CCustomItemColor::SetValue(QString value)
{
    SetColor(StringToRGB(value));
}

void CCustomItemColor::SetColor(COLORREF color)
{
    CXTPPropertyGridItemColor::SetColor(color);
    // The class name in the call matters: this class's own SetValue calls SetColor and would
    // recurse without end. Rewriting the text also normalises it, so "ff" becomes "0000FF".
    CXTPPropertyGridItem::SetValue(RGBToString(color));
}

void CCustomItemColor::OnInplaceButtonDown(CXTPPropertyGridInplaceButton*)
{
    const QColor start(GetRValue(m_clrValue), GetGValue(m_clrValue), GetBValue(m_clrValue));
    const QColor c = QColorDialog::getColor(start, GetGridView());
    // A cancelled dialog returns an invalid colour, and the value stays as it was.
    if (c.isValid())
        OnValueChanged(RGBToString(RGB(c.red(), c.green(), c.blue())));
}

// ---- file, menu, edit ----

CCustomItemFileBox::CCustomItemFileBox(QString caption) : CXTPPropertyGridItem(caption)
{
    m_nFlags = xtpGridItemHasEdit | xtpGridItemHasExpandButton;
}

void CCustomItemFileBox::OnInplaceButtonDown(CXTPPropertyGridInplaceButton*)
{
    const QString file = QFileDialog::getOpenFileName(GetGridView(), QString(), GetValue());
    // An empty name means that the dialog was cancelled; the old path is kept.
    if (file.isEmpty())
        return;
    OnValueChanged(file);
    if (GetGridView())
        GetGridView()->update();
}

CCustomItemMenu::CCustomItemMenu(QString caption) : CXTPPropertyGridItem(caption)
{
    m_nFlags = xtpGridItemHasEdit | xtpGridItemHasComboButton;
}

void CCustomItemMenu::OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button)
{
    QMenu menu(GetGridView());
    for (int i = 1; i <= 3; ++i)
        ZrMenu::Append(menu, static_cast<UINT>(i), QStringLiteral("Choose %1").arg(i));
    // Opens at the button's upper right corner, or at the screen origin when no button is given.
    const QPoint at = button ? button->mapToGlobal(QPoint(button->width(), 0)) : QPoint();
    const int cmd = ZrTrackPopupMenu(menu, at, GetGridView());
    // The entries have ids from 1 to 3, so a result of 0 or below is not a choice and changes
    // nothing.
    if (QAction* a = ZrMenu::Find(menu, static_cast<UINT>(cmd)); a && cmd > 0)
        OnValueChanged(a->text());
}

CCustomItemEdit::CCustomItemEdit(QString caption, QString value) : CXTPPropertyGridItem(caption, value)
{
    m_nFlags = xtpGridItemHasEdit | xtpGridItemHasComboButton;
    // This list entry is a command rather than a value: OnValueChanged intercepts exactly this
    // text, shows the message and leaves the stored value alone.
    m_constraints.AddConstraint(QStringLiteral("<Edit...>"));
}

void CCustomItemEdit::OnValueChanged(QString value)
{
    if (value == QStringLiteral("<Edit...>")) {
        ZrMessageBox(GetGridView(), QStringLiteral("Show Edit Dialog Box"), QString(), MB_OK);
        return;
    }
    CXTPPropertyGridItem::OnValueChanged(value);
}

// ---- upper case and IP address edits ----

CInplaceUpperCase::CInplaceUpperCase() = default;

void CInplaceUpperCase::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Only a single character that has a different upper case form is replaced, so digits and
    // capitals take the normal path. Combinations with Ctrl or Alt are left alone to keep the
    // shortcuts working.
    if (t.size() == 1 && t.toUpper() != t && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        insert(t.toUpper());   // undoable like a typed character
        // insert() emits textChanged but not textEdited, so the signal a typed character would
        // cause is sent by hand.
        emit textEdited(text());
        return;
    }
    CXTPPropertyGridInplaceEdit::keyPressEvent(e);
}

CCustomItemUpperCase::CCustomItemUpperCase(QString caption, QString value) : CXTPPropertyGridItem(caption, value)
{
}

CCustomItemIPAddress::CInplaceEditIPAddress::CInplaceEditIPAddress()
{
    setObjectName(QStringLiteral("SysIPAddress32"));
    // Each part is a number from 0 to 255 without leading zeros, so 256 and 01 do not match. The
    // expression is static and shared by the edits; the validator belongs to this one.
    static const QRegularExpression ip(QStringLiteral(
        "^((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(?!$)|$)){0,4}$"));
    setValidator(new QRegularExpressionValidator(ip, this));
    setFrame(false);
}

CCustomItemIPAddress::CCustomItemIPAddress(QString caption, QString value) : CXTPPropertyGridItem(caption, value)
{
}

// ---- rectangle ----

CCustomItemChilds::CCustomItemChilds(QString caption, QRect rect) : CXTPPropertyGridItem(caption)
{
    m_nFlags = 0;
    // QRect's right and bottom are the last pixels inside: a rectangle at 10, 20 with size 30 by
    // 40 is stored as 10, 20, 39, 59.
    m_rcValue = {rect.left(), rect.top(), rect.right(), rect.bottom()};
    m_strValue = RectToString();
    m_strDefaultValue = m_strValue;
}

QString CCustomItemChilds::RectToString() const
{
    return QString::asprintf("%i; %i; %i; %i", static_cast<int>(m_rcValue.left), static_cast<int>(m_rcValue.top),
                             static_cast<int>(m_rcValue.right), static_cast<int>(m_rcValue.bottom));
}

void CCustomItemChilds::OnAddChildItem()
{
    // The side rows get pointers into m_rcValue and write to it directly, so they must not outlive
    // this item.
    m_pItemAll = static_cast<CCustomItemChildsAll*>(AddChildItem(new CCustomItemChildsAll(QStringLiteral("All"))));
    m_pItemLeft = static_cast<CCustomItemChildsPad*>(
        AddChildItem(new CCustomItemChildsPad(QStringLiteral("Left"), &m_rcValue.left)));
    m_pItemTop = static_cast<CCustomItemChildsPad*>(
        AddChildItem(new CCustomItemChildsPad(QStringLiteral("Top"), &m_rcValue.top)));
    m_pItemRight = static_cast<CCustomItemChildsPad*>(
        AddChildItem(new CCustomItemChildsPad(QStringLiteral("Right"), &m_rcValue.right)));
    m_pItemBottom = static_cast<CCustomItemChildsPad*>(
        AddChildItem(new CCustomItemChildsPad(QStringLiteral("Bottom"), &m_rcValue.bottom)));
    UpdateChilds();
}

void CCustomItemChilds::UpdateChilds()
{
    for (CCustomItemChildsPad* pad : {m_pItemLeft, m_pItemTop, m_pItemRight, m_pItemBottom}) {
        // SetValue can run before OnAddChildItem has created the rows, so the pointers may still
        // be null.
        if (pad)
            pad->SetNumber(*pad->m_pBound);
    }
}

void CCustomItemChilds::SetValue(QString value)
{
    // The text is stored but not parsed. Callers put the new bounds into m_rcValue beforehand, as
    // both child handlers below do, and the rows are then refreshed from there.
    CXTPPropertyGridItem::SetValue(value);
    UpdateChilds();
}

void CCustomItemChilds::CCustomItemChildsAll::OnValueChanged(QString value)
{
    auto* parent = static_cast<CCustomItemChilds*>(GetParentItem());
    // Stored first so that GetNumber returns the parsed number. Entering 5 sets the four bounds to
    // 5 and passes "5; 5; 5; 5" to the parent, so the change is announced for the whole rectangle.
    SetValue(value);
    const long n = GetNumber();
    parent->m_rcValue = {n, n, n, n};
    parent->OnValueChanged(parent->RectToString());
}

void CCustomItemChilds::CCustomItemChildsPad::OnValueChanged(QString value)
{
    auto* parent = static_cast<CCustomItemChilds*>(GetParentItem());
    SetValue(value);
    *m_pBound = GetNumber();
    if (parent->m_pItemAll)
        parent->m_pItemAll->SetNumber(0);
    // After a common 5, entering 8 for Left passes "8; 5; 5; 5" to the parent.
    parent->OnValueChanged(parent->RectToString());
}
