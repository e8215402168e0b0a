#pragma once
#include <QString>

#include "ZrUI/Pane/CPaneWnd.h"

// Interface of the second chart kind for real-time and gradient curves; it
// draws nothing itself, derived classes do.
class ZrBCGChartController {
public:
    virtual bool InitChart();
    virtual void GetAxisTitle(QString& x, QString& y);
    virtual QString GetXTitle();
    virtual QString GetYTitle();

    void AddValue(double) {}
    void AddValue2(double, double) {}
    void UpdateYAxis(double, double) {}
    void ShowXGrid() {}
    void ShowYGrid() {}
    // Leaves both outputs as the caller set them.
    void GetCurMinMax(double&, double&) {}

    int m_nCount = 0;
    double m_dYMax = 1000.0;
    double m_dYStep = 100.0;
    QString m_strText;
    int m_nSwitch1 = 1;
    int m_nSwitch2 = 1;

protected:
    // Destroyed through the derived type only.
    ~ZrBCGChartController() = default;
};

class ZrBCGChartPane : public CPaneWnd {
    Q_OBJECT
public:
    ZrBCGChartPane();

    void SetController(ZrBCGChartController* controller) { m_pController = controller; }
    ZrBCGChartController* GetController() const { return m_pController; }
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int, int) {}

private:
    ZrBCGChartController* m_pController = nullptr;
};
