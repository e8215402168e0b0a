#pragma once
// Live curves of a sub-device's main value over the last 30 minutes: the
// whole ring buffer when the chart is shown, then one point per refresh,
// with horizontal lines for set points.
#include <QPointer>
#include <QString>
#include <vector>

#include "ZrUI/ZrChart/ZrBCGChartPane.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"

class ZrSubDevice;

class ZrChartControlController_SubDevice : public ZrChartControlController {
public:
    static constexpr int kWindowMinutes = 30;

    explicit ZrChartControlController_SubDevice(ZrSubDevice* subDevice);
    ~ZrChartControlController_SubDevice() override;

    void InitDiagram() override;
    QString GetXTitle() override;
    // The unit of the unit's main value, the one the curve draws.
    QString GetYTitle() override;
    void InitXY() override;
    ZrChartSeries* CreateSeries() override;
    // Adds the newest value of the ring buffer; the arguments are not used.
    virtual void UpdateState(double, double);
    virtual void UpdateLineObject() {}
    virtual void UpdateLineObject_V() {}
    // Draws the whole ring buffer, oldest first.
    virtual void ReFillPoints();

    // ReFillPoints under the sub-device's lock.
    void ReFill();
    void UpdateLineValue(double value, int i);
    void ShowLine(bool show, int i);
    // Points per minute at the device's poll rate.
    int GetRadio();

    ZrSubDevice* GetSubDevice() const { return m_subDevice; }
    int GetPointCount() const { return m_pointCount; }
    // Constant lines of the Y axis.
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    double GetLineValue(int i) const { return m_lines[i].value; }
    bool IsLineVisible(int i) const { return m_lines[i].visible; }

    bool m_bZeroLine = false;

protected:
    // Adds constant line to the Y axis (dashed, no legend entry).
    int AddLine(double value, bool visible);
    void ApplyLines();

    ZrSubDevice* m_subDevice;
    int m_pointCount = 0;

private:
    struct Line {
        double value = 0.0;
        bool visible = true;
        QPointer<QObject> item;  // the plot's line item
    };
    std::vector<Line> m_lines;
};

// The eluent generator's curve: concentration, with the set concentration
// as line 0.
class ZrChartControlController_Eluent : public ZrChartControlController_SubDevice {
public:
    explicit ZrChartControlController_Eluent(ZrSubDevice* subDevice);

    ZrChartSeries* CreateSeries() override;
    QString GetYTitle() override { return QStringLiteral("mM"); }
    void InitDiagram() override;
    // Line 0 from the method: hidden for a gradient, the concentration otherwise.
    void UpdateLineObject() override;
    // Line 0 to the set concentration the generator reports.
    void UpdateLineObject_V() override;
};

// The sub-device curve on the second chart kind: the Y axis follows the
// values by decades.
class ZrBCGChartController_SubDevice : public ZrBCGChartController {
public:
    explicit ZrBCGChartController_SubDevice(ZrSubDevice* subDevice);
    virtual ~ZrBCGChartController_SubDevice() = default;

    bool InitChart() override;
    virtual void AddLineObject() {}
    void UpdateState(double value, double) { AddValue(value); }
    void UpdateXY(int, double value);

    ZrSubDevice* GetSubDevice() const { return m_subDevice; }

private:
    ZrSubDevice* m_subDevice;
};
