/*
 * Holds the pens and colour of the overlays and moves the selection to the first area that
 * contains a given chart position.
 */
#include "ZrCDS/ProcessView/ZrProcessChartSeriesStyle.h"

#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesView.h"

ZrProcessChartSeriesStyle::ZrProcessChartSeriesStyle(int diagramKind)
    : m_diagramKind(diagramKind),
      m_solidBaseLine(QColor(Qt::gray), 1, Qt::SolidLine),
      m_dottedBaseLine(QColor(Qt::gray), 1, Qt::DotLine),
      m_areaColor(QColor::fromRgba(0xFFC2E2FF))
{
}

void ZrProcessChartSeriesStyle::SelectArea(double time, double value)
{
    ZrProcessChartSeriesView* view = m_series ? m_series->GetView() : nullptr;
    if (view == nullptr)
        return;
    // Stale views are rebuilt by this call, with their flags set from m_nSelectArea.
    const auto& areas = view->GetAreaViews();
    int found = -1;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i]->HitTest(time, value)) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found == m_nSelectArea)
        return;
    // The stored index can outlive its area: with 3 selected and only two areas now, 3 < 2 fails
    // and nothing is unmarked.
    if (m_nSelectArea >= 0 && static_cast<size_t>(m_nSelectArea) < areas.size())
        areas[m_nSelectArea]->m_bSelected = false;
    if (found >= 0)
        areas[found]->m_bSelected = true;
    m_nSelectArea = found;
    if (QCPGraph* graph = m_series->GetGraph())
        graph->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}
