#pragma once
// The calibration editor pane: the editor's tabs on the left, the curve of
// one compound on the right.
#include <functional>
#include <memory>

#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class IC_CalibrateData;
class ZrCalibrateTabController;
class ZrCompoundInfo;
class ZrCurveChartController;

class CZrCalibrateView : public CPaneWnd {
    Q_OBJECT
public:
    CZrCalibrateView(IC_CalibrateData* data, OpenFlag flag, std::function<void()> onChanged);
    ~CZrCalibrateView() override;

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    ZrCalibrateTabController* GetTabController() const { return m_pTabController.get(); }
    ZrCurveChartController* GetChartController() const { return m_pChartController.get(); }
    CTabCtrlPane& GetTabPane() { return m_tabPane; }
    ZrChartPane_Image& GetChartPane() { return m_chartPane; }

    void UpdateCalibrate(IC_CalibrateData* data);
    void CompoundChanged(double rt);
    void CreateImage();
    void Resize(int cx, int cy);

    // Width of the chart half of a pane cx wide and cy high.
    static double ChartWidth(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The calibration's first compound, read under its lock; null without.
    static ZrCompoundInfo* FirstCompound(IC_CalibrateData* data);

    IC_CalibrateData* m_pData;
    OpenFlag m_openFlag;
    std::function<void()> m_onChanged;
    CTabCtrlPane m_tabPane;
    std::unique_ptr<ZrCalibrateTabController> m_pTabController;
    ZrChartPane_Image m_chartPane;
    std::unique_ptr<ZrCurveChartController> m_pChartController;
};
