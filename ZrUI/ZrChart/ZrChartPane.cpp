/*
 * Hosts a chart control as a child sized to the pane, and tells the controller linked to that
 * control when to build its chart and when the size has changed. The controller must be set before
 * CreatePaneWnd, the one place that asks it to build.
 */
#include "ZrUI/ZrChart/ZrChartPane.h"

#include <QResizeEvent>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"

ZrChartPane::ZrChartPane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

ZrChartPane::~ZrChartPane() = default;

void ZrChartPane::SetController(ZrChartControlController* controller)
{
    m_chart.SetController(controller);
}

int ZrChartPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    m_chart.setParent(this);
    m_chart.setObjectName(QString::number(kChartId));
    m_chart.setFocusPolicy(Qt::StrongFocus);
    m_chart.setGeometry(QRect(QPoint(0, 0), size()));
    m_chart.show();
    if (ZrChartControlController* controller = GetController())
        controller->CreateChart();
    return 1;
}

void ZrChartPane::resizeEvent(QResizeEvent* event)
{
    CPaneWnd::resizeEvent(event);
    // Before CreatePaneWnd makes the chart a child, a resize must not show it as a window of its
    // own.
    if (m_chart.parentWidget() != this)
        return;
    const QSize size = event->size();
    // Floored at 0: a pane 300 by 1 gives a chart 298 by 0.
    m_chart.resize(std::max(size.width() - 2, 0), std::max(size.height() - 2, 0));
    m_chart.show();
    if (ZrChartControlController* controller = GetController())
        controller->OnSize();
}

bool ZrChartPane_Image::ToImg(const std::string& path)
{
    return m_chart.DrawImg(QString::fromStdString(path));
}

void ZrChartPane_Image::OnCopy()
{
    m_chart.Draw2Clip();
}
