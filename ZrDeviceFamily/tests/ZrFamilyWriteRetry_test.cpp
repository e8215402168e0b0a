// A set-point write whose answer is late or lost goes out once more; a
// refused write, a write never answered and an action (injection, zero,
// gradient start) fail as before, an action sent only once.
#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"

#include "support/FamilyOnSim.h"

#include <cstdio>
#include <functional>

namespace {
class FamilyWriteRetry : public FamilyOnSim {
public:
    void Open(const char* model)
    {
        // The test calls this once per case on one fixture. Build starts the simulator anew before
        // it replaces the device, so the device of the previous case has to stop talking first. On
        // the first call there is none.
        if (device)
            device->StopDevice();
        BuildOpen(model, Transport::Tcp);
    }
    // The cases' operations reach the units through these.
    using FamilyOnSim::Proto;
    using FamilyOnSim::U;
    // Requests after seq with that function starting at that register.
    int Sent(uint64_t since, int function, int reg)
    {
        // Two digits of slave address, two of function, four of register and the closing zero fill
        // the nine bytes. Function 6 on register 5082 gives "010613DA".
        char head[9];
        std::snprintf(head, sizeof head, "01%02X%04X", function, reg);
        int n = 0;
        // Only the start of a frame is compared, so a repeat counts whatever value it carries.
        // Requests leaves out function 04, so this cannot count input register reads.
        for (const std::string& frame : Requests(since))
            n += frame.rfind(head, 0) == 0;
        return n;
    }
};

// One operation under one simulator fault: result is what the operation must return, and sends is
// how many times its request must reach the module. A readReg of -1 skips the value check.
struct RetryCase {
    const char* what;
    const char* model;
    std::vector<std::string> setup;
    std::string fault;
    std::function<bool(FamilyWriteRetry&)> op;
    int function;
    int reg;
    bool result;
    int sends;
    int readReg = -1;  // input register showing the value afterwards
    int readValue = 0;
};
}

TEST_F(FamilyWriteRetry, OnlyAnUnansweredSetPointIsSentAgain)
{
    using K = ZrUnitKind;
    ZrMethod_Pump pumpMethod;
    // A flow of 1.0 reads back as 1000 in register 6108, and the concentration 12.3 below as 123
    // in register 8502.
    pumpMethod.pumpFlow = 1.0;
    auto flow = [&](FamilyWriteRetry& t) { return t.U(K::Pump)->SendMethod(&pumpMethod); };
    auto concent = [](FamilyWriteRetry& t) {
        return t.Proto<ZrSubDeviceProtocol_Eluent>(K::EluentExt)->SetConcent(12.3);
    };
    // The set point is put to 0 first, so a later reading of 1000 comes from the write under test
    // and a failed write still reads 0.
    const std::vector<std::string> pumpOn = {"set m 5501 1", "set m 5082 0"};
    const std::vector<std::string> eluentOn = {"set m 8700 1", "set m 8702 0"};
    // With count=1 the fault hits one write, so the repeat gets through; without it both sends go
    // unanswered and no third follows. A refusal is an answer, hence one send. Register 5301
    // appears twice: arming the detector is repeated but the software start is not, so the
    // operation decides on the repeat and not the register.
    const RetryCase cases[] = {
        {"flow answered late", "VQ5", pumpOn, "delay=1500 fail-write=5082 count=1", flow, 0x06, 5082, true, 2, 6108,
         1000},
        {"flow lost once", "VQ5", pumpOn, "noanswer fail-write=5082 count=1", flow, 0x06, 5082, true, 2, 6108, 1000},
        {"flow never answered", "VQ5", pumpOn, "noanswer fail-write=5082", flow, 0x06, 5082, false, 2, 6108, 0},
        {"flow refused", "VQ5", pumpOn, "exception=3 fail-write=5082", flow, 0x06, 5082, false, 1, 6108, 0},
        {"external eluent concentration answered late", "EluentExt", eluentOn, "delay=1500 fail-write=8702 count=1",
         concent, 0x06, 8702, true, 2, 8502, 123},
        {"injection answered late", "ASK3", {}, "delay=1500 fail-write=1600 count=1",
         [](FamilyWriteRetry& t) { return t.Proto<ZrFamilyProtocol_AS>(K::AS)->Inject(12, 25, 21, 1, 1, 3, 1, 0); },
         0x10, 1600, false, 1},
        {"zero answered late", "VQ5", {}, "delay=1500 fail-write=5021 count=1",
         [](FamilyWriteRetry& t) { return t.Proto<ZrSubDeviceProtocol_Dectector>(K::Detector)->CmdZero(); }, 0x06,
         5021, false, 1},
        {"detector arm answered late", "VQ5", {}, "delay=1500 fail-write=5301 count=1",
         [](FamilyWriteRetry& t) {
             ZrMethod_Detector method;
             return t.U(K::Detector)->GetProtocol()->CmdSendMethod(true, &method);
         },
         0x06, 5301, true, 2},
        {"software start answered late", "VQ5", {}, "delay=1500 fail-write=5301 count=1",
         [](FamilyWriteRetry& t) { return t.Proto<ZrFamilyProtocol_Detector>(K::Detector)->SetRunBuffer(1); }, 0x06,
         5301, false, 1},
        {"gradient start answered late", "EluentExt", eluentOn, "delay=1500 fail-write=8703 count=1",
         [](FamilyWriteRetry& t) { return t.Proto<ZrSubDeviceProtocol_Eluent>(K::EluentExt)->Inject(); }, 0x06, 8703,
         false, 1},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.model);
        for (const std::string& command : c.setup)
            SimOk(command);
        // Every unit must be loaded while the simulator still answers normally, so that the fault
        // set next meets only the operation under test.
        for (ZrSubDevice* unit : device->GetSubDevices())
            ASSERT_EQ(unit->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED) << unit->m_name;
        SimOk("fault m " + c.fault);
        // Taken after loading and just before the operation, so Sent does not count writes made
        // during set-up.
        const uint64_t seq = LastSeq();
        EXPECT_EQ(c.op(*this), c.result);
        EXPECT_EQ(Sent(seq, c.function, c.reg), c.sends);
        if (c.readReg >= 0) {
            // Asks the simulator itself, not the device, so the value is the one the module really
            // took.
            EXPECT_EQ(Reg(c.readReg), c.readValue);
        }
    }
}
