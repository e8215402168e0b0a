/*
 * Lets the user pick chromatograms in three dialogs. The first shows the current project's
 * chromatograms under their sequences with a checkbox for each and returns the ticked ones; the
 * second builds on it with an overlay switch and an upper limit on the number ticked; the third
 * lists the chromatograms of one task and takes the one that is double-clicked. In the first two,
 * the static GetChroms runs the dialog modally and collects the result after OK, while the dialog
 * and its grid still exist. The controllers report a double click through callbacks that the
 * dialogs set before the grid is created.
 */
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

namespace {

// The choosers' template size and its grid, in dialog units.
constexpr QSize kTemplate(567, 322);
constexpr QRect kGrid(7, 7, 553, 285);

}  // namespace

// Keeps GUIDs instead of pointers, so FillReport can tick a chromatogram by identity even if the
// manager hands out another object for it. Null entries are skipped.
ZrAllChromReportController2::ZrAllChromReportController2(
    const std::vector<IC_Chromatogram*>& preselected)
{
    for (IC_Chromatogram* chrom : preselected)
        if (chrom != nullptr)
            m_preselected.push_back(chrom->m_guid);
}

bool ZrAllChromReportController2::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("谱图名称"), QStringLiteral("创建时间"),
                                QStringLiteral("最后修改时间")};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    return true;
}

// Appends one entry per sequence, including sequences without chromatograms. False means that no
// project is current; a project without sequences gives true and adds nothing.
bool ZrAllChromReportController2::GetProjectChroms(std::vector<ZrSeqChroms>& out)
{
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project == nullptr)
        return false;
    std::vector<IC_Seq*> seqs;
    project->GetSeqs(seqs);   // the newest (highest row id) first
    for (IC_Seq* seq : seqs) {
        // The entry is added first and its vector filled in place, which avoids copying the list.
        // The reference from back() is used at once and not kept, as the next emplace_back may
        // move the entries.
        out.emplace_back(seq, std::vector<IC_Chromatogram*>());
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(out.back().second, seq->m_guid);
    }
    return true;
}

// The name goes into the first cell and the rest stay empty, so that a sequence row has as many
// cells as the grid has columns.
void ZrAllChromReportController2::FillSeqRow(CEditRecord* row, const QString& name, int cells)
{
    for (int i = 0; i < cells; ++i) {
        auto* item = new CXTPReportRecordItemText(i == 0 ? name : QString());
        item->SetEditable(false);
        row->AddItem(item);
    }
}

// Builds a tree of two levels: sequence rows at the top, chromatogram rows as their children. Only
// the sequence rows are added to the report itself, and Populate runs once after the last of them.
bool ZrAllChromReportController2::FillReport()
{
    std::vector<ZrSeqChroms> seqs;
    if (!GetProjectChroms(seqs))
        return false;
    for (const auto& [seq, chroms] : seqs) {
        auto* seqRow = new ZrSeqRecord2(seq->m_guid);
        seqRow->SetReportController(this);
        FillSeqRow(seqRow, QString::fromStdString(seq->m_name), 3);
        for (IC_Chromatogram* chrom : chroms) {
            auto* row = new ZrAllChromRecord2(chrom);
            row->SetReportController(this);
            // The checkbox must stay on the first item: CheckedRecords and the double click both
            // reach it with GetItem(0).
            auto* name = new CXTPReportRecordItemText(QString::fromStdString(chrom->m_name));
            name->SetEditable(false);
            name->HasCheckbox(true);
            name->SetChecked(std::find(m_preselected.begin(), m_preselected.end(), chrom->m_guid)
                             != m_preselected.end());
            row->AddItem(name);
            for (const std::wstring& text : {chrom->GetStartTimeStrW(), chrom->GetLastModifyTimeStrW()}) {
                auto* item = new CXTPReportRecordItemText(QString::fromStdWString(text));
                item->SetEditable(false);
                row->AddItem(item);
            }
            seqRow->GetChilds()->Add(row);
        }
        m_pReport->AddRecord(seqRow);
    }
    m_pReport->Populate();
    return true;
}

void ZrAllChromReportController2::OnLButtonDblClk(UINT, QPoint)
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    if (row == nullptr)
        return;
    // A double click on a sequence only folds or unfolds it and chooses nothing.
    if (dynamic_cast<ZrSeqRecord2*>(row->GetRecord())) {
        const QModelIndex index = m_pReport->IndexOf(row, 0);
        m_pReport->setExpanded(index, !m_pReport->isExpanded(index));
        return;
    }
    // Ticks the row and then confirms, and earlier ticks still count: with A and B ticked, a
    // double click on C chooses A, B and C. The tick has to come before the callback, because
    // confirming collects the ticked rows.
    if (auto* rec = dynamic_cast<ZrAllChromRecord2*>(row->GetRecord())) {
        rec->GetItem(0)->SetChecked(true);
        m_pReport->RedrawControl();
        if (m_onDblClk)
            m_onDblClk();
    }
}

// Walks the records, not the visible rows, so ticks inside a folded sequence are found as well.
// The result follows the order of the grid: sequence by sequence, then row by row.
std::vector<ZrAllChromRecord2*> ZrAllChromReportController2::CheckedRecords() const
{
    std::vector<ZrAllChromRecord2*> out;
    CXTPReportRecords* seqs = m_pReport->GetRecords();
    for (int s = 0; s < seqs->GetCount(); ++s) {
        CXTPReportRecord* seq = seqs->GetAt(s);
        if (!seq->HasChildren())
            continue;
        CXTPReportRecords* rows = seq->GetChilds();
        for (int r = 0; r < rows->GetCount(); ++r)
            if (auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(r));
                rec != nullptr && rec->GetItem(0)->IsChecked())
                out.push_back(rec);
    }
    return out;
}

// InitData runs only for the ticked chromatograms, and before the caller gets them. They are
// appended, so what out already holds stays.
void ZrAllChromReportController2::GetChooseChroms(std::vector<IC_Chromatogram*>& out)
{
    for (ZrAllChromRecord2* rec : CheckedRecords()) {
        rec->m_pChrom->InitData();
        out.push_back(rec->m_pChrom);
    }
}

IC_ChromChooseDlg::IC_ChromChooseDlg(const std::vector<IC_Chromatogram*>& preselected)
    : ZrDialog(374), m_pController(new ZrAllChromReportController2(preselected))
{
    setWindowTitle(QStringLiteral("选择谱图"));
    resize(DluSize(kTemplate.width(), kTemplate.height()));
    auto* place = new QListWidget(this);
    Place(place, 1059, kGrid);
    place->hide();
    // Created here but hidden; the overlay variant of this dialog finds it by its id and shows it.
    m_overlay = new QCheckBox(QStringLiteral("多谱图叠加"), this);
    Place(m_overlay, 1109, QRect(7, 302, 80, 10));
    m_overlay->hide();
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(510, 300, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

IC_ChromChooseDlg::~IC_ChromChooseDlg()
{
    delete m_pController;
}

// Cancelling returns false and leaves chosen untouched. The ticks live in the dialog's grid, so
// they must be read before dlg goes out of scope.
bool IC_ChromChooseDlg::GetChroms(std::vector<IC_Chromatogram*>& chosen,
                                  const std::vector<IC_Chromatogram*>& preselected)
{
    IC_ChromChooseDlg dlg(preselected);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.GetChooseChroms(chosen);
    return true;
}

void IC_ChromChooseDlg::GetChooseChroms(std::vector<IC_Chromatogram*>& out)
{
    m_pController->GetChooseChroms(out);
}

BOOL IC_ChromChooseDlg::OnInitDialog()
{
    // Set before the pane is created, so the callback is in place when the first double click can
    // arrive.
    m_pController->m_onDblClk = [this] { OnOK(); };
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(GetDlgItem(1059)->geometry(), this);
    Layout();
    return TRUE;
}

void IC_ChromChooseDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void IC_ChromChooseDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // the overlay box and 确定 stay under it.
    GrowWithWindow(&m_pane, kGrid, kTemplate, {m_overlay, m_btnOk}, m_belowShift);
}

// With nothing ticked the dialog stays open after the message, so IDOK implies at least one
// chromatogram.
void IC_ChromChooseDlg::OnOK()
{
    if (m_pController->CheckedRecords().empty()) {
        ZrMessageBox(QStringLiteral("请至少选择一个谱图"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}

namespace {
// The message in OnOK spells out the number 50, so the two must be changed together.
constexpr int kMaxOverlay = 50;
}

IC_ChromProcessChooseDlg::IC_ChromProcessChooseDlg(const std::vector<IC_Chromatogram*>& preselected,
                                                   bool& overlay)
    : IC_ChromChooseDlg(preselected), m_bOverlay(overlay)
{
    // The base constructor has already made the box, so it can be connected here. It listens to
    // clicked, which setChecked does not emit; toggled would flip m_bOverlay when OnInitDialog
    // sets the box.
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(1109)))
        connect(box, &QCheckBox::clicked, this, [this] { OnClickMulti(); });
}

bool IC_ChromProcessChooseDlg::GetChroms(std::vector<IC_Chromatogram*>& chosen,
                                         const std::vector<IC_Chromatogram*>& preselected, bool& overlay)
{
    IC_ChromProcessChooseDlg dlg(preselected, overlay);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.GetChooseChroms(chosen);
    return true;
}

BOOL IC_ChromProcessChooseDlg::OnInitDialog()
{
    IC_ChromChooseDlg::OnInitDialog();
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(1109))) {
        box->setChecked(m_bOverlay);
        box->show();
    }
    return TRUE;
}

// Flips the flag instead of reading the box. The two agree because OnInitDialog sets the box from
// the flag: starting at false, one click gives true and a second gives false.
void IC_ChromProcessChooseDlg::OnClickMulti()
{
    m_bOverlay = !m_bOverlay;
}

void IC_ChromProcessChooseDlg::OnOK()
{
    // 0 is refused, 1 to 50 pass and 51 is refused. The limit applies whether or not the overlay
    // box is ticked.
    const size_t checked = GetController()->CheckedRecords().size();
    if (checked == 0) {
        ZrMessageBox(QStringLiteral("请至少选择一个谱图"), MB_OK);
        return;
    }
    if (checked > kMaxOverlay) {
        ZrMessageBox(QStringLiteral("谱图叠加最多选择50个谱图"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}

bool ZrTaskChromReportController::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("谱图名称"), QStringLiteral("创建时间"),
                                QStringLiteral("最后修改时间")};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    return true;
}

// A flat list without checkboxes, since a double click is the choice. The three texts follow the
// column order of InitReport; without a task nothing is filled and the answer is false.
bool ZrTaskChromReportController::FillReport()
{
    if (m_pTask == nullptr)
        return false;
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsByTask(chroms, m_pTask->m_guid);
    for (IC_Chromatogram* chrom : chroms) {
        auto* row = new ZrTaskChromRecord(chrom);
        row->SetReportController(this);
        row->SetEditable(false);
        for (const QString& text : {QString::fromStdString(chrom->m_name),
                                    QString::fromStdWString(chrom->GetStartTimeStrW()),
                                    QString::fromStdWString(chrom->GetLastModifyTimeStrW())})
            row->AddItem(new CXTPReportRecordItemText(text))->SetEditable(false);
        m_pReport->AddRecord(row);
    }
    return true;
}

// Does nothing when no row has the focus or no callback is set.
void ZrTaskChromReportController::OnLButtonDblClk(UINT, QPoint)
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    auto* rec = row ? dynamic_cast<ZrTaskChromRecord*>(row->GetRecord()) : nullptr;
    if (rec != nullptr && m_onChrom)
        m_onChrom(rec->m_pChrom);
}

IC_TaskChooseChromDlg::IC_TaskChooseChromDlg(IC_Task* task, QWidget* parent)
    : ZrDialog(5038, parent), m_pTask(task)
{
    setWindowTitle(QStringLiteral("选择打开的谱图"));
    resize(DluSize(360, 200));
}

// The pane member is destroyed after this body, so it gives up the controller before the
// controller is deleted.
IC_TaskChooseChromDlg::~IC_TaskChooseChromDlg()
{
    m_pane.SetController(nullptr);
    delete m_pController;
}

BOOL IC_TaskChooseChromDlg::OnInitDialog()
{
    m_pController = new ZrTaskChromReportController(m_pTask);
    m_pController->m_onChrom = [this](IC_Chromatogram* chrom) { OpenChrom(chrom); };
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(rect(), this);
    return TRUE;
}

void IC_TaskChooseChromDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    // A resize can arrive before OnInitDialog has made the controller and the pane's window; there
    // is nothing to fit then.
    if (m_pController != nullptr)
        m_pane.setGeometry(rect());
}

void IC_TaskChooseChromDlg::OpenChrom(IC_Chromatogram* chrom)
{
    // Stored before EndDialog, so the choice is in place when the modal call returns to its
    // caller.
    m_pChosen = chrom;
    EndDialog(IDOK);
}
