#pragma once
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QSize>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Pane/CPaneWnd.h"

class QGraphicsScene;
class ZrFlowController;
class ZrFlowWnd;

// One node of a flow diagram with its connection points.
class ZrFlowGraphNode : public QGraphicsRectItem {
public:
    explicit ZrFlowGraphNode(UINT shapeId);

    UINT GetShapeId() const { return m_shapeId; }
    void SetCaption(const QString& caption);
    QString GetCaption() const { return m_caption; }
    // Sets the node's size and places its connection points.
    void SetSize(const QSizeF& size);
    void SetLocked(bool locked);
    bool IsLocked() const { return m_locked; }
    const std::vector<QGraphicsEllipseItem*>& GetConnectionPoints() const { return m_points; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    UINT m_shapeId;
    QString m_caption;
    bool m_locked = false;
    std::vector<QGraphicsEllipseItem*> m_points;
};

// The flow-diagram control: pages are scenes, one of them shown.
class ZrFlowControl : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZrFlowControl(QWidget* parent = nullptr);

    QGraphicsScene* AddPage();
    void SetActivePage(QGraphicsScene* page);
    QGraphicsScene* GetActivePage() const { return m_pActivePage; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Adds a node of that shape to the active page; null without a page.
    ZrFlowGraphNode* AddCustomNode(UINT shapeId);
    void SetBackgroundColor(const QColor& color);

    bool m_bWheel = true;
    ZrFlowController* m_pController = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<QGraphicsScene*> m_pages;
    QGraphicsScene* m_pActivePage = nullptr;
};

// Sets up a page of a flow diagram and fills it; derived classes draw.
class ZrFlowController {
public:
    ZrFlowController() = default;
    ZrFlowController(const ZrFlowController&) = default;
    ZrFlowController& operator=(const ZrFlowController&) = default;
    virtual ~ZrFlowController() = default;

    virtual int InitFlow();
    virtual int FillFlow();
    virtual void InitFlowGraphImages() {}
    virtual void OnLButtonDown(UINT flags, QPoint point) {}
    virtual void Resize(int cx, int cy) {}

    // A node at point with size, caption and tooltip "New node"; null when none is made.
    ZrFlowGraphNode* AddCustomFlowGraphShape(UINT resourceId, const QPoint& point, const QSize& size);
    void SetNodeLock(ZrFlowGraphNode* node);

    ZrFlowWnd* m_pWnd = nullptr;
    ZrFlowControl* m_pControl = nullptr;
    QGraphicsScene* m_pPage = nullptr;
};

// A pane hosting the flow-diagram control.
class ZrFlowWnd : public CPaneWnd {
    Q_OBJECT
public:
    ZrFlowWnd();

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void SetController(ZrFlowController* controller);
    void Reflush();
    void Resize(int cx, int cy);
    ZrFlowControl* GetControl() { return &m_flowControl; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZrFlowControl m_flowControl;
    ZrFlowController* m_pController = nullptr;
    bool m_bCreated = false;
};
