/*
 * Lets several proxies work through one shared source device. A proxy forwards connection, polling
 * and channel calls to its source, and has a fixed fallback for each when no source is set. The
 * source makes proxies by copying catalogue ones and counts their uses; UpdateCount then stores
 * that count or removes the source from the database. A proxy is bound to its source before its
 * contents are copied.
 */
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrDeviceProxyLog;

// Shared body of both copy methods. It calls the IC_Object copy directly, so ZrDevice's own
// copying is bypassed, and then rebuilds the units from the other device.
void ZrDevice_Proxy::CopyProxy(ZrObj* source, bool newGuid)
{
    IC_Object::CopyFrom(source);
    // Must follow the base copy, which brings over the source's GUID.
    if (newGuid)
        m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    auto* other = dynamic_cast<ZrDevice*>(source);
    // Copying from itself has to stop here, since the next steps delete the very units the loop
    // would read.
    if (other == nullptr || other == this)
        return;
    if (auto* proxy = dynamic_cast<ZrDevice_Proxy*>(other))
        m_proxyType = proxy->m_proxyType;
    if (!m_source)
        ZRLOG(ZrDeviceProxyLog, "ZrDevice_Proxy", ERROR) << "代理设备没有源设备，子设备无法创建：" << m_name;
    DeleteSubDevices();
    for (ZrSubDevice* unit : other->GetSubDevices()) {
        auto* copy = dynamic_cast<ZrSubDevice*>(unit->Copy());
        if (!copy)
            continue;
        copy->SetDevice(this);
        copy->Init(this);
        // Comes after SetDevice and Init so that the copied values land on an initialised unit.
        // Units get new GUIDs even when the proxy keeps the GUID it copied.
        copy->CopyFrom_NewGuid(unit);
        m_subDevices.push_back(copy);
    }
}

void ZrDevice_Proxy::CopyFrom(ZrObj* source)
{
    CopyProxy(source, false);
}

void ZrDevice_Proxy::CopyFrom_NewGuid(ZrObj* source)
{
    CopyProxy(source, true);
}

void ZrDevice_Proxy::CloseDevice()
{
    if (m_source)
        m_source->CloseDevice();
}

bool ZrDevice_Proxy::StartDevice()
{
    return m_source ? m_source->StartDevice() : false;
}

bool ZrDevice_Proxy::OpenCommunication()
{
    return m_source ? m_source->OpenCommunication() : false;
}

bool ZrDevice_Proxy::CloseCommunication()
{
    // Without a source there is nothing to close, so this reports success, whereas opening or
    // starting reports failure.
    return m_source ? m_source->CloseCommunication() : true;
}

bool ZrDevice_Proxy::IsConnected()
{
    return m_source ? m_source->IsConnected() : false;
}

const GUID& ZrDevice_Proxy::GetIID()
{
    return m_source ? m_source->GetIID() : ZrDevice::GetIID();
}

bool ZrDevice_Proxy::Pool()
{
    return m_source ? m_source->Pool() : false;
}

CPipeProxy* ZrDevice_Proxy::GetPipeProxy(int channel)
{
    return m_source ? m_source->GetPipeProxy(channel) : nullptr;
}

std::vector<ZrSubDevice*>& ZrDevice_Proxy::GetSubDevicesProxy()
{
    // With a source, callers get a reference to the source's list, so changes made through it
    // affect every proxy of that source.
    return m_source ? m_source->GetSubDevicesProxy() : m_subDevices;
}

ZrMachineType ZrDevice_Proxy::GetMachineType()
{
    return m_source ? m_source->GetMachineType() : m_machineType;
}

ZrRWConfig* ZrDevice_Proxy::GetRWConfig()
{
    return m_source ? m_source->GetRWConfig() : nullptr;
}

ZrDevice_ProxySource::ZrDevice_ProxySource(ZrDevice* modelDevice)
{
    // A null model leaves the module type all zero and its text empty.
    if (modelDevice) {
        m_moduleType = modelDevice->GetIID();
        m_moduleTypeId = ZrTool::FormatGuid(m_moduleType);
    }
}

ZrDevice_ProxySource::~ZrDevice_ProxySource()
{
    // The raw list also points at the copies owned by m_copiedProxys. Emptying it first leaves no
    // dangling pointers for the base destructor, which runs afterwards.
    m_proxys.clear();
    m_copiedProxys.clear();
}

void ZrDevice_ProxySource::CopyProxies(ZrDevice* source)
{
    for (ZrDevice* proxy : source->GetProxys()) {
        auto* copy = dynamic_cast<ZrDevice*>(proxy->Copy());
        if (!copy)
            continue;
        copy->SetDeviceSource(this);
        copy->CopyFrom_NewGuid(proxy);
        m_proxys.push_back(copy);
        // The raw list serves GetProxys, while this entry owns the object and frees it with the
        // source.
        m_copiedProxys.emplace_back(copy);
    }
}

void ZrDevice_ProxySource::CopyFrom(ZrObj* source)
{
    ZrDevice::CopyFrom(source);
    auto* other = dynamic_cast<ZrDevice*>(source);
    if (other == nullptr || other == this)
        return;
    CopyProxies(other);
    // The count is taken over only from another source; a plain device leaves it as it was.
    // CopyFrom_NewGuid never takes it over.
    if (auto* src = dynamic_cast<ZrDevice_ProxySource*>(other))
        m_useCount = src->m_useCount;
}

void ZrDevice_ProxySource::CopyFrom_NewGuid(ZrObj* source)
{
    ZrDevice::CopyFrom_NewGuid(source);
    auto* other = dynamic_cast<ZrDevice*>(source);
    if (other == nullptr || other == this)
        return;
    CopyProxies(other);
}

ZrDevice* ZrDevice_ProxySource::CreateProxy(ZrDevice* catalogueProxy)
{
    if (!catalogueProxy)
        return nullptr;
    auto* proxy = dynamic_cast<ZrDevice*>(catalogueProxy->Copy());
    if (!proxy)
        return nullptr;
    // Binding comes first because the copy step checks for a source and logs an error without one.
    proxy->SetDeviceSource(this);
    proxy->CopyFrom_NewGuid(catalogueProxy);
    // Counted only once the proxy exists, so failed calls leave the count alone. Two proxies made
    // and one erased give 1, and UpdateCount then keeps the source.
    ++m_useCount;
    return proxy;
}

bool ZrDevice_ProxySource::UpdateCount()
{
    if (m_useCount > 0) {
        ZrDeviceDBTool::GetInstance().UpdateDeviceSourceCount(this);
        return true;
    }
    ZrDeviceDBTool::GetInstance().DelDeviceSource(this);
    return false;
}
