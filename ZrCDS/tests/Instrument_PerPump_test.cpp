// A VQ7Plus valve in manual mode on the simulator: the main window's
// stand-in answers the injection and wash questions, the per-pump injects
// and washes, and the run states follow in order; a cancelled question is
// reported once and stopped once.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "support/InstrumentRunKit.h"
#include "testing/kit/WaitFor.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

struct PerPumpCase {
    const char* name;
    int sampleType;
    int loops;
    int washFlag;
    LRESULT injectAnswer;
    LRESULT washAnswer;
    const char* fault;  // simulator command before the run ("" none)
    std::vector<WPARAM> asks;  // WM_MANUAL_INJECT questions in order
    int injectCommands;         // per-pump injections asked for
    int washes;
    int code;       // final run-state code
    int taskState;  // final task state
    std::vector<std::string> trail;
};

void PrintTo(const PerPumpCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<std::string> kOneInjection = {"等待设备空闲", "发送方法", "等待采集", "开始采集", "正在采集",
                                                "当前针采集完成"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const PerPumpCase kCases[] = {
    {"TwoInjectionsOneQuestionEachWay", 0, 2, 1, 1, 1, "", {0, 1}, 2, 1, 10, TASK_FINISH,
     Join(Join(kOneInjection, {"当前针采集完成"}), Join(kOneInjection, {"完成"}))},
    {"WashRefused", 0, 1, 1, 1, 0, "", {0, 1}, 1, 0, 10, TASK_FINISH, Join(kOneInjection, {"完成"})},
    {"NoWashFlag", 0, 1, 0, 1, 1, "", {0}, 1, 0, 10, TASK_FINISH, Join(kOneInjection, {"完成"})},
    {"InjectionCancelled", 0, 1, 1, 0, 1, "", {0}, 0, 0, 13, TASK_STOP, {"等待设备空闲"}},
    {"PerPumpRefuses", 0, 1, 1, 1, 1, "fault vq exception=3 fail-write=5506", {0}, 1, 0, 16, TASK_EXCEPTION,
     {"等待设备空闲", "发送方法", "进样器进样异常"}},
    {"BaselineTakesTheStandardPath", 2, 1, 1, 1, 1, "", {}, 0, 0, 10, TASK_FINISH,
     {"等待设备空闲", "发送方法", "开始采集", "正在采集", "当前针采集完成", "完成"}},
};

class InstrumentPerPump : public InstrumentRun, public ::testing::WithParamInterface<PerPumpCase> {};

}

TEST_P(InstrumentPerPump, FollowsTheAnswersOfTheMainWindow)
{
    const PerPumpCase& c = GetParam();
    BuildRun({{"vq", "VQ7Plus"}}, "");
    ZrQueueWindow queue;
    instrument->m_hQueueWnd = queue.GetHwnd();
    std::vector<WPARAM> asks;
    std::vector<LPARAM> perPumps;
    mainWnd->SetHandler([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_MANUAL_INJECT)
            return 0;
        asks.push_back(w);
        perPumps.push_back(l);
        return w == 0 ? c.injectAnswer : c.washAnswer;
    });
    ZrMethod_Valve6VQ7Plus* valve = nullptr;
    for (int i = 0; i < method->GetCount() && !valve; ++i)
        valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i));
    ASSERT_NE(valve, nullptr);
    // No autosampler: the method injects by hand.
    EXPECT_EQ(valve->m_bManual, 1);
    valve->m_bWash = c.washFlag;
    IC_Task* task = AddTask(1, c.loops);
    task->SampleType = c.sampleType;
    if (*c.fault)
        SimOk(c.fault);
    const uint64_t since = LastSeq("vq");

    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        if (c.code == 10)
            return !Posted(WM_SEQ_FINISH).empty();
        if (c.code == 13)
            return task->GetState() == TASK_STOP;
        return !Posted(WM_TASK_EXCEPTION).empty() &&
               instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED;
    }, 120));

    EXPECT_EQ(asks, c.asks);
    for (LPARAM l : perPumps)
        EXPECT_NE(l, 0);
    EXPECT_EQ(task->m_runState, c.code);
    EXPECT_EQ(task->GetState(), c.taskState);
    ExpectTrail(TaskTrail(task->m_guid), c.trail);

    // The per-pump starts once per injection (mode 1) and once for the wash
    // (mode 3).
    const auto writes = Writes("vq", since);
    const auto count = [&](int reg, int value) {
        return static_cast<int>(std::count(writes.begin(), writes.end(), Write06(reg, value)));
    };
    EXPECT_EQ(count(5507, 1), c.injectCommands);
    EXPECT_EQ(count(5507, 3), c.washes);

    // Each failure reaches each window once.
    std::vector<LPARAM> failures;
    if (c.code != 10)
        failures.push_back(c.code);
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), failures);
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    std::vector<LPARAM> queued;
    while (queue.WaitMessage(m, w, l, 0))
        if (m == WM_TASK_EXCEPTION)
            queued.push_back(l);
    EXPECT_EQ(queued, failures);
    // Every acquired injection was started by the valve's contact once.
    const auto messages = ChartMessages();
    const int acquired = c.code != 10 ? 0 : c.sampleType == 2 ? 1 : c.loops;
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& p) { return p.first == WM_DETECTOR_TRIGGER; }),
              acquired);
}

INSTANTIATE_TEST_SUITE_P(Valve, InstrumentPerPump, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PerPumpCase>& info) { return info.param.name; });

namespace {

struct VolumeCase {
    const char* name;
    double flow;          // the method's per-pump flow
    int vol;
    const char* reason;   // null: the volume is loaded
    int code;             // the run's failure: 14 the method, 16 the injection
};

void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

// At 0.05 mL/min the per-pump loads 5 µL every 6 s, and register 5087
// holds the seconds of at most 54610 µL loaded exactly.
const VolumeCase kVolumes[] = {
    {"LoadingTimePastItsRegister", 0.05, 60000, "进样体积 60000 不在 1-54610 内", 16},
    {"NoVolume", 0.05, 0, "进样体积 0 不在 1-54610 内", 16},
    {"NoWholeLoadingTime", 0.05, 7, "进样体积 7 不能由蠕动泵以 0.05mL/min 整秒装载", 16},
    {"AFlowBetweenTwoSteps", 0.07, 100, "蠕动泵流速 0.07 须为0.05mL/min的整数倍", 14},
    {"TheLongestLoadingTime", 0.05, 54610, nullptr, 0},
};

class InstrumentPerPumpVolume : public InstrumentRun, public ::testing::WithParamInterface<VolumeCase> {};

}

// A list stored before whose volume the per-pump cannot load exactly at
// the flow of the method, or a method whose flow lies between two steps of
// the per-pump's register: the run fails with its reason in the trail and
// nothing reaches the per-pump, so no other volume is ever loaded and
// quantified as the task's. The largest volume it loads exactly is sent
// whole: 65532 s.
TEST_P(InstrumentPerPumpVolume, FailsTheInjectionBeforeThePerPumpGetsAWord)
{
    const VolumeCase& c = GetParam();
    BuildRun({{"vq", "VQ7Plus"}}, "");
    mainWnd->SetHandler([](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_MANUAL_INJECT ? 1 : 0; });
    ZrMethod_Valve6VQ7Plus* valve = nullptr;
    for (int i = 0; i < method->GetCount() && !valve; ++i)
        valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i));
    ASSERT_NE(valve, nullptr);
    valve->m_perPumpFlow = c.flow;
    IC_Task* task = AddTask(1, 1);
    task->InjectVol = c.vol;
    const uint64_t since = LastSeq("vq");

    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    if (!c.reason) {
        const std::string longest = Write06(5087, 65532);
        EXPECT_TRUE(WaitFor([&] {
            ChartMessages();
            Posted(WM_TASK_EXCEPTION);   // answers the injection question
            const auto writes = Writes("vq", since);
            // Then waiting for the loaded sample's start.
            return std::find(writes.begin(), writes.end(), longest) != writes.end() && task->m_runState == 6;
        }, 120)) << task->m_runState;
        EXPECT_TRUE(Posted(WM_TASK_EXCEPTION).empty());
        instrument->StopRun(task, TASK_STOP);
        return;
    }
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        return !Posted(WM_TASK_EXCEPTION).empty() &&
               instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED;
    }, 120));

    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{c.code});
    EXPECT_EQ(task->m_runState, c.code);
    EXPECT_EQ(task->GetState(), TASK_EXCEPTION);
    if (c.code == 14)
        ExpectTrail(TaskTrail(task->m_guid), {"等待设备空闲", c.reason, "方法发送异常"});
    else
        ExpectTrail(TaskTrail(task->m_guid), {"等待设备空闲", "发送方法", c.reason, "进样器进样异常"});
    std::vector<int> written;
    for (const std::string& w : Writes("vq", since))
        written.push_back(std::stoi(w.substr(4, 4), nullptr, 16));
    for (int reg : {5502, 5507, 5086, 5087, 5506})
        EXPECT_EQ(std::count(written.begin(), written.end(), reg), 0) << reg;
}

INSTANTIATE_TEST_SUITE_P(Valve, InstrumentPerPumpVolume, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });
