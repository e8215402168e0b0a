#pragma once
// A model made of the framework's own kinds, for tests: one device class,
// the six unit kinds with interface GUIDs of their own, UDP channels with
// Modbus RTU framing, and a factory registered under the model's type id.
// Units read a few input registers as their state (the map of RegisterBank).
#include <memory>
#include <string>
#include <vector>

#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CTCPPipeConfig.h"

namespace testmodel {

extern const char* const kTypeId;
GUID TypeGuid();

// The units' interface GUIDs.
enum class Unit { Pump, Temp, Detector, Supp, Eluent, AS };
const GUID* UnitGuid(Unit unit);

// Registers the factory (once per process).
void Register();

// Input registers each unit reads as its state: three at Base(unit).
int StateBase(Unit unit);
}

// Settings of every channel of a test device: UDP to 127.0.0.1 (a
// connectionless peer takes every reconnection).
class TestRWConfig : public ZrRWConfig {
public:
    CPipeConfig* GetCurrentPipeConfig(int channel) override;
    void CopyFrom(ZrObj* source) override;
    // Points channel at 127.0.0.1:port.
    void SetPort(int channel, int port);

    std::vector<CTCPPipeConfig> m_channels{1};
};

// Modbus RTU framing of answers: by function and byte count, CRC checked.
class TestModbusPipeProtocol : public CPipeProtocol {
public:
    bool FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen,
                   int& frameLen) override;
    bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen) override;
};

// Keeps the eluent-concentration fault the base object ignores.
class TestException : public ZrDeviceException {
public:
    using ZrDeviceException::ZrDeviceException;
    void SetEluentConcentException(bool on) override
    {
        if (on && !m_eluent)
            ++m_raised;
        m_eluent = on;
    }
    bool IsEluentConcentException() override { return m_eluent; }

    bool m_eluent = false;
    int m_raised = 0;
};

class TestDevice : public ZrDevice {
public:
    const GUID& GetIID() override;
    ZrObj* Copy() override;
    TestRWConfig* GetTestConfig() { return dynamic_cast<TestRWConfig*>(GetRWConfig()); }
    TestException* GetTestException() { return dynamic_cast<TestException*>(GetException()); }
};

class TestModelFactory : public ZrModuleFactory {
public:
    ZrDevice* CreateDevice(int flag) override;
    ZrRWConfig* CreateRWConfig() override { return new TestRWConfig; }
    ZrDeviceException* CreateException(ZrDevice* device) override { return new TestException(device); }
    CPipe* CreatePipe(int channel, ZrRWConfig* config) override;
    CPipeProtocol* CreatePipeProtocol(int channel, ZrRWConfig* config) override { return new TestModbusPipeProtocol; }
    ZrSubDeviceProtocol* CreateProtocol(ZrSubDevice* subDevice) override;
    using ZrModuleFactory::CreateProtocol;
    ZrSubDeviceState* CreateState(const GUID* iface) override;
    ZrSubDevice* CreateSubDevice(ZrDevice* device, const GUID* iface) override;
    ZrMethod* CreateMethod(const GUID* iface) override;
};

// A bound unit of the test model, added to the device.
ZrSubDevice* AddTestUnit(ZrDevice* device, testmodel::Unit unit, const std::string& name);
