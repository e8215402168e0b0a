/*
 * Leaves the channel to a communication thread and lets callers talk to it through events.
 * SendCommand puts the request in m_SendBuffer, signals m_hSendOnly or m_hSendWithAnswer and
 * sleeps until the thread reports m_hSent, m_hAnswer or m_hFailed. The thread repeats ThreadPass,
 * which reads, sorts frames, keeps the connection alive and writes requests. m_csSend admits one
 * caller at a time; m_csReceive guards the request, command and context fields both sides use.
 * Open and Close start and end the thread and wait for its signal.
 */
#include "ZrPipe/CPipeProxyThread.h"

#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CProtocolCommand.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace {
// 131,072 bytes, eight times the largest request.
constexpr int kThreadBufferSize = 128 * 1024;
// Longest sleep of one pass, in milliseconds; with no answer due, newly arrived bytes may wait
// this long to be read.
constexpr DWORD kPassWait = 100;
} // namespace

CPipeProxyThread::CPipeProxyThread(int index)
    : CPipeProxy(index), m_threadBuffer(kThreadBufferSize), m_threadSend(kBufferSize)
{
    m_hStarted = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hSendOnly = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hSendWithAnswer = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hSent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The one manual-reset event: a failure stays visible until Open, Close or SendCommand resets
    // it, while the others clear themselves when a wait takes them.
    m_hFailed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hAnswer = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::memset(m_SendBuffer, 0, sizeof m_SendBuffer);
    std::memset(m_Request, 0, sizeof m_Request);
}

CPipeProxyThread::~CPipeProxyThread()
{
    Close();
    // Close returns early when the proxy is not open, so a thread that ended by itself is stopped
    // here, before the handles it signals are closed.
    m_thread.Stop();
    for (HANDLE h : {m_hStarted, m_hSendOnly, m_hSendWithAnswer, m_hSent, m_hStop, m_hFailed, m_hAnswer})
        CloseHandle(h);
}

int CPipeProxyThread::Multiplier()
{
    const int m = m_pPipe ? m_pPipe->GetTimeoutMultiplier() : 1;
    // A factor of 0 or less would turn every stretched wait into no wait or a huge one.
    return m > 0 ? m : 1;
}

void CPipeProxyThread::Open()
{
    if (IsOpen())
        return;
    m_thread.Stop();  // a thread that ended by itself
    // Signals left from an earlier run would end the wait below, or the new thread, at once.
    ResetEvent(m_hStarted);
    ResetEvent(m_hFailed);
    ResetEvent(m_hStop);
    m_thread.Start();
    const DWORD mult = static_cast<DWORD>(Multiplier());
    HANDLE started[2] = {m_hStarted, m_hFailed};
    // The thread opens the channel itself and reports the outcome. A multiplier of 2 allows it 8
    // seconds.
    const DWORD result = WaitForMultipleObjects(2, started, FALSE, mult * 4000);
    if (result == WAIT_TIMEOUT) {
        ResetEvent(m_hStarted);
        ResetEvent(m_hFailed);
        SetEvent(m_hStop);
        m_bOpen = false;
        WaitForMultipleObjects(2, started, FALSE, mult * 30000);
        ZRLOG(CPipeProxyThread, "CPipeProxyThread", ERROR) << "the channel did not open in time";
    } else if (!IsOpen()) {
        ZRLOG(CPipeProxyThread, "CPipeProxyThread", WARNING) << "the channel did not open";
    }
}

void CPipeProxyThread::Close()
{
    if (!IsOpen())
        return;
    // m_hStarted doubles as the end signal set by ThreadEnd, so an old one has to go before
    // m_hStop is raised.
    ResetEvent(m_hStarted);
    ResetEvent(m_hFailed);
    SetEvent(m_hStop);
    HANDLE ended[2] = {m_hStarted, m_hFailed};
    WaitForMultipleObjects(2, ended, FALSE, static_cast<DWORD>(Multiplier()) * 30000);
    m_bOpen = false;
    m_thread.Stop();
}

// The caller's half of an exchange: hand the request over, signal the thread, wait, then withdraw
// the command and its context. Request bytes are copied, whereas the answer is written by the
// thread straight into cmd, which is why cmd must stay reachable until the wait is over.
bool CPipeProxyThread::SendCommand(CProtocolCommand& cmd, unsigned long timeout, CPipeProtocolContext* context)
{
    if (!IsOpen()) {
        cmd.ClearSendBuffer();
        m_nLastResult = PIPE_NOT_OPEN;
        return false;
    }
    // Held until the answer is in: the request is read and the answer
    // filled in while its owner cannot change them.
    ZrCSLock commandLock(cmd);
    int requestLen = 0;
    unsigned char* request = cmd.GetSendBuffer(requestLen);
    if (!request || requestLen <= 0) {
        // Nothing to send is no exchange: the caller's request was lost.
        cmd.ClearSendBuffer();
        m_nLastResult = PIPE_SEND_FAILED;
        return false;
    }
    if (requestLen > kBufferSize) {
        cmd.ClearSendBuffer();
        m_nLastResult = PIPE_TOO_LONG;
        return false;
    }

    // Held to the end so that callers queue up. m_csReceive is taken only for short steps, because
    // the thread needs it in every pass to make progress.
    std::lock_guard<CRITICAL_SECTION> sendLock(m_csSend);
    {
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        // Stops the thread from matching incoming frames against the previous request while this
        // one is being set up.
        m_bAnswerPending = false;
        m_nSendLen = requestLen;
        m_nRequestLen = 0;
        std::memcpy(m_SendBuffer, request, static_cast<size_t>(requestLen));
        m_pContext = context;
    }
    cmd.ClearSendBuffer();
    // An exchange that gave up may have left m_hSent or m_hAnswer set, which would pass for the
    // outcome of this one.
    for (HANDLE h : {m_hSendOnly, m_hFailed, m_hAnswer, m_hSent, m_hSendWithAnswer})
        ResetEvent(h);

    const DWORD mult = static_cast<DWORD>(Multiplier());
    bool result;
    if (m_bKeepAliveDue) {
        m_bKeepAliveDue = false;
        SetEvent(m_hSendOnly);
        result = true;
        m_nLastResult = PIPE_OK;
    } else if (timeout != 0 && m_pProtocol) {
        {
            // Set before the signal, so the command is in place when its answer is found.
            std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
            m_pCurrentCommand = &cmd;
        }
        SetEvent(m_hSendWithAnswer);
        HANDLE waits[2] = {m_hAnswer, m_hFailed};
        // With a time-out of 1000 and a multiplier of 3 the wait is 3000 ms. If both events are
        // set the lower index is returned, so an answer wins over a failure.
        const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(timeout) * mult);
        if (wait == WAIT_OBJECT_0) {
            ResetEvent(m_hSent);
            result = true;
            m_nLastResult = PIPE_OK;
        } else if (wait == WAIT_OBJECT_0 + 1) {
            result = false;
            m_nLastResult = IsOpen() ? PIPE_SEND_FAILED : PIPE_CLOSED;
        } else {
            // Withdraws the request if the thread has not picked it up yet.
            ResetEvent(m_hSendWithAnswer);
            // HandleFrames fills the answer and sets m_hAnswer under this lock, so the check below
            // finds both done or neither.
            std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
            // The answer may have come between the time-out and now.
            result = WaitForSingleObject(m_hAnswer, 0) == WAIT_OBJECT_0;
            m_nLastResult = result ? PIPE_OK : (IsOpen() ? PIPE_NO_ANSWER : PIPE_CLOSED);
        }
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        // Once this is cleared under the lock the thread can no longer write into cmd, which
        // belongs to the caller.
        m_pCurrentCommand = nullptr;
        m_bAnswerPending = false;
    } else {
        // Also taken when there is a time-out but no protocol to recognise an answer. Success here
        // means only that the frame was written, within 500 ms times the multiplier.
        SetEvent(m_hSendOnly);
        HANDLE waits[2] = {m_hSent, m_hFailed};
        const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, mult * 500);
        result = wait == WAIT_OBJECT_0;
        m_nLastResult = result ? PIPE_OK : (IsOpen() ? PIPE_SEND_FAILED : PIPE_CLOSED);
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        m_bAnswerPending = false;
    }
    if (!result)
        ZRLOG(CPipeProxyThread, "CPipeProxyThread", ERROR) << "SendCommand failed: " << m_nLastResult.load();
    {
        // The context is the caller's, so neither proxy nor protocol may keep a pointer to it
        // after the return.
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        m_pContext = nullptr;
        if (m_pProtocol)
            m_pProtocol->SetContext(nullptr);
    }
    return result;
}

// The sign of len says whether an answer is wanted: 8 sends eight bytes and keeps the frame for
// matching, -8 sends the same eight and keeps nothing.
bool CPipeProxyThread::InternalSendCommand(unsigned char* frame, int len, int capacity)
{
    const bool wantAnswer = len > 0;
    int frameLen = len < 0 ? -len : len;
    CompleteFrame(frame, frameLen, capacity, frameLen);
    if (frameLen < 0 || frameLen > capacity || !m_pPipe)
        return false;
    int done = 0;
    // A partial write is continued where it stopped: if 4 of 10 bytes went out, the next attempt
    // sends 6 from offset 4. After three attempts or a closed channel the frame counts as failed.
    for (int attempt = 0; attempt < 3 && done < frameLen && m_pPipe->IsOpen(); ++attempt) {
        int sent = 0;
        m_pPipe->Send(frame + done, frameLen - done, sent);
        if (sent > 0)
            done += sent;
    }
    if (done < frameLen)
        return false;
    // The thread that runs this also reads the channel, so no answer can be examined before the
    // copy is in place.
    if (wantAnswer) {
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        std::memcpy(m_Request, frame, static_cast<size_t>(frameLen));
        m_nRequestLen = frameLen;
    }
    return true;
}

bool CPipeProxyThread::IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen)
{
    return m_pProtocol && m_pProtocol->IsItAnswer(request, requestLen, frame, frameLen);
}

// ---- the communication thread ----

void CPipeProxyThread::CommThread::InitThread()
{
    // ThreadOpen has already set m_hFailed, which wakes the waiting Open.
    if (!m_proxy.ThreadOpen())
        Stop();
}

void CPipeProxyThread::CommThread::LoopFun()
{
    // Stays false when ThreadPass throws, so an exception ends the thread like a lost channel, and
    // m_hFailed releases a waiting caller.
    bool goOn = false;
    try {
        goOn = m_proxy.ThreadPass();
    } catch (const std::exception& e) {
        ZRLOG(CPipeProxyThread, "CPipeProxyThread", ERROR) << "communication thread: " << e.what();
        SetEvent(m_proxy.m_hFailed);
    } catch (...) {
        ZRLOG(CPipeProxyThread, "CPipeProxyThread", ERROR) << "communication thread: unknown exception";
        SetEvent(m_proxy.m_hFailed);
    }
    if (!goOn) {
        m_proxy.ThreadEnd();
        Stop();
    }
}

bool CPipeProxyThread::ThreadOpen()
{
    {
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        m_pCurrentCommand = nullptr;
        m_bAnswerPending = false;
        m_nRequestLen = 0;
    }
    m_nHeld = 0;
    m_nKeepAliveExpected = 0;
    if (m_pPipe)
        m_pPipe->Open();
    if (!m_pPipe || !m_pPipe->IsOpen()) {
        m_bOpen = false;
        SetEvent(m_hFailed);
        return false;
    }
    m_bOpen = true;
    m_dwLastActivity = GetTickCount();
    // Raised last, because Open examines the state as soon as this wakes it.
    SetEvent(m_hStarted);
    return true;
}

void CPipeProxyThread::ReadChannel()
{
    int n = m_pPipe->GetReceiveQueueLength();
    if (n == 0)
        return;
    const int space = kThreadBufferSize - m_nHeld;
    // An unknown count asks for all free space. With 130,000 bytes held, at most 1,072 more are
    // read.
    if (n < 0 || n > space)
        n = space;
    if (n <= 0)
        return;
    int got = -1;
    m_pPipe->Receive(m_threadBuffer.data() + m_nHeld, n, got);
    if (got < 0 || got > n)
        got = 0;
    m_nHeld += got;
    // Reading postpones the keep-alive.
    m_dwLastActivity = GetTickCount();
}

// Works through all whole frames in the buffer, counting them off in consumed, and moves the
// remainder to the front once at the end. With 30 bytes holding frames of 12 and 10, consumed
// reaches 22 and the last 8 stay for the next pass.
void CPipeProxyThread::HandleFrames()
{
    int consumed = 0;
    while (consumed < m_nHeld) {
        // Taken anew for each frame, so callers can get in between and no handler runs under it.
        std::unique_lock<CRITICAL_SECTION> receiveLock(m_csReceive);
        unsigned char* first = m_threadBuffer.data() + consumed;
        const int left = m_nHeld - consumed;
        m_pFrame = first;
        int frameLen = left;
        // A length of 0 tells the protocol that no request awaits an answer.
        const int matchLen = m_bAnswerPending ? m_nRequestLen : 0;
        if (!FindFrame(m_Request, matchLen, m_pFrame, left, frameLen)) {
            const long pos = m_pFrame ? m_pFrame - first : -1;
            // Keeps the bytes from m_pFrame on, which may begin a frame; a null or outside
            // position drops all that is left.
            consumed += (pos < 0 || pos > left) ? left : static_cast<int>(pos);
            break;
        }
        const long pos = m_pFrame ? m_pFrame - first : -1;
        // A frame outside the bytes held cannot be used, so everything is discarded and the search
        // starts afresh with new bytes.
        if (!m_pFrame || frameLen < 0 || pos < 0 || pos >= left || pos + frameLen > left) {
            consumed = m_nHeld;
            break;
        }
        unsigned char* frame = m_pFrame;
        // Counts skipped bytes as well: a frame of 8 found at offset 2 uses up 10.
        consumed += static_cast<int>(pos) + frameLen;
        if (m_pCurrentCommand && m_bAnswerPending && IsItAnswer(m_Request, m_nRequestLen, frame, frameLen)) {
            if (m_pProtocol)
                m_pProtocol->SetContext(nullptr);
            unsigned char* payload = frame;
            int payloadLen = frameLen;
            StripFrame(payload, frameLen, payloadLen);
            m_pCurrentCommand->FillAnswerBuffer(payload, payloadLen);
            m_pCurrentCommand = nullptr;
            m_bAnswerPending = false;
            // Signalled after the answer is stored, since the caller may read it as soon as it
            // wakes.
            SetEvent(m_hAnswer);
            continue;
        }
        std::vector<unsigned char> copy(frame, frame + frameLen);
        // ProcessReceivedFrame may take its time without holding up SendCommand.
        receiveLock.unlock();
        unsigned char* payload = copy.data();
        int payloadLen = frameLen;
        StripFrame(payload, frameLen, payloadLen);
        // Such frames are swallowed only as replies to keep-alives this side sent; without one
        // outstanding they go to ProcessReceivedFrame.
        if (m_nKeepAliveExpected > 0 && IsItKeepAliveFrame(payload, payloadLen)) {
            std::lock_guard<CRITICAL_SECTION> relock(m_csReceive);
            if (m_pProtocol)
                m_pProtocol->SetContext(nullptr);
            --m_nKeepAliveExpected;
        } else {
            ProcessReceivedFrame(payload, payloadLen);
        }
    }
    if (consumed >= m_nHeld) {
        m_nHeld = 0;
    } else if (consumed > 0) {
        std::memmove(m_threadBuffer.data(), m_threadBuffer.data() + consumed, static_cast<size_t>(m_nHeld - consumed));
        m_nHeld -= consumed;
    }
}

// One round of the thread: take in bytes and frames, see to the keep-alive, then wait briefly for
// a stop or a request and write it. Returning false makes LoopFun close the channel and end the
// thread.
bool CPipeProxyThread::ThreadPass()
{
    if (!m_pPipe || !m_pPipe->IsOpen()) {
        // Lost the channel: callers waiting for an answer stop waiting.
        SetEvent(m_hFailed);
        return false;
    }
    ReadChannel();
    HandleFrames();

    // The unsigned difference stays right when the tick counter wraps.
    if (GetTickCount() - m_dwLastActivity > m_dwKeepAliveInterval) {
        m_bKeepAliveDue = true;
        switch (SendKeepAliveCommand()) {
        case KEEPALIVE_LOST:
            m_bOpen = false;
            SetEvent(m_hFailed);
            return false;
        case KEEPALIVE_SENT:
            ++m_nKeepAliveExpected;
            m_dwLastActivity = GetTickCount();
            break;
        default:
            break;
        }
    }

    // While an answer is due, sleep on the channel; otherwise on the events.
    bool pending;
    {
        std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
        pending = m_bAnswerPending;
    }
    DWORD eventWait = kPassWait;
    if (pending) {
        // Wakes early when bytes come in, so an answer need not wait out the 100 ms; the events
        // are then only glanced at with a wait of 0.
        m_pPipe->WaitForReceive(kPassWait);
        eventWait = 0;
    }
    // The order sets the priority: of several signalled events the lowest index is reported, so a
    // stop goes before a waiting request.
    HANDLE waits[3] = {m_hStop, m_hSendWithAnswer, m_hSendOnly};
    const DWORD wait = WaitForMultipleObjects(3, waits, FALSE, eventWait);
    if (wait == WAIT_OBJECT_0)
        return false;
    if (wait == WAIT_OBJECT_0 + 1 || wait == WAIT_OBJECT_0 + 2) {
        const bool withAnswer = wait == WAIT_OBJECT_0 + 1;
        int len;
        {
            std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
            // The protocol needs the context before InternalSendCommand asks it to complete the
            // frame.
            if (m_pProtocol)
                m_pProtocol->SetContext(m_pContext);
            m_pContext = nullptr;
            len = m_nSendLen;
            // The thread writes its own copy: a caller that gave up waiting
            // may hand over the next request while this one is still going out.
            std::memcpy(m_threadSend.data(), m_SendBuffer, static_cast<size_t>(len));
        }
        if (InternalSendCommand(m_threadSend.data(), withAnswer ? len : -len, kBufferSize)) {
            {
                std::lock_guard<CRITICAL_SECTION> receiveLock(m_csReceive);
                // Frames count as possible answers only once the whole request is out.
                m_bAnswerPending = withAnswer;
            }
            SetEvent(m_hSent);
            m_dwLastActivity = GetTickCount();
        } else {
            SetEvent(m_hFailed);
        }
    } else if (wait != WAIT_TIMEOUT) {
        // The wait itself failed; going on would spin without ever sleeping.
        return false;
    }
    // If the channel closed during this pass, the comma expression sets m_hFailed and yields
    // false.
    return m_pPipe->IsOpen() || (SetEvent(m_hFailed), false);
}

void CPipeProxyThread::ThreadEnd()
{
    if (m_pPipe && m_pPipe->IsOpen())
        m_pPipe->Close();
    m_bOpen = false;
    // Releases a Close that waits for the thread to finish, after the channel is closed.
    SetEvent(m_hStarted);
}
