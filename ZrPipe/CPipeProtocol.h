#pragma once

class CPipeProxy;
class ZrDevice;

// Context of a command being sent; the protocol passes it on unread.
class CPipeProtocolContext;

// How a channel's frames are completed before sending, found in the bytes
// received, matched to the request and stripped. The base sends requests as
// built and takes everything received as one frame that answers.
class CPipeProtocol {
public:
    CPipeProtocol() = default;
    CPipeProtocol(const CPipeProtocol&) = delete;
    CPipeProtocol& operator=(const CPipeProtocol&) = delete;

    virtual void SetPipeProxy(CPipeProxy* proxy) { m_pProxy = proxy; }
    virtual CPipeProxy* GetPipeProxy() { return m_pProxy; }
    virtual void SetContext(CPipeProtocolContext* context) { m_pContext = context; }
    virtual CPipeProtocolContext* GetContext() { return m_pContext; }
    virtual ~CPipeProtocol() = default;
    // Turns the request of len bytes in buf (capacity bytes) into the frame
    // to send, in place.
    virtual void CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen);
    virtual void StripFrame(unsigned char*& frame, int len, int& frameLen) {}
    virtual bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen);
    virtual bool IsItKeepAliveFrame(unsigned char* frame, int len) { return false; }
    virtual bool FindFrame(unsigned char*& frame, int receivedLen, int& frameLen);
    // frame points at the first byte held. True with frame and frameLen set
    // to the first whole frame; false when none is whole yet (frame then
    // marks the first byte that may still begin one; null drops them all).
    // requestLen is 0 when no command waits.
    virtual bool FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen,
                           int& frameLen);

    // Length of a Modbus answer to a read of n registers.
    int GetReadReturnCount(int n) { return 2 * n + 5; }
    ZrDevice* GetDevice();

protected:
    CPipeProxy* m_pProxy = nullptr;
    CPipeProtocolContext* m_pContext = nullptr;
};
