/*
 * Shows a calibration's tabs and the curve chart of one compound side by side. CreatePaneWnd
 * builds the tab side first, then the chart; until the tab controller exists, resizing and
 * updating do nothing to the panes. A compound shown in the tabs comes back through
 * CompoundChanged, which points the chart at it and rebuilds the chart. UpdateCalibrate gives both
 * sides another calibration, and CreateImage runs the compounds through the same chart to save
 * their pictures.
 */
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"

#include <QResizeEvent>
#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/Calibration/ui/ZrCurveChartController.h"

CZrCalibrateView::CZrCalibrateView(IC_CalibrateData* data, OpenFlag flag, std::function<void()> onChanged)
    : CPaneWnd(QStringLiteral("PaneWnd")), m_pData(data), m_openFlag(flag), m_onChanged(std::move(onChanged))
{
}

CZrCalibrateView::~CZrCalibrateView()
{
    // Members are destroyed in reverse order, so each controller would go before its pane.
    // Detaching it first keeps the pane from holding a dead pointer.
    m_tabPane.SetController(nullptr);
    m_pTabController.reset();
    m_chartPane.SetController(nullptr);
    m_pChartController.reset();
}

int CZrCalibrateView::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    m_pTabController = std::make_unique<ZrCalibrateTabController>(m_openFlag, m_pData, m_onChanged);
    m_pTabController->m_onCompoundShown = [this](double rt) { CompoundChanged(rt); };
    m_tabPane.SetController(m_pTabController.get());
    m_tabPane.CreatePaneWnd(rect, this);
    // If this selection already reports a compound, CompoundChanged returns early, because the
    // chart controller is created below.
    m_pTabController->SetCurSel(0);

    m_pChartController = std::make_unique<ZrCurveChartController>(FirstCompound(m_pData), m_pData);
    m_chartPane.SetController(m_pChartController.get());
    m_chartPane.CreatePaneWnd(rect, this);
    Resize(width(), height());
    return 1;
}

ZrCompoundInfo* CZrCalibrateView::FirstCompound(IC_CalibrateData* data)
{
    if (data == nullptr)
        return nullptr;
    const std::vector<ZrCompoundInfo*> compounds = data->CopyCompounds();
    return compounds.empty() ? nullptr : compounds.front();
}

double CZrCalibrateView::ChartWidth(int cx, int cy)
{
    // The chart is cy / 0.618 wide, but at most half the pane. At 1000 x 200 it gets 323.6; at
    // 1000 x 400 the 647.2 is cut to 500.
    return std::min(cy / 0.618, static_cast<double>(cx / 2));
}

void CZrCalibrateView::Resize(int cx, int cy)
{
    if (!m_pTabController)
        return;
    const double c = ChartWidth(cx, cy);
    m_tabPane.setGeometry(0, 0, static_cast<int>(cx - c), cy);
    m_chartPane.setGeometry(static_cast<int>(cx - c), 0, static_cast<int>(c), cy);
}

void CZrCalibrateView::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}

void CZrCalibrateView::UpdateCalibrate(IC_CalibrateData* data)
{
    // Set first, so that a CompoundChanged call during the tab update looks in the new
    // calibration.
    m_pData = data;
    if (!m_pTabController)
        return;
    m_pChartController->SetCalibrateData(data);
    m_pTabController->UpdateCalibrateData(data);
    // Comes after the tab update, so the chart ends on the first compound whatever the tabs
    // reported meanwhile.
    m_pChartController->SetCompound(FirstCompound(data));
    m_pChartController->RemoveAllReCreate();
}

void CZrCalibrateView::CompoundChanged(double rt)
{
    ZrCompoundInfo* compound = m_pData ? m_pData->GetCompoundQuality(rt) : nullptr;
    if (!compound || !m_pChartController)
        return;
    m_pChartController->SetCompound(compound);
    m_pChartController->RemoveAllReCreate();
}

void CZrCalibrateView::CreateImage()
{
    if (!m_pData || !m_pChartController)
        return;
    // A copy: the run-end thread may quantify with the calibration meanwhile.
    for (ZrCompoundInfo* c : m_pData->CopyCompounds()) {
        m_pChartController->SetCompound(c);
        m_pChartController->RemoveAllReCreate();
        const std::string path = m_pData->GetTempJpgPath(c);
        // An empty path skips the picture of this compound and the loop goes on.
        if (!path.empty())
            m_chartPane.ToImg(path);
    }
}
