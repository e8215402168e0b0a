/*
 * Supplies the default objects for a model that overrides nothing: a plain device, its protocol
 * and fault state, and a serial channel with its proxy and protocol. Each call allocates a new
 * object and keeps no reference to it.
 */
#include "ZrDevicePlus/ZrModuleFactory.h"

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrDeviceProtocol.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CSerialPipe.h"

ZrDevice* ZrModuleFactory::CreateDevice(int)
{
    auto* device = new ZrDevice;
    device->Init_Data();
    return device;
}

ZrDeviceProtocol* ZrModuleFactory::CreateProtocol(ZrDevice* device)
{
    return new ZrDeviceProtocol(device);
}

ZrDeviceException* ZrModuleFactory::CreateException(ZrDevice* device)
{
    return new ZrDeviceException(device);
}

CPipe* ZrModuleFactory::CreatePipe(int, ZrRWConfig*)
{
    return new CSerialPipe;
}

CPipeProxy* ZrModuleFactory::CreatePipeProxy(int channel, ZrRWConfig*)
{
    // Only the channel number is passed on; these defaults ignore the configuration.
    return new CPipeProxyNoThread(channel);
}

CPipeProtocol* ZrModuleFactory::CreatePipeProtocol(int, ZrRWConfig*)
{
    return new CPipeProtocol;
}
