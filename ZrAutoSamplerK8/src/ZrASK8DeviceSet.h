#pragma once
// The one autosampler module of a program, its autosampler and the proxies
// of the sample sequences, with the direct commands.
#include <memory>

#include "ZrAutoSamplerK8/src/ZrASK8Proxy.h"

class ZrFamilyProtocol_AS;

// How a direct command ended: done, refused by the autosampler that
// answered (busy), or without an answer.
enum class ZrASCommandResult { Done, Refused, NoAnswer };

class ZrASDeviceSet {
public:
    virtual ~ZrASDeviceSet();
    ZrDevice* GetModule() const { return m_module.get(); }
    ZrFamilyUnit_AS* GetSubDevice() const;

protected:
    // Builds the module and its autosampler (machine type 32, the name)
    // through the registered model factory; the audit trail then goes to
    // the log only (no database here).
    void Build(ZrDevice* module, ZrSubDevice* unit, const char* name);
    // The command on the autosampler's protocol, and how it ended.
    ZrASCommandResult Command(bool (ZrFamilyProtocol_AS::*command)());

    std::unique_ptr<ZrDevice> m_module;
};

class ZrASK8DeviceSet : public ZrASDeviceSet {
public:
    ZrASK8DeviceSet();
    ~ZrASK8DeviceSet() override;
    static ZrASK8DeviceSet& GetInstance();

    ZrASK8Proxy* GetProxyA();
    ZrASK8Proxy* GetProxyB();
    ZrASCommandResult Init();
    ZrASCommandResult Wash();
    // 2 initialising, 3 washing, 4 injecting.
    int GetRunState();

private:
    std::unique_ptr<ZrASK8Proxy> m_proxyA;
    std::unique_ptr<ZrASK8Proxy> m_proxyB;
};

class ZrASK4DeviceSet : public ZrASDeviceSet {
public:
    ZrASK4DeviceSet();
    ~ZrASK4DeviceSet() override;
    static ZrASK4DeviceSet& GetInstance();

    ZrASK4Proxy* GetProxyA() { return m_proxyA.get(); }
    ZrASK4Proxy* GetProxyB() { return m_proxyB.get(); }
    ZrASK4Proxy* GetProxyAB() { return m_proxyAB.get(); }
    ZrASCommandResult Init();
    ZrASCommandResult Wash();
    // 2 initialising, 1 washing, 5 injecting.
    int GetRunState();

private:
    std::unique_ptr<ZrASK4Proxy> m_proxyA;
    std::unique_ptr<ZrASK4Proxy> m_proxyB;
    std::unique_ptr<ZrASK4Proxy> m_proxyAB;
};
