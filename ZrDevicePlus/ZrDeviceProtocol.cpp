/*
 * Routes a device's module-level commands through the device's own channels, refusing to send when
 * there is no device or the channel is closed.
 */
#include "ZrDevicePlus/ZrDeviceProtocol.h"

#include "ZrDevicePlus/ZrDevice.h"

CPipeProxy* ZrDeviceProtocol::GetPipeProxy(int channel)
{
    return m_device ? m_device->GetPipeProxy(channel) : nullptr;
}

bool ZrDeviceProtocol::SendCommand(int channel, unsigned long timeout, CPipeProtocolContext* context)
{
    if (!m_device || !m_device->IsPipeOpen(channel))
        return false;
    // A null context takes the base overload without one, so callers may pass null.
    return context ? CProtocolCommand::SendCommand(channel, timeout, context)
                   : CProtocolCommand::SendCommand(channel, timeout);
}

bool ZrDeviceProtocol::SendCommand(int channel, unsigned long timeout)
{
    if (!m_device || !m_device->IsPipeOpen(channel))
        return false;
    return CProtocolCommand::SendCommand(channel, timeout);
}
