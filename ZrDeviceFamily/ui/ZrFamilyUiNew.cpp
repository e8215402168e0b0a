/*
 * Maps a unit kind to the concrete user interface object for it: method page, runtime dialog,
 * chart controller, grid row controller or print helper. The factories keep no state and hand back
 * a new object that is not tracked here, or null when the kind has no such part, so callers must
 * test the result. The switches list the kinds without a default, which lets a compiler warn when
 * a new kind is not handled; the return after them covers values outside the enumeration.
 */
#include "ZrDeviceFamily/ui/ZrFamilyUiNew.h"

#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDeviceFamily/ui/ZrFamilyMethodPage.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ui/ZrChartControlController_SubDevice.h"
#include "ZrDevicePlus/ui/ZrInstrumentGridController.h"
#include "ZrDevicePlus/ui/ZrPrintPdfHelper.h"
#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"
#include "ZrDevicePlus/ui/ZrSubDevice_EluentPage.h"

// The three detector kinds share one page and the two eluent kinds another. perPumpValve matters
// for the valve alone, where it selects between the page with flow and wash settings and the one
// with just the enable box.
ZrMethodPropertyBaseDlg* ZrNewFamilyPropertyDlg(ZrUnitKind kind, bool perPumpValve)
{
    switch (kind) {
    case ZrUnitKind::Pump: return ZrNewFamilyPumpPage();
    case ZrUnitKind::Temp: return ZrNewFamilyTempPage();
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrFamilyMethodPage_Detector;
    case ZrUnitKind::Supp: return ZrNewFamilySuppPage();
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: return new ZrSubDevice_EluentPage;
    case ZrUnitKind::AS: return ZrNewFamilyASPage();
    case ZrUnitKind::Valve: return ZrNewFamilyValvePage(perPumpValve);
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return nullptr;
    }
    return nullptr;
}

// Here the two eluent kinds get different dialogs, although they share a method page. The valve
// has a method page but no runtime dialog.
ZrRuntimeDlg* ZrNewFamilyRTDlg(ZrUnitKind kind, ZrSubDevice* subDevice)
{
    switch (kind) {
    case ZrUnitKind::Pump: return new ZrRTDlg_Pump(subDevice);
    case ZrUnitKind::Temp: return new ZrRTDlg_Temp(subDevice);
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrRTDlg_Detector(subDevice);
    case ZrUnitKind::Supp: return new ZrRTDlg_Supp(subDevice);
    case ZrUnitKind::EluentVQ5: return new ZrRTDlg_Eluent(subDevice);
    case ZrUnitKind::EluentExt: return new ZrRTDlg_EluentExt(subDevice);
    case ZrUnitKind::AS: return new ZrRTDlg_AS(subDevice);
    case ZrUnitKind::Valve:
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return nullptr;
    }
    return nullptr;
}

ZrChartControlController* ZrNewFamilyRTChartController(ZrUnitKind kind, ZrSubDevice* subDevice)
{
    // The sub-device decides whether there is a chart: it must show both its monitor and its
    // chart. The null test comes first because the other two call through the pointer.
    if (!subDevice || !subDevice->IsShowMonitor() || !subDevice->IsShowChart())
        return nullptr;
    if (kind == ZrUnitKind::EluentVQ5 || kind == ZrUnitKind::EluentExt)
        return new ZrChartControlController_Eluent(subDevice);
    // Kinds are not filtered here, so a valve or autosampler would get the general controller if
    // its flags ask for a chart.
    return new ZrChartControlController_SubDevice(subDevice);
}

// The autosampler gets null here even though it has a runtime dialog, so one part existing does
// not imply the others.
CZrSubDeviceGridItemController* ZrNewFamilyGridItemController(ZrUnitKind kind, ZrSubDevice* subDevice,
                                                              ZrInstrumentGridController* grid)
{
    switch (kind) {
    case ZrUnitKind::Pump: return new ZrGridItemController_Pump(subDevice, grid);
    case ZrUnitKind::Temp: return new ZrGridItemController_Temp(subDevice, grid);
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrGridItemController_Detector(subDevice, grid);
    case ZrUnitKind::Supp: return new ZrGridItemController_Supp(subDevice, grid);
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: return new ZrGridItemController_Eluent(subDevice, grid);
    case ZrUnitKind::AS:
    case ZrUnitKind::Valve:
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return nullptr;
    }
    return nullptr;
}

// Takes the sub-device's GUID rather than a pointer to it. The picture path is used for the eluent
// kinds and ignored for the rest.
ZrPrintPdfHelper* ZrNewFamilyPdfHelper(ZrUnitKind kind, const GUID& subDevice, ZrMethod* method,
                                       const std::string& picturePath)
{
    switch (kind) {
    case ZrUnitKind::Pump: return new ZrPrintPdfHelper_ChromMed_Pump(subDevice, method);
    case ZrUnitKind::Temp: return new ZrPrintPdfHelper_ChromMed_Temp(subDevice, method);
    case ZrUnitKind::Supp: return new ZrPrintPdfHelper_ChromMed_Supp(subDevice, method);
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: return new ZrPrintPdfHelper_ChromMed_Eluent(subDevice, method, picturePath);
    case ZrUnitKind::AS: return new ZrPrintPdfHelper_ChromMed_AS(subDevice, method);
    // Detectors have a method page but no print helper of their own here, so null is a normal
    // result for them.
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC:
    case ZrUnitKind::Valve:
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return nullptr;
    }
    return nullptr;
}
