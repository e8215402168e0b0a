#pragma once
// Several chromatograms on one processing chart: those of the current
// chromatogram's suitability test, or a list the user chose (overlap). The
// current chromatogram's series carries the labels; the others show when
// show-all is on. The label switches are kept in "processSetInfo.ini".
#include <string>
#include <vector>

#include "ZrCDS/ProcessView/ZrProcessChartController.h"

class ZrSST;

// To the main window: wParam the chromatogram of the legend entry picked.
inline constexpr UINT WM_OPEN_CHROM_PROCESS = 7645;
// To the main window: wParam the current chromatogram, lParam the area.
inline constexpr UINT WM_CHART_AREA_CHANGED = 7647;

class ZrMultiChromProcessChartController : public ZrProcessChartController {
public:
    ZrMultiChromProcessChartController(IC_Chromatogram* chrom, HWND readout);

    ZrChartSeries* CreateSeries() override;
    bool SelCurSeries(int index) override;
    void OnAreaChanged(int areaIndex) override;
    void UpdateChrom(IC_Chromatogram* chrom) override;
    void SetShowLableName(bool show) override;
    void SetShowLableRetainTime(bool show) override;
    void SetShowLableIndex(bool show) override;
    void CreateChromLineStlye(ZrProcessChartSeries* series) override;

    void ReadIniInfo();
    void SetOveLap(bool overlap, std::vector<IC_Chromatogram*>& list);
    ZrChartSeries* CreateSeriesOverLap();
    // One chromatogram as a new series with its baselines and areas.
    void AddChrom(IC_Chromatogram* chrom);
    // A median-smoothed copy (11 points) named after it with "1".
    void AddChromFilter(IC_Chromatogram* chrom);
    IC_Chromatogram* GetChrom(int index);
    ZrSST* GetSST();
    bool SetShowCur();
    bool ShowChromsSST();
    bool ShowChromsOverLap();

    const std::string& GetIniPath() const { return m_strIniPath; }
    bool IsShowAll() const { return m_bShowAll; }

private:
    // The chromatograms of the series, in series order.
    std::vector<IC_Chromatogram*> SeriesChroms();
    // Adds the chromatograms as series, the current one with its labels.
    void AddSeriesOf(const std::vector<IC_Chromatogram*>& chroms);
    void ApplyVisibility(const std::vector<IC_Chromatogram*>& chroms);
    bool IsCurrent(IC_Chromatogram* chrom) const;

    std::vector<IC_Chromatogram*> m_overlap;
    bool m_bOverLap = false;
    bool m_bShowAll = false;
    std::string m_strIniPath;
};
