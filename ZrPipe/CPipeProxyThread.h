#pragma once
#include "ZrPipe/CPipeProxy.h"
#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/platform/ZrWinTypes.h"

#include <atomic>
#include <vector>

// What SendKeepAliveCommand did.
enum KEEPALIVE {
    KEEPALIVE_NONE = 0,  // nothing to do
    KEEPALIVE_LOST = 1,  // the connection is lost; the thread ends
    KEEPALIVE_SENT = 2,  // a keep-alive frame went out; its answer is consumed
};

// The channel proxy with a communication thread per open channel: the
// thread alone reads and writes the channel; callers hand over a command
// and wait on events for it to be sent and answered.
class CPipeProxyThread : public CPipeProxy {
public:
    explicit CPipeProxyThread(int index = 0);
    ~CPipeProxyThread() override;

    bool SendCommand(CProtocolCommand& cmd, unsigned long timeout, CPipeProtocolContext* context) override;
    using CPipeProxy::SendCommand;
    // Starts the thread, which opens the channel; waits up to
    // multiplier x 4000 ms for it.
    void Open() override;
    void Close() override;
    bool IsOpen() override { return m_bOpen.load(); }

    virtual bool ProcessReceivedFrame(unsigned char* frame, int len) { return true; }
    virtual bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen);
    virtual KEEPALIVE SendKeepAliveCommand() { return KEEPALIVE_NONE; }

    ZrPipeResult GetLastResult() const { return m_nLastResult.load(); }

protected:
    // Called by the thread: a positive len asks for an answer, a negative
    // one (its absolute value is the length) does not.
    bool InternalSendCommand(unsigned char* frame, int len, int capacity);


    int Multiplier();

    unsigned char m_SendBuffer[kBufferSize];
    unsigned char m_Request[kBufferSize];
    int m_nSendLen = 0;
    int m_nRequestLen = 0;
    unsigned char* m_pFrame = nullptr;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bKeepAliveDue{false};
    CPipeProtocolContext* m_pContext = nullptr;
    HANDLE m_hStarted;         // thread: channel opened, or thread ended
    HANDLE m_hSendOnly;        // caller: send without answer
    HANDLE m_hSendWithAnswer;  // caller: send and collect the answer
    HANDLE m_hSent;            // thread: the request was written
    HANDLE m_hStop;            // caller: end the thread
    HANDLE m_hFailed;          // thread: open or write failed, channel lost (manual reset)
    HANDLE m_hAnswer;          // thread: the waiting command holds its answer
    CRITICAL_SECTION m_csSend;
    CRITICAL_SECTION m_csReceive;
    // Idle milliseconds before a keep-alive; subclasses set it.
    DWORD m_dwKeepAliveInterval = 0xFFFFFFFF;
    CProtocolCommand* m_pCurrentCommand = nullptr;
    bool m_bAnswerPending = false;
    std::atomic<ZrPipeResult> m_nLastResult{PIPE_OK};

private:
    class CommThread : public CWorkerThread {
    public:
        explicit CommThread(CPipeProxyThread& proxy) : m_proxy(proxy) {}
        ~CommThread() override { Stop(); }
        void Start() { ReStart(); }

    protected:
        void InitThread() override;
        void LoopFun() override;

    private:
        CPipeProxyThread& m_proxy;
    };

    // Thread side.
    bool ThreadOpen();
    // One pass; false when the thread is to end.
    bool ThreadPass();
    void ThreadEnd();
    void ReadChannel();
    void HandleFrames();

    std::vector<unsigned char> m_threadBuffer;  // 128 KB read buffer
    std::vector<unsigned char> m_threadSend;    // the request being written
    int m_nHeld = 0;
    int m_nKeepAliveExpected = 0;
    DWORD m_dwLastActivity = 0;
    CommThread m_thread{*this};
};
