/*
 * Offers the chromatograms of one sequence in a read-only three-column grid and hands back the one
 * picked. The controller fetches them from the manager by sequence guid and adds a row for each;
 * the row keeps the chromatogram's pointer, so the focused row is the dialog's answer. A
 * double-click on a row ends the dialog with IDOK. GetSelChrom reads the focus from m_controller,
 * a member of the dialog, so callers must ask before the dialog object is destroyed.
 */
#include "ZrCDS/ProcessView/IC_SelBaseLineChromDlg.h"

#include <QResizeEvent>
#include <vector>

#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"

namespace {

// A type outside these four cases gives a null QString, which leaves the cell blank.
QString SampleTypeText(SampleType type)
{
    switch (type) {
    case SAMPLE_UNKNOWN: return QStringLiteral("未知样品");
    case SAMPLE_STD: return QStringLiteral("标准样品");
    case SAMPLE_BASELINE: return QStringLiteral("基线");
    case SAMPLE_BLANK: return QStringLiteral("空白");
    }
    return QString();
}

}  // namespace

ZrSelBaseLineChromRecord::ZrSelBaseLineChromRecord(IC_Chromatogram* chrom) : m_pChrom(chrom)
{
    // The items go in the order of the captions in InitReport: name, sample type, start time.
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(chrom->m_name)));
    AddItem(new CXTPReportRecordItemText(SampleTypeText(chrom->GetSampleType())));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(chrom->GetStartTimeStrW())));
}

bool ZrSelBaseLineChromController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"谱图名称", "样品类型", "创建时间"};
    for (int i = 0; i < 3; ++i)
        if (CXTPReportColumn* col =
                CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0)))
            col->SetAllowDrag(false);
    m_pReport->AllowEdit(false);
    return true;
}

bool ZrSelBaseLineChromController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, m_seqGuid);
    for (IC_Chromatogram* chrom : chroms)
        m_pReport->AddRecord(new ZrSelBaseLineChromRecord(chrom));
    return true;
}

void ZrSelBaseLineChromController::OnLButtonDblClk(UINT, QPoint point)
{
    // A double-click beside the rows hits nothing and must not close the dialog.
    if (m_pReport && m_pReport->HitTest(point) && m_onDblClk)
        m_onDblClk();
}

IC_SelBaseLineChromDlg::IC_SelBaseLineChromDlg(const std::string& seqGuid, QWidget* parent)
    : ZrDialog(124, parent), m_controller(seqGuid)
{
    setWindowTitle(QStringLiteral("选择谱图"));
    resize(ZrDialog::DluSize(300, 180));
    m_controller.m_onDblClk = [this] { EndDialog(IDOK); };
}

BOOL IC_SelBaseLineChromDlg::OnInitDialog()
{
    m_pane.SetController(&m_controller);
    m_pane.CreatePaneWnd(rect(), this);
    return TRUE;
}

void IC_SelBaseLineChromDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    m_pane.setGeometry(rect());
}

IC_Chromatogram* IC_SelBaseLineChromDlg::GetSelChrom()
{
    // Without a focused row the cast yields null, so a caller has to check the result even after
    // IDOK.
    auto* record = dynamic_cast<ZrSelBaseLineChromRecord*>(m_controller.GetFocusRecord());
    return record ? record->m_pChrom : nullptr;
}
