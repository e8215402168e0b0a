#pragma once
// Makes the unit's method page, the framework's run-time panel, real-time chart, property-grid
// category and method-print section of a model's unit, without pulling Qt
// Widgets into model code. Null for a unit that has none.
#include <string>

#include "ZrTool/ZrTool/ZrTool.h"

enum class ZrUnitKind;
class CZrSubDeviceGridItemController;
class ZrChartControlController;
class ZrInstrumentGridController;
class ZrMethod;
class ZrMethodPropertyBaseDlg;
class ZrPrintPdfHelper;
class ZrRuntimeDlg;
class ZrSubDevice;
class TrayWndDlg;

// perPumpValve: the valve injects through the per-pump (its method is the
// VQ7Plus valve method).
ZrMethodPropertyBaseDlg* ZrNewFamilyPropertyDlg(ZrUnitKind kind, bool perPumpValve);
ZrRuntimeDlg* ZrNewFamilyRTDlg(ZrUnitKind kind, ZrSubDevice* subDevice);
ZrChartControlController* ZrNewFamilyRTChartController(ZrUnitKind kind, ZrSubDevice* subDevice);
CZrSubDeviceGridItemController* ZrNewFamilyGridItemController(ZrUnitKind kind, ZrSubDevice* subDevice,
                                                              ZrInstrumentGridController* grid);
ZrPrintPdfHelper* ZrNewFamilyPdfHelper(ZrUnitKind kind, const GUID& subDevice, ZrMethod* method,
                                       const std::string& picturePath);

// The tray picker of a tray kind ("K3", "K4", "K8_F"); null for another.
// Registered as the autosamplers' tray creator when the library loads.
TrayWndDlg* ZrNewFamilyTrayWnd(const std::string& trayKind);
