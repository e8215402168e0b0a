#pragma once
// The chart on which one chromatogram is reprocessed: its signal with the
// baselines, peak areas and labels of its integration, zoom with undo, the
// clicks of a manual integration command and their finishing, undo and
// redo of integration operations, the pointer readout and the right-click
// menu.
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "ZrCDS/ProcessView/ZrSetRangeDlg.h"
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChromScaleCommand.h"

class IC_ChromOp;
class IC_Chromatogram;
class ZrLabelPoint;
class ZrProcessChartSeries;


// To the readout window on every mouse move: wParam the controller's
// readout point (time, signal), lParam 1 inside the plot pane.
inline constexpr UINT WM_CHART_CURSOR = 9024;

class ZrProcessChartController : public ZrChartControlController, public ZrProcessCmdHost {
public:
    ZrProcessChartController();
    ZrProcessChartController(IC_Chromatogram* chrom, HWND readout);
    // The three label switches and the label visibility all take showLabels.
    ZrProcessChartController(IC_Chromatogram* chrom, bool showLabels, HWND readout);
    ~ZrProcessChartController() override;
    ZrProcessChartController(const ZrProcessChartController&) = delete;
    ZrProcessChartController& operator=(const ZrProcessChartController&) = delete;

    // Chart controller.
    void InitXYValue() override;
    ZrChartSeries* CreateSeries() override;
    void FillPoints() override;
    QString GetTitle() override;
    QString GetYTitle() override;
    void ScaleCmd(QPoint start, QPoint end) override;
    void UnScaleCmd() override;
    void SetFullScreenY() override;
    void RemoveAll() override;
    bool IsRangeY() override;
    bool IsRangeX() override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnRButtonDown(UINT flags, QPoint point) override;
    void OnSize() override;
    // The tallest label of the current series, up and down.
    void GetLabelPixels(int& above, int& below) override;
    void OnPaneLaidOut() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    // Command host.
    ZrChartControl* GetChartControl() override { return m_pChartControl; }
    ZrProcessCmd* GetProcessCommand() override { return m_pCmd; }
    void SetProcessCommand(ZrProcessCmd* cmd) override { m_pCmd = cmd; }

    virtual ZrProcessChartSeries* CreateSeries(const QString& name, int pointsPerMinute);
    virtual void OnAreaChanged(int areaIndex) {}
    virtual void UpdateChrom(IC_Chromatogram* chrom);
    virtual void SetShowLableName(bool show);
    virtual void SetShowLableRetainTime(bool show);
    virtual void SetShowLableIndex(bool show);

    IC_Chromatogram* GetChrom() const { return m_pChrom; }
    ZrProcessChartSeries* GetProcessSeries();
    virtual void CreateChromLineStlye(ZrProcessChartSeries* series);
    bool AddPointsBase();
    bool AddPointsArea();
    bool AddLablePoints();
    QString GetLabelName(int index);
    bool ReFlushBaseArea();
    void ReFlush();
    void DispatchOpCmd(int kind, IC_ChromOp* op);
    void UpdateRange();
    bool SetShowName();
    bool SetShowRetainTime();
    bool SetShowIndex();
    bool ViewMore();
    // Writes the chromatogram's points to the file the user names; a file
    // that could not be written is told.
    bool Export2Txt();
    bool GetProcessRect(QRect& rect);
    bool SetColor();
    bool SetRangeY();
    bool SetFullScreenXRClick();
    bool SetFullScreenYRClick();
    void DoSetRange(double minSignal, double maxSignal, double minTime, double maxTime);

    // Finishes the current command once its clicks are complete.
    void CommandDone();
    void UnDo();
    void ReDo();
    // The two feature points of a click: at the data point at or before the
    // pointer and at or after it.
    bool GetFPointByClickPoint(QPoint point, ZrFPoint& a, ZrFPoint& b);
    void Scale(ZrChromScaleMementoState* state);

    ZrSetRangeDlg* GetRangeDlg() const { return m_pRangeDlg.data(); }
    const QPointF& GetReadout() const { return m_readout; }

    std::function<void()> m_fnReFlush;
    // Called before a manual operation, its undo or its redo changes the
    // chromatogram's integration.
    std::function<void()> m_fnChanging;
    std::function<void(ZrProcessCmd*)> m_fnCmdDone;
    bool m_bShowName = false;
    bool m_bShowRetainTime = false;
    bool m_bShowIndex = false;

protected:
    // The baselines, or the areas over the points, of a chromatogram's peak
    // shapes onto a series.
    static void AddBaseLines(ZrProcessChartSeries* series, IC_Chromatogram* chrom);
    static void AddAreas(ZrProcessChartSeries* series, IC_Chromatogram* chrom,
                         const std::vector<ZrPoint>& points);

    // The current series' points, read back from it for the areas' redraws
    // (empty until then: a build draws from the chromatogram's own points).
    const std::vector<ZrPoint>& SeriesPoints();

    IC_Chromatogram* m_pChrom = nullptr;
    std::vector<ZrPoint> m_points;

private:
    void Init();
    // Tells the user the display range was not stored.
    void TellRangeNotStored();
    // The Y range the chromatogram holds, shown as it is stored.
    void ShowStoredY();
    void Changing();
    // Sets one switch on every label of the current series.
    void ApplyLabelSwitch(bool ZrLabelPoint::*flag, bool show);
    // The automatic Y range makes room for the labels as they are now.
    void FitLabels();
    // An undone (0) or redone (2) timed operation: its event, then a refill.
    void IntegralStep(ZrIntegralOp* op, int kind);

    ZrChromScaleStack m_scaleStack;
    std::unique_ptr<ZrChromScaleCommand> m_pScaleCmd;
    ZrProcessCmd* m_pCmd = nullptr;
    HWND m_hReadout = nullptr;
    QPointF m_readout;
    // A child of the chart window: the chart may delete it first.
    QPointer<ZrSetRangeDlg> m_pRangeDlg;
};
