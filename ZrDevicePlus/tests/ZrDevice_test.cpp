/*
 * Exercises the device core without hardware: the factory registry, channel lists, small derived
 * values, copying, shared-module proxies, event dispatch and the start-command record. Most tests
 * obtain their device from NewDevice, which goes through the same registry and factory that the
 * first test checks in isolation. The factory manager and the audit trail are process-wide
 * singletons, so registrations and entries outlive a test; the registry test therefore uses ids of
 * its own, and trail counts are compared before and after.
 */
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrPipe/CPipe.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

#include "support/TestModel.h"
#include "testing/kit/ByteText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using testmodel::Unit;

namespace {
struct CountedFactory : ZrModuleFactory {
    explicit CountedFactory(int tag) : tag(tag) {}
    int tag;
};

// Runs at the start of several tests, so the registration has to tolerate repetition. The caller
// owns the device, while the factory stays with the manager, which hands out the same one again. A
// device of another type would come back as null from the cast.
std::unique_ptr<TestDevice> NewDevice()
{
    testmodel::Register();
    return std::unique_ptr<TestDevice>(dynamic_cast<TestDevice*>(
        ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
}

size_t TrailCount()
{
    return ZrAuditTrailMgr::GetInstance()->GetTrails().size();
}
}

TEST(ZrFactoryMgr, FactoriesAreMadeOnceAndUnknownIdsStayUnknown)
{
    ZrFactoryMgr* mgr = ZrFactoryMgr::GetInstance();
    int made = 0;
    // The counter tells a cached factory from one rebuilt at an equal address: two lookups must
    // leave it at 1.
    mgr->Register("F-ONCE", [&made] { ++made; return new CountedFactory(1); });
    ZrModuleFactory* a = mgr->CreateFactory("F-ONCE");
    EXPECT_EQ(a, mgr->CreateFactory("F-ONCE"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mgr->CreateFactory("f-once"), nullptr);  // case-sensitive

    // Asking before the id is registered is the point of this step: the failed lookup is
    // remembered as null.
    EXPECT_EQ(mgr->CreateFactory("F-LATE"), nullptr);
    ZrFactoryMgr::TInfo late("F-LATE", [] { return new CountedFactory(2); });
    EXPECT_EQ(mgr->CreateFactory("F-LATE"), nullptr);
    // Create does not consult that cache; it runs the registered function and gives the caller a
    // new object to own.
    std::unique_ptr<ZrObj> direct(mgr->Create("F-LATE"));
    EXPECT_TRUE(direct);  // registered, but the null stays cached

    // Both registrations happen before the first lookup, so nothing is cached yet and the later
    // function wins, giving tag 2.
    mgr->Register("F-TWICE", [] { return new CountedFactory(1); });
    mgr->Register("F-TWICE", [] { return new CountedFactory(2); });
    EXPECT_EQ(dynamic_cast<CountedFactory*>(mgr->CreateFactory("F-TWICE"))->tag, 2);

    ZrModuleFactory base;
    // The base factory makes a new serial pipe per call, owned by the caller, and accepts a null
    // second argument.
    std::unique_ptr<CPipe> p1(base.CreatePipe(0, nullptr)), p2(base.CreatePipe(0, nullptr));
    EXPECT_NE(p1.get(), p2.get());
    EXPECT_TRUE(dynamic_cast<CSerialPipe*>(p1.get()));
}

TEST(ZrDevice, ChannelIndexesOutsideTheListAreRefused)
{
    auto device = NewDevice();
    ASSERT_EQ(device->GetPipeCount(), 1);
    // With one channel the valid index is 0, so -1 and 1 are the nearest values on either side.
    for (int channel : {-1, 1}) {
        EXPECT_EQ(device->GetPipeProxy(channel), nullptr);
        EXPECT_FALSE(device->OpenPipe(channel));
        EXPECT_FALSE(device->ClosePipe(channel));
        EXPECT_FALSE(device->IsPipeOpen(channel));
    }
    EXPECT_NE(device->GetPipeProxy(0), nullptr);
    // AddPipe returns the index of the new channel, which makes the index 1 refused above valid.
    EXPECT_EQ(device->AddPipe(), 1);
    EXPECT_NE(device->GetPipeProxy(1), nullptr);
}

TEST(ZrDevice, SmallComputations)
{
    auto device = NewDevice();
    EXPECT_EQ(device->GetRadio(), 600);
    device->SetPollPeriod(250);
    // The result fits 60000 / period, polls per minute for a period in milliseconds: 60000 / 250 =
    // 240. The initial 600 fits a period of 100.
    EXPECT_EQ(device->GetRadio(), 240);

    // Three header bytes, then big-endian 16-bit words: 01 2C is 300, 00 02 is 2 and 00 05 is 5.
    Bytes answer = BytesOf("01 04 06 01 2C 00 02 00 05");
    device->SetValue(answer.data());
    EXPECT_EQ(device->GetDevNo(), 300);
    EXPECT_EQ(device->GetVersion1(), 2);
    EXPECT_EQ(device->GetVersion2(), 5);

    // The -1 is a marker: when no alert is configured the call returns false and must leave the
    // output untouched.
    double allowed = -1;
    EXPECT_FALSE(device->GetEluentConcentAlert(allowed));
    EXPECT_EQ(allowed, -1);
    StartCmdParam alert, range;
    alert.m_param = "EluentAlert";
    alert.m_value = "1";
    range.m_param = "EluentFanwei";
    range.m_value = "5";
    device->SetProtectParams({&alert, &range});
    alert.m_value = "0";  // the device keeps its own copies
    EXPECT_TRUE(device->GetEluentConcentAlert(allowed));
    EXPECT_DOUBLE_EQ(allowed, 5.0);

    const auto start = std::chrono::steady_clock::now();
    // The limit of 20 seconds lies below the 30 passed in, so a call that slept for 30 seconds
    // would fail here.
    device->DoTime("time", "30");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    device->SetMachineType(ZrMachineType_LC);
    EXPECT_EQ(device->GetMachineTypeStr(), L"LC");
    // 20 has no name in the device's table, so the text falls back to a fixed word instead of
    // failing.
    device->SetMachineType(static_cast<ZrMachineType>(20));
    EXPECT_EQ(device->GetMachineTypeStr(), L"UnKnow");
    // This subclass keeps its own type whatever is set.
    ZrDevice_AS as;
    as.SetMachineType(ZrMachineType_LC);
    EXPECT_EQ(as.GetMachineType(), ZrMachineType_AS);
    EXPECT_EQ(as.GetMachineTypeStr(), L"AS");
}

TEST(ZrDevice, StoppingADeviceThatNeverStartedClosesNothing)
{
    auto device = NewDevice();
    const size_t before = TrailCount();
    // Stopping an idle device counts as success, yet adds no audit entry and leaves no poll thread
    // behind.
    EXPECT_TRUE(device->StopDevice());
    EXPECT_EQ(TrailCount(), before);
    EXPECT_FALSE(device->HasPollThread());
}

TEST(ZrDevice, CopiesRebuildTheUnitsThroughTheModel)
{
    auto source = NewDevice();
    source->m_name = "源";
    source->SetConnType(1);
    source->SetMachineType(ZrMachineType_LC);
    source->GetTestConfig()->SetPort(0, 4321);
    auto* pump = AddTestUnit(source.get(), Unit::Pump, "泵");
    dynamic_cast<ZrMethod_Pump*>(pump->GetMethod())->pumpFlow = 0.9;
    AddTestUnit(source.get(), Unit::Eluent, "EG");
    StartCmdParam p;
    p.m_param = "EluentAlert";
    p.m_value = "1";
    // This parameter later separates the two kinds of copy: CopyFrom carries it over,
    // CopyFrom_NewGuid drops it.
    source->SetProtectParams({&p});

    for (bool newGuid : {false, true}) {
        std::unique_ptr<TestDevice> copy(dynamic_cast<TestDevice*>(source->Copy()));
        if (newGuid)
            copy->CopyFrom_NewGuid(source.get());
        else
            copy->CopyFrom(source.get());
        // The comparison covers both passes: ids must match when newGuid is false and differ when
        // it is true. The unit ids below follow the same rule.
        EXPECT_EQ(copy->m_guid == source->m_guid, !newGuid);
        EXPECT_EQ(copy->m_name, "源");
        EXPECT_EQ(copy->GetConnType(), 1);
        EXPECT_EQ(copy->GetTestConfig()->m_channels[0].GetPort(), 4321);
        ASSERT_EQ(copy->GetSubDevices().size(), 2u);
        ZrSubDevice* unit = copy->GetSubDevices()[0];
        // A copied unit must point to its new device; a pointer to the source would dangle once
        // the source is gone.
        EXPECT_EQ(unit->GetDevice(), copy.get());
        EXPECT_EQ(unit->GetInterfaceCLSID(), testmodel::UnitGuid(Unit::Pump));
        EXPECT_EQ(unit->m_guid == pump->m_guid, !newGuid);
        ASSERT_TRUE(unit->GetProtocol());
        ASSERT_TRUE(unit->GetState());
        EXPECT_DOUBLE_EQ(dynamic_cast<ZrMethod_Pump*>(unit->GetMethod())->pumpFlow, 0.9);
        EXPECT_EQ(copy->GetProtectParams().size(), newGuid ? 0u : 1u);
    }
}

TEST(ZrDevice, SharedModulesCountTheirProxies)
{
    auto model = NewDevice();
    AddTestUnit(model.get(), Unit::AS, "AS");
    auto* catalogueProxy = new ZrDevice_Proxy;
    catalogueProxy->SetProxyType(2);
    model->AddDeviceProxy(catalogueProxy);
    // Adding the proxy gives it units of its own, whose owner is the proxy and not the model.
    ASSERT_EQ(catalogueProxy->GetSubDevices().size(), 1u);
    EXPECT_EQ(catalogueProxy->GetSubDevices()[0]->GetDevice(), catalogueProxy);
    EXPECT_EQ(catalogueProxy->GetSource(), model.get());

    ZrDevice_ProxySource source(model.get());
    source.Init_Data();
    source.CopyFrom(model.get());
    EXPECT_EQ(source.GetIID(), model->GetIID());
    ASSERT_EQ(source.GetProxys().size(), 1u);

    // Each CreateProxy raises the use count. Both proxies are declared after the source and so are
    // destroyed before it, which matters because they use its channels.
    std::unique_ptr<ZrDevice> a(source.CreateProxy(catalogueProxy));
    std::unique_ptr<ZrDevice> b(source.CreateProxy(catalogueProxy));
    EXPECT_EQ(source.GetUseCount(), 2);
    EXPECT_TRUE(a->IsProxy());
    EXPECT_EQ(dynamic_cast<ZrDevice_Proxy*>(a.get())->GetProxyType(), 2);
    EXPECT_EQ(a->GetIID(), model->GetIID());
    EXPECT_NE(a->GetSubDevices()[0]->m_guid, catalogueProxy->GetSubDevices()[0]->m_guid);
    EXPECT_EQ(a->GetPipeProxy(0), source.GetPipeProxy(0));
    EXPECT_EQ(a->IsPipeOpen(0), source.IsPipeOpen(0));
    // Addresses are compared: the proxy returns the source's own list, not an equal copy.
    EXPECT_EQ(&a->GetSubDevicesProxy(), &source.GetSubDevicesProxy());
    source.EraseProxy();
    // Two erasures balance the two creations, so the count is 0 and UpdateCount reports that
    // nobody uses the module.
    source.EraseProxy();
    EXPECT_FALSE(source.UpdateCount());
    delete catalogueProxy;
}

TEST(ZrDeviceEvents, StopPumpReachesTheListenerThatSharesItsId)
{
    ZrEventDispatcher dispatcher;
    auto* stop = new IC_EventListenerStopPump;
    auto* misfiled = new ZrEventListener;
    // The class name is not the id that the event asks for, so a listener filed under it must stay
    // silent.
    misfiled->m_listenerId = "IC_EventListenerStopPump";
    ZrDevice* got = nullptr;
    int wrong = 0;
    stop->m_callback = [&got](ZrEvent* e) { got = dynamic_cast<ZrEvent_StopPump*>(e)->m_device; };
    misfiled->m_callback = [&wrong](ZrEvent*) { ++wrong; };
    dispatcher.AddEventListener(stop);
    dispatcher.AddEventListener(misfiled);
    ZrDevice device;
    ZrEvent_StopPump event(&device);
    dispatcher.DispatchEvent(&event);
    EXPECT_EQ(got, &device);
    EXPECT_EQ(wrong, 0);
    // No listener is registered for this event; dispatching it must simply do nothing, even with a
    // null device.
    IC_Event_TriggerAS nobody(nullptr, 1);
    dispatcher.DispatchEvent(&nobody);
    // Events and listeners meet through equal id strings alone, so each pair has to agree.
    EXPECT_EQ(IC_Event_Trigger(nullptr).GetListenerID(), IC_EventListenerTrigger().m_listenerId);
    EXPECT_EQ(IC_Event_Trigger_Detector(nullptr).GetListenerID(), IC_EventListenerTriggerDetector().m_listenerId);
    EXPECT_EQ(nobody.GetListenerID(), IC_EventListenerTriggerAS().m_listenerId);
}

TEST(StartCmd, KeepsItsOwnCopyOfTheRecord)
{
    StartCmdParam param;
    param.m_index = 2;
    param.m_subDeviceType = 22;
    param.m_module = "Pump";
    param.m_param = "flow";
    param.m_value = "1.0";
    param.m_extra = "x";
    StartCmdParam copy(param);
    EXPECT_EQ(copy.m_extra, "x");
    // The command copies the record, so changing param afterwards leaves its value at "1.0". Do
    // also has to succeed without a device.
    StartCmd cmd(nullptr, param);
    param.m_value = "2.0";
    EXPECT_EQ(cmd.m_param.m_value, "1.0");
    EXPECT_TRUE(cmd.Do());
}
