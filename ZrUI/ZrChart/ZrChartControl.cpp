#include "ZrUI/ZrChart/ZrChartControl.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <exception>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"

namespace {

// An arrow cursor pointing left, right or both ways.
QCursor MakeArrowCursor(bool left, bool right)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawLine(6, 16, 26, 16);
    if (left)
        p.drawPolygon(QPolygon({QPoint(2, 16), QPoint(9, 10), QPoint(9, 22)}));
    if (right)
        p.drawPolygon(QPolygon({QPoint(30, 16), QPoint(23, 10), QPoint(23, 22)}));
    p.end();
    return QCursor(pixmap, 16, 16);
}

}  // namespace

ZrChartControl::ZrChartControl(QWidget* parent) : QCustomPlot(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setInteractions(QCP::Interactions());
    // The plot queued a whole replot of its own; the chart's queued replot
    // takes its place, so a chart filled before its first paint is drawn
    // once.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;
    m_content = std::make_unique<ZrChartContent>(this);
    // Nothing of the chart is drawn on the overlay alone: it shares the axes'
    // buffer, and redrawing it redraws the whole chart.
    if (QCPLayer* overlay = layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        if (m_content->GetPanelCount() > 0)
            m_bLaidOut = true;
    });
    // Once the axes stay, the curves draw into a buffer of their own: a
    // frame in which only their data changed redraws that buffer alone, over
    // the kept grid and axes, without a new layout (SafeReplot).
    // A whole redraw makes the kept pictures stale from its start: its own
    // immediate refresh paints before it ends.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { m_bKeptStale = true; });
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_keyRanges.clear();
        m_frameState = FrameState(&m_keyRanges);
        m_bScrollable = KeyLabelsKeepTheMargins();
        m_bCurvesDue = false;
        m_bSizeDue = false;
        // The background brush covers every pixel: nothing under the chart
        // needs painting first.
        setAttribute(Qt::WA_OpaquePaintEvent, mBackgroundBrush.isOpaque() && mViewport == rect());
    });
    UpdateChart();
}

ZrChartControl::~ZrChartControl()
{
    // The controller outlives the window; it must not reach the old series.
    if (m_pController && m_pController->m_pChartControl == this) {
        m_pController->m_pChartControl = nullptr;
        m_pController->m_pSeriesCollection = nullptr;
    }
    m_content.reset();
}

void ZrChartControl::SetController(ZrChartControlController* controller)
{
    // The controller left behind no longer reaches this chart.
    if (m_pController && m_pController != controller && m_pController->m_pChartControl == this) {
        m_pController->m_pChartControl = nullptr;
        m_pController->m_pSeriesCollection = nullptr;
    }
    m_pController = controller;
    if (controller)
        controller->m_pChartControl = this;
}

void ZrChartControl::SetCallBack(std::function<void(QPoint, UINT, UINT)> callback)
{
    m_MouseCB = std::move(callback);
}

const QCursor* ZrChartControl::GetArowL()
{
    if (!m_cursorL)
        m_cursorL = std::make_unique<QCursor>(MakeArrowCursor(true, false));
    return m_cursorL.get();
}

const QCursor* ZrChartControl::GetArowR()
{
    if (!m_cursorR)
        m_cursorR = std::make_unique<QCursor>(MakeArrowCursor(false, true));
    return m_cursorR.get();
}

const QCursor* ZrChartControl::GetArowLR()
{
    if (!m_cursorLR)
        m_cursorLR = std::make_unique<QCursor>(MakeArrowCursor(true, true));
    return m_cursorLR.get();
}

void ZrChartControl::Draw(QPaintDevice* device, const QRect& rect)
{
    QCPPainter painter(device);
    painter.translate(rect.topLeft());
    toPainter(&painter, rect.width(), rect.height());
}

bool ZrChartControl::DrawImg(const QString& path)
{
    QPicture picture;
    {
        QCPPainter painter(&picture);
        painter.setMode(QCPPainter::pmVectorized);
        toPainter(&painter, width(), height());
    }
    if (!picture.save(path)) {
        ZRLOG(ZrChartControl, "ZrChartControl", ERROR)
            << "chart picture not written: " << path.toUtf8().constData();
        return false;
    }
    return true;
}

bool ZrChartControl::Draw2Clip()
{
    QPicture picture;
    {
        QCPPainter painter(&picture);
        painter.setMode(QCPPainter::pmVectorized);
        toPainter(&painter, width(), height());
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer)) {
            ZRLOG(ZrChartControl, "ZrChartControl", ERROR) << "chart picture not made for the clipboard";
            return false;
        }
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ZRLOG(ZrChartControl, "ZrChartControl", ERROR) << "no clipboard";
        return false;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-qt-picture"), bytes);
    data->setImageData(toPixmap(width(), height()).toImage());
    clipboard->setMimeData(data);
    return true;
}

void ZrChartControl::RemoveAll()
{
    ZrChartSeriesCollection* series = m_content->GetSeries();
    for (int i = 0; i < series->GetCount(); ++i)
        series->GetAt(i)->RemoveAllPoints();
    UpdateChart();
}

void ZrChartControl::RemoveAllPoint(int index)
{
    if (ZrChartSeries* series = m_content->GetSeries()->GetAt(index)) {
        series->RemoveAllPoints();
        UpdateChart();
    }
}

void ZrChartControl::Scale()
{
    if (m_pController)
        m_pController->ScaleCmd(m_ptStart, m_ptEnd);
}

void ZrChartControl::UnScale()
{
    if (m_pController)
        m_pController->UnScaleCmd();
}

QCPAxisRect* ZrChartControl::GetPaneView() const
{
    if (!BeCanOp())
        return nullptr;
    return m_content->GetDiagram()->GetPane();
}

ZrChartSeries* ZrChartControl::GetSeries(int index) const
{
    return m_content->GetSeries()->GetAt(index);
}

QPointF ZrChartControl::GetScreenPoint(int pointIndex) const
{
    ZrChartSeries* series = GetSeries(0);
    double x = 0, y = 0;
    if (!series || !series->GetGraph() || !series->GetPoint(pointIndex, x, y))
        return QPointF();
    return series->GetGraph()->coordsToPixels(x, y);
}

void ZrChartControl::GetSeriesPoint(QPoint point, double& x, double& y) const
{
    ZrChartDiagram* diagram = m_content->GetDiagram();
    if (!diagram)
        return;
    if (ZrChartAxis* ax = diagram->GetAxisX(0))
        x = ax->PixelToValue(point.x());
    if (ZrChartAxis* ay = diagram->GetAxisY(0))
        y = ay->PixelToValue(point.y());
}

bool ZrChartControl::bPointInPane(QPoint point) const
{
    QCPAxisRect* pane = GetPaneView();
    return pane && pane->rect().contains(point);
}

bool ZrChartControl::BeCanOp() const
{
    return m_bLaidOut && m_content->GetPanelCount() > 0;
}

void ZrChartControl::DrawRect()
{
    // The cursor cannot be held inside the pane; the drag end is kept there.
    m_bClip = true;
}

void ZrChartControl::UnDrawRect()
{
    m_bClip = false;
}

void ZrChartControl::UpdateChart()
{
    if (m_bReplotQueued)
        return;
    m_bReplotQueued = true;
    // Nothing to do when a direct replot came first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_bReplotQueued)
                SafeReplot();
        },
        Qt::QueuedConnection);
}

void ZrChartControl::SafeReplot()
{
    Replot(QCustomPlot::rpRefreshHint);
}

void ZrChartControl::Replot(QCustomPlot::RefreshPriority priority)
{
    m_bReplotQueued = false;
    // Drawn when it gets a size (resizeEvent).
    if (size().isEmpty()) {
        m_bSizeDue = true;
        return;
    }
    try {
        QCPLayer* curves = CurvesLayer();
        QByteArray keyRanges;
        const QByteArray state =
            curves && m_bLaidOut && !m_frameState.isEmpty() ? FrameState(&keyRanges) : QByteArray();
        const bool sameLook = !state.isEmpty() && state == m_frameState;
        const bool scrolled = !state.isEmpty() && keyRanges != m_keyRanges;
        const bool buffered = curves && curves->mode() == QCPLayer::lmBuffered;
        // Only values came, or the key range moved with them while the key
        // axes and the grid are on the curves' layer: the next paint draws
        // that layer alone over the kept rest, without a new layout.
        if (sameLook && buffered && !hasInvalidatedPaintBuffers() &&
            (!scrolled || (m_bScrollLayers && ScrollTicks()))) {
            m_bCurvesDue = true;
            m_bLookChanged = false;
            m_keyRanges = keyRanges;
            update();
            return;
        }
        // The first whole redraw, or the axes changed once (a new extreme):
        // the curves get their own buffer in this redraw already, so the
        // frames after it draw them alone. While the axes change with every
        // frame, that buffer only costs one more blend: they share the
        // grid's then.
        if (curves)
            curves->setMode(sameLook || !m_bLookChanged ? QCPLayer::lmBuffered : QCPLayer::lmLogical);
        m_bLookChanged = !sameLook;
        SetScrollLayers(scrolled);
        replot(priority);
    } catch (const std::exception&) {
        ZRLOG_NOMODULE(NullType, ERROR) << "绘制chart 失败";
    }
}

namespace {

// Moves the layerables to layer in the given order, after what it holds.
void AppendTo(QCPLayer* layer, const QList<QCPLayerable*>& layerables, QCPLayer* detour)
{
    for (QCPLayerable* layerable : layerables) {
        if (layerable->layer() == layer)
            layerable->setLayer(detour);
        layerable->setLayer(layer);
    }
}

}  // namespace

void ZrChartControl::SetScrollLayers(bool on)
{
    QCPLayer* curves = CurvesLayer();
    QCPLayer* grid = layer(QStringLiteral("grid"));
    QCPLayer* axes = layer(QStringLiteral("axes"));
    QCPLayer* detour = layer(QStringLiteral("overlay"));
    if (!curves || !grid || !axes || !detour || on == m_bScrollLayers)
        return;
    if (on) {
        // The grid lines and the key axes join the curves' layer, the grid
        // under the curves and the axes over them, each in its own order: a
        // frame in which only the key range moved redraws that one layer.
        m_gridOrder = grid->children();
        m_axesOrder = axes->children();
        QList<QCPLayerable*> keyAxes;
        for (QCPLayerable* layerable : m_axesOrder) {
            auto* axis = qobject_cast<QCPAxis*>(layerable);
            if (axis && axis->orientation() == Qt::Horizontal)
                keyAxes << axis;
        }
        const QList<QCPLayerable*> above = curves->children();
        AppendTo(curves, m_gridOrder, detour);
        AppendTo(curves, above, detour);
        AppendTo(curves, keyAxes, detour);
    } else {
        // Only what is still there goes back, in the order it had.
        const QList<QCPLayerable*> moved = curves->children();
        auto still = [&moved](const QList<QCPLayerable*>& order, const QCPLayer* stayed) {
            QList<QCPLayerable*> kept;
            for (QCPLayerable* layerable : order) {
                if (moved.contains(layerable) || stayed->children().contains(layerable))
                    kept << layerable;
            }
            return kept;
        };
        AppendTo(grid, still(m_gridOrder, grid), detour);
        AppendTo(axes, still(m_axesOrder, axes), detour);
        m_gridOrder.clear();
        m_axesOrder.clear();
    }
    m_bScrollLayers = on;
}

bool ZrChartControl::KeyLabelsKeepTheMargins() const
{
    // Single-line labels have one height whatever their text, so the
    // margins do not change with the key range.
    for (QCPAxisRect* rect : axisRects()) {
        for (QCPAxis* axis : rect->axes(QCPAxis::atBottom | QCPAxis::atTop)) {
            if (!axis->visible() || !axis->tickLabels())
                continue;
            const QVector<QString> labels = axis->tickVectorLabels();
            if (labels.isEmpty())
                return false;
            for (const QString& label : labels) {
                if (label.contains(QLatin1Char('\n')))
                    return false;
            }
        }
    }
    return true;
}

bool ZrChartControl::ScrollTicks()
{
    if (!m_bScrollable)
        return false;
    for (QCPAxisRect* rect : axisRects())
        rect->update(QCPLayoutElement::upPreparation);
    return KeyLabelsKeepTheMargins();
}

namespace {

// What of a pen or a font shows, cheaper to stream than the whole object.
void Pen(QDataStream& out, const QPen& pen)
{
    out << int(pen.style()) << pen.widthF() << pen.color().rgba();
}

void Font(QDataStream& out, const QFont& font)
{
    out << font.family() << font.pointSizeF() << font.pixelSize() << font.weight() << font.italic();
}

}  // namespace

QByteArray ZrChartControl::FrameState(QByteArray* keyRanges)
{
    QDataStream keys(keyRanges, QIODevice::WriteOnly);
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << size() << viewport();
    for (QCPLayoutElement* element : plotLayout()->elements(true)) {
        if (!element)
            continue;
        out << element->visible() << element->minimumSize() << element->maximumSize();
        if (auto* text = qobject_cast<QCPTextElement*>(element)) {
            out << text->text() << text->textColor().rgba();
            Font(out, text->font());
        }
    }
    for (QCPAxisRect* rect : axisRects()) {
        out << rect->rect();
        for (QCPAxis* axis : rect->axes()) {
            if (keyRanges && axis->orientation() == Qt::Horizontal)
                keys << axis->range().lower << axis->range().upper;
            else
                out << axis->range().lower << axis->range().upper;
            out << axis->visible() << axis->label()
                << axis->tickLabels() << quintptr(axis->ticker().data()) << axis->grid()->visible()
                << axis->grid()->subGridVisible();
            Pen(out, axis->basePen());
            Pen(out, axis->grid()->pen());
            Pen(out, axis->grid()->zeroLinePen());
            Pen(out, axis->grid()->subGridPen());
            Font(out, axis->labelFont());
            Font(out, axis->tickLabelFont());
        }
    }
    if (const ZrChartDiagram* diagram = m_content->GetDiagram()) {
        for (bool vertical : {false, true}) {
            const int count = vertical ? diagram->GetAxisCountY() : diagram->GetAxisCountX();
            for (int i = 0; i < count; ++i) {
                QRectF track, thumb;
                const ZrChartAxis* axis = vertical ? diagram->GetAxisY(i) : diagram->GetAxisX(i);
                out << diagram->GetScrollBarRects(axis, track, thumb) << track << thumb;
            }
        }
    }
    out << (legend && legend->visible());
    // Whatever moves with the data outside the curves' layer has no kept
    // picture: no state, so every frame is redrawn whole.
    const QCPLayer* curves = CurvesLayer();
    for (int i = 0; i < plottableCount(); ++i) {
        const QCPAbstractPlottable* p = plottable(i);
        if (p->layer() != curves)
            return QByteArray();
        out << p->name() << p->visible() << int(p->brush().style()) << p->brush().color().rgba();
        Pen(out, p->pen());
    }
    for (int i = 0; i < itemCount(); ++i) {
        if (item(i)->layer() != curves)
            return QByteArray();
    }
    out << background().cacheKey();
    return state;
}

QCPLayer* ZrChartControl::CurvesLayer() const
{
    return layer(QStringLiteral("main"));
}

int ZrChartControl::CurvesBuffer() const
{
    // The plot's own assignment: logical layers share the current buffer, a
    // buffered layer takes the next one and the logical layers after it the
    // one after that. Only the curves' layer may be redrawn alone, so that
    // every other buffer stays as the last whole redraw left it.
    const QCPLayer* curves = CurvesLayer();
    int index = 0;
    int found = -1;
    for (int i = 0; i < mLayers.size(); ++i) {
        const QCPLayer* l = mLayers.at(i);
        if (l->mode() != QCPLayer::lmBuffered)
            continue;
        if (l != curves)
            return -1;
        found = ++index;
        if (i + 1 < mLayers.size() && mLayers.at(i + 1)->mode() == QCPLayer::lmLogical)
            ++index;
    }
    return found;
}

namespace {

// The plot draws its layerables only into its paint buffers; a frame painted
// straight onto the window, or a picture of one layerable, draws each as a
// layer does: clipped to its rectangle, with its own smoothing.
struct LayerableDrawing : QCPLayerable {
    static void Draw(QCPLayerable* layerable, QCPPainter* painter)
    {
        painter->save();
        painter->setClipRect((layerable->*&LayerableDrawing::clipRect)().translated(0, -1));
        (layerable->*&LayerableDrawing::applyDefaultAntialiasingHint)(painter);
        (layerable->*&LayerableDrawing::draw)(painter);
        painter->restore();
    }
};

// The blocks of an image that show anything, a run of them in a row as one
// rectangle.
QVector<QRect> ShownBlocks(const QImage& image, QSize block)
{
    QVector<QRect> rects;
    for (int top = 0; top < image.height(); top += block.height()) {
        const int bottom = std::min(top + block.height(), image.height());
        int runStart = -1;
        for (int left = 0; left < image.width(); left += block.width()) {
            const int right = std::min(left + block.width(), image.width());
            bool shows = false;
            for (int y = top; y < bottom && !shows; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                shows = std::any_of(line + left, line + right, [](QRgb pixel) { return pixel != 0; });
            }
            if (shows && runStart < 0)
                runStart = left;
            if (!shows && runStart >= 0) {
                rects << QRect(runStart, top, left - runStart, bottom - top);
                runStart = -1;
            }
        }
        // A run that reaches the right edge ends there.
        if (runStart >= 0)
            rects << QRect(runStart, top, image.width() - runStart, bottom - top);
    }
    return rects;
}

// Every pixel is clear or opaque: painted over anything, the picture leaves
// what drawing its content there leaves, to the last bit.
bool ClearOrOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha != 0 && alpha != 255)
                return false;
        }
    }
    return true;
}

void PaintShown(QCPPainter& painter, const QImage& image, const QVector<QRect>& rects)
{
    const double ratio = image.devicePixelRatio();
    for (const QRect& r : rects)
        painter.drawImage(QRectF(QPointF(r.topLeft()) / ratio, QSizeF(r.size()) / ratio), image, r);
}

}  // namespace

void ZrChartControl::KeepGrids()
{
    m_keptGrids.clear();
    const QCPLayer* curves = CurvesLayer();
    if (!m_bScrollLayers || !curves)
        return;
    // The value axes' grids stay while the key range moves: a picture of
    // each, painted where it shows, stands in for drawing its lines.
    for (QCPAxisRect* rect : axisRects()) {
        for (QCPAxis* axis : rect->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
            QCPGrid* grid = axis->grid();
            if (!grid || grid->layer() != curves || !grid->realVisibility())
                continue;
            KeptGrid kept;
            kept.grid = grid;
            kept.picture = QImage(mViewport.size() * mBufferDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
            kept.picture.setDevicePixelRatio(mBufferDevicePixelRatio);
            kept.picture.fill(Qt::transparent);
            {
                QCPPainter painter(&kept.picture);
                LayerableDrawing::Draw(grid, &painter);
            }
            // Smoothed or translucent lines would blend one level apart.
            if (!ClearOrOpaque(kept.picture))
                continue;
            kept.rects = ShownBlocks(kept.picture, QSize(32, 1));
            m_keptGrids.push_back(std::move(kept));
        }
    }
}

void ZrChartControl::DrawCurves(QCPPainter& painter)
{
    const QCPLayer* curves = CurvesLayer();
    for (QCPLayerable* child : curves->children()) {
        if (!child->realVisibility())
            continue;
        const auto kept = std::find_if(m_keptGrids.begin(), m_keptGrids.end(),
                                       [child](const KeptGrid& k) { return k.grid == child; });
        if (kept != m_keptGrids.end())
            PaintShown(painter, kept->picture, kept->rects);
        else
            LayerableDrawing::Draw(child, &painter);
    }
}

void ZrChartControl::KeepPaint(int curvesBuffer)
{
    const double ratio = mBufferDevicePixelRatio;
    const QSize pixels = mViewport.size() * ratio;
    auto compose = [&](QImage& image, int from, int to, bool background) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QCPPainter painter(&image);
        if (background) {
            if (mBackgroundBrush.style() != Qt::NoBrush)
                painter.fillRect(mViewport, mBackgroundBrush);
            drawBackground(&painter);
        }
        for (int i = from; i < to; ++i)
            mPaintBuffers.at(i)->draw(&painter);
    };
    compose(m_under, 0, curvesBuffer, true);
    compose(m_over, curvesBuffer + 1, mPaintBuffers.size(), false);
    m_overRects = ShownBlocks(m_over, QSize(32, 32));
    KeepGrids();
    if (mBackgroundBrush.isOpaque())
        m_under = m_under.convertToFormat(QImage::Format_RGB32);
    m_underBrush = mBackgroundBrush;
    m_underPixmap = mBackgroundPixmap.cacheKey();
    m_bKeptStale = false;
}

bool ZrChartControl::PaintKept(QCPPainter& painter)
{
    const int curves = CurvesBuffer();
    if (curves < 0 || curves >= mPaintBuffers.size() || mViewport != rect())
        return false;
    if (m_bKeptStale || m_underBrush != mBackgroundBrush || m_underPixmap != mBackgroundPixmap.cacheKey() ||
        m_under.size() != mViewport.size() * mBufferDevicePixelRatio)
        KeepPaint(curves);
    painter.drawImage(QPoint(0, 0), m_under);
    // Drawn over the opaque picture under it, the curves blend as in a plot
    // that paints all its layers into one buffer; their own buffer stays
    // unused (and may be out of date).
    painter.save();
    painter.setPen(QPen());
    painter.setBrush(Qt::NoBrush);
    painter.setFont(QFont());
    DrawCurves(painter);
    painter.restore();
    PaintShown(painter, m_over, m_overRects);
    return true;
}

void ZrChartControl::updateLayout()
{
    QCustomPlot::updateLayout();
    ZrChartDiagram* diagram = m_content ? m_content->GetDiagram() : nullptr;
    ZrChartAxis* y = diagram ? diagram->GetAxisY(0) : nullptr;
    if (!m_pController || m_bFitting || !y || !BeCanOp())
        return;
    const QCPRange before = y->GetAxis()->range();
    const bool queued = m_bReplotQueued;
    m_bFitting = true;
    m_pController->OnPaneLaidOut();
    m_bFitting = false;
    // A replot under way draws the fitted range: the replot the fit asked
    // for has nothing left to do.
    if (mReplotting)
        m_bReplotQueued = queued;
    if (y->GetAxis()->range() != before)
        QCustomPlot::updateLayout();
}

UINT ZrChartControl::Flags(const QMouseEvent* event)
{
    UINT flags = 0;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

QPoint ZrChartControl::ClampToPane(QPoint point) const
{
    QCPAxisRect* pane = GetPaneView();
    if (!pane)
        return point;
    const QRect r = pane->rect();
    return QPoint(std::clamp(point.x(), r.left(), r.right()), std::clamp(point.y(), r.top(), r.bottom()));
}

bool ZrChartControl::CanScroll() const
{
    ZrChartDiagram* diagram = m_content->GetDiagram();
    if (!diagram || !diagram->GetAllowScroll())
        return false;
    for (int i = 0; i < diagram->GetAxisCountX(); ++i) {
        if (diagram->GetAxisX(i)->IsScrollBarVisible())
            return true;
    }
    for (int i = 0; i < diagram->GetAxisCountY(); ++i) {
        if (diagram->GetAxisY(i)->IsScrollBarVisible())
            return true;
    }
    return false;
}

void ZrChartControl::PanTo(QPoint point)
{
    ZrChartDiagram* diagram = m_content->GetDiagram();
    ZrChartAxis* axes[] = {diagram->GetAxisX(0), diagram->GetAxisY(0)};
    for (ZrChartAxis* axis : axes) {
        if (!axis || !axis->IsScrollBarVisible())
            continue;
        const double from = axis->IsVertical() ? m_ptPan.y() : m_ptPan.x();
        const double to = axis->IsVertical() ? point.y() : point.x();
        axis->ScrollBy(axis->PixelToValue(from) - axis->PixelToValue(to));
    }
    m_ptPan = point;
    UpdateChart();
}

void ZrChartControl::UpdateCursor(QPoint point)
{
    if (!bPointInPane(point)) {
        unsetCursor();
        return;
    }
    if (m_bSnap && m_cursorType != CursorNone) {
        const QCursor* c = m_cursorType == CursorLeft    ? GetArowL()
                           : m_cursorType == CursorRight ? GetArowR()
                                                         : GetArowLR();
        setCursor(*c);
        return;
    }
    if (m_bPanning)
        setCursor(Qt::ClosedHandCursor);
    else if (m_bCtrlDown && CanScroll())
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::CrossCursor);
}

void ZrChartControl::TrackCurve(QPoint point)
{
    m_nSnapPrev = m_nSnapNext = -1;
    if (!bPointInPane(point))
        return;
    ZrChartSeries* series = m_pController ? m_pController->GetSeries() : GetSeries(0);
    const int count = series ? series->GetPointCount() : 0;
    if (count <= 0)
        return;
    double px = 0, py = 0;
    GetSeriesPoint(point, px, py);
    // First point at or right of the pointer (points run in X order).
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        double x = 0, y = 0;
        series->GetPoint(mid, x, y);
        if (x < px)
            lo = mid + 1;
        else
            hi = mid;
    }
    double x = 0, y = 0;
    if (lo >= count) {
        m_nSnapPrev = m_nSnapNext = count - 1;
    } else {
        series->GetPoint(lo, x, y);
        m_nSnapNext = lo;
        m_nSnapPrev = (x == px || lo == 0) ? lo : lo - 1;
    }
    series->GetPoint(m_nSnapNext, x, y);
    int cy = point.y();
    if (ZrChartDiagram* diagram = m_content->GetDiagram()) {
        if (ZrChartAxis* ay = diagram->GetAxisY(0))
            cy = static_cast<int>(std::lround(ay->ValueToPixel(y)));
    }
    m_ptEnd = ClampToPane(QPoint(point.x(), cy));
    update();
}

void ZrChartControl::mousePressEvent(QMouseEvent* event)
{
    if (!BeCanOp())
        return;
    const QPoint point = event->position().toPoint();
    const UINT flags = Flags(event);
    if (event->button() == Qt::LeftButton) {
        if (bPointInPane(point) && !m_bCmdMode) {
            m_bZoom = true;
            m_ptStart = m_ptEnd = point;
            if ((flags & MK_CONTROL) && CanScroll()) {
                m_bPanning = true;
                m_ptPan = point;
                UpdateCursor(point);
            }
        }
        if (m_pController)
            m_pController->OnLButtonDown(flags, point);
        if (m_MouseCB)
            m_MouseCB(point, 0, flags);
    } else if (event->button() == Qt::RightButton) {
        if (m_pController)
            m_pController->OnRButtonDown(flags, point);
    }
}

void ZrChartControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!BeCanOp())
        return;
    QPoint point = event->position().toPoint();
    const UINT flags = Flags(event);
    const bool tracking = m_bSnap && !(flags & MK_LBUTTON);
    if (tracking)
        TrackCurve(point);   // before the controller, which reads the indices
    if (m_pController)
        m_pController->OnMouseMove(flags, point);
    if (m_bPanning && (flags & MK_LBUTTON))
        PanTo(point);
    if (bPointInPane(point) && !tracking)
        m_ptEnd = point;
    if ((flags & MK_LBUTTON) && !(flags & MK_CONTROL)) {
        if (m_bZoom) {
            DrawRect();
            m_ptEnd = ClampToPane(point);
            UpdateChart();
        }
        if (m_MouseCB)
            m_MouseCB(point, 2, flags);
    }
    UpdateCursor(point);
}

void ZrChartControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const UINT flags = Flags(event);
    if (event->button() == Qt::RightButton) {
        if (m_pController)
            m_pController->OnRButtonUp(flags, point);
        return;
    }
    if (event->button() != Qt::LeftButton || !BeCanOp())
        return;
    m_bZoom = false;
    m_bPanning = false;
    if (m_bClip) {
        UnDrawRect();
        if (m_ptStart != m_ptEnd) {
            if (m_pController)
                m_pController->ScaleCmd(m_ptStart, m_ptEnd);
            UpdateChart();
        }
    }
    if (m_MouseCB)
        m_MouseCB(point, 1, flags);
    UpdateCursor(point);
}

void ZrChartControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!BeCanOp() || event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    ZrChartLegend* legend = m_content->GetLegend();
    if (!m_bSnap && legend->IsVisible() && legend->GetRect().contains(point) && legend->GetItemCount() > 1) {
        const int rowHeight = legend->GetRect().height() / legend->GetItemCount();
        if (rowHeight > 0 && m_pController)
            m_pController->SelCurSeries((point.y() - legend->GetRect().top()) / rowHeight);
    }
    if (bPointInPane(point) && m_pController)
        m_pController->UnScaleCmd();
}

void ZrChartControl::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void ZrChartControl::keyPressEvent(QKeyEvent* event)
{
    if (!BeCanOp())
        return;
    if (event->key() == Qt::Key_Control)
        m_bCtrlDown = true;
    QWidget::keyPressEvent(event);
}

void ZrChartControl::keyReleaseEvent(QKeyEvent* event)
{
    if (!BeCanOp())
        return;
    if (event->key() == Qt::Key_Control)
        m_bCtrlDown = false;
    QWidget::keyReleaseEvent(event);
}

void ZrChartControl::focusOutEvent(QFocusEvent* event)
{
    QCustomPlot::focusOutEvent(event);
    if (BeCanOp() && m_pController)
        m_pController->OnKillFocus(QApplication::focusWidget());
}

void ZrChartControl::resizeEvent(QResizeEvent* event)
{
    // Nothing is drawn without a size; with a replot queued, that replot
    // draws the new size (or the paint that comes before it).
    if (m_bReplotQueued || size().isEmpty()) {
        setViewport(rect());
        m_bSizeDue = true;
        return;
    }
    QCustomPlot::resizeEvent(event);
}

void ZrChartControl::paintEvent(QPaintEvent* event)
{
    try {
        // A paint before the queued replot draws what the chart holds now,
        // never the pictures kept from what it held before.
        if (m_bReplotQueued)
            Replot(QCustomPlot::rpQueuedRefresh);
        bool kept = false;
        {
            QCPPainter painter(this);
            kept = painter.isActive() && PaintKept(painter);
        }
        if (!kept) {
            // The curves' buffer was skipped since the last whole redraw.
            if (m_bCurvesDue)
                replot(QCustomPlot::rpQueuedRefresh);
            QCustomPlot::paintEvent(event);
        }
    } catch (const std::exception&) {
        ZRLOG_NOMODULE(NullType, ERROR) << "绘制chart 失败";
    }
    if (m_bSnap && m_nSnapNext >= 0) {
        if (QCPAxisRect* pane = GetPaneView()) {
            QPainter p(this);
            p.setPen(Qt::black);
            p.drawLine(m_ptEnd.x(), pane->rect().top(), m_ptEnd.x(), pane->rect().bottom());
        }
    }
}
