#pragma once
// "选择定量计算的峰": the peaks of the calibration's selected chromatogram;
// a ticked peak becomes a compound of the calibration.
#include <functional>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_CalibrateData;
class ZrCompoundInfo;
class ZrPeak;

class ZrPeakSelController : public CEditReportController {
public:
    ZrPeakSelController(IC_CalibrateData* data, OpenFlag flag);
    ~ZrPeakSelController() override;

    bool InitReport() override;
    bool FillReport() override;
    void OnReportCheckItem(NMHDR* notify) override;

    void SetPeaks(const std::vector<ZrPeak*>& peaks);
    void SetCompounds(const std::vector<ZrCompoundInfo*>& compounds);
    // Brings the compounds in line with the ticks; false (with the message)
    // without peaks or without a ticked peak.
    bool Check();

    void SetCalibrateData(IC_CalibrateData* data) { m_pData = data; }
    std::vector<ZrPeak*>& GetPeaks() { return m_peaks; }
    std::vector<ZrCompoundInfo*>& GetCompounds() { return m_compounds; }

    bool m_bChanged = false;
    std::function<void()> m_onChanged;
    std::function<void(ZrCompoundInfo*, bool)> m_onPeakSelected;

    static double ApexTime(ZrPeak* peak);

private:
    ZrCompoundInfo* MakeCompound(ZrPeak* peak);
    void ClearPeaks();
    void ClearCompounds();

    std::vector<ZrPeak*> m_peaks;
    std::vector<ZrCompoundInfo*> m_compounds;
    IC_CalibrateData* m_pData;
};

class CPeakSelRecord : public CEditRecord {
public:
    CPeakSelRecord(ZrPeakSelController* controller, ZrPeak* peak) : m_pOwner(controller), m_pPeak(peak) {}
    ZrPeakSelController* m_pOwner;
    ZrPeak* m_pPeak;
};
