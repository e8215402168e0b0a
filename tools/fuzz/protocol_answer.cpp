// Answer decoding of the stand-alone protocol library: every read and a
// write of an instrument get an answer of any bytes, or a well-formed
// answer (right slave, function, byte count and CRC) with registers of any
// value, so the decoding behind the answer checks is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZrProtocol/VerifyTool.h"
#include "ZrProtocol/ZrProtocol.h"
#include "tools/fuzz/FuzzKit.h"

namespace {

// An instrument whose answers come from the input.
class FuzzLine : public ZrProtocol {
public:
    FuzzLine(fuzzkit::Reader& in, bool wellFormed) : m_in(in), m_wellFormed(wellFormed)
    {
        SetWaitTime(0);
    }

    bool IsOpen() override { return true; }
    void Send(unsigned char* data, int len, int& sent) override
    {
        // MakeAnswer builds its reply from these request bytes. Dropping what is left of the
        // previous answer makes the next length query draw a new one.
        m_request.assign(data, data + len);
        m_answer.clear();
        sent = len;
    }
    int GetReceiveQueueLength() override
    {
        // An answer is drawn from the input only when none is pending, so a reader that has
        // drained one and asks again gets another without a new Send.
        if (m_answer.empty())
            MakeAnswer();
        return static_cast<int>(m_answer.size());
    }
    void Receive(unsigned char* buf, int len, int& got) override
    {
        // Hands out at most len bytes; the rest stays queued for the next call.
        got = static_cast<int>(m_answer.size()) < len ? static_cast<int>(m_answer.size()) : len;
        std::memcpy(buf, m_answer.data(), static_cast<size_t>(got));
        m_answer.erase(m_answer.begin(), m_answer.begin() + got);
    }

private:
    void MakeAnswer()
    {
        // The size test comes first so that the function byte and the register count exist before
        // they are read. Requests with a function other than 0x04 get raw bytes even in
        // well-formed mode.
        if (!m_wellFormed || m_request.size() < 6 || m_request[1] != 0x04) {
            const std::string raw = m_in.Take(m_in.Byte());
            m_answer.assign(raw.begin(), raw.end());
            return;
        }
        // High byte first: 00 0A asks for 10 registers, which gives a byte count of 20 and an
        // answer of 3 + 20 + 2 = 25 bytes.
        const int count = m_request[4] << 8 | m_request[5];
        m_answer = {m_request[0], m_request[1], static_cast<unsigned char>(2 * count)};
        for (int i = 0; i < 2 * count; ++i)
            m_answer.push_back(m_in.Byte());
        VerifyTool check;
        // Taken over header and registers before the two check bytes are appended, high byte
        // first.
        const int crc = check.GetCrc(m_answer.data(), static_cast<int>(m_answer.size()));
        m_answer.push_back(static_cast<unsigned char>(crc >> 8));
        m_answer.push_back(static_cast<unsigned char>(crc & 0xFF));
    }

    // Shared with the caller, so call arguments and answers consume one stream in turn.
    fuzzkit::Reader& m_in;
    bool m_wellFormed;
    std::vector<unsigned char> m_request;
    std::vector<unsigned char> m_answer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Reader in(data, size);
    // Bit 0 picks well-formed answers and the bits above it the call: 0x07 gives well-formed
    // answers to ReadTempDatas.
    const int how = in.Byte();
    FuzzLine line(in, how & 1);
    switch ((how >> 1) % 10) {
    case 0: { tagZrDeviceVersion d{}; line.ReadVersion(d); break; }
    case 1: { double d = 0; line.ReadDetectorConst(d); break; }
    case 2: { tagZrDetectorDatas d{}; line.ReadDetectorData(d); break; }
    case 3: { tagZrTempDatas d{}; line.ReadTempDatas(d); break; }
    case 4: { tagZrVQ5ValveTempDatas d{}; line.ReadTempDatas_VQ5_Valve(d); break; }
    case 5: { tagZrVQ7CPlusTempDatas d{}; line.ReadTempDatas_VQ7CPlus(d); break; }
    case 6: { tagZrSuppDatas d{}; line.ReadSuppDatas(d); break; }
    case 7: { tagZrVQ5CSuppEluentDatas d{}; line.ReadSuppEluentDatas_VQ5C(d); break; }
    // The argument is drawn before the call, so the answer starts at the bytes after it.
    case 8: line.WriteValveMode(in.Int16() * 3); break;
    default: line.WriteDetectorTemp(in.Int16() / 7.0); break;
    }
    return 0;
}
