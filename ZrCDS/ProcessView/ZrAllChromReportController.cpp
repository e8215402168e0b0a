/*
 * Keeps a two-level report in step with the chromatogram manager: sequence records at the top,
 * chromatogram records as their children. QueryAll and Query drop the rows and build them again,
 * from the whole project or from a query's hits; m_pShownQuery remembers which, so that
 * AddNewChroms can merge in new entries on the same terms. The records hold plain pointers and do
 * not own what they show. Menu actions turn the selected rows into a list of chromatograms and
 * pass it to a dialog or to a callback set by the owner. Double click, OpenChrom, OnSync and
 * DeleteChrom share m_pOpenChrom.
 */
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QScrollBar>

#include "ZrCDS/Calibration/ui/IC_Calibrate_BatchWnd.h"
#include "ZrCDS/ProcessView/IC_ChromBatchDlg.h"
#include "ZrCDS/ProcessView/ZrIntegralBatchDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrRenameDlg.h"
#include "ZrCDS/Report/ui/ZrPrintBatchDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Upper limit for BatchSST and BatchOverLap. Their messages spell out the number 50, so the texts
// have to change together with this value.
constexpr int kMaxChroms = 50;

// Reads the bytes as UTF-8, as fromStdString does; toStdString in RanemChrom is the way back.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The record takes the new item in AddItem; the returned pointer is for further settings. Editing
// is switched off per item, besides the same setting on the columns.
CXTPReportRecordItem* AddText(CXTPReportRecord* rec, const QString& text)
{
    CXTPReportRecordItem* item = rec->AddItem(new CXTPReportRecordItemText(text));
    item->SetEditable(false);
    return item;
}

// Writes one entry to the user operation log under the chromatogram module. The two empty
// arguments are passed as they are; the reason is the text the user gave in the reason dialog.
void Record(IC_Chromatogram* chrom, const std::string& content, const std::string& reason)
{
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, content, "", "", reason);
}

// Initialises every chromatogram's details for a dialog that shows them.
void InitAll(std::vector<IC_Chromatogram*>& chroms)
{
    for (IC_Chromatogram* c : chroms)
        c->InitData();
}

} // namespace

// Adds the items in column order, name first and start time second. RanemChrom relies on the name
// being item 0.
ZrAllChromRecord::ZrAllChromRecord(IC_Chromatogram* chrom) : m_pChrom(chrom)
{
    AddText(this, Q(chrom->m_name));
    AddText(this, QString::fromStdWString(chrom->GetStartTimeStrW()));
}

// Builds the sequence row together with its children, so a caller has to add just this one record
// to the report. The chromatograms are read at construction; later ones come in through
// AddNewChroms.
ZrSeqRecord::ZrSeqRecord(IC_Seq* seq, bool fill, const std::vector<IC_Chromatogram*>& chroms)
    : m_pSeq(seq), m_bFill(fill)
{
    AddText(this, Q(seq->m_name));
    // The empty second item keeps the item count equal to the two columns.
    AddText(this, QString());
    std::vector<IC_Chromatogram*> list = chroms;
    if (fill)
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(list, seq->m_guid);
    for (IC_Chromatogram* chrom : list)
        GetChilds()->Add(new ZrAllChromRecord(chrom));
}

// The column indexes 0 and 1 match the order in which the records add their items. Multiple
// selection is needed by the batch actions, which work on the selected rows.
bool ZrAllChromReportController::InitReport()
{
    CEditReportController::InitReport();
    CXTPReportColumn* name = m_pReport->AddColumn(new CXTPReportColumn(0, QStringLiteral("谱图名称"), 80));
    name->SetAllowDrag(false);
    name->SetEditable(false);
    CXTPReportColumn* time = m_pReport->AddColumn(new CXTPReportColumn(1, QStringLiteral("创建时间"), 60));
    time->SetAllowDrag(false);
    time->SetEditable(false);
    time->SetAlignment(DT_CENTER);
    m_pReport->setHeaderHidden(true);
    m_pReport->SetMultipleSelection(true);
    return true;
}

bool ZrAllChromReportController::ProjectSeqs(std::vector<IC_Seq*>& seqs)
{
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project == nullptr)
        return false;
    project->GetSeqs(seqs);   // highest row id first
    return true;
}

// Adds rows without clearing the report, so QueryAll resets the content first. Without a current
// project it returns false and adds nothing.
bool ZrAllChromReportController::FillReport()
{
    std::vector<IC_Seq*> seqs;
    if (!ProjectSeqs(seqs))
        return false;
    // From here on AddNewChroms compares with the whole project and no longer with a query.
    m_pShownQuery = nullptr;
    AddSeqRows(seqs);
    return true;
}

// Works in two passes: first all records are added, then the names are spanned. Spanning needs a
// model index, and a record has a row to take it from only after Populate.
void ZrAllChromReportController::AddSeqRows(const std::vector<IC_Seq*>& seqs)
{
    std::vector<ZrSeqRecord*> rows;
    for (IC_Seq* seq : seqs) {
        auto* row = new ZrSeqRecord(seq, true);
        row->SetReportController(this);
        m_pReport->AddRecord(row);
        rows.push_back(row);
    }
    m_pReport->Populate();
    // A sequence's name spans both columns.
    for (ZrSeqRecord* rec : rows)
        if (CXTPReportRow* row = m_pReport->GetRows()->Find(rec)) {
            const QModelIndex index = m_pReport->IndexOf(row, 0);
            m_pReport->setFirstColumnSpanned(index.row(), index.parent(), true);
        }
}

// Called for an item about to be drawn; sets a bold font for sequence rows and leaves chromatogram
// rows as they are. The font is derived from the report's own, so it follows a change of that
// font.
void ZrAllChromReportController::OnReportGetItemMetrics(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTITEMMETRICS*>(notify);
    if (nm == nullptr || nm->pDrawArgs == nullptr || nm->pDrawArgs->pRow == nullptr)
        return;
    if (IsSeqRecord(nm->pDrawArgs->pRow->GetRecord())) {
        QFont font = m_pReport->font();
        font.setBold(true);
        nm->pItemMetrics->font = font;
        nm->pItemMetrics->bFontSet = true;
    }
}

void ZrAllChromReportController::QueryAll()
{
    if (m_pReport == nullptr)
        return;
    m_pReport->ResetContent();
    FillReport();
    m_pReport->RedrawControl();
}

// Runs the query once over the manager and then splits the hits by sequence. A sequence without
// hits gets no row, whereas the whole project's list shows it even when empty. The first row with
// hits is expanded so that results are visible at once.
void ZrAllChromReportController::Query(ZrChromQueryInfo* info)
{
    std::vector<IC_Seq*> seqs;
    if (m_pReport == nullptr || !ProjectSeqs(seqs))
        return;
    std::vector<IC_Chromatogram*> found;
    IC_ChromatogramMgr::GetInstance()->Query(info, found);
    // Just the pointer is kept, so the object has to stay alive while AddNewChroms may run the
    // query again.
    m_pShownQuery = info;
    m_pReport->ResetContent();
    ZrSeqRecord* first = nullptr;
    for (IC_Seq* seq : seqs) {
        std::vector<IC_Chromatogram*> chroms;
        GetChromsBySep(found, chroms, seq->m_guid);
        if (chroms.empty())
            continue;
        // With fill false the row takes the hits as given; true would make it read the sequence's
        // chromatograms from the manager, past the query.
        auto* row = new ZrSeqRecord(seq, false, chroms);
        row->SetReportController(this);
        m_pReport->AddRecord(row);
        if (first == nullptr)
            first = row;
    }
    m_pReport->Populate();
    if (first != nullptr)
        if (CXTPReportRow* row = m_pReport->GetRows()->Find(first))
            m_pReport->setExpanded(m_pReport->IndexOf(row, 0), true);
    m_pReport->RedrawControl();
}

// A merge that only inserts: a row whose chromatogram is no longer in the fresh list stays where
// it is. Sequences and chromatograms are matched by pointer, not by name or guid.
void ZrAllChromReportController::AddNewChroms()
{
    std::vector<IC_Seq*> seqs;
    if (m_pReport == nullptr || !ProjectSeqs(seqs))
        return;
    std::vector<IC_Chromatogram*> found;
    if (m_pShownQuery != nullptr)
        IC_ChromatogramMgr::GetInstance()->Query(m_pShownQuery, found);
    CXTPReportRecords* top = m_pReport->GetRecords();
    // Linear search that gives the index of the first matching record, or -1. The index, not the
    // record, is needed to work out the next insert position.
    auto childOf = [](CXTPReportRecords* records, auto match) {
        for (int i = 0; i < records->GetCount(); ++i)
            if (match(records->GetAt(i)))
                return i;
        return -1;
    };
    bool added = false;
    // A new row goes right after the row of the one before it in the list's
    // order.
    int seqAt = 0;
    // Example: the list shows S3, S1 and the project now has S3, S2, S1. S3 is found at 0, so
    // seqAt becomes 1; S2 is missing and goes in at 1, seqAt becomes 2; S1 is then found at 2.
    for (IC_Seq* seq : seqs) {
        std::vector<IC_Chromatogram*> chroms;
        if (m_pShownQuery != nullptr)
            GetChromsBySep(found, chroms, seq->m_guid);
        else
            IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        // The cast also guards against top-level records of another type, which never match.
        const int at = childOf(top, [seq](CXTPReportRecord* r) {
            auto* rec = dynamic_cast<ZrSeqRecord*>(r);
            return rec != nullptr && rec->m_pSeq == seq;
        });
        if (at < 0) {
            // Keeps the rule of Query that a sequence without hits has no row.
            if (m_pShownQuery != nullptr && chroms.empty())
                continue;
            // The constructor fills in the children of a new sequence row, so the merge of single
            // chromatograms below is skipped for it.
            auto* row = m_pShownQuery != nullptr ? new ZrSeqRecord(seq, false, chroms) : new ZrSeqRecord(seq, true);
            row->SetReportController(this);
            top->InsertAt(seqAt++, row);
            added = true;
            continue;
        }
        // Taken from the found position and not counted up, so that the next insert follows this
        // row even if rows that are not in the list stand before it.
        seqAt = at + 1;
        CXTPReportRecords* rows = top->GetAt(at)->GetChilds();
        int chromAt = 0;
        // The same scheme one level down. With C2, C1 shown and C3, C2, C1 in the list, C3 goes in
        // at 0, then C2 is found at 1 and C1 at 2, so neither is added twice.
        for (IC_Chromatogram* chrom : chroms) {
            const int shown = childOf(rows, [chrom](CXTPReportRecord* r) {
                auto* rec = dynamic_cast<ZrAllChromRecord*>(r);
                return rec != nullptr && rec->m_pChrom == chrom;
            });
            if (shown >= 0) {
                chromAt = shown + 1;
                continue;
            }
            rows->InsertAt(chromAt++, new ZrAllChromRecord(chrom));
            added = true;
        }
    }
    // With nothing new the view is left untouched, which spares the user a rebuild and the
    // restoring of its state.
    if (added)
        Repopulate();
}

// Saves the view state as record pointers, since records survive Populate while rows and indexes
// do not, then looks up the new row of each record and applies the state to it. Call it after the
// records were changed.
void ZrAllChromReportController::Repopulate()
{
    // The rows are made anew: what the user sees is kept by the records.
    std::vector<CXTPReportRecord*> collapsed;
    CXTPReportRecords* top = m_pReport->GetRecords();
    // Remembers the collapsed rows, not the expanded ones. A sequence just inserted has no row
    // yet, so it is not listed here and keeps the state Populate gives it.
    for (int i = 0; i < top->GetCount(); ++i)
        if (CXTPReportRow* row = m_pReport->GetRows()->Find(top->GetAt(i));
            row != nullptr && !m_pReport->isExpanded(m_pReport->IndexOf(row, 0)))
            collapsed.push_back(top->GetAt(i));
    std::vector<CXTPReportRecord*> selected;
    for (CXTPReportRow* row : m_pReport->GetSelectedRows())
        selected.push_back(row->GetRecord());
    // Has to be read before Populate, which may change the scroll bar.
    const int scrolled = m_pReport->verticalScrollBar()->value();

    // Keeps the focused row without telling the controller.
    m_pReport->Populate();
    for (int i = 0; i < top->GetCount(); ++i) {
        CXTPReportRow* row = m_pReport->GetRows()->Find(top->GetAt(i));
        if (row == nullptr)
            continue;
        const QModelIndex index = m_pReport->IndexOf(row, 0);
        if (std::find(collapsed.begin(), collapsed.end(), top->GetAt(i)) != collapsed.end())
            m_pReport->setExpanded(index, false);
        // Spans are set on model positions and have to be set again for the new rows. Rows made by
        // a query have m_bFill false and stay unspanned, as Query leaves them.
        if (auto* rec = dynamic_cast<ZrSeqRecord*>(top->GetAt(i)); rec != nullptr && rec->m_bFill)
            m_pReport->setFirstColumnSpanned(index.row(), index.parent(), true);
    }
    // The ranges are collected first and applied in one call, so the selection changes once and
    // not row by row. Column 0 is enough, because the Rows flag extends each range to the whole
    // row.
    QItemSelection selection;
    for (CXTPReportRecord* rec : selected)
        if (CXTPReportRow* row = m_pReport->GetRows()->Find(rec))
            selection.select(m_pReport->IndexOf(row, 0), m_pReport->IndexOf(row, 0));
    m_pReport->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The layout has to be done before the scroll position is set: a scroll bar clamps its value
    // to its current range, and a range not yet updated could cut the saved value short.
    m_pReport->doItemsLayout();
    m_pReport->verticalScrollBar()->setValue(scrolled);
    m_pReport->RedrawControl();
}

// Appends the chromatograms of one sequence that are in state 1 and visible, then sorts the whole
// of out, including anything the caller had put in before. AddNewChroms depends on this order
// being the same as in Query to find its insert positions.
void ZrAllChromReportController::GetChromsBySep(const std::vector<IC_Chromatogram*>& found,
                                                std::vector<IC_Chromatogram*>& out, const std::string& seqGuid)
{
    for (IC_Chromatogram* c : found)
        if (c->GetState() == 1 && c->IsVisible() && c->GetSeqGuid() == seqGuid)
            out.push_back(c);
    IC_ChromatogramMgr::SortNewestFirst(out);
}

bool ZrAllChromReportController::IsSeqRecord(CXTPReportRecord* record)
{
    return dynamic_cast<ZrSeqRecord*>(record) != nullptr;
}

bool ZrAllChromReportController::IsChromRecord(CXTPReportRecord* record)
{
    return dynamic_cast<ZrAllChromRecord*>(record) != nullptr;
}

// The button handlers capture this, so the controller has to outlive the tool bar. A read-only
// list passes false as the last argument of both buttons.
bool ZrAllChromReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_SEARCH, QStringLiteral("搜索"), [this] { OnSearch(); }, !m_bReadOnly);
    // OnSync is virtual, so the button runs the override of a derived controller.
    bar.AddCustumButton(ID_SYNC, QStringLiteral("刷新"), [this] { OnSync(); }, !m_bReadOnly);
    return true;
}

void ZrAllChromReportController::OnSearch()
{
    if (m_cbSearch)
        m_cbSearch();
}

// Shows the manager's current query, even if the whole project was shown before. Query replaces
// all rows, so the open chromatogram is looked up again to expand its sequence and focus its row.
void ZrAllChromReportController::OnSync()
{
    Query(IC_ChromatogramMgr::GetInstance()->GetQueryInfo());
    if (m_pOpenChrom != nullptr)
        OpenChrom(m_pOpenChrom);
}

// Returns false without adding entries when the point hits no row. Entries the user has no right
// to are left out, not greyed; batch processing is offered without a check here.
bool ZrAllChromReportController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (m_pReport == nullptr || m_pReport->HitTest(point) == nullptr)
        return false;
    auto may = [](ZrRoleRightType right) { return ZrUserRight::IsCanOperate(MODULE_CHROM, right); };
    AppendMenuItem(menu, QStringLiteral("批处理"), [this](CXTPReportRow* r) { return Batch(r); });
    if (may(RIGHT_MODIFY))
        AppendMenuItem(menu, QStringLiteral("SST"), [this](CXTPReportRow* r) { return BatchSST(r); });
    if (may(RIGHT_VIEW))
        AppendMenuItem(menu, QStringLiteral("谱图叠加"), [this](CXTPReportRow* r) { return BatchOverLap(r); });
    if (may(RIGHT_MODIFY))
        AppendMenuItem(menu, QStringLiteral("修改名称"), [this](CXTPReportRow* r) { return RanemChrom(r); });
    if (may(RIGHT_DELETE))
        AppendMenuItem(menu, QStringLiteral("删除谱图"), [this](CXTPReportRow* r) { return DeleteChrom(r); });
    return true;
}

// Sequence rows in the selection are skipped: selecting one does not stand for the chromatograms
// under it.
std::vector<ZrAllChromRecord*> ZrAllChromReportController::SelectedChromRecords()
{
    std::vector<ZrAllChromRecord*> out;
    if (m_pReport == nullptr)
        return out;
    for (CXTPReportRow* row : m_pReport->GetSelectedRows())
        if (auto* rec = dynamic_cast<ZrAllChromRecord*>(row->GetRecord()))
            out.push_back(rec);
    return out;
}

// Appends the selected chromatograms that can be used. DeleteChrom goes by SelectedChromRecords
// instead, so this filter does not apply to deleting.
void ZrAllChromReportController::GetSelChrom(std::vector<IC_Chromatogram*>& out)
{
    for (ZrAllChromRecord* rec : SelectedChromRecords())
        if (rec->m_pChrom->IsCanUsed())
            out.push_back(rec->m_pChrom);
}

// The argument serves just to rule out -1, no row; the chromatogram comes from the focused record.
// Focusing a sequence row calls nothing.
void ZrAllChromReportController::OnReportSelChanged(int row)
{
    if (row == -1)
        return;
    if (auto* rec = dynamic_cast<ZrAllChromRecord*>(GetFocusRecord()); rec != nullptr && m_cbSelect)
        m_cbSelect(rec->m_pChrom);
}

// On a sequence row it toggles the expansion and ends. On a chromatogram row the view right is
// checked first, then unsaved changes, and only after both is m_pOpenChrom replaced and the owner
// told, so a refusal leaves the open chromatogram as it was.
void ZrAllChromReportController::OnLButtonDblClk(UINT, QPoint)
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    if (row == nullptr)
        return;
    if (IsSeqRecord(row->GetRecord())) {
        const QModelIndex index = m_pReport->IndexOf(row, 0);
        m_pReport->setExpanded(index, !m_pReport->isExpanded(index));
        m_pReport->RedrawControl();
        return;
    }
    auto* rec = dynamic_cast<ZrAllChromRecord*>(row->GetRecord());
    if (rec == nullptr)
        return;
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_VIEW)) {
        ZrMessageBox(QStringLiteral("没有权限进行谱图查看！"), MB_OK);
        return;
    }
    if (m_bRefuseUnsaved && m_pOpenChrom != nullptr && m_pOpenChrom->IsUnsaved()) {
        ZrMessageBox(QStringLiteral("当前谱图未保存！"), MB_OK);
        return;
    }
    m_pOpenChrom = rec->m_pChrom;
    if (m_cbDblClk)
        m_cbDblClk(m_pOpenChrom);
}

// Marks the chromatogram as open and shows it in the list, without calling m_cbDblClk and without
// the checks of a double click. It is remembered as open even if the list has no row for it.
void ZrAllChromReportController::OpenChrom(IC_Chromatogram* chrom)
{
    if (chrom == nullptr || m_pReport == nullptr)
        return;
    m_pOpenChrom = chrom;
    // In archive mode the sequence comes from the archive's manager, otherwise from the project's.
    // The rows are compared with this pointer, so it has to come from the same source as theirs.
    IC_Seq* seq = IC_ChromatogramMgr::bArchive ? IC_SeqMgr_Archival::GetInstance().GetSeq(chrom->GetSeqGuid())
                                               : ZrProjectMgr::GetInstance().GetSeq(chrom->GetSeqGuid());
    ZrSeqRecord* expanded = nullptr;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrSeqRecord*>(records->GetAt(i));
        CXTPReportRow* row = rec ? m_pReport->GetRows()->Find(rec) : nullptr;
        if (row == nullptr)
            continue;
        const bool mine = seq != nullptr && rec->m_pSeq == seq;
        // Expands the chromatogram's sequence and collapses the others. If no sequence was found,
        // mine is false for each row and all of them collapse.
        m_pReport->setExpanded(m_pReport->IndexOf(row, 0), mine);
        if (mine)
            expanded = rec;
    }
    m_pReport->RedrawControl();
    if (expanded == nullptr)
        return;
    CXTPReportRecords* chroms = expanded->GetChilds();
    for (int i = 0; i < chroms->GetCount(); ++i)
        if (auto* rec = dynamic_cast<ZrAllChromRecord*>(chroms->GetAt(i)); rec && rec->m_pChrom == chrom) {
            // The sequence was expanded in the loop above, so the focused row is not hidden under
            // a collapsed one.
            SetFocusRecord(rec);
            m_pReport->RedrawControl();
            return;
        }
}

namespace {

// Shows a batch dialog of the ZrCDS templates over the chromatograms, their
// details loaded first.
template <class Dlg>
void ShowBatchDialog(std::vector<IC_Chromatogram*>& chroms)
{
    InitAll(chroms);
    // Declared before the dialog and therefore destroyed after it, so it covers the dialog's whole
    // life.
    ResourceChange res(QStringLiteral("ZrCDS.dll"));
    Dlg dlg(chroms);
    dlg.DoModal();
}

}  // namespace

// Gives false and opens nothing when no usable chromatogram is selected; the other batch actions
// treat an empty selection the same way, except BatchOverLap, which shows a message.
bool ZrAllChromReportController::Batch(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.empty())
        return false;
    ShowBatchDialog<IC_ChromBatchDlg>(chroms);
    return true;
}

bool ZrAllChromReportController::BatchIngtegral(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.empty())
        return false;
    ShowBatchDialog<ZrIntegralBatchDlg>(chroms);
    return true;
}

bool ZrAllChromReportController::BatchCalibrate(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.empty())
        return false;
    IC_Calibrate_BatchWnd wnd(chroms, nullptr);
    wnd.DoModal();
    return true;
}

bool ZrAllChromReportController::BatchPrint(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.empty())
        return false;
    ShowBatchDialog<ZrPrintBatchDlg>(chroms);
    return true;
}

bool ZrAllChromReportController::BatchSST(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.empty())
        return false;
    // Exactly 50 chromatograms pass, 51 are refused.
    if (chroms.size() > kMaxChroms) {
        ZrMessageBox(QStringLiteral("计算SST最多选择50张谱图"), MB_OK);
        return false;
    }
    if (m_cbSST)
        m_cbSST(chroms);
    return true;
}

// An overlay takes 2 to 50 chromatograms. An empty selection falls under the lower limit and gets
// its message.
bool ZrAllChromReportController::BatchOverLap(CXTPReportRow*)
{
    std::vector<IC_Chromatogram*> chroms;
    GetSelChrom(chroms);
    if (chroms.size() < 2) {
        ZrMessageBox(QStringLiteral("谱图叠加最少选择2张谱图"), MB_OK);
        return false;
    }
    if (chroms.size() > kMaxChroms) {
        ZrMessageBox(QStringLiteral("谱图叠加最多选择50张谱图"), MB_OK);
        return false;
    }
    if (m_cbOverLap)
        m_cbOverLap(chroms);
    return true;
}

// Renames the chromatogram of the given row, whatever else is selected. The steps run in order:
// right, new name, reason, saving, log entry, caption. Cancelling at the name or the reason leaves
// everything unchanged.
bool ZrAllChromReportController::RanemChrom(CXTPReportRow* row)
{
    auto* rec = row ? dynamic_cast<ZrAllChromRecord*>(row->GetRecord()) : nullptr;
    if (rec == nullptr)
        return false;
    IC_Chromatogram* chrom = rec->m_pChrom;
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return false;
    const std::string oldName = chrom->m_name;
    // Declared outside the block because the new name is read after the block has ended.
    ZrRenameDlg dlg;
    {
        ResourceChange res(QStringLiteral("ZrCDS.dll"));
        dlg.m_strOldName = Q(oldName);
        dlg.m_nLimit = 50;
        // The check gives false after showing its own message. It refuses a single quote and a
        // name already present in the same sequence; the comparison is exact, so names differing
        // in case count as different.
        dlg.m_checkFunc = [chrom](QString text) {
            if (text.contains(QLatin1Char('\''))) {
                ZrMessageBox(QStringLiteral("名称不能包含\"'\"字符"), MB_OK);
                return false;
            }
            std::vector<IC_Chromatogram*> same;
            IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(same, chrom->GetSeqGuid());
            const std::string name = text.toStdString();
            if (std::any_of(same.begin(), same.end(), [&](IC_Chromatogram* c) { return c->m_name == name; })) {
                ZrMessageBox(QStringLiteral("名称已存在"), MB_OK);
                return false;
            }
            return true;
        };
        if (dlg.DoModal() != IDOK)
            return false;
    }
    const std::string newName = dlg.m_strNewName.toStdString();
    // An empty or unchanged name ends here, before the user is asked for a reason.
    if (newName.empty() || newName == oldName)
        return false;
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return false;
    if (!chrom->UpdateName(newName)) {
        // Puts the old name back in memory, so that a failed save cannot leave the new one
        // showing.
        chrom->m_name = oldName;
        ZrMessageBox(QStringLiteral("谱图名称保存失败"), MB_OK | MB_ICONERROR);
        return false;
    }
    Record(chrom, "修改名称：谱图‘" + oldName + "’改为‘" + newName + "’", reason);
    // The caption is a copy made when the record was built, so it has to be set as well.
    rec->GetItem(0)->SetCaption(Q(newName));
    m_pReport->RedrawControl();
    return true;
}

// Works on the selection, not on the row passed in. Right, confirmation and reason are asked once
// for all selected chromatograms; a refused one does not stop the rest and is named in a message
// at the end.
bool ZrAllChromReportController::DeleteChrom(CXTPReportRow*)
{
    std::vector<ZrAllChromRecord*> selected = SelectedChromRecords();
    if (selected.empty()) {
        m_pReport->RedrawControl();
        return true;
    }
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_DELETE))
        return false;
    if (ZrMessageBox(nullptr, QStringLiteral("确定要删除吗？"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return false;
    // Every selected chromatogram goes, each with its own record.
    std::vector<std::string> refused;
    // The records were collected beforehand, so removing them from the report does not disturb
    // this loop.
    for (ZrAllChromRecord* rec : selected) {
        IC_Chromatogram* chrom = rec->m_pChrom;
        if (!IC_ChromatogramMgr::GetInstance()->DelChrom(chrom)) {
            refused.push_back(chrom->m_name);
            continue;
        }
        // Clears the open chromatogram once it is deleted, so that OnSync and the check for
        // unsaved changes do not use it again.
        if (chrom == m_pOpenChrom)
            m_pOpenChrom = nullptr;
        Record(chrom, "删除谱图：谱图‘" + chrom->m_name + "’", reason);
        // Removes the chromatogram's record from its sequence. The sequence row stays, even
        // without children.
        if (CXTPReportRecords* owner = rec->GetRecords())
            owner->RemoveRecord(rec);
    }
    // One Populate after the loop brings the rows in line with all removals at once.
    m_pReport->Populate();
    m_pReport->RedrawControl();
    if (!refused.empty()) {
        QString names;
        for (const std::string& n : refused)
            names += QStringLiteral("\n") + Q(n);
        ZrMessageBox(QStringLiteral("以下谱图删除失败：") + names, MB_OK | MB_ICONERROR);
    }
    return true;
}
