/*
 * Covers the ring buffer behind the real-time curves and the behaviour the device's units share,
 * with no simulator and no open channel. Most tests plant values in a unit's state, run a poll or
 * a sampling step, and read the result from its buffers, its acquired values or the messages
 * posted to windows. A poll loads the state through the unit's protocol when the load period is
 * due, and adds the main value to the buffer. The buffer is created on demand and drops values
 * until then.
 */
#include "ZrDevicePlus/SubDevice/CCircularBuffer.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/platform/ZrQueueWindow.h"

#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using testmodel::Unit;

// CopyOut hands out the values in storage order, not by age. It returns the index of the oldest
// value and sets the second argument to the number of values from there to the end.
TEST(CCircularBuffer, KeepsTheNewestValuesAndTellsWhereTheOldestBegin)
{
    CCircularBuffer<double> ring;
    ring.Push(1);  // no storage yet: dropped
    EXPECT_EQ(ring.GetCount(), 0);
    ring.Create(4);
    ring.Create(8);  // only while the capacity is 0
    EXPECT_EQ(ring.GetCapacity(), 4);

    std::vector<double> out;
    int older = -1;
    for (double v : {1, 2, 3})
        ring.Push(v);
    EXPECT_EQ(ring.CopyOut(out, older), 0);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(older, 3);

    for (double v : {4, 5, 6})
        ring.Push(v);
    // Full: 5 and 6 overwrote 1 and 2; the write position names the oldest.
    EXPECT_EQ(ring.CopyOut(out, older), 2);
    // After six pushes into four slots, storage holds 5, 6, 3, 4. The oldest begins at index 2
    // with two values up to the end, so reading 3, 4 and then 5, 6 gives the order of time.
    EXPECT_EQ(out, (std::vector<double>{5, 6, 3, 4}));
    EXPECT_EQ(older, 2);
    double newest = 0;
    EXPECT_TRUE(ring.GetNewest(newest));
    EXPECT_EQ(newest, 6);

    for (double v : {7, 8, 9})
        ring.Push(v);  // the write position wraps from 4 to 0
    // 7 and 8 go into slots 2 and 3 and 9 into slot 0, which leaves 6 in slot 1 as the oldest.
    EXPECT_EQ(ring.CopyOut(out, older), 1);
    EXPECT_EQ(out, (std::vector<double>{9, 6, 7, 8}));
    EXPECT_EQ(ring.GetCount(), 4);
}

namespace {
// Gives each test a fresh device. If the factory returns another device type, the cast gives null
// and the fatal assert keeps the test body from running.
struct Bench : ::testing::Test {
    void SetUp() override
    {
        testmodel::Register();
        device.reset(dynamic_cast<TestDevice*>(
            ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
        ASSERT_TRUE(device);
    }
    std::unique_ptr<TestDevice> device;
};

// Counts state loads.
class CountingProtocol : public ZrSubDeviceProtocol {
public:
    using ZrSubDeviceProtocol::ZrSubDeviceProtocol;
    // Stands in for a real state read, so a test can count how often polling asks for one without
    // any channel.
    LOADSTATE CmdLoadState(int) override
    {
        ++loads;
        return LOADSTATE_LOADED;
    }
    int loads = 0;
};

// A unit that differs from its base only in declining a chart.
class NoChart : public ZrSubDevice_Supp {
public:
    using ZrSubDevice_Supp::ZrSubDevice_Supp;
    bool IsShowChart() override { return false; }
};
}

TEST_F(Bench, KindsFeedTheirBuffersAndAcquiredValuesFromTheirStates)
{
    auto* supp = dynamic_cast<ZrSubDevice_Supp*>(AddTestUnit(device.get(), Unit::Supp, "S"));
    auto* pump = dynamic_cast<ZrSubDevice_LC*>(AddTestUnit(device.get(), Unit::Pump, "P"));
    auto* temp = dynamic_cast<ZrSubDevice_Temp*>(AddTestUnit(device.get(), Unit::Temp, "T"));
    auto* det = dynamic_cast<ZrSubDevice_Detector*>(AddTestUnit(device.get(), Unit::Detector, "D"));
    auto* eluent = dynamic_cast<ZrSubDevice_Eluent*>(AddTestUnit(device.get(), Unit::Eluent, "E"));
    auto* as = dynamic_cast<ZrSubDevice_AS*>(AddTestUnit(device.get(), Unit::AS, "A"));
    ASSERT_TRUE(supp && pump && temp && det && eluent && as);
    supp->GetState()->m_current = 12;
    pump->GetState()->m_flow = 1.0;
    pump->GetState()->m_pressure = 8.5;
    temp->GetState()->m_tempCol = 35.5;
    temp->GetState()->m_tempDetector = 36.25;
    det->GetState()->m_cond = 2.75;
    eluent->GetState()->m_actualConc = 30.1;
    // InitRTData has to come first: a buffer without storage drops what is pushed, and AddRTData
    // would leave no trace.
    for (ZrSubDevice* unit : device->GetSubDevices()) {
        unit->InitRTData();
        unit->AddRTData();
    }
    EXPECT_EQ(supp->GetRTBuffer().GetCapacity(), 18000);  // 30 min at 100 ms

    struct Expect {
        ZrSubDevice* unit;
        double main;
        std::vector<std::pair<std::string, double>> values;
        std::wstring title;
    };
    // The main value is what goes into the first buffer; the list is what acquisition gets. They
    // need not start with the same quantity: the pump draws its flow, 1.0, but lists its pressure,
    // 8.5, first.
    const Expect cases[] = {
        {supp, 12.0, {{"", 12}}, L"电流："},
        {pump, 1.0, {{"process", 8.5}, {"flow", 1.0}}, L"流速："},
        {temp, 35.5, {{"col", 35.5}, {"detector", 36.25}}, L"温度："},
        {det, 2.75, {{"", 2.75}}, L"电导值："},
        {eluent, 30.1, {{"", 30.1}}, L"浓度："},
    };
    for (const Expect& e : cases) {
        double newest = -1;
        EXPECT_TRUE(e.unit->GetRTBuffer().GetNewest(newest));
        EXPECT_DOUBLE_EQ(newest, e.main) << e.unit->m_name;
        std::vector<ZrValueSmart> values;
        EXPECT_TRUE(e.unit->GetRTData(values));
        ASSERT_EQ(values.size(), e.values.size()) << e.unit->m_name;
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].text, e.values[i].first);
            // The value is read by its type tag, because the suppressor's current is an int while
            // the other kinds deliver doubles.
            const double v = values[i].type == CValueSmart::Type_Int ? values[i].value.intValue
                                                                     : values[i].value.doubleValue;
            EXPECT_DOUBLE_EQ(v, e.values[i].second);
        }
        EXPECT_EQ(e.unit->GetChartTitle(), e.title);
    }
    std::vector<ZrValueSmart> values;
    EXPECT_EQ(supp->GetRTData(values), true);
    EXPECT_EQ(values[0].type, CValueSmart::Type_Int);
    double second = 0;
    // Pump and temperature unit keep a second curve, pressure for the one and detector temperature
    // for the other.
    EXPECT_TRUE(pump->GetRTBuffer2().GetNewest(second));
    EXPECT_DOUBLE_EQ(second, 8.5);
    EXPECT_TRUE(temp->GetRTBuffer2().GetNewest(second));
    EXPECT_DOUBLE_EQ(second, 36.25);
    values.clear();
    // The autosampler has nothing to acquire: it reports false and leaves the list untouched.
    EXPECT_FALSE(as->GetRTData(values));
    EXPECT_TRUE(values.empty());
}

// Adds the six kinds to a new device in changing order and expects the same readings each time, so
// no unit may depend on its index or on its neighbours.
TEST_F(Bench, EveryKindPollsTheSameWhateverItsPlaceInTheDevice)
{
    const std::vector<Unit> order = {Unit::Pump, Unit::Temp, Unit::Detector, Unit::Supp, Unit::Eluent, Unit::AS};
    std::vector<Unit> shuffled = order;
    std::vector<std::vector<double>> seen;
    do {
        std::unique_ptr<ZrDevice> dev(ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0));
        for (Unit u : shuffled)
            AddTestUnit(dev.get(), u, "u" + std::to_string(static_cast<int>(u)));
        // Units are looked up by type, not by position, so each value reaches the right state in
        // every order.
        auto unitOf = [&](ZrMachineType t) { return dev->GetSubDeviceByType(t); };
        dynamic_cast<ZrSubDeviceState_LC*>(unitOf(ZrMachineType_Pump)->GetState())->m_flow = 1.5;
        dynamic_cast<ZrSubDeviceState_Temp*>(unitOf(ZrMachineType_Temp)->GetState())->m_tempCol = 40;
        dynamic_cast<ZrSubDeviceState_Detector*>(unitOf(ZrMachineType_Detector)->GetState())->m_cond = 3;
        dynamic_cast<ZrSubDeviceState_Supp*>(unitOf(ZrMachineType_Supp)->GetState())->m_current = 50;
        dynamic_cast<ZrSubDeviceState_Eluent*>(unitOf(ZrMachineType_Eluent)->GetState())->m_actualConc = 20;
        // The channel is closed: the device posts type-1 updates and polls
        // no unit; each unit's own poll is what fills its buffer.
        EXPECT_FALSE(dev->Pool());
        std::vector<double> newest;
        // Readings are collected in the fixed order, whatever order the units were added in, so
        // one expected vector fits every round.
        for (Unit u : order) {
            ZrSubDevice* unit = nullptr;
            for (ZrSubDevice* s : dev->GetSubDevices())
                if (s->GetInterfaceCLSID() == testmodel::UnitGuid(u))
                    unit = s;
            ASSERT_TRUE(unit);
            // The index is the place in the order of adding.
            EXPECT_EQ(unit->GetIndex(), std::find(shuffled.begin(), shuffled.end(), u) - shuffled.begin());
            unit->SetProtocol(nullptr);  // no channel: skip the state load
            EXPECT_TRUE(unit->Pool());
            // Stays -1 if the buffer holds no value, which is the expected result for the
            // autosampler, the last entry.
            double v = -1;
            unit->GetRTBuffer().GetNewest(v);
            newest.push_back(v);
        }
        seen.push_back(newest);
    } while (std::next_permutation(shuffled.begin(), shuffled.end(),
                                   [](Unit a, Unit b) { return static_cast<int>(a) < static_cast<int>(b); }) &&
             seen.size() < 40);
    for (const auto& s : seen)
        EXPECT_EQ(s, (std::vector<double>{1.5, 40, 3, 50, 20, -1}));
}

TEST_F(Bench, AUnitWithoutAChartNeverAllocatesItsBuffer)
{
    auto* unit = new NoChart(device.get());
    device->AddSubDevice(unit);
    // Two polls, so that neither the first nor a later one creates the buffer for a curve nobody
    // shows.
    unit->Pool();
    unit->Pool();
    EXPECT_EQ(unit->GetRTBuffer().GetCapacity(), 0);
}

TEST_F(Bench, StateLoadsFollowTheLoadStatePeriod)
{
    struct Case {
        int period;
        int polls;
        int loads;
    };
    // A period of 0 loads on every poll. With 100 ms per poll, a period of 1000 lets ten polls
    // pass and loads on the eleventh, after which counting starts again: 21 polls still give one
    // load, 22 give two and 33 give three.
    for (const Case c : {Case{0, 5, 5}, Case{1000, 10, 0}, Case{1000, 11, 1}, Case{1000, 21, 1}, Case{1000, 22, 2}, Case{1000, 33, 3}}) {
        auto* unit = new ZrSubDevice_Supp(device.get());
        device->AddSubDevice(unit);
        auto* protocol = new CountingProtocol(unit);
        unit->SetProtocol(protocol);
        unit->SetLoadStatePeriod(c.period);
        for (int i = 0; i < c.polls; ++i)
            unit->Pool();
        EXPECT_EQ(protocol->loads, c.loads) << c.period << " " << c.polls;
    }
}

// The window list keeps duplicates, and DelHwnd removes one entry per call. Window a is added
// twice and removed once, so it must get each post once, just like b.
TEST_F(Bench, MonitorWindowsGetEachPostOncePerEntry)
{
    ZrQueueWindow a, b;
    auto* unit = AddTestUnit(device.get(), Unit::Supp, "S");
    unit->AddHwnd(a.GetHwnd());
    unit->AddHwnd(a.GetHwnd());
    unit->AddHwnd(b.GetHwnd());
    unit->DelHwnd(a.GetHwnd());
    unit->DelHwnd(reinterpret_cast<HWND>(0x1234));  // unknown: nothing
    // Makes the on state 1, which the first message carries as its second parameter.
    unit->GetState()->SetEnabled(true);
    unit->UpdateMonitor();
    unit->UpdateMonitorLineObj();

    for (ZrQueueWindow* w : {&a, &b}) {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        ASSERT_TRUE(w->WaitMessage(msg, wp, lp, 5000));
        EXPECT_EQ(msg, WM_SUBDEVICE_MONITOR);
        EXPECT_EQ(wp, 1u);
        EXPECT_EQ(lp, 1);
        ASSERT_TRUE(w->WaitMessage(msg, wp, lp, 5000));
        // The curve update is told from the state update by its first parameter, 2 instead of 1,
        // and arrives after it, in the order of the calls.
        EXPECT_EQ(wp, 2u);
        // A third message would mean that the removed entry of window a is still served.
        EXPECT_FALSE(w->WaitMessage(msg, wp, lp, 50));
    }
    // Pins the number itself, so that a change of the constant is noticed.
    EXPECT_EQ(WM_SUBDEVICE_MONITOR, 11026u);
}

TEST_F(Bench, CopiesGoThroughCopyAndCopyFrom)
{
    auto* pump = AddTestUnit(device.get(), Unit::Pump, "P");
    dynamic_cast<ZrMethod_Pump*>(pump->GetMethod())->pumpFlow = 0.8;
    ZrSubDevice_LC plain;
    std::unique_ptr<ZrObj> copy(plain.Copy());
    // Copy on a pump unit gives a plain base object; the derived kind is lost.
    EXPECT_EQ(typeid(*copy), typeid(ZrSubDevice));

    ZrSubDevice target;
    // CopyFrom takes over the identifier, the machine type and the method with its pump type and
    // values.
    target.CopyFrom(pump);
    EXPECT_EQ(target.m_guid, pump->m_guid);
    EXPECT_EQ(target.GetMachineType(), ZrMachineType_Pump);
    auto* method = dynamic_cast<ZrMethod_Pump*>(target.GetMethod());
    ASSERT_TRUE(method);
    EXPECT_DOUBLE_EQ(method->pumpFlow, 0.8);
    // The target gets a method of its own, so a later edit of one unit does not reach the other.
    EXPECT_NE(method, pump->GetMethod());
}

// The constructor without a device fills in the type texts, while the one with a device leaves
// them empty and the machine type at None. The kind code is the same either way.
TEST_F(Bench, KindConstructorsSetTheirIdentity)
{
    ZrSubDevice_Supp bare;
    EXPECT_EQ(bare.GetTypeStr(), L"Supp");
    EXPECT_EQ(bare.GetAttrStr(), L"Supp Elec");
    EXPECT_EQ(bare.GetKindCode(), 4);
    ZrSubDevice_Supp bound(device.get());
    EXPECT_EQ(bound.GetTypeStr(), L"");
    EXPECT_EQ(bound.GetMachineType(), ZrMachineType_None);
    EXPECT_EQ(bound.GetKindCode(), 4);
    ZrSubDevice_Eluent eluent(device.get());
    EXPECT_EQ(eluent.m_name, "Eluent1");
    EXPECT_EQ(eluent.GetKindCode(), 10);
    ZrSubDevice_AS as;
    EXPECT_EQ(as.m_value1, 20);
    // The starting value of 20 comes only from the constructor without a device.
    EXPECT_EQ(ZrSubDevice_AS(device.get()).m_value1, 0);
    std::wstring unit;
    // GetUnit answers twice: it returns a code and writes the unit's text into its argument.
    EXPECT_EQ(ZrSubDevice_Detector().GetUnit(unit), 19);
    EXPECT_EQ(unit, L"μS/cm");
}

TEST_F(Bench, AutosamplerRowsAndVialTexts)
{
    auto* as = dynamic_cast<ZrSubDevice_AS*>(AddTestUnit(device.get(), Unit::AS, "A"));
    // The arguments are vial position, injection index, injection count, volume, wait and channel.
    // The volume is kept as a whole number and cut, not rounded, so 25.9 becomes 25.
    as->AddRow(12, 2, 3, 25.9, 4, 2);
    ZrMethod_AS* m = as->GetMethod();
    EXPECT_EQ(m->vialPos, 12);
    EXPECT_EQ(m->injectIndex, 2);
    EXPECT_EQ(m->injectCount, 3);
    EXPECT_EQ(m->injectVol, 25);
    EXPECT_EQ(m->waitTimes, 4);
    EXPECT_EQ(m->channel, 2);
    int vial = -1;
    // The number is read from the start of the text: "12A" gives 12, and "A12" gives 0. Both calls
    // return true, so the result alone does not tell that digits were found.
    EXPECT_TRUE(as->GetVialNumber("12A", vial));
    EXPECT_EQ(vial, 12);
    EXPECT_TRUE(as->GetVialNumber(m, "A12", vial));
    EXPECT_EQ(vial, 0);
    EXPECT_EQ(as->GetVialCString(m, 7), "7");
}

TEST_F(Bench, AcquisitionDrivesRunStateAndTimeProgram)
{
    // Opts in to the time program, so that starting an acquisition activates it.
    class Timed : public ZrSubDevice_Supp {
    public:
        using ZrSubDevice_Supp::ZrSubDevice_Supp;
        bool IsNeedTimeProgram() override { return true; }
    };
    auto* unit = new Timed(device.get());
    device->AddSubDevice(unit);
    // The unit is built by hand here, so it is given the state on which the run state is recorded.
    unit->SetState(new ZrSubDeviceState_Supp);
    // Before an acquisition starts there is no program to advance, so the call reports false.
    EXPECT_FALSE(unit->LoopTimeProgram());
    unit->StartAcquisition();
    EXPECT_EQ(unit->GetState()->GetRunState(), 1);
    EXPECT_TRUE(unit->IsTimeProgramActive());
    EXPECT_FALSE(unit->LoopTimeProgram());  // 0 s of 5
    // Finishing sets run state 2, not back to 0, and ends the time program with it.
    unit->FinishAcquisition();
    EXPECT_EQ(unit->GetState()->GetRunState(), 2);
    EXPECT_FALSE(unit->IsTimeProgramActive());
}
