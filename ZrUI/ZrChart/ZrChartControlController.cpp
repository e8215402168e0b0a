/*
 * Turns samples into curve points and keeps the chart's axis ranges fitted to them. A sample gets
 * its X from the number of points already in its series; its Y widens the data extremes,
 * CalcMinSpace turns these into margins, and ReDrawX and ReDrawY write the resulting ranges to the
 * axes and ask for a redraw. The auto flags decide whether a range follows the data or stays as it
 * was set. The extremes, margins and flags are shared by the series, not kept for each one.
 * CreateChart has to run before samples are added, because it fetches the series collection;
 * without it the adding methods return at once.
 */
#include "ZrUI/ZrChart/ZrChartControlController.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <qcustomplot.h>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {
bool Equal8(double a, double b)
{
    return ZrTool::IsDoubleEqual(a, b, 8);
}
}  // namespace

ZrChartControlController::ZrChartControlController() = default;

// A chart that was given another controller in the meantime keeps that one; just a pointer to this
// object is cleared.
ZrChartControlController::~ZrChartControlController()
{
    // The chart lays itself out after the controller is gone: it must not
    // call it then.
    if (m_pChartControl && m_pChartControl->GetController() == this)
        m_pChartControl->SetController(nullptr);
}

// Puts the range bookkeeping back to its starting values; the axes themselves are not touched
// here, InitXY does that.
void ZrChartControlController::InitXYValue()
{
    m_dYDataMax = 0.5;
    m_dYDataMin = -0.1;
    m_dY2DataMax = 0.5;
    m_dY2DataMin = -0.1;
    // ReDrawX takes the larger of this end and the length of the data, so the X axis spans at
    // least the default width while few points are in.
    m_dXDataEnd = m_dXDefaultEnd;
    m_dXRangeMax = 0.0;
    m_dXRangeMin = 0.0;
    m_dYRangeMax = 0.0;
    m_dYRangeMin = 0.0;
    m_nCurSeries = 0;
    // Makes the next ReSetMaxY replace the placeholder extremes above instead of widening them.
    m_bHasYData = false;
    m_dMinYStep = 100.0;
    m_dXSpan = 120.0;
    m_dYSpan = 100.0;
    // -1 means that no Y fit is on record, so a layout does not trigger a refit until ReDrawY has
    // fitted once.
    m_nFitPixels = -1;
}

void ZrChartControlController::CreateChart()
{
    if (!m_pChartControl)
        return;
    ZrChartContent* content = m_pChartControl->GetContent();
    // Must be set before CreateSeries below: CreateSeriesByName returns null while there is no
    // collection.
    m_pSeriesCollection = content->GetSeries();
    m_pSeriesCollection->RemoveAll();
    content->SetBorderVisible(false);
    content->AddTitle(GetTitle(), m_bTitleVisible);
    content->LoadAppearance("CHART_APPEARANCE_Gray");
    CreateSeries();
    InitDiagram();
}

ZrChartSeries* ZrChartControlController::CreateSeries()
{
    return CreateSeriesByName(QStringLiteral("数据处理"), 300);
}

// pointsPerUnit is the divisor that turns a sample's index into its X value: at 300, index 150
// lies at 0.5.
ZrChartSeries* ZrChartControlController::CreateSeriesByName(const QString& name, int pointsPerUnit)
{
    if (!m_pSeriesCollection)
        return nullptr;
    ZrChartSeries* series = m_pSeriesCollection->Add(new ZrChartSeries(pointsPerUnit));
    series->SetName(name);
    CreateFastLineStyle(series);
    return series;
}

void ZrChartControlController::InitDiagram()
{
    ZrChartDiagram* diagram = GetChartDiagram();
    if (!diagram)
        return;
    diagram->SetAllowScroll(true);
    InitXY();
    QString x, y;
    GetAxisTitle(x, y);
    SetAxisTitle_(diagram, x, y);
    ZrChartLegend* legend = m_pChartControl->GetContent()->GetLegend();
    legend->SetVisible(m_bLegendVisible);
    legend->SetHorizontalAlignment(3);
}

void ZrChartControlController::FillPoints() {}

QString ZrChartControlController::GetTitle()
{
    return QString();
}

void ZrChartControlController::GetAxisTitle(QString& x, QString& y)
{
    x = GetXTitle();
    y = GetYTitle();
}

QString ZrChartControlController::GetXTitle()
{
    return QStringLiteral("min");
}

QString ZrChartControlController::GetYTitle()
{
    return QStringLiteral("mv");
}

void ZrChartControlController::ScaleCmd(QPoint, QPoint) {}

void ZrChartControlController::UnScaleCmd() {}

void ZrChartControlController::SetFullScreenY()
{
    m_bAutoY = true;
    // Goes before ReDrawY, which takes its padding from the two values computed here.
    CalcMinSpace();
    ReDrawY(nullptr);
}

// Derives the Y padding from the data extremes and the pane's height. With a pane of 300 pixels, a
// margin of 30 and a data range of 2.4, h is 270 and m_dBottomValue is 2.4 / 240 * 30 = 0.3: the
// padded range of 3.0 then gives 30 of the 300 pixels to each margin. The grid step for the same
// numbers is 0.3 too.
void ZrChartControlController::CalcMinSpace()
{
    double h = 0;
    int margin = m_nBottomPixels;
    if (m_pChartControl) {
        if (QCPAxisRect* pane = m_pChartControl->GetPaneView()) {
            // The margins above and below the data leave it a third of a
            // low pane at least.
            margin = std::min(margin, pane->height() / 3);
            h = pane->height() - margin;
        } else {
            h = m_pChartControl->height();
        }
    }
    double step = 0.0;
    if (!Equal8(m_dYDataMax, m_dYDataMin))
        step = CalculateGridSpacing(m_dYDataMax - m_dYDataMin, h, 30);
    // The floor keeps the padding above zero when all values are equal; the Y range would
    // otherwise have no height.
    m_dMinYStep = std::max(step, 0.0001);
    if (h > margin && margin > 0)
        m_dBottomValue = (m_dYDataMax - m_dYDataMin) / (h - margin) * margin;
    else
        m_dBottomValue = m_dMinYStep;
}

// Empties the series but keeps them with their names and styles; RemoveAllReCreate is the call
// that discards and rebuilds them.
void ZrChartControlController::RemoveAll()
{
    if (m_pSeriesCollection) {
        for (int i = 0; i < m_pSeriesCollection->GetCount(); ++i)
            m_pSeriesCollection->GetAt(i)->RemoveAllPoints();
    }
    InitXY();
    InitXYValue();
    Redraw();
}

void ZrChartControlController::InitXY()
{
    ZrChartDiagram* diagram = GetChartDiagram();
    if (!diagram)
        return;
    ZrChartAxis* x = diagram->GetAxisX(0);
    ZrChartAxis* y = diagram->GetAxisY(0);
    if (!x || !y)
        return;
    x->SetMinValue(0.0);
    // A maximum already beyond the default end is kept; the axis is only ever widened here.
    if (m_dXDefaultEnd > x->GetMaxValue())
        x->SetMaxValue(m_dXDefaultEnd);
    // In history mode the axis shows a window of fixed width, which overrides the default end.
    if (m_bHistory)
        x->SetMaxValue(m_nHistoryWidth);
    x->SetAutoRange(false);
    y->SetAutoRange(false);
    x->SetInterlaced(false);
    y->SetInterlaced(false);
}

// Only compares: true when index is not the current series. m_nCurSeries stays as it is.
bool ZrChartControlController::SelCurSeries(int index)
{
    return index != m_nCurSeries;
}

// While this answers false and auto fit is off, ReDrawY leaves the axis alone, so a range set by
// ReSetY survives new samples.
bool ZrChartControlController::IsRangeY()
{
    return false;
}

// While this answers false and auto fit is off, ReDrawX keeps the shown section, or shifts it
// along if it was at the end of the axis.
bool ZrChartControlController::IsRangeX()
{
    return false;
}

void ZrChartControlController::OnLButtonDblClk(UINT, QPoint) {}
void ZrChartControlController::OnLButtonDown(UINT, QPoint) {}
void ZrChartControlController::OnLButtonUp(UINT, QPoint) {}
void ZrChartControlController::OnMouseMove(UINT, QPoint) {}
void ZrChartControlController::OnKeyDown(UINT, UINT, UINT) {}
void ZrChartControlController::OnKeyUp(UINT, UINT, UINT) {}
void ZrChartControlController::OnRButtonDown(UINT, QPoint) {}
void ZrChartControlController::OnSize() {}

// Pixels that point labels need above the highest and below the lowest value. With zero for both,
// ReDrawY uses its plain padding.
void ZrChartControlController::GetLabelPixels(int& above, int& below)
{
    above = below = 0;
}

// The refit records the new pane height, so a further call at the same height finds nothing stale
// and layout and fit do not chase each other.
void ZrChartControlController::OnPaneLaidOut()
{
    if (IsFitStale())
        ReDrawY(nullptr);
}

// Tells whether the Y range was fitted for another pane height. A fit made before the first layout
// recorded height 0, so the first real height, say 280, makes it stale.
bool ZrChartControlController::IsFitStale()
{
    const int pixels = PanePixels();
    if (!m_bAutoY || m_nFitPixels < 0 || pixels <= 0 || pixels == m_nFitPixels)
        return false;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* y = diagram ? diagram->GetAxisY(0) : nullptr;
    // The axis must still show exactly the range of the last fit; one that was zoomed or set since
    // then is not overwritten. Exact comparison works because ReDrawY read both limits back from
    // the axis.
    return y && y->GetViewMinValue() == m_dFitMin && y->GetViewMaxValue() == m_dFitMax;
}

int ZrChartControlController::PanePixels()
{
    QCPAxisRect* pane = m_pChartControl ? m_pChartControl->GetPaneView() : nullptr;
    // A pane squeezed to nothing is not laid out yet.
    return pane ? std::max(pane->height(), 0) : 0;
}

void ZrChartControlController::OnKillFocus(QWidget* newFocus)
{
    if (m_KillFocusCB)
        m_KillFocusCB(newFocus);
}

// The menu lives on the stack and exec blocks until it closes, so the chosen action is still valid
// when its id is read. A menu closed without a choice gives 0, which no item has, as
// AppendMenuItem numbers from 1.
void ZrChartControlController::OnRButtonUp(UINT, QPoint point)
{
    QMenu menu(m_pChartControl);
    if (!CreateRClickMenus(menu, point))
        return;
    QAction* chosen = menu.exec(QCursor::pos());
    DoRClickMenuFunc(chosen ? chosen->data().toInt() : 0);
}

bool ZrChartControlController::CreateRClickMenus(QMenu&, QPoint)
{
    return false;
}

// The id is the item's position in the menu, starting at 1, and links the action to its function.
// A new menu reuses the ids and overwrites the functions of the previous one. Ids are unique
// within one menu only.
bool ZrChartControlController::AppendMenuItem(QMenu& menu, const QString& caption,
                                              const std::function<bool()>& func)
{
    const int id = static_cast<int>(menu.actions().size()) + 1;
    QAction* action = menu.addAction(caption);
    action->setData(id);
    m_menuFuncs[id] = func;
    return true;
}

bool ZrChartControlController::AppendMenuItem2(QMenu& menu, const QString& caption, bool checked,
                                               const std::function<bool()>& func)
{
    AppendMenuItem(menu, caption, func);
    // Picks up the action that AppendMenuItem has just put at the end, so nothing may be added to
    // the menu between the two calls.
    QAction* action = menu.actions().back();
    action->setCheckable(true);
    action->setChecked(checked);
    return true;
}

// The answer tells whether the command was known, not what its function returned.
bool ZrChartControlController::DoRClickMenuFunc(int command)
{
    auto it = m_menuFuncs.find(command);
    if (it == m_menuFuncs.end())
        return false;
    // An item may have been added with an empty function, and calling that would throw.
    if (it->second)
        it->second();
    return true;
}

// Takes no arguments and returns bool, so it can be passed to AppendMenuItem as a menu function.
bool ZrChartControlController::RClickCopy()
{
    if (m_pChartControl)
        m_pChartControl->Draw2Clip();
    return true;
}

ZrChartSeries* ZrChartControlController::GetSeries()
{
    return GetSeries(m_nCurSeries);
}

// Falls back to the first series when index has none, so the result may be a different series from
// the one asked for. Methods that must hit the exact series call GetAt themselves.
ZrChartSeries* ZrChartControlController::GetSeries(int index)
{
    if (!m_pSeriesCollection)
        return nullptr;
    if (ZrChartSeries* series = m_pSeriesCollection->GetAt(index))
        return series;
    return m_pSeriesCollection->GetAt(0);
}

// The series with the most points, which sets the length of the X axis in ReDrawX. On a tie the
// first wins: counts of 5, 9 and 9 give index 1.
ZrChartSeries* ZrChartControlController::GetMaxSeries()
{
    if (!m_pSeriesCollection)
        return nullptr;
    ZrChartSeries* best = nullptr;
    for (int i = 0; i < m_pSeriesCollection->GetCount(); ++i) {
        ZrChartSeries* s = m_pSeriesCollection->GetAt(i);
        if (!best || s->GetPointCount() > best->GetPointCount())
            best = s;
    }
    return best;
}

int ZrChartControlController::GetSeriesCount()
{
    return m_pSeriesCollection ? m_pSeriesCollection->GetCount() : 0;
}

void ZrChartControlController::UpdateSeriesName(int index, const QString& name)
{
    if (ZrChartSeries* series = GetSeries(index))
        series->SetName(name);
}

// Points already in the series keep their X, while the next one is placed by the new divisor:
// after 300 points at 300 per unit, a change to 600 puts the next at 300 / 600 = 0.5, among the
// old ones. Set it while the series is empty.
void ZrChartControlController::SetRadio(int pointsPerUnit, int series)
{
    if (!m_pSeriesCollection)
        return;
    if (ZrChartSeries* s = m_pSeriesCollection->GetAt(series))
        s->m_pointsPerUnit = pointsPerUnit;
}

void ZrChartControlController::UpdateTitle(const QString& text, int index)
{
    if (!m_pChartControl)
        return;
    if (ZrChartTitle* title = m_pChartControl->GetContent()->GetTitle(index))
        title->SetText(text);
}

void ZrChartControlController::UpdateYTitle(const QString& text)
{
    if (ZrChartDiagram* diagram = GetChartDiagram()) {
        if (ZrChartAxis* y = diagram->GetAxisY(0))
            y->SetTitle(text);
    }
}

ZrChartDiagram* ZrChartControlController::GetChartDiagram()
{
    if (!m_pChartControl)
        return nullptr;
    return m_pChartControl->GetContent()->GetDiagram();
}

void ZrChartControlController::SetAxisTitle_(ZrChartDiagram* diagram, const QString& x, const QString& y)
{
    if (!diagram)
        return;
    if (ZrChartAxis* ax = diagram->GetAxisX(0)) {
        ax->SetTitle(x);
        ax->SetTitleVisible(m_bAxisTitleVisible);
    }
    if (ZrChartAxis* ay = diagram->GetAxisY(0)) {
        ay->SetTitle(y);
        ay->SetTitleVisible(m_bAxisTitleVisible);
    }
}

void ZrChartControlController::CreateLineStyle(ZrChartSeries* series)
{
    if (!series)
        return;
    series->SetStyle(ZrChartSeries::LineStyle);
    series->SetLabelsVisible(m_bLabelVisible);
    series->SetMarkersVisible(m_bMarkVisible);
    series->SetThickness(1);
}

void ZrChartControlController::CreateFastLineStyle(ZrChartSeries* series)
{
    if (!series)
        return;
    series->SetStyle(ZrChartSeries::FastLineStyle);
    series->SetAntialiasing(true);
    series->SetThickness(1);
}

void ZrChartControlController::CreatePointStyle(ZrChartSeries* series)
{
    if (!series)
        return;
    series->SetStyle(ZrChartSeries::PointStyle);
    series->SetLabelsVisible(m_bLabelVisible);
    series->SetMarkersVisible(m_bMarkVisible);
    series->SetThickness(1);
}

// Keeps the divisor positive: a missing series or a value of zero or less counts as 300, the same
// as the default series.
int ZrChartControlController::PointsPerUnit(ZrChartSeries* series)
{
    return (series && series->m_pointsPerUnit > 0) ? series->m_pointsPerUnit : 300;
}

// A null series stands for the current one.
ZrChartSeries* ZrChartControlController::SeriesOrCurrent(ZrChartSeries* series)
{
    return series ? series : GetSeries();
}

// Places the sample right after the points already there, using nothing but its y. At 300 points
// per unit the first point lies at 0 and the 151st at 150 / 300 = 0.5.
void ZrChartControlController::AddPoint(const ZrPoint& sample, int series)
{
    ZrChartSeries* s = m_pSeriesCollection ? m_pSeriesCollection->GetAt(series) : nullptr;
    if (!s)
        return;
    const double x = static_cast<double>(s->GetPointCount()) / PointsPerUnit(s);
    s->AddPoint(x, sample.y);
    // Until two different values are in there is no spread to derive a margin from, so a fixed
    // step of 0.1 gives the padding its lower limit: a lone value of 2.0 is shown from 1.9 to 2.1
    // unless m_dBottomValue is larger.
    if (ReSetMaxY(sample.y))
        CalcMinSpace();
    else
        m_dMinYStep = 0.1;
    ReDrawX(s);
    ReDrawY(s);
}

void ZrChartControlController::AddPoints(const std::vector<ZrPoint>& samples, int series)
{
    if (m_pSeriesCollection)
        AddPoints(m_pSeriesCollection->GetAt(series), samples);
}

// Adds a block at once with the same X rule as the single sample, but fits the axes once at the
// end instead of per point. An empty block adds nothing and still refits the axes.
void ZrChartControlController::AddPoints(ZrChartSeries* series, const std::vector<ZrPoint>& samples)
{
    if (!series)
        return;
    const int ppu = PointsPerUnit(series);
    const int before = series->GetPointCount();
    if (!samples.empty()) {
        // The plot's own container takes the points: an empty one adopts
        // the vector without copying it. Filled in place, without a check
        // per point.
        QVector<QCPGraphData> data(static_cast<qsizetype>(samples.size()));
        QCPGraphData* out = data.data();
        double low = samples.front().y, high = low;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double y = samples[i].y;
            out[i].key = static_cast<double>(before + static_cast<int>(i)) / ppu;
            out[i].value = y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        // The first point starts the data range, the extremes end it where
        // the points one by one would.
        ReSetMaxY(samples.front().y);
        ReSetMaxY(low);
        ReSetMaxY(high);
        // The new keys ascend; they follow the curve's unless points were
        // placed at other keys before.
        if (QCPGraph* graph = series->GetGraph()) {
            // The container keeps its points ordered by key, so comparing with its last one is
            // enough. The test for empty comes first because there is no last element then.
            const bool sorted = graph->data()->isEmpty() || (graph->data()->constEnd() - 1)->key <= data.front().key;
            graph->data()->add(data, sorted);
        }
    }
    CalcMinSpace();
    ReDrawX(series);
    ReDrawY(series);
}

// Just stores the point at the given X. Extremes, ranges and redraw are left to the caller.
void ZrChartControlController::AddPoint(double x, double y, int series)
{
    if (!m_pSeriesCollection)
        return;
    if (ZrChartSeries* s = m_pSeriesCollection->GetAt(series))
        s->AddPoint(x, y);
}

// Adds a point with its own X and widens the extremes of the chosen Y axis. These only grow here,
// so in history mode a point that has left the window still counts in the Y range.
void ZrChartControlController::AddValue(double x, double y, int series, bool secondY)
{
    ZrChartSeries* s = m_pSeriesCollection ? m_pSeriesCollection->GetAt(series) : nullptr;
    if (!s)
        return;
    // Drops the oldest point before adding the new one, which holds a full window at a constant
    // count: width 2 at 300 per unit stays at 600 points. ReDrawXHistory relies on that count to
    // detect a full window.
    if (m_bHistory &&
        static_cast<double>(s->GetPointCount()) / PointsPerUnit(s) >= m_nHistoryWidth)
        s->RemoveFirstPoint();
    s->AddPoint(x, y);
    if (secondY) {
        m_dY2DataMax = std::max(m_dY2DataMax, y);
        m_dY2DataMin = std::min(m_dY2DataMin, y);
    } else {
        m_dYDataMax = std::max(m_dYDataMax, y);
        m_dYDataMin = std::min(m_dYDataMin, y);
    }
    // Taken as it comes, not as a maximum: the newest X is the right edge of the history window,
    // so values should arrive in ascending X.
    m_dXDataEnd = x;
    ReDrawX(s);
    ReDrawYY(s, secondY);
}

// The data extremes and axis ranges stay as they were; only this series' points go.
void ZrChartControlController::RemoveAllPoint(int series)
{
    if (!m_pSeriesCollection)
        return;
    if (ZrChartSeries* s = m_pSeriesCollection->GetAt(series)) {
        s->RemoveAllPoints();
        Redraw();
    }
}

// Discards the series and starts over with what CreateSeries makes; series added separately have
// to be added again. The title and appearance set by CreateChart are not renewed.
void ZrChartControlController::RemoveAllReCreate()
{
    if (!m_pChartControl)
        return;
    m_pSeriesCollection = m_pChartControl->GetContent()->GetSeries();
    m_pSeriesCollection->RemoveAll();
    InitXYValue();
    CreateSeries();
    InitDiagram();
    Redraw();
}

// Changes the divisor of the Y axis labels only; the points and the range keep their own unit. A
// label format that is not a ZrAxisNumber is left alone.
void ZrChartControlController::SetYShowRadio(int ratio)
{
    if (ZrChartDiagram* diagram = GetChartDiagram()) {
        if (ZrChartAxis* y = diagram->GetAxisY(0)) {
            if (ZrAxisLable* label = y->GetLabel()) {
                if (auto* number = dynamic_cast<ZrAxisNumber*>(label->GetFormat()))
                    number->m_divisor = ratio;
            }
        }
    }
    m_nYShowRadio = ratio;
    Redraw();
}

void ZrChartControlController::SetFullScreen()
{
    m_bAutoX = true;
    // With null, ReDrawX measures the series with the most points.
    ReDrawX(nullptr);
    SetFullScreenY();
}

void ZrChartControlController::SetFullScreenX()
{
    m_bAutoX = true;
    ReDrawX(nullptr);
}

void ZrChartControlController::SetXY(double x, double y)
{
    m_bAutoX = false;
    m_dXSpan = x;
    ReDrawX(nullptr);
    m_bAutoY = false;
    m_dYSpan = y;
    ReDrawY(nullptr);
}

void ZrChartControlController::SetX(double x)
{
    m_bAutoX = false;
    m_dXSpan = x;
    ReDrawX(nullptr);
}

void ZrChartControlController::SetY(double y)
{
    m_bAutoY = false;
    m_dYSpan = y;
    ReDrawY(nullptr);
}

// Fixes the shown X section and ends auto fit. With data up to 10, a section of 2 to 5 leaves the
// axis at 0 to 10 and shows 2 to 5 of it; a section of 2 to 12 extends the axis to 12.
void ZrChartControlController::ReSetX(double min, double max)
{
    m_bAutoX = false;
    m_dXRangeMin = min;
    m_dXRangeMax = max;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* x = diagram ? diagram->GetAxisX(0) : nullptr;
    if (!x)
        return;
    if (max > m_dXDataEnd) {
        x->SetMaxValue(max);
        x->SetViewMaxValue(max);
    } else {
        x->SetMaxValue(m_dXDataEnd);
        x->SetViewMaxValue(max);
        x->SetViewAutoRange(false);
    }
    x->SetMinValue(0.0);
    // A start that is zero but for rounding is set to exactly zero, the axis minimum.
    x->SetViewMinValue(ZrTool::IsDoubleEqual(min, 0.0, 6) ? 0.0 : min);
    Redraw();
}

void ZrChartControlController::ReSetY(double min, double max)
{
    m_bAutoY = false;
    // Drops the record of the last fit, so a later layout cannot put a fitted range in place of
    // this one.
    m_nFitPixels = -1;
    m_dYRangeMin = min;
    m_dYRangeMax = max;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* y = diagram ? diagram->GetAxisY(0) : nullptr;
    if (!y)
        return;
    y->SetMaxValue(max);
    y->SetViewMaxValue(max);
    y->SetMinValue(min);
    y->SetViewMinValue(min);
    Redraw();
}

// Also moves the recorded data end, which ReSetX does not; ReDrawX raises it again once a series
// is longer than x.
void ZrChartControlController::SetMaxX(double x)
{
    m_dXDataEnd = x;
    m_dXRangeMax = x;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* axis = diagram ? diagram->GetAxisX(0) : nullptr;
    if (!axis)
        return;
    axis->SetMinValue(0.0);
    axis->SetMaxValue(x);
    axis->SetViewMaxValue(x);
    Redraw();
}

// Widens the data extremes by y and answers whether they differ yet, that is, whether a margin can
// be computed from them. Values of 2.0, 2.0 and 2.5 give false, false and true.
bool ZrChartControlController::ReSetMaxY(double y)
{
    if (!m_bHasYData) {
        // A range fixed by the user, with auto fit off and IsRangeY true, is not replaced by the
        // first value.
        if (m_bAutoY || !IsRangeY()) {
            m_dYRangeMax = y;
            m_dYRangeMin = y;
        }
        m_dYDataMax = y;
        m_dYDataMin = y;
        m_bHasYData = true;
        return false;
    }
    m_dYDataMax = std::max(m_dYDataMax, y);
    m_dYDataMin = std::min(m_dYDataMin, y);
    if (m_bAutoY) {
        m_dYRangeMax = std::max(m_dYRangeMax, y);
        m_dYRangeMin = std::min(m_dYRangeMin, y);
    }
    return !Equal8(m_dYDataMin, m_dYDataMax);
}

// Extends the X axis to the length of the series. With auto fit the whole axis is shown; otherwise
// a view that ended at the axis maximum moves along and any other stays put.
void ZrChartControlController::ReDrawX(ZrChartSeries* series, bool)
{
    if (!series)
        series = GetMaxSeries();
    if (!series)
        return;
    if (m_bHistory) {
        ReDrawXHistory(series);
        return;
    }
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* x = diagram ? diagram->GetAxisX(0) : nullptr;
    if (!x)
        return;
    const double end =
        std::max(static_cast<double>(series->GetPointCount()) / PointsPerUnit(series), m_dXDataEnd);
    bool atEnd = false;
    if (end > m_dXDataEnd) {
        m_dXDataEnd = end;
        // Has to be read before the maximum is raised on the next line, after which the view would
        // no longer touch the end.
        atEnd = Equal8(x->GetViewMaxValue(), x->GetMaxValue());
        x->SetMaxValue(end);
    }
    if (m_bAutoX) {
        x->SetViewMaxValue(end);
        x->SetMaxValue(end);
        x->SetViewMinValue(0.0);
        x->SetViewAutoRange(false);
    } else if (IsRangeX()) {
        ReSetX(m_dXRangeMin, m_dXRangeMax);
        return;
    } else if (atEnd) {
        // The width is kept while the view moves: 6 to 10 becomes 6.5 to 10.5 when the end grows
        // from 10 to 10.5.
        const double width = x->GetViewMaxValue() - x->GetViewMinValue();
        x->SetViewAutoRange(false);
        x->SetViewMaxValue(end);
        x->SetViewMinValue(end - width);
    }
    Redraw();
}

// Sets the Y range from the shared data extremes plus padding. The series argument is only checked
// for existence; its points are not read.
void ZrChartControlController::ReDrawY(ZrChartSeries* series)
{
    if (!SeriesOrCurrent(series))
        return;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* y = diagram ? diagram->GetAxisY(0) : nullptr;
    if (!y)
        return;
    if (m_bAutoY) {
        const double pad = std::max(m_dBottomValue, m_dMinYStep);
        double top = pad, bottom = pad;
        // Before the first layout the control's height stands in for the
        // pane's; the range is fitted again once the pane is laid out.
        const int pane = PanePixels();
        const double h = pane > 0 ? pane : (m_pChartControl ? m_pChartControl->height() : 0);
        int above = 0, below = 0;
        GetLabelPixels(above, below);
        // The top of the range lies one pixel above the pane's top row.
        if (above > 0)
            ++above;
        // The pane must be higher than both label areas together, which also keeps the divisors
        // below above zero.
        if ((above > 0 || below > 0) && h > above + below) {
            // The smallest whole range whose share of the pane's pixels
            // above the highest value holds the labels pointing up, and
            // below the lowest those pointing down, margins kept.
            const double d = m_dYDataMax - m_dYDataMin;
            // Example: a data range of 2.4, pad 0.3, h 300, above 60 and below 0 give 3.0, 3.375,
            // 2.7 and 3.0, so s is 3.375. The top gets 3.375 * 60 / 300 = 0.675 and the bottom
            // keeps 0.3, which again adds up to 3.375.
            const double s = std::max({d + 2 * pad, (d + pad) * h / (h - above),
                                       (d + pad) * h / (h - below), d * h / (h - above - below)});
            top = std::max(pad, s * above / h);
            bottom = std::max(pad, s * below / h);
        }
        y->SetMaxValue(m_dYDataMax + top);
        y->SetViewMaxValue(m_dYDataMax + top);
        y->SetMinValue(m_dYDataMin - bottom);
        y->SetViewMinValue(m_dYDataMin - bottom);
        y->SetViewAutoRange(true);
        // Records the height and the limits as the axis reports them, for IsFitStale to compare
        // after the next layout. Height 0 marks a fit made before there was a pane.
        m_nFitPixels = pane;
        m_dFitMin = y->GetViewMinValue();
        m_dFitMax = y->GetViewMaxValue();
    } else if (IsRangeY()) {
        y->SetMaxValue(m_dYRangeMax);
        y->SetViewMaxValue(m_dYRangeMax);
        y->SetMinValue(m_dYRangeMin);
        y->SetViewMinValue(m_dYRangeMin);
        m_nFitPixels = -1;
    } else {
        return;
    }
    Redraw();
}

// Used for points added with their own X: pads the extremes by a fixed 1 on both sides, whatever
// the auto flag says.
void ZrChartControlController::ReDrawYY(ZrChartSeries* series, bool secondY, bool)
{
    if (!SeriesOrCurrent(series))
        return;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* y = diagram ? diagram->GetAxisY(secondY ? 1 : 0) : nullptr;
    if (!y)
        return;
    const double max = secondY ? m_dY2DataMax : m_dYDataMax;
    const double min = secondY ? m_dY2DataMin : m_dYDataMin;
    // This padding does not depend on the pane's height, so a layout must not refit the primary
    // axis.
    if (!secondY)
        m_nFitPixels = -1;
    y->SetMaxValue(max + 1);
    y->SetViewMaxValue(max + 1);
    y->SetMinValue(min - 1);
    y->SetViewMinValue(min - 1);
    Redraw();
}

// Leaves the axis alone until the window is full, then slides it with the newest X: width 2 at 300
// per unit starts moving at 600 points, and a newest X of 5 shows 3 to 5.
void ZrChartControlController::ReDrawXHistory(ZrChartSeries* series)
{
    if (!series)
        return;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* x = diagram ? diagram->GetAxisX(0) : nullptr;
    if (!x)
        return;
    const double filled = static_cast<double>(series->GetPointCount()) / PointsPerUnit(series);
    if (!Equal8(filled, m_nHistoryWidth))
        return;
    x->SetMaxValue(m_dXDataEnd);
    x->SetViewMaxValue(m_dXDataEnd);
    x->SetMinValue(m_dXDataEnd - m_nHistoryWidth);
    x->SetViewMinValue(m_dXDataEnd - m_nHistoryWidth);
    Redraw();
}

// The smallest step of the form 1, 2, 3 or 5 times a power of ten that covers at least minPixels.
// A range of 2.4 on 270 pixels with 30 per step needs 0.267 and gets 0.3; a range of 100 on 300
// pixels needs 10 and gets 10.
double ZrChartControlController::CalculateGridSpacing(double range, double pixels, double minPixels)
{
    if (pixels <= 0)
        return 1.0;
    const double a = range * minPixels / pixels;
    // Written as a negated comparison so that NaN is caught too. With zero, a negative number or
    // NaN, no step would ever fall below a and the downward loop would not end.
    if (!(a >= DBL_EPSILON) || !std::isfinite(a))
        return 1.0;
    static const double kMantissas[] = {1.0, 2.0, 3.0, 5.0};
    if (a > 1.0) {
        for (double power = 1.0;; power *= 10.0) {
            for (double m : kMantissas) {
                if (m * power >= a)
                    return m * power;
            }
        }
    }
    // Downward from 1: 0.5, 0.3, 0.2, 0.1, 0.05, ...; the last step not below a.
    double answer = 1.0;
    for (double divisor = 10.0;; divisor *= 10.0) {
        for (double m : {5.0, 3.0, 2.0, 1.0}) {
            const double v = m / divisor;
            if (v < a)
                return answer;
            answer = v;
        }
    }
}

// Labels are shown on the current series alone, while hiding reaches every series.
void ZrChartControlController::SetLabelVisible(bool visible)
{
    m_bLabelVisible = visible;
    for (int i = 0; i < GetSeriesCount(); ++i)
        m_pSeriesCollection->GetAt(i)->SetLabelsVisible(visible && i == m_nCurSeries);
    Redraw();
}

bool ZrChartControlController::SetShowLabel()
{
    SetLabelVisible(!m_bLabelVisible);
    return true;
}

void ZrChartControlController::SetMarkVisible(bool visible)
{
    m_bMarkVisible = visible;
    for (int i = 0; i < GetSeriesCount(); ++i) {
        ZrChartSeries* s = m_pSeriesCollection->GetAt(i);
        // A series without markers is passed over, so switching them on does not add any to a
        // plain curve.
        if (s->HasMarkers())
            s->SetMarkersVisible(visible);
    }
    Redraw();
}

void ZrChartControlController::SetLegendVisible(bool visible)
{
    m_bLegendVisible = visible;
    if (m_pChartControl)
        m_pChartControl->GetContent()->GetLegend()->SetVisible(visible);
    Redraw();
}

bool ZrChartControlController::SetShowLegend()
{
    SetLegendVisible(!m_bLegendVisible);
    return true;
}

// Toggles the grid of both primary axes; the bool return lets it serve as a menu function.
bool ZrChartControlController::SetGridVisible()
{
    m_bGridVisible = !m_bGridVisible;
    if (ZrChartDiagram* diagram = GetChartDiagram()) {
        if (ZrChartAxis* x = diagram->GetAxisX(0))
            x->SetGridVisible(m_bGridVisible);
        if (ZrChartAxis* y = diagram->GetAxisY(0))
            y->SetGridVisible(m_bGridVisible);
    }
    Redraw();
    return true;
}

// The drawing waits for the next turn of the event loop, so X and Y changes made in one call
// appear together.
void ZrChartControlController::Redraw()
{
    if (m_pChartControl)
        m_pChartControl->UpdateChart();
}
