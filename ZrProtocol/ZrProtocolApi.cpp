/*
 * Exposes the instrument class as plain C functions keyed by port number. One process-wide map,
 * guarded by one mutex, holds the port objects. OpenZrPipe adds an entry, the read and write
 * functions look it up through WithPort and call the method of the same name, and CloseZrProrocol
 * removes it. OpenZrPipe must succeed for a port first; until then its reads and writes return
 * false.
 */
#include "ZrProtocol/ZrProtocolApi.h"

#include "ZrProtocol/ZrPortPath.h"
#include "ZrProtocol/ZrProtocol.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// The open ports of the process. A caller holds its port's object while it
// uses it, so closing a port from another thread never frees it under a call.
struct PortMap {
    std::mutex lock;
    // Keyed by COM number. An entry may hold a port that is no longer open; OpenPort treats it as
    // absent and OpenZrPipe replaces it.
    std::map<int, std::shared_ptr<ZrProtocol>> ports;
};

// The function-local static is built on first use, and C++ lets just one thread build it when
// several arrive together.
PortMap& Ports()
{
    static PortMap map;
    return map;
}

// Copies the shared pointer under the lock; null when the port is unknown or its object is no
// longer open.
std::shared_ptr<ZrProtocol> OpenPort(int port)
{
    PortMap& map = Ports();
    std::lock_guard<std::mutex> guard(map.lock);
    const auto it = map.ports.find(port);
    if (it == map.ports.end() || !it->second->IsOpen())
        return nullptr;
    return it->second;
}

template <class Fn>
bool WithPort(int port, Fn fn)
{
    // The map lock is already released when fn runs, so it is not held for the length of a serial
    // exchange.
    const std::shared_ptr<ZrProtocol> protocol = OpenPort(port);
    return protocol ? fn(*protocol) : false;
}

} // namespace

extern "C" {

bool OpenZrPipe(int port, int baud, int byteSize, int stopBits, int parity)
{
    if (port < kMinPort || port > kMaxPort)
        return false;
    // The lock is held through Open, so two threads asking for the same port cannot both open it;
    // calls on other ports wait meanwhile.
    PortMap& map = Ports();
    std::lock_guard<std::mutex> guard(map.lock);
    const auto it = map.ports.find(port);
    if (it != map.ports.end()) {
        // A port already open keeps its settings: a second call with another baud rate returns
        // true and changes nothing.
        if (it->second->IsOpen())
            return true;
        map.ports.erase(it);
    }
    auto protocol = std::make_shared<ZrProtocol>();
    if (!protocol->Open(port, baud, byteSize, stopBits, parity))
        return false;
    // Stored only after a successful open, so a failure leaves no entry for this port.
    map.ports[port] = std::move(protocol);
    return true;
}

bool IsZrProrocolOpen(int port)
{
    return OpenPort(port) != nullptr;
}

void CloseZrProrocol(int port)
{
    // Declared outside the locked block so that, if this is the last holder, the object is
    // destroyed after the map lock is freed; its destructor may have to wait for the port's own
    // lock.
    std::shared_ptr<ZrProtocol> closing;
    {
        PortMap& map = Ports();
        std::lock_guard<std::mutex> guard(map.lock);
        const auto it = map.ports.find(port);
        if (it == map.ports.end())
            return;
        closing = std::move(it->second);
        map.ports.erase(it);
    }
    // The port closes when the last caller using it lets go.
}

bool ReadVersion(int port, tagZrDeviceVersion* data)
{
    // A null pointer is refused before the port is looked up; the other read functions do the
    // same.
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadVersion(*data); });
}

bool ReadDetectorConst(int port, double* value)
{
    return value && WithPort(port, [&](ZrProtocol& p) { return p.ReadDetectorConst(*value); });
}

bool ReadDetectorData(int port, tagZrDetectorDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadDetectorData(*data); });
}

bool ReadTempDatas(int port, tagZrTempDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadTempDatas(*data); });
}

bool ReadTempDatas_VQ5_Valve(int port, tagZrVQ5ValveTempDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadTempDatas_VQ5_Valve(*data); });
}

bool ReadTempDatas_VQ7CPlus(int port, tagZrVQ7CPlusTempDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadTempDatas_VQ7CPlus(*data); });
}

bool ReadSuppDatas(int port, tagZrSuppDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadSuppDatas(*data); });
}

bool ReadSuppEluentDatas_VQ5C(int port, tagZrVQ5CSuppEluentDatas* data)
{
    return data && WithPort(port, [&](ZrProtocol& p) { return p.ReadSuppEluentDatas_VQ5C(*data); });
}

bool WriteDetectorTemp(int port, double value)
{
    // False covers a port that is not open, a value the register cannot hold and an exchange that
    // failed; the caller cannot tell them apart.
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteDetectorTemp(value); });
}

bool WriteColTemo(int port, double value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteColTemo(value); });
}

bool WriteDetectorConst(int port, double value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteDetectorConst(value); });
}

bool WriteDetectorZero(int port)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteDetectorZero(); });
}

bool WriteDetectorReset(int port)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteDetectorReset(); });
}

bool WritePumpFlow(int port, double value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePumpFlow(value); });
}

bool WritePerPumpFlow_VQ7CPlus(int port, double value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePerPumpFlow_VQ7CPlus(value); });
}

bool WritePerPumpFlowTime_VQ7CPlus(int port, int value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePerPumpFlowTime_VQ7CPlus(value); });
}

bool WriteMultiPositionValve(int port, int value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteMultiPositionValve(value); });
}

bool WriteMultiPositionValveReset(int port)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteMultiPositionValveReset(); });
}

bool WriteSupp(int port, int value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteSupp(value); });
}

bool WriteEluentConcent(int port, double value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteEluentConcent(value); });
}

// Both states travel in one register, so pass the wanted state of both, not just the one that
// changes.
bool WriteTempOpen(int port, bool a, bool b)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteTempOpen(a, b); });
}

bool WritePumpOpen(int port, bool on)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePumpOpen(on); });
}

bool WriteValveMode(int port, int value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteValveMode(value); });
}

bool WriteSuppEluentOpen(int port, bool a, bool b)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WriteSuppEluentOpen(a, b); });
}

bool WritePerPumpOpen_VQ7CPlus(int port, bool on)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePerPumpOpen_VQ7CPlus(on); });
}

bool WritePerPumpMode_VQ7CPlus(int port, int value)
{
    return WithPort(port, [&](ZrProtocol& p) { return p.WritePerPumpMode_VQ7CPlus(value); });
}

} // extern "C"
