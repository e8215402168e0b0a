/*
 * Keeps the request and the answer of one command in two heap buffers that are reused from one
 * exchange to the next. A request grows by appending bytes; SendCommand then takes the object's
 * lock, looks up the proxy for the channel index and hands it the whole object. Both buffers grow
 * through AllocBuffer, which tracks length apart from capacity, so emptying a buffer keeps its
 * storage.
 */
#include "ZrPipe/CProtocolCommand.h"

#include "ZrPipe/CPipeProxy.h"
#include "ZrTool/ZrTool/VerifyTool.h"

#include <cstdlib>
#include <cstring>

CProtocolCommand::CProtocolCommand()
{
    m_format.SetVerifyTool(new VerifyTool);
}

CProtocolCommand::~CProtocolCommand()
{
    std::free(m_pAnswer);
    std::free(m_pSend);
}

bool CProtocolCommand::AllocBuffer(unsigned char*& storage, int n, int& length, int& capacity)
{
    if (n < 0)
        return false;
    if (!storage) {
        auto* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) + 32));
        if (!fresh)
            return false;
        storage = fresh;
        capacity = n + 32;
    } else if (capacity < n) {
        // A first request of 8 bytes gets 40; growing it to 50 reallocates to 66. The block may
        // move, so pointers from GetSendBuffer or GetAnswerBuffer must be fetched again after
        // growth.
        auto* grown = static_cast<unsigned char*>(std::realloc(storage, static_cast<size_t>(n) + 16));
        if (!grown)
            return false;
        storage = grown;
        capacity = n + 16;
    }
    length = n;
    return true;
}

void CProtocolCommand::FreeBuffer(unsigned char*& storage, int& a, int& b, int& c)
{
    std::free(storage);
    storage = nullptr;
    a = b = c = 0;
}

void CProtocolCommand::AllocAnswerBuffer(int n)
{
    AllocBuffer(m_pAnswer, n, m_nAnswerLen, m_nAnswerCapacity);
}

void CProtocolCommand::AllocSendBuffer(int n)
{
    AllocBuffer(m_pSend, n, m_nSendLen, m_nSendCapacity);
}

void CProtocolCommand::FreeAnswerBuffer()
{
    int unused = 0;
    FreeBuffer(m_pAnswer, m_nAnswerLen, m_nAnswerCapacity, unused);
}

void CProtocolCommand::FreeSendBuffer()
{
    FreeBuffer(m_pSend, m_nSendLen, m_nSendCapacity, m_nSendUsed);
}

void CProtocolCommand::FillAnswerBuffer(unsigned char* data, int n)
{
    if (!data || n < 0)
        return;
    // The new length goes to a local, so m_nAnswerLen changes only once the bytes are in place.
    int length = m_nAnswerLen;
    if (!AllocBuffer(m_pAnswer, n, length, m_nAnswerCapacity))
        return;
    std::memcpy(m_pAnswer, data, static_cast<size_t>(n));
    m_nAnswerLen = n;
}

void CProtocolCommand::ClearAnswerBuffer()
{
    if (AllocBuffer(m_pAnswer, 0, m_nAnswerLen, m_nAnswerCapacity))
        std::memset(m_pAnswer, 0, static_cast<size_t>(m_nAnswerCapacity));
}

void CProtocolCommand::ClearSendBuffer()
{
    m_nSendUsed = 0;
    m_nSendLen = 0;
}

void CProtocolCommand::Append(unsigned char* data, int n)
{
    if (!data || n <= 0)
        return;
    // Appending continues at m_nSendUsed, not m_nSendLen: room reserved with AllocSendBuffer does
    // not shift the data.
    const int used = m_nSendUsed;
    if (!AllocBuffer(m_pSend, used + n, m_nSendLen, m_nSendCapacity))
        return;
    std::memcpy(m_pSend + used, data, static_cast<size_t>(n));
    m_nSendUsed = used + n;
}

void CProtocolCommand::InitFormat()
{
    m_format.SetVerifyTool(new VerifyTool);
}

bool CProtocolCommand::SendCommand(int index, unsigned long timeout, CPipeProtocolContext* context)
{
    ZrCSLock lock(*this);
    CPipeProxy* proxy = GetPipeProxy(index);
    if (!proxy)
        return false;
    // With timeout 0 the previous answer stays readable; otherwise it is dropped first, so a
    // failed exchange cannot leave it looking like the new one.
    if (timeout != 0)
        ClearAnswerBuffer();
    return proxy->SendCommand(*this, timeout, context);
}

bool CProtocolCommand::SendCommand(int index, unsigned long timeout)
{
    ZrCSLock lock(*this);
    CPipeProxy* proxy = GetPipeProxy(index);
    if (!proxy)
        return false;
    if (timeout != 0)
        ClearAnswerBuffer();
    return proxy->SendCommand(*this, timeout);
}
