#pragma once
// The table of the 23 instrument models: type id, catalogue machine type,
// model number, connection kind, family group and the function units with
// their interface GUIDs. Factories, devices and the catalogue seed all
// follow it, so a correction is one line here (and its row in the seed).
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrTool.h"

enum class ZrUnitKind {
    Pump,
    Temp,
    Detector,    // conductivity
    DetectorUV,
    DetectorEC,  // amperometric
    Supp,
    EluentVQ5,   // built into the instrument, on the suppressor's registers
    EluentExt,   // the external generator's own register map
    Valve,
    TopPump,
    BottomPump,
    AS,
};

struct ZrUnitInfo {
    ZrUnitKind kind;
    const char* iface;
    int machineType;
    const char* name;
};

struct ZrModelInfo {
    const char* model;
    const char* typeId;
    int machineType;
    int modelNo;   // what register 4000 reports
    int connType;  // 0 serial, 1 TCP, 2 UDP
    int groupId;
    const char* groupName;
    std::vector<ZrUnitInfo> units;

    // The unit of that interface GUID; null when the model has none.
    const ZrUnitInfo* FindUnit(const GUID* iface) const;
    GUID GetTypeGuid() const;
};

// The 23 models in registration order.
const std::vector<ZrModelInfo>& ZrModelTable();
// The model of a type id (any letter case); null when unknown.
const ZrModelInfo* ZrFindModel(const std::string& typeId);
const ZrModelInfo* ZrFindModelByName(const std::string& model);
// Display order of a unit kind (pump 1 ... autosampler 20).
int ZrUnitKindCode(ZrUnitKind kind);
