/*
 * Shows a calibration's chromatogram entries as rows whose type and level can be edited and one of
 * which is ticked. Rows come in through AddChrom or AddChrom_UI, not through FillReport. Edits in
 * the cells go directly into the entry and are then reported through the callback. Ticking a row
 * unticks the previous one, stores the row's guid in the calibration data and then dispatches an
 * event. m_pCheckedItem remembers the ticked cell and must never outlive its row.
 */
#include "ZrCDS/Calibration/ui/ZrCalcChromController.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrUI/Report/CEditReport.h"

namespace {
// The position is the stored SampleType, 0 or 1, so the order must not change.
const QString kSampleTypes[] = {QStringLiteral("未知样品"), QStringLiteral("标准样品")};
}

ZrCalcChromController::ZrCalcChromController(IC_CalibrateData* data) : m_pData(data) {}

ZrCalcChromController::~ZrCalcChromController() = default;

bool ZrCalcChromController::InitReport()
{
    CEditReportController::InitReport();
    CXTPReportColumn* name = m_pReport->AddColumn(new CXTPReportColumn(0, QStringLiteral("样品名称"), 80));
    name->SetAllowDrag(false);
    name->SetEditable(false);
    // The constraints are added in the order of kSampleTypes, because an edit stores the
    // constraint's index as the sample type.
    CXTPReportColumn* type = CreateComboColumn(1, QStringLiteral("样品类型"), 80);
    for (const QString& t : kSampleTypes)
        type->GetEditOptions()->AddConstraint(t);
    CXTPReportColumn* level = CreateComboColumn(2, QStringLiteral("校准等级"), 80);
    for (int i = 0; i <= 20; ++i)
        level->GetEditOptions()->AddConstraint(QString::number(i), static_cast<DWORD_PTR>(i));
    CXTPReportColumn* sel = m_pReport->AddColumn(new CXTPReportColumn(3, QStringLiteral("选择"), 80));
    sel->SetAllowDrag(false);
    return true;
}

// Adds no rows; it only tells whether there is data to show.
bool ZrCalcChromController::FillReport()
{
    return m_pData != nullptr;
}

void ZrCalcChromController::UpdateCalibrateData(IC_CalibrateData* data)
{
    m_pData = data;
    // The remembered cell belongs to the rows of the old data, so it is forgotten before the
    // refresh.
    m_pCheckedItem = nullptr;
    ReFreshReport();
}

std::string ZrCalcChromController::GetSelChromGuid()
{
    return m_pData ? m_pData->ChromGuid : std::string();
}

void ZrCalcChromController::AddChrom(IC_CalibrateData_Chrom* entry)
{
    AddChrom_UI(entry);
    if (m_onChanged)
        m_onChanged(true);
}

// Adds the row without calling the change callback, for showing entries that already exist. The
// cells must be added in column order: name, type, level, tick.
void ZrCalcChromController::AddChrom_UI(IC_CalibrateData_Chrom* entry)
{
    if (!entry || !m_pReport)
        return;
    auto* rec = new ZrCalcChromRecord(this, entry);
    rec->SetReportController(this);
    auto* name = new CXTPReportRecordItemText(calibui::Q(entry->m_name));
    name->SetEditable(false);
    rec->AddItem(name);
    // The range test protects the array index: a type such as -1 shows as blank.
    rec->AddItem(new CXTPReportRecordItemText(entry->SampleType == 0 || entry->SampleType == 1
                                                  ? kSampleTypes[entry->SampleType]
                                                  : QString()));
    // Level 0 is shown as "0"; only negative levels are blank.
    rec->AddItem(new CXTPReportRecordItemText(entry->CalibrateLevel >= 0 ? QString::number(entry->CalibrateLevel)
                                                                         : QString()));
    auto* check = new CXTPReportRecordItemText;
    check->HasCheckbox(true);
    // The first test stops an entry without a guid from matching a calibration that has no
    // chromatogram selected.
    if (!entry->m_guid.empty() && entry->m_guid == GetSelChromGuid()) {
        check->SetChecked(true);
        m_pCheckedItem = check;
    }
    rec->AddItem(check);
    m_pReport->AddRecord(rec);
    m_pReport->Populate();
}

// Removes just the row; the entry itself and the calibration's selected guid are left alone.
void ZrCalcChromController::DelChrom(IC_CalibrateData_Chrom* entry)
{
    CXTPReportRecords* records = m_pReport ? m_pReport->GetRecords() : nullptr;
    for (int i = 0; records && i < records->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrCalcChromRecord*>(records->GetAt(i));
        if (rec && rec->m_pEntry == entry) {
            // Cell 3 is the tick. The pointer is cleared before the record goes, or the next tick
            // would call into a removed cell.
            if (m_pCheckedItem == rec->GetItem(3))
                m_pCheckedItem = nullptr;
            records->RemoveAt(i);
            break;
        }
    }
    if (m_pReport)
        m_pReport->Populate();
}

void ZrCalcChromController::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    if (!nm->pItem->IsChecked()) {
        // One entry stays selected: an untick is undone at once.
        nm->pItem->SetChecked(true);
        m_pReport->RedrawControl();
        return;
    }
    // The comparison keeps a repeated tick on the same cell from unticking itself.
    if (m_pCheckedItem && m_pCheckedItem != nm->pItem)
        m_pCheckedItem->SetChecked(false);
    m_pCheckedItem = nm->pItem;
    SetRowChecked(nm->pRow, true);
    m_pReport->RedrawControl();
}

// The second argument is ignored. The guid is stored before the event goes out, so listeners that
// read the data find the new selection. The event is a local object and must not be kept by them.
bool ZrCalcChromController::SetRowChecked(CXTPReportRow* row, bool)
{
    auto* rec = row ? dynamic_cast<ZrCalcChromRecord*>(row->GetRecord()) : nullptr;
    if (rec && rec->m_pEntry && m_pData)
        m_pData->ChromGuid = rec->m_pEntry->m_guid;
    ZrCalibrate_Event_SelChrom event;
    ZrEventDispatcher::GetInstance().DispatchEvent(&event);
    return true;
}

void ZrCalcChromController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    auto* rec = nm && nm->pRow ? dynamic_cast<ZrCalcChromRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (!rec || !nm->pItem || !nm->pColumn || !rec->m_pEntry)
        return;
    const QString text = nm->pItem->GetCaption(nm->pColumn);
    if (nm->pColumn->GetItemIndex() == 1) {
        CXTPReportRecordItemConstraint* k = nm->pColumn->GetEditOptions()->FindConstraint(text);
        // A text that matches no constraint is stored as type -1, which is displayed as blank.
        rec->m_pEntry->SetSampleType(k ? k->GetIndex() : -1);
    } else if (nm->pColumn->GetItemIndex() == 2) {
        // Text that isn't a number converts to 0.
        rec->m_pEntry->SetLevel(text.toInt());
    }
    if (m_onChanged)
        m_onChanged(true);
}
