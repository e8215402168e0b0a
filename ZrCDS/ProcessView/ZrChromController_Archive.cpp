/*
 * Fills the archive viewer's rows from the archive sequence manager and offers overlaying from
 * their menu. Clear and Reload bracket a new reading of the archive and both drop the open
 * chromatogram, while OnSync refreshes the rows and opens it again.
 */
#include "ZrCDS/ProcessView/ZrChromController_Archive.h"

#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

ZrChromController_Archive::ZrChromController_Archive()
{
    // Archived chromatograms are opened one after another as they are.
    m_bRefuseUnsaved = false;
}

bool ZrChromController_Archive::FillReport()
{
    AddSeqRows(IC_SeqMgr_Archival::GetInstance().GetSeqs());
    return true;
}

bool ZrChromController_Archive::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (m_pReport == nullptr || m_pReport->HitTest(point) == nullptr)
        return false;
    if (ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_VIEW))
        AppendMenuItem(menu, QStringLiteral("谱图叠加"), [this](CXTPReportRow* r) { return BatchOverLap(r); });
    return true;
}

void ZrChromController_Archive::Clear()
{
    // Done ahead of the null check, so nothing stays open even when there is no grid to empty.
    ForgetOpenChrom();
    if (m_pReport == nullptr)
        return;
    m_pReport->ResetContent();
    m_pReport->Populate();
}

void ZrChromController_Archive::Reload()
{
    ForgetOpenChrom();
    ReFreshReport();
}

void ZrChromController_Archive::OnSync()
{
    ReFreshReport();
    if (GetOpenChrom() != nullptr)
        OpenChrom(GetOpenChrom());
}
