/*
 * Draws a sub-device's main value as a live curve, with dashed horizontal lines for set points.
 * ReFill loads the ring buffer into the series under the sub-device's lock, and UpdateState then
 * appends the newest value on each call. Both place points at index divided by points per minute,
 * and m_pointCount carries that index between them. Lines are kept as plain values that ApplyLines
 * turns into plot items once the diagram and its axes exist. A second, separate controller picks
 * its Y axis maximum and step by powers of ten.
 */
#include "ZrDevicePlus/ui/ZrChartControlController_SubDevice.h"

#include <algorithm>
#include <qcustomplot.h>

#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ui/ZrCFormat.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

ZrChartControlController_SubDevice::ZrChartControlController_SubDevice(ZrSubDevice* subDevice)
    : m_subDevice(subDevice)
{
    m_bHistory = true;
    m_nHistoryWidth = kWindowMinutes;
}

// The plot owns the line items, so they are removed through it. If the plot went first, the
// QPointer is null, the cast yields null and the line is skipped.
ZrChartControlController_SubDevice::~ZrChartControlController_SubDevice()
{
    for (Line& line : m_lines)
        if (auto* item = qobject_cast<QCPItemStraightLine*>(line.item.data()))
            item->parentPlot()->removeItem(item);
}

// UpdateState and ReFillPoints divide by this result, so it must not be zero; a missing sub-device
// or device gives 1.
int ZrChartControlController_SubDevice::GetRadio()
{
    ZrDevice* device = m_subDevice ? m_subDevice->GetDevice() : nullptr;
    // A device without a poll period still gets a usable scale.
    return std::max(device ? device->GetRadio() : 0, 1);
}

ZrChartSeries* ZrChartControlController_SubDevice::CreateSeries()
{
    // The series holds the window at the poll rate, so the oldest point
    // drops after 30 minutes.
    const QString name = m_subDevice ? QString::fromStdWString(m_subDevice->GetChartTitle()) : QString();
    return CreateSeriesByName(name, GetRadio());
}

void ZrChartControlController_SubDevice::InitDiagram()
{
    ZrChartControlController::InitDiagram();
    ZrChartDiagram* diagram = GetChartDiagram();
    if (!diagram)
        return;
    diagram->SetAllowScroll(false);
    if (ZrChartAxis* x = diagram->GetAxisX(0)) {
        x->SetVisible(true);
        x->SetAutoRange(false);
        x->GetAxis()->setTickLabels(false);
        x->GetAxis()->setTicks(true);
    }
    // Only an empty list gets the zero line, so a second InitDiagram adds no duplicate.
    if (m_bZeroLine && m_lines.empty())
        AddLine(0.0, true);
    ApplyLines();
}

QString ZrChartControlController_SubDevice::GetXTitle()
{
    return ZrQFormat("%dmin", m_nHistoryWidth);
}

QString ZrChartControlController_SubDevice::GetYTitle()
{
    if (auto* detector = dynamic_cast<ZrSubDevice_Detector*>(m_subDevice)) {
        std::wstring unit;
        detector->GetUnit(unit);
        return QString::fromStdWString(unit);
    }
    if (dynamic_cast<ZrSubDevice_LC*>(m_subDevice))
        return QStringLiteral("mL/min");
    if (dynamic_cast<ZrSubDevice_Supp*>(m_subDevice))
        return QStringLiteral("mA");
    if (dynamic_cast<ZrSubDevice_Temp*>(m_subDevice))
        return QStringLiteral("℃");
    if (dynamic_cast<ZrSubDevice_Eluent*>(m_subDevice))
        return QStringLiteral("mM");
    return ZrChartControlController::GetYTitle();
}

void ZrChartControlController_SubDevice::InitXY()
{
    ZrChartControlController::InitXY();
    if (ZrChartDiagram* diagram = GetChartDiagram())
        if (ZrChartAxis* x = diagram->GetAxisX(0)) {
            x->SetMinValue(0.0);
            x->SetMaxValue(m_nHistoryWidth);
            x->SetViewMinValue(0.0);
            x->SetViewMaxValue(m_nHistoryWidth);
        }
}

// x advances one step per call and not by the clock, so the curve keeps time only when this runs
// once per poll. At 60 points per minute, the point added at count 90 lands at 1.5 minutes.
void ZrChartControlController_SubDevice::UpdateState(double, double)
{
    if (!m_subDevice)
        return;
    double value = 0.0;
    // The newest slot, also once the buffer has wrapped while this chart
    // held fewer points than the buffer.
    if (!m_subDevice->GetRTBuffer().GetNewest(value))
        return;
    AddValue(static_cast<double>(m_pointCount) / GetRadio(), value, 0, false);
    ++m_pointCount;
}

void ZrChartControlController_SubDevice::ReFillPoints()
{
    if (!m_subDevice)
        return;
    std::vector<double> copy;
    int older = 0;
    // The copy holds the newer run first and the older run behind it. With newest 2 and older 3,
    // elements 2 to 4 are drawn at indices 0 to 2, then elements 0 and 1 at indices 3 and 4.
    const int newest = m_subDevice->GetRTBuffer().CopyOut(copy, older);
    const double ppm = GetRadio();
    for (int i = 0; i < older; ++i)
        AddValue(i / ppm, copy[newest + i], 0, false);
    if (older > 0)
        m_pointCount = older;
    for (int i = 0; i < newest; ++i)
        AddValue((older + i) / ppm, copy[i], 0, false);
    m_pointCount += newest;
}

void ZrChartControlController_SubDevice::ReFill()
{
    if (!m_subDevice)
        return;
    // ReFillPoints takes no lock itself; held here, the lock covers both the copy and the drawing.
    ZrCSLock lock(*m_subDevice);
    ReFillPoints();
}

// The returned index names the line in UpdateLineValue and ShowLine. Lines are never removed, so
// it stays valid.
int ZrChartControlController_SubDevice::AddLine(double value, bool visible)
{
    m_lines.push_back(Line{value, visible, nullptr});
    ApplyLines();
    return GetLineCount() - 1;
}

void ZrChartControlController_SubDevice::ApplyLines()
{
    ZrChartDiagram* diagram = GetChartDiagram();
    // Until the chart is ready the values just wait in m_lines; InitDiagram calls this again and
    // the items are created then.
    if (!diagram || !m_pChartControl || !diagram->GetAxisX(0) || !diagram->GetAxisY(0))
        return;
    for (Line& line : m_lines) {
        auto* item = qobject_cast<QCPItemStraightLine*>(line.item.data());
        // Null for a new line and also after the plot has deleted the item; both cases build it
        // anew.
        if (!item) {
            item = new QCPItemStraightLine(m_pChartControl);
            QPen pen(Qt::darkGray);
            pen.setStyle(Qt::DashLine);
            item->setPen(pen);
            item->point1->setAxes(diagram->GetAxisX(0)->GetAxis(), diagram->GetAxisY(0)->GetAxis());
            item->point2->setAxes(diagram->GetAxisX(0)->GetAxis(), diagram->GetAxisY(0)->GetAxis());
            line.item = item;
        }
        // A straight line item runs endlessly through its two points, so equal y values at x 0 and
        // 1 give a horizontal line across the plot.
        item->point1->setCoords(0.0, line.value);
        item->point2->setCoords(1.0, line.value);
        item->setVisible(line.visible);
    }
    Redraw();
}

void ZrChartControlController_SubDevice::UpdateLineValue(double value, int i)
{
    if (i < 0 || i >= GetLineCount())
        return;
    m_lines[i].value = value;
    ApplyLines();
}

void ZrChartControlController_SubDevice::ShowLine(bool show, int i)
{
    if (i < 0 || i >= GetLineCount())
        return;
    m_lines[i].visible = show;
    ApplyLines();
}

// ---- eluent generator -----------------------------------------------------

ZrChartControlController_Eluent::ZrChartControlController_Eluent(ZrSubDevice* subDevice)
    : ZrChartControlController_SubDevice(subDevice)
{
}

ZrChartSeries* ZrChartControlController_Eluent::CreateSeries()
{
    return CreateSeriesByName(QStringLiteral("浓度"), GetRadio());
}

void ZrChartControlController_Eluent::InitDiagram()
{
    // The base goes first because it may add the zero line, which the count test below allows for.
    // A later call finds one line more and adds nothing.
    ZrChartControlController_SubDevice::InitDiagram();
    // Line 0: the set concentration.
    if (GetLineCount() == (m_bZeroLine ? 1 : 0))
        AddLine(0.0, true);
}

void ZrChartControlController_Eluent::UpdateLineObject()
{
    auto* method = m_subDevice ? dynamic_cast<ZrMethod_Eluent*>(m_subDevice->GetMethod()) : nullptr;
    if (!method)
        return;
    if (method->IsGradient()) {
        ShowLine(false, 0);
        return;
    }
    // The value is set before the line is shown, so a line hidden by a gradient comes back at the
    // new height.
    UpdateLineValue(method->m_eluentConc, 0);
    ShowLine(true, 0);
}

void ZrChartControlController_Eluent::UpdateLineObject_V()
{
    // Only the value changes here: a line hidden for a gradient stays hidden.
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_Eluent*>(m_subDevice->GetState()) : nullptr;
    if (state)
        UpdateLineValue(state->m_setConc, 0);
}

// ---- second chart kind ----------------------------------------------------

ZrBCGChartController_SubDevice::ZrBCGChartController_SubDevice(ZrSubDevice* subDevice) : m_subDevice(subDevice)
{
    m_nSwitch1 = 0;
    m_nSwitch2 = 0;
}

bool ZrBCGChartController_SubDevice::InitChart()
{
    ZrBCGChartController::InitChart();
    AddLineObject();
    return true;
}

namespace {
// The decade that holds v, or the current scale when v is 1000 or more.
void Decade(double v, double& maximum, double& step)
{
    // Upper bounds are exclusive: 10 gives maximum 100 and step 10. Negative values fall in the
    // first case.
    if (v < 1) {
        maximum = 1, step = 0.1;
    } else if (v < 10) {
        maximum = 10, step = 1;
    } else if (v < 100) {
        maximum = 100, step = 10;
    } else if (v < 1000) {
        maximum = 1000, step = 100;
    }
}
}

void ZrBCGChartController_SubDevice::UpdateXY(int, double value)
{
    double maximum = m_dYMax;
    double step = m_dYStep;
    if (value >= m_dYMax) {
        // 1000 is the largest scale, so from there the axis stays as it is. Below it the scale
        // grows: 12 on a maximum of 10 gives 100 with step 10.
        if (m_dYMax == 1000.0)
            return;
        Decade(value, maximum, step);
    } else {
        double low = value, high = value;
        GetCurMinMax(low, high);
        if (low >= m_dYMax / 10)
            return;
        Decade(low, maximum, step);
    }
    m_dYMax = maximum;
    m_dYStep = step;
    UpdateYAxis(maximum, step);
}
