/*
 * Plays a recorded picture through an inner painter whose engine forwards drawing and state
 * changes to the real painter, so that solid polylines can be reduced on the way. DrawPicture sets
 * up the device and that painter; such a polyline then runs through KeptPoints, GridScale and
 * OnGrid before it is drawn. The engine holds a reference to the target and the transform the
 * target had at the start, and relies on the target's state mirroring that of the inner painter.
 * The point functions keep no state between calls.
 */
#include "ZrPrintTool/ZrDynapdf/ZrPdfThin.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace ZrPdfThin {

// Makes one pass over runs of neighbouring points in the same device column. A line that returns
// to an earlier column starts a new run, so the indices come out strictly ascending. With column
// 1, points at device x 0.1, 0.2, 0.4, 0.6, 0.9 and y 5, 9, 6, 2, 7 give start 0, high 1, low 3
// and last 4, so only index 2 is dropped. The column must not be zero, as it is a divisor.
std::vector<int> KeptPoints(const QPointF* points, int count, const QTransform& toDevice,
                            double column)
{
    std::vector<int> kept;
    if (count <= 0)
        return kept;
    // Caps only the first allocation; the vector still grows when more points are kept.
    kept.reserve(size_t(std::min(count, 4096)));
    auto columnOf = [&](double x) { return std::floor(x / column); };
    QPointF first = toDevice.map(points[0]);
    double current = columnOf(first.x());
    int start = 0, low = 0, high = 0;
    double lowY = first.y(), highY = first.y();
    auto flush = [&](int last) {
        // The lowest and highest point can come in either order, and sorting restores the order
        // along the line. In a short run one index fills several of the four places; sorted, the
        // repeats lie side by side and are skipped.
        int run[4] = {start, low, high, last};
        std::sort(run, run + 4);
        for (int index : run)
            if (kept.empty() || kept.back() != index)
                kept.push_back(index);
    };
    for (int i = 1; i < count; ++i) {
        QPointF p = toDevice.map(points[i]);
        double c = columnOf(p.x());
        // The point that enters a new column already belongs to the next run, so the old run ends
        // at i - 1.
        if (c != current) {
            flush(i - 1);
            current = c;
            start = low = high = i;
            lowY = highY = p.y();
            continue;
        }
        if (p.y() < lowY) {
            lowY = p.y();
            low = i;
        } else if (p.y() > highY) {
            highY = p.y();
            high = i;
        }
    }
    // No column change follows the last run, so it is closed here.
    flush(count - 1);
    return kept;
}

namespace {

// Share of a column a kept point may move by when rounded to the grid.
constexpr double kGridError = 1.0 / 16;

}  // namespace

// Rounding moves a user coordinate by at most half a grid step, which is 0.5 * reach / scale on
// the device. Setting that equal to the allowed share of a column and solving for scale gives the
// result. With reach 1 and column 1 the scale is 8: steps of 1/8 and a shift of at most 1/16.
double GridScale(const QTransform& toDevice, double column)
{
    // Under a perspective transform the shift depends on the position, so no single factor holds.
    // The negated comparison also turns away a NaN column.
    if (toDevice.type() >= QTransform::TxProject || !(column > 0))
        return 0;
    // Device units one user unit reaches at most along x and along y.
    const double reach = std::max(std::abs(toDevice.m11()) + std::abs(toDevice.m21()),
                                  std::abs(toDevice.m12()) + std::abs(toDevice.m22()));
    if (!(reach > 0) || !std::isfinite(reach))
        return 0;
    return 0.5 * reach / (column * kGridError);
}

// After false, grid may still hold the points before the failing one and must not be drawn.
bool OnGrid(const QPointF* points, const std::vector<int>& kept, double scale, std::vector<QPointF>& grid)
{
    constexpr double kLargest = 1e9;
    grid.clear();
    grid.reserve(kept.size());
    for (int index : kept) {
        const QPointF p(std::round(points[index].x() * scale), std::round(points[index].y() * scale));
        if (!(std::abs(p.x()) < kLargest && std::abs(p.y()) < kLargest))
            return false;
        if (grid.empty() || grid.back() != p)
            grid.push_back(p);
    }
    // When all points round to one spot, that point is doubled, since a polyline needs two points
    // to be drawn. At scale 8, x 0.01 and 0.02 both become 0.
    if (grid.size() == 1 && kept.size() > 1)
        grid.push_back(grid.back());
    return !grid.empty();
}

namespace {

// Passes every drawing call on to a painter of the real device; polylines
// go through KeptPoints first.
class ThinEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating them, so shapes arrive untransformed and
    // the transform comes as state.
    ThinEngine(QPainter& target, double column)
        : QPaintEngine(QPaintEngine::AllFeatures), m_target(target), m_column(column),
          m_base(target.transform())
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        // The state carries the inner painter's whole transform, not a step from the last one, so
        // it is combined with the fixed base. Using the target's current transform would pile up
        // earlier ones.
        if (flags & DirtyTransform)
            m_target.setTransform(state.transform() * m_base);
        if (flags & DirtyPen)
            m_target.setPen(state.pen());
        if (flags & DirtyBrush)
            m_target.setBrush(state.brush());
        if (flags & DirtyBrushOrigin)
            m_target.setBrushOrigin(state.brushOrigin());
        if (flags & DirtyBackground)
            m_target.setBackground(state.backgroundBrush());
        if (flags & DirtyBackgroundMode)
            m_target.setBackgroundMode(state.backgroundMode());
        if (flags & DirtyFont)
            m_target.setFont(state.font());
        if (flags & DirtyHints) {
            // Switching hints on only adds to those set, so the old ones are cleared first.
            m_target.setRenderHints(~QPainter::RenderHints(), false);
            m_target.setRenderHints(state.renderHints(), true);
        }
        if (flags & DirtyCompositionMode)
            m_target.setCompositionMode(state.compositionMode());
        if (flags & DirtyOpacity)
            m_target.setOpacity(state.opacity());
        // Clips follow the transform because the target maps them by the one it has at that
        // moment.
        if (flags & DirtyClipRegion)
            m_target.setClipRegion(state.clipRegion(), state.clipOperation());
        if (flags & DirtyClipPath)
            m_target.setClipPath(state.clipPath(), state.clipOperation());
        // Stays last, because setting a region or path also switches clipping on.
        if (flags & DirtyClipEnabled)
            m_target.setClipping(state.isClipEnabled());
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        switch (mode) {
        case PolylineMode:
            DrawPolyline(points, count);
            break;
        case ConvexMode:
            m_target.drawConvexPolygon(points, count);
            break;
        case WindingMode:
            m_target.drawPolygon(points, count, Qt::WindingFill);
            break;
        default:
            m_target.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // Converted so that integer polylines are thinned as well.
        std::vector<QPointF> real(points, points + count);
        drawPolygon(real.data(), count, mode);
    }
    void drawPath(const QPainterPath& path) override { m_target.drawPath(path); }
    void drawRects(const QRectF* rects, int count) override { m_target.drawRects(rects, count); }
    void drawRects(const QRect* rects, int count) override { m_target.drawRects(rects, count); }
    void drawLines(const QLineF* lines, int count) override { m_target.drawLines(lines, count); }
    void drawLines(const QLine* lines, int count) override { m_target.drawLines(lines, count); }
    void drawEllipse(const QRectF& rect) override { m_target.drawEllipse(rect); }
    void drawEllipse(const QRect& rect) override { m_target.drawEllipse(rect); }
    void drawPoints(const QPointF* points, int count) override { m_target.drawPoints(points, count); }
    void drawPoints(const QPoint* points, int count) override { m_target.drawPoints(points, count); }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        m_target.drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        m_target.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        m_target.drawImage(rect, image, source, flags);
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        m_target.drawTextItem(at, item);
    }

private:
    void DrawPolyline(const QPointF* points, int count)
    {
        // A dash pattern follows the length of every segment.
        if (m_target.pen().style() != Qt::SolidLine) {
            m_target.drawPolyline(points, count);
            return;
        }
        const QTransform toDevice = m_target.combinedTransform();
        std::vector<int> kept = KeptPoints(points, count, toDevice, m_column);
        std::vector<QPointF> grid;
        const double scale = GridScale(toDevice, m_column);
        if (scale > 0 && OnGrid(points, kept, scale, grid)) {
            // Whole numbers print short in the page; the transform and a
            // pen scaled by the same factor keep the drawing where it was.
            const QTransform world = m_target.worldTransform();
            const QPen pen = m_target.pen();
            QPen wide = pen;
            // A cosmetic pen keeps its width under any transform. Another pen shrinks with it: at
            // scale 8 a width of 0.5 becomes 4, and the 1/8 transform brings it back to 0.5.
            if (!pen.isCosmetic())
                wide.setWidthF(pen.widthF() * scale);
            m_target.setWorldTransform(QTransform::fromScale(1 / scale, 1 / scale) * world);
            m_target.setPen(wide);
            m_target.drawPolyline(grid.data(), int(grid.size()));
            // updateState passes on only what changed, so without this later drawing would use the
            // scaled transform and pen.
            m_target.setWorldTransform(world);
            m_target.setPen(pen);
            return;
        }
        if (int(kept.size()) == count) {
            m_target.drawPolyline(points, count);
            return;
        }
        std::vector<QPointF> thinned;
        thinned.reserve(kept.size());
        for (int index : kept)
            thinned.push_back(points[index]);
        m_target.drawPolyline(thinned.data(), int(thinned.size()));
    }

    QPainter& m_target;
    double m_column;
    QTransform m_base;
};

// A device of the target's size and resolution whose engine is ThinEngine.
class ThinDevice : public QPaintDevice {
public:
    // The target painter must be active, as its device is dereferenced here, and must outlive this
    // object.
    ThinDevice(QPainter& target, double column) : m_device(*target.device()), m_engine(target, column) {}
    ~ThinDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric which) const override
    {
        switch (which) {
        case PdmWidth: return m_device.width();
        case PdmHeight: return m_device.height();
        case PdmWidthMM: return m_device.widthMM();
        case PdmHeightMM: return m_device.heightMM();
        case PdmNumColors: return m_device.colorCount();
        case PdmDepth: return m_device.depth();
        case PdmDpiX: return m_device.logicalDpiX();
        case PdmDpiY: return m_device.logicalDpiY();
        case PdmPhysicalDpiX: return m_device.physicalDpiX();
        case PdmPhysicalDpiY: return m_device.physicalDpiY();
        // The plain ratio loses its fraction, 1.5 becoming 1; the scaled metric below keeps it.
        case PdmDevicePixelRatio: return int(m_device.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_device.devicePixelRatio() * QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(which);
        }
    }

private:
    QPaintDevice& m_device;
    mutable ThinEngine m_engine;
};

}  // namespace

void DrawPicture(QPainter& painter, const QPicture& picture)
{
    const int deviceDpi = painter.device()->logicalDpiX();
    const double dpi = deviceDpi > 0 ? double(deviceDpi) : kDpi;
    // Column width in device units: 0.12 for a device of 72 dpi, 1 for any of 600 dpi or more.
    const double column = dpi / std::max(dpi, kDpi);
    painter.save();
    {
        // The inner block ends the inner painter and its engine before the target's state is
        // restored.
        ThinDevice device(painter, column);
        QPainter thin;
        if (thin.begin(&device)) {
            // A new painter starts with defaults, so the target's settings are copied. The
            // transform is left out because the engine already applies it as its base.
            thin.setPen(painter.pen());
            thin.setBrush(painter.brush());
            thin.setFont(painter.font());
            thin.setRenderHints(painter.renderHints());
            thin.drawPicture(QPointF(0, 0), picture);
            thin.end();
        }
    }
    painter.restore();
}

}  // namespace ZrPdfThin
