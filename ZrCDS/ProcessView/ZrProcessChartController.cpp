/*
 * Draws one chromatogram with its baselines, peak areas and labels, and turns mouse input into
 * zooms, area selection and integration operations. FillPoints builds the whole picture from the
 * chromatogram, while ReFlushBaseArea later rebuilds only what lies over the signal. A running
 * command receives the left clicks until it is complete; CommandDone then applies it or hands it
 * to m_fnCmdDone. Stored ranges are in signal units and chart values are those times
 * m_nYShowRadio, so each crossing between the two has to multiply or divide. A stored pair of two
 * zeros means that no range is set.
 */
#include "ZrCDS/ProcessView/ZrProcessChartController.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ProcessView/IC_ChromViewMoreDlg.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesStyle.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesView.h"
#include "ZrCDS/ProcessView/ZrSetRangeDlg.h"
#include "ZrCDS/ProcessView/ZrSetSeriesColorDlg.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {
// Both values must be zero for the pair to count as unset: 0 and 0 is unset, 0 and 5 is a range.
bool IsZero(double a, double b)
{
    return ZrTool::IsDoubleEqual(a, 0.0, 6) && ZrTool::IsDoubleEqual(b, 0.0, 6);
}

// A chromatogram's display range in signal units, without the display ratio. The zero defaults
// read as unset for both axes.
struct StoredRange {
    double maxY = 0, minY = 0, maxX = 0, minX = 0;
};

// A null chromatogram gives all zeros, so callers see it as having no stored range and need no
// test of their own. GetRange takes the maximum before the minimum, Y before X.
StoredRange RangeOf(IC_Chromatogram* chrom)
{
    StoredRange r;
    if (chrom)
        chrom->GetRange(r.maxY, r.minY, r.maxX, r.minX);
    return r;
}
}

ZrProcessChartController::ZrProcessChartController()
{
    Init();
}

ZrProcessChartController::ZrProcessChartController(IC_Chromatogram* chrom, HWND readout)
    : m_pChrom(chrom), m_hReadout(readout)
{
    Init();
    InitXYValue();
}

ZrProcessChartController::ZrProcessChartController(IC_Chromatogram* chrom, bool showLabels,
                                                   HWND readout)
    : m_pChrom(chrom), m_hReadout(readout)
{
    // Init hides the labels, so it has to run before showLabels is applied below.
    Init();
    m_bShowName = m_bShowRetainTime = m_bShowIndex = showLabels;
    m_bLabelVisible = showLabels;
    // Virtual calls do not reach a derived class from a constructor, so this runs the InitXYValue
    // of this class even when a subclass overrides it.
    InitXYValue();
}

ZrProcessChartController::~ZrProcessChartController()
{
    // The scale command frees its current state; the stack frees the rest.
    m_pScaleCmd.reset();
    // The dialog's callback holds this controller, so the dialog must not outlive it. If the chart
    // window has already deleted the dialog, the QPointer is null and the delete does nothing.
    delete m_pRangeDlg.data();
}

void ZrProcessChartController::Init()
{
    m_bLabelVisible = false;
    m_bTitleVisible = true;
    m_pScaleCmd = std::make_unique<ZrChromScaleCommand>(&m_scaleStack);
    // Zoom states come back to the chart through Scale, which also takes null, for leaving the
    // zoom.
    m_pScaleCmd->m_ApplyFunc = [this](ZrChromScaleMementoState* state) { Scale(state); };
}

void ZrProcessChartController::InitXYValue()
{
    ZrChartControlController::InitXYValue();
    if (!m_pChrom)
        return;
    // The ratio is held at 1 or more, because a 0 would flatten every stored Y range to nothing
    // when multiplied.
    m_nYShowRadio = std::max(m_pChrom->GetYShowRadio(), 1);
    m_bAutoX = m_bAutoY = true;
    const StoredRange r = RangeOf(m_pChrom);
    // Each axis leaves automatic mode only if it has a stored range. With a ratio of 10, a stored
    // 0 to 5 becomes 0 to 50 on the chart. The X range is time and takes no ratio.
    if (!IsZero(r.maxY, r.minY)) {
        m_dYRangeMax = r.maxY * m_nYShowRadio;
        m_dYRangeMin = r.minY * m_nYShowRadio;
        m_bAutoY = false;
    }
    if (!IsZero(r.maxX, r.minX)) {
        m_dXRangeMax = r.maxX;
        m_dXRangeMin = r.minX;
        m_bAutoX = false;
    }
}

QString ZrProcessChartController::GetTitle()
{
    return QStringLiteral("色谱测量数据");
}

QString ZrProcessChartController::GetYTitle()
{
    if (!m_pChrom)
        return QStringLiteral("μS/cm");
    return QString::fromStdWString(m_pChrom->GetYUnitStr());
}

bool ZrProcessChartController::IsRangeY()
{
    const StoredRange r = RangeOf(m_pChrom);
    return m_pChrom && !IsZero(r.maxY, r.minY);
}

bool ZrProcessChartController::IsRangeX()
{
    const StoredRange r = RangeOf(m_pChrom);
    return m_pChrom && !IsZero(r.maxX, r.minX);
}

// Going to the full Y range also gives up the stored one. If that cannot be saved and a Y range is
// still stored, the chart stays on it, so that screen and chromatogram agree.
void ZrProcessChartController::SetFullScreenY()
{
    // Zeros in all four places mark the range as unset, X as well as Y.
    if (m_pChrom && !m_pChrom->SetRange(0, 0, 0, 0)) {
        TellRangeNotStored();
        // The chart shows the range the chromatogram still holds.
        if (IsRangeY()) {
            ShowStoredY();
            return;
        }
    }
    ZrChartControlController::SetFullScreenY();
}

void ZrProcessChartController::ShowStoredY()
{
    // The stored range is in signal units; the chart's values carry the
    // display ratio, as on the first build and in a typed range.
    const StoredRange r = RangeOf(m_pChrom);
    // A single zero limit counts as open and takes the data's own limit. With a ratio of 10, a
    // stored 0 to 5 shows from m_dYDataMin up to 50.
    m_dYRangeMax = ZrTool::IsDoubleEqual(r.maxY, 0.0, 6) ? m_dYDataMax : r.maxY * m_nYShowRadio;
    m_dYRangeMin = ZrTool::IsDoubleEqual(r.minY, 0.0, 6) ? m_dYDataMin : r.minY * m_nYShowRadio;
    m_bAutoY = false;
    ReDrawY(nullptr);
}

void ZrProcessChartController::TellRangeNotStored()
{
    ZrMessageBox(m_pChartControl, QStringLiteral("显示量程保存失败"), QString(), MB_OK | MB_ICONERROR);
}

ZrChartSeries* ZrProcessChartController::CreateSeries()
{
    if (!m_pSeriesCollection)
        return nullptr;
    const QString name = m_pChrom ? QString::fromStdString(m_pChrom->m_name) : QStringLiteral(" ");
    // Without a chromatogram the series gets a fixed 300 and a blank name.
    auto* series = new ZrProcessChartSeries(m_pChrom ? m_pChrom->GetRadio() : 300);
    series->SetName(name);
    m_pSeriesCollection->Add(series);
    CreateChromLineStlye(series);
    // FillPoints finds the series through GetProcessSeries rather than by argument, so the series
    // must already be in the collection and have its style.
    FillPoints();
    return series;
}

ZrProcessChartSeries* ZrProcessChartController::CreateSeries(const QString& name, int pointsPerMinute)
{
    if (!m_pSeriesCollection)
        return nullptr;
    auto* series = new ZrProcessChartSeries(pointsPerMinute);
    series->SetName(name);
    m_pSeriesCollection->Add(series);
    CreateChromLineStlye(series);
    return series;
}

void ZrProcessChartController::CreateChromLineStlye(ZrProcessChartSeries* series)
{
    if (!series)
        return;
    // The style, the diagram and the SetYShowRadio call below must all get the same ratio.
    // OnMouseMove divides by the diagram's copy, so a differing one would give wrong signal values
    // in the readout.
    series->SetProcessStyle(std::make_unique<ZrProcessChartSeriesStyle>(m_nYShowRadio));
    CreateFastLineStyle(series);
    series->SetLabelsVisible(m_bLabelVisible);
    // The diagram labels its Y axis in signal units.
    if (ZrChartDiagram* diagram = GetChartDiagram())
        diagram->m_yShowRatio = m_nYShowRadio;
    SetYShowRadio(m_nYShowRadio);
}

// Null when there is no series or when it is of another type; callers have to test for it.
ZrProcessChartSeries* ZrProcessChartController::GetProcessSeries()
{
    return dynamic_cast<ZrProcessChartSeries*>(GetSeries());
}

void ZrProcessChartController::FillPoints()
{
    if (!m_pChrom)
        return;
    // SeriesPoints reads the series back only while m_points is empty. Points left here would put
    // later area redraws over the previous signal.
    m_points.clear();
    bool filled = false;
    // The signal and the areas over it are drawn from the chromatogram's
    // own points, not from a copy of them.
    m_pChrom->ReadPoints([this, &filled](const std::vector<ZrPoint>& points) {
        // With no points, the baselines, areas and labels are left out too, as filled stays false.
        if (points.empty())
            return;
        filled = true;
        AddPoints(points, 0);
        AddBaseLines(GetProcessSeries(), m_pChrom);
        AddAreas(GetProcessSeries(), m_pChrom, points);
    });
    if (filled)
        AddLablePoints();
}

bool ZrProcessChartController::AddPointsBase()
{
    AddBaseLines(GetProcessSeries(), m_pChrom);
    return true;
}

bool ZrProcessChartController::AddPointsArea()
{
    if (!m_pChrom)
        return true;
    // Unlike FillPoints, which has the chromatogram's points at hand, a redraw takes them from the
    // series.
    AddAreas(GetProcessSeries(), m_pChrom, SeriesPoints());
    return true;
}

const std::vector<ZrPoint>& ZrProcessChartController::SeriesPoints()
{
    // The areas lie over the points the series was filled with; they are
    // read back from it once, at the first redraw of the areas.
    ZrChartSeries* series = GetProcessSeries();
    QCPGraph* graph = series ? series->GetGraph() : nullptr;
    if (m_points.empty() && graph) {
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        m_points.reserve(static_cast<size_t>(data->size()));
        // Indexes are counted anew from 0 in the container's order, which QCustomPlot keeps sorted
        // by key, here the time.
        int index = 0;
        for (auto it = data->constBegin(); it != data->constEnd(); ++it)
            m_points.push_back(ZrPoint{index++, it->key, it->value});
    }
    return m_points;
}

void ZrProcessChartController::AddBaseLines(ZrProcessChartSeries* series, IC_Chromatogram* chrom)
{
    if (!chrom || !series)
        return;
    for (ZrPeakShape* shape : chrom->GetPeakShapes())
        series->AddPointsBaseCollection(shape->CreateBaseLine());
}

void ZrProcessChartController::AddAreas(ZrProcessChartSeries* series, IC_Chromatogram* chrom,
                                        const std::vector<ZrPoint>& points)
{
    if (!chrom || !series)
        return;
    std::vector<ZrPeakShape*>& shapes = chrom->GetPeakShapes();
    for (ZrPeakShape* shape : shapes)
        shape->AddPointsArea(series, points, chrom->GetRadio(), shapes);
}

// Makes one label for each peak, whatever the switches say. The switches only set flags on the
// labels, so ApplyLabelSwitch can turn a line on later without building them again.
bool ZrProcessChartController::AddLablePoints()
{
    ZrProcessChartSeries* series = GetProcessSeries();
    if (!m_pChrom || !series)
        return true;
    std::vector<ZrPeak*> peaks;
    m_pChrom->GetAllPeaks(peaks);
    for (size_t i = 0; i < peaks.size(); ++i) {
        ZrPeak* peak = peaks[i];
        auto* label = new ZrLabelPoint;
        // GetFPoint writes the apex straight into the label. Without an apex the retention time is
        // shown as 0.
        const bool hasApex = peak->GetFPoint(ZrFPoint::Apex, label->m_point);
        ZrFPoint start;
        // A peak that starts above its apex points downwards, so its label is turned to hang below
        // it: start 2.0 and apex 0.5 gives 270. GetLabelPixels relies on this angle to tell the
        // two directions apart.
        if (peak->GetFPoint(ZrFPoint::Start, start) && start.y > label->m_point.y)
            label->m_angle = 270;
        label->m_retainTime = hasApex ? label->m_point.x : 0.0;
        label->m_name =
            QString::fromStdString(m_pChrom->GetPeakName(peak)).left(254).toStdWString();
        label->m_bShowName = m_bShowName && !label->m_name.empty();
        label->m_bShowRetainTime = m_bShowRetainTime;
        label->m_bShowIndex = m_bShowIndex;
        // Labels count from 1, so the first peak in the list shows 1.
        label->m_index = static_cast<int>(i) + 1;
        series->AddLablePoint(label);
    }
    FitLabels();
    return true;
}

// The index counts from 0, and one outside the label list gives an empty string.
QString ZrProcessChartController::GetLabelName(int index)
{
    ZrProcessChartSeries* series = GetProcessSeries();
    if (!series || index < 0 || index >= static_cast<int>(series->GetLabels().size()))
        return QString();
    return QString::fromStdWString(series->GetLabels()[index]->GetLabelText());
}

// Rebuilds what depends on the integration and leaves the signal line alone. The old overlays must
// be cleared first, or the new ones would be added to them.
bool ZrProcessChartController::ReFlushBaseArea()
{
    if (ZrProcessChartSeries* series = GetProcessSeries())
        series->ClearBaseArea();
    AddPointsBase();
    AddPointsArea();
    AddLablePoints();
    Redraw();
    if (m_pChartControl)
        m_pChartControl->setFocus();
    return true;
}

void ZrProcessChartController::ReFlush()
{
    ReFlushBaseArea();
    if (m_fnReFlush)
        m_fnReFlush();
}

void ZrProcessChartController::DispatchOpCmd(int kind, IC_ChromOp* op)
{
    if (!m_pChrom)
        return;
    // The event lives on the stack, so a listener must not keep its address after the dispatch.
    ZrChrom_Event_OpCmd event(kind, op);
    m_pChrom->GetEventDispatcher().DispatchEvent(&event);
}

// The member is replaced first, so that the calls below, which work through it, no longer touch
// the previous chromatogram. Null empties the chart.
void ZrProcessChartController::UpdateChrom(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    if (!chrom) {
        RemoveAll();
        return;
    }
    chrom->InitData();
    m_bAutoY = true;
    RemoveAllReCreate();
}

void ZrProcessChartController::UpdateRange()
{
    if (!m_pRangeDlg)
        return;
    // The dialog takes plain signal units, so the ratio is not applied here. DoSetRange applies it
    // on the way back.
    const StoredRange r = RangeOf(m_pChrom);
    m_pRangeDlg->SetValues(r.maxY, r.minY, r.maxX, r.minX);
}

// The caller must have set its own m_bShow member already, because the labels' overall visibility
// is worked out from the three members: with only the index switched on, the labels stay visible.
void ZrProcessChartController::ApplyLabelSwitch(bool ZrLabelPoint::*flag, bool show)
{
    if (ZrProcessChartSeries* series = GetProcessSeries())
        for (const auto& label : series->GetLabels())
            // A peak without a name never shows the name line.
            label.get()->*flag = show && (flag != &ZrLabelPoint::m_bShowName || !label->m_name.empty());
    SetLabelVisible(m_bShowName || m_bShowRetainTime || m_bShowIndex);
    FitLabels();
}

void ZrProcessChartController::FitLabels()
{
    // With a fixed Y range the labels must not move the axis, so nothing is redrawn.
    if (m_bAutoY)
        ReDrawY(GetSeries());
}

void ZrProcessChartController::SetShowLableName(bool show)
{
    m_bShowName = show;
    ApplyLabelSwitch(&ZrLabelPoint::m_bShowName, show);
}

void ZrProcessChartController::SetShowLableRetainTime(bool show)
{
    m_bShowRetainTime = show;
    ApplyLabelSwitch(&ZrLabelPoint::m_bShowRetainTime, show);
}

void ZrProcessChartController::SetShowLableIndex(bool show)
{
    m_bShowIndex = show;
    ApplyLabelSwitch(&ZrLabelPoint::m_bShowIndex, show);
}

bool ZrProcessChartController::SetShowName()
{
    SetShowLableName(!m_bShowName);
    return true;
}

bool ZrProcessChartController::SetShowRetainTime()
{
    SetShowLableRetainTime(!m_bShowRetainTime);
    return true;
}

bool ZrProcessChartController::SetShowIndex()
{
    SetShowLableIndex(!m_bShowIndex);
    return true;
}

bool ZrProcessChartController::ViewMore()
{
    if (!m_pChrom)
        return false;
    ResourceChange res(QStringLiteral("ZrCDS.dll"));
    IC_ChromViewMoreDlg dlg(m_pChrom);
    dlg.DoModal();
    return true;
}

bool ZrProcessChartController::Export2Txt()
{
    if (!m_pChrom)
        return true;
    const QString path = QFileDialog::getSaveFileName(
        m_pChartControl, QString(), QString::fromStdString(m_pChrom->m_name) + ".txt",
        QStringLiteral("文本文件(*.txt)"));
    // An empty path means the user cancelled the file dialog, which passes without a message.
    if (!path.isEmpty() && !m_pChrom->ExportText(path.toStdString()))
        ZrMessageBox(m_pChartControl, QStringLiteral("导出失败"), QString(), MB_OK | MB_ICONERROR);
    return true;
}

bool ZrProcessChartController::GetProcessRect(QRect& rect)
{
    QCPAxisRect* pane = m_pChartControl ? m_pChartControl->GetPaneView() : nullptr;
    if (!pane)
        return false;
    // The corner is in screen coordinates; the size is that of the plot pane, not of the whole
    // chart.
    rect = QRect(m_pChartControl->mapToGlobal(pane->rect().topLeft()), pane->rect().size());
    return true;
}

bool ZrProcessChartController::SetColor()
{
    if (!m_pSeriesCollection)
        return true;
    ResourceChange scope(QStringLiteral("ZrCDS.dll"));
    ZrSetSeriesColorDlg dlg(m_pSeriesCollection, m_pChartControl);
    dlg.exec();
    return true;
}

bool ZrProcessChartController::SetRangeY()
{
    // The dialog is not modal and is made once, then shown again at the pointer. Its values are
    // read from the chromatogram only here, so a later change reaches it through UpdateRange.
    if (!m_pRangeDlg) {
        ResourceChange scope(QStringLiteral("ZrCDS.dll"));
        const StoredRange r = RangeOf(m_pChrom);
        m_pRangeDlg = new ZrSetRangeDlg(r.maxY, r.minY, 0.0, 0.0, m_pChartControl);
        m_pRangeDlg->m_fnSetRange = [this](double minS, double maxS, double minT, double maxT) {
            DoSetRange(minS, maxS, minT, maxT);
        };
    }
    m_pRangeDlg->show();
    m_pRangeDlg->move(QCursor::pos());
    return true;
}

bool ZrProcessChartController::SetFullScreenXRClick()
{
    SetFullScreenX();
    return true;
}

bool ZrProcessChartController::SetFullScreenYRClick()
{
    SetFullScreenY();
    return true;
}

// Takes limits in signal units, stores them, then shows them. Signal limits typed in reverse are
// swapped: 5 and 0 with a ratio of 10 are stored as 0 to 5 and shown as 0 to 50. A pair of zeros
// puts that axis back to automatic.
void ZrProcessChartController::DoSetRange(double minSignal, double maxSignal, double minTime,
                                          double maxTime)
{
    if (minSignal > maxSignal)
        std::swap(minSignal, maxSignal);
    // SetRange takes the maximum before the minimum, the reverse of this method's own parameters.
    if (m_pChrom && !m_pChrom->SetRange(maxSignal, minSignal, maxTime, minTime)) {
        TellRangeNotStored();
        // The chart shows the range the chromatogram still holds.
        const StoredRange r = RangeOf(m_pChrom);
        maxSignal = r.maxY;
        minSignal = r.minY;
        maxTime = r.maxX;
        minTime = r.minX;
    }
    const double r = m_nYShowRadio;
    if (IsZero(r * minSignal, r * maxSignal)) {
        m_bAutoY = true;
        ReDrawY(GetSeries());
    } else {
        ReSetY(r * minSignal, r * maxSignal);
    }
    if (IsZero(minTime, maxTime)) {
        m_bAutoX = true;
        ReDrawX(nullptr);
    } else {
        ReSetX(minTime, maxTime);
    }
}

void ZrProcessChartController::RemoveAll()
{
    ZrChartControlController::RemoveAll();
    m_points.clear();
    if (auto* series = dynamic_cast<ZrProcessChartSeries*>(GetSeries(0))) {
        // The same blank name that CreateSeries gives a series without a chromatogram.
        series->SetName(QStringLiteral(" "));
        series->ClearBaseArea();
    }
    SetFullScreen();
}

void ZrProcessChartController::ScaleCmd(QPoint start, QPoint end)
{
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* x = diagram ? diagram->GetAxisX(0) : nullptr;
    ZrChartAxis* y = diagram ? diagram->GetAxisY(0) : nullptr;
    if (!x || !y)
        return;
    // The corners are kept as axis values, not pixels, so a zoom step still holds after the chart
    // is resized. They may come in any order, since Scale sorts them.
    m_pScaleCmd->Execute(x->PixelToValue(start.x()), x->PixelToValue(end.x()),
                         y->PixelToValue(start.y()), y->PixelToValue(end.y()));
}

void ZrProcessChartController::UnScaleCmd()
{
    m_pScaleCmd->UnExecute();
}

// Shows one zoom state, or with null the view outside any zoom. That view is chosen for each axis
// by itself: the stored range if there is one, otherwise the full range.
void ZrProcessChartController::Scale(ZrChromScaleMementoState* state)
{
    if (state) {
        ReSetX(std::min(state->m_x1, state->m_x2), std::max(state->m_x1, state->m_x2));
        ReSetY(std::min(state->m_y1, state->m_y2), std::max(state->m_y1, state->m_y2));
        return;
    }
    if (!m_pChrom) {
        SetFullScreen();
        return;
    }
    const StoredRange r = RangeOf(m_pChrom);
    if (IsZero(r.maxY, r.minY))
        SetFullScreenY();
    else
        ShowStoredY();
    if (IsZero(r.maxX, r.minX)) {
        SetFullScreenX();
    } else {
        // A stored maximum of 0 is taken as open here: -2 to 0 shows from -2 to the end of the
        // data.
        m_dXRangeMax = ZrTool::IsDoubleEqual(r.maxX, 0.0, 6) ? m_dXDataEnd : r.maxX;
        m_dXRangeMin = r.minX;
        m_bAutoX = false;
        ReDrawX(nullptr);
    }
}

// Gives the data points around a click, using the snap indexes the chart control holds. False
// means there is no usable point there, and the click is then ignored.
bool ZrProcessChartController::GetFPointByClickPoint(QPoint point, ZrFPoint& a, ZrFPoint& b)
{
    ZrChartSeries* series = GetSeries();
    if (!m_pChartControl || !series)
        return false;
    const int left = m_pChartControl->m_nSnapPrev;
    const int right = m_pChartControl->m_nSnapNext;
    if (left < 0 || right < 0)
        return false;
    double t = 0, v = 0;
    // The pointer is on a data point, so both results are that point with its own time and value.
    if (left == right) {
        if (!series->GetPoint(left, t, v))
            return false;
        a = b = ZrFPoint(left, t, v, ZrFPoint::None);
        return true;
    }
    double tA = 0, vA = 0, tB = 0, vB = 0, y = 0;
    if (!series->GetPoint(right - 1, tA, vA) || !series->GetPoint(right, tB, vB))
        return false;
    m_pChartControl->GetSeriesPoint(point, t, y);
    // Between two points the value is taken from the straight line joining them. For (2.0, 10) and
    // (2.1, 20) the slope is 100, so a pointer at 2.05 gives 15.
    const double s = (vA - vB) / (tA - tB);
    v = s * t + (vA - tA * s);
    // Both results carry the pointer's time and the value on the line; only their indexes differ.
    a = ZrFPoint(left, t, v, ZrFPoint::None);
    b = ZrFPoint(right, t, v, ZrFPoint::None);
    return true;
}

void ZrProcessChartController::OnLButtonDown(UINT, QPoint point)
{
    // A running command takes every left click, so no area can be selected until it ends. Click
    // returns true once the command has all the points it needs.
    if (m_pCmd) {
        ZrFPoint a, b;
        if (GetFPointByClickPoint(point, a, b) && m_pCmd->Click(a, b))
            CommandDone();
        return;
    }
    ZrProcessChartSeries* series = GetProcessSeries();
    ZrProcessChartSeriesStyle* style = series ? series->GetProcessStyle() : nullptr;
    if (!style || !m_pChartControl)
        return;
    double t = 0, v = 0;
    m_pChartControl->GetSeriesPoint(point, t, v);
    const int before = style->GetSelectedArea();
    style->SelectArea(t, v);
    // Subclasses hear of a selection only when the index really differs from the one before the
    // click.
    if (style->GetSelectedArea() != before)
        OnAreaChanged(style->GetSelectedArea());
}

void ZrProcessChartController::CommandDone()
{
    ZrProcessCmd* cmd = m_pCmd;
    if (!cmd)
        return;
    // A range pick changes nothing in the chromatogram; its result goes to whoever set
    // m_fnCmdDone.
    if (cmd->GetKind() == ZrProcessCmd_Integral::kKind) {
        if (m_fnCmdDone)
            m_fnCmdDone(cmd);
        else
            ZRLOG(ZrProcessChartController, "ZrProcessChartController", ERROR)
                << "range picked with no one to take it";
    } else if (m_pChrom) {
        const auto kind = static_cast<ChromOpType>(cmd->GetKind());
        // The points are copied out first, so the rest does not depend on the command while
        // callbacks and listeners run.
        const ZrFPoint a = cmd->A, b = cmd->B;
        // Must come before AddIntegralOp, as listeners of m_fnChanging expect the integration
        // still unchanged.
        Changing();
        ZrIntegralOp* integralOp = m_pChrom->AddIntegralOp(kind, a, b);
        // Kind 1 is a newly added operation, beside 0 for an undone and 2 for a redone one in
        // IntegralStep.
        ZrChrom_Event_IntegralOpCmd integralEvent(integralOp, 1);
        m_pChrom->GetEventDispatcher().DispatchEvent(&integralEvent);
        IC_ChromOpMgr* mgr = m_pChrom->GetChromOpMgr();
        // The operation also goes to the operation manager. The overlays are redrawn only if the
        // manager returns an entry for it.
        if (IC_ChromOp* op = mgr ? mgr->AddOp(kind, a, b) : nullptr) {
            DispatchOpCmd(1, op);
            ReFlushBaseArea();
            if (m_fnReFlush)
                m_fnReFlush();
        }
    }
    // The host ends the command when the chart reports the focus gone.
    ZrChartControlController::OnKillFocus(nullptr);
}

void ZrProcessChartController::UnDo()
{
    IntegralInfo* method = m_pChrom ? m_pChrom->GetIntegral() : nullptr;
    // Tested before Changing, so that m_fnChanging is not called when there is nothing to undo.
    if (method == nullptr || method->GetUndoCount() == 0)
        return;
    Changing();
    IntegralStep(method->UnDo(), 0);
}

void ZrProcessChartController::ReDo()
{
    IntegralInfo* method = m_pChrom ? m_pChrom->GetIntegral() : nullptr;
    if (method == nullptr || method->GetRedoCount() == 0)
        return;
    Changing();
    IntegralStep(method->ReDo(), 2);
}

void ZrProcessChartController::Changing()
{
    if (m_fnChanging)
        m_fnChanging();
}

// m_pChrom is used without a test because UnDo and ReDo got the operation through it. A null
// operation sends no event and redraws nothing.
void ZrProcessChartController::IntegralStep(ZrIntegralOp* op, int kind)
{
    if (!op)
        return;
    ZrChrom_Event_IntegralOpCmd event(op, kind);
    m_pChrom->GetEventDispatcher().DispatchEvent(&event);
    ReFlush();
}

void ZrProcessChartController::OnMouseMove(UINT, QPoint point)
{
    if (!m_pChartControl)
        return;
    double t = 0, v = 0;
    m_pChartControl->GetSeriesPoint(point, t, v);
    ZrChartDiagram* diagram = GetChartDiagram();
    // Turns the chart value back into signal units: 50 with a ratio of 10 reads 5.
    if (diagram && diagram->m_yShowRatio != 0)
        v /= diagram->m_yShowRatio;
    m_readout = QPointF(t, v);
    // The message carries the address of m_readout, not a copy. The receiver therefore sees the
    // latest position, and the controller must still exist when the message is handled.
    if (m_hReadout)
        PostMessage(m_hReadout, WM_CHART_CURSOR, reinterpret_cast<WPARAM>(&m_readout),
                    m_pChartControl->bPointInPane(point) ? 1 : 0);
}

// A right click drops the command in progress, by the same focus report that CommandDone finishes
// with, but without applying anything.
void ZrProcessChartController::OnRButtonDown(UINT, QPoint)
{
    ZrChartControlController::OnKillFocus(nullptr);
}

void ZrProcessChartController::OnSize()
{
    CalcMinSpace();
    ReDrawY(GetSeries());
}

// Measures the room in pixels that the labels need beyond their points, as the largest need in
// each direction. Both are 0 while labels are hidden.
void ZrProcessChartController::GetLabelPixels(int& above, int& below)
{
    above = below = 0;
    ZrProcessChartSeries* series = GetProcessSeries();
    if (!m_bLabelVisible || !series || !m_pChartControl)
        return;
    const QFontMetricsF fm(m_pChartControl->font());
    for (const auto& label : series->GetLabels()) {
        const QStringList lines = ZrProcessChartSeriesView::LabelLines(*label);
        double x = 0, y = 0;
        // A label with no line switched on, or whose point is not in the series, needs no room.
        if (lines.isEmpty() || !series->GetPoint(label->m_point.index, x, y))
            continue;
        // The box is laid out around the origin, so its edges are distances from the labelled
        // point. Y grows downwards in Qt, so a top of -31.2 means 31.2 pixels above, which gives
        // 32 rounded up and 33 with the spare pixel.
        const QRectF box = ZrProcessChartSeriesView::LabelRect(fm, lines, label->m_angle, QPointF());
        // A pixel clear of the pane's edge.
        if (label->m_angle == 270)
            below = std::max(below, static_cast<int>(std::ceil(box.bottom())) + 1);
        else
            above = std::max(above, static_cast<int>(std::ceil(-box.top())) + 1);
    }
}

void ZrProcessChartController::OnPaneLaidOut()
{
    // The margins in pixels and the labels' room follow the pane's height.
    if (IsFitStale())
        OnSize();
}

bool ZrProcessChartController::CreateRClickMenus(QMenu& menu, QPoint)
{
    // The entries capture this controller, so the menu must not outlive it. The four entries that
    // switch something also take its present state, which is read once, while the menu is built.
    AppendMenuItem2(menu, QStringLiteral("名称"), m_bShowName, [this] { return SetShowName(); });
    AppendMenuItem2(menu, QStringLiteral("保留时间"), m_bShowRetainTime,
                    [this] { return SetShowRetainTime(); });
    AppendMenuItem2(menu, QStringLiteral("峰序号"), m_bShowIndex, [this] { return SetShowIndex(); });
    AppendMenuItem2(menu, QStringLiteral("显示栅格"), m_bGridVisible,
                    [this] { return SetGridVisible(); });
    menu.addSeparator();
    AppendMenuItem(menu, QStringLiteral("设置颜色"), [this] { return SetColor(); });
    AppendMenuItem(menu, QStringLiteral("设置量程"), [this] { return SetRangeY(); });
    menu.addSeparator();
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"), [this] { return RClickCopy(); });
    AppendMenuItem(menu, QStringLiteral("导出到txt"), [this] { return Export2Txt(); });
    AppendMenuItem(menu, QStringLiteral("查看更多"), [this] { return ViewMore(); });
    return true;
}
