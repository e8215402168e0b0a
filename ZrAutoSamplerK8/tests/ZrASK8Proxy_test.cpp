// The run engine on the simulated ASK8 and ASK4 over a pseudo-terminal:
// samples run their injections in order with the run texts, a start signal
// starts only the proxy whose injection it reports, waits end with a
// visible state, and a value a register cannot hold is never sent.
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "support/ASSimRun.h"

#include "testing/kit/FileText.h"

#include <filesystem>
#include <map>
#include <set>

namespace {
bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ASRun : public ASSimRun {
protected:
    // Runs the samples one after the other, the next on WM_SAMPLE_FINISH,
    // collecting the proxy's state texts on the way.
    template <class Proxy, class Sample>
    void RunAll(Proxy* proxy, std::vector<Sample>& samples)
    {
        proxy->SetWindow(log.hwnd);
        size_t next = 1;
        log.onMessage = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_SAMPLER_STATE)
                EXPECT_EQ(wParam, reinterpret_cast<WPARAM>(proxy));
            if (msg != WM_SAMPLE_FINISH)
                return;
            EXPECT_EQ(lParam, reinterpret_cast<LPARAM>(proxy));
            finished.push_back(reinterpret_cast<ZrASSample*>(wParam));
            if (next < samples.size())
                proxy->Run(&samples[next++]);
        };
        proxy->Run(&samples[0]);
        EXPECT_TRUE(RunUntil([&] {
            texts.insert(proxy->GetStateText());
            return finished.size() == samples.size();
        }));
        log.onMessage = nullptr;
    }
    bool SawText(const std::wstring& tail) const
    {
        for (const auto& t : texts)
            if (EndsWith(t, tail))
                return true;
        return false;
    }

    std::vector<ZrASSample*> finished;
    std::set<std::wstring> texts;
};

template <class Sample>
Sample MakeSample(const char* vial, int injections, int channel = 1)
{
    Sample s;
    s.samNo = vial;
    s.loopCount = injections;
    s.injectTime = 1;
    s.channel = channel;
    return s;
}
} // namespace

TEST_F(ASRun, Ask8SamplesRunTheirInjectionsInOrder)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    std::vector<ZrASK8Sample> samples = {MakeSample<ZrASK8Sample>("5", 2, 2), MakeSample<ZrASK8Sample>("7", 1, 1)};
    ZrASK8Proxy* proxy = set8->GetProxyA();
    RunAll(proxy, samples);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0], &samples[0]);
    EXPECT_EQ(finished[1], &samples[1]);
    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{5, 2}, {5, 2}, {7, 1}}));
    // The method block goes before every injection.
    EXPECT_EQ(MethodBlocks(), 3);
    for (const auto& s : samples) {
        EXPECT_EQ(s.runState, ZrASSample_Finished);
        EXPECT_EQ(s.remainSeconds, 0);
    }
    EXPECT_EQ(samples[0].injectIndex, 2);
    EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 2);
    for (const wchar_t* text : {L"运行中-等待设备空闲", L"运行中-等待采集", L"运行中-正在采集"})
        EXPECT_TRUE(SawText(text)) << ZrTool::WideToString(text);
    EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);
}

TEST_F(ASRun, Ask4SequencesRunOnTheirChannels)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    struct Case {
        ZrASK4Proxy* proxy;
        int channel;
    };
    for (Case c : {Case{set4->GetProxyA(), 1}, Case{set4->GetProxyB(), 2}, Case{set4->GetProxyAB(), 0}}) {
        SCOPED_TRACE(c.channel);
        finished.clear();
        texts.clear();
        const size_t before = Injections().size();
        // The sample's own channel does not matter: the sequence's does.
        std::vector<ZrASK4Sample> samples = {MakeSample<ZrASK4Sample>("3", 2, 1), MakeSample<ZrASK4Sample>("9", 1, 1)};
        RunAll(c.proxy, samples);
        ASSERT_EQ(finished.size(), 2u);
        const auto all = Injections();
        ASSERT_EQ(all.size(), before + 3);
        EXPECT_EQ(std::vector(all.begin() + before, all.end()),
                  (std::vector<std::pair<int, int>>{{3, c.channel}, {3, c.channel}, {9, c.channel}}));
        EXPECT_TRUE(SawText(L"]运行中-等待采集"));
        EXPECT_TRUE(SawText(L"]运行中-正在采集"));
        EXPECT_EQ(samples[1].runState, ZrASSample_Finished);
        // The lock is handed back for the next sequence.
        ASSERT_TRUE(RunUntil([&] { return dynamic_cast<ZrSubDevice_ASK4*>(set4->GetSubDevice())->GetState()->GetLockOwner() == 0; }));
    }
    EXPECT_EQ(MethodBlocks(), 0);
}

TEST_F(ASRun, AStartSignalStartsOnlyTheProxyWhoseInjectionItReports)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    ZrASK4Proxy* a = set4->GetProxyA();
    a->SetWindow(log.hwnd);
    ZrASK4Sample sample = MakeSample<ZrASK4Sample>("4", 1);
    a->Run(&sample);
    // The simulated clock stands: the injection is under way.
    ASSERT_TRUE(RunUntil([&] { return sample.runCode == ZrASRun_WaitStart; }, 30, false));

    // Start signals of sequence B on this autosampler and of another
    // autosampler on channel A, as their device threads raise them.
    ZrSubDevice_ASK4 other;
    std::thread raiser([&] {
        IC_Event_TriggerAS forB(set4->GetSubDevice(), 2);
        ZrEventDispatcher::GetInstance().DispatchEvent(&forB);
        IC_Event_TriggerAS otherUnit(&other, 1);
        ZrEventDispatcher::GetInstance().DispatchEvent(&otherUnit);
    });
    raiser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(sample.runCode, ZrASRun_WaitStart);
    EXPECT_TRUE(EndsWith(a->GetStateText(), L"运行中-等待采集"));

    // Its own signal comes with the end of the injection.
    ASSERT_TRUE(RunUntil([&] { return sample.runState == ZrASSample_Finished; }));
    // The finish is posted once the sample shows it.
    EXPECT_TRUE(RunUntil([&] { return log.Count(WM_SAMPLE_FINISH) >= 1; }, 30, false));
    EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 1);
}

// A start signal that comes at once after the injection command, before the
// run steps on to its wait, starts the acquisition all the same.
TEST_F(ASRun, AStartSignalRightAfterTheInjectionCommandIsNotLost)
{
    // The simulator's own clock, the signal as the injection is taken.
    StartSim(R"({"early_signal": true, "modules": [{"id": "m", "model": "ASK8", "transports": [{"pty": ""}],
                 "timing": {"move_s": 0, "needle_s": 0, "draw_s": 0, "draw_ul_per_s": 100000}}]})",
             {});
    MapPort("m", 9);
    set8 = std::make_unique<ZrASK8DeviceSet>();
    ConnectTo(set8->GetModule());
    ZrASK8Proxy* proxy = set8->GetProxyA();
    proxy->SetWindow(log.hwnd);
    // A signal missed would end the run at this limit (two seconds here).
    proxy->SetTimeouts(ZrASProxy::kReadyTimeoutMs, 120 * 1000);
    ZrASK8Sample sample = MakeSample<ZrASK8Sample>("5", 1);
    proxy->Run(&sample);
    EXPECT_TRUE(RunUntil([&] { return sample.runState != ZrASSample_Running; }, 60, false));
    EXPECT_EQ(sample.runState, ZrASSample_Finished) << "run code " << sample.runCode.load();
    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{5, 1}}));
}

TEST_F(ASRun, WaitsEndWithAVisibleStateWithinTheirTimeOut)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    ZrASK4Proxy* a = set4->GetProxyA();
    ZrASK4Proxy* b = set4->GetProxyB();
    for (ZrASK4Proxy* p : {a, b}) {
        p->SetWindow(log.hwnd);
        // Process-clock seconds: a sixtieth of that in real time.
        p->SetTimeouts(120 * 1000, 120 * 1000);
    }
    ZrASK4Sample sa = MakeSample<ZrASK4Sample>("1", 1);
    ZrASK4Sample sb = MakeSample<ZrASK4Sample>("2", 1);
    a->Run(&sa);
    ASSERT_TRUE(RunUntil([&] { return sa.runCode == ZrASRun_WaitStart; }, 30, false));
    // A waits for a start signal that does not come while the simulated
    // clock stands, B for the lock A holds until A's wait ends; then B
    // injects and waits for its start in vain.
    b->Run(&sb);
    ASSERT_TRUE(RunUntil([&] {
        return a->GetContextCode() == ZrASContext_Failed && b->GetContextCode() == ZrASContext_Failed;
    }, 30, false));
    for (ZrASK4Proxy* p : {a, b}) {
        EXPECT_EQ(p->GetSample()->runCode, ZrASRun_TimedOut);
        EXPECT_EQ(p->GetSample()->runState, ZrASSample_Exception);
        EXPECT_EQ(ZrASRunStateText(*p->GetSample()), L"异常-等待超时");
    }
    // The frame heard of both: each failure is posted once the run shows it.
    EXPECT_TRUE(RunUntil([&] { return log.Count(WM_SAMPLER_STATE) >= 4; }, 30, false))
        << log.Count(WM_SAMPLER_STATE);
}

TEST_F(ASRun, AnAutosamplerThatStopsAnsweringEndsTheRun)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    ZrASK8Proxy* proxy = set8->GetProxyA();
    proxy->SetWindow(log.hwnd);
    struct Case {
        const char* fault;
        int code;
    } cases[] = {
        // Silent before the run: it never gets ready.
        {"fault m noanswer", ZrASRun_Disconnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimOk(c.fault);
        ASSERT_TRUE(RunUntil([&] { return set8->GetModule()->GetException()->IsDisconn(); }, 30, false));
        ZrASK8Sample sample = MakeSample<ZrASK8Sample>("6", 1);
        proxy->Run(&sample);
        ASSERT_TRUE(RunUntil([&] { return proxy->GetContextCode() == ZrASContext_Failed; }, 60, false));
        EXPECT_EQ(sample.runCode, c.code);
        EXPECT_EQ(ZrASRunStateText(sample), L"异常-掉线");
        proxy->Stop();
        EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);
    }
}

TEST_F(ASRun, SilenceAfterTheInjectionIsADisconnection)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    ZrASK8Proxy* proxy = set8->GetProxyA();
    proxy->SetWindow(log.hwnd);
    SimOk("fault m noanswer on-write=1600");
    ZrASK8Sample sample = MakeSample<ZrASK8Sample>("6", 1);
    proxy->Run(&sample);
    ASSERT_TRUE(RunUntil([&] { return proxy->GetContextCode() == ZrASContext_Failed; }, 60));
    EXPECT_EQ(sample.runCode, ZrASRun_Disconnected);
    EXPECT_GE(log.Count(WM_SAMPLER_STATE), 1);
}

TEST_F(ASRun, AutosamplerFaultsWhileWaitingEndTheRun)
{
    const struct {
        const char* fault;
        int code;
    } cases[] = {
        {"empty vial=6", ZrASRun_ASException},
        {"needle next-inject", ZrASRun_Needle},
        {"as-error=18201 next-inject", ZrASRun_ASException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        set8 = Connect<ZrASK8DeviceSet>("ASK8");
        ZrASK8Proxy* proxy = set8->GetProxyA();
        proxy->SetWindow(log.hwnd);
        SimOk(std::string("fault m ") + c.fault);
        ZrASK8Sample sample = MakeSample<ZrASK8Sample>("6", 2);
        proxy->Run(&sample);
        ASSERT_TRUE(RunUntil([&] { return proxy->GetContextCode() == ZrASContext_Failed; }));
        EXPECT_EQ(sample.runCode, c.code);
        EXPECT_EQ(sample.runState, ZrASSample_Exception);
        EXPECT_EQ(Injections().size(), 1u);
        EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 0);
        set8.reset();
        StopSim();
    }
}

TEST_F(ASRun, StopWhileWaitingForTheStartLeavesTheSignalUnheard)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    ZrASK8Proxy* proxy = set8->GetProxyA();
    proxy->SetWindow(log.hwnd);
    ZrASK8Sample sample = MakeSample<ZrASK8Sample>("8", 1);
    proxy->Run(&sample);
    ASSERT_TRUE(RunUntil([&] { return sample.runCode == ZrASRun_WaitStart; }, 30, false));
    proxy->Stop();
    EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);
    std::thread raiser([&] {
        IC_Event_TriggerAS signal(set8->GetSubDevice(), 1);
        ZrEventDispatcher::GetInstance().DispatchEvent(&signal);
    });
    raiser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(sample.runCode, ZrASRun_WaitStart);
    EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);

    // The next run starts from the beginning.
    ZrASK8Sample next = MakeSample<ZrASK8Sample>("9", 1);
    proxy->Run(&next);
    ASSERT_TRUE(RunUntil([&] { return next.runState == ZrASSample_Finished; }));
    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{8, 1}, {9, 1}}));
}

TEST_F(ASRun, DeviceSetCommandsShowTheirRunStates)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    EXPECT_EQ(set8->GetSubDevice()->m_name, "ASK8");
    EXPECT_EQ(set8->GetSubDevice()->GetMachineType(), ZrMachineType_AS);
    EXPECT_EQ(set8->GetProxyA()->GetChannel(), 1);
    EXPECT_EQ(set8->GetProxyB()->GetChannel(), 2);
    ASSERT_EQ(set8->Init(), ZrASCommandResult::Done);
    SimOk("advance 1");
    EXPECT_TRUE(RunUntil([&] { return set8->GetRunState() == 2; }, 30, false));
    SimOk("advance 15");
    ASSERT_EQ(set8->Wash(), ZrASCommandResult::Done);
    SimOk("advance 1");
    EXPECT_TRUE(RunUntil([&] { return set8->GetRunState() == 3; }, 30, false));
    set8.reset();
    StopSim();

    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    EXPECT_EQ(set4->GetSubDevice()->m_name, "ASK4X");
    EXPECT_EQ(set4->GetProxyAB()->GetChannel(), 0);
    ASSERT_EQ(set4->Init(), ZrASCommandResult::Done);
    SimOk("advance 1");
    EXPECT_TRUE(RunUntil([&] { return set4->GetRunState() == RunStateK3_Initing; }, 30, false));
    SimOk("advance 15");
    ASSERT_EQ(set4->Wash(), ZrASCommandResult::Done);
    SimOk("advance 1");
    EXPECT_TRUE(RunUntil([&] { return set4->GetRunState() == RunStateK3_Washing; }, 30, false));
}

TEST_F(ASRun, Ask4SequencesAAndBRunAtOnceTakingTurns)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    ZrASK4Proxy* a = set4->GetProxyA();
    ZrASK4Proxy* b = set4->GetProxyB();
    a->SetWindow(log.hwnd);
    b->SetWindow(log.hwnd);
    ZrASK4Sample sa = MakeSample<ZrASK4Sample>("1", 2);
    ZrASK4Sample sb = MakeSample<ZrASK4Sample>("2", 2);
    a->Run(&sa);
    b->Run(&sb);
    ASSERT_TRUE(RunUntil([&] { return sa.runState == ZrASSample_Finished && sb.runState == ZrASSample_Finished; }));
    EXPECT_TRUE(RunUntil([&] { return log.Count(WM_SAMPLE_FINISH) >= 2; }, 30, false));
    EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 2);
    // Each sequence injected its own vial on its own channel, twice.
    std::map<std::pair<int, int>, int> count;
    for (const auto& injection : Injections())
        ++count[injection];
    EXPECT_EQ(count, (std::map<std::pair<int, int>, int>{{{1, 1}, 2}, {{2, 2}, 2}}));
}

// The sequence AB of the six-port valve injects on either channel: the
// autosampler's start of channel A or B, as its device thread raises it,
// starts it.
TEST_F(ASRun, TheSequenceABStartsOnTheSignalOfEitherChannel)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    ZrASK4Proxy* ab = set4->GetProxyAB();
    ab->SetWindow(log.hwnd);
    // The simulator's own signal would name channel 0.
    SimOk("fault m drop-signal");
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        ZrASK4Sample sample = MakeSample<ZrASK4Sample>("4", 1, 0);
        ab->Run(&sample);
        ASSERT_TRUE(RunUntil([&] { return sample.runCode == ZrASRun_WaitStart; }, 30));
        std::thread raiser([&] {
            IC_Event_TriggerAS start(set4->GetSubDevice(), channel);
            ZrEventDispatcher::GetInstance().DispatchEvent(&start);
        });
        raiser.join();
        ASSERT_TRUE(RunUntil([&] { return sample.runState != ZrASSample_Running; }));
        EXPECT_EQ(sample.runState, ZrASSample_Finished) << sample.runCode;
        ab->ReleaseSample(&sample);
    }
    EXPECT_TRUE(RunUntil([&] { return log.Count(WM_SAMPLE_FINISH) >= 2; }, 30, false));
    EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 2);
}

// A value a register of the autosampler cannot hold is never sent cut to
// it: the write is refused with the value in the program's log and the run
// step fails; the ends of the range, and the multiple in tenths, go as
// they are.
TEST_F(ASRun, AValueARegisterCannotHoldFailsItsWriteAndTheRunStep)
{
    struct Case {
        std::function<void(ZrASK8Sample&)> set8;  // null: an ASK4 sample
        std::function<void(ZrASK4Sample&)> set4;
        int runCode;  // ZrASRun_None: the injection goes
        const char* logged;
        // Sent: the ASK8 block's loop volume, front increment and multiple;
        // the ASK4 injection's volume.
        std::vector<int> sent;
    };
    const Case cases[] = {
        {[](ZrASK8Sample& s) { s.ringVol = 65536; }, {}, ZrASRun_SendMethodFailed,
         "ASK8方法未发送：定量环体积 65536 不在 0-65535 内"},
        {[](ZrASK8Sample& s) { s.injectVol = -1; }, {}, ZrASRun_SendMethodFailed,
         "ASK8方法未发送：进样体积 -1 不在 0-65535 内"},
        {[](ZrASK8Sample& s) { s.multiple = 6553.6f; }, {}, ZrASRun_SendMethodFailed,
         "ASK8方法未发送：吸样倍数×10 65536 不在 0-65535 内"},
        {[](ZrASK8Sample& s) { s.ringVol = 65535, s.prevVol = 0, s.multiple = 2.3f; }, {}, ZrASRun_None, "",
         {65535, 0, 23}},
        {{}, [](ZrASK4Sample& s) { s.injectVol = 65536; }, ZrASRun_InjectFailed,
         "进样命令未发送：ASK4X 体积 65536 不在 0-65535 内"},
        {{}, [](ZrASK4Sample& s) { s.injectVol = 65535; }, ZrASRun_None, "", {65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ZrASK8Sample s8 = MakeSample<ZrASK8Sample>("6", 1);
        ZrASK4Sample s4 = MakeSample<ZrASK4Sample>("6", 1);
        ZrASSample* sample = c.set8 ? static_cast<ZrASSample*>(&s8) : &s4;
        ZrASProxy* proxy = nullptr;
        if (c.set8) {
            set8 = Connect<ZrASK8DeviceSet>("ASK8");
            c.set8(s8);
            proxy = set8->GetProxyA();
            proxy->SetWindow(log.hwnd);
            set8->GetProxyA()->Run(&s8);
        } else {
            set4 = Connect<ZrASK4DeviceSet>("ASK4");
            c.set4(s4);
            proxy = set4->GetProxyA();
            proxy->SetWindow(log.hwnd);
            set4->GetProxyA()->Run(&s4);
        }
        ASSERT_TRUE(RunUntil([&] { return sample->runState != ZrASSample_Running || !Injections().empty(); }));
        if (c.runCode == ZrASRun_None) {
            EXPECT_EQ(sample->runState, ZrASSample_Running);
            std::vector<int> sent;
            const std::string head = c.set8 ? "0110064A" : "011006400008";
            for (const ZrSimFrame& f : Frames("m"))
                if (f.dir == '>' && f.hex.rfind(head, 0) == 0)
                    for (int index : c.set8 ? std::vector<int>{5, 12, 14} : std::vector<int>{1})
                        sent.push_back(std::stoi(f.hex.substr(14 + 4 * index, 4), nullptr, 16));
            EXPECT_EQ(sent, c.sent);
        } else {
            EXPECT_EQ(sample->runState, ZrASSample_Exception);
            EXPECT_EQ(sample->runCode, c.runCode);
            EXPECT_TRUE(Injections().empty());
            EXPECT_EQ(MethodBlocks(), 0);
            std::string logs;
            for (const auto& file : std::filesystem::directory_iterator(app.Path() + "/log"))
                logs += ReadAll(file.path().string());
            EXPECT_NE(logs.find(c.logged), std::string::npos);
        }
        proxy->Stop();
        set8.reset();
        set4.reset();
        StopSim();
    }
}
