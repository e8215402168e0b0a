/*
 * Joins a chart pane to a controller that the subclass makes; the pane becomes part of the view in
 * OnInitialUpdate, and resizing leaves it alone until then.
 */
#include "OrvelLab/ZrFrameDoc/CZrChartView.h"

#include <QResizeEvent>

#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

CZrChartView::CZrChartView(CZrICDoc* doc) : CZrView(doc) {}

CZrChartView::~CZrChartView()
{
    // Members are destroyed in reverse order, so the controller goes before the pane and the pane
    // must let go of it here.
    m_pane.SetController(nullptr);
}

void CZrChartView::RemoveAll()
{
    if (m_pController)
        m_pController->RemoveAll();
}

void CZrChartView::OnInitialUpdate()
{
    CZrView::OnInitialUpdate();
    // Called here and not in the constructor, where a virtual call would not reach the subclass.
    CreateController();
    m_pane.SetController(m_pController.get());
    m_pane.CreatePaneWnd(rect().adjusted(2, 2, 0, 0), this);
}

void CZrChartView::FullScaleRange()
{
    auto* chart = dynamic_cast<ZrProcessChartController*>(m_pController.get());
    IC_Chromatogram* chrom = chart ? chart->GetChrom() : nullptr;
    if (chrom == nullptr)
        return;
    chart->SetFullScreenY();
    // Refused, the chromatogram keeps its range: nothing changed to record.
    if (chart->IsRangeY() || chart->IsRangeX())
        return;
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, "谱图‘" + chrom->m_name + "’满屏量程",
                                                     "", "", "");
}

void CZrChartView::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    if (m_pane.parentWidget() == this)
        m_pane.resize(e->size());
}
