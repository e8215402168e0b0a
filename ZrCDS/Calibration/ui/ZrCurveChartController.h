#pragma once
// The calibration curve of one compound: the standard points, the fitted
// curve of its fit type, axis titles with units and weighting, and the
// equation as the chart title.
#include <QString>

#include "ZrUI/ZrChart/ZrChartControlController.h"

class IC_CalibrateData;
class ZrCompoundInfo;

class ZrCurveChartController : public ZrChartControlController {
public:
    ZrCurveChartController(ZrCompoundInfo* compound, IC_CalibrateData* data);
    ~ZrCurveChartController() override;

    ZrChartSeries* CreateSeries() override;
    void InitDiagram() override;
    void GetAxisTitle(QString& x, QString& y) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    void SetCompound(ZrCompoundInfo* compound) { m_pCompound = compound; }
    ZrCompoundInfo* GetCompound() const { return m_pCompound; }
    void SetCalibrateData(IC_CalibrateData* data) { m_pData = data; }

    // Axis maxima of the last build.
    double GetXMax() const { return m_dXMax; }
    double GetYMax() const { return m_dYMax; }

    // Points of the quadratic and cubic curves over [0, xmax].
    static constexpr double kCurveStep = 0.001;

private:
    void AddLineSeries(const QString& name, const std::vector<std::pair<double, double>>& points);

    ZrCompoundInfo* m_pCompound;
    IC_CalibrateData* m_pData;
    double m_dXMax = 0.0;
    double m_dYMax = 0.0;
};
