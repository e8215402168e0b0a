/*
 * Wraps the axes of a QCustomPlot pane in chart axes that keep two ranges, the whole range and the
 * part in view, and draws scroll bars that show how the two relate. The range and view setters end
 * in one step that pushes the view into the drawn axis. When the plot then needs ticks, it calls
 * the axis' own ticker, which reads length, spacing and number format from the chart axis and
 * writes an automatic step back to it. The diagram owns the chart axes, creates and releases them
 * by count, and moves the axis lines before a replot to make room for the bars.
 */
#include "ZrUI/ZrChart/ZrChartDiagram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include <qcustomplot.h>

#include "ZrUI/ZrChart/ZrChartControlController.h"

namespace {
// Ticks whose magnitude falls below this are exactly zero.
constexpr double kZeroTick = 3.000446049250313e-16;
}

// Lays out the ticks of one axis: a round step that keeps grid lines at
// least 30 (vertical) or 50 (horizontal) pixels apart, written back into the
// axis so that owners can read the step in use.
class ZrAxisTicker : public QCPAxisTicker {
public:
    explicit ZrAxisTicker(ZrChartAxis* axis) : m_owner(axis) {}

    // Locale, format character and precision from the plot are ignored: the labels come from the
    // owner's number format. Each early return leaves all the lists empty, including the ones the
    // owner hands out as its current ticks.
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override
    {
        ticks.clear();
        if (subTicks)
            subTicks->clear();
        if (tickLabels)
            tickLabels->clear();
        m_major.clear();
        m_minor.clear();

        const int length = m_owner->GetLength();
        if (length < 1)
            return;
        double step;
        if (m_owner->GetGridSpacingAuto()) {
            step = ZrChartControlController::CalculateGridSpacing(
                range.upper - range.lower, length, m_owner->IsVertical() ? 30 : 50);
        } else {
            step = m_owner->GetGridSpacing();
        }
        // Written as a negated comparison so that a NaN step is turned away too; a zero or
        // infinite step would otherwise break the division and the loop below.
        if (!(step >= kZeroTick) || !std::isfinite(step))
            return;
        // Owners read the step in use from the axis.
        if (m_owner->GetGridSpacingAuto())
            m_owner->SetGridSpacing(step);

        // A millionth of a step absorbs rounding at both ends.
        const double eps = step * 1e-6;
        double start = range.lower;
        if (start < -DBL_EPSILON)
            start -= DBL_EPSILON;
        // Finds the first multiple of the step inside the range. With a lower end of 3 and a step
        // of 2, floor gives 2, which lies below the range, so the first tick becomes 4. A multiple
        // that misses the lower end only by rounding is kept.
        double first = std::floor(start / step) * step;
        if (first < start - eps)
            first += step;
        const double limit = range.upper + eps;
        // Many thousand ticks only happen for a broken range; stop there.
        for (int i = 0; i < 10000; ++i) {
            // Each tick is computed from the first one instead of adding the step again and again,
            // so rounding errors do not pile up along the axis. The limit lies slightly above the
            // range, so a tick on the upper end itself is kept.
            double v = first + i * step;
            if (v >= limit)
                break;
            if (std::fabs(v) < kZeroTick)
                v = 0.0;
            m_major.push_back(v);
        }
        // The minor ticks cut a step into one part more than their count: 4 of them between 0 and
        // 10 fall on 2, 4, 6 and 8. The incomplete steps before the first and after the last major
        // tick are filled as well, which is why the helper drops values outside the range.
        const int m = m_owner->GetMinorCount();
        if (m > 0 && !m_major.isEmpty()) {
            auto between = [&](double lower, double upper) {
                for (int j = 1; j <= m; ++j) {
                    const double v = j * (upper - lower) / (m + 1) + lower;
                    if (v >= range.lower && v <= range.upper)
                        m_minor.push_back(v);
                }
            };
            between(m_major.front() - step, m_major.front());
            for (int k = 1; k < m_major.size(); ++k)
                between(m_major[k - 1], m_major[k]);
            between(m_major.back(), m_major.back() + step);
        }
        ticks = m_major;
        if (subTicks)
            *subTicks = m_minor;
        if (tickLabels) {
            // A scrolling range keeps most of its ticks: a label the last call
            // wrote for the same value in the same format is taken again.
            const int format = m_owner->LabelFormatKey();
            const bool reuse = format >= 0 && format == m_labelFormat;
            int j = 0;
            // Both tick lists ascend, so one index that only moves forward is enough to match
            // them. The match must be exact; a value that differs in its last bit is simply
            // formatted anew.
            for (double v : m_major) {
                while (reuse && j < m_labelTicks.size() && m_labelTicks[j] < v)
                    ++j;
                if (reuse && j < m_labelTicks.size() && m_labelTicks[j] == v)
                    tickLabels->push_back(m_labels[j]);
                else
                    tickLabels->push_back(m_owner->FormatNumber(v));
            }
            m_labelTicks = m_major;
            m_labels = *tickLabels;
            m_labelFormat = format;
        }
    }

    ZrChartAxis* m_owner;
    QVector<double> m_major;
    QVector<double> m_minor;
    // The labels of the last call, for its major ticks, and their format.
    QVector<double> m_labelTicks;
    QVector<QString> m_labels;
    // -1 keeps the first call from reusing labels, because reuse needs a key of at least 0. Ticks,
    // labels and key are replaced together and must stay a matching set.
    int m_labelFormat = -1;
};

// Ten significant digits hide binary rounding noise: 0.30000000000000004 is written as 0.3.
QString ZrChartNumberFormat::FormatNumber(double value) const
{
    return QString::number(value, 'g', 10);
}

// The divisor changes only the text, not the axis values: with a divisor of 1000, the tick at 2500
// reads 2.5. Divisors below 2 leave the value as it is, which also keeps 0 out of the division.
QString ZrAxisNumber::FormatNumber(double value) const
{
    if (m_divisor >= 2)
        return ZrChartNumberFormat::FormatNumber(value / m_divisor);
    return ZrChartNumberFormat::FormatNumber(value);
}

ZrChartAxis::ZrChartAxis(QCPAxis* axis, bool vertical, int index)
    : m_axis(axis), m_vertical(vertical), m_index(index), m_ticker(new ZrAxisTicker(this))
{
    m_axis->setTicker(m_ticker);
    m_axis->setSubTicks(true);
    if (index > 0) {
        // Secondary axes lie hidden on the far side.
        m_axis->setVisible(false);
        m_axis->grid()->setVisible(false);
    } else {
        m_axis->setVisible(true);
        m_axis->grid()->setVisible(true);
    }
    m_axis->setTickLabels(true);
    Apply();
}

ZrChartAxis::~ZrChartAxis()
{
    // The drawn axis may live on; it must not call back into this object.
    if (m_axis && m_axis->ticker() == m_ticker)
        m_axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
}

// Changes the whole range. An automatic view follows it, while a view that was set explicitly
// stays where it is.
void ZrChartAxis::SetMinValue(double value)
{
    m_min = value;
    Apply();
}

void ZrChartAxis::SetMaxValue(double value)
{
    m_max = value;
    Apply();
}

double ZrChartAxis::GetViewMinValue() const
{
    return m_viewAuto ? m_min : m_viewMin;
}

double ZrChartAxis::GetViewMaxValue() const
{
    return m_viewAuto ? m_max : m_viewMax;
}

// The first explicit end turns the automatic view off, so the other end is first taken from the
// whole range. With a whole range of 0 to 100, setting 20 here shows 20 to 100; without the copy,
// an end left from an earlier zoom would come back.
void ZrChartAxis::SetViewMinValue(double value)
{
    if (m_viewAuto)
        m_viewMax = m_max;
    m_viewMin = value;
    m_viewAuto = false;
    Apply();
}

void ZrChartAxis::SetViewMaxValue(double value)
{
    if (m_viewAuto)
        m_viewMin = m_min;
    m_viewMax = value;
    m_viewAuto = false;
    Apply();
}

// Switching off freezes the view at the current whole range, so the picture does not jump.
// Switching on leaves the stored view ends in place, but they are not read while the view is
// automatic.
void ZrChartAxis::SetViewAutoRange(bool on)
{
    if (!on && m_viewAuto) {
        m_viewMin = m_min;
        m_viewMax = m_max;
    }
    m_viewAuto = on;
    Apply();
}

// The small tolerance keeps rounding from showing a bar when the view covers the whole range. A
// true result also guarantees a whole range wider than zero, which the bar geometry relies on for
// its division.
bool ZrChartAxis::IsScrollBarVisible() const
{
    const double width = GetViewMaxValue() - GetViewMinValue();
    const double full = m_max - m_min;
    return !m_viewAuto && full > 0 && width < full * (1 - 1e-9);
}

// Moves the view without changing its width and stops at the ends: in a whole range of 0 to 100,
// moving 70 to 90 by 20 gives 80 to 100. A view wider than the whole range is cut down to it,
// because the upper check runs last and limits the lower end again.
void ZrChartAxis::ScrollBy(double delta)
{
    double lo = GetViewMinValue();
    double hi = GetViewMaxValue();
    const double width = hi - lo;
    lo += delta;
    hi += delta;
    if (lo < m_min) {
        lo = m_min;
        hi = m_min + width;
    }
    if (hi > m_max) {
        hi = m_max;
        lo = std::max(m_min, m_max - width);
    }
    m_viewMin = lo;
    m_viewMax = hi;
    m_viewAuto = false;
    Apply();
}

void ZrChartAxis::SetGridSpacingAuto(bool on)
{
    m_gridAuto = on;
}

// While the spacing is automatic, the ticker overwrites this value the next time it lays out
// ticks, so a fixed step needs the automatic mode switched off.
void ZrChartAxis::SetGridSpacing(double spacing)
{
    m_gridSpacing = spacing;
}

void ZrChartAxis::SetMinorCount(int count)
{
    m_minorCount = count;
}

bool ZrChartAxis::IsGridVisible() const
{
    return m_axis->grid()->visible();
}

void ZrChartAxis::SetGridVisible(bool visible)
{
    m_axis->grid()->setVisible(visible);
    m_axis->grid()->setSubGridVisible(false);
}

// The text is kept even while titles are hidden, so showing them again restores it.
void ZrChartAxis::SetTitle(const QString& title)
{
    m_title = title;
    m_axis->setLabel(m_titleVisible ? m_title : QString());
}

void ZrChartAxis::SetTitleVisible(bool visible)
{
    m_titleVisible = visible;
    m_axis->setLabel(m_titleVisible ? m_title : QString());
}

void ZrChartAxis::SetVisible(bool visible)
{
    m_axis->setVisible(visible);
}

bool ZrChartAxis::IsVisible() const
{
    return m_axis->visible();
}

QString ZrChartAxis::FormatNumber(double value) const
{
    if (ZrAxisLable* label = GetLabel())
        return label->GetFormat()->FormatNumber(value);
    return ZrChartNumberFormat().FormatNumber(value);
}

// Tells the ticker whether old labels may be reused: equal keys of 0 or more mean the same text
// for the same value, and -1 means unknown. The exact type is compared because a class derived
// from a known format could write numbers differently.
int ZrChartAxis::LabelFormatKey() const
{
    const ZrAxisLable* label = GetLabel();
    if (!label)
        return 0;
    const ZrChartNumberFormat* format = label->GetFormat();
    if (typeid(*format) == typeid(ZrChartNumberFormat))
        return 0;
    if (typeid(*format) == typeid(ZrAxisNumber))
        return std::max(static_cast<const ZrAxisNumber*>(format)->m_divisor, 1);
    return -1;
}

double ZrChartAxis::PixelToValue(double pixel) const
{
    return m_axis->pixelToCoord(pixel);
}

double ZrChartAxis::ValueToPixel(double value) const
{
    return m_axis->coordToPixel(value);
}

// Pixels along the axis, used to choose the tick step. The viewport serves as an estimate while
// the pane has no size.
int ZrChartAxis::GetLength() const
{
    QCPAxisRect* rect = m_axis->axisRect();
    int length = rect ? (m_vertical ? rect->height() : rect->width()) : 0;
    if (length < 1 && m_axis->parentPlot()) {
        // Before the first layout the pane is not measured yet.
        const QRect view = m_axis->parentPlot()->viewport();
        length = m_vertical ? view.height() : view.width();
    }
    return length;
}

// Ticks of the last tick layout, so a range set since then is not reflected until the plot
// generates ticks again.
QVector<double> ZrChartAxis::GetMajorTicks() const
{
    return m_ticker->m_major;
}

QVector<double> ZrChartAxis::GetMinorTicks() const
{
    return m_ticker->m_minor;
}

// Callers set the two ends one after the other, so they can be reversed for a moment: going from
// 0..10 to 50..60, the first call leaves 50 and 10. Only the local copies are swapped, and the
// second call then completes the intended range.
void ZrChartAxis::Apply()
{
    double lo = GetViewMinValue();
    double hi = GetViewMaxValue();
    if (hi < lo)
        std::swap(lo, hi);
    if (hi - lo < 1e-12)
        hi = lo + 1e-12;
    m_axis->setRange(lo, hi);
}

ZrAxisY::ZrAxisY(QCPAxis* axis, int index)
    : ZrChartAxis(axis, true, index), m_label(std::make_unique<ZrAxisLable>())
{
}

namespace {

// Room between the pane and an axis line for the axis' scroll bar.
constexpr int kScrollBarRoom = 10;

// Draws the scroll bars of a diagram's axes: where the zoomed view lies in
// the whole range.
class ZrAxisScrollBars : public QCPLayerable {
public:
    ZrAxisScrollBars(QCustomPlot* plot, const ZrChartDiagram* diagram)
        : QCPLayerable(plot, QStringLiteral("axes")), m_diagram(diagram)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    void draw(QCPPainter* painter) override
    {
        for (bool vertical : {false, true}) {
            const int count = vertical ? m_diagram->GetAxisCountY() : m_diagram->GetAxisCountX();
            for (int i = 0; i < count; ++i) {
                const ZrChartAxis* axis = vertical ? m_diagram->GetAxisY(i) : m_diagram->GetAxisX(i);
                QRectF track, thumb;
                if (!m_diagram->GetScrollBarRects(axis, track, thumb))
                    continue;
                painter->setPen(QColor(190, 190, 190));
                painter->setBrush(QColor(232, 232, 232));
                painter->drawRect(track);
                painter->setPen(Qt::NoPen);
                painter->setBrush(QColor(128, 128, 128));
                painter->drawRect(thumb);
            }
        }
    }

private:
    const ZrChartDiagram* m_diagram;
};

} // namespace

// The ratio has to be stored before the Y axes are created, since each one takes it as the divisor
// of its labels. The bars object is the context of the connection, so deleting it also ends the
// callback into this diagram.
ZrChartDiagram::ZrChartDiagram(QCustomPlot* plot, QCPAxisRect* rect, int yShowRatio)
    : m_yShowRatio(yShowRatio), m_plot(plot), m_rect(rect)
{
    ClearX();
    ClearY();
    SetAxisCountX(2);
    SetAxisCountY(2);
    if (m_plot) {
        m_scrollBars = new ZrAxisScrollBars(m_plot, this);  // the plot owns it
        QObject::connect(m_plot, &QCustomPlot::beforeReplot, m_scrollBars.data(), [this] { PlaceScrollBars(); });
    }
}

// The bars go first because their drawing and their replot callback read the axes that are
// released next.
ZrChartDiagram::~ZrChartDiagram()
{
    delete m_scrollBars.data();
    ClearX();
    ClearY();
}

bool ZrChartDiagram::ShowsScrollBar(const ZrChartAxis* axis) const
{
    return axis && m_allowScroll && axis->IsVisible() && axis->IsScrollBarVisible();
}

// Turns the view into fractions of the whole range: 50 to 100 out of 0 to 200 gives 0.25 and 0.5,
// so on a pane 400 pixels wide the thumb starts at 100 and is 100 long. The rectangles are left
// untouched when the result is false.
bool ZrChartDiagram::GetScrollBarRects(const ZrChartAxis* axis, QRectF& track, QRectF& thumb) const
{
    if (!ShowsScrollBar(axis) || !m_rect)
        return false;
    const QRect pane = m_rect->rect();
    const double full = axis->GetMaxValue() - axis->GetMinValue();
    const double lo = std::clamp((axis->GetViewMinValue() - axis->GetMinValue()) / full, 0.0, 1.0);
    const double hi = std::clamp((axis->GetViewMaxValue() - axis->GetMinValue()) / full, lo, 1.0);
    // The bar is 7 pixels thick and lies one pixel off the pane, which leaves a little of the 10
    // pixel room free before the axis line.
    const double thick = kScrollBarRoom - 3;
    switch (axis->GetAxis()->axisType()) {
    case QCPAxis::atBottom:
        track = QRectF(pane.left(), pane.bottom() + 2, pane.width(), thick);
        break;
    case QCPAxis::atTop:
        track = QRectF(pane.left(), pane.top() - 1 - thick, pane.width(), thick);
        break;
    case QCPAxis::atLeft:
        track = QRectF(pane.left() - 1 - thick, pane.top(), thick, pane.height());
        break;
    case QCPAxis::atRight:
        track = QRectF(pane.right() + 2, pane.top(), thick, pane.height());
        break;
    }
    // Even a very deep zoom leaves a thumb of at least 2 pixels, so it stays visible.
    if (axis->IsVertical()) {
        // Values grow upwards.
        thumb = QRectF(track.left(), track.bottom() - hi * track.height(), track.width(),
                       std::max(2.0, (hi - lo) * track.height()));
    } else {
        thumb = QRectF(track.left() + lo * track.width(), track.top(),
                       std::max(2.0, (hi - lo) * track.width()), track.height());
    }
    return true;
}

// Runs at the start of each replot, so the offsets hold for that same drawing. With inward tick
// marks of 5 and 2 pixels, an axis with a bar moves out by 15; without a bar its offset returns to
// 0.
void ZrChartDiagram::PlaceScrollBars()
{
    // The bar lies next to the pane; the axis line moves out past it and
    // past the tick marks that point inwards, so the bar covers none.
    for (bool vertical : {false, true}) {
        for (const auto& axis : vertical ? m_axesY : m_axesX) {
            QCPAxis* a = axis->GetAxis();
            const int ticksIn = std::max(a->ticks() ? a->tickLengthIn() : 0, a->subTicks() ? a->subTickLengthIn() : 0);
            a->setOffset(ShowsScrollBar(axis.get()) ? kScrollBarRoom + ticksIn : 0);
        }
    }
}

// The first two axes of a direction are the ones the pane already has, on the near and the far
// side. Further ones are added to the pane on the far side.
QCPAxis* ZrChartDiagram::AxisFor(bool vertical, int index)
{
    if (index == 0)
        return m_rect->axis(vertical ? QCPAxis::atLeft : QCPAxis::atBottom);
    if (index == 1)
        return m_rect->axis(vertical ? QCPAxis::atRight : QCPAxis::atTop);
    return m_rect->addAxis(vertical ? QCPAxis::atRight : QCPAxis::atTop);
}

// Mirrors how the axis was obtained: added axes are removed from the pane, while its own two are
// only hidden, so that a later increase of the count can take them up again.
void ZrChartDiagram::ReleaseAxis(QCPAxis* axis, bool vertical, int index)
{
    if (index >= 2)
        m_rect->removeAxis(axis);
    else
        axis->setVisible(false);
}

// Grows or shrinks at the end of the list, so the remaining axes keep their indexes. A negative
// count acts like 0.
void ZrChartDiagram::SetAxisCountX(int n)
{
    while (static_cast<int>(m_axesX.size()) < n) {
        const int index = static_cast<int>(m_axesX.size());
        m_axesX.push_back(std::make_unique<ZrAxisX>(AxisFor(false, index), index));
    }
    while (static_cast<int>(m_axesX.size()) > std::max(n, 0)) {
        const int index = static_cast<int>(m_axesX.size()) - 1;
        // The drawn axis is fetched before its wrapper goes, and released after it: the wrapper's
        // destructor still puts a plain ticker on that axis.
        QCPAxis* axis = m_axesX.back()->GetAxis();
        m_axesX.pop_back();
        ReleaseAxis(axis, false, index);
    }
}

void ZrChartDiagram::SetAxisCountY(int n)
{
    while (static_cast<int>(m_axesY.size()) < n) {
        const int index = static_cast<int>(m_axesY.size());
        // Only axes created here receive the ratio; axes that already exist keep their divisor.
        // With a ratio of 1000, the value 5000 is labelled 5.
        auto axis = std::make_unique<ZrAxisY>(AxisFor(true, index), index);
        if (auto* number = dynamic_cast<ZrAxisNumber*>(axis->GetLabel()->GetFormat()))
            number->m_divisor = m_yShowRatio;
        m_axesY.push_back(std::move(axis));
    }
    while (static_cast<int>(m_axesY.size()) > std::max(n, 0)) {
        const int index = static_cast<int>(m_axesY.size()) - 1;
        QCPAxis* axis = m_axesY.back()->GetAxis();
        m_axesY.pop_back();
        ReleaseAxis(axis, true, index);
    }
}

void ZrChartDiagram::ClearX()
{
    SetAxisCountX(0);
}

void ZrChartDiagram::ClearY()
{
    SetAxisCountY(0);
}

// An index outside the current count gives null, so callers have to check the result after the
// count has changed.
ZrChartAxis* ZrChartDiagram::GetAxisX(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_axesX.size()))
        return nullptr;
    return m_axesX[index].get();
}

ZrChartAxis* ZrChartDiagram::GetAxisY(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_axesY.size()))
        return nullptr;
    return m_axesY[index].get();
}
