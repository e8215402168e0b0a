/*
 * Shows a list of compounds as an editable table and writes cell edits straight into the
 * controller's own ZrCompoundInfo copies. The calibration sees them when the tab controller's Done
 * passes the list on. SetCompounds replaces the list, SelPeak adds or removes one entry, and
 * FillReport turns the list into rows. The rows hold raw pointers to the copies, so whenever
 * copies are deleted the report has to be refreshed before a row is used again.
 */
#include "ZrCDS/Calibration/ui/ZrCompoundController.h"

#include <algorithm>

#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

using calibui::ColumnFormat;
using calibui::Fmt;
using calibui::Q;

ZrCompoundController::ZrCompoundController(OpenFlag flag)
{
    m_bReadOnly = flag == OPEN_VIEW;
}

ZrCompoundController::~ZrCompoundController()
{
    Clear();
}

void ZrCompoundController::Clear()
{
    for (ZrCompoundInfo* c : m_compounds)
        delete c;
    m_compounds.clear();
}

void ZrCompoundController::SetCompounds(const std::vector<ZrCompoundInfo*>& compounds)
{
    // The old copies are deleted first, so the argument must not be this controller's own list.
    // The report is not refreshed here; after a change of calibration UpdateCalibrateData does
    // that.
    Clear();
    for (ZrCompoundInfo* c : compounds) {
        auto* copy = new ZrCompoundInfo;
        copy->CopyFrom(c);
        m_compounds.push_back(copy);
    }
}

bool ZrCompoundController::InitReport()
{
    CEditReportController::InitReport();
    // The column indices 0 to 4 must match the order in which FillReport adds the items and the
    // cases in OnItemValueChanged.
    auto add = [this](int i, const QString& caption, bool editable) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, caption, 80));
        col->SetAllowDrag(false);
        col->SetEditable(editable && !m_bReadOnly);
        return col;
    };
    add(0, QStringLiteral("序号"), false);
    add(1, QStringLiteral("名称"), true);
    add(2, QStringLiteral("保留时间[min]"), false);
    CXTPReportColumn* type = CreateComboColumn(3, QStringLiteral("峰类型"), 80);
    type->SetAllowDrag(false);
    type->SetEditable(!m_bReadOnly);
    // Keys count up from 0 in the order of the texts, so a key is also the index that FillReport
    // uses to look up TargetType.
    int key = 0;
    for (const QString& text : calibui::TargetTypeTexts())
        type->GetEditOptions()->AddConstraint(text, static_cast<DWORD_PTR>(key++));
    CXTPReportColumn* group = CreateComboColumn(4, QStringLiteral("内标组"), 80);
    group->SetAllowDrag(false);
    group->SetEditable(!m_bReadOnly);
    for (int g = 1; g <= 5; ++g)
        group->GetEditOptions()->AddConstraint(QString::number(g), static_cast<DWORD_PTR>(g));
    return true;
}

bool ZrCompoundController::FillReport()
{
    const QString rtFmt = ColumnFormat(1);
    int n = 1;
    for (ZrCompoundInfo* c : m_compounds) {
        auto* rec = new CCompoundRecord(this, c);
        rec->SetReportController(this);
        auto* number = new CXTPReportRecordItemInt(n++);
        number->SetEditable(false);
        rec->AddItem(number);
        auto* name = new CRecordItemWithString(Q(c->m_name));
        name->SetMaxLen(kNameLimit);
        rec->AddItem(name);
        auto* rt = new CXTPReportRecordItemText(Fmt(rtFmt, c->RetainTime));
        rt->SetEditable(false);
        rec->AddItem(rt);
        const std::vector<QString> types = calibui::TargetTypeTexts();
        // TargetType can be -1, set below when the text matches no constraint. Such a value shows
        // an empty cell and does not index outside the list.
        const bool known = c->TargetType >= 0 && c->TargetType < static_cast<int>(types.size());
        rec->AddItem(new CXTPReportRecordItemText(known ? types[c->TargetType] : QString()));
        rec->AddItem(new CXTPReportRecordItemText(QString::number(c->ISTDGroupID)));
        m_pReport->AddRecord(rec);
    }
    return true;
}

void ZrCompoundController::OnReportSelChanged(int row)
{
    // A negative row means there is no selected row to report.
    if (row < 0)
        return;
    auto* rec = dynamic_cast<CCompoundRecord*>(GetFocusRecord());
    if (rec && m_onCompoundSelected)
        m_onCompoundSelected(rec->m_pCompound->RetainTime);
}

void ZrCompoundController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    auto* rec = nm && nm->pRow ? dynamic_cast<CCompoundRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (!rec || !nm->pItem || !nm->pColumn)
        return;
    ZrCompoundInfo* c = rec->m_pCompound;
    const QString text = nm->pItem->GetCaption(nm->pColumn);
    switch (nm->pColumn->GetItemIndex()) {
    case 1:
        c->SetName(text.toStdWString());
        // Passes the renamed copy on, so that the tab controller can update the page's compound
        // and its tab caption.
        if (m_onNameChanged)
            m_onNameChanged(c);
        break;
    case 3: {
        CXTPReportRecordItemConstraint* k = nm->pColumn->GetEditOptions()->FindConstraint(text);
        // Stores the position of the chosen text, so the third entry gives 2; a text that is not
        // in the list gives -1.
        c->TargetType = k ? k->GetIndex() : -1;
        break;
    }
    case 4:
        // toInt gives 0 for text that is not a number, while the list offers 1 to 5.
        c->ISTDGroupID = text.toInt();
        break;
    default:
        break;
    }
    // Makes Done replace the calibration's compounds with this list.
    m_bChanged = true;
    if (m_onChanged)
        m_onChanged();
}

void ZrCompoundController::SelPeak(ZrCompoundInfo* compound, bool add)
{
    if (add) {
        auto* copy = new ZrCompoundInfo;
        copy->CopyFrom(compound);
        m_compounds.push_back(copy);
        // Keeps the rows in ascending retention time, the order the pages use as well: adding 3.5
        // to 2.1 and 4.8 puts it in the middle. The stable sort leaves entries with equal times in
        // their previous order.
        std::stable_sort(m_compounds.begin(), m_compounds.end(),
                         [](ZrCompoundInfo* a, ZrCompoundInfo* b) { return a->RetainTime < b->RetainTime; });
    } else {
        // The caller's compound is another object, so the entry is found by retention time. If
        // none matches, the list stays as it is.
        auto it = std::find_if(m_compounds.begin(), m_compounds.end(), [compound](ZrCompoundInfo* c) {
            return ZrTool::IsDoubleEqual(c->RetainTime, compound->RetainTime, 8);
        });
        if (it != m_compounds.end()) {
            delete *it;
            m_compounds.erase(it);
        }
    }
    // After a removal the old row still points to the deleted compound until this call rebuilds
    // the rows, so nothing may use the records in between.
    ReFreshReport();
}

// Reports the first compound without a name and fails. Empty names are tolerated while editing,
// where the tab shows the retention time instead.
bool ZrCompoundController::Check()
{
    for (ZrCompoundInfo* c : m_compounds) {
        if (c->m_name.empty()) {
            ZrMessageBox(QStringLiteral("化合物名称不能为空"), MB_OK);
            return false;
        }
    }
    return true;
}
