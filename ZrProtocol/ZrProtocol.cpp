/*
 * Maps an instrument's numbered registers to typed values and back. Each read method fetches one
 * contiguous block through ReadRegisters, then scales the registers into the caller's output. Each
 * write method goes through WriteRegister, which turns one value into a 16-bit word and sends it.
 * Outputs are filled only after the whole read has succeeded, so a failed read leaves them as they
 * were. The port must be open first, or reads and writes return false.
 */
#include "ZrProtocol/ZrProtocol.h"

#include <cstdint>
#include <cstring>

// The register rule is header-only: the library still links nothing of the
// system.
#include "ZrTool/moxa/ZrRegisterValue.h"

namespace {

// Register r of a read that began at `start`.
struct Regs {
    // Held by reference, so the vector must outlive the Regs built on it.
    const std::vector<int>& v;
    int start;
    // There is no bounds check: r must lie within the block read, so a new field may need a larger
    // count in the calling method.
    int operator()(int r) const { return v[static_cast<size_t>(r - start)]; }
    // Joins registers r and r + 1. The first carries the two low bytes of the float, the lowest in
    // its high half: 0x0000 then 0x803F gives 0x3F800000, which is 1.0.
    double Float(int r) const
    {
        const int a = (*this)(r), b = (*this)(r + 1);
        return ZrProtocol::GetValue_float(a >> 8, a & 0xFF, b >> 8, b & 0xFF);
    }
};

// Fills the fields the three temperature records share, so each Rec must have them by these names.
// It reads 6100 to 6111, so the block behind r must cover those twelve registers.
template <class Rec>
void FillTemps(Rec& d, const Regs& r)
{
    d.dValue6101 = r.Float(6101);
    d.dValue6103 = r(6103) / 100.0;
    d.dValue6104 = r(6104) / 100.0;
    d.dValue6107 = r(6107) / 1000.0;
    d.dValue6108 = r(6108) / 1000.0;
    d.dValue6109 = r(6109) / 10.0;
    d.bFlag6100Bit0 = (r(6100) & 0x1) != 0;
    d.bFlag6100Bit1 = (r(6100) & 0x2) != 0;
    d.bFlag6111 = r(6111) == 1;
}

} // namespace

ZrProtocol::ZrProtocol() = default;
ZrProtocol::~ZrProtocol() = default;

int ZrProtocol::GetValue(unsigned char high, unsigned char low)
{
    return high * 256 + low;
}

float ZrProtocol::GetValue_float(int b0, int b1, int b2, int b3)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(b0 & 0xFF)
        | static_cast<std::uint32_t>(b1 & 0xFF) << 8
        | static_cast<std::uint32_t>(b2 & 0xFF) << 16
        | static_cast<std::uint32_t>(b3 & 0xFF) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ZrProtocol::ReadRegisters(int start, int count, std::vector<int>& regs)
{
    std::vector<unsigned char> answer;
    if (!SendCommand_04(start, count, answer))
        return false;
    regs.resize(static_cast<size_t>(count));
    // Data follows slave, function and byte count, high byte first: register 0 is at bytes 3 and
    // 4, register 1 at 5 and 6.
    for (int i = 0; i < count; ++i)
        regs[static_cast<size_t>(i)] = GetValue(answer[3 + 2 * i], answer[4 + 2 * i]);
    return true;
}

bool ZrProtocol::WriteRegister(int address, double value, int scale)
{
    // A value the register cannot hold is refused unsent, never cut to its
    // low 16 bits.
    unsigned short word = 0;
    if (!ZrRegisterWord(value, scale, word))
        return false;
    return SendCommand_06(address, word);
}

bool ZrProtocol::ReadVersion(tagZrDeviceVersion& data)
{
    std::vector<int> v;
    if (!ReadRegisters(4000, 3, v))
        return false;
    data.Version1 = v[0];
    data.Version2 = v[1];
    data.Version3 = v[2];
    return true;
}

bool ZrProtocol::ReadDetectorConst(double& value)
{
    std::vector<int> v;
    if (!ReadRegisters(6008, 1, v))
        return false;
    // Thousandths: a raw 1500 reads as 1.5. WriteDetectorConst uses the same factor but another
    // register, 5018.
    value = v[0] / 1000.0;
    return true;
}

bool ZrProtocol::ReadDetectorData(tagZrDetectorDatas& data)
{
    std::vector<int> v;
    if (!ReadRegisters(6000, 12, v))
        return false;
    const Regs r{v, 6000};
    data.dValue6000 = r.Float(6000);
    data.nValue6002 = r(6002);
    data.dValue6006 = r.Float(6006);
    data.nValue6011 = r(6011);
    return true;
}

bool ZrProtocol::ReadTempDatas(tagZrTempDatas& data)
{
    std::vector<int> v;
    if (!ReadRegisters(6100, 12, v))
        return false;
    FillTemps(data, Regs{v, 6100});
    return true;
}

bool ZrProtocol::ReadTempDatas_VQ5_Valve(tagZrVQ5ValveTempDatas& data)
{
    std::vector<int> v;
    // Seventeen registers reach up to 6116, the one field this record adds.
    if (!ReadRegisters(6100, 17, v))
        return false;
    const Regs r{v, 6100};
    FillTemps(data, r);
    data.nValue6116 = r(6116);
    return true;
}

bool ZrProtocol::ReadTempDatas_VQ7CPlus(tagZrVQ7CPlusTempDatas& data)
{
    std::vector<int> v;
    if (!ReadRegisters(6100, 18, v))
        return false;
    const Regs r{v, 6100};
    FillTemps(data, r);
    data.dValue6113 = r(6113) / 1000.0;
    data.nValue6114 = r(6114);
    data.nValue6105 = r(6105);
    data.bFlag6110 = r(6110) != 0;
    data.bFlag6112 = r(6112) == 1;
    return true;
}

bool ZrProtocol::ReadSuppDatas(tagZrSuppDatas& data)
{
    std::vector<int> v;
    if (!ReadRegisters(6200, 4, v))
        return false;
    const Regs r{v, 6200};
    data.nValue6200 = r(6200);
    data.nValue6201 = r(6201);
    data.nValue6203 = r(6203);
    data.bFlag6202Bit0 = (r(6202) & 0x1) != 0;
    return true;
}

bool ZrProtocol::ReadSuppEluentDatas_VQ5C(tagZrVQ5CSuppEluentDatas& data)
{
    std::vector<int> v;
    if (!ReadRegisters(6200, 9, v))
        return false;
    const Regs r{v, 6200};
    data.nValue6200 = r(6200);
    data.nValue6201 = r(6201);
    data.nValue6203 = r(6203);
    data.dValue6206 = r(6206) / 10.0;
    data.dValue6207 = r(6207) / 10.0;
    data.dValue6208 = r(6208) / 10.0;
    data.bFlag6202Bit0 = (r(6202) & 0x1) != 0;
    data.bFlag6202Bit2 = (r(6202) & 0x4) != 0;
    return true;
}

bool ZrProtocol::WriteDetectorTemp(double value) { return WriteRegister(5000, value, 100); }
bool ZrProtocol::WriteColTemo(double value) { return WriteRegister(5001, value, 100); }
bool ZrProtocol::WriteDetectorConst(double value) { return WriteRegister(5018, value, 1000); }
// Zero and reset share register 5021 and differ only in the word, 2 or 0.
bool ZrProtocol::WriteDetectorZero() { return WriteRegister(5021, 2); }
bool ZrProtocol::WriteDetectorReset() { return WriteRegister(5021, 0); }
bool ZrProtocol::WritePumpFlow(double value) { return WriteRegister(5082, value, 1000); }
// Twenty steps to the unit, so 1.5 is sent as 30 and the finest step is 0.05.
bool ZrProtocol::WritePerPumpFlow_VQ7CPlus(double value) { return WriteRegister(5086, value, 20); }
bool ZrProtocol::WritePerPumpFlowTime_VQ7CPlus(int value) { return WriteRegister(5087, value); }
bool ZrProtocol::WriteMultiPositionValve(int value) { return WriteRegister(5090, value); }
bool ZrProtocol::WriteMultiPositionValveReset() { return WriteRegister(5091, 1); }
bool ZrProtocol::WriteSupp(int value) { return WriteRegister(5116, value); }
bool ZrProtocol::WriteEluentConcent(double value) { return WriteRegister(5118, value, 10); }
// a is bit 1 and b is bit 0, so a alone sends 2 and both send 3.
bool ZrProtocol::WriteTempOpen(bool a, bool b) { return WriteRegister(5500, (a ? 2 : 0) + (b ? 1 : 0)); }
bool ZrProtocol::WritePumpOpen(bool on) { return WriteRegister(5501, on ? 1 : 0); }
bool ZrProtocol::WriteValveMode(int value) { return WriteRegister(5502, value); }
// Here a is bit 0 and b is bit 2, the same positions that ReadSuppEluentDatas_VQ5C takes from
// 6202; both send 5.
bool ZrProtocol::WriteSuppEluentOpen(bool a, bool b) { return WriteRegister(5503, (a ? 1 : 0) + (b ? 4 : 0)); }
bool ZrProtocol::WritePerPumpOpen_VQ7CPlus(bool on) { return WriteRegister(5506, on ? 1 : 0); }
bool ZrProtocol::WritePerPumpMode_VQ7CPlus(int value) { return WriteRegister(5507, value); }
