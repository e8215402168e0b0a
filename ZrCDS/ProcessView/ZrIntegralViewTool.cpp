/*
 * Places a grid pane where a placeholder widget stands, and keeps at most one event listener
 * registered on a chromatogram.
 */
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"

#include <QWidget>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Report/CEditReportPane.h"

namespace integralview {

void CreatePaneOver(CEditReportPane& pane, CEditReportController* controller, QWidget* placeholder)
{
    pane.SetController(controller);
    // The placeholder's geometry is relative to its parent, so the pane needs that same parent to
    // land in the same spot.
    pane.CreatePaneWnd(placeholder->geometry(), placeholder->parentWidget());
    pane.setGeometry(placeholder->geometry());
    placeholder->hide();
}

void OpCmdListening::Start(IC_Chromatogram* chrom, std::function<void(ZrEvent*)> callback,
                           const std::string& listenerId)
{
    // Comes before the null test, so Start with a null chromatogram still ends the earlier
    // listening.
    Stop();
    if (chrom == nullptr)
        return;
    m_pChrom = chrom;
    m_pListener = new ZrEventListener();
    m_pListener->m_listenerId = listenerId;
    m_pListener->m_callback = std::move(callback);
    chrom->GetEventDispatcher().AddEventListener(m_pListener);
}

void OpCmdListening::Stop()
{
    if (m_pListener == nullptr)
        return;
    // Unregistered before it is deleted, so the dispatcher keeps no dangling pointer. The
    // chromatogram must therefore outlive the listening.
    m_pChrom->GetEventDispatcher().EraseEventListener(m_pListener);
    delete m_pListener;
    m_pListener = nullptr;
    m_pChrom = nullptr;
}

}  // namespace integralview
