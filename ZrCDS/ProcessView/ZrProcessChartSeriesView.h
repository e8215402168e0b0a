#pragma once
// The drawing view of a processing series: its baselines, the selected
// area, the peak labels and the drag rectangle, on the series' axes. Its
// children copy what they draw and are rebuilt when the overlays change.
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "ZrCDS/ZrChromatogram/ZrProcessBaseLineCollection.h"

class QFontMetricsF;
class ZrChartControl;
class ZrLabelPoint;
class ZrProcessChartSeries;
class ZrProcessChartSeriesStyle;

// One baseline: its lines copied from the collection.
class ZrLineView {
public:
    explicit ZrLineView(const ZrProcessBaseLineCollection& line) : m_lines(line.GetLines()) {}
    void Draw(QCPPainter* painter, QCPAxis* x, QCPAxis* y, const ZrProcessChartSeriesStyle& style);
    const ZrBaseLineLines& GetLines() const { return m_lines; }

private:
    ZrBaseLineLines m_lines;
};

// One peak area, filled only while selected.
class ZrAreaView {
public:
    explicit ZrAreaView(const ZrProcessAreaPoints* area) : m_area(area) {}
    // Inside or on the edge of the polygon, and within its first and last
    // point's times.
    bool HitTest(double time, double value) const;
    void Draw(QCPPainter* painter, QCPAxis* x, QCPAxis* y, const ZrProcessChartSeriesStyle& style);

    bool m_bSelected = false;

private:
    const ZrProcessAreaPoints* m_area;
};

class ZrProcessChartSeriesView : public QCPLayerable {
public:
    ZrProcessChartSeriesView(QCustomPlot* plot, ZrProcessChartSeries* series);
    ~ZrProcessChartSeriesView() override;

    // Rebuilds the children from the series' overlays (before the next use).
    void Invalidate() { m_bDirty = true; }
    const std::vector<std::unique_ptr<ZrLineView>>& GetLineViews();
    const std::vector<std::unique_ptr<ZrAreaView>>& GetAreaViews();
    // Where each label of the series is drawn now, in plot pixels (labels
    // without text or without their signal point left out).
    std::vector<QRectF> GetLabelRects();

    // The lines of a label's text; none when the text is empty.
    static QStringList LabelLines(const ZrLabelPoint& label);
    // The box the lines take for a label whose point is drawn at `at`:
    // centred above it, or below it for a peak pointing down.
    static QRectF LabelRect(const QFontMetricsF& fm, const QStringList& lines, int angle, QPointF at);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    void Build();
    void DrawLabels(QCPPainter* painter, QCPAxis* x, QCPAxis* y);
    void DrawRect(QCPPainter* painter);

    ZrProcessChartSeries* m_series;
    std::vector<std::unique_ptr<ZrLineView>> m_lines;
    std::vector<std::unique_ptr<ZrAreaView>> m_areas;
    bool m_bDirty = true;
};
