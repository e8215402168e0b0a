/*
 * Declares the entry list of a calibration, its row type and the event sent when the selection
 * moves. A row ties the list to one entry, so that edits and ticks can be traced back from the row
 * to the data. The list holds plain pointers to the calibration data and the entries, and frees
 * neither.
 */
#pragma once
// Chromatogram entries of a calibration with their sample type and level;
// exactly one of them is ticked as the calibration's selected chromatogram.
#include <functional>
#include <string>

#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_CalibrateData;
class IC_CalibrateData_Chrom;

// The calibration's selected chromatogram changed.
class ZrCalibrate_Event_SelChrom : public ZrEvent {
public:
    std::string GetListenerID() override { return "ZrCalibrate_EventListenerSelChrom"; }
};

class ZrCalcChromController : public CEditReportController {
public:
    explicit ZrCalcChromController(IC_CalibrateData* data);
    ZrCalcChromController(const ZrCalcChromController& other) = default;
    ZrCalcChromController& operator=(const ZrCalcChromController& other) = default;
    ~ZrCalcChromController() override;

    bool InitReport() override;
    bool FillReport() override;
    void OnReportCheckItem(NMHDR* notify) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    // The callback runs after rows are added with AddChrom and after cell edits, but not when the
    // tick moves; that is announced by the event.
    void SetCBFunc(std::function<void(bool)> func) { m_onChanged = std::move(func); }
    void UpdateCalibrateData(IC_CalibrateData* data);
    void AddChrom(IC_CalibrateData_Chrom* entry);
    void AddChrom_UI(IC_CalibrateData_Chrom* entry);
    void DelChrom(IC_CalibrateData_Chrom* entry);
    std::string GetSelChromGuid();
    bool SetRowChecked(CXTPReportRow* row, bool checked);

private:
    IC_CalibrateData* m_pData;
    std::function<void(bool)> m_onChanged;
    // Points into a row of the report; null while no row is ticked.
    CXTPReportRecordItem* m_pCheckedItem = nullptr;
};

class ZrCalcChromRecord : public CEditRecord {
public:
    ZrCalcChromRecord(ZrCalcChromController* controller, IC_CalibrateData_Chrom* entry)
        : m_pOwner(controller), m_pEntry(entry) {}
    ZrCalcChromController* m_pOwner;
    IC_CalibrateData_Chrom* m_pEntry;
};
