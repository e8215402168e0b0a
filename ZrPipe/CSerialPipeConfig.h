#pragma once
#include "ZrPipe/CPipeConfig.h"

// Settings of a serial channel: the port number (address text "%d", name
// "COM%d") and the line settings in the Windows codes.
class CSerialPipeConfig : public CPipeConfig {
public:
    // parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one,
    // 1 one and a half, 2 two.
    explicit CSerialPipeConfig(int port = -1, int baud = 115200, int parity = 0, int byteSize = 8, int stopBits = 0);
    CSerialPipeConfig(const CSerialPipeConfig&) = default;
    CSerialPipeConfig& operator=(const CSerialPipeConfig&) = default;
    ~CSerialPipeConfig() override = default;

    void CopyFrom(const CPipeConfig& other) override;
    bool IsEqual(const CPipeConfig& other) const override;
    using CPipeConfig::CopyFrom;
    using CPipeConfig::IsEqual;
    virtual CPipeConfig* GetConfig() { return nullptr; }

    int GetComm() const;
    void SetComm(int port);

    int m_nBaudRate;
    int m_nParity;
    int m_nByteSize;
    int m_nStopBits;
};
