/*
 * Loads the serial port library at run time and forwards calls to it. Init has to come first: it
 * stores the port number that the wrappers pass along and opens the library that Lookup searches.
 * Lookup gives null when the library or the function is not there, and the wrappers test for that
 * before calling. Free ends the use of the library until the next Init.
 */
#include "ZrTool/moxa/Zrmoxa.h"

#include <dlfcn.h>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrComPortMap.h"

// Declared only because the ZRLOG line in Init names it; nothing here needs the full class.
class ZrSerialPort;

namespace {

const char kLibraryName[] = "libpcomm.so";

using PortFn = int (*)(int);
using PortIntFn = int (*)(int, int);
using PortIntIntFn = int (*)(int, int, int);
using PortBufferFn = int (*)(int, char*, int);
using PortTwoTimesFn = int (*)(int, unsigned long, unsigned long);
using PortGetTwoTimesFn = int (*)(int, unsigned long*, unsigned long*);
using PortTimeFn = int (*)(int, unsigned long);
using PortGetTimeFn = int (*)(int, unsigned long*);
using BindFn = int (*)(int, const char*);

} // namespace

Zrmoxa::~Zrmoxa()
{
    Free();
}

// dlsym gives an untyped address, so the Fn a caller names must match the real signature of the
// library function; nothing checks it.
template <class Fn>
Fn Zrmoxa::Lookup(const char* name) const
{
    if (!m_handle)
        return nullptr;
    return reinterpret_cast<Fn>(dlsym(m_handle, name));
}

bool Zrmoxa::Init(int port)
{
    m_port = port;
    // A repeated Init keeps the loaded library and only changes the port number and its device.
    if (!m_handle) {
        const std::string path = ZrTool::GetApplicationPath() + "/" + kLibraryName;
        // RTLD_NOW resolves the library's undefined functions while loading, so one that cannot be
        // resolved fails here and not in the middle of an exchange.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            // dlerror may give null, which must not be streamed as text.
            const char* reason = dlerror();
            ZRLOG(ZrSerialPort, "ZrSerialPort", WARNING)
                << "cannot load " << path << ": " << (reason ? reason : "");
            return false;
        }
    }
    // The library knows ports by number; tell it the device of this one.
    if (auto bind = Lookup<BindFn>("pcomm_SetPortPath")) {
        const std::string device = ZrComPortPath(port);
        // The path is empty for a port number below 1; then nothing is bound.
        if (!device.empty())
            bind(port, device.c_str());
    }
    return true;
}

void Zrmoxa::Free()
{
    if (m_handle) {
        dlclose(m_handle);
        // Clearing the handle makes a second Free harmless, turns later lookups into null and lets
        // Init load again.
        m_handle = nullptr;
    }
}

bool Zrmoxa::Open()
{
    auto fn = Lookup<PortFn>("sio_open");
    return fn && fn(m_port) == 0;
}

bool Zrmoxa::Close()
{
    auto fn = Lookup<PortFn>("sio_close");
    return fn && fn(m_port) == 0;
}

int Zrmoxa::GetBaudCode(int baud)
{
    // The position in the table is the code, so the order must not change: 9600 gives 12 and
    // 115200 gives 16.
    static const int kRates[] = {50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
                                 4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int code = 0; code < static_cast<int>(sizeof kRates / sizeof kRates[0]); ++code)
        if (kRates[code] == baud)
            return code;
    return 0x4B00;
}

int Zrmoxa::GetMode(int dataBits, int stopBits, char parity)
{
    // Starts from 8 data bits, which any count other than 5, 6 or 7 keeps. The other settings add
    // their bits: 7 data bits, 2 stop bits and 'E' give 0x02 | 0x04 | 0x18 = 0x1E. Parity letters
    // are matched in upper case only; any other character adds no parity bits.
    int mode = 0x03;
    switch (dataBits) {
    case 5: mode = 0x00; break;
    case 6: mode = 0x01; break;
    case 7: mode = 0x02; break;
    default: break;
    }
    if (stopBits == 2)
        mode |= 0x04;
    switch (parity) {
    case 'E': mode |= 0x18; break;
    case 'M': mode |= 0x28; break;
    case 'O': mode |= 0x08; break;
    case 'S': mode |= 0x38; break;
    default: break;
    }
    return mode;
}

bool Zrmoxa::IoCtl(int baud, int dataBits, int stopBits, char parity)
{
    auto fn = Lookup<PortIntIntFn>("sio_ioctl");
    return fn && fn(m_port, GetBaudCode(baud), GetMode(dataBits, stopBits, parity)) == 0;
}

bool Zrmoxa::FlowCtl(unsigned char mode)
{
    auto fn = Lookup<PortIntFn>("sio_flowctrl");
    return fn && fn(m_port, mode) == 0;
}

bool Zrmoxa::Flush(int function)
{
    auto fn = Lookup<PortIntFn>("sio_flush");
    return fn && fn(m_port, function) == 0;
}

bool Zrmoxa::GetCh(int& ch)
{
    auto fn = Lookup<PortFn>("sio_getch");
    if (!fn)
        return false;
    // Stored even on failure, when ch receives the library's negative code. Without the function
    // ch is left alone.
    ch = fn(m_port);
    return ch >= 0;
}

int Zrmoxa::Read(char* buffer, int length)
{
    auto fn = Lookup<PortBufferFn>("sio_read");
    return fn ? fn(m_port, buffer, length) : -1;
}

bool Zrmoxa::PutCh(int ch)
{
    auto fn = Lookup<PortIntFn>("sio_putch");
    return fn && fn(m_port, ch) >= 0;
}

bool Zrmoxa::Write(char* buffer, int length)
{
    auto fn = Lookup<PortBufferFn>("sio_write");
    // Zero or more counts as success here, unlike in the wrappers that expect exactly 0.
    return fn && fn(m_port, buffer, length) >= 0;
}

bool Zrmoxa::SetReadTimeOut(unsigned long total, unsigned long interval)
{
    auto fn = Lookup<PortTwoTimesFn>("sio_SetReadTimeouts");
    return fn && fn(m_port, total, interval) == 0;
}

bool Zrmoxa::GetReadTimeOut(unsigned long* total, unsigned long* interval)
{
    auto fn = Lookup<PortGetTwoTimesFn>("sio_GetReadTimeouts");
    return fn && fn(m_port, total, interval) == 0;
}

bool Zrmoxa::SetWriteTimeOut(unsigned long total)
{
    auto fn = Lookup<PortTimeFn>("sio_SetWriteTimeouts");
    return fn && fn(m_port, total) == 0;
}

bool Zrmoxa::GetWriteTimeOut(unsigned long* total)
{
    auto fn = Lookup<PortGetTimeFn>("sio_GetWriteTimeouts");
    return fn && fn(m_port, total) == 0;
}

Zrmoxa* Zrmoxa::GetInstance()
{
    // Built on the first call and destroyed at process exit, which unloads its library.
    static Zrmoxa instance;
    return &instance;
}
