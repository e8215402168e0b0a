/*
 * Hosts a flow diagram in a pane: the window owns the view, the view owns its pages, and a
 * controller builds and fills them. SetController links the three and has to come before
 * CreatePaneWnd if the diagram is to appear at creation; a controller set later draws on Reflush.
 * Building runs InitFlow first, which makes a new page active, then FillFlow, since nodes can only
 * be added to an active page. Size changes and double-clicks are passed on to the controller,
 * which is not deleted here.
 */
#include "ZrUI/Image/ZrFlowWnd.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

ZrFlowGraphNode::ZrFlowGraphNode(UINT shapeId) : m_shapeId(shapeId)
{
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    setBrush(QColor(230, 240, 255));
    setPen(QPen(QColor(60, 60, 60)));
}

void ZrFlowGraphNode::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void ZrFlowGraphNode::SetLocked(bool locked)
{
    m_locked = locked;
    setFlag(QGraphicsItem::ItemIsMovable, !locked);
    // The points are items with a move flag of their own, so locking the node alone would leave
    // them draggable.
    for (QGraphicsEllipseItem* point : m_points)
        point->setFlag(QGraphicsItem::ItemIsMovable, !locked);
}

void ZrFlowGraphNode::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsRectItem::paint(painter, option, widget);
    painter->drawText(rect(), Qt::AlignCenter, m_caption);
}

void ZrFlowGraphNode::SetSize(const QSizeF& size)
{
    // The rectangle starts at the node's own origin; its place on the page comes from setPos.
    setRect(0, 0, size.width(), size.height());
    // Deleting an item also takes it out of its parent and scene, so only the pointers remain to
    // be cleared.
    for (QGraphicsEllipseItem* point : m_points)
        delete point;
    m_points.clear();
    // One connection point on each side.
    const QRectF r = rect();
    // For a size of 100 x 40 the points are centred at (0, 20) and (100, 20). As child items they
    // move with the node and are deleted with it.
    for (const QPointF& p : {QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())}) {
        auto* point = new QGraphicsEllipseItem(p.x() - 3, p.y() - 3, 6, 6, this);
        point->setFlag(QGraphicsItem::ItemIsMovable, !m_locked);
        m_points.push_back(point);
    }
}

ZrFlowControl::ZrFlowControl(QWidget* parent) : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing);
}

QGraphicsScene* ZrFlowControl::AddPage()
{
    // The view is the parent and frees the page. A page stays in the list after another one
    // becomes active.
    auto* page = new QGraphicsScene(this);
    m_pages.push_back(page);
    return page;
}

void ZrFlowControl::SetActivePage(QGraphicsScene* page)
{
    m_pActivePage = page;
    setScene(page);
}

ZrFlowGraphNode* ZrFlowControl::AddCustomNode(UINT shapeId)
{
    if (!m_pActivePage)
        return nullptr;
    auto* node = new ZrFlowGraphNode(shapeId);
    // From here on the scene owns the node; callers get a pointer they must not delete while it is
    // on the page.
    m_pActivePage->addItem(node);
    return node;
}

void ZrFlowControl::SetBackgroundColor(const QColor& color)
{
    setBackgroundBrush(color);
}

void ZrFlowControl::wheelEvent(QWheelEvent* event)
{
    // With the wheel switched off the event is still accepted, as an ignored one would travel on
    // to the parent widget.
    if (m_bWheel)
        QGraphicsView::wheelEvent(event);
    else
        event->accept();
}

void ZrFlowControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    if (m_pController) {
        // Bit 0x0001 tells that the left button is down, 0x0008 that Ctrl is held, so a left
        // double-click with Ctrl arrives as 0x0009. The point is in view coordinates, not in those
        // of the scene.
        UINT flags = 0;
        if (event->buttons() & Qt::LeftButton)
            flags |= 0x0001;
        if (event->modifiers() & Qt::ControlModifier)
            flags |= 0x0008;
        m_pController->OnLButtonDown(flags, event->position().toPoint());
    }
}

int ZrFlowController::InitFlow()
{
    if (!m_pControl)
        return 0;
    m_pControl->SetBackgroundColor(QColor(80, 80, 80));
    // Each call adds another page. It is made active before InitFlowGraphImages, so an override
    // can already add nodes.
    m_pPage = m_pControl->AddPage();
    m_pControl->SetActivePage(m_pPage);
    InitFlowGraphImages();
    return 1;
}

int ZrFlowController::FillFlow()
{
    return 1;
}

ZrFlowGraphNode* ZrFlowController::AddCustomFlowGraphShape(UINT resourceId, const QPoint& point,
                                                          const QSize& size)
{
    if (!m_pControl)
        return nullptr;
    ZrFlowGraphNode* node = m_pControl->AddCustomNode(resourceId);
    if (!node)
        return nullptr;
    node->SetSize(size);
    node->setPos(point);
    node->SetCaption(QStringLiteral("New node"));
    node->setToolTip(QStringLiteral("New node"));
    return node;
}

void ZrFlowController::SetNodeLock(ZrFlowGraphNode* node)
{
    if (node)
        node->SetLocked(true);
}

ZrFlowWnd::ZrFlowWnd() : CPaneWnd(QStringLiteral("PaneWnd")) {}

int ZrFlowWnd::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    CPaneWnd::CreatePaneWnd(rect, parent);
    // setParent hides a widget, hence the show() below. Being a member, the view is destroyed
    // before the base class deletes its children and leaves their list by itself, so it is not
    // deleted twice.
    m_flowControl.setParent(this);
    m_flowControl.setObjectName(QStringLiteral("2009"));
    m_flowControl.setFocusPolicy(Qt::StrongFocus);
    m_flowControl.show();
    // Must be set before the Resize below, which does nothing until then. Resize events that came
    // earlier were dropped, so the view gets its first size from that call.
    m_bCreated = true;
    if (m_pController) {
        m_pController->InitFlow();
        m_pController->FillFlow();
    }
    Resize(width(), height());
    return 1;
}

void ZrFlowWnd::SetController(ZrFlowController* controller)
{
    m_pController = controller;
    // The view needs its own pointer to report double-clicks.
    m_flowControl.m_pController = controller;
    if (controller) {
        controller->m_pControl = &m_flowControl;
        controller->m_pWnd = this;
    }
}

void ZrFlowWnd::Reflush()
{
    if (m_pController) {
        m_pController->InitFlow();
        m_pController->FillFlow();
    }
}

void ZrFlowWnd::Resize(int cx, int cy)
{
    if (!m_bCreated)
        return;
    m_flowControl.setGeometry(0, 0, cx, cy);
    if (m_pController)
        m_pController->Resize(cx, cy);
}

void ZrFlowWnd::resizeEvent(QResizeEvent* event)
{
    CPaneWnd::resizeEvent(event);
    Resize(event->size().width(), event->size().height());
}
