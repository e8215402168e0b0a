/*
 * Lets the user give chromatograms a calibration level in a grid of sequences with their
 * chromatograms below them. OnInitDialog groups the compound's present chromatograms by level, and
 * the controller uses that map to fill in the level cells. On OK, Validate reads the cells back
 * into a new map and keeps the dialog open if the choice is incomplete. The caller then fetches
 * the map with GetLevelChroms, whose result tells whether a cell was edited.
 */
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QFont>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

using calibui::Q;

namespace {
// The template's size and its grid, in dialog units.
constexpr QSize kTemplate(567, 322);
// Ends at y = 7 + 285 = 292, which leaves 30 of the 322 units below it for the button row at y =
// 300.
constexpr QRect kGrid(7, 7, 553, 285);

// The numbers are those of GetSampleType; an unlisted one gives an empty cell. Type 3 is the blank
// that Validate refuses above level 1.
QString SampleTypeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("未知样品");
    case 1: return QStringLiteral("标准样品");
    case 2: return QStringLiteral("基线");
    case 3: return QStringLiteral("空白");
    default: return QString();
    }
}
// This text is also a key: Validate finds the level by looking up the cell's caption among the
// column's constraints. The constraints and the cells must therefore both take their text from
// here.
QString LevelText(int level)
{
    return QStringLiteral("等级%1").arg(level);
}
}  // namespace

ZrCalibrateChromController::ZrCalibrateChromController(const std::string& seqGuid, int levelCount,
                                                       const LevelChroms& levels)
    : m_levels(levels), m_nLevelCount(levelCount), m_seqGuid(seqGuid)
{
}

ZrCalibrateChromController::~ZrCalibrateChromController() = default;

bool ZrCalibrateChromController::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("谱图名称"), QStringLiteral("创建时间"),
                                QStringLiteral("最后修改时间"), QStringLiteral("样品类型")};
    for (int i = 0; i < 4; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    CXTPReportColumn* level = CreateComboColumn(4, QStringLiteral("校准等级"), 30);
    level->SetAllowDrag(false);
    // Added in rising order from level 1, because Validate turns a constraint's index back into a
    // level by adding 1.
    for (int i = 1; i <= m_nLevelCount; ++i)
        level->GetEditOptions()->AddConstraint(LevelText(i), static_cast<DWORD_PTR>(i));
    return true;
}

bool ZrCalibrateChromController::FillReport()
{
    std::vector<ZrSeqChroms> seqs;
    if (!ZrAllChromReportController2::GetProjectChroms(seqs))
        return false;
    for (const auto& [seq, chroms] : seqs)
        AddSequence(seq->m_guid, Q(seq->m_name), chroms);
    return true;
}

void ZrCalibrateChromController::AddSequence(const std::string& guid, const QString& name,
                                             const std::vector<IC_Chromatogram*>& chroms)
{
    auto* seq = new ZrCalibrateSeqRecord(guid, name);
    seq->SetReportController(this);
    ZrAllChromReportController2::FillSeqRow(seq, name, 5);
    for (IC_Chromatogram* chrom : chroms) {
        auto* rec = new ZrCalibrateChromRecord(chrom, guid);
        rec->SetReportController(this);
        const QString cells[] = {Q(chrom->m_name), Q(chrom->GetStartTimeStrW()), Q(chrom->GetLastModifyTimeStrW()),
                                 SampleTypeText(chrom->GetSampleType())};
        for (const QString& c : cells) {
            auto* item = new CXTPReportRecordItemText(c);
            item->SetEditable(false);
            rec->AddItem(item);
        }
        QString level;
        // The map is walked from the lowest level up and the first hit wins, so a chromatogram
        // listed under levels 2 and 4 shows level 2. One listed nowhere gets an empty cell.
        for (const auto& [lv, guids] : m_levels) {
            if (std::find(guids.begin(), guids.end(), chrom->m_guid) != guids.end()) {
                level = LevelText(lv);
                break;
            }
        }
        rec->AddItem(new CXTPReportRecordItemText(level));
        seq->GetChilds()->Add(rec);
    }
    m_pReport->AddRecord(seq);
    m_pReport->Populate();
    // Only the sequence the dialog was opened for is unfolded. Its row is looked up after
    // Populate, when the new record has been taken into the grid.
    if (guid == m_seqGuid) {
        if (CXTPReportRow* row = m_pReport->GetRows()->Find(seq))
            m_pReport->expand(m_pReport->IndexOf(row, 0));
    }
}

void ZrCalibrateChromController::OnLButtonDblClk(UINT, QPoint)
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    // Double-clicking folds or unfolds sequence rows; the cast fails for chromatogram rows, which
    // are left alone.
    if (!row || !dynamic_cast<ZrCalibrateSeqRecord*>(row->GetRecord()))
        return;
    // The tree keeps the unfolded state on column 0, whichever column was clicked.
    const QModelIndex index = m_pReport->IndexOf(row, 0);
    m_pReport->setExpanded(index, !m_pReport->isExpanded(index));
}

void ZrCalibrateChromController::OnItemValueChanged(NMHDR*, LRESULT*)
{
    // Stays set once any cell was edited, even if the old value is put back later; GetLevelChroms
    // returns it.
    m_bChanged = true;
}

bool ZrCalibrateChromController::Validate()
{
    // Collected in a local map, so m_levels keeps its former content whenever a check fails.
    LevelChroms levels;
    CXTPReportColumn* levelColumn = m_pReport->GetColumns()->Find(4);
    CXTPReportRecords* seqs = m_pReport->GetRecords();
    for (int s = 0; s < seqs->GetCount(); ++s) {
        CXTPReportRecord* seq = seqs->GetAt(s);
        if (!seq->HasChildren())
            continue;
        CXTPReportRecords* rows = seq->GetChilds();
        for (int r = 0; r < rows->GetCount(); ++r) {
            auto* rec = dynamic_cast<ZrCalibrateChromRecord*>(rows->GetAt(r));
            if (!rec || !levelColumn)
                continue;
            // The caption is matched back to its constraint. A cell without a level matches none,
            // and its chromatogram is left out of the map.
            CXTPReportRecordItemConstraint* k =
                levelColumn->GetEditOptions()->FindConstraint(rec->GetItem(4)->GetCaption(levelColumn));
            if (!k)
                continue;
            // Index 0 is level 1, the order in which InitReport added the constraints.
            const int level = k->GetIndex() + 1;
            levels[level].push_back(rec->m_pChrom->m_guid);
            // A blank may serve as level 1 only. The first one found at level 2 or above ends the
            // check with a message naming it.
            if (level >= 2 && rec->m_pChrom->GetSampleType() == 3) {
                ZrMessageBox(Q(rec->m_pChrom->m_name) + QStringLiteral("为空白样品，只能作为等级1"), MB_OK);
                return false;
            }
        }
    }
    if (levels.empty()) {
        ZrMessageBox(QStringLiteral("尚未选择等级"), MB_OK);
        return false;
    }
    // Each level needs at least one chromatogram, and several may share one. With three levels and
    // cells set to 1 and 3 only, the message asks for level 2.
    for (int level = 1; level <= m_nLevelCount; ++level) {
        if (levels.find(level) == levels.end()) {
            ZrMessageBox(QStringLiteral("尚未选择等级%1").arg(level), MB_OK);
            return false;
        }
    }
    m_levels = std::move(levels);
    return true;
}

IC_CalibrateChooseChromDlg::IC_CalibrateChooseChromDlg(const std::string& seqGuid, int levelCount,
                                                       ZrCompoundInfo* compound)
    : ZrDialog(374), m_nLevelCount(levelCount), m_pCompound(compound), m_seqGuid(seqGuid)
{
    setWindowTitle(QStringLiteral("选择谱图"));
    resize(DluSize(kTemplate.width(), kTemplate.height()));
    // Never shown: it holds the grid's place under id 1059, and OnInitDialog reads its geometry to
    // create the pane there.
    auto* place = new QListWidget(this);
    Place(place, 1059, kGrid);
    place->hide();
    auto* overlay = new QCheckBox(QStringLiteral("多谱图叠加"), this);
    Place(overlay, 1109, QRect(7, 302, 80, 10));
    overlay->hide();
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(510, 300, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

IC_CalibrateChooseChromDlg::~IC_CalibrateChooseChromDlg()
{
    delete m_pController;
}

BOOL IC_CalibrateChooseChromDlg::OnInitDialog()
{
    LevelChroms levels;
    // Without a compound the map stays empty and the level cells start blank.
    if (m_pCompound) {
        for (IC_CalibrateData_Chrom* e : m_pCompound->GetChroms())
            levels[e->CalibrateLevel].push_back(e->m_guid);
    }
    m_pController = new ZrCalibrateChromController(m_seqGuid, m_nLevelCount, levels);
    m_pane.SetController(m_pController);
    QWidget* place = GetDlgItem(1059);
    m_pane.CreatePaneWnd(place->geometry(), this);
    // The pane was created at the template's place; this fits it to the window's present size.
    Layout();
    return TRUE;
}

void IC_CalibrateChooseChromDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void IC_CalibrateChooseChromDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // 确定 stays under it.
    GrowWithWindow(&m_pane, kGrid, kTemplate, {m_btnOk}, m_okShift);
}

void IC_CalibrateChooseChromDlg::OnOK()
{
    if (m_pController && m_pController->Validate())
        EndDialog(IDOK);
}

bool IC_CalibrateChooseChromDlg::GetLevelChroms(LevelChroms& out)
{
    if (!m_pController)
        return false;
    // Filled in even when the result is false, so the caller still gets the levels the dialog
    // holds. Before OnInitDialog there is no controller and out is left untouched.
    out = m_pController->m_levels;
    return m_pController->m_bChanged;
}
