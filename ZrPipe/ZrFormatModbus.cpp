/*
 * Builds Modbus request frames in a buffer that the caller must size. Each public builder lays
 * down a six-byte head through BuildMsgBasis, adds data where the function carries some, and ends
 * with BuildMsgCRC, whose result is the frame length. The check tool is the only state; while none
 * is set, a local VerifyTool computes the check.
 */
#include "ZrPipe/ZrFormatModbus.h"

#include "ZrTool/ZrTool/VerifyTool.h"

namespace {
constexpr unsigned char kSlave = 1;

void PutWord(unsigned char* out, int value)
{
    out[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[1] = static_cast<unsigned char>(value & 0xFF);
}
} // namespace

ZrFormatModbus::~ZrFormatModbus()
{
    delete m_pVerify;
}

ZrFormatModbus& ZrFormatModbus::GetInstance()
{
    static ZrFormatModbus instance;
    return instance;
}

void ZrFormatModbus::SetVerifyTool(VerifyTool* check)
{
    // Without this return, setting the same tool again would delete it and then keep the dangling
    // pointer.
    if (check == m_pVerify)
        return;
    delete m_pVerify;
    m_pVerify = check;
}

int ZrFormatModbus::ReadBits_01(int start, int count, unsigned char* out)
{
    return ReadSingle(0x01, start, count, out);
}

int ZrFormatModbus::ReadWords_03(int start, int count, unsigned char* out)
{
    return ReadSingle(0x03, start, count, out);
}

int ZrFormatModbus::ReadWords_04(int start, int count, unsigned char* out)
{
    return ReadSingle(0x04, start, count, out);
}

int ZrFormatModbus::WriteBit_05(int address, int on, unsigned char* out)
{
    // Modbus writes a coil with 0xFF00 for on and 0x0000 for off, so any non-zero argument is
    // mapped to the first.
    return WriteSingle(0x05, address, on ? 0xFF00 : 0x0000, out);
}

int ZrFormatModbus::WriteWord_06(int address, int value, unsigned char* out)
{
    return WriteSingle(0x06, address, value, out);
}

int ZrFormatModbus::WriteBits_15(int start, int count, unsigned char* bits, unsigned char* out)
{
    if (count < 0)
        count = 0;
    // Eight coils share a byte and a remainder takes one more: 10 coils need 2 bytes.
    const int k = count / 8 + (count % 8 ? 1 : 0);
    int pos = BuildMsgBasis(0x0F, start, count, out);
    out[pos++] = static_cast<unsigned char>(k);
    // The coils are only ORed in below, so stale bits in the caller's buffer must go first; unused
    // high bits stay 0.
    for (int i = 0; i < k; ++i)
        out[pos + i] = 0;
    // Coil 0 is the lowest bit of the first byte; coil 9 lands in bit 1 of the second.
    for (int i = 0; i < count; ++i)
        if (bits[i])
            out[pos + i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    return BuildMsgCRC(out, pos + k);
}

int ZrFormatModbus::WriteWords_16(int start, int count, unsigned short* words, unsigned char* out)
{
    if (count < 0)
        count = 0;
    int pos = BuildMsgBasis(0x10, start, count, out);
    out[pos++] = static_cast<unsigned char>(2 * count);
    for (int i = 0; i < count; ++i, pos += 2)
        PutWord(out + pos, words[i]);
    return BuildMsgCRC(out, pos);
}

int ZrFormatModbus::ReadSingle(int function, int address, int value, unsigned char* out)
{
    return BuildMsgCRC(out, BuildMsgBasis(function, address, value, out));
}

int ZrFormatModbus::WriteSingle(int function, int address, int value, unsigned char* out)
{
    return BuildMsgCRC(out, BuildMsgBasis(function, address, value, out));
}

int ZrFormatModbus::BuildMsgBasis(int function, int address, int value, unsigned char* out)
{
    // Function 4, address 6000 and count 12 give 01 04 17 70 00 0C.
    out[0] = kSlave;
    out[1] = static_cast<unsigned char>(function);
    PutWord(out + 2, address);
    PutWord(out + 4, value);
    return 6;
}

int ZrFormatModbus::BuildMsgCRC(unsigned char* buf, int pos)
{
    VerifyTool fallback;
    VerifyTool* check = m_pVerify ? m_pVerify : &fallback;
    // The check covers the pos bytes before it; a six-byte head thus becomes a frame of 8.
    PutWord(buf + pos, check->GetCrc(buf, pos));
    return pos + 2;
}

int ZrFormatModbus::BuildMsgLRC(unsigned char* buf, int pos)
{
    VerifyTool fallback;
    VerifyTool* check = m_pVerify ? m_pVerify : &fallback;
    PutWord(buf + pos, check->GetLrc(buf, pos));
    return pos + 2;
}
