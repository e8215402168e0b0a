/*
 * Runs a request and its answer in the calling thread under one lock. SendCommand copies the
 * request, lets the protocol complete it, writes it and loops over CheckReceived until that call
 * clears m_pCurrentCommand, the channel closes or the time runs out. CheckReceived collects bytes
 * in m_ReceiveBuffer, cuts out one frame per call and gives it to the waiting command or to
 * ProcessReceivedFrame. Between commands, frames come in through calls of CheckReceived or
 * TryCheckReceived.
 */
#include "ZrPipe/CPipeProxyNoThread.h"

#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CProtocolCommand.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"
#include "ZrTool/platform/ZrTick.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {
// Pause between looks at a full receive buffer, in milliseconds.
constexpr DWORD kFullBufferNap = 20;
} // namespace

#define PROXYLOG(severity) ZRLOG(CPipeProxyNoThread, "CPipeProxyNoThread", severity)
// What each read brought: debug logging only.
#define PROXYTRACE ZRLOG_DEBUG(CPipeProxyNoThread, "CPipeProxyNoThread")

CPipeProxyNoThread::CPipeProxyNoThread(int index) : CPipeProxy(index)
{
    std::memset(m_SendBuffer, 0, sizeof m_SendBuffer);
    std::memset(m_Request, 0, sizeof m_Request);
    std::memset(m_ReceiveBuffer, 0, sizeof m_ReceiveBuffer);
}

CPipeProxyNoThread::~CPipeProxyNoThread() = default;

void CPipeProxyNoThread::Open()
{
    std::lock_guard<CRITICAL_SECTION> lock(m_cs);
    // Bytes left from the former connection must not be joined to those of the new one.
    m_nReceivedLen = 0;
    m_pCurrentCommand = nullptr;
    m_bAnswerOverdue = false;
    if (m_pPipe)
        m_pPipe->Open();
}

void CPipeProxyNoThread::Close()
{
    if (!m_pPipe)
        return;
    // SendCommand holds this lock for its whole exchange, so a Close from another thread waits
    // until that exchange ends.
    std::lock_guard<CRITICAL_SECTION> lock(m_cs);
    m_pPipe->Close();
}

bool CPipeProxyNoThread::IsOpen()
{
    return m_pPipe && m_pPipe->IsOpen();
}

bool CPipeProxyNoThread::SendCommand(CProtocolCommand& cmd, unsigned long timeout)
{
    if (!m_pPipe || !m_pPipe->IsOpen()) {
        m_nLastResult = PIPE_NOT_OPEN;
        // An offline instrument is polled on: say so once, not every poll.
        if (!m_bReportedNotOpen.exchange(true))
            PROXYLOG(ERROR) << "SendCommand channel not open";
        return false;
    }
    if (m_bReportedNotOpen.exchange(false))
        PROXYLOG(INFO) << "SendCommand channel open again";
    // The command's lock, then the channel's: the request is read and the
    // answer filled in while its owner cannot change them.
    ZrCSLock commandLock(cmd);
    std::lock_guard<CRITICAL_SECTION> lock(m_cs);
    int requestLen = 0;
    unsigned char* request = cmd.GetSendBuffer(requestLen);
    if (!request || requestLen <= 0) {
        // Nothing to send is no exchange: the caller's request was lost.
        cmd.ClearSendBuffer();
        m_nLastResult = PIPE_SEND_FAILED;
        PROXYLOG(ERROR) << "SendCommand empty request";
        return false;
    }
    if (requestLen > kBufferSize) {
        cmd.ClearSendBuffer();
        m_nLastResult = PIPE_TOO_LONG;
        PROXYLOG(ERROR) << "SendCommand request too long: " << requestLen;
        return false;
    }

    std::memcpy(m_SendBuffer, request, static_cast<size_t>(requestLen));
    // Clears what a longer earlier request left behind the new one.
    std::memset(m_SendBuffer + requestLen, 0, static_cast<size_t>(kBufferSize - requestLen));
    cmd.ClearSendBuffer();

    m_nFrameLen = requestLen;
    CompleteFrame(m_SendBuffer, requestLen, kBufferSize, m_nFrameLen);
    // The protocol sets this length, and it becomes the size of the write and of the copy into
    // m_Request, so it must fit the buffers.
    if (m_nFrameLen < 0 || m_nFrameLen > kBufferSize) {
        m_nLastResult = PIPE_SEND_FAILED;
        PROXYLOG(ERROR) << "SendCommand completed frame of impossible length " << m_nFrameLen;
        return false;
    }
    int sent = 0;
    m_pPipe->Send(m_SendBuffer, m_nFrameLen, sent);
    if (sent < m_nFrameLen) {
        m_nLastResult = m_pPipe->IsOpen() ? PIPE_SEND_FAILED : PIPE_CLOSED;
        return false;
    }
    // m_pCurrentCommand stays null on this path, so a reply that comes later goes to
    // ProcessReceivedFrame.
    if (timeout == 0) {
        m_nLastResult = PIPE_OK;
        return true;
    }

    std::memset(m_Request, 0, sizeof m_Request);
    // Answers are matched against the frame as sent, including what the protocol added to the
    // request.
    std::memcpy(m_Request, m_SendBuffer, static_cast<size_t>(m_nFrameLen));
    m_nRequestLen = m_nFrameLen;
    m_bAnswerOverdue = false;
    const DWORD start = GetTickCount();
    m_pCurrentCommand = &cmd;
    m_bGotBytes = false;
    bool closed = false;
    // The pointer doubles as the completion flag: CheckReceived sets it to null once the answer is
    // filled in.
    while (m_pCurrentCommand) {
        const bool progressed = CheckReceived();
        if (!m_pCurrentCommand)
            break;
        // Tested after the read, so an answer that arrived just before the channel closed still
        // counts.
        if (!m_pPipe->IsOpen()) {
            closed = true;
            break;
        }
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeout) {
            PROXYLOG(WARNING) << "Over Time" << timeout;
            break;
        }
        if (!progressed) {
            const DWORD left = static_cast<DWORD>(timeout - elapsed);
            if (m_nReceivedLen >= kBufferSize) {
                // Full, and no frame in it: nothing more can be read, so the
                // channel would always look ready. Sleep instead.
                Sleep(left < kFullBufferNap ? left : kFullBufferNap);
            } else {
                // Sleep on the channel until bytes arrive or the time is up.
                m_pPipe->WaitForReceive(left);
            }
        }
    }
    if (!m_pCurrentCommand) {
        m_nLastResult = PIPE_OK;
        return true;
    }
    // The command belongs to the caller, so a later CheckReceived must not find a pointer to it.
    m_pCurrentCommand = nullptr;
    if (closed) {
        m_nLastResult = PIPE_CLOSED;
        PROXYLOG(ERROR) << "SendCommand channel closed while waiting for the answer";
        return false;
    }
    // m_Request stays as it is, which lets CheckReceived still recognise the answer if it comes
    // before the next command.
    m_bAnswerOverdue = true;
    // Both are needed: bytes that formed complete other frames have been consumed and are no short
    // answer.
    if (m_bGotBytes && m_nReceivedLen > 0) {
        m_nLastResult = PIPE_SHORT_ANSWER;
        PROXYLOG(ERROR) << "SendCommand short answer: "
                        << m_pPipe->GetBuffStr(m_ReceiveBuffer, m_nReceivedLen);
    } else {
        m_nLastResult = PIPE_NO_ANSWER;
    }
    PROXYLOG(ERROR) << "SendCommand Over Time";
    return false;
}

bool CPipeProxyNoThread::TryCheckReceived()
{
    // A poller skips its turn here instead of blocking through an exchange that may last its whole
    // time-out.
    std::unique_lock<CRITICAL_SECTION> lock(m_cs, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    return CheckReceived();
}

void CPipeProxyNoThread::Consume(int n)
{
    if (n <= 0)
        return;
    if (n >= m_nReceivedLen) {
        m_nReceivedLen = 0;
        return;
    }
    // The ranges may overlap, hence memmove. With 10 bytes held and n = 4, bytes 4 to 9 move to
    // the front and 6 remain.
    std::memmove(m_ReceiveBuffer, m_ReceiveBuffer + n, static_cast<size_t>(m_nReceivedLen - n));
    m_nReceivedLen -= n;
}

// Makes one read, then looks for one frame. True means bytes were taken in and handled, even if no
// frame is whole yet; false means nothing was read or the protocol named an impossible frame, in
// which case the buffer is emptied.
bool CPipeProxyNoThread::CheckReceived()
{
    // SendCommand already holds this lock when it calls here, so the lock has to be recursive.
    std::unique_lock<CRITICAL_SECTION> lock(m_cs);
    if (!m_pPipe)
        return false;
    int n = m_pPipe->GetReceiveQueueLength();
    if (n == 0)
        return false;
    const int space = kBufferSize - m_nReceivedLen;
    // A negative count means an unknown number waits, so all free space is offered. With 16,000
    // bytes held, at most 384 are read.
    if (n < 0 || n > space)
        n = space;
    if (n == 0)
        return false;

    PROXYTRACE << "m_nReceivedLen:" << m_nReceivedLen;
    PROXYTRACE << "缓冲区大小：" << n;
    // A channel whose Receive leaves this untouched is treated below as having read nothing.
    int got = -1;
    m_pPipe->Receive(m_ReceiveBuffer + m_nReceivedLen, n, got);
    PROXYTRACE << "nNewBytes:" << got;
    if (got < 0 || got > n)
        got = 0;
    m_nReceivedLen += got;
    if (got > 0 && m_pCurrentCommand)
        m_bGotBytes = true;
    PROXYTRACE << "nReceived:" << m_nReceivedLen;
    if (m_nReceivedLen == 0)
        return false;

    unsigned char* frame = m_ReceiveBuffer;
    int frameLen = m_nReceivedLen;
    const int matchLen = m_pCurrentCommand ? m_nRequestLen : 0;
    if (m_pProtocol) {
        if (!m_pProtocol->FindFrame(m_Request, matchLen, frame, m_nReceivedLen, frameLen)) {
            // The bytes before frame are given up: with 12 held and frame at offset 5, 5 are
            // dropped and 7 wait for the rest.
            const long pos = frame ? frame - m_ReceiveBuffer : -1;
            if (pos < 0 || pos > m_nReceivedLen)
                m_nReceivedLen = 0;
            else
                Consume(static_cast<int>(pos));
            return true;
        }
    } else {
        frameLen = 1;
    }

    if (!frame || frameLen < 0) {
        m_nReceivedLen = 0;
        PROXYLOG(ERROR) << "!pFrame || nFrameLen < 0 you made mistake in FindFrame";
        return false;
    }
    // Position and length come from the protocol, so both are checked against the bytes held
    // before frame is read. A start of 3 and a length of 8 do not fit 10 bytes.
    const long start = frame - m_ReceiveBuffer;
    if (start < 0 || start >= m_nReceivedLen) {
        m_nReceivedLen = 0;
        PROXYLOG(ERROR) << "nStartOfFramePos < 0 || nStartOfFramePos >= nReceived you made mistake in FindFrame";
        return false;
    }
    if (start + frameLen > m_nReceivedLen) {
        m_nReceivedLen = 0;
        PROXYLOG(ERROR) << "nStartOfFramePos + nFrameLen > nReceived you made mistake in FindFrame";
        return false;
    }
    const int end = static_cast<int>(start) + frameLen;

    if (m_pCurrentCommand && m_pProtocol && IsItAnswer(m_Request, m_nRequestLen, frame, frameLen)) {
        unsigned char* payload = frame;
        // Preset because the base StripFrame changes neither pointer nor length, which passes the
        // frame on whole.
        int payloadLen = frameLen;
        StripFrame(payload, frameLen, payloadLen);
        // payload points into m_ReceiveBuffer, so the command must be filled before Consume moves
        // those bytes.
        m_pCurrentCommand->FillAnswerBuffer(payload, payloadLen);
        m_pCurrentCommand = nullptr;
        Consume(end);
        return true;
    }

    // A frame no command waits for.
    std::vector<unsigned char> copy(frame, frame + frameLen);
    // The copy above is used from here on: Consume moves the buffer's bytes, and another thread
    // may refill it after the unlock.
    Consume(end);
    // A late answer is only noted and logged; it still goes to ProcessReceivedFrame like other
    // unclaimed frames.
    if (m_bAnswerOverdue && m_pProtocol && IsItAnswer(m_Request, m_nRequestLen, copy.data(), frameLen)) {
        m_bAnswerOverdue = false;
        m_nLastResult = PIPE_LATE_ANSWER;
        PROXYLOG(WARNING) << "Late answer " << m_pPipe->GetBuffStr(copy.data(), frameLen);
    }
    // Gives back this call's hold only. When SendCommand is the caller, its own hold stays in
    // place while the handler runs.
    lock.unlock();
    unsigned char* payload = copy.data();
    int payloadLen = frameLen;
    StripFrame(payload, frameLen, payloadLen);
    ProcessReceivedFrame(payload, payloadLen);
    return true;
}

bool CPipeProxyNoThread::IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen)
{
    return m_pProtocol && m_pProtocol->IsItAnswer(request, requestLen, frame, frameLen);
}
