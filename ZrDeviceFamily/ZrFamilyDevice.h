#pragma once
// A device of one of the models: its type id, model number and catalogue
// fields come from the model table; its channel kind (serial, TCP, UDP)
// follows the connection type when a channel opens; it offers its units'
// start commands and switches them off at shut-down. Autosampler models
// take the autosampler device base.
#include <vector>

#include "ZrDevicePlus/ZrDevice.h"

struct ZrModelInfo;
class ZrFamilyRWConfig;
class ZrSubDevice;

template <class Base>
class ZrFamilyDeviceT : public Base {
public:
    explicit ZrFamilyDeviceT(const ZrModelInfo* model);

    const GUID& GetIID() override { return m_typeGuid; }
    // A new device of the same model with Init_Data done.
    ZrObj* Copy() override;
    void Init_Data() override;
    // Pump, suppressor, temperatures and eluent generator off.
    void ShutDown() override;
    // The units' commands; the caller deletes them.
    void GetCmdConfigs(std::vector<CmdParamConfig*>& configs) override;
    // Connection type 2 keeps its channels in the TCP rows.
    void ReadConfig_Sql() override;
    void WriteConfig_Sql() override;
    // Replaces the channel when its kind differs from the connection type.
    bool OpenPipe(int channel) override;

    const ZrModelInfo* GetModelInfo() const { return m_model; }
    ZrFamilyRWConfig* GetFamilyConfig();
    // The top per-pump of a VQ7Plus model (its protocol is a
    // ZrSubDeviceProtocol_VQ7PlusPerPump); null elsewhere.
    virtual ZrSubDevice* GetPerPumpSubDevice();

private:
    void SyncConfigKind();

    const ZrModelInfo* m_model;
    GUID m_typeGuid;
};

using ZrFamilyDevice = ZrFamilyDeviceT<ZrDevice>;

// The device number (GetDevNo) of the VQ7Plus models.
constexpr int ZrVQ7PlusDevNo = 16;

// The model of a device of the models, or of a shared source of one and
// its proxies; null for any other device.
const ZrModelInfo* ZrFamilyModelOf(ZrDevice* device);
using ZrFamilyDevice_AS = ZrFamilyDeviceT<ZrDevice_AS>;

extern template class ZrFamilyDeviceT<ZrDevice>;
extern template class ZrFamilyDeviceT<ZrDevice_AS>;
