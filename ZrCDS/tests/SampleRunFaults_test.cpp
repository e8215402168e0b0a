// Faults of the instrument over whole runs: a sequence of three tasks runs
// through the sequence thread on the simulator while one fault strikes one
// task. Each row ends with its code, the task states, the messages to the
// main and queue windows (each fault told once), the next task started or
// not, the audit entries, and within its limit: a run that would hang
// fails its row.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "support/InstrumentRunKit.h"
#include "support/SampleRunKit.h"
#include "testing/kit/WaitFor.h"

#include <algorithm>
#include <ostream>

namespace {

enum class Rig {
    Sampler,        // VQ7 and an ASK3 whose injection starts the detector
    SamplerEluent,  // the same with an external eluent generator, its alert on
    ManualValve,    // a VQ7Plus valve injected by hand, no autosampler
};

// What the simulator must show before the sequence starts.
enum class Seen { Nothing, PumpOffline, PumpFaulty };

struct TaskSpec {
    int vial;
    int loops;
    int minutes;
    bool autoZero;  // its method zeroes the detector first
};

struct FaultRow {
    const char* name;
    Rig rig;
    TaskSpec second;  // the middle task; the first and last are plain
    // The fault is set before the sequence starts (-1), or at the start
    // signal of this task (its first injection).
    int armAt;
    const char* fault;
    Seen seen;
    std::vector<LRESULT> injectAnswers;  // manual-injection questions
    // Limits in "setinfo.ini" (minutes, 0 off): set only where a row ends
    // by them, so that a slow machine ends no other row early.
    int readyMin, injectStartMin;
    int faulted;                         // the task the fault strikes
    int code;  // 0: no failure
    std::vector<int> states;  // task states at the end
    std::vector<std::string> trail;  // the failed task's audit texts
    int acquired;                    // injections that started acquiring
    int limitS;                      // the row's own bound
};

void PrintTo(const FaultRow& r, std::ostream* os)
{
    *os << r.name;
}

constexpr TaskSpec kPlain = {1, 1, 1, false};
constexpr int W = TASK_WAIT, F = TASK_FINISH, E = TASK_EXCEPTION, S = TASK_STOP;

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kToTheWait = {"等待设备空闲", "发送方法", "正在进样", "等待采集"};
// The first of two injections, up to its end.
const std::vector<std::string> kFirstOfTwo = {"等待设备空闲", "发送方法", "正在进样", "等待采集",
                                              "开始采集",     "正在采集", "当前针采集完成", "当前针采集完成"};

// The rows of the fault table, as the simulator makes each code; "faulted"
// is the task the fault strikes.
const FaultRow kRows[] = {
    {"MethodRefusedByThePump", Rig::Sampler, kPlain, 0, "fault vq exception=3 fail-write=5082", Seen::Nothing, {},
     0, 0, 1, 14, {F, E, W}, {"等待设备空闲", "方法发送异常"}, 1, 90},
    {"ZeroUnanswered", Rig::Sampler, {1, 1, 1, true}, -1, "fault vq noanswer fail-write=5021", Seen::Nothing, {},
     0, 0, 1, 15, {F, E, W}, {"等待设备空闲", "发送方法", "归零异常"}, 1, 90},
    {"InjectionRefused", Rig::Sampler, kPlain, 0, "fault as exception=6 fail-write=1600", Seen::Nothing, {}, 0, 0,
     1, 16, {F, E, W}, {"等待设备空闲", "发送方法", "进样器进样异常"}, 1, 90},
    {"EmptyVialGoesOn", Rig::Sampler, {9, 1, 1, false}, -1, "vial as 9 empty", Seen::Nothing, {}, 0, 0, 1, 17,
     {F, E, F}, Join(kToTheWait, {"空瓶"}), 2, 120},
    {"Needle", Rig::Sampler, kPlain, 0, "fault as needle next-inject", Seen::Nothing, {}, 0, 0, 1, 19, {F, E, W},
     Join(kToTheWait, {"顶针"}), 1, 90},
    {"SamplerSilentAfterInjecting", Rig::Sampler, kPlain, 0, "fault as noanswer on-write=1600", Seen::Nothing, {},
     0, 0, 1, 20, {F, E, W}, Join(kToTheWait, {"掉线"}), 1, 90},
    {"OfflineBeforeTheRun", Rig::Sampler, kPlain, -1, "fault vq noanswer", Seen::PumpOffline, {}, 0, 0, 0, 21,
     {E, W, W}, {"掉线"}, 0, 90},
    // Four minutes of run leave the channel time to give up on the silent
    // unit before the first injection ends.
    {"OfflineWhileAcquiring", Rig::Sampler, {1, 2, 4, false}, 1, "fault vq noanswer", Seen::Nothing, {}, 0, 0, 1,
     21, {F, E, W}, Join(kFirstOfTwo, {"掉线"}), 2, 120},
    {"LeakBeforeTheRun", Rig::Sampler, kPlain, -1, "fault vq leak", Seen::PumpFaulty, {}, 0, 0, 0, 22, {E, W, W},
     {"漏液"}, 0, 90},
    {"SamplerErrorWhileWaiting", Rig::Sampler, kPlain, 0, "fault as as-error=18101 next-inject", Seen::Nothing, {},
     0, 0, 1, 22, {F, E, W}, Join(kToTheWait, {"进样器错误"}), 1, 90},
    {"LeakAtTheEndOfTheLastInjection", Rig::Sampler, kPlain, 1, "fault vq leak", Seen::Nothing, {}, 0, 0, 1, 22,
     {F, E, W}, Join(runkit::FinishedTrail(1), {"漏液"}), 2, 90},
    {"EluentOffItsSetPoint", Rig::SamplerEluent, {1, 2, 1, false}, 1, "fault eg eg-mismatch=10", Seen::Nothing, {},
     0, 0, 1, 22, {F, E, W}, Join(kFirstOfTwo, {"淋洗液"}), 2, 90},
    {"NeverReady", Rig::Sampler, kPlain, -1, "fault as never-ready", Seen::Nothing, {}, 1, 0, 0, 22, {E, W, W},
     {"等待设备空闲", "异常"}, 0, 90},
    {"SamplerNeverSignals", Rig::Sampler, kPlain, 0, "fault as drop-signal", Seen::Nothing, {}, 0, 2, 1, 16,
     {F, E, W}, Join(kToTheWait, {"进样器进样异常"}), 1, 90},
    // A refused stop of the detector's run buffer loses nothing: the run
    // ends, every unit with it, and the sequence goes on.
    {"DetectorRefusesToStopItsRun", Rig::Sampler, kPlain, 1, "fault vq exception=4 fail-write=5301 count=1",
     Seen::Nothing, {}, 0, 0, 1, 0, {F, F, F}, runkit::FinishedTrail(1), 3, 90},
    {"ManualInjectionCancelled", Rig::ManualValve, kPlain, -1, "", Seen::Nothing, {1, 0}, 0, 0, 1, 13, {F, S, W},
     {"等待设备空闲"}, 1, 90},
};

class SampleRunFaults : public InstrumentRun, public ::testing::WithParamInterface<FaultRow> {
protected:
    void BuildRig(Rig rig)
    {
        switch (rig) {
        case Rig::Sampler:
            BuildRun();
            break;
        case Rig::SamplerEluent:
            BuildRun({{"vq", "VQ7"}, {"as", "ASK3"}, {"eg", "EluentExt"}});
            break;
        case Rig::ManualValve:
            BuildRun({{"vq", "VQ7Plus"}}, "");
            break;
        }
        if (rig == Rig::SamplerEluent) {
            // The generator starts off: the run's method switches it on.
            for (int i = 0; i < method->GetCount(); ++i)
                if (auto* part = dynamic_cast<ZrMethod_Eluent*>(method->GetMethodAt(i)))
                    part->m_eluentConc = 10;
            StartCmdParam alert, range;
            alert.m_param = "EluentAlert";
            alert.m_value = "1";
            range.m_param = "EluentFanwei";
            range.m_value = "5";
            for (ZrDevice* device : instrument->GetDevices())
                if (device->m_name == "eg")
                    device->SetProtectParams({&alert, &range});
        }
        if (rig == Rig::ManualValve) {
            // Only the injection is asked; no wash question.
            for (int i = 0; i < method->GetCount(); ++i)
                if (auto* valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i)))
                    valve->m_bWash = 0;
        }
    }

    IC_Task* AddSpec(const TaskSpec& spec)
    {
        IC_Task* task = AddTask(spec.vial, spec.loops);
        task->InjectTime = spec.minutes;
        if (spec.autoZero) {
            ZrMethod_Analyse* zeroing = instrument->CreateAnalyseMed();
            zeroing->m_name = "MZ";
            for (int i = 0; i < zeroing->GetCount(); ++i)
                if (auto* part = dynamic_cast<ZrMethod_Detector*>(zeroing->GetMethodAt(i))) {
                    part->bAutoZero = true;
                    part->AutoZeroTime = 1;
                }
            instrument->AddMed(zeroing);
            task->SetMed(zeroing);
        }
        return task;
    }

    bool SeenBySystem(Seen seen)
    {
        ZrSubDevice* pump = Unit(22);
        switch (seen) {
        case Seen::PumpOffline:
            return WaitFor([&] { return pump->GetState()->GetHWFound() != HWFound_Yes || !pump->IsConnected(); }, 60);
        case Seen::PumpFaulty:
            return WaitFor([&] { return pump->GetState()->IsException(); });
        case Seen::Nothing:
            break;
        }
        return true;
    }

    // A valve injected by hand has no injection state of its own.
    static std::vector<std::string> FinishedTrail(Rig rig, int injections)
    {
        std::vector<std::string> out = runkit::FinishedTrail(injections);
        if (rig == Rig::ManualValve)
            out.erase(std::remove(out.begin(), out.end(), std::string("正在进样")), out.end());
        return out;
    }

    bool armed = false;  // the row's fault is set

    // Why the instrument is not ready, unit by unit.
    std::string Readiness()
    {
        std::string out;
        std::vector<ZrSubDevice*> units;
        instrument->GetSubDevices(units);
        for (ZrSubDevice* u : units)
            if (ZrSubDeviceState* st = u->GetState(); st && !st->CanRun())
                out += " " + u->m_name + "(ready " + std::to_string(st->IsReady()) + ", running " +
                       std::to_string(st->IsAnyRun()) + ", found " + std::to_string(st->GetHWFound()) + ")";
        return out;
    }

    static std::string States(const std::vector<IC_Task*>& tasks)
    {
        std::string out;
        for (IC_Task* t : tasks)
            out += t->m_name + ":" + std::to_string(t->GetState()) + "/" + std::to_string(t->m_runState) + " ";
        return out;
    }
};

}  // namespace

TEST_P(SampleRunFaults, EndsWithItsCodeAndGoesOnOnlyWhereItShould)
{
    const FaultRow& r = GetParam();
    SetRunLimits(r.readyMin, r.injectStartMin);
    BuildRig(r.rig);
    ASSERT_FALSE(HasFatalFailure());
    ZrQueueWindow queue;
    instrument->m_hQueueWnd = queue.GetHwnd();
    runkit::WindowLog frame(*mainWnd);
    frame.SetAction(runkit::MainFrameActions(instrument.get(), r.injectAnswers));
    runkit::WindowLog queued(queue);
    const std::vector<IC_Task*> tasks = {AddSpec(kPlain), AddSpec(r.second), AddSpec(kPlain)};
    if (r.armAt < 0 && *r.fault) {
        SimOk(r.fault);
        ASSERT_TRUE(SeenBySystem(r.seen));
    }

    // The fault of a later step is set at a task's start signal: the
    // signal waits for the chart's answer, and that task has injected.
    armed = r.armAt < 0;
    chart->SetHandler([this, &r, tasks](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DETECTOR_TRIGGER && !armed && tasks[r.armAt]->GetState() == TASK_RUNNING) {
            SimOk(r.fault);
            armed = true;
        }
        return 0;
    });
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    const bool ended = WaitFor([&] {
        frame.Pump();
        queued.Pump();
        ChartMessages();
        if (!frame.WParams(WM_SEQ_FINISH).empty())
            return true;
        const std::vector<LPARAM> codes = frame.LParams(WM_TASK_EXCEPTION);
        if (codes.empty() || codes.back() == 17 ||
            std::any_of(tasks.begin(), tasks.end(), [](IC_Task* t) { return t->GetState() == TASK_RUNNING; }))
            return false;
        // The failing pass is over: it leaves the run failed, unless the
        // run was stopped (after that pass) or the question cancelled.
        const int context = instrument->GetStateContext()->GetCode();
        return context == ZrStateContext::CODE_FAILED ||
               (context == ZrStateContext::CODE_FINISHED &&
                (codes.back() == 13 || !frame.WParams(WM_SEQ_STOP).empty()));
    }, r.limitS);
    ASSERT_TRUE(ended) << "no end within " << r.limitS << " s: " << States(tasks) << (armed ? "" : " (not armed)")
                       << "; not ready:" << Readiness();

    // A fault found at the end of an injection rests the run before its
    // report is written.
    WaitFor([&] { return TaskTrail(tasks[r.faulted]->m_guid).size() >= r.trail.size(); }, 10);

    // The instrument goes as at the program's end: what its threads were
    // about to start shows now.
    frame.Pump();
    frame.SetAction({});
    const auto triggers = ChartMessages();
    chart->SetHandler({});
    CloseInstrument();
    frame.Pump();
    queued.Pump();

    SCOPED_TRACE(States(tasks));
    const std::vector<LPARAM> failures = r.code ? std::vector<LPARAM>{r.code} : std::vector<LPARAM>{};
    EXPECT_EQ(frame.LParams(WM_TASK_EXCEPTION), failures);
    EXPECT_EQ(queued.LParams(WM_TASK_EXCEPTION), failures);
    EXPECT_EQ(tasks[r.faulted]->m_runState, r.code ? r.code : 10);
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(tasks[i]->GetState(), r.states[i]) << tasks[i]->m_name;

    // Every task that ran was started once, in order, and told to both
    // windows; the sequence finished only when nothing stopped it.
    std::vector<WPARAM> started;
    for (size_t i = 0; i < tasks.size(); ++i)
        if (r.states[i] != W)
            started.push_back(reinterpret_cast<WPARAM>(tasks[i]));
    EXPECT_EQ(frame.WParams(WM_TASK_START), started);
    EXPECT_EQ(queued.WParams(WM_TASK_START),
              std::vector<WPARAM>(started.size(), reinterpret_cast<WPARAM>(seq.get())));
    const bool goesOn = r.states.back() != W;
    EXPECT_EQ(frame.WParams(WM_SEQ_FINISH).size(), goesOn ? 1u : 0u);
    EXPECT_EQ(queued.WParams(WM_SEQ_FINISH).size(), goesOn ? 1u : 0u);
    // The frame's stop ends a run still running as stopped (told to both
    // windows); a run that already rests keeps its failure.
    const size_t stops = frame.WParams(WM_SEQ_STOP).size();
    EXPECT_EQ(queued.WParams(WM_SEQ_STOP).size(), stops);
    if (goesOn)
        EXPECT_EQ(seq->GetState(), IC_Seq::SEQ_FINISHED);
    else
        EXPECT_EQ(seq->GetState(), stops == 1 ? IC_Seq::SEQ_STOPPED : IC_Seq::SEQ_EXCEPTION) << stops;
    EXPECT_EQ(std::count_if(triggers.begin(), triggers.end(),
                            [](const auto& m) { return m.first == WM_DETECTOR_TRIGGER; }),
              r.acquired);

    // The audit trail: whole for the tasks that finished, up to the fault
    // (told once) for the failed one, nothing for those never started.
    for (size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(tasks[i]->m_name);
        const auto trail = TaskTrail(tasks[i]->m_guid);
        if (static_cast<int>(i) == r.faulted)
            ExpectTrail(trail, r.trail);
        else if (r.states[i] == F)
            ExpectTrail(trail, FinishedTrail(r.rig, tasks[i]->LoopCount));
        else
            EXPECT_TRUE(trail.empty()) << ::testing::PrintToString(trail);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SampleRunFaults, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.param.code);
                         });
