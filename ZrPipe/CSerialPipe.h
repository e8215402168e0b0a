#pragma once
#include <atomic>

#include "ZrPipe/CPipe.h"
#include "ZrPipe/CSerialPipeConfig.h"

class CComboBox;

// Line settings passed to and from an open port, in the Windows codes.
struct DCB {
    DWORD BaudRate = 0;
    BYTE ByteSize = 8;
    BYTE Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    BYTE StopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// A channel over a serial line. The port number maps to a device path
// through the application folder's "comports.ini". Reads end when the bytes
// asked for are there, after 100 ms of silence between bytes, or after
// 500 ms plus 20 ms per byte asked for.
class CSerialPipe : public CPipe {
public:
    CSerialPipe();
    // The owner closes the channel first; a port still open is released
    // without a log line.
    ~CSerialPipe() override;

    void Open() override;
    bool IsOpen() override;
    void Close() override;
    void Send(unsigned char* data, int len, int& sent) override;
    void Receive(unsigned char* buf, int len, int& got) override;
    CPipeConfig* GetConfig() override { return &m_config; }
    int GetReceiveQueueLength() override;
    std::wstring GetDescription() override { return GetPipeName(); }
    std::wstring GetPipeName() override;
    bool WaitForReceive(DWORD ms) override;

    CSerialPipeConfig* GetSerialConfig() { return &m_config; }
    bool SetCommState(DCB& dcb, bool unused = false);
    bool GetCommState(DCB& dcb, bool unused = false);

    static std::wstring GetPipeTypeName() { return L"COM"; }
    // Fills the box with the machine's serial ports, each item carrying a
    // CPipeAddress owned by the box until ClearCombo.
    static bool FillCombo(CComboBox& box, CSerialPipeConfig& config);
    static void ClearCombo(CComboBox& box);

private:
    bool ApplyLine(int baud, int byteSize, int parity, int stopBits);

    CSerialPipeConfig m_config;
    // Opened by the channel's owner; closed by the poll thread when the line
    // hangs up while others ask IsOpen.
    std::atomic<int> m_hComm{-1};
};
