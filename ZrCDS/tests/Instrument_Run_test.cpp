// One injection through the run-state machine on the simulator: every run
// state in order, the messages to the main and queue windows, the audit
// entries, and the chromatogram's points from the detector's run buffer.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "support/InstrumentOnSim.h"
#include "testing/kit/WaitFor.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr double kSpeed = 60;

const char* const kWiring =
    R"("wiring":[{"from":"as.signalA","to":"vq.detector","kind":"start_buffer"}],)"
    R"("compounds":[{"name":"Cl-","rt_min":0.5,"sigma_min":0.02,"tau_min":0.01,"response":0.6}],)"
    R"("samples":{"s":{"Cl-":2.0}})";

std::vector<std::string> TaskTrail(const std::string& taskGuid)
{
    std::vector<std::string> out;
    for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
        if (entry->ClassGuid == taskGuid && entry->Type == 2)
            out.push_back(entry->Content);
    return out;
}

class InstrumentRun : public InstrumentOnSim {
protected:
    void TearDown() override
    {
        if (instrument && seq)
            for (IC_Task* task : seq->GetTasks())
                instrument->StopRun(task, TASK_STOP);
        InstrumentOnSim::TearDown();
        seq.reset();
        ZrTick::SetScale(1);
    }

    // VQ7 and an ASK3 autosampler whose injection starts the detector's run
    // buffer; the instrument is known to the manager (for the trigger).
    void BuildRun()
    {
        Build({{"vq", "VQ7"}, {"as", "ASK3"}}, kWiring, {"--speed", "60"});
        ASSERT_TRUE(ZrTick::SetScale(kSpeed));
        ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
        ASSERT_TRUE(instrument->ConnectDevice(false));
        method = instrument->CreateAnalyseMed();
        method->m_name = "M";
        instrument->AddMed(method);
        seq = std::make_unique<IC_Seq>(nullptr);
        seq->m_name = "S";
        chart = std::make_unique<ZrQueueWindow>();
        std::vector<ZrSubDevice_Detector*> detectors;
        instrument->GetDetectorDevices(detectors);
        ASSERT_FALSE(detectors.empty());
        detector = detectors.front();
        instrument->AddDetectorHwnd(detector, chart->GetHwnd());
    }

    IC_Task* AddTask(int vial, int loops)
    {
        auto* task = new IC_Task(seq.get());
        task->m_name = "T" + std::to_string(seq->GetCount() + 1);
        task->MedGuid = method->m_guid;
        task->MedName = method->m_name;
        task->InjectTime = 1;
        task->LoopCount = loops;
        task->VialNum = vial;
        seq->AddTask(task);
        return task;
    }

    // Messages of the chart window so far.
    std::vector<std::pair<UINT, WPARAM>> ChartMessages()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        while (chart->WaitMessage(m, w, l, 0))
            chartMessages.push_back({m, w});
        return chartMessages;
    }

    ZrMethod_Analyse* method = nullptr;
    std::unique_ptr<IC_Seq> seq;
    std::unique_ptr<ZrQueueWindow> chart;
    ZrSubDevice_Detector* detector = nullptr;
    std::vector<std::pair<UINT, WPARAM>> chartMessages;
};

}

TEST_F(InstrumentRun, OneInjectionPassesEveryStateAndKeepsEveryPoint)
{
    BuildRun();
    IC_Task* task = AddTask(1, 1);
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] {
        ChartMessages();
        return !Posted(WM_SEQ_FINISH).empty();
    }, 120));

    EXPECT_EQ(task->State, TASK_FINISH);
    EXPECT_EQ(task->m_runState, 10);
    EXPECT_EQ(seq->GetState(), IC_Seq::SEQ_FINISHED);
    EXPECT_EQ(Posted(WM_TASK_START).size(), 1u);
    EXPECT_TRUE(Posted(WM_TASK_EXCEPTION).empty());
    EXPECT_GE(Posted(WM_TASK_RECORD_STATE).size(), 8u);

    const std::vector<std::string> expected = {"等待设备空闲", "发送方法", "正在进样", "等待采集",
                                               "开始采集",     "正在采集", "当前针采集完成", "完成"};
    const auto trail = TaskTrail(task->m_guid);
    ASSERT_EQ(trail.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(trail[i].find(expected[i]), std::string::npos) << i << ": " << trail[i];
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

namespace {

struct FailureCase {
    const char* name;
    const char* fault;  // simulator command before the run ("" none)
    int vial;
    int code;
    int taskState;
    bool continues;  // "TaskExecContinue": the next task starts
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailures[] = {
    {"method refused", "fault vq exception=3 fail-write=5082", 1, 14, TASK_EXCEPTION, false},
    {"injection refused", "fault as exception=6 fail-write=1600", 1, 16, TASK_EXCEPTION, false},
    {"leak before the run", "fault vq leak", 1, 22, TASK_EXCEPTION, false},
    {"empty vial", "vial as 9 empty", 9, 17, TASK_EXCEPTION, true},
};

}

class InstrumentRunFailure : public InstrumentRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstrumentRunFailure, IsReportedOnceWithItsCode)
{
    {
        const FailureCase& c = GetParam();
        BuildRun();
        ZrQueueWindow queue;
        instrument->m_hQueueWnd = queue.GetHwnd();
        IC_Task* task = AddTask(c.vial, 1);
        IC_Task* second = AddTask(1, 1);
        if (*c.fault)
            SimOk(c.fault);
        if (c.code == 22) {
            ZrSubDevice* pump = Unit(22);
            ASSERT_TRUE(WaitFor([&] { return pump->GetState()->IsException(); }));
        }
        ASSERT_TRUE(instrument->StartSeq(seq.get()));
        ASSERT_TRUE(WaitFor([&] { return !Posted(WM_TASK_EXCEPTION).empty(); }, 120));
        if (c.continues)
            EXPECT_TRUE(WaitFor([&] { return Posted(WM_TASK_START).size() >= 2; }, 60));
        else
            EXPECT_TRUE(WaitFor([&] { return instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED; }));
        EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{c.code});
        EXPECT_EQ(task->m_runState, c.code);
        EXPECT_EQ(task->State, c.taskState);
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        int queued = 0;
        while (queue.WaitMessage(m, w, l, 0))
            queued += m == WM_TASK_EXCEPTION && l == c.code;
        EXPECT_EQ(queued, 1);
        const auto trail = TaskTrail(task->m_guid);
        ASSERT_FALSE(trail.empty());
        if (!c.continues) {
            EXPECT_EQ(second->State, TASK_WAIT);
            instrument->StopRun(task, TASK_EXCEPTION);
        }
        instrument->StopRun(second, second->State == TASK_RUNNING ? TASK_STOP : second->State);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, InstrumentRunFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return "Code" + std::to_string(info.param.code);
                         });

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
