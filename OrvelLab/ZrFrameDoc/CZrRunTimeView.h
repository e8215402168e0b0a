#pragma once
// The instrument's run-time window: the document holds the instrument and
// the noise window of the live signal; the view shows a caption, a column of
// the sub-devices' run-time panels and three tabs: the live chart of the
// running injection, the real-time curve of the sub-device chosen in the
// column and the instrument's sequence queue. The view is the detector chart
// window of the instrument: new points and the start trigger come to it as
// window messages.
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrTool/ZrTool/ZrPoint.h"
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/SetUp/CMultiPanes.h"
#include "ZrUI/Tab/CTabCtrlController.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class IC_Chromatogram;
class QScrollBar;
class ZrChartControlController;
class ZrEventListener;
class ZrInstrument;
class ZrInstrumentPropertyDlg;
class ZrMethod_Eluent;
class ZrRuntimeDlg;
class ZrSeqQueueDlg;
class ZrSubDevice;

class CZrInstrumentDoc : public CZrICDoc {
    Q_OBJECT
public:
    static constexpr int kNoiseWindow = 300;

    // The instrument given as the object.
    bool OnOpenDocument(IC_Object* object) override;
    // The instrument's name.
    void UpdateTitle() override;
    ZrInstrument* GetInstrument() const;

    // Appends a point to the noise window; every fifth point the noise of
    // the last 300 points is computed again.
    void AddNoisePoint(const ZrPoint& point);
    // Empties the window; the computed noise stays.
    void ClearNoiseWindow();
    double GetNoisePP() const { return m_dNoisePP; }
    double GetNoise6Sigma() const { return m_dNoise6Sigma; }
    const std::vector<ZrPoint>& GetNoisePoints() const { return m_noisePoints; }
    int GetNoiseStart() const { return m_nNoiseStart; }

private:
    std::vector<ZrPoint> m_noisePoints;
    int m_nNoiseStart = 0;
    double m_dNoisePP = 0.0;
    double m_dNoise6Sigma = 0.0;
};

// The live chart of the running injection, with earlier chromatograms
// drawn behind it.
class ZrCollectChartController : public ZrProcessChartController {
public:
    ZrCollectChartController();
    ~ZrCollectChartController() override;

    // The live series "数据采集" and the three titles: the run information,
    // the noise and the last point.
    ZrChartSeries* CreateSeries() override;
    QString GetTitle() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    void AddBackgroundChrom(IC_Chromatogram* chrom);
    // Every curve but the live one goes.
    void RemoveBackgroundChroms();
    const std::vector<IC_Chromatogram*>& GetBackgroundChroms() const { return m_backgrounds; }

    // The eluent gradient on the secondary axis: the selected steps of the
    // eluent method (none: nothing is drawn).
    void SetEluentMethod(ZrMethod_Eluent* method) { m_pEluent = method; }
    ZrMethod_Eluent* GetEluentMethod() const { return m_pEluent; }
    void ShowGradient();
    void HideGradient();
    bool ToggleGradient();
    bool IsGradientShown() const { return m_bGradientShown; }

    int m_nPointsPerMinute = 300;

private:
    std::vector<IC_Chromatogram*> m_backgrounds;  // not owned
    ZrMethod_Eluent* m_pEluent = nullptr;        // not owned
    bool m_bGradientShown = false;
};

// The column of run-time panels, stacked and scrolled vertically.
class CPaneWndRT : public CPaneWnd {
    Q_OBJECT
public:
    static constexpr int kScrollStep = 5;

    CPaneWndRT();
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void AddWnd(QWidget* window);
    // The stacked height of the panels, each plus 1 pixel.
    int GetTotalHeight() const;
    // Moves the contents by dy pixels (positive: down the column), kept in
    // the scroll range.
    void ScrollBy(int dy);
    int GetScrollPos() const { return m_nPos; }
    const std::vector<QWidget*>& GetWnds() const { return m_wnds; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Stack();

    std::vector<QWidget*> m_wnds;  // not owned
    QScrollBar* m_pScroll = nullptr;
    int m_nPos = 0;
};

// The three tabs of the run-time window.
class ZrInstrumentRTTabController : public CTabCtrlController {
public:
    explicit ZrInstrumentRTTabController(ZrInstrument* instrument);
    ~ZrInstrumentRTTabController() override;

    void InitTab() override;
    // Shows the sub-device's curve in the second tab.
    void ShowSubDeviceChart(ZrSubDevice* subDevice);
    void UpdateSubDeviceState(ZrSubDevice* subDevice, double a, double b);
    void UpdateSubDeviceLine(ZrSubDevice* subDevice);

    ZrCollectChartController* GetCollectController() const { return m_pCollect.get(); }
    ZrChartPane_Image& GetCollectPane() { return m_collectPane; }
    CMultiPanes<CPaneWnd>& GetSubDevicePanes() { return m_subPanes; }
    ZrChartControlController* GetShownController() const { return m_pShown; }
    ZrSeqQueueDlg* GetQueueDlg() const { return m_pQueue; }

private:
    ZrChartControlController* FindController(ZrSubDevice* subDevice) const;

    ZrInstrument* m_pInstrument;  // not owned
    CMultiPanes<CPaneWnd> m_subPanes;
    std::vector<std::unique_ptr<ZrChartControlController>> m_subControllers;
    ZrChartControlController* m_pShown = nullptr;
    ZrChartPane_Image m_collectPane;
    std::unique_ptr<ZrCollectChartController> m_pCollect;
    std::unique_ptr<ZrEventListener> m_pMedListener;
    ZrSeqQueueDlg* m_pQueue = nullptr;  // a child of the tab strip
};

class CZrInstrumentRunTimeViewNew : public CZrView {
    Q_OBJECT
public:
    static constexpr int kTitleTimerMs = 1000;
    static constexpr int kColumnWidth = 252;

    explicit CZrInstrumentRunTimeViewNew(CZrInstrumentDoc* doc);
    ~CZrInstrumentRunTimeViewNew() override;

    void OnInitialUpdate() override;
    // Draws the points the running chromatogram got since the last call.
    LRESULT OnDetectorPoints(WPARAM w, LPARAM l);
    // Draws the next points of the running injection: the first at the
    // number drawn so far, then on; the signal shown divided by divisor.
    void DrawValues(const std::vector<double>& values, int pointsPerMinute, int divisor, const QString& unit);
    // A new injection starts: the live chart starts again.
    LRESULT OnDetectorTrigger(WPARAM w, LPARAM l);
    // The run information in the chart's first title.
    void UpdateRunTitle();
    void SetBackgroundChroms(const std::vector<IC_Chromatogram*>& chroms);
    // The instrument's property window, made on first use at the view's
    // top-left corner, shown.
    void ShowInstrumentProperty();
    ZrInstrumentPropertyDlg* GetPropertyDlg() const { return m_pProperty; }
    // Every run-time panel is told the instrument is about to change.
    void SetDialogsModify();

    CZrInstrumentDoc* GetInstrumentDoc() const;
    ZrInstrument* GetInstrument() const;
    ZrInstrumentRTTabController* GetTabController() const { return m_pTab.get(); }
    ZrCollectChartController* GetCollectController() const;
    CPaneWndRT& GetColumn() { return m_column; }
    CTabCtrlPane& GetTabPane() { return m_tabPane; }
    const std::vector<ZrRuntimeDlg*>& GetRuntimeDlgs() const { return m_dlgs; }
    int GetDrawnPoints() const { return m_nDrawn; }
    int GetColumnWidth() const { return m_nColumnWidth; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    // Lets go of the instrument: messages, panels, tabs and the timer.
    void Release();
    // Caption line, the column and the tabs beside it.
    void Layout(int cx, int cy);
    void AddRuntimeDlg(ZrSubDevice* subDevice);
    void AddPoint(const ZrPoint& point, int divisor, const QString& unit);

    QFont m_font;
    QFont m_bigFont;
    QLabel* m_pCaption = nullptr;
    std::vector<ZrRuntimeDlg*> m_dlgs;  // owned through the column
    CPaneWndRT m_column;
    CTabCtrlPane m_tabPane;
    std::unique_ptr<ZrInstrumentRTTabController> m_pTab;
    int m_nDrawn = 0;
    int m_nColumnWidth = kColumnWidth;
    int m_nTimer = 0;
    ZrInstrumentPropertyDlg* m_pProperty = nullptr;  // owned
};
