#pragma once
// The look of a processing series' overlays and the selected peak area.
#include <QColor>
#include <QPen>

class ZrProcessChartSeries;

class ZrProcessChartSeriesStyle {
public:
    explicit ZrProcessChartSeriesStyle(int diagramKind);

    // Selects the area under a chart position (-1: none) and redraws when
    // the selection changed.
    void SelectArea(double time, double value);
    int GetSelectedArea() const { return m_nSelectArea; }

    void SetSeries(ZrProcessChartSeries* series) { m_series = series; }

    int m_diagramKind;
    QPen m_solidBaseLine;
    QPen m_dottedBaseLine;
    QColor m_areaColor;
    int m_thickness = 1;
    int m_nSelectArea = -1;

private:
    ZrProcessChartSeries* m_series = nullptr;
};
