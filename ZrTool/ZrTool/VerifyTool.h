#pragma once

// Frame checks of the instrument protocols: the Modbus RTU CRC, the check
// byte of the own ASCII frames, and the check of a received answer.
// A check value v is appended to a frame as v >> 8, then v & 0xFF.
class VerifyTool {
public:
    VerifyTool() = default;
    virtual ~VerifyTool() = default;

    // The longest run of bytes GetCrc takes.
    static constexpr int kMaxCrcLength = 65535;

    // CRC-16/Modbus with its two bytes swapped, so that the high byte of the
    // result is the first byte on the line. A length of 0 gives 0xFFFF; a
    // negative length or one above kMaxCrcLength gives -1 (logged), which
    // matches no check field.
    virtual int GetCrc(unsigned char* data, int length);
    // Exclusive-or of all bytes; 0 for an empty or negative length.
    virtual int GetLrc(unsigned char* data, int length);
    // 1 when the answer's last two bytes match the check of the rest.
    virtual int Verify(unsigned char* request, int requestLength,
                       unsigned char* answer, int answerLength);
};

// For frames ending in a fixed two-byte trailer (CR LF by default): checks
// the answer's first two bytes against the request and its trailer.
class VerifyTool_Zr0D0A : public VerifyTool {
public:
    explicit VerifyTool_Zr0D0A(int trailer = 0x0D0A) : m_trailer(trailer) {}
    VerifyTool_Zr0D0A(const VerifyTool_Zr0D0A&) = default;
    VerifyTool_Zr0D0A& operator=(const VerifyTool_Zr0D0A&) = default;

    int GetCrc(unsigned char* data, int length) override;
    int Verify(unsigned char* request, int requestLength,
               unsigned char* answer, int answerLength) override;

    int m_trailer;
};
