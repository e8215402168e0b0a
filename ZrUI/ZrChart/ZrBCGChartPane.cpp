/*
 * Supplies the default axis titles of a chart controller and creates the pane window, which then
 * initialises its controller.
 */
#include "ZrUI/ZrChart/ZrBCGChartPane.h"

bool ZrBCGChartController::InitChart()
{
    return true;
}

void ZrBCGChartController::GetAxisTitle(QString& x, QString& y)
{
    x = GetXTitle();
    y = GetYTitle();
}

QString ZrBCGChartController::GetXTitle()
{
    return QStringLiteral("min");
}

QString ZrBCGChartController::GetYTitle()
{
    return QStringLiteral("mv");
}

ZrBCGChartPane::ZrBCGChartPane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

int ZrBCGChartPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    // The controller is optional and must be set before this call to be initialised here.
    if (m_pController)
        m_pController->InitChart();
    return 1;
}
