#pragma once
#include "ZrPipe/ZrFormatModbus.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

class CPipeProxy;
class CPipeProtocolContext;

// One request of a device protocol and its answer, sent through the proxy
// of one of the device's channels. Device protocols derive from it.
// Its lock (ZrCSLock(*this)) owns the buffers: whoever builds a request,
// sends it and reads its answer holds it for the whole exchange, so one
// object never runs two commands at once. The send takes it itself; a
// command of several steps takes it around all of them. Taken before the
// proxy's lock, never after it.
class CProtocolCommand : public ZrLockBase {
public:
    CProtocolCommand();
    virtual ~CProtocolCommand();
    CProtocolCommand(const CProtocolCommand&) = delete;
    CProtocolCommand& operator=(const CProtocolCommand&) = delete;

    void AllocAnswerBuffer(int n);
    void AllocSendBuffer(int n);
    void FreeAnswerBuffer();
    void FreeSendBuffer();
    // Copies n bytes in as the answer.
    void FillAnswerBuffer(unsigned char* data, int n);
    // Answer length 0, storage zeroed (32 bytes are made when there is none).
    void ClearAnswerBuffer();
    unsigned char* GetAnswerBuffer(int& n)
    {
        n = m_nAnswerLen;
        return m_pAnswer;
    }
    unsigned char* GetSendBuffer(int& n)
    {
        n = m_nSendUsed;
        return m_pSend;
    }
    int GetSendBufferLen() const { return m_nSendUsed; }
    int GetAnswerBufferLen() const { return m_nAnswerLen; }
    int GetAnswerCapacity() const { return m_nAnswerCapacity; }
    // Empties the request; the storage is kept.
    void ClearSendBuffer();

    ZrFormatModbus& GetFormat() { return m_format; }

protected:
    virtual void InitFormat();
    // The proxy of the device's channel index; none in the base.
    virtual CPipeProxy* GetPipeProxy(int index) { return nullptr; }
    virtual bool SendCommand(int index, unsigned long timeout, CPipeProtocolContext* context);
    virtual bool SendCommand(int index, unsigned long timeout);

    // Makes room for n bytes: a first storage of n + 32, a grown one of
    // n + 16; length becomes n. A failed allocation changes nothing.
    static bool AllocBuffer(unsigned char*& storage, int n, int& length, int& capacity);
    void FreeBuffer(unsigned char*& storage, int& a, int& b, int& c);
    // Appends n bytes to the request.
    void Append(unsigned char* data, int n);

    int m_nAnswerLen = 0;
    int m_nAnswerCapacity = 0;
    unsigned char* m_pAnswer = nullptr;
    int m_nSendLen = 0;
    int m_nSendCapacity = 0;
    int m_nSendUsed = 0;
    unsigned char* m_pSend = nullptr;
    ZrFormatModbus m_format;
};
