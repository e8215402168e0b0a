/*
 * Shows one row per chromatogram of a sequence, loaded in the background. FillReport records a
 * request with a new generation, TakeLoadRequest hands it to the loader, and AddSummaryRecord
 * turns each delivered chromatogram into a row, dropping rows of superseded loads. The request
 * fields are shared under m_requestLock. The chromatogram manager's list generation shows whether
 * delivered pointers may still be used; if the list was read again, the grid is emptied and loaded
 * anew. Column flags steer both the grid and the copied text.
 */
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"

#include <QHeaderView>
#include <QTimer>

#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tool/ZrClipBoardTool.h"

namespace {

// Grid columns before the catalogue: name and sample type.
constexpr int kLeadColumns = 2;
// Rows arriving within this time are shown by one rebuild of the grid.
constexpr int kPopulateDelayMs = 100;

// The generation of a new load, unique among every table's loads (never 0).
unsigned NextLoadGeneration()
{
    // Shared by all tables, so a row from one table's load cannot match another's generation. The
    // counter wraps to 0 after the largest unsigned value and the loop then moves on to 1, because
    // AddSummaryRecord takes 0 as a row tied to no load.
    static std::atomic<unsigned> last{0};
    unsigned next = ++last;
    while (next == 0)
        next = ++last;
    return next;
}

}  // namespace

ZrChromSummaryReportController::ZrChromSummaryReportController(IC_Chromatogram* chrom)
    : m_pChrom(chrom), m_timerOwner(std::make_unique<QObject>())
{
    m_loadState.exchange(Initial);
    SetChecks();
    m_summaryName = GetSummaryPeakName();
    m_hWnd = ZrProjectMgr::GetInstance().GetMainWnd();
    // Started last: the thread is given this object, so the state and the other fields must be set
    // before it can read them.
    m_pThread = std::make_unique<ZrSummaryThread>(this);
    m_pThread->ReStart();
}

ZrChromSummaryReportController::~ZrChromSummaryReportController()
{
    // The loader reads this object: it goes before anything else does.
    m_loadState.exchange(Stopping);
    // With the state at Stopping, TakeLoadRequest finds no request, so no further load begins
    // while the thread is being stopped.
    m_pThread->Stop();
    m_pThread.reset();
}

bool ZrChromSummaryReportController::TakeLoadRequest(std::string& seqGuid, unsigned& generation)
{
    std::lock_guard lock(m_requestLock);
    // The exchange succeeds only from Requested, so one request is taken once. The lock, also held
    // by FillReport, makes the GUID and the generation come from the same request. On false the
    // output arguments are left untouched.
    int32_t requested = Requested;
    if (!m_loadState.compare_exchange_strong(requested, Loading))
        return false;
    seqGuid = m_requestSeq;
    generation = m_generation;
    return true;
}

void ZrChromSummaryReportController::SetLoadList(unsigned generation, unsigned listGeneration)
{
    std::lock_guard lock(m_requestLock);
    // A report from a superseded load is ignored: if load 7 reports after FillReport has issued 8,
    // m_loadList keeps its value.
    if (generation == m_generation)
        m_loadList = listGeneration;
}

std::vector<CRecordItemInfo> ZrChromSummaryReportController::GetColItemInfo(bool twoLine)
{
    return summarycols::Catalogue(m_pChrom, m_summaryName, m_checks, twoLine);
}

bool ZrChromSummaryReportController::InitReport()
{
    CEditReportController::InitReport();
    if (m_pReport == nullptr)
        return false;
    summarycols::AddLeadColumns(m_pReport);
    for (const CRecordItemInfo& info : GetColItemInfo(false))
        if (CXTPReportColumn* col = CreateOneCol(m_pReport->GetColumns()->GetCount(), info))
            col->SetAllowDrag(false);
    // The captions are shown by the separate header table. Its columns and these are matched by
    // index, which is why dragging is turned off.
    m_pReport->header()->hide();
    return true;
}

bool ZrChromSummaryReportController::FillReport()
{
    // A new generation with every request: rows of an earlier load that
    // are still on their way are told apart and dropped.
    std::lock_guard lock(m_requestLock);
    m_generation = NextLoadGeneration();
    // A call made before the last request was taken overwrites it, so only the newest is loaded. A
    // call during a load sets the state back to Requested, so that another load can be taken.
    m_requestSeq = m_pChrom != nullptr ? m_pChrom->GetSeqGuid() : std::string();
    m_loadState.exchange(Requested);
    return true;
}

void ZrChromSummaryReportController::ReFreshReport()
{
    // The timer itself is not cancelled; with the flag cleared it finds nothing to do when it
    // fires.
    m_populatePending = false;
    CEditReportController::ReFreshReport();
}

void ZrChromSummaryReportController::AddSummaryRecord(IC_Chromatogram* chrom, LPARAM position)
{
    const unsigned generation = SummaryRecordGeneration(position);
    if (m_pReport == nullptr || chrom == nullptr || (generation != 0 && generation != m_generation))
        return;
    // The load took chrom from the list under a hold that may have ended:
    // it is alive while the list was not read again since, and this hold
    // keeps it so while the row is made.
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const IC_ChromatogramMgr::Hold hold(mgr);
    // chrom must not be dereferenced before this check. Rows of generation 0 belong to no load and
    // skip it.
    if (generation != 0 && LoadListGeneration() != mgr->GetListGeneration()) {
        LoadRowsAnew(mgr);
        return;
    }
    auto* record = new ZrChromSummaryRecord(chrom);
    record->SetReportController(this);
    // Must come before the cells are made: GetFieldText reads this result, and without one the
    // cells show ND.
    record->SetPeakResult(summarycols::PeakResult(chrom, m_summaryName));
    record->AddItem(new CXTPReportRecordItemText(QString::fromStdString(chrom->m_name)));
    record->AddItem(new CXTPReportRecordItemText(summarycols::SampleTypeText(chrom->GetSampleType())));
    const std::vector<CRecordItemInfo> infos = GetColItemInfo(false);
    for (size_t i = 0; i < infos.size(); ++i) {
        if (infos[i].m_strKind == QStringLiteral("Number"))
            record->AddItem(summarycols::NumberCell(record->GetFieldText(infos[i].m_strColName), int(i)));
        else
            record->AddItemObj(infos[i]);
    }
    for (int i = 0; i < record->GetItemCount(); ++i)
        record->GetItem(i)->SetEditable(false);
    m_pReport->AddRecord(record);
    // A reload on another thread while the row was made: chrom goes when
    // the hold ends.
    if (generation != 0 && LoadListGeneration() != mgr->GetListGeneration()) {
        // This also removes the row just added.
        LoadRowsAnew(mgr);
        return;
    }
    // Position 2 shows the collected rows at once and moves the focus; other positions wait for
    // the shared timer. Clearing the flag spares a second rebuild when that timer fires.
    if (SummaryRecordPosition(position) == 2) {
        m_populatePending = false;
        m_pReport->Populate();
        FocusCurrentChrom();
    } else {
        PopulateLater();
    }
}

unsigned ZrChromSummaryReportController::LoadListGeneration()
{
    // The lock ends with this call. It must not be held on return, because the caller may go on to
    // FillReport, which takes it again.
    std::lock_guard lock(m_requestLock);
    return m_loadList;
}

void ZrChromSummaryReportController::LoadRowsAnew(IC_ChromatogramMgr* mgr)
{
    // The rows shown and those on their way may name freed chromatograms.
    m_populatePending = false;
    m_pReport->ResetContent();
    // The table's own chromatogram is one the reload kept (a run's), or
    // its window is on its way out and asks for nothing.
    if (mgr->FindChrom(m_pChrom))
        FillReport();
    // Shows the emptied grid until new rows arrive. FillReport reads m_pChrom, so it runs only
    // after the manager has found that pointer. Its new generation makes AddSummaryRecord drop
    // rows still coming from the old load.
    m_pReport->Populate();
}

void ZrChromSummaryReportController::PopulateLater()
{
    if (m_populatePending)
        return;
    m_populatePending = true;
    // m_timerOwner is the context object: when it is destroyed with the controller, Qt drops the
    // call, so the lambda cannot run on a deleted object. If a refresh at 50 ms is followed by a
    // row at 60 ms, the first timer shows that row at 100 ms and the one due at 160 ms does
    // nothing.
    QTimer::singleShot(kPopulateDelayMs, m_timerOwner.get(), [this] {
        if (!m_populatePending || m_pReport == nullptr)
            return;
        m_populatePending = false;
        m_pReport->Populate();
    });
}

void ZrChromSummaryReportController::FocusCurrentChrom()
{
    // Works on rows, so Populate must have run first. If several rows show the current
    // chromatogram the last one gets the focus; if none does, the focus stays.
    CXTPReportRows* rows = m_pReport->GetRows();
    CXTPReportRow* last = nullptr;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* record = dynamic_cast<ZrChromSummaryRecord*>(rows->GetAt(i)->GetRecord());
        if (record != nullptr && record->GetChrom() == m_pChrom)
            last = rows->GetAt(i);
    }
    if (last == nullptr)
        return;
    m_pReport->SetFocusedRow(last);
    m_pReport->scrollTo(m_pReport->IndexOf(last, 0));
}

bool ZrChromSummaryReportController::CreateRClickMenus(QMenu& menu, QPoint)
{
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"),
                   [this](CXTPReportRow* row) { return RClickCopy(row); });
    return true;
}

QString ZrChromSummaryReportController::GetCopyText()
{
    if (m_pReport == nullptr)
        return QString();
    const std::vector<CRecordItemInfo> infos = GetColItemInfo(false);
    const QString name = QString::fromStdString(m_summaryName);
    // Each cell is written with a tab after it; the last tab is removed before the line break.
    auto endLine = [](QString& text) {
        text.chop(1);
        text += QStringLiteral("\r\n");
    };
    QString text = QStringLiteral("汇总表信息\r\n");
    text += QStringLiteral("谱图名称\t类型\t");
    for (const CRecordItemInfo& info : infos)
        if (info.m_bVisible)
            text += info.m_strCaption + '\t';
    endLine(text);
    text += QStringLiteral("\t\t");
    for (const CRecordItemInfo& info : infos)
        if (info.m_bVisible)
            text += name + '\t';
    endLine(text);
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int r = 0; r < records->GetCount(); ++r) {
        CXTPReportRecord* record = records->GetAt(r);
        for (int i = 0; i < record->GetItemCount(); ++i) {
            // Items 0 and 1, name and type, give a negative entry and are copied whatever the
            // flags say. Item 5 is entry 3 and is copied only if that entry is visible, which
            // keeps the cells under their captions.
            const int entry = i - kLeadColumns;
            if (entry >= 0 && (entry >= int(infos.size()) || !infos[entry].m_bVisible))
                continue;
            text += record->GetItem(i)->GetCaption(m_pReport->GetColumns()->GetAt(i)) + '\t';
        }
        endLine(text);
    }
    return text;
}

bool ZrChromSummaryReportController::RClickCopy(CXTPReportRow*)
{
    // The clicked row does not matter: the whole table is copied.
    if (m_pChrom == nullptr)
        return false;
    ZrClipBoardTool(nullptr).SetClipBoardData_String(GetCopyText());
    return true;
}

bool ZrChromSummaryReportController::SetColVisible(int pos, CXTPReportColumn*)
{
    const int entry = pos + 1;
    if (entry < 0 || entry >= summarycols::kColumns)
        return true;
    if (CXTPReportColumn* col = m_pReport != nullptr ? m_pReport->GetColumns()->GetAt(pos + 3) : nullptr) {
        col->SetVisible(!col->IsVisible());
        m_pReport->UpdateColumnVisibility();
    }
    // GetCopyText takes visibility from these flags and not from the grid, so both must change
    // together. The choice is not stored here; the header table's SetColVisible does that.
    m_checks[entry] = !m_checks[entry];
    return true;
}

void ZrChromSummaryReportController::SummaryExport()
{
    // Declared before the dialog, so it stays in effect until the dialog has been destroyed.
    ResourceChange scope(QStringLiteral("ZrCDS.dll"));
    ZrChromSummaryExportDlg dlg(m_pChrom, this);
    dlg.DoModal();
}

void ZrChromSummaryReportController::UpdateChrom(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    // Set before the refresh, since the columns and the peak result of each row are made with this
    // name.
    m_summaryName = GetSummaryPeakName();
    ReFreshReport();
}

void ZrChromSummaryReportController::UpdateChromPeak(std::string name)
{
    m_summaryName = std::move(name);
    ReFreshReport();
}

void ZrChromSummaryReportController::SetChecks()
{
    m_checks = summarycols::ReadFlags();
}

std::string ZrChromSummaryReportController::GetHeaders()
{
    return summarycols::FlagsText(m_checks);
}

void ZrChromSummaryReportController::SaveHeaders(std::string headers)
{
    summarycols::SaveHeaders(headers, m_checks);
}

void ZrChromSummaryReportController::ResizeColumnWidth(int index, int width)
{
    // An index for which the grid has no column is ignored.
    if (CXTPReportColumn* col = m_pReport != nullptr ? m_pReport->GetColumns()->GetAt(index) : nullptr) {
        col->SetWidth(width);
        m_pReport->AdjustColumnWidths();
    }
}

std::string ZrChromSummaryReportController::GetSummaryPeakName()
{
    return summarycols::SummaryPeakName(m_pChrom);
}

ZrChromSummaryRecord::ZrChromSummaryRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}

// Defined here, where ZrPeakResult is a complete type, as unique_ptr needs in order to delete it.
ZrChromSummaryRecord::~ZrChromSummaryRecord() = default;

void ZrChromSummaryRecord::SetPeakResult(std::unique_ptr<ZrPeakResult> result)
{
    m_pResult = std::move(result);
}

QString ZrChromSummaryRecord::GetFieldText(const QString& key)
{
    // A chromatogram without a result for the summary peak shows ND for whichever field is asked.
    if (!m_pResult)
        return QStringLiteral("ND");
    return QString::fromStdWString(m_pResult->GetValueText(key.toStdWString()));
}
