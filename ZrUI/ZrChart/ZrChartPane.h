#pragma once
#include <string>

#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

class ZrChartControlController;

// A pane hosting one chart control driven by one controller. The pane owns
// neither: the link lives in the chart control alone, which the controller's
// destructor and the chart's own each clear, so either may go first.
class ZrChartPane : public CPaneWnd {
    Q_OBJECT
public:
    ZrChartPane();
    ~ZrChartPane() override;

    // Call before CreatePaneWnd: the chart and the controller meet here.
    void SetController(ZrChartControlController* controller);
    // The chart's controller; null once it is gone.
    ZrChartControlController* GetController() const { return m_chart.GetController(); }
    ZrChartControl* GetChart() { return &m_chart; }

    // 1 created (the controller has built the chart), 0 not.
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;

    static constexpr UINT kChartId = 1014;

protected:
    void resizeEvent(QResizeEvent* event) override;

    ZrChartControl m_chart;
};

// A chart pane whose picture can be written to a file and whose copy
// command puts the picture on the clipboard.
class ZrChartPane_Image : public ZrChartPane {
    Q_OBJECT
public:
    // Writes the chart picture (a QPicture file) to path (UTF-8).
    bool ToImg(const std::string& path);
    void OnCopy() override;
};
