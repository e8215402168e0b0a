/*
 * Pairs a QTabBar with a list of page pointers, entry i of m_pages belonging to tab i, and keeps
 * the pages fitted to the area beside the bar. It only places pages; showing the chosen one is
 * left to whoever listens to SelChanged. Changes made by code run under m_bSilent and stay quiet,
 * while a user's click goes out as SelChanged. Drags over the bar come in through eventFilter, go
 * to the drop target and can end in a tab switch.
 */
#include "ZrUI/Tab/ZrTabControl.h"

#include <QDragMoveEvent>
#include <QResizeEvent>

#include "ZrTool/platform/ZrTick.h"

int ZrTabControlDropTarget::OnDragOver(const QPoint& point)
{
    const int none = 0;   // DROPEFFECT_NONE
    if (!m_pTab || m_pTab->m_nSelectOnDragOver == 0)
        return none;
    // In mode 2 a hover start of -1 marks the wait as over: the next move selects the tab under
    // the pointer. The mark stays while the drag moves from tab to tab, so those switch at once,
    // until a point off the tabs or a drag leave sets it back to 0.
    if (m_pTab->m_nSelectOnDragOver != 2 || m_dwHoverStart == static_cast<DWORD>(-1)) {
        const int tab = m_pTab->HitTest(point);
        if (tab >= 0) {
            m_pTab->SetCurSel(tab);
            // SetCurSel is silent, so the switch has to be announced here.
            emit m_pTab->SelChanged(tab);
        } else
            m_dwHoverStart = 0;
        return none;
    }
    if (point != m_ptLast) {
        m_dwHoverStart = GetTickCount();
        m_ptLast = point;
    }
    // With a delay of 300, a pointer resting since tick 1000 passes at 1301, not at 1300. The
    // unsigned subtraction stays right when the tick count wraps.
    if (GetTickCount() - m_dwHoverStart > m_pTab->m_nSelectOnDragOverDelay)
        m_dwHoverStart = static_cast<DWORD>(-1);
    return none;
}

void ZrTabControlDropTarget::OnDragLeave()
{
    m_dwHoverStart = 0;
    m_ptLast = QPoint(-1, -1);
}

ZrTabControl::ZrTabControl(QWidget* parent)
    : QWidget(parent), m_bar(new QTabBar(this)), m_dropTarget(std::make_unique<ZrTabControlDropTarget>(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setDocumentMode(true);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_bSilent)
            emit SelChanged(i);
    });
    hide();
}

ZrTabControl::~ZrTabControl()
{
    // The pages belong to their owner: never delete them with the strip.
    for (auto& p : m_pages) {
        if (p && p->parentWidget() == this) {
            p->hide();
            p->setParent(nullptr);
        }
    }
}

BOOL ZrTabControl::Create(DWORD, const QRect& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    setGeometry(rect);
    setObjectName(QString::number(id));
    m_bCreated = true;
    // setParent hides a widget, so it has to be shown again.
    show();
    Layout();
    return TRUE;
}

void ZrTabControl::RegisterDropTarget()
{
    m_bar->setAcceptDrops(true);
    // Drag events go to the bar, not to this widget, so they are caught by a filter.
    m_bar->installEventFilter(this);
}

bool ZrTabControl::eventFilter(QObject* obj, QEvent* e)
{
    if (obj == m_bar) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDropEvent*>(e);
            m_dropTarget->OnDragOver(d->position().toPoint());
            d->setDropAction(Qt::IgnoreAction);
            d->ignore();
            if (e->type() == QEvent::DragEnter)
                d->accept();   // keep receiving moves; the action stays none
            return true;
        }
        case QEvent::DragLeave:
            m_dropTarget->OnDragLeave();
            return true;
        case QEvent::Drop:
            e->ignore();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(obj, e);
}

int ZrTabControl::InsertItem(int index, const QString& caption, QWidget* page)
{
    // Out-of-range positions are clamped: with 3 tabs, 7 becomes 3 and -1 becomes 0. The returned
    // index is the one really used.
    if (index < 0)
        index = 0;
    if (index > m_bar->count())
        index = m_bar->count();
    // The first tab put into an empty bar becomes current and makes QTabBar emit currentChanged,
    // which must not pass for a user's choice.
    m_bSilent = true;
    m_bar->insertTab(index, caption);
    m_bSilent = false;
    m_pages.insert(m_pages.begin() + index, QPointer<QWidget>(page));
    if (page)
        PlacePage(page);
    return index;
}

void ZrTabControl::DeleteItem(int index)
{
    if (index < 0 || index >= m_bar->count())
        return;
    // Removing the current tab moves the selection without a SelChanged, so callers read GetCurSel
    // afterwards. The page itself is neither hidden nor deleted.
    m_bSilent = true;
    m_bar->removeTab(index);
    m_bSilent = false;
    m_pages.erase(m_pages.begin() + index);
}

void ZrTabControl::DeleteAllItems()
{
    m_bSilent = true;
    while (m_bar->count() > 0)
        m_bar->removeTab(0);
    m_bSilent = false;
    m_pages.clear();
}

QWidget* ZrTabControl::GetItemWindow(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[index].data() : nullptr;
}

void ZrTabControl::SetItemWindow(int index, QWidget* page)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    m_pages[index] = page;
    if (page)
        PlacePage(page);
}

void ZrTabControl::SetCurSel(int index)
{
    m_bSilent = true;
    m_bar->setCurrentIndex(index);
    m_bSilent = false;
}

void ZrTabControl::SetPosition(XTPTabPosition pos)
{
    m_position = pos;
    switch (pos) {
    case xtpTabPositionLeft: m_bar->setShape(QTabBar::RoundedWest); break;
    case xtpTabPositionBottom: m_bar->setShape(QTabBar::RoundedSouth); break;
    case xtpTabPositionRight: m_bar->setShape(QTabBar::RoundedEast); break;
    default: m_bar->setShape(QTabBar::RoundedNorth); break;
    }
    Layout();
}

int ZrTabControl::HitTest(const QPoint& pt) const
{
    return m_bar->tabAt(pt);
}

QRect ZrTabControl::GetClientRect() const
{
    // Uses the same size hint as Layout, so the bar and the pages meet without overlap. In a 200 x
    // 100 strip with a bar 25 high, top gives y 25 and height 75; bottom moves the inclusive edge
    // from 99 to 74, again 75 high.
    const QSize bar = m_bar->sizeHint();
    QRect r = rect();
    switch (m_position) {
    case xtpTabPositionLeft: r.setLeft(bar.width()); break;
    case xtpTabPositionRight: r.setRight(r.right() - bar.width()); break;
    case xtpTabPositionBottom: r.setBottom(r.bottom() - bar.height()); break;
    default: r.setTop(bar.height()); break;
    }
    return r;
}

void ZrTabControl::PlacePage(QWidget* page)
{
    if (!page)
        return;
    // Never a window at screen coordinates, away from its tab.
    if (page->isWindow()) {
        // setParent hides the page. isHidden tells whether the page itself was hidden, where
        // isVisible would also be false under a hidden parent.
        const bool shown = !page->isHidden();
        page->setParent(page->parentWidget() ? page->parentWidget() : this, Qt::Widget);
        page->setVisible(shown);
    }
    const QRect client = GetClientRect();
    QWidget* parent = page->parentWidget();
    // A page may be a child of another widget than the strip, so the corner goes through the
    // window's coordinates into the parent's. This needs the strip to lie inside that same window.
    const QPoint tl = parent == this ? client.topLeft() : mapTo(parent->window(), client.topLeft());
    QPoint local = parent == this ? tl : parent->mapFrom(parent->window(), tl);
    page->setGeometry(QRect(local, client.size()));
}

void ZrTabControl::Layout()
{
    const QSize bar = m_bar->sizeHint();
    switch (m_position) {
    case xtpTabPositionLeft: m_bar->setGeometry(0, 0, bar.width(), height()); break;
    case xtpTabPositionRight: m_bar->setGeometry(width() - bar.width(), 0, bar.width(), height()); break;
    case xtpTabPositionBottom: m_bar->setGeometry(0, height() - bar.height(), width(), bar.height()); break;
    default: m_bar->setGeometry(0, 0, width(), bar.height()); break;
    }
    // Hidden pages are placed too, so the next one shown already has its size. Entries whose page
    // was deleted read as null and are skipped.
    for (auto& p : m_pages) {
        if (p)
            PlacePage(p);
    }
}

void ZrTabControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}
