#pragma once
// A physical module shared by several instruments: the source is the real
// device (channels, poll thread, configuration); each instrument holds a
// proxy that forwards connection, polling and channels to it.
#include <memory>
#include <string>
#include <vector>

#include "ZrDevicePlus/ZrDevice.h"

class ZrDevice_Proxy : public ZrDevice {
public:
    ZrDevice_Proxy() = default;

    // GUID, name, deleted mark, kind and proxy type; units rebuilt with new
    // GUIDs through the source's model.
    void CopyFrom(ZrObj* source) override;
    // A new empty proxy (no channels, proxy type 0).
    ZrObj* Copy() override { return new ZrDevice_Proxy; }
    void CopyFrom_NewGuid(ZrObj* source) override;

    void CloseDevice() override;
    bool StartDevice() override;
    bool OpenCommunication() override;
    bool CloseCommunication() override;
    bool IsConnected() override;
    const GUID& GetIID() override;
    bool Pool() override;
    CPipeProxy* GetPipeProxy(int channel) override;
    std::vector<ZrSubDevice*>& GetSubDevicesProxy() override;
    ZrMachineType GetMachineType() override;
    ZrRWConfig* GetRWConfig() override;
    bool IsProxy() override { return true; }

    int GetProxyType() const { return m_proxyType; }
    void SetProxyType(int type) { m_proxyType = type; }

private:
    void CopyProxy(ZrObj* source, bool newGuid);

    int m_proxyType = 0;
};

class ZrDevice_ProxySource : public ZrDevice {
public:
    ZrDevice_ProxySource() = default;
    ~ZrDevice_ProxySource() override;
    // Takes the model's module-type GUID from the model device.
    explicit ZrDevice_ProxySource(ZrDevice* modelDevice);

    void CopyFrom(ZrObj* source) override;
    void CopyFrom_NewGuid(ZrObj* source) override;
    const GUID& GetIID() override { return m_moduleType; }
    bool IsSource() override { return true; }

    // A new proxy of the catalogue proxy, bound to this source; the caller
    // owns it. Counts one more use.
    ZrDevice* CreateProxy(ZrDevice* catalogueProxy);
    // One use less; the caller deletes its proxy.
    void EraseProxy() { --m_useCount; }
    // Stores the count while used; false when unused (the caller then
    // deletes the source).
    bool UpdateCount();

    int GetUseCount() const { return m_useCount; }
    // The count an instrument dialog settled on for its working copy.
    void SetUseCount(int count) { m_useCount = count; }
    const std::string& GetModuleTypeId() const { return m_moduleTypeId; }

private:
    void CopyProxies(ZrDevice* source);

    int m_useCount = 0;
    std::string m_moduleTypeId;
    std::vector<std::unique_ptr<ZrDevice>> m_copiedProxys;  // the proxies CopyFrom made
    GUID m_moduleType{};
};
