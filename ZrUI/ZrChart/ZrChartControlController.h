#pragma once
#include <QPoint>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"
#include "ZrTool/platform/ZrWinTypes.h"

class QMenu;
class QWidget;
class ZrChartControl;
class ZrChartSeries;
class ZrChartSeriesCollection;
class ZrChartDiagram;

// Drives one ZrChartControl: builds the chart, owns its series and keeps the
// axis ranges in step with the data, the user's zoom and the two ways of
// following new data (a growing chromatogram, a rolling window for live
// curves). Derived controllers override the virtual operations.
class ZrChartControlController {
public:
    ZrChartControlController();
    ZrChartControlController(const ZrChartControlController&) = default;
    ZrChartControlController& operator=(const ZrChartControlController&) = default;
    virtual ~ZrChartControlController();

    virtual void InitXYValue();
    virtual void CreateChart();
    virtual ZrChartSeries* CreateSeries();
    virtual ZrChartSeries* CreateSeriesByName(const QString& name, int pointsPerUnit);
    virtual void InitDiagram();
    virtual void FillPoints();
    virtual QString GetTitle();
    virtual void GetAxisTitle(QString& x, QString& y);
    virtual QString GetXTitle();
    virtual QString GetYTitle();
    virtual void ScaleCmd(QPoint start, QPoint end);
    virtual void UnScaleCmd();
    virtual void SetFullScreenY();
    virtual void CalcMinSpace();
    virtual void RemoveAll();
    virtual void InitXY();
    virtual bool SelCurSeries(int index);
    virtual bool IsRangeY();
    virtual bool IsRangeX();
    virtual void OnLButtonDblClk(UINT flags, QPoint point);
    virtual void OnLButtonDown(UINT flags, QPoint point);
    virtual void OnLButtonUp(UINT flags, QPoint point);
    virtual void OnMouseMove(UINT flags, QPoint point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnKillFocus(QWidget* newFocus);
    virtual void OnRButtonDown(UINT flags, QPoint point);
    virtual void OnRButtonUp(UINT flags, QPoint point);
    virtual void OnSize();
    virtual bool CreateRClickMenus(QMenu& menu, QPoint point);
    // Pixels the point labels reach above the highest value and below the
    // lowest one; the automatic Y range keeps them inside the plot pane.
    virtual void GetLabelPixels(int& above, int& below);
    // The chart was laid out: an automatic Y range fitted to another height
    // of the plot pane is fitted again.
    virtual void OnPaneLaidOut();

    // Series access.
    ZrChartSeries* GetSeries();
    ZrChartSeries* GetSeries(int index);
    ZrChartSeries* GetMaxSeries();
    int GetSeriesCount();
    void UpdateSeriesName(int index, const QString& name);
    void SetRadio(int pointsPerUnit, int series);
    void UpdateTitle(const QString& text, int index);
    void UpdateYTitle(const QString& text);

    // Data.
    void AddPoint(const ZrPoint& sample, int series);
    void AddPoints(const std::vector<ZrPoint>& samples, int series);
    void AddPoints(ZrChartSeries* series, const std::vector<ZrPoint>& samples);
    void AddPoint(double x, double y, int series);  // a ready-made point, no range update
    void AddValue(double x, double y, int series, bool secondY);
    void RemoveAllPoint(int series);
    void RemoveAllReCreate();
    void SetYShowRadio(int ratio);

    // Ranges.
    void SetFullScreen();
    void SetFullScreenX();
    void SetXY(double x, double y);
    void SetX(double x);
    void SetY(double y);
    void ReSetX(double min, double max);
    void ReSetY(double min, double max);
    void SetMaxX(double x);
    bool ReSetMaxY(double y);
    void ReDrawX(ZrChartSeries* series, bool unused = false);
    void ReDrawY(ZrChartSeries* series);
    void ReDrawYY(ZrChartSeries* series, bool secondY, bool unused = false);
    void ReDrawXHistory(ZrChartSeries* series);
    static double CalculateGridSpacing(double range, double pixels, double minPixels);

    // Display switches.
    void SetLabelVisible(bool visible);
    bool SetShowLabel();
    void SetMarkVisible(bool visible);
    void SetLegendVisible(bool visible);
    bool SetShowLegend();
    bool SetGridVisible();

    ZrChartControl* GetControl() const { return m_pChartControl; }

    // Public state; derived controllers set some of it directly.
    std::function<void(QWidget*)> m_KillFocusCB;
    ZrChartControl* m_pChartControl = nullptr;
    ZrChartSeriesCollection* m_pSeriesCollection = nullptr;
    bool m_bAutoX = true;
    bool m_bAutoY = true;
    double m_dXSpan = 120.0;
    double m_dYSpan = 100.0;
    double m_dXDefaultEnd = 2.0;
    bool m_bHasYData = false;
    double m_dXDataEnd = 2.0;
    double m_dYDataMax = 0.5;
    double m_dYDataMin = -0.1;
    double m_dY2DataMax = 0.5;
    double m_dY2DataMin = -0.1;
    double m_dXRangeMax = 0.0;
    double m_dXRangeMin = 0.0;
    double m_dYRangeMax = 0.0;
    double m_dYRangeMin = 0.0;
    double m_dMinYStep = 100.0;
    double m_dBottomValue = 0.0;
    int m_nBottomPixels = 0;
    // Height of the plot pane the automatic Y range was last fitted to: 0
    // before the chart was laid out, -1 when the Y range is not a fit.
    int m_nFitPixels = -1;
    bool m_bGridVisible = true;
    bool m_bLabelVisible = false;
    bool m_bMarkVisible = false;
    bool m_bLegendVisible = false;
    bool m_bAxisTitleVisible = true;
    int m_nCurSeries = 0;
    bool m_bTitleVisible = false;
    bool m_bHistory = false;
    int m_nHistoryWidth = 5;
    int m_nYShowRadio = 1;
    std::unordered_map<int, std::function<bool()>> m_menuFuncs{8};

protected:
    ZrChartDiagram* GetChartDiagram();
    void SetAxisTitle_(ZrChartDiagram* diagram, const QString& x, const QString& y);
    void CreateLineStyle(ZrChartSeries* series);
    void CreateFastLineStyle(ZrChartSeries* series);
    void CreatePointStyle(ZrChartSeries* series);
    bool AppendMenuItem(QMenu& menu, const QString& caption, const std::function<bool()>& func);
    bool AppendMenuItem2(QMenu& menu, const QString& caption, bool checked,
                         const std::function<bool()>& func);
    bool DoRClickMenuFunc(int command);
    bool RClickCopy();
    // Redraws the chart with the next turn of the event loop.
    void Redraw();
    // The automatic Y range was fitted to another height of the plot pane
    // than it has now, and nothing has moved the view since.
    bool IsFitStale();

private:
    // Height of the laid-out plot pane; 0 before the first layout.
    int PanePixels();

    // The Y view range of the last fit: a view moved since is the user's.
    double m_dFitMin = 0.0;
    double m_dFitMax = 0.0;
    static int PointsPerUnit(ZrChartSeries* series);
    ZrChartSeries* SeriesOrCurrent(ZrChartSeries* series);
};
