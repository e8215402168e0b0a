/*
 * Shows a suitability test in three linked grids and lets the user change which compounds and
 * chromatograms count in it. A compound selected in the first grid is handed by callback to the
 * chromatogram list and then to the statistics; a tick changed in the list recalculates the result
 * and refreshes the statistics alone. The grids share one chromatogram pointer and look the test
 * up from its GUID on each use, so the page has to set that pointer in all of them before any is
 * refilled. Edits check the user's right and are recorded as user operations.
 */
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tool/ZrClipBoardTool.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

using calibui::Fmt;
using calibui::Q;

namespace {
// Gives null for a null chromatogram or an empty GUID, without asking the manager. Callers look
// the test up afresh instead of keeping it, so a chromatogram that has just left its test yields
// null at the next call.
ZrSST* SSTOf(IC_Chromatogram* chrom)
{
    return chrom && !chrom->GetSSTGuid().empty() ? ZrSSTManager::GetInstance()->GetSST(chrom->GetSSTGuid()) : nullptr;
}

// The first chromatogram's unit stands for the whole test; without a test or without chromatograms
// it falls back to μS/cm.
std::wstring SignalUnit(ZrSST* sst)
{
    std::vector<IC_Chromatogram*> chroms;
    if (sst)
        sst->GetChroms(chroms);
    return chroms.empty() ? std::wstring(L"μS/cm") : chroms.front()->GetYUnitStr();
}

QString KeyFormat(const wchar_t* key)
{
    return Q(ZrResultColumnInfo::GetInstance()->GetDecimalFormatByKey(key, L"%.6lf"));
}

// A concentration (or a figure of concentrations) that is not quantified
// shows "NG", never the mark it is kept as.
QString ConcentText(const QString& format, double value)
{
    return IsQuantified(value) ? Fmt(format, value) : QStringLiteral("NG");
}

// Asked again at each edit, not only when the buttons are built, because the tick boxes stay
// clickable whatever the user's right.
bool MayChangeSST()
{
    return ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY);
}

void AddColumn(CEditReport* grid, int index, const QString& caption, int width)
{
    CXTPReportColumn* col = grid->AddColumn(new CXTPReportColumn(index, caption, width));
    col->SetAllowDrag(false);
    // Column 0 holds the tick box in these grids; the others only display values.
    col->SetEditable(index == 0);
}
}  // namespace

// ---- compounds

bool ZrSSTCompoundController::InitReport()
{
    CEditReportController::InitReport();
    AddColumn(m_pReport, 0, QStringLiteral("选择"), 40);
    AddColumn(m_pReport, 1, QStringLiteral("化合物名称"), 80);
    return true;
}

ZrSST* ZrSSTCompoundController::GetSST()
{
    return SSTOf(m_pChrom);
}

bool ZrSSTCompoundController::FillReport()
{
    ZrSST* sst = GetSST();
    // A missing test is not a failure: the grid simply stays empty.
    if (!sst)
        return true;
    std::vector<ZrSSTResult*> results;
    sst->GetSSTResults(results);
    for (ZrSSTResult* r : results) {
        auto* rec = new ZrCompoundRecord(r);
        rec->SetReportController(this);
        auto* tick = new CXTPReportRecordItemText;
        tick->HasCheckbox(true);
        tick->SetChecked(r->IsCalc != 0);
        rec->AddItem(tick);
        rec->AddItem(new CXTPReportRecordItemText(Q(r->CompoundName)))->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

void ZrSSTCompoundController::UpdateSST(IC_Chromatogram* chrom)
{
    // Has to come before the refresh, because FillReport finds the test through this pointer.
    m_pChrom = chrom;
    ReFreshReport();
}

bool ZrSSTCompoundController::CreateRClickMenus(QMenu& menu, QPoint)
{
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"), [this](CXTPReportRow* row) { return RClickCopy(row); });
    return true;
}

bool ZrSSTCompoundController::RClickCopy(CXTPReportRow*)
{
    if (m_onCopy)
        m_onCopy();
    return true;
}

void ZrSSTCompoundController::OnReportSelChanged(int row)
{
    // The row number serves only for this test; the record itself comes from the focused row. If
    // that is no compound row, null goes to both listeners, which then show no result.
    if (row == -1)
        return;
    auto* rec = dynamic_cast<ZrCompoundRecord*>(GetFocusRecord());
    ZrSSTResult* result = rec ? rec->m_pResult : nullptr;
    if (m_onSelected1)
        m_onSelected1(result);
    if (m_onSelected2)
        m_onSelected2(result);
}

void ZrSSTCompoundController::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    auto* rec = nm && nm->pRow ? dynamic_cast<ZrCompoundRecord*>(nm->pRow->GetRecord()) : nullptr;
    ZrSST* sst = GetSST();
    if (!rec || !nm->pItem || !sst)
        return;
    const bool ticked = nm->pItem->IsChecked();
    // The grid has already switched the box when this runs, so without the right it is switched
    // back: a box just ticked arrives as true and is set to false. Nothing is stored or recorded.
    if (!MayChangeSST()) {
        nm->pItem->SetChecked(!ticked);
        m_pReport->RedrawControl();
        return;
    }
    rec->m_pResult->IsCalc = ticked ? 1 : 0;
    sst->UpdateCompoundCalc(rec->m_pResult->CompoundName, ticked);
    // The two figures are the states before and after the click: ticking a compound passes "0" and
    // then "1".
    ZrUserOperateMgr::GetInstance()->RecordOperation(
        MODULE_CHROM, sst,
        "SST‘" + sst->m_name + "’化合物‘" + rec->m_pResult->CompoundName + (ticked ? "’参与计算" : "’不参与计算"),
        ticked ? "0" : "1", ticked ? "1" : "0", "");
}

// ---- chromatograms of one compound

ZrSSTChromSelReportController::ZrSSTChromSelReportController(IC_Chromatogram* chrom) : m_pChrom(chrom)
{
    // Starts with the test's first result, so the list can be filled before the user selects a
    // compound. Without a test m_pResult stays null and FillReport adds no rows.
    if (ZrSST* sst = GetSST())
        m_pResult = sst->GetResult(0);
}

ZrSST* ZrSSTChromSelReportController::GetSST()
{
    return SSTOf(m_pChrom);
}

bool ZrSSTChromSelReportController::InitReport()
{
    CEditReportController::InitReport();
    const std::wstring unit = SignalUnit(GetSST());
    AddColumn(m_pReport, 0, QStringLiteral("选择"), 40);
    AddColumn(m_pReport, 1, QStringLiteral("谱图名称"), 80);
    AddColumn(m_pReport, 2, QStringLiteral("化合物名称"), 80);
    AddColumn(m_pReport, 3, QStringLiteral("保留时间[min]"), 80);
    AddColumn(m_pReport, 4, QStringLiteral("峰面积") + calibui::UnitText(L"area", unit), 80);
    AddColumn(m_pReport, 5, QStringLiteral("峰高") + calibui::UnitText(L"height", unit), 80);
    AddColumn(m_pReport, 6, QStringLiteral("浓度"), 80);
    return true;
}

bool ZrSSTChromSelReportController::FillReport()
{
    ZrSST* sst = GetSST();
    if (!sst || !m_pResult)
        return true;
    std::vector<IC_Chromatogram*> chroms;
    sst->GetChroms(chroms);
    // Held in a local up to the end of the method, because the loop reads peak records that belong
    // to the calibrations.
    const ZrOrderedLocks locks = sst->LockCalibrations();
    for (IC_Chromatogram* c : chroms) {
        IC_CalibrateData_Chrom_Peak* p = sst->GetChromRecord(c->m_guid, m_pResult->CompoundName);
        // A chromatogram with no record of this compound gets no row, even though it belongs to
        // the test.
        if (!p)
            continue;
        auto* rec = new ZrSSTChromSelRecord(c);
        rec->SetReportController(this);
        auto* tick = new CXTPReportRecordItemText;
        tick->HasCheckbox(true);
        // Membership in the test decides whether a row appears; the result's own GUID list decides
        // whether it is ticked. An unticked row thus stays visible and can be ticked again.
        const auto& guids = m_pResult->ChromGuids;
        tick->SetChecked(std::find(guids.begin(), guids.end(), c->m_guid) != guids.end());
        rec->AddItem(tick);
        // The order has to follow columns 1 to 6 of InitReport. Only the concentration can read
        // "NG".
        const QString cells[] = {Q(c->m_name), Q(m_pResult->CompoundName),
                                 Fmt(KeyFormat(L"retentiontime"), p->RetainTime), Fmt(KeyFormat(L"area"), p->Area),
                                 Fmt(KeyFormat(L"height"), p->Height), ConcentText(KeyFormat(L"cententul"), p->Y)};
        for (const QString& text : cells)
            rec->AddItem(new CXTPReportRecordItemText(text))->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrSSTChromSelReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    // Settled once, when the bar is built. AddChroms and OnDelete ask for the right again, as it
    // may have changed by the time of the click.
    const bool enable = !m_bReadOnly && MayChangeSST();
    auto* add = new CXTPToolBar_CustumButton;
    bar.AddButton(add, ID_ADD, QStringLiteral("添加谱图"), true);
    add->SetClickCallBack([this] {
        ZrSST* sst = GetSST();
        if (sst == nullptr)
            return;
        // The present members are collected from the keys of the test's chromatogram map and
        // handed to the dialog; one that the manager does not return is left out.
        std::vector<IC_Chromatogram*> current, chosen;
        for (const auto& entry : sst->GetChromCalibrate())
            if (IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(entry.first, false))
                current.push_back(c);
        if (IC_ChromChooseDlg::GetChroms(chosen, current))
            AddChroms(chosen);
    });
    add->SetEnabled(enable);
    auto* del = new CXTPToolBar_CustumButton;
    bar.AddButton(del, ID_DELETE, QStringLiteral("删除谱图"), true);
    del->SetClickCallBack([this] { OnDelete(); });
    del->SetEnabled(enable);
    return true;
}

void ZrSSTChromSelReportController::SetResult(ZrSSTResult* result)
{
    // Null is allowed and empties the grid, since FillReport stops early without a result.
    m_pResult = result;
    ReFreshReport();
}

void ZrSSTChromSelReportController::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    auto* rec = nm && nm->pRow ? dynamic_cast<ZrSSTChromSelRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (!rec || !nm->pItem || !m_pResult)
        return;
    const bool ticked = nm->pItem->IsChecked();
    if (!MayChangeSST()) {
        nm->pItem->SetChecked(!ticked);
        m_pReport->RedrawControl();
        return;
    }
    // The GUID list changes first, then the result is recalculated, and only then is the listener
    // called. In another order the statistics would show the figures from before the click.
    if (ticked)
        m_pResult->AddChrom(rec->m_pChrom->m_guid);
    else
        m_pResult->DelChrom(rec->m_pChrom->m_guid);
    if (ZrSST* sst = GetSST()) {
        sst->CalcSSTResult(m_pResult);
        ZrUserOperateMgr::GetInstance()->RecordOperation(
            MODULE_CHROM, sst,
            "SST‘" + sst->m_name + "’化合物‘" + m_pResult->CompoundName + "’" + (ticked ? "选择" : "取消选择") +
                "谱图‘" + rec->m_pChrom->m_name + "’",
            "", "", "");
    }
    if (m_onResultChanged)
        m_onResultChanged(m_pResult);
}

void ZrSSTChromSelReportController::AddChroms(const std::vector<IC_Chromatogram*>& chosen)
{
    ZrSST* sst = GetSST();
    if (!sst || chosen.empty() || !MayChangeSST())
        return;
    // Only chromatograms that GetSSTChrom accepts go further. If none is left the user is told and
    // the test stays untouched.
    std::vector<IC_Chromatogram*> fit;
    ZrSST::GetSSTChrom(chosen, fit);
    if (fit.empty()) {
        ZrMessageBox(QStringLiteral("选择谱图，尚未进行校准运算，不可进行SST运算"), MB_OK);
        return;
    }
    // A chromatogram whose row refused the test stays out of it, unrecorded.
    QString refused;
    // Each chromatogram is handled on its own, so one failure does not stop the rest. With A
    // lacking a calibration, B refusing the GUID and C accepting it, A is passed over, B is named
    // in the closing message, and only C enters the map and the operation record.
    for (IC_Chromatogram* c : fit) {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(c->GetCalibrateGuid());
        if (!cal)
            continue;
        if (!c->SetSSTGuid(sst->m_guid)) {
            refused += QStringLiteral("\n") + QString::fromStdString(c->m_name);
            continue;
        }
        sst->GetChromCalibrate()[c->m_guid] = cal->m_guid;
        ZrUserOperateMgr::GetInstance()->RecordOperation(
            MODULE_CHROM, sst, "SST‘" + sst->m_name + "’添加谱图‘" + c->m_name + "’", "", "", "");
    }
    // Runs once, after the map has all its new entries, and before the main window and the grid
    // are told to show the test.
    sst->Init();
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_SST_SHOW_CHROM,
                reinterpret_cast<WPARAM>(sst), 0);
    ReFreshReport();
    if (!refused.isEmpty())
        ZrMessageBox(QStringLiteral("以下谱图SST保存失败：") + refused, MB_OK | MB_ICONERROR);
}

void ZrSSTChromSelReportController::OnDelete()
{
    auto* rec = dynamic_cast<ZrSSTChromSelRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个谱图"), MB_OK);
        return;
    }
    // Fetched before the GUID is cleared: if the page's own chromatogram is being removed, GetSST
    // would return null afterwards and the map entry could not be erased.
    ZrSST* sst = GetSST();
    if (!sst || !MayChangeSST())
        return;
    IC_Chromatogram* chrom = rec->m_pChrom;
    // Refused, the chromatogram stays in the test and nothing is recorded.
    if (!chrom->SetSSTGuid("")) {
        ZrMessageBox(QStringLiteral("SST保存失败"), MB_OK | MB_ICONERROR);
        return;
    }
    sst->GetChromCalibrate().erase(chrom->m_guid);
    const std::string name = chrom->m_name;
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, sst,
                                                     "SST‘" + sst->m_name + "’删除谱图‘" + name + "’", "", "", "");
    const bool own = chrom == m_pChrom;
    sst->Init();
    // Posted, so it is handled after this method returns. The test travels as a bare pointer and
    // has to be alive until then.
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_SST_SHOW_CHROM,
                reinterpret_cast<WPARAM>(sst), 0);
    // Once the page's own chromatogram is out, its GUID is empty and a refill from here would find
    // no test. The list is refreshed only when another chromatogram was removed.
    if (!own)
        ReFreshReport();
}

// ---- statistics

bool ZrSSTResultController::InitReport()
{
    // The chromatogram list's columns are reused so that the figures stand under the values they
    // summarise; the header would only repeat the one above.
    ZrSSTChromSelReportController::InitReport();
    m_pReport->header()->hide();
    SetNoGridLine();
    return true;
}

bool ZrSSTResultController::FillReport()
{
    // SetResult addresses these rows by position, so the order mean, SD, RSD must not change. In
    // each row cells 0 and 1 stay blank, cell 2 holds the label and cells 3 to 6 take the figures.
    CEditRecord* rows[] = {new ZrSSTAverageRecord, new ZrSSTSdRecord, new ZrSSTRsdRecord};
    const QString labels[] = {QStringLiteral("平均值"), QStringLiteral("SD"), QStringLiteral("RSD(%)")};
    for (int i = 0; i < 3; ++i) {
        rows[i]->SetReportController(this);
        rows[i]->AddItem(new CXTPReportRecordItemText)->SetEditable(false);
        rows[i]->AddItem(new CXTPReportRecordItemText)->SetEditable(false);
        rows[i]->AddItem(new CXTPReportRecordItemText(labels[i]))->SetEditable(false);
        for (int k = 0; k < 4; ++k)
            rows[i]->AddItem(new CXTPReportRecordItemText)->SetEditable(false);
        m_pReport->AddRecord(rows[i]);
    }
    // The rows are made without figures, so the current result is written in at the end.
    SetResult(m_pResult);
    return true;
}

// Unlike the base method it rewrites the cells in place and refills nothing. Called before the
// three rows exist it only stores the result, and FillReport shows it later.
void ZrSSTResultController::SetResult(ZrSSTResult* result)
{
    m_pResult = result;
    CXTPReportRecords* rows = m_pReport ? m_pReport->GetRecords() : nullptr;
    if (!rows || rows->GetCount() < 3)
        return;
    const QString formats[] = {calibui::ColumnFormat(1), calibui::ColumnFormat(7), calibui::ColumnFormat(8),
                               calibui::ColumnFormat(5)};
    // Without a result the figures come from a default-constructed one, which overwrites those of
    // the previous compound.
    const ZrSSTResult empty;
    const ZrSSTResult& r = result ? *result : empty;
    const double means[] = {r.AvgRetainTime, r.AvgArea, r.AvgHeight, r.AvgConcent};
    // The RSD fields are used as absolute deviations: the SD row prints them as they are, and
    // RsdText divides them by the mean to get the per cent.
    const double sds[] = {r.RSDRetainTime, r.RSDArea, r.RSDHeight, r.RSDConcent};
    for (int k = 0; k < 4; ++k) {
        // Only the concentration, k = 3, can be unquantified. Its mean then decides for all three
        // rows, so no deviation is shown beside a mean of "NG".
        const bool ng = k == 3 && !IsQuantified(means[k]);
        static_cast<CXTPReportRecordItemText*>(rows->GetAt(0)->GetItem(3 + k))
            ->SetValue(ng ? QStringLiteral("NG") : Fmt(formats[k], means[k]));
        static_cast<CXTPReportRecordItemText*>(rows->GetAt(1)->GetItem(3 + k))
            ->SetValue(ng ? QStringLiteral("NG") : Fmt(formats[k], sds[k]));
        static_cast<CXTPReportRecordItemText*>(rows->GetAt(2)->GetItem(3 + k))
            ->SetValue(ng ? QStringLiteral("NG") : ZrProcessSSTWnd::RsdText(sds[k], means[k], formats[k]));
    }
    m_pReport->RedrawControl();
}

// ---- the page

ZrProcessSSTWnd::ZrProcessSSTWnd(IC_Chromatogram* chrom, QWidget*)
    : CSubDlgBase(379, OPEN_NEW, nullptr), m_pChrom(chrom)
{
    resize(1155, 266);
}

// Members are destroyed in reverse order of declaration, and each controller is declared after its
// pane, so it dies first. Detaching them here keeps the panes from holding pointers to deleted
// controllers during their own destruction.
ZrProcessSSTWnd::~ZrProcessSSTWnd()
{
    m_compoundPane.SetController(nullptr);
    m_chromPane.SetController(nullptr);
    m_resultPane.SetController(nullptr);
}

QString ZrProcessSSTWnd::RsdText(double sd, double mean, const QString& format)
{
    // An SD of 0.05 with a mean of 2.0 gives 2.5. A mean of 0, or a quotient that is infinite or
    // not a number, gives the dash.
    if (mean == 0.0 || !std::isfinite(sd / mean))
        return QStringLiteral("—");
    return Fmt(format, sd / mean * 100.0);
}

BOOL ZrProcessSSTWnd::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    m_pCompounds = std::make_unique<ZrSSTCompoundController>(m_pChrom);
    m_pChroms = std::make_unique<ZrSSTChromSelReportController>(m_pChrom);
    m_pResults = std::make_unique<ZrSSTResultController>(m_pChrom);
    // The callbacks are in place before any pane is created. They reach the other controllers
    // through the page's members, so all three controllers have to exist before the first
    // selection.
    m_pCompounds->m_onCopy = [this] { OnCopy(); };
    m_pCompounds->m_onSelected1 = [this](ZrSSTResult* r) { m_pChroms->SetResult(r); };
    m_pCompounds->m_onSelected2 = [this](ZrSSTResult* r) { m_pResults->SetResult(r); };
    m_pChroms->m_onResultChanged = [this](ZrSSTResult* r) { m_pResults->SetResult(r); };
    m_compoundPane.SetController(m_pCompounds.get());
    m_compoundPane.CreatePaneWnd(QRect(), this);
    m_chromPane.SetController(m_pChroms.get());
    m_chromPane.CreatePaneWnd(QRect(), this);
    m_resultPane.SetController(m_pResults.get());
    m_resultPane.CreatePaneWnd(QRect(), this);
    // Null stands for a layout without a Qt event: the base class is skipped and only the panes
    // are placed.
    resizeEvent(nullptr);
    return TRUE;
}

void ZrProcessSSTWnd::resizeEvent(QResizeEvent* e)
{
    if (e)
        CSubDlgBase::resizeEvent(e);
    // Events that arrive before OnInitDialog has made the controllers are ignored.
    if (!m_pCompounds)
        return;
    const int cx = width(), cy = height();
    // The compound pane is a square as wide as the page is high, and the statistics take the
    // lowest 70 pixels of the rest. At 1155 by 266 the compounds get 266 by 266, the list 889 by
    // 196 and the statistics 889 by 70.
    m_compoundPane.setGeometry(0, 0, cy, cy);
    m_chromPane.setGeometry(cy, 0, cx - cy, cy - 70);
    m_resultPane.setGeometry(cy, cy - 70, cx - cy, 70);
}

void ZrProcessSSTWnd::UpdateSST(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    // All three pointers change before the first refill, because the selection below runs on into
    // the other two grids. The controllers must exist, so OnInitDialog has to come first.
    m_pCompounds->m_pChrom = chrom;
    m_pChroms->m_pChrom = chrom;
    m_pResults->m_pChrom = chrom;
    m_pCompounds->UpdateSST(chrom);
    // The 0 merely says that something is selected; the focused record decides which result is
    // shown.
    m_pCompounds->OnReportSelChanged(0);
}

void ZrProcessSSTWnd::GetSelChromGuids(std::vector<std::string>& out)
{
    // Reads the tick boxes as they stand in the grid. GUIDs are appended, so whatever the caller
    // already had in the list stays.
    CXTPReportRecords* rows = m_pChroms->GetEditReport()->GetRecords();
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrSSTChromSelRecord*>(rows->GetAt(i));
        if (rec && rec->GetItem(0)->IsChecked())
            out.push_back(rec->m_pChrom->m_guid);
    }
}

QString ZrProcessSSTWnd::GetCopyText()
{
    ZrSST* sst = SSTOf(m_pChrom);
    if (!sst)
        return QString();
    std::vector<ZrSSTResult*> results;
    sst->GetSSTResults(results);
    const std::wstring unit = m_pChrom->GetYUnitStr();
    const ZrOrderedLocks locks = sst->LockCalibrations();
    // The copied values use one fixed format, independent of the column formats on screen.
    const QString f = QStringLiteral("%.6lf");
    auto numbers = [&](const QString& label, const double (&v)[4]) {
        return label + "\t" + Fmt(f, v[0]) + "\t" + Fmt(f, v[1]) + "\t" + Fmt(f, v[2]) + "\t" + ConcentText(f, v[3]) +
               "\r\n";
    };
    QString text;
    for (ZrSSTResult* r : results) {
        // Only compounds whose result includes the page's chromatogram are copied; the others are
        // left out entirely.
        if (std::find(r->ChromGuids.begin(), r->ChromGuids.end(), m_pChrom->m_guid) == r->ChromGuids.end())
            continue;
        text += Q(r->CompoundName) + "\r\n";
        text += QStringLiteral("谱图名称\t保留时间[min]\t峰面积") + calibui::UnitText(L"area", unit) +
                QStringLiteral("\t峰高") + calibui::UnitText(L"height", unit) + QStringLiteral("\t浓度\r\n");
        std::vector<IC_Chromatogram*> chroms;
        r->GetChroms(chroms);
        for (IC_Chromatogram* c : chroms) {
            if (IC_CalibrateData_Chrom_Peak* p = sst->GetChromRecord(c->m_guid, r->CompoundName))
                text += numbers(Q(c->m_name), {p->RetainTime, p->Area, p->Height, p->Y});
        }
        const double means[4] = {r->AvgRetainTime, r->AvgArea, r->AvgHeight, r->AvgConcent};
        const double sds[4] = {r->RSDRetainTime, r->RSDArea, r->RSDHeight, r->RSDConcent};
        text += numbers(QStringLiteral("平均值"), means);
        text += numbers(QStringLiteral("SD"), sds);
        QString rsd = QStringLiteral("RSD(%)");
        // Built apart from the lambda, because each value may turn into a dash and the
        // concentration into "NG".
        for (int k = 0; k < 4; ++k)
            rsd += "\t" + (k == 3 && !IsQuantified(means[k]) ? QStringLiteral("NG") : RsdText(sds[k], means[k], f));
        text += rsd + "\r\n";
    }
    return text;
}

void ZrProcessSSTWnd::OnCopy()
{
    const QString text = GetCopyText();
    // An empty text leaves the clipboard as it was. That covers a page without a test as well as a
    // test with no compound that includes the chromatogram.
    if (text.isEmpty())
        return;
    ZrClipBoardTool clip;
    if (!clip.SetClipBoardData_String(text))
        ZrMessageBox(QStringLiteral("复制失败"), MB_OK);
}
