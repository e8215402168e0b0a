#pragma once
#include <memory>

class CPipe;
class CPipeConfig;
class CPipeProtocol;
class CPipeProtocolContext;
class CProtocolCommand;
class ZrDevice;

// How the last exchange of a proxy ended.
enum ZrPipeResult {
    PIPE_OK = 0,           // answered (or sent, for a time-out of 0)
    PIPE_NOT_OPEN = 1,     // no channel, or it was closed before sending
    PIPE_TOO_LONG = 2,     // request of more than 16,384 bytes; nothing sent
    PIPE_SEND_FAILED = 3,  // the frame was not written whole
    PIPE_NO_ANSWER = 4,    // nothing arrived within the time-out
    PIPE_SHORT_ANSWER = 5, // bytes arrived but formed no whole answer in time
    PIPE_CLOSED = 6,       // the channel closed while waiting for the answer
    PIPE_LATE_ANSWER = 7,  // the answer came after its command had given up
};

// Owns one channel and one channel protocol and carries protocol commands
// over the channel.
class CPipeProxy {
public:
    explicit CPipeProxy(int index = 0);
    // Deletes the protocol, then the channel.
    virtual ~CPipeProxy();
    CPipeProxy(const CPipeProxy&) = delete;
    CPipeProxy& operator=(const CPipeProxy&) = delete;

    // Writes the request unchanged and, with a time-out, reads once into
    // the answer storage.
    virtual bool SendCommand(CProtocolCommand& cmd, unsigned long timeout, CPipeProtocolContext* context);
    virtual bool SendCommand(CProtocolCommand& cmd, unsigned long timeout);
    virtual void Open();
    virtual void Close();
    virtual bool IsOpen();
    virtual void SetDevice(ZrDevice* device);
    virtual ZrDevice* GetDevice() { return m_pDevice; }
    virtual void SetPipe(CPipe* pipe);
    virtual CPipe* GetPipe() { return m_pPipe.get(); }
    virtual void SetPipeProtocol(CPipeProtocol* protocol);
    virtual CPipeProtocol* GetPipeProtocol() { return m_pProtocol.get(); }
    virtual void SetPipeIndex(int index) { m_nPipeIndex = index; }
    virtual int GetPipeIndex() { return m_nPipeIndex; }
    virtual void SetConfig(CPipeConfig* config);
    virtual CPipeConfig* GetConfig();

    // The request size limit of a proxy.
    static constexpr int kBufferSize = 16384;

protected:
    // The protocol's operations; without a protocol a frame is taken as it
    // is (CompleteFrame, StripFrame), one byte is a frame (FindFrame) and
    // no frame keeps the connection alive.
    void CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen);
    bool FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen, int& frameLen);
    bool IsItKeepAliveFrame(unsigned char* frame, int len);
    void StripFrame(unsigned char*& frame, int len, int& frameLen);

    int m_nPipeIndex = 0;
    ZrDevice* m_pDevice = nullptr;
    std::unique_ptr<CPipe> m_pPipe;
    std::unique_ptr<CPipeProtocol> m_pProtocol;
};
