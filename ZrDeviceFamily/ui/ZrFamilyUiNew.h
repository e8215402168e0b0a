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

ZrMethodPropertyBaseDlg* ZrNewFamilyPropertyDlg(ZrUnitKind kind);
ZrRuntimeDlg* ZrNewFamilyRTDlg(ZrUnitKind kind, ZrSubDevice* subDevice);
ZrChartControlController* ZrNewFamilyRTChartController(ZrUnitKind kind, ZrSubDevice* subDevice);
CZrSubDeviceGridItemController* ZrNewFamilyGridItemController(ZrUnitKind kind, ZrSubDevice* subDevice,
                                                              ZrInstrumentGridController* grid);
ZrPrintPdfHelper* ZrNewFamilyPdfHelper(ZrUnitKind kind, const GUID& subDevice, ZrMethod* method,
                                       const std::string& picturePath);
