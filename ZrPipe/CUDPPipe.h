#pragma once
#include "ZrPipe/CSocketPipe.h"
#include "ZrPipe/CTCPPipeConfig.h"

// A channel over a UDP socket connected to one peer: it sends only to the
// peer and receives only from it.
class CUDPPipe : public CSocketPipe {
public:
    CUDPPipe() = default;
    ~CUDPPipe() override = default;

    void Open() override;
    CPipeConfig* GetConfig() override { return &m_config; }
    std::wstring GetDescription() override;
    std::wstring GetPipeName() override { return m_config.m_ip.Format(); }
    std::string GetPipeTypeName() override { return "UDP"; }

    CUDPPipeConfig* GetTCPConfig() { return &m_config; }

protected:
    CTCPPipeConfig* GetSocketConfig() override { return &m_config; }

private:
    CUDPPipeConfig m_config;
};
