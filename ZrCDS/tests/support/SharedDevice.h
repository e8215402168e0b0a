#pragma once
// Shared modules: a catalogue model with its channels, and a shared source
// of it as the instrument dialog makes one.
//
// The stand-in model library offers no proxy kinds, so a model without
// them gets the channels "A" (1) and "B" (2) as the catalogue loader would
// give them.
#include <memory>

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceManager.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"

// The catalogue's model of that name with its channels; null when the
// catalogue has no such model. The catalogue owns it.
inline ZrDevice* CatalogueModelWithChannels(const char* name)
{
    ZrDevice* model = nullptr;
    for (ZrDevice* d : ZrDeviceManager::GetInstance()->GetDevices())
        if (d->m_name == name)
            model = d;
    if (model == nullptr || !model->GetProxys().empty())
        return model;
    for (int type : {1, 2}) {
        auto* proxy = new ZrDevice_Proxy;
        proxy->m_name = type == 1 ? "A" : "B";
        proxy->SetProxyType(type);
        model->AddDeviceProxy(proxy);
    }
    return model;
}

// A new shared source of the model, not yet used by any instrument.
inline std::unique_ptr<ZrDevice_ProxySource> NewSharedSource(ZrDevice* model)
{
    auto source = std::make_unique<ZrDevice_ProxySource>(model);
    source->Init_Data();
    source->CopyFrom_NewGuid(model);
    return source;
}
