#pragma once

// Frame checks of this library: CRC-16/Modbus returned with its bytes
// swapped (append v >> 8, then v & 0xFF), and the exclusive-or check byte.
class VerifyTool {
public:
    VerifyTool() = default;
    virtual ~VerifyTool() = default;

    // The longest run of bytes GetCrc takes.
    static constexpr int kMaxCrcLength = 65535;

    // -1, which matches no check field, for a negative length or one above
    // kMaxCrcLength.
    virtual int GetCrc(const unsigned char* data, int length);
    virtual int GetLrc(const unsigned char* data, int length);
    // 1 when the answer's last two bytes hold the CRC of the bytes before them.
    virtual int Verify(const unsigned char* request, int requestLength,
                       const unsigned char* answer, int answerLength);
};
