// One injection through the run-state machine on the simulator: every run
// state in order, the messages to the main and queue windows, the audit
// entries, and the chromatogram's points from the detector's run buffer.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrMedCopy.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "support/InstrumentRunKit.h"
#include "testing/kit/WaitFor.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <set>
#include <thread>

TEST_F(InstrumentRun, OneInjectionPassesEveryStateAndKeepsEveryPoint)
{
    BuildRun();
    IC_Task* task = AddTask(1, 1);
    ASSERT_TRUE(RunSeqToEnd());

    EXPECT_EQ(task->GetState(), TASK_FINISH);
    EXPECT_EQ(task->m_runState, 10);
    // The sequence is marked finished just after its end is posted.
    EXPECT_TRUE(WaitFor([&] { return seq->GetState() == IC_Seq::SEQ_FINISHED; })) << seq->GetState();
    EXPECT_EQ(Posted(WM_TASK_START).size(), 1u);
    EXPECT_TRUE(Posted(WM_TASK_EXCEPTION).empty());
    EXPECT_GE(Posted(WM_TASK_RECORD_STATE).size(), 8u);

    const std::vector<std::string> expected = {"等待设备空闲", "发送方法", "正在进样", "等待采集",
                                               "开始采集",     "正在采集", "当前针采集完成", "完成"};
    const auto trail = TaskTrail(task->m_guid);
    ExpectTrail(trail, expected);
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.front().rfind("S-T1 ", 0), 0u) << trail.front();

    IC_Chromatogram* chrom = instrument->GetRunChrom();
    ASSERT_NE(chrom, nullptr);
    CValueNode* node = chrom->GetDetectorNode();
    ASSERT_NE(node, nullptr);
    std::vector<ZrValueSmart> points;
    ASSERT_TRUE(chrom->CopyNodeValues(node, points));
    // One minute at the method's rate.
    auto* part = dynamic_cast<ZrMethod_Detector*>(method->GetMethod(*detector->GetInterfaceCLSID()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(static_cast<int>(points.size()), 60 * part->GetHZ());

    const auto messages = ChartMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         std::make_pair(WM_DETECTOR_TRIGGER, reinterpret_cast<WPARAM>(instrument.get()))),
              1);
}

// The run-time view reads the running chromatogram on the user-interface
// thread while the run-state thread sets a new one for each injection.
TEST_F(InstrumentRun, TheRunChromatogramIsReadWhileEachInjectionSetsItsOwn)
{
    BuildRun();
    IC_Task* task = AddTask(1, 2);
    std::atomic<bool> stop{false};
    std::set<IC_Chromatogram*> seen;
    size_t copies = 0;
    std::thread reader([&] {
        while (!stop) {
            IC_Chromatogram* chrom = instrument->GetRunChrom();
            if (chrom == nullptr)
                continue;
            seen.insert(chrom);
            std::vector<ZrValueSmart> points;
            if (const CValueNode* node = chrom->GetDetectorNode(); node && chrom->CopyNodeValues(node, points))
                ++copies;
        }
    });
    const bool ended = RunSeqToEnd();
    stop = true;
    reader.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(task->GetState(), TASK_FINISH);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count(instrument->GetRunChrom()), 1u);
    EXPECT_GT(copies, 0u);
}

// The run sends the task's own method copy, as its chromatogram records
// it, even when the instrument's method changed after the task's check.
TEST_F(InstrumentRun, SendsAndRecordsTheTasksMethodCopy)
{
    BuildRun();
    auto* pump = dynamic_cast<ZrMethod_Pump*>(method->GetMethod(*Unit(22)->GetInterfaceCLSID()));
    ASSERT_NE(pump, nullptr);
    pump->pumpFlow = 1.2;
    IC_Task* task = AddTask(1, 1);
    std::wstring message;
    ASSERT_TRUE(task->Check(message)) << QString::fromStdWString(message).toStdString();
    pump->pumpFlow = 0.7;
    const uint64_t since = LastSeq("vq");

    ASSERT_TRUE(RunSeqToEnd());
    EXPECT_EQ(task->GetState(), TASK_FINISH);

    const auto writes = Writes("vq", since);
    EXPECT_NE(std::find(writes.begin(), writes.end(), Write06(5082, 1200)), writes.end());
    EXPECT_EQ(std::find(writes.begin(), writes.end(), Write06(5082, 700)), writes.end());

    IC_Chromatogram* chrom = instrument->GetRunChrom();
    ASSERT_NE(chrom, nullptr);
    ZrMethod_Analyse stored;
    bool found = false;
    ASSERT_TRUE(ZrDBTool::GetInstance().ReadMedCopy(kChromMedTables, chrom->m_guid, stored, found));
    ASSERT_TRUE(found);
    for (ZrMethod_Analyse* recorded : {chrom->GetAnalyseMed(), &stored}) {
        auto* part = dynamic_cast<ZrMethod_Pump*>(recorded->GetMethod(*Unit(22)->GetInterfaceCLSID()));
        ASSERT_NE(part, nullptr);
        EXPECT_DOUBLE_EQ(part->pumpFlow, 1.2);
    }
}

namespace {

// When a case's fault starts.
enum class When {
    BeforeRun,     // before the sequence starts; its unit is seen faulty first
    WhileRunning,  // once the injection is being acquired (run state 8)
};

struct FailureCase {
    const char* name;
    const char* fault;  // simulator command ("" none)
    When when;
    int vial;
    int loops;
    bool autoZero;  // the detector zeroes before the injection
    int code;
    int taskState;
    bool continues;  // "TaskExecContinue": the next task starts
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each code as the simulator produces it. A fault found at the end of the
// last injection fails the task that was just marked finished.
const FailureCase kFailures[] = {
    {"MethodRefused", "fault vq exception=3 fail-write=5082", When::BeforeRun, 1, 1, false, 14, TASK_EXCEPTION, false},
    {"ZeroRefused", "fault vq noanswer fail-write=5021", When::BeforeRun, 1, 1, true, 15, TASK_RUNNING, false},
    {"InjectionRefused", "fault as exception=6 fail-write=1600", When::BeforeRun, 1, 1, false, 16, TASK_EXCEPTION, false},
    {"EmptyVial", "vial as 9 empty", When::BeforeRun, 9, 1, false, 17, TASK_EXCEPTION, true},
    {"Needle", "fault as needle next-inject", When::BeforeRun, 1, 1, false, 19, TASK_EXCEPTION, false},
    {"SamplerSilentAfterInjecting", "fault as noanswer on-write=1600", When::BeforeRun, 1, 1, false, 20, TASK_EXCEPTION, false},
    {"OfflineBeforeRun", "fault vq noanswer", When::BeforeRun, 1, 1, false, 21, TASK_EXCEPTION, false},
    {"OfflineDuringRun", "fault vq noanswer", When::WhileRunning, 1, 1, false, 21, TASK_EXCEPTION, false},
    {"LeakBeforeRun", "fault vq leak", When::BeforeRun, 1, 1, false, 22, TASK_EXCEPTION, false},
    {"SamplerErrorWhileWaiting", "fault as as-error=18101 next-inject", When::BeforeRun, 1, 1, false, 22, TASK_EXCEPTION, false},
    {"LeakDuringRun", "fault vq leak", When::WhileRunning, 1, 1, false, 22, TASK_EXCEPTION, false},
};

}

class InstrumentRunFailure : public InstrumentRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstrumentRunFailure, IsReportedOnceWithItsCode)
{
    const FailureCase& c = GetParam();
    BuildRun();
    ZrQueueWindow queue;
    instrument->m_hQueueWnd = queue.GetHwnd();
    if (c.autoZero)
        for (int i = 0; i < method->GetCount(); ++i)
            if (auto* part = dynamic_cast<ZrMethod_Detector*>(method->GetMethodAt(i))) {
                part->bAutoZero = true;
                part->AutoZeroTime = 1;
            }
    IC_Task* task = AddTask(c.vial, c.loops);
    // A silent device is given up after lost polls on real time, which a
    // loaded machine stretches: thirty minutes of run (half a minute here)
    // leaves time for that before the injection ends.
    if (c.code == 21 && c.when == When::WhileRunning)
        task->InjectTime = 30;
    IC_Task* second = AddTask(1, 1);
    ZrSubDevice* pump = Unit(22);
    if (c.when == When::BeforeRun && *c.fault) {
        SimOk(c.fault);
        if (c.code == 22 && std::string(c.fault).find("leak") != std::string::npos) {
            ASSERT_TRUE(WaitFor([&] { return pump->GetState()->IsException(); }));
        }
        if (c.code == 21) {
            ASSERT_TRUE(WaitFor([&] { return pump->GetState()->GetHWFound() != HWFound_Yes || !pump->IsConnected(); }, 60));
        }
    }
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    if (c.when == When::WhileRunning) {
        ASSERT_TRUE(WaitFor([&] {
            ChartMessages();
            return task->m_runState == 8;
        }, 120)) << task->m_runState;
        SimOk(c.fault);
    }
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        return !Posted(WM_TASK_EXCEPTION).empty();
    }, 120));
    if (c.continues)
        EXPECT_TRUE(WaitFor([&] { return Posted(WM_TASK_START).size() >= 2; }, 60));
    else
        EXPECT_TRUE(WaitFor([&] { return instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED; }));
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{c.code});
    EXPECT_EQ(task->m_runState, c.code);
    EXPECT_EQ(task->GetState(), c.taskState);
    if (!c.continues) {
        EXPECT_EQ(instrument->m_nExceptionCode, c.code);
        EXPECT_EQ(seq->GetState(), IC_Seq::SEQ_EXCEPTION);
    }
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    int queued = 0;
    while (queue.WaitMessage(m, w, l, 0))
        queued += m == WM_TASK_EXCEPTION && l == c.code;
    EXPECT_EQ(queued, 1);
    EXPECT_FALSE(TaskTrail(task->m_guid).empty());
    if (!c.continues) {
        EXPECT_EQ(second->GetState(), TASK_WAIT);
        instrument->StopRun(task, TASK_EXCEPTION);
    }
    instrument->StopRun(second, second->GetState() == TASK_RUNNING ? TASK_STOP : second->GetState());
}

INSTANTIATE_TEST_SUITE_P(Codes, InstrumentRunFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.param.code);
                         });

// A list stored before with a volume the method's loop cannot take: the
// injection fails with its reason in the trail, and the autosampler is
// never asked to inject it.
TEST_F(InstrumentRun, AVolumeTheLoopCannotTakeFailsTheInjectionUnsent)
{
    BuildRun();
    IC_Task* task = AddTask(1, 1);
    task->InjectVol = 30;
    const uint64_t since = LastSeq("as");
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        return !Posted(WM_TASK_EXCEPTION).empty() || !Posted(WM_SEQ_FINISH).empty();
    }, 120));
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{16});
    EXPECT_TRUE(WaitFor([&] { return instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED; }));
    EXPECT_EQ(task->m_runState, 16);
    EXPECT_EQ(task->GetState(), TASK_EXCEPTION);
    ExpectTrail(TaskTrail(task->m_guid), {"等待设备空闲", "发送方法", "进样体积 30 不在 1-25 内", "进样器进样异常"});
    for (const std::string& w : Writes("as", since))
        EXPECT_NE(w.substr(0, 8), "01100640") << "the injection block was sent: " << w;
    instrument->StopRun(task, TASK_EXCEPTION);
}

TEST_F(InstrumentRun, AStrayTriggerWhileIdleStartsNothingAndLeavesTheChart)
{
    BuildRun();
    instrument->Trigger(detector);
    instrument->Trigger();
    EXPECT_TRUE(ChartMessages().empty());
    ZrSubDevice_Detector* taken = nullptr;
    EXPECT_FALSE(instrument->TakeTrigger(taken));
    EXPECT_TRUE(Posted(WM_TASK_START).empty());
}

TEST_F(InstrumentRun, WithoutAChartWindowTheTriggerStillStartsTheRun)
{
    BuildRun({{"vq", "VQ7"}, {"as", "ASK3"}}, kWiring, false);
    IC_Task* task = AddTask(1, 1);
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] { return !Posted(WM_SEQ_FINISH).empty(); }, 120));
    EXPECT_EQ(task->GetState(), TASK_FINISH);
    EXPECT_TRUE(ChartMessages().empty());
}

TEST_F(InstrumentRun, TheLastSequenceWithItsSwitchOnShutsTheInstrumentDown)
{
    BuildRun();
    AddTask(1, 1);
    seq->ShutDown = true;
    const uint64_t since = LastSeq("vq");
    ASSERT_TRUE(RunSeqToEnd());
    // The pump is switched off once the sequence has ended.
    EXPECT_TRUE(WaitFor([&] {
        const auto writes = Writes("vq", since);
        return std::find(writes.begin(), writes.end(), Write06(5501, 0)) != writes.end();
    }, 60));
}

namespace {

struct StoredMethodCase {
    const char* name;
    const char* var;    // the method row changed in the store
    const char* value;
    const char* reason; // in the trail
};

void PrintTo(const StoredMethodCase& c, std::ostream* os)
{
    *os << c.name;
}

const StoredMethodCase kStoredMethods[] = {
    {"ColumnTooHot", "tempCol", "300", "柱温 300 须在0到80℃之间"},
    {"CellBelowZero", "tempDec", "-5", "池温 -5 须在0到80℃之间"},
    {"FlowTooHigh", "pumpFlow", "50", "流速 50 须在0到10mL/min之间"},
    {"CurrentTooHigh", "suppElec", "700", "电流 700 须在0到200mA之间"},
    {"CellBetweenSteps", "tempDec", "35.333", "池温 35.333 须为0.01℃的整数倍"},
};

// A sequence kept in the store, loaded back as after a restart.
class InstrumentRunStoredMethod : public InstrumentRun, public ::testing::WithParamInterface<StoredMethodCase> {
protected:
    ZrProject project;
};

}

// A task's method changed in the store outside the pages, with a set point
// its module cannot take: the run refuses the whole method before its first
// command, the trail names the field, the value and the range, and no unit
// receives any part of it: not the pump's flow sent before the column's
// temperature, not the autosampler's injection.
TEST_P(InstrumentRunStoredMethod, IsRefusedWholeBeforeItsFirstCommand)
{
    const StoredMethodCase& c = GetParam();
    BuildRun();
    project.m_name = "p";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(&project));
    auto* stored = new IC_Seq(&project);
    stored->m_name = "S";
    stored->InstrumentGuid = instrument->m_guid;
    ASSERT_EQ(project.AddSeq(stored), stored);
    auto* task = new IC_Task(stored);
    task->m_name = "T1";
    task->SetMed(method);
    task->InjectTime = 1;
    ASSERT_TRUE(stored->AddTask(task));
    ASSERT_TRUE(db.Exec(std::string("update tb_taskMed set Value = '") + c.value + "' where TaskGuid = '" +
                        task->m_guid + "' and VarName = '" + c.var + "'"));
    seq = std::make_unique<IC_Seq>(&project);
    seq->m_guid = stored->m_guid;
    seq->m_name = "S";
    seq->InstrumentGuid = instrument->m_guid;
    ASSERT_EQ(seq->GetTasks().size(), 1u);
    IC_Task* loaded = seq->GetTasks()[0];
    ASSERT_NE(loaded->GetAnalyseMed(), nullptr);
    const uint64_t vq = LastSeq("vq");
    const uint64_t as = LastSeq("as");

    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        return !Posted(WM_TASK_EXCEPTION).empty() &&
               instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED;
    }, 120));
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{14});
    EXPECT_EQ(loaded->m_runState, 14);
    EXPECT_EQ(loaded->GetState(), TASK_EXCEPTION);
    ExpectTrail(TaskTrail(loaded->m_guid), {"等待设备空闲", c.reason, "方法发送异常"});
    EXPECT_TRUE(Writes("vq", vq).empty()) << ::testing::PrintToString(Writes("vq", vq));
    EXPECT_TRUE(Writes("as", as).empty()) << ::testing::PrintToString(Writes("as", as));
    instrument->StopRun(loaded, TASK_EXCEPTION);
}

INSTANTIATE_TEST_SUITE_P(Values, InstrumentRunStoredMethod, ::testing::ValuesIn(kStoredMethods),
                         [](const ::testing::TestParamInfo<StoredMethodCase>& info) { return info.param.name; });
