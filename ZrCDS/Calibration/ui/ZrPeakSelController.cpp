/*
 * Fills a grid with peaks and keeps a list of compounds in step with the ticked rows. SetPeaks and
 * SetCompounds take deep copies and have to run before FillReport, which ticks a peak's row when a
 * compound has the same apex time. A click on a tick box adds or removes one compound at once and
 * tells the listeners. Check then goes over the whole grid and sorts the compounds for the caller
 * to fetch. Both lists are owned here; the rows only borrow their peaks.
 */
#include "ZrCDS/Calibration/ui/ZrPeakSelController.h"

#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

using calibui::ColumnFormat;
using calibui::Fmt;
using calibui::Q;

ZrPeakSelController::ZrPeakSelController(IC_CalibrateData* data, OpenFlag flag) : m_pData(data)
{
    m_bReadOnly = flag == OPEN_VIEW;
}

ZrPeakSelController::~ZrPeakSelController()
{
    ClearPeaks();
    ClearCompounds();
}

// The time that links a peak to its compound. A null peak or one without an apex point gives 0.0.
double ZrPeakSelController::ApexTime(ZrPeak* peak)
{
    ZrFPoint apex;
    return peak && peak->GetFPoint(ZrFPoint::Apex, apex) ? apex.x : 0.0;
}

void ZrPeakSelController::ClearPeaks()
{
    for (ZrPeak* p : m_peaks)
        delete p;
    m_peaks.clear();
}

void ZrPeakSelController::ClearCompounds()
{
    for (ZrCompoundInfo* c : m_compounds)
        delete c;
    m_compounds.clear();
}

void ZrPeakSelController::SetPeaks(const std::vector<ZrPeak*>& peaks)
{
    // Rows filled earlier still point at the copies deleted here, so the report has to be refilled
    // before a row's peak is read again. The argument must not be the list from GetPeaks, which
    // would be emptied before it is copied.
    ClearPeaks();
    for (ZrPeak* p : peaks) {
        auto* copy = new ZrPeak;
        copy->CopyFrom(p);
        m_peaks.push_back(copy);
    }
}

void ZrPeakSelController::SetCompounds(const std::vector<ZrCompoundInfo*>& compounds)
{
    ClearCompounds();
    for (ZrCompoundInfo* c : compounds) {
        auto* copy = new ZrCompoundInfo;
        copy->CopyFrom(c);
        m_compounds.push_back(copy);
    }
}

bool ZrPeakSelController::InitReport()
{
    CEditReportController::InitReport();
    std::wstring unit = L"μS/cm";
    if (m_pData) {
        if (IC_Chromatogram* chrom = m_pData->GetSelChrom())
            unit = chrom->GetYUnitStr();
    }
    const QString captions[] = {QStringLiteral("选择"), QStringLiteral("保留时间[min]"),
                                QStringLiteral("面积") + calibui::UnitText(L"area", unit),
                                QStringLiteral("峰高") + calibui::UnitText(L"height", unit)};
    for (int i = 0; i < 4; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        // Only the tick column can be edited, and in view mode not even that.
        col->SetEditable(i == 0 && !m_bReadOnly);
    }
    return true;
}

bool ZrPeakSelController::FillReport()
{
    const QString rtFmt = ColumnFormat(1), areaFmt = ColumnFormat(7), heightFmt = ColumnFormat(8);
    auto addRow = [&](ZrPeak* peak, int number, bool ticked, double rt, double area, double height) {
        auto* rec = new CPeakSelRecord(this, peak);
        rec->SetReportController(this);
        auto* tick = new CXTPReportRecordItemInt(number);
        tick->HasCheckbox(true);
        tick->SetChecked(ticked);
        rec->AddItem(tick);
        for (auto [v, f] : {std::pair{rt, rtFmt}, {area, areaFmt}, {height, heightFmt}}) {
            auto* cell = new CXTPReportRecordItemText(Fmt(f, v));
            cell->SetEditable(false);
            rec->AddItem(cell);
        }
        m_pReport->AddRecord(rec);
    };
    if (!m_peaks.empty()) {
        int n = 1;
        for (ZrPeak* p : m_peaks) {
            const double t = ApexTime(p);
            // The match goes by apex time rather than by pointer, since both lists hold separate
            // copies.
            const bool ticked = std::any_of(m_compounds.begin(), m_compounds.end(), [t](ZrCompoundInfo* c) {
                return ZrTool::IsDoubleEqual(c->RetainTime, t, 6);
            });
            addRow(p, n++, ticked, t, p->Area, p->Height);
        }
    } else {
        // Without peaks the stored compounds are listed instead, all ticked. Their rows carry a
        // null peak, which Check rejects as abnormal data.
        int n = 1;
        for (ZrCompoundInfo* c : m_compounds)
            addRow(nullptr, n++, true, c->RetainTime, c->Area, c->Height);
    }
    return true;
}

ZrCompoundInfo* ZrPeakSelController::MakeCompound(ZrPeak* peak)
{
    auto* c = new ZrCompoundInfo;
    c->RetainTime = ApexTime(peak);
    c->Area = peak ? peak->Area : 0.0;
    c->Height = peak ? peak->Height : 0.0;
    return c;
}

void ZrPeakSelController::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    auto* rec = nm && nm->pRow ? dynamic_cast<CPeakSelRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (!rec || !nm->pItem)
        return;
    // Reported before the compound list is touched, so m_onChanged still sees the old list.
    m_bChanged = true;
    if (m_onChanged)
        m_onChanged();
    const bool ticked = nm->pItem->IsChecked();
    const double t = ApexTime(rec->m_pPeak);
    ZrCompoundInfo* compound = nullptr;
    if (ticked) {
        compound = MakeCompound(rec->m_pPeak);
        m_compounds.push_back(compound);
    } else {
        auto it = std::find_if(m_compounds.begin(), m_compounds.end(),
                               [t](ZrCompoundInfo* c) { return ZrTool::IsDoubleEqual(c->RetainTime, t, 6); });
        if (it == m_compounds.end())
            return;
        compound = *it;
        m_compounds.erase(it);
    }
    // An unticked compound has left the list but is deleted only after this call, so the callback
    // may read it but must not keep the pointer. A ticked one stays owned by m_compounds.
    if (m_onPeakSelected)
        m_onPeakSelected(compound, ticked);
    if (!ticked)
        delete compound;
}

bool ZrPeakSelController::Check()
{
    CXTPReportRecords* records = m_pReport ? m_pReport->GetRecords() : nullptr;
    bool anyTicked = false;
    // The ticks decide: with compounds {3.4} and rows 2.1 ticked and 3.4 unticked, the loop adds a
    // compound for 2.1, deletes the one for 3.4 and leaves {2.1}.
    for (int i = 0; records && i < records->GetCount(); ++i) {
        auto* rec = dynamic_cast<CPeakSelRecord*>(records->GetAt(i));
        if (!rec || !rec->m_pPeak) {
            ZrMessageBox(QStringLiteral("数据异常"), MB_OK);
            return false;
        }
        const double t = ApexTime(rec->m_pPeak);
        auto it = std::find_if(m_compounds.begin(), m_compounds.end(),
                               [t](ZrCompoundInfo* c) { return c->RetainTime == t; });
        const bool ticked = rec->GetItem(0)->IsChecked();
        anyTicked = anyTicked || ticked;
        if (ticked && it == m_compounds.end()) {
            m_compounds.push_back(MakeCompound(rec->m_pPeak));
        } else if (!ticked && it != m_compounds.end()) {
            delete *it;
            m_compounds.erase(it);
        }
    }
    // Also reached when the report has no records, as the loop then never runs.
    if (!anyTicked) {
        ZrMessageBox(QStringLiteral("必须选择至少一个组分"), MB_OK);
        return false;
    }
    // Added compounds sit at the end of the list, so the order by retention time is restored here;
    // equal times keep their relative order.
    std::stable_sort(m_compounds.begin(), m_compounds.end(),
                     [](ZrCompoundInfo* a, ZrCompoundInfo* b) { return a->RetainTime < b->RetainTime; });
    return true;
}
