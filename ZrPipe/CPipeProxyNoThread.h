#pragma once
#include "ZrPipe/CPipeProxy.h"
#include "ZrTool/platform/ZrWinTypes.h"

#include <atomic>

// The channel proxy that works in the caller's thread: it sends a command
// and waits on the channel for the answer, holding its lock for the whole
// exchange so one command at a time goes over the channel.
class CPipeProxyNoThread : public CPipeProxy {
public:
    explicit CPipeProxyNoThread(int index = 0);
    ~CPipeProxyNoThread() override;

    // Sends the request, completed by the protocol, and with a time-out (ms)
    // waits until the protocol recognises the answer. False when the channel
    // is not open, the request is empty or longer than 16,384 bytes, the frame was
    // not written whole, or no answer came in time (GetLastResult says which).
    bool SendCommand(CProtocolCommand& cmd, unsigned long timeout) override;
    using CPipeProxy::SendCommand;
    void Open() override;
    void Close() override;
    bool IsOpen() override;

    // One poll of the channel: reads what waits and hands a whole frame to
    // the waiting command or to ProcessReceivedFrame.
    virtual bool CheckReceived();
    // Receives every frame that answers no waiting command.
    virtual bool ProcessReceivedFrame(unsigned char* frame, int len) { return true; }
    // CheckReceived when the lock is free at once; false otherwise.
    bool TryCheckReceived();

    ZrPipeResult GetLastResult() const { return m_nLastResult.load(); }

protected:
    bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen);

    // Drops the first n bytes of the receive buffer.
    void Consume(int n);

    CProtocolCommand* m_pCurrentCommand = nullptr;
    unsigned char m_SendBuffer[kBufferSize];
    unsigned char m_Request[kBufferSize];
    unsigned char m_ReceiveBuffer[kBufferSize];
    int m_nFrameLen = 0;
    int m_nRequestLen = 0;
    int m_nReceivedLen = 0;
    // The last command gave up waiting; its answer may still come.
    bool m_bAnswerOverdue = false;
    // Bytes arrived while the current command waited.
    bool m_bGotBytes = false;
    std::atomic<ZrPipeResult> m_nLastResult{PIPE_OK};
    // "channel not open" was logged and the channel has not been open since.
    std::atomic<bool> m_bReportedNotOpen{false};
    // The channel's lock: held from writing a request until its answer is
    // in; the buffers and fields above belong to its holder.
    CRITICAL_SECTION m_cs;
};
