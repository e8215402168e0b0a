/*
 * Builds the tabs of a sequence view and hands them a new sequence when the view is reused.
 * InitTab must run first, since it creates the pages that DoUpdate and GetPage work on.
 */
#include "ZrCDS/ProjectView/ZrSeqTabController.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/ZrSeqBase_Dlg.h"
#include "ZrUI/Tab/ZrTabControl.h"

ZrSeqTabController::ZrSeqTabController(IC_Seq* seq, OpenFlag flag) : ZrOpenTabController(seq, flag)
{
    SetTabPosition(static_cast<XTPTabPosition>(2));
}

void ZrSeqTabController::InitTab()
{
    ZrOpenTabController::InitTab();
    auto* seq = static_cast<IC_Seq*>(m_pObj);
    ZrSeqBase_Dlg* pages[] = {
        new ZrSeqChromMed_Dlg(seq, m_flag, m_pTabCtrl),
        new ZrSeqIntegral_Dlg(seq, m_flag, m_pTabCtrl),
        new ZrSeqCalibrate_Dlg(seq, m_flag, m_pTabCtrl),
        new ZrSeqReportTemplate_Dlg(seq, m_flag, m_pTabCtrl),
    };
    // Paired with pages by index, so both arrays must keep the same order and length.
    const ZrProjectItem titles[] = {PROJECT_CHROM_MED, PROJECT_INTEGRAL, PROJECT_CALIBRATE, PROJECT_PRINT_TEMPLATE};
    for (int i = 0; i < 4; ++i) {
        pages[i]->CreateWnd(m_pTabCtrl);
        AddPage(QString::fromStdWString(ZrProject::GetTitle(titles[i])), pages[i]);
    }
}

// obj must be an IC_Seq, as the cast is unchecked. A page already destroyed reads as null through
// its QPointer and is skipped.
void ZrSeqTabController::DoUpdate(IC_Object* obj)
{
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (auto* p = qobject_cast<ZrSeqBase_Dlg*>(page.data())) {
            p->SetSeq(static_cast<IC_Seq*>(obj));
            p->Flush();
        }
}

ZrSeqBase_Dlg* ZrSeqTabController::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_subPages.size()))
        return nullptr;
    return qobject_cast<ZrSeqBase_Dlg*>(m_subPages[index].data());
}
