#pragma once
#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "ZrTool/platform/ZrWinTypes.h"

// Key-state flags of mouse messages.
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#endif

class ZrChartContent;
class ZrChartControlController;
class ZrChartSeries;

// The chart window of the system. Every mouse and key event goes to its
// controller; a left drag inside the plot pane ends in a zoom request and a
// double-click there asks to undo one zoom step.
class ZrChartControl : public QCustomPlot {
    Q_OBJECT
public:
    enum CursorType { CursorNone = 0, CursorLeft = 1, CursorRight = 2, CursorBoth = 3 };

    explicit ZrChartControl(QWidget* parent = nullptr);
    ~ZrChartControl() override;

    void SetController(ZrChartControlController* controller);
    ZrChartControlController* GetController() const { return m_pController; }
    // Observer of the left button: (point, 0 press / 1 release / 2 move, flags).
    void SetCallBack(std::function<void(QPoint, UINT, UINT)> callback);
    void SetCmdMode(bool on) { m_bCmdMode = on; }
    void SetCursorType(CursorType type) { m_cursorType = type; }
    CursorType GetCursorType() const { return m_cursorType; }
    // Arrow cursors, made on first use and kept.
    const QCursor* GetArowL();
    const QCursor* GetArowR();
    const QCursor* GetArowLR();

    ZrChartContent* GetContent() const { return m_content.get(); }

    // Draws the chart into a device over rect.
    void Draw(QPaintDevice* device, const QRect& rect);
    // Writes the chart as a vector picture file (QPicture); false when the
    // file cannot be written.
    bool DrawImg(const QString& path);
    // Puts the chart on the clipboard: the picture and a bitmap of it.
    bool Draw2Clip();

    void RemoveAll();
    void RemoveAllPoint(int series);
    void Scale();
    void UnScale();

    // The plot pane, or null before the chart is laid out.
    QCPAxisRect* GetPaneView() const;
    ZrChartSeries* GetSeries(int index) const;
    // Window position of point index of the first series.
    QPointF GetScreenPoint(int pointIndex) const;
    // Client pixel to values on the primary axes.
    void GetSeriesPoint(QPoint point, double& x, double& y) const;
    bool bPointInPane(QPoint point) const;
    bool BeCanOp() const;
    void DrawRect();
    void UnDrawRect();
    // Redraws with the next turn of the event loop.
    void UpdateChart();
    // Lays out and draws now; a drawing fault is logged, the old picture stays.
    void SafeReplot();

    QPoint GetDragStart() const { return m_ptStart; }
    QPoint GetDragEnd() const { return m_ptEnd; }
    bool IsZoomArmed() const { return m_bZoom; }
    // The drag rectangle is shown (set by DrawRect, cleared at the release).
    bool IsRectShown() const { return m_bClip; }
    bool IsCtrlDown() const { return m_bCtrlDown; }

    bool m_bCmdMode = false;
    // Tracking mode, off unless a user of the control sets it: mouse moves in
    // the plot pane follow the current series' curve, keep the indices of its
    // data points just before and after the pointer (equal on a data point,
    // -1 without points), draw a vertical line there and show the cursor of
    // SetCursorType; a double click then selects no legend row.
    bool m_bSnap = false;
    int m_nSnapPrev = -1;
    int m_nSnapNext = -1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Resized with a replot queued, the chart waits for that replot; it is
    // not drawn without a size.
    void resizeEvent(QResizeEvent* event) override;
    // After the layout the controller may fit its Y range to the plot
    // pane's height; a new range is laid out once more (the pane's height
    // stays: the Y range moves only its left edge).
    void updateLayout() override;

private:
    // SafeReplot with the plot's refresh priority (queued from a paint).
    void Replot(QCustomPlot::RefreshPriority priority);
    static UINT Flags(const QMouseEvent* event);
    QPoint ClampToPane(QPoint point) const;
    bool CanScroll() const;
    void PanTo(QPoint point);
    void UpdateCursor(QPoint point);
    void TrackCurve(QPoint point);
    // Everything drawn outside the curves' layer: size, axes, grid, scroll
    // bars, legend and the series' names and pens. The ranges of the key
    // (horizontal) axes go to keyRanges when given, else into the answer.
    QByteArray FrameState(QByteArray* keyRanges = nullptr);
    // Puts the key axes and their grids on the curves' layer (on) or back.
    void SetScrollLayers(bool on);
    // The key axes' tick labels leave the margins as they are.
    bool KeyLabelsKeepTheMargins() const;
    // Places the ticks of every axis for its current range; false when the
    // key axes' labels could change the layout.
    bool ScrollTicks();
    // The plot's layer that holds the curves.
    QCPLayer* CurvesLayer() const;
    // Index of the curves' own buffer among the paint buffers; -1 while the
    // curves share a buffer with other layers or another layer has its own.
    int CurvesBuffer() const;
    // Paints the kept picture under the curves' buffer, draws the curves'
    // layer over it, and paints the kept parts of the buffers over it; false
    // when nothing is kept for the current buffers (the plot then paints them
    // all).
    bool PaintKept(QCPPainter& painter);
    void KeepPaint(int curvesBuffer);
    // Pictures of the value axes' grids while they are on the curves' layer.
    void KeepGrids();
    // Draws the curves' layer as the plot draws a layer, a kept grid from
    // its picture.
    void DrawCurves(QCPPainter& painter);

    std::function<void(QPoint, UINT, UINT)> m_MouseCB;
    ZrChartControlController* m_pController = nullptr;
    bool m_bCtrlDown = false;
    QPoint m_ptStart;
    QPoint m_ptEnd;
    bool m_bZoom = false;
    bool m_bClip = false;
    CursorType m_cursorType = CursorNone;
    std::unique_ptr<QCursor> m_cursorL;
    std::unique_ptr<QCursor> m_cursorR;
    std::unique_ptr<QCursor> m_cursorLR;
    std::unique_ptr<ZrChartContent> m_content;
    bool m_bLaidOut = false;
    bool m_bPanning = false;
    bool m_bReplotQueued = false;
    // Resized, or asked to draw without a size, since the last whole redraw.
    bool m_bSizeDue = false;
    bool m_bFitting = false;
    // FrameState() at the last whole redraw (GUI thread only).
    QByteArray m_frameState;
    QByteArray m_keyRanges;
    // The last whole redraw came from SafeReplot with axes that had changed.
    bool m_bLookChanged = false;
    // The last whole redraw left key axes whose labels keep the margins.
    bool m_bScrollable = false;
    // The key axes and their grids are drawn on the curves' layer; the
    // grid and axes layers' order before they moved there.
    bool m_bScrollLayers = false;
    QList<QCPLayerable*> m_gridOrder;
    QList<QCPLayerable*> m_axesOrder;
    QPoint m_ptPan;
    // What the buffers other than the curves' one show, composed at the
    // first paint after a whole redraw: a frame that redraws the curves'
    // layer alone draws only that layer over m_under, and blends m_over only
    // where it is not transparent (GUI thread only).
    bool m_bKeptStale = true;
    // A frame that changed only the curves' layer left its buffer as it
    // was: the kept paint draws that layer itself (GUI thread only).
    bool m_bCurvesDue = false;
    QImage m_under;
    QImage m_over;
    QVector<QRect> m_overRects;
    struct KeptGrid {
        const QCPLayerable* grid = nullptr;
        QImage picture;
        QVector<QRect> rects;   // where the picture shows anything
    };
    std::vector<KeptGrid> m_keptGrids;
    QBrush m_underBrush;
    qint64 m_underPixmap = 0;
};

