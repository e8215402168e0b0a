/*
 * Puts an instrument on the simulator, connects it and drives sample runs through it at raised
 * clock speed. SetUp turns ORVEL_APP_DIR to a temporary folder, and BuildRun must come next, since
 * it fills the method, sequence, chart and detector that the other calls use. AddTask then queues
 * work, and RunSeqToEnd starts the sequence and keeps the chart answering until the end message is
 * posted. The fixture owns the instrument while the manager's list holds a bare pointer to it, so
 * the two have to be kept in step.
 */
#include "InstrumentRunKit.h"

#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "testing/kit/WaitFor.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

const char* const InstrumentRun::kWiring =
    R"("wiring":[{"from":"as.signalA","to":"vq.detector","kind":"start_buffer"}],)"
    R"("compounds":[{"name":"Cl-","rt_min":0.5,"sigma_min":0.02,"tau_min":0.01,"response":0.6}],)"
    R"("samples":{"s":{"Cl-":2.0}})";

void InstrumentRun::SetUp()
{
    ASSERT_TRUE(appDir.isValid());
    // Connections opened later still find the test database's "db.ini".
    ASSERT_TRUE(QFile::copy(QString::fromStdString(db.IniPath()), appDir.filePath("db.ini")));
    // The final 1 replaces a value already set; TearDown puts the database's folder back.
    setenv("ORVEL_APP_DIR", appDir.path().toUtf8().constData(), 1);
}

void InstrumentRun::TearDown()
{
    // Either pointer may be null here: after CloseInstrument, or when BuildRun stopped early.
    if (instrument && seq)
        for (IC_Task* task : seq->GetTasks())
            instrument->StopRun(task, TASK_STOP);
    InstrumentOnSim::TearDown();
    // Released after the stops and the base teardown, so the tasks handed to the instrument
    // outlive both.
    seq.reset();
    ZrTick::SetScale(1);
    setenv("ORVEL_APP_DIR", db.AppDir().c_str(), 1);
}

void InstrumentRun::BuildRun(const std::vector<std::pair<std::string, std::string>>& modules, const std::string& extra,
                             bool withChart)
{
    // This "60" must equal kSpeed, set on the process clock next, or the run's time limits and the
    // simulated hardware would keep different time.
    Build(modules, extra, {"--speed", "60"});
    ASSERT_TRUE(ZrTick::SetScale(kSpeed));
    ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
    ASSERT_TRUE(instrument->ConnectDevice(false));
    // A run started before the first poll found the hardware would fail
    // as offline.
    std::vector<ZrSubDevice*> units;
    instrument->GetSubDeviceProxys(units);
    // A unit without a state counts as found, otherwise it would hold the wait until it timed out.
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(units.begin(), units.end(), [](ZrSubDevice* u) {
            return u->GetState() == nullptr || u->GetState()->GetHWFound() == HWFound_Yes;
        });
    }, 60));
    method = instrument->CreateAnalyseMed();
    method->m_name = "M";
    instrument->AddMed(method);
    seq = std::make_unique<IC_Seq>(nullptr);
    seq->m_name = "S";
    seq->InstrumentGuid = instrument->m_guid;
    chart = std::make_unique<ZrQueueWindow>();
    std::vector<ZrSubDevice_Detector*> detectors;
    instrument->GetDetectorDevices(detectors);
    ASSERT_FALSE(detectors.empty());
    detector = detectors.front();
    // The window exists either way, so ChartMessages can be called without a registered chart too.
    if (withChart)
        instrument->AddDetectorHwnd(detector, chart->GetHwnd());
}

bool InstrumentRun::RunSeqToEnd()
{
    // A refused start returns false at once, without the wait.
    return instrument->StartSeq(seq.get()) && WaitFor([&] {
        ChartMessages();
        return !Posted(WM_SEQ_FINISH).empty();
    }, 120);
}

void InstrumentRun::CloseInstrument()
{
    auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
    // The entry leaves the list before the delete, so the manager is not left with a dangling
    // pointer.
    list.erase(std::remove(list.begin(), list.end(), instrument.get()), list.end());
    instrument.reset();
}

IC_Task* InstrumentRun::AddTask(int vial, int loops)
{
    auto* task = new IC_Task(seq.get());
    // Named before it is added, so the first task of an empty sequence is "T1".
    task->m_name = "T" + std::to_string(seq->GetCount() + 1);
    task->SetMed(method);
    task->InjectTime = 1;
    task->LoopCount = loops;
    task->VialNum = vial;
    seq->AddTask(task);
    return task;
}

std::vector<std::pair<UINT, WPARAM>> InstrumentRun::ChartMessages()
{
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    // A timeout of 0 takes what is already waiting; the list keeps growing over calls, so the
    // result is the whole history.
    while (chart->WaitMessage(m, w, l, 0))
        chartMessages.push_back({m, w});
    return chartMessages;
}

void InstrumentRun::SetRunLimits(int readyMin, int injectStartMin)
{
    const std::string ini = appDir.filePath("setinfo.ini").toStdString();
    ZrTool::SetIniString("Run", "ReadyTimeoutMin", std::to_string(readyMin), ini);
    ZrTool::SetIniString("Run", "InjectStartTimeoutMin", std::to_string(injectStartMin), ini);
}

std::vector<std::string> InstrumentRun::TaskTrail(const std::string& taskGuid)
{
    std::vector<std::string> out;
    for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
        if (entry->ClassGuid == taskGuid && entry->Type == 2)
            out.push_back(entry->Content);
    return out;
}

void InstrumentRun::ExpectTrail(const std::vector<std::string>& trail, const std::vector<std::string>& expected)
{
    // A wrong count returns here, before the loop could index past the end of trail; the calling
    // test itself goes on.
    ASSERT_EQ(trail.size(), expected.size()) << ::testing::PrintToString(trail);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(trail[i].find(expected[i]), std::string::npos) << i << ": " << trail[i];
}
