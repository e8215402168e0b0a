#pragma once
#include <memory>

#include "ZrTool/ZrTool/VerifyTool.h"
#include "ZrTool/moxa/ZrSerialPort.h"

// Modbus master on one serial line: RTU requests of the functions 01, 03,
// 04, 05, 06, 15 and 16, and the own ASCII frames for reading and writing
// one register. Exchanges answer 1 (expected answer, check passed), 0 (no
// or bad answer, or a request that cannot be built) or -2 (port not open).
class Modbus_Tool : public ZrSerialPort {
public:
    // Limits of one request frame.
    static constexpr int kMaxWords = 125;
    static constexpr int kMaxBits = 2008;

    Modbus_Tool() = default;
    ~Modbus_Tool() = default;

    // Takes the frame check; the previous one is deleted.
    void SetVerifyTool(VerifyTool* tool) { m_verifyTool.reset(tool); }
    VerifyTool* GetVerifyTool() const { return m_verifyTool.get(); }

    int ReadBits_01(int start, int count, int answerLength, unsigned char* answer, bool log);
    int ReadWords_03(int start, int count, int answerLength, unsigned char* answer, bool log);
    int ReadWords_04(int start, int count, int answerLength, unsigned char* answer, bool log);
    int ReadAscii_03(int start, int count, int answerLength, unsigned char* answer, bool log);
    int WriteBit_05(int coil, bool on, bool log);
    int WriteWord_06(int reg, int value, bool log);
    int WriteAscii_06(int reg, unsigned char* data, bool log);
    int WriteBits_15(int start, int count, unsigned char* states, bool log);
    int WriteWords_16(int start, int count, unsigned short* values, bool log);

    int ReadSingle(int function, int start, int count, int answerLength, unsigned char* answer,
                   bool log);
    int WriteSingle(int function, int reg, int value, bool log);
    int ReadSingle_Ascii(int function, int start, int count, int answerLength,
                         unsigned char* answer, bool log);
    int WriteSingle_Ascii(int function, int reg, unsigned char* data, bool log);
    int Write_Read_Check(unsigned char* request, int requestLength, unsigned char* answer,
                         int answerLength, bool log);
    // Slave, function, register (2), value (2): 6 bytes.
    int BuildMsgBasis(int function, int reg, int value, unsigned char* out);
    // ':' and the six bytes as lower-case hexadecimal pairs: 13 bytes.
    int BuildMsgBasis_Ascii(int function, int reg, unsigned char* data, unsigned char* out);
    // Append the check of the first position bytes (v >> 8, v & 0xFF).
    int BuildMsgCRC(unsigned char* buffer, int position);
    int BuildMsgLRC(unsigned char* buffer, int position);

private:
    // -2 when the port is not open, 0 without a frame check, else 1.
    int CanSend();
    // CanSend, and 0 without an answer buffer.
    int CanRead(const unsigned char* answer, int answerLength);
    // The ASCII frame: basis, check, CR LF (17 bytes).
    int BuildAsciiRequest(int function, int reg, unsigned char* data, unsigned char* request);

    std::unique_ptr<VerifyTool> m_verifyTool;
};
