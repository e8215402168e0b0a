/*
 * Builds the parts of a test device from interface GUIDs. Register makes the factory known under
 * kTypeId; its Create methods turn a GUID into a Unit through UnitOf and pick the matching class.
 * When a unit's state is loaded, its protocol reads three registers from StateBase and fills the
 * state object. TestModbusPipeProtocol cuts the received bytes into frames and matches them to
 * requests, and TestRWConfig holds one endpoint per channel.
 */
#include "TestModel.h"

#include <mutex>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrPipe/CUDPPipe.h"
#include "testing/kit/ModbusCrc.h"

namespace testmodel {

const char* const kTypeId = "5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E50";

GUID TypeGuid()
{
    return ZrTool::GetGuid(kTypeId);
}

namespace {
// The order must follow the Unit enum, since positions are cast to Unit and back. A new unit also
// needs the loop bound in UnitOf raised and an entry in the type table of AddTestUnit.
const GUID kUnits[] = {
    ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E51"), ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E52"),
    ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E53"), ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E54"),
    ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E55"), ZrTool::GetGuid("5B0E2C61-7A43-4D1F-9C8E-2F6A1B3D4E56"),
};

// Leaves unit unset when it returns false, for a null or unknown GUID, so callers must test the
// result before they use it.
bool UnitOf(const GUID* iface, Unit& unit)
{
    if (!iface)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (*iface == kUnits[i]) {
            unit = static_cast<Unit>(i);
            return true;
        }
    }
    return false;
}

// A framework kind with this model's interface GUID.
template <class Kind, Unit U>
class TestUnit : public Kind {
public:
    using Kind::Kind;
    const GUID* GetInterfaceCLSID() override { return &kUnits[static_cast<int>(U)]; }
    ZrObj* Copy() override { return new TestUnit; }
};

// Reads three registers at the unit's base: two values in tenths and an
// on/off word.
// As models do: three failed reads in a row make the unit disconnected,
// and an answer is waited for at most a second.
template <class ProtocolKind, Unit U>
class TestUnitProtocol : public ProtocolKind {
public:
    explicit TestUnitProtocol(ZrSubDevice* subDevice) : ProtocolKind(subDevice)
    {
        this->SetFailThreshold(3);
        this->SetAnswerTimeout(1000);
    }
    LOADSTATE CmdLoadState(int channel) override
    {
        // The state is written under the protocol's lock, as readers copy it.
        ZrCSLock command(*this);
        // On failure the method returns before touching the answer buffer, so the state keeps its
        // earlier values.
        if (!this->SendCommand1(StateBase(U), 3, channel)) {
            this->DoDissConn();
            return LOADSTATE_FAILED;
        }
        int n = 0;
        unsigned char* a = this->GetAnswerBuffer(n);
        // Bytes 0 to 2 are address, function and byte count; the registers follow at 3, 5 and 7.
        // Registers 123 and 45 give 12.3 and 4.5.
        const double v0 = ZrSubDeviceState::GetValue(a[3], a[4]) / 10.0;
        const double v1 = ZrSubDeviceState::GetValue(a[5], a[6]) / 10.0;
        // Byte 8 is the low byte of the third register, and only its lowest bit counts: 3 is on, 2
        // is off.
        const bool on = (a[8] & 1) != 0;
        Fill(this->GetState(), v0, v1, on);
        this->DoConn();
        return LOADSTATE_LOADED;
    }

private:
    // Picks the target fields by the state's actual class. A state of none of the listed classes
    // gets only the on/off flag, and a null state is ignored.
    static void Fill(ZrSubDeviceState* state, double v0, double v1, bool on)
    {
        if (!state)
            return;
        state->SetEnabled(on);
        if (auto* s = dynamic_cast<ZrSubDeviceState_LC*>(state)) {
            s->m_flow = v0;
            s->m_pressure = v1;
        } else if (auto* t = dynamic_cast<ZrSubDeviceState_Temp*>(state)) {
            t->m_tempCol = v0;
            t->m_tempDetector = v1;
        } else if (auto* d = dynamic_cast<ZrSubDeviceState_Detector*>(state)) {
            d->m_cond = v0;
            d->m_totalCond = v1;
        } else if (auto* p = dynamic_cast<ZrSubDeviceState_Supp*>(state)) {
            // Undoes the division by ten, so the current is the raw register value: 57 arrives as
            // 5.7 and is stored as 57.
            p->m_current = static_cast<int>(v0 * 10);
        }
    }
};
}

const GUID* UnitGuid(Unit unit)
{
    return &kUnits[static_cast<int>(unit)];
}

// Pump starts at 6000 and AS at 6050. The step of ten keeps the three registers of one unit clear
// of the next.
int StateBase(Unit unit)
{
    return 6000 + 10 * static_cast<int>(unit);
}

void Register()
{
    // The flag makes repeated calls harmless, so each test can call Register. The info object is
    // static so that it outlives the call.
    static std::once_flag once;
    std::call_once(once, [] {
        static ZrFactoryMgr::TInfo info(kTypeId, [] { return static_cast<ZrObj*>(new TestModelFactory); });
    });
}
}

using namespace testmodel;

// Grows the list on demand: asking for channel 2 of a one-channel list makes it three long. Growth
// can move the elements, so a pointer from an earlier call must not be kept across a call for a
// higher channel. A negative channel gives null.
CPipeConfig* TestRWConfig::GetCurrentPipeConfig(int channel)
{
    if (channel < 0)
        return nullptr;
    if (channel >= static_cast<int>(m_channels.size()))
        m_channels.resize(static_cast<std::size_t>(channel) + 1);
    return &m_channels[static_cast<std::size_t>(channel)];
}

void TestRWConfig::CopyFrom(ZrObj* source)
{
    ZrRWConfig::CopyFrom(source);
    // Channels are taken over only from another TestRWConfig; a different kind of source, or the
    // object itself, leaves them as they are.
    if (auto* other = dynamic_cast<TestRWConfig*>(source); other && other != this)
        m_channels = other->m_channels;
}

// The channel must be 0 or higher, because the result of GetCurrentPipeConfig is used without a
// null check. The cast holds since every element of m_channels is a CTCPPipeConfig.
void TestRWConfig::SetPort(int channel, int port)
{
    auto* config = static_cast<CTCPPipeConfig*>(GetCurrentPipeConfig(channel));
    config->m_ip.ScanNoPortA("127.0.0.1");
    config->m_ip.SetPort2(static_cast<unsigned short>(port));
}

// Skips to the first byte 0x01, the slave address, and moves the caller's frame pointer there even
// when it returns false. False means that more bytes are needed.
bool TestModbusPipeProtocol::FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen)
{
    int skip = 0;
    while (skip < receivedLen && frame[skip] != 0x01)
        ++skip;
    frame += skip;
    const int held = receivedLen - skip;
    if (held < 3)
        return false;
    const unsigned char fn = frame[1];
    // An exception answer has 5 bytes, a read answer 5 plus its byte count, and a write echo 8.
    // Three registers make a byte count of 6 and so a frame of 11; with only 4 bytes received the
    // method returns false.
    const int need = (fn & 0x80) ? 5 : (fn == 0x03 || fn == 0x04) ? 5 + frame[2] : 8;
    if (held < need)
        return false;
    frameLen = need;
    return true;
}

// Address and function must equal the request's, so an exception answer, whose function has the
// top bit set, is refused. The CRC covers all but the last two bytes and arrives low byte first.
bool TestModbusPipeProtocol::IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen)
{
    if (requestLen < 2 || frameLen < 4 || frame[0] != request[0] || frame[1] != request[1])
        return false;
    const unsigned crc = Crc16(frame, static_cast<size_t>(frameLen - 2));
    return frame[frameLen - 2] == (crc & 0xFF) && frame[frameLen - 1] == (crc >> 8);
}

const GUID& TestDevice::GetIID()
{
    static const GUID type = TypeGuid();
    return type;
}

ZrObj* TestDevice::Copy()
{
    auto* device = new TestDevice;
    device->Init_Data();
    return device;
}

ZrDevice* TestModelFactory::CreateDevice(int)
{
    auto* device = new TestDevice;
    device->Init_Data();
    return device;
}

CPipe* TestModelFactory::CreatePipe(int, ZrRWConfig*)
{
    return new CUDPPipe;
}

ZrSubDeviceProtocol* TestModelFactory::CreateProtocol(ZrSubDevice* subDevice)
{
    Unit unit;
    if (!subDevice || !UnitOf(subDevice->GetInterfaceCLSID(), unit))
        return nullptr;
    // Eluent uses the framework's protocol directly, without the register read, fail threshold and
    // timeout of TestUnitProtocol. AS builds on the base protocol class.
    switch (unit) {
    case Unit::Pump: return new TestUnitProtocol<ZrSubDeviceProtocol_Pump, Unit::Pump>(subDevice);
    case Unit::Temp: return new TestUnitProtocol<ZrSubDeviceProtocol_Temp, Unit::Temp>(subDevice);
    case Unit::Detector: return new TestUnitProtocol<ZrSubDeviceProtocol_Dectector, Unit::Detector>(subDevice);
    case Unit::Supp: return new TestUnitProtocol<ZrSubDeviceProtocol_Supp, Unit::Supp>(subDevice);
    case Unit::Eluent: return new ZrSubDeviceProtocol_Eluent(subDevice);
    case Unit::AS: return new TestUnitProtocol<ZrSubDeviceProtocol, Unit::AS>(subDevice);
    }
    return nullptr;
}

ZrSubDeviceState* TestModelFactory::CreateState(const GUID* iface)
{
    Unit unit;
    if (!UnitOf(iface, unit))
        return nullptr;
    switch (unit) {
    case Unit::Pump: return new ZrSubDeviceState_LC;
    case Unit::Temp: return new ZrSubDeviceState_Temp;
    case Unit::Detector: return new ZrSubDeviceState_Detector;
    case Unit::Supp: return new ZrSubDeviceState_Supp;
    case Unit::Eluent: return new ZrSubDeviceState_Eluent;
    case Unit::AS: return new ZrSubDeviceState_AS;
    }
    return nullptr;
}

ZrMethod* TestModelFactory::CreateMethod(const GUID* iface)
{
    Unit unit;
    if (!UnitOf(iface, unit))
        return nullptr;
    switch (unit) {
    case Unit::Pump: return new ZrMethod_Pump;
    case Unit::Temp: return new ZrMethod_Temp;
    case Unit::Detector: return new ZrMethod_Detector;
    case Unit::Supp: return new ZrMethod_Supp;
    case Unit::Eluent: return new ZrMethod_Eluent;
    case Unit::AS: return new ZrMethod_AS;
    }
    return nullptr;
}

ZrSubDevice* TestModelFactory::CreateSubDevice(ZrDevice* device, const GUID* iface)
{
    Unit unit;
    if (!UnitOf(iface, unit))
        return nullptr;
    ZrSubDevice* sub = nullptr;
    switch (unit) {
    case Unit::Pump: sub = new TestUnit<ZrSubDevice_LC, Unit::Pump>(device); break;
    case Unit::Temp: sub = new TestUnit<ZrSubDevice_Temp, Unit::Temp>(device); break;
    case Unit::Detector: sub = new TestUnit<ZrSubDevice_Detector, Unit::Detector>(device); break;
    case Unit::Supp: sub = new TestUnit<ZrSubDevice_Supp, Unit::Supp>(device); break;
    case Unit::Eluent: sub = new TestUnit<ZrSubDevice_Eluent, Unit::Eluent>(device); break;
    case Unit::AS: sub = new TestUnit<ZrSubDevice_AS, Unit::AS>(device); break;
    }
    // The switch covers every Unit, so sub is set by now.
    sub->Init(device);
    return sub;
}

ZrSubDevice* AddTestUnit(ZrDevice* device, Unit unit, const std::string& name)
{
    // In the order of the Unit enum, which is the index below.
    static const ZrMachineType types[] = {ZrMachineType_Pump, ZrMachineType_Temp, ZrMachineType_Detector,
                                          ZrMachineType_Supp, ZrMachineType_Eluent, ZrMachineType_AS};
    TestModelFactory factory;
    ZrSubDevice* sub = factory.CreateSubDevice(device, UnitGuid(unit));
    sub->SetMachineType(types[static_cast<int>(unit)]);
    sub->m_name = name;
    device->AddSubDevice(sub);
    return sub;
}
