/*
 * Shows the archive's chromatogram list above a chart of the selected one, with both controllers
 * held as members. A selection goes from the list controller through m_cbSelect to UpdateChrom and
 * on to the chart. Until CreatePaneWnd has finished, Resize and UpdateChrom do nothing. Clear and
 * Reload empty the chart as well as renewing the list.
 */
#include "ZrCDS/ProcessView/ZrChromPane_Archive.h"

#include <QResizeEvent>

namespace {
// The chart's height: 9/16 of the pane's width.
int ChartHeight(int width)
{
    // Whole-number division rounds down: a width of 640 gives 360, a width of 100 gives 56.
    return width * 9 / 16;
}
}

ZrChromPane_Archive::ZrChromPane_Archive() : CPaneWnd(QStringLiteral("PaneWnd"))
{
    m_chartController.m_bTitleVisible = false;
    m_chartController.m_bLegendVisible = false;
    m_chartController.m_bAxisTitleVisible = false;
    m_controller.m_cbSelect = [this](IC_Chromatogram* chrom) { UpdateChrom(chrom); };
}

ZrChromPane_Archive::~ZrChromPane_Archive()
{
    // The panes go before their controllers, and the list controller
    // forgets the grid that goes with its pane.
    m_listPane.SetController(nullptr);
    m_controller.SetReport(nullptr);
    m_chartPane.SetController(nullptr);
}

int ZrChromPane_Archive::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    const int w = width();
    const int h = height();
    const int chart = ChartHeight(w);
    m_listPane.SetController(&m_controller);
    m_listPane.CreatePaneWnd(QRect(0, 0, w, h - chart), this);
    m_chartPane.SetController(&m_chartController);
    m_chartPane.CreatePaneWnd(QRect(0, h - chart, w, chart), this);
    m_bCreated = true;
    // Resize events during creation were dropped because m_bCreated was still false, so the layout
    // is applied once here.
    Resize(w, h);
    return 1;
}

void ZrChromPane_Archive::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}

void ZrChromPane_Archive::Resize(int cx, int cy)
{
    if (!m_bCreated)
        return;
    const int chart = ChartHeight(cx);
    m_listPane.setGeometry(0, 0, cx, cy - chart);
    m_chartPane.setGeometry(0, cy - chart, cx, chart);
}

void ZrChromPane_Archive::SetCBChoose(std::function<void(IC_Chromatogram*)> func)
{
    m_controller.m_cbChoose = std::move(func);
}

void ZrChromPane_Archive::SetCBDblClk(std::function<void(IC_Chromatogram*)> func)
{
    m_controller.m_cbDblClk = std::move(func);
}

void ZrChromPane_Archive::SetCBBatchOverLap(std::function<void(std::vector<IC_Chromatogram*>&)> func)
{
    m_controller.m_cbOverLap = std::move(func);
}

void ZrChromPane_Archive::OpenChrom(IC_Chromatogram* chrom)
{
    m_controller.OpenChrom(chrom);
    if (m_bCreated)
        UpdateChrom(chrom);
}

void ZrChromPane_Archive::UpdateChrom(IC_Chromatogram* chrom)
{
    if (m_bCreated)
        m_chartController.UpdateChrom(chrom);
}

void ZrChromPane_Archive::Clear()
{
    // The chart lets go of its chromatogram before the list is emptied, so it does not go on
    // showing one that the coming read may replace.
    UpdateChrom(nullptr);
    m_controller.Clear();
}

void ZrChromPane_Archive::Reload()
{
    UpdateChrom(nullptr);
    m_controller.Reload();
}
