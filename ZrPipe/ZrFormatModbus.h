#pragma once

class VerifyTool;

// Builds Modbus RTU request frames to slave 1 into the caller's buffer and
// returns their length. Numbers go high byte first; the last two bytes are
// the CRC of the check tool, its low byte first on the line.
class ZrFormatModbus {
public:
    ZrFormatModbus() = default;
    ~ZrFormatModbus();
    ZrFormatModbus(const ZrFormatModbus&) = delete;
    ZrFormatModbus& operator=(const ZrFormatModbus&) = delete;

    // One builder for the process, without a check tool until one is set.
    static ZrFormatModbus& GetInstance();
    // Takes ownership of check; the previous one is deleted.
    void SetVerifyTool(VerifyTool* check);
    VerifyTool* GetVerifyTool() const { return m_pVerify; }

    // out holds 8 bytes.
    int ReadBits_01(int start, int count, unsigned char* out);
    int ReadWords_03(int start, int count, unsigned char* out);
    int ReadWords_04(int start, int count, unsigned char* out);
    int WriteBit_05(int address, int on, unsigned char* out);
    int WriteWord_06(int address, int value, unsigned char* out);
    // bits: one byte per coil, non-zero on. out holds 9 + (count + 7) / 8 bytes.
    int WriteBits_15(int start, int count, unsigned char* bits, unsigned char* out);
    // out holds 9 + 2 * count bytes.
    int WriteWords_16(int start, int count, unsigned short* words, unsigned char* out);

protected:
    int ReadSingle(int function, int address, int value, unsigned char* out);
    int WriteSingle(int function, int address, int value, unsigned char* out);
    int BuildMsgBasis(int function, int address, int value, unsigned char* out);
    int BuildMsgCRC(unsigned char* buf, int pos);
    int BuildMsgLRC(unsigned char* buf, int pos);

private:
    VerifyTool* m_pVerify = nullptr;
};
