// The answer checks of the Modbus master: a request and an answer of any
// bytes and lengths through the CRC check and the trailer check, and the
// check values of any run of bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ZrTool/ZrTool/VerifyTool.h"
#include "tools/fuzz/FuzzKit.h"

class ZrSerialPort;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzkit::Folder();
    fuzzkit::Silence<ZrSerialPort>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Reader in(data, size);
    const int trailer = in.Int16() & 0xFFFF;
    const std::string requestText = in.Take(in.Byte());
    std::vector<unsigned char> request(requestText.begin(), requestText.end());
    std::vector<unsigned char> answer(in.Rest(), in.Rest() + in.Left());
    const int requestLength = static_cast<int>(request.size());
    const int answerLength = static_cast<int>(answer.size());

    VerifyTool crc;
    VerifyTool_Zr0D0A ascii(trailer);
    const int crcOk = crc.Verify(request.data(), requestLength, answer.data(), answerLength);
    ascii.Verify(request.data(), requestLength, answer.data(), answerLength);
    crc.GetLrc(answer.data(), answerLength);

    // An answer with its CRC appended always passes, and no other check
    // value than that of the bytes does.
    if (answerLength >= 2 && answerLength <= VerifyTool::kMaxCrcLength) {
        const int v = crc.GetCrc(answer.data(), answerLength - 2);
        if (v < 0 || v > 0xFFFF)
            std::abort();
        const bool matches = (answer[answerLength - 2] << 8 | answer[answerLength - 1]) == v;
        if ((crcOk == 1) != matches)
            std::abort();
        answer[answerLength - 2] = static_cast<unsigned char>(v >> 8);
        answer[answerLength - 1] = static_cast<unsigned char>(v & 0xFF);
        if (crc.Verify(request.data(), requestLength, answer.data(), answerLength) != 1)
            std::abort();
    }
    // Lengths that do not fit the bytes are refused, never read.
    if (crc.GetCrc(answer.data(), -1 - answerLength) != -1)
        std::abort();
    return 0;
}
