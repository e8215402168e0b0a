// Frame finding of the channel proxy: received bytes arrive in pieces of
// any size, and the channel protocol finds frames in them (the base's rule,
// no protocol at all, or one that answers anything, right or wrong, so the
// proxy's checks of what a protocol says are tried too).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CProtocolCommand.h"
#include "tools/fuzz/FuzzKit.h"

namespace {

// A channel whose received bytes come from the input.
class FuzzPipe : public CPipe {
public:
    explicit FuzzPipe(fuzzkit::Reader& in) : m_in(in) {}

    bool IsOpen() override { return true; }
    void Send(unsigned char*, int len, int& sent) override { sent = len; }
    int GetReceiveQueueLength() override
    {
        // The next piece; a negative count means "some, number unknown".
        const int kind = m_in.Byte();
        if (kind == 0xFF)
            return -1;
        const int n = kind & 0x80 ? (kind & 0x7F) * 128 : kind;
        m_pending = m_in.Take(static_cast<size_t>(n));
        return static_cast<int>(m_pending.size());
    }
    void Receive(unsigned char* buf, int len, int& got) override
    {
        if (m_pending.empty())
            m_pending = m_in.Take(64);
        got = static_cast<int>(m_pending.size()) < len ? static_cast<int>(m_pending.size()) : len;
        std::memcpy(buf, m_pending.data(), static_cast<size_t>(got));
        m_pending.erase(0, static_cast<size_t>(got));
    }

private:
    fuzzkit::Reader& m_in;
    std::string m_pending;
};

// A protocol that finds whatever the input says, sane or not.
class FuzzProtocol : public CPipeProtocol {
public:
    explicit FuzzProtocol(fuzzkit::Reader& in) : m_in(in) {}

    bool FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen) override
    {
        const int how = m_in.Byte();
        const int offset = static_cast<int8_t>(m_in.Byte());
        frameLen = how & 0x80 ? m_in.Int16() : m_in.Byte() % (receivedLen + 1);
        if (how & 0x40)
            frame = nullptr;
        else
            frame = reinterpret_cast<unsigned char*>(reinterpret_cast<uintptr_t>(frame) + offset);
        return how & 1;
    }
    bool IsItAnswer(unsigned char*, int, unsigned char*, int) override { return m_in.Byte() & 1; }

private:
    fuzzkit::Reader& m_in;
};

class FuzzProxy : public CPipeProxyNoThread {
public:
    // Makes cmd wait for an answer to request, as SendCommand does.
    void Await(CProtocolCommand& cmd, const std::string& request)
    {
        m_pCurrentCommand = &cmd;
        m_nRequestLen = static_cast<int>(request.size());
        std::memcpy(m_Request, request.data(), request.size());
    }
    void Check() const
    {
        if (m_nReceivedLen < 0 || m_nReceivedLen > kBufferSize)
            std::abort();
    }
    bool ProcessReceivedFrame(unsigned char* frame, int len) override
    {
        if (len < 0 || (len > 0 && !frame))
            std::abort();
        m_seen.assign(frame, frame + len);
        return true;
    }

private:
    std::vector<unsigned char> m_seen;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzkit::Folder();
    fuzzkit::Silence<CPipeProxyNoThread>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Reader in(data, size);
    FuzzProxy proxy;
    proxy.SetPipe(new FuzzPipe(in));
    switch (in.Byte() % 3) {
    case 0: break; // no protocol: one byte is a frame
    case 1: proxy.SetPipeProtocol(new CPipeProtocol); break;
    default: proxy.SetPipeProtocol(new FuzzProtocol(in)); break;
    }
    CProtocolCommand command;
    for (int round = 0; round < 256 && in.Left() > 0; ++round) {
        if (in.Byte() % 4 == 0)
            proxy.Await(command, in.Take(in.Byte()));
        proxy.CheckReceived();
        proxy.Check();
        int n = 0;
        const unsigned char* answer = command.GetAnswerBuffer(n);
        if (n < 0 || (n > 0 && !answer))
            std::abort();
    }
    proxy.SetPipe(nullptr);
    return 0;
}
