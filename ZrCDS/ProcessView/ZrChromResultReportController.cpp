/*
 * Builds the result table of one chromatogram: its peaks, joined with the calibration's figures
 * and with the compounds that were not found. FillReport first renews m_results through
 * GetChromTableFromPeak, then makes one record per result, whose cells take their type and
 * decimals from the column catalogue. An edited internal standard amount or a forced peak name
 * goes the other way, into the peak, after a reason has been asked, and is recorded as a change.
 * Column visibility and decimals are kept in step with the shared ZrResultColumnInfo.
 */
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"

#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <limits>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/ZrProcessChange.h"
#include "ZrCDS/ProcessView/ZrResultColSetDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ProcessView/ZrResultColumnText.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"

namespace {

const char* const kSection = "ProcessView";

// One result column. The key selects the value text, the caption and the unit; the kind decides
// whether FillReport tries to read that text as a number. The position in the catalogue is also
// the index into m_checks and m_decimals, so an entry cannot be moved without moving those as
// well.
struct ColumnDef {
    const wchar_t* key;
    const char* kind;
};

// The catalogue, in the order of "Headers" and "Decimals".
const ColumnDef kCatalogue[ZrChromResultReportController::kColumns] = {
    {L"name", "Text"},          {L"retentiontime", "Number"}, {L"centent", "Number"},
    {L"massicmix", "Number"},   {L"dilute", "Number"},        {L"cententul", "Text"},
    {L"peaktype", "Combo"},     {L"area", "Number"},          {L"height", "Number"},
    {L"responsebase", "Combo"}, {L"halfwidth", "Number"},     {L"starttime", "Number"},
    {L"endtime", "Number"},     {L"startvalue", "Number"},    {L"endvalue", "Number"},
    {L"topvalue", "Number"},    {L"responsefactor", "Number"}, {L"correctfactor", "Number"},
    {L"istdvol", "Number"},     {L"As", "Number"},            {L"Tf", "Number"},
    {L"degreeofseq", "Number"}, {L"coleffic", "Number"},
};

QString Caption(const wchar_t* key)
{
    return ResultColumnCaption(key);
}

std::string Fixed6(double value)
{
    // Change records use six decimals whatever the table shows: 1.5 is written as 1.500000.
    return QString::asprintf("%.6lf", value).toStdString();
}

int ClampDecimals(int n)
{
    // The result goes into a printf format as the precision: 9 becomes 6 and -1 becomes 0.
    return std::clamp(n, 0, 6);
}

// The calibration holds a peak of this chromatogram for the compound: its
// entry of the chromatogram (an unknown sample's, else the compound's own
// standard entry) has one by the compound's name or expected time.
bool HasPeakOf(IC_CalibrateData* cal, ZrCompoundInfo* compound, const std::string& chromGuid)
{
    for (IC_CalibrateData_Chrom* entry : {cal->GetCalibrateChromUnStd(chromGuid), compound->GetChrom(chromGuid)})
        if (entry != nullptr && (entry->GetPeakByName(compound->m_name) != nullptr ||
                                 entry->GetPeakByRetainTime(compound->RetainTime) != nullptr))
            return true;
    return false;
}

}  // namespace

QString ZrChromResultRecord::GetFieldText(const QString& fieldName)
{
    return QString::fromStdWString(m_pResult->GetValueText(fieldName.toStdWString()));
}

ZrChromResultReportController::ZrChromResultReportController(IC_Chromatogram* chrom)
    : m_pChrom(chrom), m_strIniPath(ZrTool::GetApplicationPath() + "/processSetInfo.ini")
{
    SetChecks();
    // Only a stored 1 turns the filter on; a missing entry falls back to 0 and shows all peaks.
    m_bShowCaliPeak = ZrTool::GetIniInt(kSection, "bShowCaliPeak", "0", m_strIniPath) == 1;
    SetDecimals();
}

ZrChromResultReportController::~ZrChromResultReportController()
{
    ClearResults();
}

void ZrChromResultReportController::ClearResults()
{
    // The controller owns the results, while the records only point to them. After this call a
    // record or a kept ZrPeakResult pointer from the earlier fill must not be used.
    for (ZrPeakResult* r : m_results)
        delete r;
    m_results.clear();
}

bool ZrChromResultReportController::InitReport()
{
    CEditReportController::InitReport();
    InitReport_Config(0);
    return true;
}

std::vector<CRecordItemInfo> ZrChromResultReportController::GetColItemInfo()
{
    // With no chromatogram loaded, the captions still need a unit, so conductivity stands in.
    const std::wstring unit = m_pChrom ? m_pChrom->GetYUnitStr() : std::wstring(L"μS/cm");
    std::vector<CRecordItemInfo> columns;
    for (int i = 0; i < kColumns; ++i) {
        const ColumnDef& c = kCatalogue[i];
        const QString caption = Caption(c.key) + calibui::UnitText(c.key, unit);
        columns.emplace_back(0, i, QString::fromWCharArray(c.key), caption, QString::fromLatin1(c.kind), 80,
                             i == kIstdVolColumn, m_checks[i], -1, false, true, false, 0);
    }
    return columns;
}

bool ZrChromResultReportController::InitReport_Config(int first)
{
    const std::vector<CRecordItemInfo> columns = GetColItemInfo();
    for (size_t i = 0; i < columns.size(); ++i) {
        // The argument shifts the place in the grid only; the catalogue is still read by i,
        // starting at 0.
        CXTPReportColumn* col = CreateOneCol(first + int(i), columns[i]);
        if (col == nullptr)
            continue;
        // SetColVisible finds a column by its position, so the order on screen has to remain that
        // of the catalogue.
        col->SetAllowDrag(false);
        const std::wstring key = kCatalogue[i].key;
        // These two columns are edited from a list of choices, which is filled here.
        if (key == L"responsebase") {
            col->GetEditOptions()->AddConstraint(QStringLiteral("峰高"), 0);
            col->GetEditOptions()->AddConstraint(QStringLiteral("峰面积"), 0);
        } else if (key == L"peaktype") {
            for (const QString& name : calibui::TargetTypeTexts())
                col->GetEditOptions()->AddConstraint(name, 0);
        }
    }
    return true;
}

void ZrChromResultReportController::GetChromTableFromPeak()
{
    ClearResults();
    if (m_pChrom == nullptr)
        return;
    // Runs before the loop below fills the results from the peaks.
    m_pChrom->CalcPercent();
    std::vector<ZrPeak*> peaks;
    m_pChrom->GetAllPeaks(peaks);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_pChrom->GetCalibrateGuid());
    for (ZrPeak* peak : peaks) {
        auto* r = new ZrPeakResult;
        // With a calibration, the peak is combined with its calibration record, which may be null,
        // and with the sample's dilution, volume and mass. Without one, the peak stands alone and
        // the target filter does not apply.
        if (cal != nullptr) {
            IC_CalibrateData_Chrom_Peak* record = cal->GetCalibrateChromPeak(m_pChrom->m_guid, peak);
            r->SetResult(peak, record, m_pChrom->GetDilute(), m_pChrom->GetMateVol(), m_pChrom->GetMassic());
            // With the filter on, a peak that the calibration does not know is left out of the
            // table.
            if (record == nullptr && m_bShowCaliPeak) {
                delete r;
                continue;
            }
        } else {
            r->SetPeak(peak);
        }
        m_results.push_back(r);
    }
    // Without a calibration there are no compounds to miss, and the peaks keep the order in which
    // the chromatogram gave them.
    if (cal == nullptr)
        return;
    for (ZrCompoundInfo* compound : cal->GetCompunds()) {
        // With no peaks at all, each compound is listed as not detected, even if the calibration
        // still holds an entry for this chromatogram.
        if (!peaks.empty() && HasPeakOf(cal, compound, m_pChrom->m_guid))
            continue;
        // A result with no peak behind it: it carries the compound's name and expected time, and
        // m_notDetected keeps its amount from being edited.
        auto* r = new ZrPeakResult;
        r->m_name = compound->m_name;
        r->m_retentionTime = compound->RetainTime;
        r->m_notDetected = true;
        m_results.push_back(r);
    }
    // Missing compounds were appended behind the peaks and now move to their expected times: peaks
    // at 3.1 and 7.4 and a missing compound at 5.0 end up as 3.1, 5.0, 7.4. The sort is stable, so
    // at equal times the peak stays ahead of the compound.
    std::stable_sort(m_results.begin(), m_results.end(),
                     [](ZrPeakResult* a, ZrPeakResult* b) { return a->m_retentionTime < b->m_retentionTime; });
}

bool ZrChromResultReportController::FillReport()
{
    // Deletes the results of the earlier fill, so their rows must no longer be in use at this
    // point.
    GetChromTableFromPeak();
    const std::vector<CRecordItemInfo> columns = GetColItemInfo();
    for (ZrPeakResult* r : m_results) {
        auto* rec = new ZrChromResultRecord(r);
        rec->SetReportController(this);
        for (int i = 0; i < kColumns; ++i) {
            const CRecordItemInfo& info = columns[i];
            CXTPReportRecordItem* item;
            const bool numeric = info.m_strKind == QStringLiteral("Number");
            const QString text = numeric ? rec->GetFieldText(info.m_strColName) : QString();
            bool number = true;
            if (numeric)
                text.toDouble(&number);
            if (!number) {
                // Not detected ("ND") or not quantified ("NG") is no number:
                // a zero would read as a result.
                item = rec->AddItem(new CXTPReportRecordItemText(text));
            } else if (i == kIstdVolColumn) {
                // An amount, as the sample's and the levels' amounts: never negative.
                auto* amount = new CXTPReportRecordItemDouble(
                    text.toDouble(), QString::asprintf("%%.%dlf", ClampDecimals(m_decimals[i])));
                amount->SetLimit(0.0, std::numeric_limits<double>::infinity());
                item = rec->AddItem(amount);
            } else {
                item = rec->AddItemObj(info);
                // Three decimals give the format "%.3lf". An item that is not a number cell keeps
                // its own display.
                if (auto* number = dynamic_cast<CXTPReportRecordItemNumber*>(item))
                    number->SetFormatString(QString::asprintf("%%.%dlf", ClampDecimals(m_decimals[i])));
            }
            // Only the amount of a detected peak that the calibration uses as an internal standard
            // may be typed in. This is set on each cell, since the same column is read-only in the
            // other rows.
            item->SetEditable(i == kIstdVolColumn && !r->m_notDetected && r->m_targetType == TARGET_ISTD);
        }
        m_pReport->AddRecord(rec);
    }
    return true;
}

void ZrChromResultReportController::UpdateChrom(IC_Chromatogram* chrom)
{
    // The chromatogram is not owned here. Null is allowed and leaves an empty table, as the fill
    // stops right after clearing the results.
    m_pChrom = chrom;
    ReFreshReport();
}

ZrPeakResult* ZrChromResultReportController::ResultOf(CXTPReportRow* row) const
{
    // Null for no row and for a row whose record is of another type. The pointer returned is good
    // only until the next refresh deletes the results.
    auto* rec = row ? dynamic_cast<ZrChromResultRecord*>(row->GetRecord()) : nullptr;
    return rec ? rec->m_pResult : nullptr;
}

void ZrChromResultReportController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pColumn || !nm->pItem || nm->pColumn->GetItemIndex() != kIstdVolColumn)
        return;
    ZrPeakResult* r = ResultOf(nm->pRow);
    if (r == nullptr || m_pChrom == nullptr)
        return;
    auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(nm->pItem);
    // The number is taken from the cell itself, because its caption is rounded to the decimals
    // shown: 1.23456 at two decimals would come back as 1.23.
    const double volume = cell ? cell->GetValue() : nm->pItem->GetCaption(nm->pColumn).toDouble();
    ZrPeak* peak = m_pChrom->GetPeak(r->m_retentionTime);
    // Nothing is written to the peak yet. The edit is kept by value, with the retention time
    // instead of a peak or result pointer, so it survives a refresh; a second edit before the
    // question replaces the first.
    m_pending = PendingIstdVol{m_pChrom, r->m_retentionTime, peak ? peak->ISTDVol : r->m_istdVol, volume};
    // Inside Qt's commit the reason is asked once the editor is closed.
    if (m_pReport && m_pReport->IsCommitting())
        QMetaObject::invokeMethod(
            m_pReport, [this, guard = QPointer<QObject>(&m_guard)] {
                // The report is the receiver, so Qt drops the call if the report goes first; the
                // guard covers the controller being destroyed before the call runs.
                if (guard)
                    AskPendingIstdVol();
            },
            Qt::QueuedConnection);
    else
        AskPendingIstdVol();
}

void ZrChromResultReportController::AskPendingIstdVol()
{
    if (!m_pending)
        return;
    // Taken out before asking: the question may let other events run, and a second call arriving
    // then finds nothing pending and returns instead of asking twice.
    const PendingIstdVol p = *std::exchange(m_pending, std::nullopt);
    std::string reason;
    // The table may be refreshed, or show another run, while the reason is
    // asked: only what was read before is used after.
    if (p.chrom == m_pChrom && m_pChrom->GetPeak(p.retentionTime) != nullptr &&
        ZrProcessChange::AskReason("内标量", Fixed6(p.old), Fixed6(p.volume), reason) && p.chrom == m_pChrom)
        UpdatePeakIstdvol(p.retentionTime, p.volume, reason);
    // The cell shows what the peak holds, stored or refused.
    ReFreshReport();
}

void ZrChromResultReportController::UpdatePeakIstdvol(double retentionTime, double volume, const std::string& reason)
{
    // The peak is looked up anew by its time, since the one seen when the edit was made may be
    // gone.
    ZrPeak* peak = m_pChrom ? m_pChrom->GetPeak(retentionTime) : nullptr;
    if (peak == nullptr)
        return;
    // Read before the update, which overwrites it; the record needs both values.
    const double old = peak->ISTDVol;
    // An amount that the peak refuses leaves no change record behind.
    if (!peak->UpdateIstdVol(volume))
        return;
    ZrProcessChange::Record(m_pChrom, "修改内标量", Fixed6(old), Fixed6(volume),
                            reason);
}

void ZrChromResultReportController::UpdatePeakForceName(double retentionTime, const std::string& name,
                                                        const std::string& reason)
{
    ZrPeak* peak = m_pChrom ? m_pChrom->GetPeak(retentionTime) : nullptr;
    if (peak == nullptr)
        return;
    // A copy, because the update below replaces the name that the record has to show as the old
    // one.
    const std::string old = peak->ForceName;
    // The peak stores its forced name at once; the record carries the reason.
    peak->UpdateForceName(name);
    ZrProcessChange::Record(m_pChrom, "强制峰命名", old, name, reason);
}

bool ZrChromResultReportController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    CXTPReportRow* row = m_pReport ? m_pReport->HitTest(point) : nullptr;
    if (row == nullptr)
        return false;
    AppendMenuItemCheck(menu, QStringLiteral("仅显示校准目标峰"), m_bShowCaliPeak,
                        [this](CXTPReportRow* r) { return SetShowCaliPeak(r); });
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"), [this](CXTPReportRow* r) { return RClickCopy(r); });
    AppendMenuItem(menu, QStringLiteral("强制峰命名"), [this](CXTPReportRow* r) { return RClickForceName(r); });
    return true;
}

bool ZrChromResultReportController::CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn*)
{
    QMenu* choose = menu.addMenu(QStringLiteral("选择列"));
    // Menu ids start at 1 for the first column, and the tick shows whether the column is switched
    // on.
    for (int i = 0; i < kColumns; ++i)
        AppendColumnMenuItem2(*choose, Caption(kCatalogue[i].key), m_checks[i], UINT(i + 1),
                              [this](int index, CXTPReportColumn* col) { return SetColVisible(index, col); });
    AppendColumnMenuItem(menu, QStringLiteral("设置列"), 100, [this](CXTPReportColumn* col) { return SetCol(col); });
    return true;
}

bool ZrChromResultReportController::OnCopy()
{
    ToClipboard();
    return true;
}

bool ZrChromResultReportController::SetShowCaliPeak(CXTPReportRow*)
{
    // The choice is stored at once and the refresh rebuilds the results, as the filter acts while
    // they are made and not on finished rows.
    m_bShowCaliPeak = !m_bShowCaliPeak;
    ZrTool::SetIniInt(kSection, "bShowCaliPeak", m_bShowCaliPeak ? 1 : 0, m_strIniPath);
    ReFreshReport();
    return true;
}

bool ZrChromResultReportController::RClickForceName(CXTPReportRow* row)
{
    ZrPeakResult* r = ResultOf(row);
    // A compound that was not detected has no peak to name, so the command ends here without a
    // message.
    if (r == nullptr || m_pChrom == nullptr || m_pChrom->GetPeak(r->m_retentionTime) == nullptr)
        return true;
    // Asked before the dialog opens, so a user who may not change results is not made to type a
    // name first.
    if (!ZrProcessChange::MayChange())
        return true;
    const std::string oldName = ZrTool::WideToUTF8(r->GetName().c_str());
    std::string name;
    {
        // The block closes the dialog and ends the switch of resources before the reason is asked
        // for.
        ResourceChange resources(QStringLiteral("ZrUI.dll"));
        ZrSetNameDlg dlg(QString::fromStdString(oldName), nullptr);
        if (dlg.DoModal() != IDOK)
            return true;
        name = dlg.GetName().toStdString();
    }
    std::string reason;
    // An unchanged name is not a change: it needs no reason and leaves no record.
    if (name == oldName || !ZrProcessChange::AskReason("强制峰命名", oldName, name, reason))
        return true;
    UpdatePeakForceName(r->m_retentionTime, name, reason);
    // Results are worked out again after the name is stored. If that fails, the user is told, but
    // the name stays and the main window is still notified.
    if (!m_pChrom->DoCalibrate(true))
        ZrMessageBox(QStringLiteral("定量结果保存失败"), MB_OK | MB_ICONERROR);
    // Posted and not sent, so the main window handles it after this command has returned.
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_INTEGRAL_DONE, 0, 0);
    return true;
}

bool ZrChromResultReportController::SetColVisible(int index, CXTPReportColumn*)
{
    if (index < 0 || index >= kColumns)
        return true;
    // The grid column and m_checks are flipped separately and must have agreed before. Without a
    // grid the choice is still changed and saved.
    if (CXTPReportColumn* col = m_pReport ? m_pReport->GetColumns()->GetAt(index) : nullptr) {
        col->SetVisible(!col->IsVisible());
        m_pReport->UpdateColumnVisibility();
    }
    m_checks[index] = !m_checks[index];
    SaveHeaders(GetHeaders());
    return true;
}

bool ZrChromResultReportController::SetCol(CXTPReportColumn*)
{
    ResourceChange resources(QStringLiteral("ZrCDS.dll"));
    ZrResultColSetDlg dlg(m_decimals.data(), GetColItemInfo());
    if (dlg.DoModal() != IDOK || !dlg.IsChanged())
        return true;
    // The dialog's list is copied whole, so it must not be longer than m_decimals.
    std::copy(dlg.GetDecimals().begin(), dlg.GetDecimals().end(), m_decimals.begin());
    SaveDecimals(GetDecimals());
    ReFreshReport();
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_INTEGRAL_DONE, 0, 0);
    return true;
}

std::string ZrChromResultReportController::GetHeaders() const
{
    // One character per column in catalogue order: with the first and third columns on, the text
    // begins with "101".
    std::string headers;
    for (bool on : m_checks)
        headers += on ? '1' : '0';
    return headers;
}

std::string ZrChromResultReportController::GetDecimals() const
{
    // Numbers joined by commas with none at the end, such as "2,3,3"; they are written as stored,
    // without the clamping used for display.
    std::string text;
    for (int i = 0; i < kColumns; ++i)
        text += (i ? "," : "") + std::to_string(m_decimals[i]);
    return text;
}

void ZrChromResultReportController::SaveHeaders(const std::string& headers)
{
    // The text is saved from the argument, but the shared flags are copied from m_checks, so the
    // caller must pass the text of the current flags.
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    info->SaveHeaders(headers);
    std::copy(m_checks.begin(), m_checks.end(), info->m_result.begin());
}

void ZrChromResultReportController::SaveDecimals(const std::string& decimals)
{
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    info->SaveDecimals(decimals);
    // SetDecimals reads these shared values directly, so a controller created later starts with
    // the decimals saved here.
    std::copy(m_decimals.begin(), m_decimals.end(), info->m_decimals.begin());
}

void ZrChromResultReportController::SetChecks()
{
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    // The headers are read anew before copying, so the flags are those last stored.
    info->ReadHeaders();
    std::copy(info->m_result.begin(), info->m_result.end(), m_checks.begin());
}

void ZrChromResultReportController::SetDecimals()
{
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    // Copies what the shared column information already holds, without asking it to read first.
    std::copy(info->m_decimals.begin(), info->m_decimals.end(), m_decimals.begin());
}
