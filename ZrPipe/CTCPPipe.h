#pragma once
#include "ZrPipe/CSocketPipe.h"
#include "ZrPipe/CTCPPipeConfig.h"

// A channel over one TCP connection.
class CTCPPipe : public CSocketPipe {
public:
    CTCPPipe() = default;
    ~CTCPPipe() override = default;

    // Connects to the configured peer; fails (channel closed) when the peer
    // does not accept within the time-out.
    void Open() override;
    CPipeConfig* GetConfig() override { return &m_config; }
    std::wstring GetDescription() override;
    std::wstring GetPipeName() override { return m_config.m_ip.Format(); }
    std::string GetPipeTypeName() override { return "TCP_IP"; }

    CTCPPipeConfig* GetTCPConfig() { return &m_config; }

protected:
    CTCPPipeConfig* GetSocketConfig() override { return &m_config; }

private:
    CTCPPipeConfig m_config;
};
