// The main frame's calibration and report commands: calibration methods in
// the calibration window, print templates, and the print window of one
// chromatogram.
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"

#include <QMdiArea>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateOpenDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateRTDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Runs the calibration and report commands of the main frame by id. OnCalibCmd claims an id by its
// range, asks IsCalibCmdEnabled whether the user has the right, then runs the command itself or
// through a handler. Handlers work on the active window, which GetActiveCalibrateDoc and
// GetActivePrintView look up anew at each call. The two handlers that replace the calibration
// first pass IsCalibrateModified. The report handlers share one floating template window,
// m_pTemplateRT, which is told when a report with another template is opened or another template
// is selected.
bool Can(ZrModuleType module, ZrRoleRightType right)
{
    return ZrUserRight::IsCanOperate(module, right);
}

// Choosing or changing the report's template changes the stored
// chromatogram or template.
bool CanChangeReportTemplate()
{
    // Either right alone is enough, so 1733, 1736 and 1737 stay enabled for a user who may change
    // chromatograms but not templates.
    return Can(MODULE_PRINT_TEMPLATE, RIGHT_MODIFY) || Can(MODULE_CHROM, RIGHT_MODIFY);
}

}  // namespace

CZrChromCalculateDoc* CMainFrame::GetActiveCalibrateDoc() const
{
    // The cast gives null for a document of another class, so callers see null both without
    // documents and with another kind of window active.
    return m_pDocs ? qobject_cast<CZrChromCalculateDoc*>(m_pDocs->GetActiveDoc()) : nullptr;
}

CZrChromPrintView* CMainFrame::GetActivePrintView() const
{
    auto* frame = m_pMdiClient ? qobject_cast<CChildFrame*>(m_pMdiClient->currentSubWindow()) : nullptr;
    auto* view = frame ? qobject_cast<CZrChromPrintView*>(frame->widget()) : nullptr;
    // A print view without a document counts as none, so callers can use GetDocument() without
    // testing it.
    return view && view->GetDocument() ? view : nullptr;
}

bool CMainFrame::IsCalibCmdEnabled(int id) const
{
    // Only rights are looked at, not the open windows: 1709 stays enabled without a calibration
    // window, and OnCalibCmd then does nothing.
    switch (id) {
    case 1706:
        return Can(MODULE_CALIBRATE, RIGHT_ADD);
    case 1708:
        return Can(MODULE_CALIBRATE, RIGHT_VIEW);
    case 1709:
    case 1710:
        return Can(MODULE_CALIBRATE, RIGHT_MODIFY);
    case 1711:
    case 1738:
    case 1739:
        return Can(MODULE_PRINT, RIGHT_EXECUTE);
    case 1730:
        return Can(MODULE_PRINT_TEMPLATE, RIGHT_ADD);
    case 1731:
        return Can(MODULE_PRINT_TEMPLATE, RIGHT_VIEW);
    case 1732:
        return Can(MODULE_PRINT_TEMPLATE, RIGHT_MODIFY);
    case 1733:
    case 1736:
    case 1737:
        return CanChangeReportTemplate();
    case 1735:
        return Can(MODULE_CHROM, RIGHT_VIEW);
    default:
        // An id not listed needs no right. If it lies in the ranges of OnCalibCmd, it ends in the
        // default branch there and nothing happens.
        return true;
    }
}

bool CMainFrame::OnCalibCmd(int id)
{
    // The result says whether the id belongs here, not whether anything ran.
    if (!((id >= ID_CALIB_FIRST && id <= ID_CALIB_LAST) || (id >= ID_REPORT_FIRST && id <= ID_REPORT_LAST)))
        return false;
    // A command refused for want of a right is still used up, so the caller gets true.
    if (!IsCalibCmdEnabled(id))
        return true;
    switch (id) {
    case 1706:
        OnCalibrateNew();
        break;
    case 1708:
        OnCalibrateOpen();
        break;
    case 1709:
    case 1710:
        // Both commands make the same calculation call; the flag is true for 1710 and false for
        // 1709.
        if (CZrChromCalculateDoc* doc = GetActiveCalibrateDoc())
            doc->Calc(id == 1710);
        break;
    case 1711:
        if (CZrChromCalculateDoc* doc = GetActiveCalibrateDoc())
            doc->ExportPdf();
        break;
    case 1730: {
        // A named object in the braces of the case, so it lasts until EditTemplate has returned.
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        ZrPrintTemplateNew_Dlg::EditTemplate(nullptr, OPEN_NEW, this);
        break;
    }
    case 1731: {
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        ZrPrintTemplateOpenDlg dlg(OPEN_VIEW, this);
        dlg.DoModal();
        break;
    }
    case 1732:
        OnTemplateModify();
        break;
    case 1733:
        OnTemplateSelect();
        break;
    case 1735: {
        std::vector<IC_Chromatogram*> chosen;
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        if (!IC_ChromChooseDlg::GetChroms(chosen, {}) || chosen.empty())
            break;
        // Each chosen chromatogram in a print window of its own, in the
        // chooser's order; the first one's in front.
        CZrChromPrintDoc* first = PrintChrom(chosen.front());
        // Starts at 1 because PrintChrom has opened the first. With three chosen, 1 and 2 are
        // opened here, without selecting the tab or telling the floating template window again.
        for (size_t i = 1; i < chosen.size(); ++i) {
            chosen[i]->InitData();
            m_pDocs->GetPrintTemplate()->OpenDocumentFile(chosen[i]);
        }
        if (first != nullptr && chosen.size() > 1)
            m_pDocs->ActivateDoc(first);
        break;
    }
    case 1736:
        OnTemplateCurrent();
        break;
    case 1737:
        OnTemplateHeader();
        break;
    case 1738:
    case 1739:
        if (CZrChromPrintView* view = GetActivePrintView()) {
            // The cast is unchecked: it holds only while print views are given no other class of
            // document.
            auto* doc = static_cast<CZrChromPrintDoc*>(view->GetDocument());
            if (id == 1738)
                doc->ExportPdf();
            else
                doc->Print();
        }
        break;
    default:
        break;
    }
    return true;
}

bool CMainFrame::IsCalibrateModified()
{
    // Looks at the active window only. A changed calibration in a window behind passes this test
    // and is dealt with by SaveCalibrateModified.
    CZrChromCalculateDoc* doc = GetActiveCalibrateDoc();
    if (doc == nullptr || !doc->IsModified())
        return false;
    ZrMessageBox(this, QStringLiteral("当前校准方法已修改，请先保存"));
    return true;
}

void CMainFrame::OnCalibrateNew()
{
    if (IsCalibrateModified())
        return;
    std::vector<IC_Chromatogram*> chosen;
    {
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        // The return value is not used; an empty list is what ends the command below.
        IC_ChromChooseDlg::GetChroms(chosen, {});
    }
    // A changed calibration in a window behind is kept or discarded before
    // the new one is made to take its place.
    if (chosen.empty() || !m_pDocs->SaveCalibrateModified())
        return;
    // Made only after the choice and the question about unsaved changes, so stopping at either
    // leaves no new calibration behind.
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->ChromGuid = chosen.front()->m_guid;
    m_pDocs->ShowCalibrate(cal);
}

void CMainFrame::OnCalibrateOpen()
{
    if (IsCalibrateModified())
        return;
    IC_CalibrateData* cal = nullptr;
    {
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        IC_CalibrateChromDlg dlg;
        if (dlg.DoModal() != IDOK)
            return;
        // Read while the dialog still exists; the pointer is declared outside the block because it
        // is used after the dialog is gone.
        cal = dlg.GetSelCalibrateData();
    }
    if (cal == nullptr)
        return;
    cal->Init();
    m_pDocs->ShowCalibrate(cal);
}

CZrChromPrintDoc* CMainFrame::PrintChrom(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return nullptr;
    // The details are loaded before the document opens, and before the template is asked for
    // below.
    chrom->InitData();
    CZrChromPrintDoc* doc = m_pDocs->PrintChrom(chrom);
    SelectRibbonTab(ID_TAB_REPORT);
    if (m_pTemplateRT)
        m_pTemplateRT->TemplateSelChanged(chrom->GetPrintTemplate());
    return doc;
}

void CMainFrame::OnTemplateModify()
{
    ResourceChange resources(QStringLiteral("ZrCDS.dll"));
    ZrPrintTemplateOpenDlg dlg(OPEN_MODIFY, this);
    dlg.SetSavedFunc([this](const std::string& guid) {
        // Matched by guid, so saving some other template does not refresh the floating window.
        if (m_pTemplateRT && m_pTemplateRT->GetTemplate() && m_pTemplateRT->GetTemplate()->m_guid == guid)
            m_pTemplateRT->Refresh();
        // Looked up when the function runs, not captured, so the refresh goes to the print window
        // active at that moment.
        CZrChromPrintView* view = GetActivePrintView();
        IC_Chromatogram* chrom = view ? static_cast<CZrChromPrintDoc*>(view->GetDocument())->GetChrom() : nullptr;
        ZrPrintTemplate* t = chrom ? chrom->GetPrintTemplate() : nullptr;
        // A template found here implies a view, since it was reached through one; that is why view
        // needs no test of its own.
        if (t && t->m_guid == guid)
            view->RefreshFromTemplate();
    });
    dlg.DoModal();
}

void CMainFrame::OnTemplateSelect()
{
    CZrChromPrintView* view = GetActivePrintView();
    // Asked before the dialog, so the user does not pick a template that no report could take.
    if (view == nullptr) {
        ZrMessageBox(this, QStringLiteral("请先打开谱图"));
        return;
    }
    ZrPrintTemplate* t = nullptr;
    {
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        ZrPrintTemplateOpenDlg dlg(OPEN_READONLY, this);
        if (dlg.DoModal() != IDOK)
            return;
        t = dlg.GetSelTemplate();
    }
    static_cast<CZrChromPrintDoc*>(view->GetDocument())->SelectTemplate(t);
    if (m_pTemplateRT && t)
        m_pTemplateRT->TemplateSelChanged(t);
}

void CMainFrame::OnTemplateCurrent()
{
    CZrChromPrintView* view = GetActivePrintView();
    if (view == nullptr) {
        ZrMessageBox(this, QStringLiteral("请先打开谱图"));
        return;
    }
    // Built once and used again. The QPointer turns null when the window is deleted, and the next
    // call then builds a new one.
    if (m_pTemplateRT == nullptr) {
        auto* doc = static_cast<CZrChromPrintDoc*>(view->GetDocument());
        ResourceChange resources(QStringLiteral("ZrCDS.dll"));
        m_pTemplateRT = new ZrPrintTemplateRTDlg(doc->GetChrom()->GetPrintTemplate());
        // The print window open at the time of the change takes the template.
        m_pTemplateRT->SetTemplateChangedFunc([this](ZrPrintTemplate* t) {
            if (CZrChromPrintView* open = GetActivePrintView())
                static_cast<CZrChromPrintDoc*>(open->GetDocument())->SelectTemplate(t);
        });
        m_pTemplateRT->CreateWnd(this);
        // A child is moved in its parent's coordinates, so the view's corner is mapped to the
        // frame: a corner 250 right and 180 down gives (250, 180). Done only on creation, so a
        // window the user has moved stays there.
        const QPoint corner = view->mapTo(this, QPoint(0, 0));
        m_pTemplateRT->move(corner);
    }
    m_pTemplateRT->show();
    // A window that was already open may lie behind its siblings, and show() alone would not bring
    // it up.
    m_pTemplateRT->raise();
}

void CMainFrame::OnTemplateHeader()
{
    CZrChromPrintView* view = GetActivePrintView();
    if (view == nullptr) {
        ZrMessageBox(this, QStringLiteral("请先打开谱图"));
        return;
    }
    IC_Chromatogram* chrom = static_cast<CZrChromPrintDoc*>(view->GetDocument())->GetChrom();
    ZrPrintTemplate* t = chrom ? chrom->GetPrintTemplate() : nullptr;
    // Covers a report without a chromatogram as well as a chromatogram without a template.
    if (t == nullptr) {
        ZrMessageBox(this, QStringLiteral("未发现打印模板"));
        return;
    }
    ResourceChange resources(QStringLiteral("ZrCDS.dll"));
    ZrPrintTemplateHeaderRTDlg dlg(t, this);
    dlg.DoModal();
}

ZrPrintTemplateRTDlg* CMainFrame::GetTemplateRTDlg() const
{
    // Null before the first opening and again after the window has been deleted.
    return m_pTemplateRT;
}
