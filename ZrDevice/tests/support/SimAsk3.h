#pragma once
// The simulated ASK3 autosampler and VQ1 unit of the driver tests, with the
// frames they received and the log text the drivers wrote.
#include <cstdio>
#include <string>
#include <vector>

#include "testing/kit/ModbusCrc.h"
#include "testing/sim/SimFixture.h"
#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/TestAppFolder.h"

// Completion frames follow each command after 20 ms.
inline const char* kAsk3Vq1Scenario = R"({"seed": 7, "modules": [
  {"id": "as", "model": "ASK3", "transports": [{"pty": ""}],
   "vials": {"9": {"empty": true}},
   "timing": {"move_s": 2, "draw_s": 2, "wash_s": 2, "step_ms": 20, "move_ms": 20}},
  {"id": "vq", "model": "VQ1", "transports": [{"pty": ""}],
   "detector": {"background": 1.8, "noise_sd": 0.0004, "zero_time_s": 1}}]})";

// Upper-case hexadecimal of a request without its CRC, with the CRC.
inline std::string RequestHex(const std::vector<unsigned char>& body)
{
    const std::vector<unsigned char> frame = WithCrc(body);
    std::string hex;
    char b[3];
    for (unsigned char c : frame) {
        std::snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    return hex;
}

// A function 06 request of slave 1.
inline std::string WriteHex(int reg, int value)
{
    return RequestHex({0x01, 0x06, static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg & 0xFF),
                       static_cast<unsigned char>((value >> 8) & 0xFF), static_cast<unsigned char>(value & 0xFF)});
}

struct WrittenReg {
    int reg;
    int value;
    bool operator==(const WrittenReg&) const = default;
};

inline void PrintTo(const WrittenReg& w, std::ostream* os)
{
    *os << w.reg << "=" << w.value;
}

class SimAsk3Test : public SimFixture {
protected:
    void SetUp() override
    {
        TestAppFolder();
        StartSim(kAsk3Vq1Scenario);
        m_asPort = MapPort("as", 21);
        m_vqPort = MapPort("vq", 22);
    }

    // Requests the module received after sequence number since.
    std::vector<ZrSimFrame> Requests(const std::string& id, uint64_t since = 0)
    {
        std::vector<ZrSimFrame> out;
        for (const ZrSimFrame& f : Frames(id, since))
            if (f.dir == '>')
                out.push_back(f);
        return out;
    }
    uint64_t LastSeq(const std::string& id)
    {
        const auto frames = Frames(id);
        return frames.empty() ? 0 : frames.back().seq;
    }
    // The single-register writes (function 06) among the requests.
    std::vector<WrittenReg> Writes(const std::string& id, uint64_t since = 0)
    {
        std::vector<WrittenReg> out;
        for (const ZrSimFrame& f : Requests(id, since)) {
            if (f.hex.size() < 16 || f.hex.compare(2, 2, "06") != 0)
                continue;
            out.push_back({std::stoi(f.hex.substr(4, 4), nullptr, 16), std::stoi(f.hex.substr(8, 4), nullptr, 16)});
        }
        return out;
    }
    static std::string Log(const char* module, const char* severity = "INFO")
    {
        return LogTextOf(TestAppFolder().Path(), std::string(".") + module + "." + severity + ".log");
    }

    int m_asPort = 0;
    int m_vqPort = 0;
};
