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
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "support/InstrumentOnSim.h"
#include "testing/kit/WaitFor.h"

#include <algorithm>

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
