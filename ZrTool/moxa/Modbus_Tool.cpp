/*
 * Builds Modbus requests in binary form with a CRC or in text form with an LRC, sends them and
 * checks the answers. The public calls test the port and their arguments, assemble the frame in a
 * local buffer and hand it to Write_Read_Check for the exchange. Their result is 1 for a verified
 * answer, 0 for a refused request or failed exchange, and -2 when the port is not open. The slave
 * address and the check object are shared by the requests, so both must be set beforehand.
 */
#include "ZrTool/moxa/Modbus_Tool.h"

#include <cstdio>
#include <vector>

#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrTool/ZrTool/ZrLog.h"

#define MODBUS_LOG(severity) ZRLOG(ZrSerialPort, "ZrSerialPort", severity)

namespace {

// Appends the check v (high byte first) after position bytes.
int PutCheck(unsigned char* buffer, int position, int v)
{
    buffer[position] = static_cast<unsigned char>((v >> 8) & 0xFF);
    buffer[position + 1] = static_cast<unsigned char>(v & 0xFF);
    return position + 2;
}

}  // namespace

// Has to run before a frame is built, because BuildMsgCRC and BuildMsgLRC use m_verifyTool without
// testing it. Callers pass a result other than 1 straight on.
int Modbus_Tool::CanSend()
{
    if (!isOpen)
        return -2;
    if (!m_verifyTool) {
        MODBUS_LOG(ERROR) << "Modbus request without a frame check";
        return 0;
    }
    return 1;
}

// The port is tested first, so a closed port gives -2 even when the answer buffer is unusable too.
int Modbus_Tool::CanRead(const unsigned char* answer, int answerLength)
{
    const int ready = CanSend();
    if (ready != 1)
        return ready;
    if (answer == nullptr || answerLength <= 0) {
        MODBUS_LOG(ERROR) << "Modbus read without an answer buffer";
        return 0;
    }
    return 1;
}

// The length is 13 characters of body, 2 of check and the closing CR LF, 17 in all, which is
// exactly the size of the callers' buffers.
int Modbus_Tool::BuildAsciiRequest(int function, int reg, unsigned char* data, unsigned char* request)
{
    int length = BuildMsgLRC(request, BuildMsgBasis_Ascii(function, reg, data, request));
    request[length++] = 0x0D;
    request[length++] = 0x0A;
    return length;
}

// Both 16-bit fields go high byte first, so register 300 (0x012C) is sent as 01 2C. Higher bits of
// reg and value are dropped. The value is a count for reads and multiple writes, and the datum
// itself for single writes.
int Modbus_Tool::BuildMsgBasis(int function, int reg, int value, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(slaveAddress & 0xFF);
    out[1] = static_cast<unsigned char>(function);
    out[2] = static_cast<unsigned char>((reg >> 8) & 0xFF);
    out[3] = static_cast<unsigned char>(reg & 0xFF);
    out[4] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[5] = static_cast<unsigned char>(value & 0xFF);
    return 6;
}

// Each byte becomes two lower-case hexadecimal characters after the colon, so slave 1 with
// function 3 begins ":0103". Six bytes give 12 characters, 13 with the colon. Exactly two bytes of
// data are read.
int Modbus_Tool::BuildMsgBasis_Ascii(int function, int reg, unsigned char* data, unsigned char* out)
{
    const unsigned char bytes[6] = {
        static_cast<unsigned char>(slaveAddress & 0xFF), static_cast<unsigned char>(function),
        static_cast<unsigned char>((reg >> 8) & 0xFF), static_cast<unsigned char>(reg & 0xFF),
        data[0], data[1]};
    static const char kDigits[] = "0123456789abcdef";
    out[0] = ':';
    for (int i = 0; i < 6; ++i) {
        out[1 + 2 * i] = static_cast<unsigned char>(kDigits[bytes[i] >> 4]);
        out[2 + 2 * i] = static_cast<unsigned char>(kDigits[bytes[i] & 0x0F]);
    }
    return 13;
}

// The check covers the bytes before position, so the frame must be complete up to there.
int Modbus_Tool::BuildMsgCRC(unsigned char* buffer, int position)
{
    return PutCheck(buffer, position, m_verifyTool->GetCrc(buffer, position));
}

int Modbus_Tool::BuildMsgLRC(unsigned char* buffer, int position)
{
    return PutCheck(buffer, position, m_verifyTool->GetLrc(buffer, position));
}

// Gives 1 only when exactly answerLength bytes came back and Verify accepts them against the
// request. Another length returns 0 at once, without the draining below, so callers must state the
// exact size of the expected frame.
int Modbus_Tool::Write_Read_Check(unsigned char* request, int requestLength,
                                  unsigned char* answer, int answerLength, bool log)
{
    const int n = Write_Read(request, requestLength, answer, answerLength, log);
    if (n != answerLength)
        return 0;
    if (m_verifyTool && m_verifyTool->Verify(request, requestLength, answer, answerLength) == 1)
        return 1;
    // Throw away what is still arriving of the bad answer, under one lock so
    // that no other exchange starts in between.
    ZrCSLock guard(lock);
    unsigned char scratch[100];
    // Drops the input in blocks of up to 100 bytes until Read reports something other than 1.
    while (Read(scratch, sizeof scratch, true, log) == 1) {
    }
    return 0;
}

int Modbus_Tool::ReadSingle(int function, int start, int count, int answerLength,
                            unsigned char* answer, bool log)
{
    const int ready = CanRead(answer, answerLength);
    if (ready != 1)
        return ready;
    unsigned char request[8];
    // The inner call fills 6 bytes and its result tells BuildMsgCRC where the check goes, which
    // makes 8 bytes, the full buffer.
    const int length = BuildMsgCRC(request, BuildMsgBasis(function, start, count, request));
    return Write_Read_Check(request, length, answer, answerLength, log);
}

int Modbus_Tool::WriteSingle(int function, int reg, int value, bool log)
{
    const int ready = CanSend();
    if (ready != 1)
        return ready;
    unsigned char request[8];
    // A normal Modbus answer to a single write repeats the request, hence the same 8 bytes.
    unsigned char answer[8];
    const int length = BuildMsgCRC(request, BuildMsgBasis(function, reg, value, request));
    return Write_Read_Check(request, length, answer, sizeof answer, log);
}

int Modbus_Tool::ReadSingle_Ascii(int function, int start, int count, int answerLength,
                                  unsigned char* answer, bool log)
{
    const int ready = CanRead(answer, answerLength);
    if (ready != 1)
        return ready;
    // The count's bytes as the instruments read them.
    unsigned char data[2] = {static_cast<unsigned char>((count >> 12) & 0xFF),
                             static_cast<unsigned char>(count & 0x0F)};
    unsigned char request[17];
    const int length = BuildAsciiRequest(function, start, data, request);
    return Write_Read_Check(request, length, answer, answerLength, log);
}

int Modbus_Tool::WriteSingle_Ascii(int function, int reg, unsigned char* data, bool log)
{
    const int ready = CanSend();
    if (ready != 1)
        return ready;
    if (data == nullptr) {
        MODBUS_LOG(ERROR) << "WriteAscii_06 without data";
        return 0;
    }
    unsigned char request[17];
    unsigned char answer[17];
    const int length = BuildAsciiRequest(function, reg, data, request);
    return Write_Read_Check(request, length, answer, sizeof answer, log);
}

int Modbus_Tool::ReadBits_01(int start, int count, int answerLength, unsigned char* answer, bool log)
{
    return ReadSingle(0x01, start, count, answerLength, answer, log);
}

// answerLength counts the whole frame: a standard answer with 10 registers has address, function,
// byte count, 20 data bytes and 2 check bytes, 25 in all.
int Modbus_Tool::ReadWords_03(int start, int count, int answerLength, unsigned char* answer, bool log)
{
    return ReadSingle(0x03, start, count, answerLength, answer, log);
}

int Modbus_Tool::ReadWords_04(int start, int count, int answerLength, unsigned char* answer, bool log)
{
    return ReadSingle(0x04, start, count, answerLength, answer, log);
}

int Modbus_Tool::ReadAscii_03(int start, int count, int answerLength, unsigned char* answer, bool log)
{
    return ReadSingle_Ascii(0x03, start, count, answerLength, answer, log);
}

int Modbus_Tool::WriteBit_05(int coil, bool on, bool log)
{
    // Modbus defines these two values for on and off in a single-coil write.
    return WriteSingle(0x05, coil, on ? 0xFF00 : 0x0000, log);
}

int Modbus_Tool::WriteWord_06(int reg, int value, bool log)
{
    return WriteSingle(0x06, reg, value, log);
}

int Modbus_Tool::WriteAscii_06(int reg, unsigned char* data, bool log)
{
    return WriteSingle_Ascii(0x06, reg, data, log);
}

int Modbus_Tool::WriteBits_15(int start, int count, unsigned char* states, bool log)
{
    const int ready = CanSend();
    if (ready != 1)
        return ready;
    // Tested before the buffer is sized from count. A count of 0 passes, even with null states.
    if (count < 0 || count > kMaxBits || (count > 0 && states == nullptr)) {
        MODBUS_LOG(ERROR) << "WriteBits_15: cannot send " << count << " coils (at most "
                          << kMaxBits << ")";
        return 0;
    }
    // Rounds up to whole bytes: 10 coils need 2.
    const int bytes = count / 8 + (count % 8 ? 1 : 0);
    // The 9 are 6 header bytes, the byte count and 2 check bytes. The zero fill matters, since the
    // loop sets bits for coils that are on and never clears any.
    std::vector<unsigned char> request(9 + bytes, 0);
    int length = BuildMsgBasis(0x0F, start, count, request.data());
    request[length++] = static_cast<unsigned char>(bytes);
    for (int i = 0; i < count; ++i)
        if (states[i])
            request[length + i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    // length still points at the first data byte here, so the data bytes are added to place the
    // check behind them.
    length = BuildMsgCRC(request.data(), length + bytes);
    unsigned char answer[8];
    return Write_Read_Check(request.data(), length, answer, sizeof answer, log);
}

int Modbus_Tool::WriteWords_16(int start, int count, unsigned short* values, bool log)
{
    const int ready = CanSend();
    if (ready != 1)
        return ready;
    if (count < 0 || count > kMaxWords || (count > 0 && values == nullptr)) {
        MODBUS_LOG(ERROR) << "WriteWords_16: cannot send " << count << " registers (at most "
                          << kMaxWords << ")";
        return 0;
    }
    // Two registers give 13 bytes: 6 of header, the byte count, 4 of data and 2 of check.
    std::vector<unsigned char> request(9 + 2 * count, 0);
    int length = BuildMsgBasis(0x10, start, count, request.data());
    request[length++] = static_cast<unsigned char>(2 * count);
    for (int i = 0; i < count; ++i) {
        // Registers go high byte first. length moves along with the data, so after the loop it is
        // already the position of the check.
        request[length++] = static_cast<unsigned char>(values[i] >> 8);
        request[length++] = static_cast<unsigned char>(values[i] & 0xFF);
    }
    length = BuildMsgCRC(request.data(), length);
    // A normal answer repeats address, function, start and count without the data, 8 bytes with
    // the check whatever the count.
    unsigned char answer[8];
    return Write_Read_Check(request.data(), length, answer, sizeof answer, log);
}
