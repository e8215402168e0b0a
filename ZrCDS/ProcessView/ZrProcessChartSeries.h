#pragma once
// The processing chart's series: the chromatogram's signal with the
// integration drawn over it (baselines, the selected peak's area, peak
// labels and the drag rectangle). The series owns every overlay.
#include <memory>
#include <vector>

#include "ZrCDS/ProcessView/ZrLabelPoint.h"
#include "ZrCDS/ZrChromatogram/ZrProcessBaseLineCollection.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

class ZrProcessChartSeriesStyle;
class ZrProcessChartSeriesView;

class ZrProcessChartSeries : public ZrChartSeries, public ZrProcessAreaSink {
public:
    ZrProcessChartSeries();
    explicit ZrProcessChartSeries(int pointsPerMinute);
    ~ZrProcessChartSeries() override;

    // Each takes ownership.
    void AddPointsBaseCollection(ZrProcessBaseLineCollection* line);
    void AddPointsAreaCollection(ZrProcessAreaPoints* area) override;
    void AddLablePoint(ZrLabelPoint* label);
    // Deletes every baseline, area and label.
    void ClearBaseArea();

    const std::vector<std::unique_ptr<ZrProcessBaseLineCollection>>& GetBaseLines() const
    {
        return m_baseLines;
    }
    const std::vector<std::unique_ptr<ZrProcessAreaPoints>>& GetAreas() const { return m_areas; }
    const std::vector<std::unique_ptr<ZrLabelPoint>>& GetLabels() const { return m_labels; }

    // The style decides the look of the overlays and keeps the selection.
    void SetProcessStyle(std::unique_ptr<ZrProcessChartSeriesStyle> style);
    ZrProcessChartSeriesStyle* GetProcessStyle() const { return m_style.get(); }
    // The drawing view, made while the series is on a chart (else null).
    ZrProcessChartSeriesView* GetView() const { return m_view.get(); }

protected:
    bool DrawsValueLabels() const override { return false; }
    void OnGraphChanged() override;

private:
    void Changed();

    std::vector<std::unique_ptr<ZrProcessBaseLineCollection>> m_baseLines;
    std::vector<std::unique_ptr<ZrProcessAreaPoints>> m_areas;
    std::vector<std::unique_ptr<ZrLabelPoint>> m_labels;
    std::unique_ptr<ZrProcessChartSeriesStyle> m_style;
    std::unique_ptr<ZrProcessChartSeriesView> m_view;
};
