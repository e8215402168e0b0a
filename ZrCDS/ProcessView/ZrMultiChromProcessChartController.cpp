/*
 * Draws several chromatograms on one chart and tracks which of them is current. CreateSeries picks
 * the source: the overlap list, the chromatograms of the current one's suitability test, or the
 * single chromatogram when there is no test. The index in that source list doubles as the index in
 * the series collection, and labels, visibility and legend picks all rely on this. Visibility can
 * be changed on its own, whereas a new current chromatogram rebuilds the series.
 */
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"

#include <qcustomplot.h>

#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {
const char* kSection = "ProcessView";

HWND MainWnd()
{
    return ZrProjectMgr::GetInstance().GetMainWnd();
}
}

ZrMultiChromProcessChartController::ZrMultiChromProcessChartController(IC_Chromatogram* chrom,
                                                                       HWND readout)
    : ZrProcessChartController(chrom, readout)
{
    m_bShowName = m_bShowRetainTime = m_bShowIndex = true;
    m_bLegendVisible = true;
    m_strIniPath = ZrTool::GetApplicationPath() + "/processSetInfo.ini";
    // Needs m_strIniPath, and replaces the switch values set above with the stored ones.
    ReadIniInfo();
    m_nBottomPixels = 100;
}

void ZrMultiChromProcessChartController::ReadIniInfo()
{
    // Only the value 1 counts as on; the default applies when the key is absent.
    auto on = [this](const char* key, const char* def) {
        return ZrTool::GetIniInt(kSection, key, def, m_strIniPath) == 1;
    };
    m_bShowAll = on("bAll", "0");
    m_bShowRetainTime = on("bShowRetainTime", "1");
    m_bShowName = on("bShowName", "1");
    m_bShowIndex = on("bShowIndex", "1");
    // Labels as a whole are visible as soon as one of the three parts is.
    m_bLabelVisible = m_bShowName || m_bShowRetainTime || m_bShowIndex;
}

// The base class applies the switch and this override adds storing it, so the choice is there when
// the next controller reads the file. The other two label switches work the same way.
void ZrMultiChromProcessChartController::SetShowLableName(bool show)
{
    ZrProcessChartController::SetShowLableName(show);
    ZrTool::SetIniInt(kSection, "bShowName", show ? 1 : 0, m_strIniPath);
}

void ZrMultiChromProcessChartController::SetShowLableRetainTime(bool show)
{
    ZrProcessChartController::SetShowLableRetainTime(show);
    ZrTool::SetIniInt(kSection, "bShowRetainTime", show ? 1 : 0, m_strIniPath);
}

void ZrMultiChromProcessChartController::SetShowLableIndex(bool show)
{
    ZrProcessChartController::SetShowLableIndex(show);
    ZrTool::SetIniInt(kSection, "bShowIndex", show ? 1 : 0, m_strIniPath);
}

// Only records the mode and copies the list; the series themselves change when CreateSeries next
// runs.
void ZrMultiChromProcessChartController::SetOveLap(bool overlap, std::vector<IC_Chromatogram*>& list)
{
    m_bOverLap = overlap;
    m_overlap = list;
    // Otherwise only the current chromatogram of the overlap would be seen. Leaving overlap does
    // not switch show-all off again.
    if (overlap)
        m_bShowAll = true;
}

void ZrMultiChromProcessChartController::CreateChromLineStlye(ZrProcessChartSeries* series)
{
    ZrProcessChartController::CreateChromLineStlye(series);
    // Every series starts without labels. AddSeriesOf and CreateSeries turn them on afterwards for
    // the current chromatogram.
    if (series)
        series->SetLabelsVisible(false);
}

ZrSST* ZrMultiChromProcessChartController::GetSST()
{
    if (!m_pChrom)
        return nullptr;
    return ZrSSTManager::GetInstance()->GetSST(m_pChrom->GetSSTGuid());
}

std::vector<IC_Chromatogram*> ZrMultiChromProcessChartController::SeriesChroms()
{
    if (m_bOverLap)
        return m_overlap;
    std::vector<IC_Chromatogram*> out;
    ZrSST* sst = GetSST();
    if (!sst)
        return out;
    // The test keeps its chromatograms ordered by GUID text; one without a
    // chromatogram takes no series. Each is drawn, so its details load.
    for (const auto& entry : sst->GetChromCalibrate())
        if (IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(entry.first, true))
            out.push_back(c);
    return out;
}

// Returns the new series only in the single case. In the other two the series have already been
// added one by one, so null does not mean failure there.
ZrChartSeries* ZrMultiChromProcessChartController::CreateSeries()
{
    if (m_bOverLap)
        return CreateSeriesOverLap();
    if (!m_pChrom || !GetSST()) {
        // The one chromatogram's series is the current one: its labels follow the switches.
        ZrChartSeries* series = ZrProcessChartController::CreateSeries();
        if (series)
            series->SetLabelsVisible(m_bLabelVisible);
        return series;
    }
    AddSeriesOf(SeriesChroms());
    return nullptr;
}

ZrChartSeries* ZrMultiChromProcessChartController::CreateSeriesOverLap()
{
    AddSeriesOf(m_overlap);
    return nullptr;
}

void ZrMultiChromProcessChartController::AddSeriesOf(const std::vector<IC_Chromatogram*>& chroms)
{
    m_points.clear();
    // Position i is used for both the list and the series collection. This holds only while the
    // collection starts empty and each entry adds exactly one series.
    for (size_t i = 0; i < chroms.size(); ++i) {
        AddChrom(chroms[i]);
        if (IsCurrent(chroms[i])) {
            // Set before GetSeries below, which looks the series up by this index.
            m_nCurSeries = static_cast<int>(i);
            AddLablePoints();
            if (ZrChartSeries* series = GetSeries(m_nCurSeries))
                series->SetLabelsVisible(m_bLabelVisible);
        }
    }
    ApplyVisibility(chroms);
}

void ZrMultiChromProcessChartController::AddChrom(IC_Chromatogram* chrom)
{
    if (!chrom)
        return;
    ZrProcessChartSeries* series =
        ZrProcessChartController::CreateSeries(QString::fromStdString(chrom->m_name), chrom->GetRadio());
    if (!series)
        return;
    // The lambda holds raw pointers, so the series and the chromatogram must still exist when it
    // is called.
    chrom->ReadPoints([this, series, chrom](const std::vector<ZrPoint>& points) {
        // Without points the series stays empty but keeps its place, so the indexes of the later
        // ones do not shift.
        if (points.empty())
            return;
        AddPoints(series, points);
        AddBaseLines(series, chrom);
        AddAreas(series, chrom, points);
    });
}

// Compares GUIDs, so a different object for the same chromatogram is also recognised as current.
bool ZrMultiChromProcessChartController::IsCurrent(IC_Chromatogram* chrom) const
{
    return chrom && m_pChrom && chrom->m_guid == m_pChrom->m_guid;
}

void ZrMultiChromProcessChartController::AddChromFilter(IC_Chromatogram* chrom)
{
    if (!chrom)
        return;
    ZrProcessChartSeries* series = ZrProcessChartController::CreateSeries(
        QString::fromStdString(chrom->m_name + "1"), chrom->GetRadio());
    std::vector<ZrPoint> points, smooth;
    chrom->GetPoints(points);
    if (series && !points.empty()
        && ZrMathUtil::GetMedianSmoothPointsRepair(points, static_cast<int>(points.size()), smooth, 11))
        AddPoints(series, smooth);
}

// Shows or hides the existing graphs without rebuilding them. For A, B, C with B current and
// show-all off, only B stays visible; with show-all on, all three are.
void ZrMultiChromProcessChartController::ApplyVisibility(const std::vector<IC_Chromatogram*>& chroms)
{
    for (size_t i = 0; i < chroms.size(); ++i) {
        ZrChartSeries* series = m_pSeriesCollection ? m_pSeriesCollection->GetAt(static_cast<int>(i)) : nullptr;
        if (series && series->GetGraph())
            series->GetGraph()->setVisible(IsCurrent(chroms[i]) || m_bShowAll);
    }
    Redraw();
}

bool ZrMultiChromProcessChartController::ShowChromsSST()
{
    // With neither overlap nor a test the list is empty, so the single series keeps its visibility
    // and the chart is just redrawn.
    ApplyVisibility(SeriesChroms());
    return true;
}

bool ZrMultiChromProcessChartController::ShowChromsOverLap()
{
    // False tells SetShowCur that there is no overlap to show, and it turns to the test's
    // chromatograms instead.
    if (!m_bOverLap || m_overlap.empty())
        return false;
    ApplyVisibility(m_overlap);
    return true;
}

bool ZrMultiChromProcessChartController::SetShowCur()
{
    m_bShowAll = !m_bShowAll;
    if (!ShowChromsOverLap())
        ShowChromsSST();
    return true;
}

// Maps a series position back to its chromatogram, using the same list that created the series. An
// index out of range gives null.
IC_Chromatogram* ZrMultiChromProcessChartController::GetChrom(int index)
{
    if (m_bOverLap)
        return index >= 0 && static_cast<size_t>(index) < m_overlap.size() ? m_overlap[index] : nullptr;
    if (!m_pChrom)
        return nullptr;
    const std::vector<IC_Chromatogram*> chroms = SeriesChroms();
    return index >= 0 && static_cast<size_t>(index) < chroms.size() ? chroms[index] : nullptr;
}

bool ZrMultiChromProcessChartController::SelCurSeries(int index)
{
    // If the base class refuses the index, the main window is not told.
    if (!ZrProcessChartController::SelCurSeries(index))
        return false;
    // The message carries a bare pointer and is handled later, so the chromatogram must still
    // exist by then.
    PostMessage(MainWnd(), WM_OPEN_CHROM_PROCESS, reinterpret_cast<WPARAM>(GetChrom(index)), 0);
    return true;
}

void ZrMultiChromProcessChartController::OnAreaChanged(int areaIndex)
{
    if (areaIndex == -1)
        return;
    PostMessage(MainWnd(), WM_CHART_AREA_CHANGED, reinterpret_cast<WPARAM>(m_pChrom), areaIndex);
}

void ZrMultiChromProcessChartController::UpdateChrom(IC_Chromatogram* chrom)
{
    // Assigned before the rebuild, because CreateSeries, GetSST and IsCurrent all read m_pChrom.
    // In the other order the chart would be built for the previous chromatogram.
    m_pChrom = chrom;
    RemoveAllReCreate();
    UpdateRange();
}
