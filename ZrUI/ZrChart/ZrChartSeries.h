#pragma once
#include <QColor>
#include <QString>

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class ZrChartGraph;

// One curve of a chart. Its points are numbered by their position; a
// chromatogram plots the value against position / points per X unit.
class ZrChartSeries {
public:
    enum StyleType { FastLineStyle = 0, LineStyle = 1, PointStyle = 2 };

    ZrChartSeries();
    explicit ZrChartSeries(int pointsPerUnit);
    virtual ~ZrChartSeries();
    ZrChartSeries(const ZrChartSeries&) = delete;
    ZrChartSeries& operator=(const ZrChartSeries&) = delete;

    // Binds the series to a plot; the curve is made on the given axes.
    void Attach(QCustomPlot* plot, QCPAxis* keyAxis, QCPAxis* valueAxis);
    // Takes the curve off the plot; the series keeps nothing.
    void Detach();
    QCPGraph* GetGraph() const;

    void SetName(const QString& name);
    QString GetName() const { return m_name; }

    int GetPointCount() const;
    void AddPoint(double x, double y);
    void AddPoints(const double* xs, const double* ys, int count);
    // Drops the point with the smallest X (the oldest of a live curve).
    void RemoveFirstPoint();
    void RemoveAllPoints();
    bool GetPoint(int index, double& x, double& y) const;

    void SetStyle(StyleType style);
    StyleType GetStyle() const { return m_style; }
    bool HasMarkers() const { return m_style != FastLineStyle; }
    void SetMarkersVisible(bool visible);
    bool GetMarkersVisible() const { return m_markersVisible; }
    void SetLabelsVisible(bool visible);
    bool GetLabelsVisible() const { return m_labelsVisible; }
    void SetAntialiasing(bool on);
    void SetThickness(int thickness);
    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }
    // Draws the curve against another value axis (a secondary Y axis).
    void SetValueAxis(QCPAxis* axis);

    int m_pointsPerUnit = 300;

protected:
    // A derived series that draws its own labels keeps the values' off.
    virtual bool DrawsValueLabels() const { return true; }
    // After the curve was made (Attach) or taken off (Detach).
    virtual void OnGraphChanged() {}

private:
    void ApplyStyle();

    ZrChartGraph* m_graph = nullptr;
    QCustomPlot* m_plot = nullptr;
    QString m_name;
    StyleType m_style = FastLineStyle;
    bool m_markersVisible = false;
    bool m_labelsVisible = false;
    bool m_antialiasing = true;
    int m_thickness = 1;
    QColor m_color;
};
