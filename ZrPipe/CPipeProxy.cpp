/*
 * Forwards calls to an owned channel and an owned protocol, either of which may be absent. Without
 * a channel, opening and closing do nothing and the proxy counts as closed; without a protocol,
 * the frame helpers at the end fall back to fixed answers. The device is remembered here so that a
 * channel set later still receives it.
 */
#include "ZrPipe/CPipeProxy.h"

#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CProtocolCommand.h"

CPipeProxy::CPipeProxy(int) {}

CPipeProxy::~CPipeProxy()
{
    m_pProtocol.reset();
    m_pPipe.reset();
}

bool CPipeProxy::SendCommand(CProtocolCommand&, unsigned long, CPipeProtocolContext*)
{
    return true;
}

bool CPipeProxy::SendCommand(CProtocolCommand& cmd, unsigned long timeout)
{
    int len = 0;
    unsigned char* request = cmd.GetSendBuffer(len);
    if (!IsOpen() || !request || len <= 0)
        return false;
    // Starts at 0 because the base Send leaves it untouched; such a channel then counts as a
    // failed write.
    int sent = 0;
    m_pPipe->Send(request, len, sent);
    if (sent != len)
        return false;
    // 0 means no answer is wanted; another value only asks for the one read below and is not
    // timed.
    if (timeout == 0)
        return true;
    int answerLen = 0;
    unsigned char* answer = cmd.GetAnswerBuffer(answerLen);
    if (!answer)
        return false;
    // The answer length is not changed by this read.
    int got = 0;
    m_pPipe->Receive(answer, cmd.GetAnswerCapacity(), got);
    return true;
}

void CPipeProxy::Open()
{
    if (m_pPipe)
        m_pPipe->Open();
}

void CPipeProxy::Close()
{
    if (m_pPipe)
        m_pPipe->Close();
}

bool CPipeProxy::IsOpen()
{
    return m_pPipe && m_pPipe->IsOpen();
}

void CPipeProxy::SetDevice(ZrDevice* device)
{
    m_pDevice = device;
    if (m_pPipe)
        m_pPipe->SetDevice(device);
}

void CPipeProxy::SetPipe(CPipe* pipe)
{
    // Takes ownership; reset deletes the channel held before, so pointers from an earlier GetPipe
    // end here.
    m_pPipe.reset(pipe);
    if (m_pPipe)
        m_pPipe->SetDevice(m_pDevice);
}

void CPipeProxy::SetPipeProtocol(CPipeProtocol* protocol)
{
    m_pProtocol.reset(protocol);
}

void CPipeProxy::SetConfig(CPipeConfig* config)
{
    if (m_pPipe)
        m_pPipe->SetConfig(config);
}

CPipeConfig* CPipeProxy::GetConfig()
{
    return m_pPipe ? m_pPipe->GetConfig() : nullptr;
}

void CPipeProxy::CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen)
{
    if (m_pProtocol)
        m_pProtocol->CompleteFrame(buf, len, capacity, frameLen);
    else
        frameLen = len;
}

bool CPipeProxy::FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen,
                           int& frameLen)
{
    if (m_pProtocol)
        return m_pProtocol->FindFrame(request, requestLen, frame, receivedLen, frameLen);
    // frame keeps pointing at the first byte held, so bytes are handed on one at a time.
    frameLen = 1;
    return true;
}

bool CPipeProxy::IsItKeepAliveFrame(unsigned char* frame, int len)
{
    return m_pProtocol && m_pProtocol->IsItKeepAliveFrame(frame, len);
}

void CPipeProxy::StripFrame(unsigned char*& frame, int len, int& frameLen)
{
    if (m_pProtocol)
        m_pProtocol->StripFrame(frame, len, frameLen);
    else
        frameLen = len;
}
