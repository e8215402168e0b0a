#pragma once
#include "ZrProtocol/CSerialPipe.h"
#include "ZrProtocol/ZrFormatModbus.h"

#include <mutex>
#include <vector>

// Modbus exchange on a serial port: send a request and collect its answer
// of a known length within the wait time, one exchange at a time.
class ZrSerialPipe : public CSerialPipe {
public:
    ZrSerialPipe();
    ~ZrSerialPipe() override;

    void SetWaitTime(int ms) { m_nWaitTime = ms; }
    int GetWaitTime() const { return m_nWaitTime; }

    bool CheckSerialPipe() { return IsOpen(); }
    // Sends and waits for an answer of exactly `expected` bytes that comes
    // from the request's slave with its function code and a valid CRC.
    bool SendAndWaitAnswer(unsigned char* data, int len, std::vector<unsigned char>& answer, int expected);
    bool SendOnly(unsigned char* data, int len);
    bool ReveiveOnly(std::vector<unsigned char>& out);
    bool TryCheckReveive(std::vector<unsigned char>& answer, int expected);

    bool SendCommand_04(int start, int count, std::vector<unsigned char>& answer);
    bool SendCommand_06(int address, int value);
    bool SendCommand_16(int start, int count, unsigned short* words);

    // Whether `answer` is a whole, valid answer to `request`.
    bool IsAnswerOf(const unsigned char* request, int requestLen, const std::vector<unsigned char>& answer);

    static constexpr int kBufferSize = 16384;

protected:
    virtual void InitFormat();
    virtual int GetReadReturnCount(int n) { return 2 * n + 5; }

    bool SendCommand(unsigned char* data, int len);
    bool CheckReceived(std::vector<unsigned char>& out);

    std::recursive_mutex m_cs;
    int m_nWaitTime = 500;
    unsigned char m_receive[kBufferSize];
    ZrFormatModbus m_format;
};
