/*
 * Connects to one Modbus slave on a serial line and moves values to and from its registers through
 * m_modbus. ConnComm must succeed first: the register accessors return false while m_bConn is
 * unset. They count only a return of 1 from the master as success, and log other results.
 * Single-register RTU reads share one answer layout, with the value in bytes 3 and 4, high byte
 * first.
 */
#include "ZrDevice/ModBusDevice/ZrDevice_Modbus.h"

#include <cstring>
#include <vector>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/moxa/ZrRegisterValue.h"

// Failed exchanges go to the serial port's log, named after this source.
#define MODBUS_ERR() \
    ZrLogMessage<ZrSerialPort>("ZrSerialPort", "ModBusDevice\\ModbusDevice", __LINE__, ERROR).stream()

// Line defaults of 115200 baud, 8 data bits, no parity, 1 stop bit and slave 1. ConnComm
// overwrites all of these except timeOut.
ZrDevice_Modbus::ZrDevice_Modbus()
{
    m_modbus.baudRate = 115200;
    m_modbus.dataBits = 8;
    m_modbus.stopBits = 1;
    m_modbus.parity = 'N';
    m_modbus.slaveAddress = 1;
    m_modbus.timeOut = 2000;
}

ZrDevice_Modbus::~ZrDevice_Modbus() = default;

int ZrDevice_Modbus::ConnComm(int port, int slave, unsigned long baud, unsigned char byteSize,
                              unsigned char stopBits, char parity)
{
    m_modbus.SetVerifyTool(CreateVerifyTool());
    if (m_modbus.isOpen) {
        // A reconnect on an open line starts from a closed port.
        m_modbus.Close();
        m_modbus.isOpen = false;
    }
    m_modbus.port = port;
    m_modbus.slaveAddress = slave;
    m_modbus.baudRate = static_cast<int>(baud);
    m_modbus.dataBits = byteSize;
    m_modbus.stopBits = stopBits;
    m_modbus.parity = parity;
    if (!m_modbus.Init()) {
        // Init can fail with the port already open, so it is closed here and does not stay
        // occupied after a -1.
        if (m_modbus.isOpen) {
            m_modbus.Close();
            m_modbus.isOpen = false;
        }
        return -1;
    }
    // Set before the check because CheckConn overrides may use the register accessors, which
    // refuse to work while it is false. A failed check takes it back.
    m_bConn = true;
    if (CheckConn())
        return 1;
    m_bConn = false;
    m_modbus.Close();
    m_modbus.isOpen = false;
    return 0;
}

int ZrDevice_Modbus::AutoConn()
{
    std::vector<std::string> ports;
    ZrTool::GetSerialPorts(ports);
    for (auto it = ports.rbegin(); it != ports.rend(); ++it) {
        const int port = ZrTool::GetPortEnum(*it);
        // Ports whose number is not positive are skipped. A port that opens without an answer
        // gives 0 and the search goes on, so only an instrument that passes CheckConn ends it.
        if (port > 0 && ConnComm(port, 1, 115200, 8, 1, 'N') == 1)
            return 1;
    }
    return -1;
}

bool ZrDevice_Modbus::CloseComm()
{
    if (!m_bConn)
        return true;
    m_bConn = false;
    const bool closed = m_modbus.Close();
    m_modbus.isOpen = false;
    return closed;
}

// With this version ConnComm ends in 0 at best and AutoConn in -1; a derived class has to override
// it to get a connection.
bool ZrDevice_Modbus::CheckConn()
{
    return false;
}

VerifyTool* ZrDevice_Modbus::CreateVerifyTool()
{
    m_pVerify = new VerifyTool;
    return m_pVerify;
}

// Two bytes per register plus five around them: address, function, byte count and a two-byte CRC.
// One register gives 7.
int ZrDevice_Modbus::GetReadReturnCount(int n)
{
    return 2 * n + 5;
}

// In Modbus ASCII each byte takes two characters, so a register takes four. The other 11 are the
// colon, address, function and byte count (7 in front) and the LRC with CR LF (4 behind). One
// register gives 15.
int ZrDevice_Modbus::GetReadReturnCountAscii(int n)
{
    return 4 * n + 11;
}

void ZrDevice_Modbus::SetTimeOut(unsigned long ms)
{
    m_modbus.SetTimeOut(ms);
}

// Bytes 1 and 44 give 300. The result is unsigned, 0 to 65535, so a register holding a negative
// number comes out as a large positive one.
int ZrDevice_Modbus::GetValue(unsigned char hi, unsigned char lo)
{
    return hi * 256 + lo;
}

float ZrDevice_Modbus::GetValue_Float(int a, int b, int c, int d)
{
    // Masking keeps a sign-extended byte from spilling into its neighbours. The bytes 0, 0, 128,
    // 63 give 0x3F800000, which is 1.0f.
    const std::uint32_t bits = (static_cast<std::uint32_t>(d & 0xFF) << 24) |
                               (static_cast<std::uint32_t>(c & 0xFF) << 16) |
                               (static_cast<std::uint32_t>(b & 0xFF) << 8) |
                               static_cast<std::uint32_t>(a & 0xFF);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ZrDevice_Modbus::SetInt(int reg, int value)
{
    return SetWord(reg, value);
}

bool ZrDevice_Modbus::SetWord(int reg, double value, int scale)
{
    if (!m_bConn)
        return false;
    // A value the register cannot hold is refused, never cut to its low bits.
    std::vector<unsigned short> word;
    std::string error;
    if (!ZrToRegisters({{"值", value, scale}}, word, error)) {
        MODBUS_ERR() << "写寄存器" << reg << "未发送：" << error;
        return false;
    }
    // One value was converted, so front() is the register to send. SetFloat(reg, 2.5f) arrives
    // with scale 10 and sends 25.
    if (m_modbus.WriteWord_06(reg, word.front(), true) == 1)
        return true;
    MODBUS_ERR() << "WriteWord_06Err" << reg;
    return false;
}

bool ZrDevice_Modbus::SetInts(int reg, int count, unsigned short* values)
{
    if (!m_bConn)
        return false;
    if (m_modbus.WriteWords_16(reg, count, values, true) == 1)
        return true;
    MODBUS_ERR() << "WriteWords_16Err" << reg;
    return false;
}

bool ZrDevice_Modbus::SetBit(int reg, int on)
{
    if (!m_bConn)
        return false;
    if (m_modbus.WriteBit_05(reg, on != 0, true) == 1)
        return true;
    MODBUS_ERR() << "WriteBit05Err" << reg;
    return false;
}

bool ZrDevice_Modbus::SetFloat(int reg, float x)
{
    return SetWord(reg, x, 10);
}

bool ZrDevice_Modbus::GetInt(int reg, int& out)
{
    if (!m_bConn)
        return false;
    // Room for the 7-byte answer to a one-register read. On failure out keeps its old value.
    unsigned char answer[16] = {};
    if (m_modbus.ReadWords_03(reg, 1, GetReadReturnCount(1), answer, true) == 1) {
        out = GetValue(answer[3], answer[4]);
        return true;
    }
    MODBUS_ERR() << "ReadWords_03Err" << reg;
    return false;
}

bool ZrDevice_Modbus::GetInt_04(int reg, int& out, bool log)
{
    if (!m_bConn)
        return false;
    unsigned char answer[16] = {};
    if (m_modbus.ReadWords_04(reg, 1, GetReadReturnCount(1), answer, log) == 1) {
        out = GetValue(answer[3], answer[4]);
        return true;
    }
    MODBUS_ERR() << "ReadWords_04Err" << reg;
    return false;
}

// The caller gets the whole answer, not just the data, so frame needs 2 × count + 5 bytes: 13 for
// four registers, the first of them at frame[3] and frame[4].
bool ZrDevice_Modbus::GetInts_04(int reg, int count, unsigned char* frame)
{
    if (!m_bConn)
        return false;
    if (m_modbus.ReadWords_04(reg, count, GetReadReturnCount(count), frame, true) == 1)
        return true;
    MODBUS_ERR() << "ReadWords_04Err" << reg;
    return false;
}

bool ZrDevice_Modbus::GetFloat(int reg, float& out)
{
    if (!m_bConn)
        return false;
    unsigned char answer[16] = {};
    if (m_modbus.ReadWords_03(reg, 1, GetReadReturnCount(1), answer, true) == 1) {
        // Undoes the tenths of SetFloat: a register of 253 reads as 25.3.
        out = static_cast<float>(GetValue(answer[3], answer[4])) / 10.0f;
        return true;
    }
    MODBUS_ERR() << "ReadWords_03Err" << reg;
    return false;
}

bool ZrDevice_Modbus::GetStr_03(int reg, std::string& out)
{
    if (!m_bConn)
        return false;
    unsigned char answer[16] = {};
    if (m_modbus.ReadWords_03(reg, 1, GetReadReturnCount(1), answer, true) != 1) {
        WriteLog("", 3);
        return false;
    }
    std::string text;
    // One register holds at most two characters, high byte first, and a zero byte ends the text
    // early: 0x41 0x00 gives "A".
    for (int i = 3; i <= 4 && answer[i] != 0; ++i)
        text += static_cast<char>(answer[i]);
    out = text;
    return true;
}

bool ZrDevice_Modbus::GetAsci_03(int reg, int count, unsigned char* dst)
{
    if (!m_bConn)
        return false;
    const int length = GetReadReturnCountAscii(count);
    std::vector<unsigned char> answer(static_cast<size_t>(length) + 1, 0);
    if (m_modbus.ReadAscii_03(reg, count, length, answer.data(), true) != 1) {
        WriteLog("", 3);
        return false;
    }
    // Skips the 7 leading characters and copies the hex digits as they came, four per register,
    // undecoded and without a terminating zero. For two registers that is 8 characters out of 19.
    std::memcpy(dst, answer.data() + 7, static_cast<size_t>(4 * count));
    return true;
}

bool ZrDevice_Modbus::SetAsci_03(int reg, unsigned char* data)
{
    if (!m_bConn)
        return false;
    if (m_modbus.WriteAscii_06(reg, data, true) != 1) {
        WriteLog("", 3);
        return false;
    }
    return true;
}
