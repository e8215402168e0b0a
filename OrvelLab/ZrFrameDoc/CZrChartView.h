#pragma once
// A view that shows one chart: the chart pane over a controller the
// subclass makes, and the full-scale range command of the frame.
#include <memory>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class ZrChartControlController;

class CZrChartView : public CZrView {
    Q_OBJECT
public:
    explicit CZrChartView(CZrICDoc* doc);
    ~CZrChartView() override;

    // Makes the chart controller and keeps it in m_pController; none here.
    virtual void CreateController() {}
    virtual void RemoveAll();
    // The chart pane over the view, 2 pixels in from its left and top.
    void OnInitialUpdate() override;
    // The full signal range; recorded in the audit trail. Needs a
    // processing chart controller with a chromatogram.
    void FullScaleRange();

    ZrChartPane_Image& GetPane() { return m_pane; }
    ZrChartControlController* GetController() const { return m_pController.get(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

    ZrChartPane_Image m_pane;
    std::unique_ptr<ZrChartControlController> m_pController;
};
