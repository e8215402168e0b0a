#pragma once
// A device in the device trees of the autosampler and detector drivers:
// kind, machine family, reader name and owned child devices.
#include <string>
#include <vector>

#include "ZrBase/ZrObj.h"

// Kinds in numbered ranges: 100-102 ion-chromatography units, 400-402
// conductivity units, 500-502 temperature units, 700-703 autosamplers.
enum ZrDeviceType : int {
    ZrDeviceType_None = 0,
    ZrDeviceType_ICFirst = 100,
    ZrDeviceType_ICLast = 102,
    ZrDeviceType_CCFirst = 400,
    ZrDeviceType_CCLast = 402,
    ZrDeviceType_TempFirst = 500,
    ZrDeviceType_TempLast = 502,
    ZrDeviceType_ASFirst = 700,
    ZrDeviceType_ASLast = 703,
};

// Machine families; 16 is shown as "LC", 32 as "AS".
enum ZrMachineType : int {
    ZrMachineType_None = 0,
    ZrMachineType_LC = 16,
    ZrMachineType_AS = 32,
};

class ZrDeviceObj : public ZrObj {
public:
    ZrDeviceObj() = default;
    // Copies every field; the children are copied too (each copy owned by
    // the new device), so that two devices never own the same child.
    ZrDeviceObj(const ZrDeviceObj& other);
    ZrDeviceObj& operator=(const ZrDeviceObj& other);
    // Deletes the children.
    ~ZrDeviceObj() override;

    using ZrObj::CopyFrom;
    ZrDeviceObj* Copy() override;
    // Copies name, GUID, kind, machine family and reader name, then appends
    // a copy of each child of other, owned by this device.
    virtual void CopyFrom(ZrDeviceObj* other);
    virtual double GetSetData();

    // The device takes ownership of child.
    void AddChild(ZrDeviceObj* child);
    // The first direct child of that kind; null when none.
    ZrDeviceObj* GetChildByType(ZrDeviceType type);
    std::vector<ZrDeviceObj*>& GetChilds() { return m_childs; }
    // Empties the child list without deleting the children.
    void Clear() { m_childs.clear(); }

    ZrDeviceType GetType() { return m_type; }
    void SetType(ZrDeviceType type) { m_type = type; }
    ZrMachineType GetMachineType() { return m_machineType; }
    void SetMachineType(ZrMachineType type) { m_machineType = type; }
    std::string GetReaderName() { return m_readerName; }

    bool IsICType() { return m_type >= 100 && m_type <= 102; }
    bool IsCCType() { return m_type >= 400 && m_type <= 402; }
    bool IsTempType() { return m_type >= 500 && m_type <= 502; }
    bool IsASType() { return m_type >= 700 && m_type <= 703; }

    ZrDeviceType m_type = ZrDeviceType_None;
    ZrMachineType m_machineType = ZrMachineType_None;
    std::string m_readerName;
    std::string m_text2;
    std::vector<ZrDeviceObj*> m_childs;
    ZrDeviceObj* m_parent = nullptr;

private:
    void DeleteChilds();
    void CopyChildsOf(const ZrDeviceObj& other);
};
