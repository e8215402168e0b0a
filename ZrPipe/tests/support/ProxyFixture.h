#pragma once
// What the proxy tests share: a Modbus channel protocol, a command that
// sends through one proxy, and a proxy that records unsolicited frames.
#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CProtocolCommand.h"

#include "PipePeers.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// Modbus RTU over the channel: appends the CRC, finds whole answers by
// their length and accepts only those of the request's slave and function
// with a valid CRC.
class ModbusTestProtocol : public CPipeProtocol {
public:
    void CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen) override;
    bool FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen,
                   int& frameLen) override;
    bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen) override;
};

class TestCommand : public CProtocolCommand {
public:
    explicit TestCommand(CPipeProxy* proxy) : m_proxy(proxy) {}
    void SetRequest(const Bytes& request)
    {
        ClearSendBuffer();
        Append(const_cast<unsigned char*>(request.data()), static_cast<int>(request.size()));
    }
    bool Send(unsigned long timeout) { return CProtocolCommand::SendCommand(0, timeout); }
    bool SendCommand(int index, unsigned long timeout, CPipeProtocolContext* context) override
    {
        return CProtocolCommand::SendCommand(index, timeout, context);
    }
    using CProtocolCommand::SendCommand;
    Bytes Answer()
    {
        int n = 0;
        unsigned char* a = GetAnswerBuffer(n);
        return a ? Bytes(a, a + n) : Bytes{};
    }

protected:
    CPipeProxy* GetPipeProxy(int) override { return m_proxy; }

private:
    CPipeProxy* m_proxy;
};

class RecordingProxy : public CPipeProxyNoThread {
public:
    bool ProcessReceivedFrame(unsigned char* frame, int len) override;
    std::vector<Bytes> Unsolicited();
    // Polls (sleeping on the channel) until `done` holds or ~20 s pass.
    template <class Pred>
    bool PollUntil(Pred done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            if (GetPipe())
                GetPipe()->WaitForReceive(50);
            TryCheckReceived();
        }
        return done();
    }

private:
    std::mutex m_lock;
    std::vector<Bytes> m_frames;
};

// The channels the proxy tests run over.
enum class ChannelKind { Serial, Tcp };

// Makes the far end of a channel of the kind and gives the proxy a pipe to
// it (a serial line goes through COM5, mapped in app).
std::unique_ptr<PipePeer> ConnectChannel(ChannelKind kind, TempAppFolder& app, CPipeProxy& proxy);

// A Modbus read of `count` registers from `start`, without CRC (the
// protocol adds it).
Bytes Read04(int start, int count);
