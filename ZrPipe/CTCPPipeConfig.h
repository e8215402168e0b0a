#pragma once
#include "ZrPipe/CPipeConfig.h"
#include "ZrPipe/IPAddress.h"

#include <string>

// Settings of a TCP channel: the peer's IPv4 address and port.
class CTCPPipeConfig : public CPipeConfig {
public:
    CTCPPipeConfig();
    CTCPPipeConfig(const CTCPPipeConfig&) = default;
    CTCPPipeConfig& operator=(const CTCPPipeConfig&) = default;
    ~CTCPPipeConfig() override = default;

    void CopyFrom(const CPipeConfig& other) override;
    bool IsEqual(const CPipeConfig& other) const override;
    // Copies the address and reads "a.b.c.d:port" from its text into the
    // peer; a text without both leaves the peer as it was.
    void SetAddress(CPipeAddress* address) override;
    using CPipeConfig::CopyFrom;
    using CPipeConfig::IsEqual;

    std::string GetIP() const { return m_ip.FormatNoPortA(); }
    int GetPort() const { return m_ip.GetPort(); }
    static const char* GetSignature() { return "CTCPPipeConfig"; }

    IPAddress m_ip;
};

// Settings of a UDP channel: the same as TCP.
class CUDPPipeConfig : public CTCPPipeConfig {
public:
    CUDPPipeConfig() = default;
    ~CUDPPipeConfig() override = default;
};
