/*
 * Shows a compound's calibration levels as a tree, with the concentration beside each level and
 * the level's chromatograms as children. User actions change the compound directly, then raise
 * m_bConcChanged or m_bChromChanged and call m_onChanged. Top-level records stand for levels 1 to
 * n without gaps, and growing, shrinking and checking all depend on that order. Records become
 * visible rows only after Populate, so expanding has to come after it.
 */
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"

#include <QHeaderView>
#include <QMenu>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"

using calibui::Q;

namespace {
// Levels count from 1 and the vector from 0. With concentrations {0.5, 1, 2}, level 3 gives 2;
// level 4 or level 0 gives 0.0 instead of reading outside the vector.
double LevelConc(ZrCompoundInfo* c, int level)
{
    return level >= 1 && level <= static_cast<int>(c->Concents.size()) ? c->Concents[level - 1] : 0.0;
}
}  // namespace

ZrCalcChromSubController::ZrCalcChromSubController(IC_CalibrateData* data, ZrCompoundInfo* compound,
                                                   OpenFlag flag)
    : m_pData(data), m_pCompound(compound),
      m_nLevelCount(compound ? compound->GetQuantitativeInfo().CarlibrateCount : 0)
{
    // Only OPEN_VIEW locks the tree; with other flags the concentrations and buttons stay usable.
    m_bReadOnly = flag == OPEN_VIEW;
}

ZrCalcChromSubController::~ZrCalcChromSubController() = default;

bool ZrCalcChromSubController::InitReport()
{
    CEditReportController::InitReport();
    CXTPReportColumn* level = m_pReport->AddColumn(new CXTPReportColumn(0, QStringLiteral("校准等级"), 80));
    level->SetAllowDrag(false);
    level->SetEditable(false);
    CXTPReportColumn* conc = m_pReport->AddColumn(new CXTPReportColumn(1, QStringLiteral("浓度"), 20));
    conc->SetAllowDrag(false);
    conc->SetEditable(!m_bReadOnly);
    m_pReport->header()->hide();
    return true;
}

// Builds one level record with its chromatogram children and adds it to the report. It doesn't
// call Populate, so the caller can add several levels and populate once.
CXTPReportRecord* ZrCalcChromSubController::AddLevelRow(int level)
{
    auto* rec = new ZrCalcCompoundLevelRecord(this, level, m_pCompound);
    rec->SetReportController(this);
    auto* caption = new CXTPReportRecordItemText(QStringLiteral("等级%1").arg(level));
    caption->SetEditable(false);
    rec->AddItem(caption);
    rec->AddItem(calibui::ConcItem(LevelConc(m_pCompound, level), QStringLiteral("%.4lf")));
    std::vector<IC_CalibrateData_Chrom*> entries;
    m_pCompound->GetChromsByLevel(level, entries);
    for (IC_CalibrateData_Chrom* e : entries) {
        auto* child = new ZrCompoundChromRecord(e);
        child->SetReportController(this);
        auto* name = new CXTPReportRecordItemText(Q(e->m_name));
        name->SetEditable(false);
        child->AddItem(name);
        // A child gets an empty second cell so that it has as many cells as there are columns.
        auto* empty = new CXTPReportRecordItemText;
        empty->SetEditable(false);
        child->AddItem(empty);
        child->SetEditable(false);
        rec->GetChilds()->Add(child);
    }
    m_pReport->AddRecord(rec);
    return rec;
}

// Does nothing for a record that has no row yet.
void ZrCalcChromSubController::Expand(CXTPReportRecord* record)
{
    if (CXTPReportRow* row = m_pReport->GetRows()->Find(record))
        m_pReport->expand(m_pReport->IndexOf(row, 0));
}

bool ZrCalcChromSubController::FillReport()
{
    if (!m_pData || !m_pCompound)
        return false;
    // The count comes from the compound and not from m_nLevelCount, so a refresh follows changes
    // made to the compound in the meantime.
    for (int level = 1; level <= m_pCompound->GetQuantitativeInfo().CarlibrateCount; ++level)
        AddLevelRow(level);
    m_pReport->Populate();
    return true;
}

bool ZrCalcChromSubController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    struct Button {
        int id;
        const char* caption;
        bool group;
        void (ZrCalcChromSubController::*run)();
    };
    const Button buttons[] = {{ID_CHOOSE, "选择谱图", true, &ZrCalcChromSubController::OnChooseChroms},
                              {ID_DELETE, "删除谱图", false, &ZrCalcChromSubController::OnDeleteChrom},
                              {ID_CONC, "编辑浓度", true, &ZrCalcChromSubController::OnEditConc}};
    for (const Button& b : buttons) {
        auto* button = new CXTPToolBar_CustumButton;
        bar.AddButton(button, b.id, QString::fromUtf8(b.caption), b.group);
        // The member pointer is copied into the lambda because the button table is local and gone
        // by the time of a click.
        button->SetClickCallBack([this, run = b.run] { (this->*run)(); });
        button->SetEnabled(!m_bReadOnly);
    }
    return true;
}

bool ZrCalcChromSubController::CreateRClickMenus(QMenu& menu, QPoint)
{
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"), [this](CXTPReportRow*) {
        // Tested when the item is chosen, so the callback may be set after the menu has been
        // built.
        if (m_onCopy)
            m_onCopy();
        return true;
    });
    return true;
}

void ZrCalcChromSubController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    // Chromatogram children fail this cast, so only the concentration of a level row goes on.
    auto* rec = nm && nm->pRow ? dynamic_cast<ZrCalcCompoundLevelRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (!rec || !nm->pColumn || nm->pColumn->GetItemIndex() != 1)
        return;
    auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(rec->GetItem(1));
    // A level beyond the compound's vector is ignored and never written; level 2 writes index 1.
    if (cell && rec->m_nLevel <= static_cast<int>(m_pCompound->Concents.size()))
        m_pCompound->Concents[rec->m_nLevel - 1] = cell->GetValue();
    if (m_onChanged) {
        m_onChanged(true);
        m_bConcChanged = true;
    }
}

// Rewrites the number cells in place, so rows, children and expansion stay as they are. It raises
// no change flag and calls no callback; UpdateConc sets the flag itself.
void ZrCalcChromSubController::RefreshConc()
{
    CXTPReportRecords* rows = m_pReport ? m_pReport->GetRecords() : nullptr;
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrCalcCompoundLevelRecord*>(rows->GetAt(i));
        if (auto* cell = rec ? dynamic_cast<CXTPReportRecordItemNumber*>(rec->GetItem(1)) : nullptr)
            cell->SetValue(LevelConc(m_pCompound, rec->m_nLevel));
    }
    if (m_pReport)
        m_pReport->RedrawControl();
}

// Brings the tree to n levels by adding or removing at the end only, so the remaining levels keep
// their chromatograms. From 3 to 5 it adds levels 4 and 5. From 5 to 3 it removes 5 and then 4.
// The report must already exist.
void ZrCalcChromSubController::SetLevelCount(int n)
{
    CXTPReportRecords* rows = m_pReport->GetRecords();
    while (rows->GetCount() < n) {
        CXTPReportRecord* rec = AddLevelRow(rows->GetCount() + 1);
        // Must run before Expand, which looks for the row of the new record.
        m_pReport->Populate();
        Expand(rec);
    }
    while (rows->GetCount() > n) {
        auto* last = dynamic_cast<ZrCalcCompoundLevelRecord*>(rows->GetAt(rows->GetCount() - 1));
        // The level's entries are deleted from the compound while the record still exists to
        // supply its number.
        if (last)
            m_pCompound->DelLevelChroms(last->m_nLevel);
        rows->RemoveAt(rows->GetCount() - 1);
    }
    m_bChromChanged = true;
    m_nLevelCount = n;
    m_pReport->Populate();
}

// Each level needs at least one chromatogram and a higher concentration than the level before it.
// It stops at the first violation with a message, so the user sees one problem at a time.
bool ZrCalcChromSubController::CheckLevels()
{
    CXTPReportRecords* rows = m_pReport ? m_pReport->GetRecords() : nullptr;
    double previous = 0.0;
    const QString name = Q(m_pCompound->m_name);
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrCalcCompoundLevelRecord*>(rows->GetAt(i));
        if (!rec)
            continue;
        if (!rec->HasChildren()) {
            ZrMessageBox(name + QStringLiteral(" ") + rec->GetItem(0)->GetCaption(nullptr) +
                             QStringLiteral(" 至少需要选择一个谱图"),
                         MB_OK);
            return false;
        }
        // The cast relies on AddLevelRow placing the number cell in column 1 of level records.
        const double conc = static_cast<CXTPReportRecordItemNumber*>(rec->GetItem(1))->GetValue();
        // The first level has nothing to be compared with, so 0 is allowed there. Equal values
        // fail: 1, 2, 2 is refused at the third level.
        if (i > 0 && !(conc > previous)) {
            ZrMessageBox(name + QStringLiteral("确保等级高的浓度比等级低的浓度值大"), MB_OK);
            return false;
        }
        previous = conc;
    }
    return true;
}

// Lets the user assign chromatograms to levels and rebuilds the compound's entries and the tree's
// children from the answer. Cancelling leaves before anything has been deleted.
void ZrCalcChromSubController::OnChooseChroms()
{
    if (!m_pData || !m_pCompound)
        return;
    if (m_onBeforeChoose)
        m_onBeforeChoose(m_pCompound);
    IC_ChromatogramMgr* chroms = IC_ChromatogramMgr::GetInstance();
    // With no chromatogram selected in the calibration, the dialog starts without a sequence guid.
    IC_Chromatogram* selected = m_pData->ChromGuid.empty() ? nullptr : chroms->GetChrom(m_pData->ChromGuid, false);
    LevelChroms levels;
    {
        ResourceChange resources("ZrCDS.dll");
        IC_CalibrateChooseChromDlg dlg(selected ? selected->GetSeqGuid() : std::string(), m_nLevelCount,
                                       m_pCompound);
        if (dlg.DoModal() != IDOK || !dlg.GetLevelChroms(levels))
            return;
    }
    // Choosing again replaces every entry of the compound.
    while (!m_pCompound->GetChroms().empty()) {
        const size_t before = m_pCompound->GetChroms().size();
        m_pCompound->DelChrom(m_pCompound->GetChroms().front()->m_guid);
        // Ends the loop if a deletion removed nothing; otherwise it would run forever on the same
        // first entry.
        if (m_pCompound->GetChroms().size() == before)
            break;
    }
    const std::vector<ZrCompoundInfo*> compounds = m_pData->CopyCompounds();
    CXTPReportRecords* rows = m_pReport->GetRecords();
    std::vector<CXTPReportRecord*> expand;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrCalcCompoundLevelRecord*>(rows->GetAt(i));
        if (!rec)
            continue;
        rec->GetChilds()->RemoveAll();
        // A level missing from the map simply ends up without children.
        auto it = levels.find(rec->m_nLevel);
        if (it != levels.end()) {
            for (const std::string& guid : it->second) {
                IC_Chromatogram* chrom = chroms->GetChrom(guid, true);
                if (!chrom)
                    continue;
                // An entry that the compound already has for this chromatogram is reused, so none
                // is created twice.
                IC_CalibrateData_Chrom* entry = m_pCompound->GetChrom(chrom->m_guid);
                if (!entry) {
                    entry = m_pCompound->CreateCalibrateChrom(chrom, rec->m_nLevel, &compounds);
                    if (entry)
                        m_pCompound->AddChrom(entry);
                }
                if (!entry)
                    continue;
                entry->SetLevel(rec->m_nLevel);
                auto* child = new ZrCompoundChromRecord(entry);
                child->SetReportController(this);
                child->AddItem(new CXTPReportRecordItemText(Q(entry->m_name)))->SetEditable(false);
                child->AddItem(new CXTPReportRecordItemText)->SetEditable(false);
                child->SetEditable(false);
                rec->GetChilds()->Add(child);
                m_bChromChanged = true;
            }
        }
        expand.push_back(rec);
    }
    // One Populate for all levels; the collected records can be expanded only now that their rows
    // exist.
    m_pReport->Populate();
    for (CXTPReportRecord* rec : expand)
        Expand(rec);
    if (m_bChromChanged && m_onChanged)
        m_onChanged(true);
}

void ZrCalcChromSubController::OnDeleteChrom()
{
    // A focused level row, or no focus at all, fails the cast and leads to the message.
    auto* rec = dynamic_cast<ZrCompoundChromRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个谱图"), MB_OK);
        return;
    }
    // Copied first, because the record is not to be used after its removal from the tree while the
    // guid is still needed for the compound.
    const std::string guid = rec->m_pEntry->m_guid;
    CXTPReportRecords* parent = rec->GetRecords();
    if (parent)
        parent->RemoveRecord(rec);
    m_pCompound->DelChrom(guid);
    m_pReport->Populate();
    m_bChromChanged = true;
    if (m_onChanged)
        m_onChanged(true);
}

// Edits concentrations for the list of compounds that m_getConc supplies, not just for this one.
// If that callback is unset, the dialog opens with an empty list. The result is handed on through
// m_setConc only after OK.
void ZrCalcChromSubController::OnEditConc()
{
    if (!m_pData)
        return;
    CompoundList compounds;
    if (m_getConc)
        m_getConc(compounds);
    ResourceChange resources("ZrCDS.dll");
    IC_CalibrateEditConcDlg dlg;
    // The dialog gets its own copy of the list; m_setConc later receives the list as m_getConc
    // filled it.
    dlg.m_compounds = compounds;
    if (dlg.DoModal() == IDOK && m_setConc)
        m_setConc(compounds);
}
