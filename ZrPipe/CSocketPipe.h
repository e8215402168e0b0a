#pragma once
#include "ZrPipe/CPipe.h"

#include <atomic>
#include <string>

class CTCPPipeConfig;

// Base of the socket channels: holds the socket, sends and receives.
// Every socket channel counts as one use of the process's socket layer.
class CSocketPipe : public CPipe {
public:
    ~CSocketPipe() override;

    bool IsOpen() override;
    void Close() override;
    int GetTimeoutMultiplier() override { return 4; }
    void Send(unsigned char* data, int len, int& sent) override;
    // One receive of at most len bytes; got is -1 on failure. A TCP peer
    // that has closed the connection closes the channel.
    void Receive(unsigned char* buf, int len, int& got) override;
    int GetReceiveQueueLength() override;
    bool WaitForReceive(DWORD ms) override;
    virtual std::string GetPipeTypeName() { return "IP"; }

    // Milliseconds a connect, a send or a receive may take.
    void SetIoTimeout(DWORD ms) { m_nIoTimeout = ms; }
    DWORD GetIoTimeout() const { return m_nIoTimeout; }
    // Uses of the socket layer by live socket channels.
    static int GetSocketUseCount();

protected:
    CSocketPipe();
    std::string GetIP();
    virtual CTCPPipeConfig* GetSocketConfig() = 0;
    // Creates the socket, binds it to any local port and connects it with
    // the time-out; false (socket closed) when that fails.
    bool OpenSocket(int type);

    // Opened by the channel's owner; closed by the poll thread when the peer
    // is lost while others ask IsOpen.
    std::atomic<int> m_hSocket{-1};
    DWORD m_nIoTimeout = 5000;
    bool m_bStream = false;
};
