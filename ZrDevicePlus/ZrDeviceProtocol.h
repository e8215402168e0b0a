#pragma once
// The module-level command object of a device (commands to the box as a
// whole), with digital input and output commands that models implement.
#include "ZrPipe/CProtocolCommand.h"

class ZrDevice;

class ZrDeviceProtocol : public CProtocolCommand {
public:
    explicit ZrDeviceProtocol(ZrDevice* device) : m_device(device) {}

    CPipeProxy* GetPipeProxy(int channel) override;
    // Sends only while the device's channel is open.
    bool SendCommand(int channel, unsigned long timeout, CPipeProtocolContext* context) override;
    bool SendCommand(int channel, unsigned long timeout) override;
    virtual bool CmdReadDigitalInput(unsigned char& bits) { return false; }
    virtual bool CmdReadDigitalOutput(unsigned char& bits) { return false; }
    virtual bool CmdWriteDigitalOutput(unsigned char bits) { return false; }
    virtual bool CmdWriteInitDigitalOutput(unsigned char bits) { return false; }

    ZrDevice* GetDevice() { return m_device; }

private:
    ZrDevice* m_device;
};
