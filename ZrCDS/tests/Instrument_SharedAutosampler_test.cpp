// Two instruments sharing one autosampler through proxies of one source,
// on the simulator: each instrument's injection goes out on its own
// channel, and the start signal of that channel belongs to the instrument
// whose proxy has that channel and whose run injects or waits for it.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrTick.h"
#include "support/ModelDevice.h"
#include "support/SharedDevice.h"
#include "testing/TestDatabase.h"
#include "testing/kit/WaitFor.h"
#include "testing/sim/SimFixture.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// One instrument of the pair: a VQ7 of its own and a proxy of the shared
// autosampler, with its main window and detector chart.
struct Side {
    std::unique_ptr<ZrQueueWindow> main = std::make_unique<ZrQueueWindow>();
    std::unique_ptr<ZrQueueWindow> chart = std::make_unique<ZrQueueWindow>();
    std::unique_ptr<ZrInstrument> instrument = std::make_unique<ZrInstrument>();
    ZrMethod_Analyse* method = nullptr;
    std::unique_ptr<IC_Seq> seq;
    ZrSubDevice_Detector* detector = nullptr;
    std::vector<std::pair<UINT, LPARAM>> mainMessages;
    std::vector<UINT> chartMessages;

    // Delivers what came; the chart answers the sent trigger only here.
    void Pump()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        while (chart->WaitMessage(m, w, l, 0))
            chartMessages.push_back(m);
        while (main->WaitMessage(m, w, l, 0))
            mainMessages.push_back({m, l});
    }
    size_t Count(UINT msg) const
    {
        return std::count_if(mainMessages.begin(), mainMessages.end(), [msg](auto& m) { return m.first == msg; });
    }
    size_t ChartCount(UINT msg) const { return std::count(chartMessages.begin(), chartMessages.end(), msg); }
};

// A start signal as the instruments' manager saw it: its channel and the
// run state of B's task at that moment (0 without a task).
struct Signal {
    int channel;
    int runStateB;
};

class SharedAutosampler : public SimFixture {
protected:
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }

    void TearDown() override
    {
        ZrEventDispatcher::GetInstance().EraseEventListener(&listener);
        for (Side* side : {&a, &b})
            if (side->seq)
                for (IC_Task* task : side->seq->GetTasks())
                    side->instrument->StopRun(task, TASK_STOP);
        // The shared source's poll thread looks instruments up in the
        // manager's list: it ends before the list changes.
        if (source)
            source->StopDevice();
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        for (Side* side : {&a, &b}) {
            list.erase(std::remove(list.begin(), list.end(), side->instrument.get()), list.end());
            side->instrument.reset();
        }
        source.reset();
        SimFixture::TearDown();
        ZrTick::SetScale(1);
    }

    // The simulator runs at real speed and the autosampler signals its
    // start at once after the inject command; the process clock runs at
    // half speed, so the run pauses 6 s after the injection: time enough
    // for the signal to come within the pause on a loaded machine.
    // asModel: the shared autosampler's model; moveS: how long its needle
    // takes to reach the vial.
    void Build(const std::string& asModel = "ASK4", const char* moveS = "0.05")
    {
        StartSim(R"({"modules":[)"
                 R"({"id":"vqa","model":"VQ7","transports":[{"tcp":0}]},)"
                 R"({"id":"vqb","model":"VQ7","transports":[{"tcp":0}]},)"
                 R"({"id":"as","model":")" + asModel + R"(","transports":[{"pty":""}],)"
                 R"("vials":{"1":"s","9":{"empty":true}},)"
                 R"("timing":{"move_s":)" + std::string(moveS) +
                 R"(,"needle_s":0.05,"draw_s":0.05,"draw_ul_per_s":1000,"wash_s":1}}],)"
                 R"("wiring":[{"from":"as.signalA","to":"vqa.detector","kind":"start_buffer"},)"
                 R"({"from":"as.signalB","to":"vqb.detector","kind":"start_buffer"}],)"
                 R"("compounds":[{"name":"Cl-","rt_min":0.5,"sigma_min":0.02,"tau_min":0.01,"response":0.6}],)"
                 R"("samples":{"s":{"Cl-":2.0}},"early_signal":true})",
                 {"--speed", "1"});
        ASSERT_TRUE(ZrTick::SetScale(0.5));
        listener.m_callback = [this](ZrEvent* event) {
            auto* trigger = dynamic_cast<IC_Event_TriggerAS*>(event);
            IC_Task* task = b.seq && !b.seq->GetTasks().empty() ? b.seq->GetTasks().front() : nullptr;
            std::lock_guard<std::mutex> guard(signalLock);
            startSignals.push_back({trigger ? trigger->m_value : -1, task ? task->m_runState.load() : 0});
        };
        // After the manager's listener: it has acted on the signal.
        ZrEventDispatcher::GetInstance().AddEventListener(&listener);

        ZrDevice* model = CatalogueModelWithChannels(asModel.c_str());
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetProxys().size(), 2u);
        source = NewSharedSource(model);
        MapPort("as", 7);
        auto* serial = dynamic_cast<ZrFamilyRWConfig*>(source->GetRWConfig());
        ASSERT_NE(serial, nullptr);
        serial->GetSerial(0)->CopyFrom(SerialConfig("as"));

        const std::pair<Side*, const char*> sides[] = {{&a, "vqa"}, {&b, "vqb"}};
        for (size_t i = 0; i < 2; ++i) {
            auto& [side, id] = sides[i];
            ZrInstrument* instrument = side->instrument.get();
            instrument->m_name = i == 0 ? "A" : "B";
            instrument->Init(side->main->GetHwnd());
            ZrDevice* vq = MakeDevice("VQ7");
            ASSERT_NE(vq, nullptr);
            vq->m_name = id;
            vq->SetConnType(1);
            dynamic_cast<ZrFamilyRWConfig*>(vq->GetRWConfig())->GetTcp(0)->CopyFrom(TcpConfig(id));
            instrument->AddDevice(vq);
            // Channel A for the first instrument, B for the second.
            ZrDevice* proxy = source->CreateProxy(model->GetProxys()[i]);
            ASSERT_NE(proxy, nullptr);
            instrument->AddDevice(proxy);
            ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument);
        }
        for (Side* side : {&a, &b}) {
            ZrInstrument* instrument = side->instrument.get();
            ASSERT_TRUE(instrument->ConnectDevice(false)) << instrument->m_name;
            std::vector<ZrSubDevice*> units;
            instrument->GetSubDeviceProxys(units);
            ASSERT_TRUE(WaitFor([&] {
                return std::all_of(units.begin(), units.end(), [](ZrSubDevice* u) {
                    return u->GetState() == nullptr || u->GetState()->GetHWFound() == HWFound_Yes;
                });
            }, 60)) << instrument->m_name;
            side->method = instrument->CreateAnalyseMed();
            side->method->m_name = "M";
            instrument->AddMed(side->method);
            side->seq = std::make_unique<IC_Seq>(nullptr);
            side->seq->m_name = "S" + instrument->m_name;
            side->seq->InstrumentGuid = instrument->m_guid;
            std::vector<ZrSubDevice_Detector*> detectors;
            instrument->GetDetectorDevices(detectors);
            ASSERT_EQ(detectors.size(), 1u);
            side->detector = detectors.front();
            instrument->AddDetectorHwnd(side->detector, side->chart->GetHwnd());
        }
    }

    IC_Task* AddTask(Side& side, int vial = 1)
    {
        auto* task = new IC_Task(side.seq.get());
        task->m_name = "T1";
        task->SetMed(side.method);
        task->InjectTime = 1;
        task->LoopCount = 1;
        task->VialNum = vial;
        side.seq->AddTask(task);
        return task;
    }

    void PumpBoth()
    {
        a.Pump();
        b.Pump();
    }

    // Starts B's sequence and waits for the autosampler's start signal.
    bool StartBUntilTheSignal()
    {
        return b.instrument->StartSeq(b.seq.get()) && WaitFor([&] {
            PumpBoth();
            return !Signals().empty();
        }, 60);
    }

    std::vector<Signal> Signals()
    {
        std::lock_guard<std::mutex> guard(signalLock);
        return startSignals;
    }

    TestDatabase db;
    Side a;
    Side b;
    std::unique_ptr<ZrDevice_ProxySource> source;
    IC_EventListenerTriggerAS listener;
    std::mutex signalLock;
    std::vector<Signal> startSignals;
};

}

TEST_F(SharedAutosampler, AStartDuringTheInjectionPauseIsKeptForTheInstrumentOfThatChannel)
{
    Build();
    IC_Task* task = AddTask(b);
    ASSERT_TRUE(StartBUntilTheSignal()) << "run state " << task->m_runState;
    // B's channel, while B still paused after its inject command.
    ASSERT_EQ(Signals().size(), 1u);
    EXPECT_EQ(Signals()[0].channel, 2);
    EXPECT_EQ(Signals()[0].runStateB, 5);

    // The run itself may go fast now.
    ASSERT_TRUE(ZrTick::SetScale(60));
    SimOk("speed 60");
    ASSERT_TRUE(WaitFor([&] {
        PumpBoth();
        return b.Count(WM_SEQ_FINISH) > 0 || b.Count(WM_TASK_EXCEPTION) > 0;
    }, 120)) << "run state " << task->m_runState;
    EXPECT_EQ(b.Count(WM_TASK_EXCEPTION), 0u);
    EXPECT_EQ(task->State, TASK_FINISH);
    EXPECT_EQ(task->m_runState, 10);
    EXPECT_EQ(b.ChartCount(WM_DETECTOR_TRIGGER), 1u);

    // The points come from B's detector, whose run buffer the signal on
    // channel B started: one minute at the method's rate.
    IC_Chromatogram* chrom = b.instrument->GetRunChrom();
    ASSERT_NE(chrom, nullptr);
    CValueNode* node = chrom->GetDetectorNode();
    ASSERT_NE(node, nullptr);
    std::vector<ZrValueSmart> points;
    ASSERT_TRUE(chrom->CopyNodeValues(node, points));
    auto* part = dynamic_cast<ZrMethod_Detector*>(b.method->GetMethod(*b.detector->GetInterfaceCLSID()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(static_cast<int>(points.size()), 60 * part->GetHZ());

    // The other user of the autosampler saw nothing of it.
    EXPECT_EQ(a.ChartCount(WM_DETECTOR_TRIGGER), 0u);
    EXPECT_EQ(a.Count(WM_TASK_START), 0u);
    ZrSubDevice_Detector* taken = nullptr;
    EXPECT_FALSE(a.instrument->TakeTrigger(taken));
}

// The main window's close releases the manager; a later load in the same
// process (a new main window) files its start-signal listeners again.
TEST_F(SharedAutosampler, AStartStillReachesItsInstrumentAfterTheManagerWasReleasedAndLoaded)
{
    ZrInstrumentMgr::GetInstance()->Release();
    ASSERT_TRUE(ZrInstrumentMgr::GetInstance()->LoadData());
    Build();
    IC_Task* task = AddTask(b);
    ASSERT_TRUE(StartBUntilTheSignal()) << "run state " << task->m_runState;
    // The fixture's listener comes after the manager's: B's chart had the
    // trigger by the time the fixture saw the signal.
    PumpBoth();
    EXPECT_EQ(Signals()[0].channel, 2);
    EXPECT_EQ(b.ChartCount(WM_DETECTOR_TRIGGER), 1u);
    EXPECT_EQ(a.ChartCount(WM_DETECTOR_TRIGGER), 0u);
}

TEST_F(SharedAutosampler, AStartWhileNeitherInstrumentWaitsStartsNothing)
{
    Build();
    // Someone injects on channel A by hand while both instruments are idle.
    auto* unit = dynamic_cast<ZrSubDevice_AS*>(source->GetSubDevices().front());
    ASSERT_NE(unit, nullptr);
    unit->AddRow(1, 1, 1, 25.0, 0, 1);
    ASSERT_TRUE(unit->PerformInjection());
    ASSERT_TRUE(WaitFor([&] {
        PumpBoth();
        return !Signals().empty();
    }, 60));
    EXPECT_EQ(Signals()[0].channel, 1);
    PumpBoth();
    for (Side* side : {&a, &b}) {
        EXPECT_TRUE(side->chartMessages.empty()) << side->instrument->m_name;
        EXPECT_EQ(side->Count(WM_TASK_START), 0u) << side->instrument->m_name;
        ZrSubDevice_Detector* taken = nullptr;
        EXPECT_FALSE(side->instrument->TakeTrigger(taken)) << side->instrument->m_name;
    }
}

TEST_F(SharedAutosampler, AnEmptyVialReachesTheInstrumentThatInjected)
{
    Build();
    IC_Task* task = AddTask(b, 9);
    ASSERT_TRUE(b.instrument->StartSeq(b.seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        PumpBoth();
        return b.Count(WM_TASK_EXCEPTION) > 0;
    }, 60)) << "run state " << task->m_runState;
    std::vector<LPARAM> codes;
    for (const auto& [msg, code] : b.mainMessages)
        if (msg == WM_TASK_EXCEPTION)
            codes.push_back(code);
    EXPECT_EQ(codes, std::vector<LPARAM>{17});
    EXPECT_EQ(task->m_runState, 17);
    EXPECT_EQ(a.Count(WM_TASK_EXCEPTION), 0u);
    EXPECT_TRUE(Signals().empty()) << "no start from an empty vial";
}

// Two empty vials in a row on one channel: the second injection's fault is
// as new as the first's, so both tasks end as empty vials at once and the
// sequence goes on after each.
class SharedAutosamplerModels : public SharedAutosampler, public ::testing::WithParamInterface<const char*> {};

TEST_P(SharedAutosamplerModels, EveryEmptyVialOfASequenceReachesTheInstrument)
{
    // The needle finds the vial empty at once: no poll sees the error
    // register cleared between the two injections.
    Build(GetParam(), "0");
    // Nothing waits for a start signal here; a lost fault would end the
    // second run by the injection-start limit, 100 s on this clock.
    ASSERT_TRUE(ZrTick::SetScale(6));
    IC_Task* first = AddTask(b, 9);
    IC_Task* second = AddTask(b, 9);
    second->m_name = "T2";
    ASSERT_TRUE(b.instrument->StartSeq(b.seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        PumpBoth();
        return b.Count(WM_TASK_EXCEPTION) >= 2;
    }, 300)) << "run states " << first->m_runState << " " << second->m_runState;
    std::vector<LPARAM> codes;
    for (const auto& [msg, code] : b.mainMessages)
        if (msg == WM_TASK_EXCEPTION)
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<LPARAM>{17, 17}));
    EXPECT_EQ(first->m_runState, 17);
    EXPECT_EQ(second->m_runState, 17);
    EXPECT_EQ(a.Count(WM_TASK_EXCEPTION), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shared, SharedAutosamplerModels, ::testing::Values("ASK4", "ASK8"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
