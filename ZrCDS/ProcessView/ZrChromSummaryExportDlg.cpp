/*
 * Lets the user tick chromatograms and compounds, shows the resulting output table and prints that
 * table to a PDF. The two list controllers fill their grids with ticked rows that carry the object
 * they stand for; a change of ticks calls m_onChanged, which refreshes the output table. OnOK
 * checks that both lists have a choice and asks for a path, and Export copies the output table
 * into a ZrSummaryGrid, writes the report to a temporary file and then publishes it. The lists
 * must exist before the output controller, which is handed the dialog to work from.
 */
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/ProcessView/ZrSummaryExportReportController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"

namespace {

// The new column takes the current column count as its index, so columns appear from left to right
// in the order of the calls.
CXTPReportColumn* AddListColumn(CEditReport* grid, const QString& caption, bool editable)
{
    auto* col = new CXTPReportColumn(grid->GetColumns()->GetCount(), caption, 80, true, -1, true, true);
    grid->AddColumn(col);
    col->SetEditable(editable);
    col->SetAllowDrag(false);
    return col;
}

CXTPReportRecordItem* CheckedName(const QString& name)
{
    auto* item = new CXTPReportRecordItemText(name);
    item->HasCheckbox(true);
    item->SetChecked(true);
    // The name column is added as editable, but its cells are not, so the names cannot be typed
    // over.
    item->SetEditable(false);
    return item;
}

}  // namespace

// ---- the two lists

bool ZrExportListController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_ALL, QStringLiteral("全选"), [this] { CheckRows(true); })->SetBeginGroup(true);
    bar.AddCustumButton(ID_INVERT, QStringLiteral("反选"), [this] { CheckRows(false); })->SetBeginGroup(true);
    return true;
}

void ZrExportListController::CheckRows(bool all)
{
    if (m_pReport == nullptr)
        return;
    CXTPReportRecords* rows = m_pReport->GetRecords();
    // With all true each box ends up ticked; with all false a ticked box is cleared and a clear
    // one ticked. m_onChanged is called after the loop, so the output table is refreshed for the
    // finished choice and not for a half-changed one.
    for (int i = 0; i < rows->GetCount(); ++i)
        if (CXTPReportRecordItem* item = rows->GetAt(i)->GetItem(0))
            item->SetChecked(all || !item->IsChecked());
    m_pReport->RedrawControl();
    if (m_onChanged)
        m_onChanged();
}

void ZrExportListController::OnReportCheckItem(NMHDR*)
{
    if (m_onChanged)
        m_onChanged();
}

bool ZrChromSummaryExportReportController::InitReport()
{
    CEditReportController::InitReport();
    if (m_pReport == nullptr)
        return false;
    AddListColumn(m_pReport, QStringLiteral("谱图名称"), true);
    AddListColumn(m_pReport, QStringLiteral("时间"), false);
    return true;
}

bool ZrChromSummaryExportReportController::FillReport()
{
    if (m_pChrom == nullptr || m_pReport == nullptr)
        return false;
    std::vector<IC_Chromatogram*> chroms;
    // The list is taken by sequence GUID, so it offers the chromatograms of the whole sequence,
    // not just the one the dialog was opened for.
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, m_pChrom->GetSeqGuid());
    for (IC_Chromatogram* chrom : chroms) {
        auto* row = new CChromSummaryExportRecord(chrom);
        row->SetReportController(this);
        row->AddItem(CheckedName(QString::fromStdString(chrom->m_name)));
        row->AddItem(new CXTPReportRecordItemText(QString::fromStdWString(chrom->GetStartTimeStrW())))
            ->SetEditable(false);
        m_pReport->AddRecord(row);
    }
    return true;
}

std::vector<IC_Chromatogram*> ZrChromSummaryExportReportController::GetCheckedChroms() const
{
    std::vector<IC_Chromatogram*> out;
    for (CChromSummaryExportRecord* row : Checked<CChromSummaryExportRecord>())
        out.push_back(row->m_pChrom);
    return out;
}

bool ZrCompoundExportReportController::InitReport()
{
    CEditReportController::InitReport();
    if (m_pReport == nullptr)
        return false;
    AddListColumn(m_pReport, QStringLiteral("化合物名称"), true);
    return true;
}

bool ZrCompoundExportReportController::FillReport()
{
    if (m_pChrom == nullptr || m_pReport == nullptr)
        return false;
    // Without a calibration GUID the manager is not asked. No calibration leaves the list empty,
    // and OnOK then does nothing because no compound is ticked.
    IC_CalibrateData* cal = m_pChrom->GetCalibrateGuid().empty()
                                ? nullptr
                                : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_pChrom->GetCalibrateGuid());
    if (cal == nullptr)
        return false;
    // Held while the compounds are walked, so another thread that takes the same lock cannot
    // change the list during the loop.
    std::lock_guard lock(cal->GetLock());
    for (ZrCompoundInfo* compound : cal->GetCompunds()) {
        auto* row = new CCompoundExportRecord(compound);
        row->SetReportController(this);
        row->AddItem(CheckedName(QString::fromStdString(compound->m_name)));
        m_pReport->AddRecord(row);
    }
    return true;
}

std::vector<ZrCompoundInfo*> ZrCompoundExportReportController::GetCheckedCompounds() const
{
    std::vector<ZrCompoundInfo*> out;
    for (CCompoundExportRecord* row : Checked<CCompoundExportRecord>())
        out.push_back(row->m_pCompound);
    return out;
}

// ---- the dialog

ZrChromSummaryExportDlg::ZrChromSummaryExportDlg(IC_Chromatogram* chrom, ZrChromSummaryReportController* summary)
    : ZrDialog(102), m_pChrom(chrom), m_pSummary(summary)
{
    setWindowTitle(QStringLiteral("汇总导出pdf"));
    resize(DluSize(537, 290));
    Place(new QLabel(QStringLiteral("谱图列表"), this), -1, QRect(7, 7, 60, 8));
    Place(new QLabel(QStringLiteral("化合物"), this), -1, QRect(7, 161, 40, 8));
    m_pMerge = new QCheckBox(QStringLiteral("合并导出"), this);
    Place(m_pMerge, 5008, QRect(110, 160, 60, 10));
    Place(new QLabel(QStringLiteral("输出表"), this), -1, QRect(183, 7, 60, 8));
    connect(AddButton(IDOK, QStringLiteral("导出pdf"), QRect(480, 269, 50, 14), true), &QPushButton::clicked,
            this, [this] { OnOK(); });
    connect(m_pMerge, &QCheckBox::clicked, this, [this] { OnBnClickedCheckMerge(); });
    // The default chooser; it returns an empty string when the user cancels, which OnOK takes as
    // no export.
    m_choosePath = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("PDF文件(*.pdf)"));
    };
}

ZrChromSummaryExportDlg::~ZrChromSummaryExportDlg()
{
    // The controllers are declared after the panes and so are destroyed before them. Detaching
    // them here keeps the panes from holding pointers to deleted controllers while they are torn
    // down.
    m_chromPane.SetController(nullptr);
    m_compoundPane.SetController(nullptr);
    m_outputPane.SetController(nullptr);
}

BOOL ZrChromSummaryExportDlg::OnInitDialog()
{
    // Set before the output controller exists, so that GetCheckSummary already answers true when
    // the table is first built. setChecked does not emit clicked, so OnBnClickedCheckMerge does
    // not run here.
    m_pMerge->setChecked(true);
    m_pChroms = std::make_unique<ZrChromSummaryExportReportController>(m_pChrom);
    m_chromPane.SetController(m_pChroms.get());
    m_chromPane.CreatePaneWnd(DluRect(7, 19, 169, 133), this);
    m_pCompounds = std::make_unique<ZrCompoundExportReportController>(m_pChrom);
    m_compoundPane.SetController(m_pCompounds.get());
    m_compoundPane.CreatePaneWnd(DluRect(7, 173, 169, 83), this);
    m_pOutput = std::make_unique<ZrSummaryExportReportController>(this);
    m_outputPane.SetController(m_pOutput.get());
    m_outputPane.CreatePaneWnd(DluRect(183, 19, 347, 246), this);
    // Connected last because the callback uses m_pOutput without a null check; a tick reported
    // earlier would find no output table.
    const auto refresh = [this] { m_pOutput->ReFreshReport(); };
    m_pChroms->m_onChanged = refresh;
    m_pCompounds->m_onChanged = refresh;
    return TRUE;
}

bool ZrChromSummaryExportDlg::GetCheckSummary() const
{
    return m_pMerge->isChecked();
}

void ZrChromSummaryExportDlg::OnBnClickedCheckMerge()
{
    if (!m_pOutput)
        return;
    // Switching between merged and separate output discards the user columns before the table is
    // rebuilt.
    m_pOutput->ClearUserColumns();
    m_pOutput->ReFreshReport();
}

// Appends to grid, so the caller must pass a fresh one; without an output table it stays as it
// was.
void ZrChromSummaryExportDlg::GetGrid(ZrSummaryGrid& grid)
{
    CEditReport* table = m_pOutput ? m_pOutput->GetEditReport() : nullptr;
    if (table == nullptr)
        return;
    CXTPReportColumns* columns = table->GetColumns();
    for (int c = 0; c < columns->GetCount(); ++c) {
        CXTPReportColumn* column = columns->GetAt(c);
        grid.captions.push_back(column->GetCaption().toStdString());
        // The first column with this caption wins. ZrSummaryExportColumn columns are passed over,
        // so one of them with the same caption is not mistaken for the name column.
        if (grid.nameColumn < 0 && dynamic_cast<ZrSummaryExportColumn*>(column) == nullptr &&
            column->GetCaption() == QStringLiteral("谱图名称"))
            grid.nameColumn = c;
    }
    CXTPReportRecords* rows = table->GetRecords();
    for (int r = 0; r < rows->GetCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < rows->GetAt(r)->GetItemCount(); ++c)
            cells.push_back(rows->GetAt(r)->GetItem(c)->GetCaption(columns->GetAt(c)).toStdString());
        grid.records.push_back(std::move(cells));
    }
    for (ZrCompoundInfo* compound : m_pOutput->GetCompounds())
        grid.groups.push_back(compound->m_name);
}

void ZrChromSummaryExportDlg::OnOK()
{
    // An empty choice in either list ends the command without a message, before a path is asked
    // for.
    if (!m_pCompounds || m_pCompounds->GetCheckedCompounds().empty())
        return;
    if (m_pChroms->GetCheckedChroms().empty())
        return;
    IC_Seq* seq = m_pChrom != nullptr ? m_pChrom->GetSeq() : nullptr;
    const QString proposed =
        seq != nullptr ? QString::fromStdString(seq->m_name) + QStringLiteral(".pdf") : QStringLiteral("未命名.pdf");
    QString path = m_choosePath ? m_choosePath(proposed) : QString();
    if (path.isEmpty())
        return;
    // Only a missing suffix is filled in: "run" becomes "run.pdf", while "run.v2" counts as having
    // the suffix "v2" and stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    Export(path.toStdString());
}

bool ZrChromSummaryExportDlg::Export(const std::string& path)
{
    ZrSummaryGrid grid;
    GetGrid(grid);
    ZrPrintPdfChromSummary report(m_pChrom, &grid, int(m_pChroms->GetCheckedChroms().size()), GetCheckSummary());
    // The temporary file is named after the sequence, so repeated exports of one sequence use the
    // same file; without a sequence GUID the name is "temp".
    std::string name = m_pChrom != nullptr && !m_pChrom->GetSeqGuid().empty() ? m_pChrom->GetSeqGuid() : "temp";
    ZrPrintPdf::LegitimateFileName(name, 4);
    const std::string temp = ZrPrintPdf::GetTempFolder() + "/" + name + ".pdf";
    // A report left from an earlier export must never pass for this one.
    std::error_code ec;
    const bool folder = ZrPrintPdf::EnsureTempFolder();
    if (folder)
        std::filesystem::remove(temp, ec);
    // The order matters: the PDF is made only if the folder exists and removing the old file gave
    // no error; a file that was not there is no error. file_size returns a huge value on failure,
    // so its result counts only together with the second check of ec.
    const bool written = folder && !ec && report.CreatePdf(temp) &&
                         std::filesystem::file_size(temp, ec) > 0 && !ec;
    if (!written) {
        REPORTLOG(WARNING) << "summary report " << temp << " could not be written";
        ZrMessageBox(this, QStringLiteral("导出失败"));
        return false;
    }
    // The chosen path is first touched here, once a non-empty PDF exists, so a failed report
    // leaves a file already at that path alone.
    if (!ZrPrintPdf::PublishFile(temp, path, true)) {
        REPORTLOG(WARNING) << "summary report not copied to " << path << ": " << std::strerror(errno);
        ZrMessageBox(this, QStringLiteral("导出失败，文件正在被占用"));
        return false;
    }
    ZrMessageBox(this, QStringLiteral("导出成功"));
    return true;
}
