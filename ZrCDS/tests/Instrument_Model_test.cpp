// What an instrument answers without a run: the task checks against its
// methods and units, deleting a method the running task uses, the
// sequence texts that name its autosampler's vials, the detector rules of
// a method, and the values it hands its devices.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "support/ModelDevice.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Fixture for an instrument with one method and one sequence. Messages to the main window land in
// a queue the test can read, and message boxes are recorded instead of shown.
class InstrumentModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // Without the hook a box would wait for a user. Each text is noted and answered with IDOK;
        // TearDown puts the previous hook back because this one refers to the fixture.
        m_prevHook = ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        ZrSetMessageBoxHook(m_prevHook);
        Reset();
    }
    // Forgets the instrument and its sequence.
    void Reset()
    {
        // The pointer leaves the manager's list first, then the sequence goes, then the instrument
        // it was set up on. A second call finds both pointers null and does nothing, so tests may
        // call Reset before TearDown does.
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        list.erase(std::remove(list.begin(), list.end(), instrument.get()), list.end());
        seq.reset();
        instrument.reset();
    }

    // An instrument of the given models known to the manager, its method
    // "M" and a sequence on it.
    void Build(const std::vector<const char*>& models)
    {
        instrument = std::make_unique<ZrInstrument>();
        instrument->m_name = "I";
        // Gives the instrument the queue window as its main window, so that Delivered sees what it
        // sends.
        instrument->Init(mainWnd.GetHwnd());
        for (const char* model : models)
            instrument->AddDevice(MakeDevice(model));
        ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
        method = instrument->CreateAnalyseMed();
        method->m_name = "M";
        instrument->AddMed(method);
        seq = std::make_unique<IC_Seq>(nullptr);
        seq->m_name = "S";
        // The sequence finds its instrument by GUID through the manager, which is why Build
        // registers the instrument there.
        seq->InstrumentGuid = instrument->m_guid;
    }

    IC_Task* AddTask()
    {
        auto* task = new IC_Task(seq.get());
        task->m_name = "T";
        // The task works with its own copy of the method: later changes to the instrument's method
        // do not reach it, and the task check relies on that difference.
        task->SetMed(method);
        seq->AddTask(task);
        return task;
    }

    // Messages delivered to the main window so far.
    std::vector<UINT> Delivered()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        // A wait of zero takes what is already queued and returns. The messages add up over calls,
        // so a test that counts per round clears delivered itself.
        while (mainWnd.WaitMessage(m, w, l, 0))
            delivered.push_back(m);
        return delivered;
    }

    TestDatabase db;
    ZrQueueWindow mainWnd;
    std::unique_ptr<ZrInstrument> instrument;
    // Belongs to the instrument and is valid until the next Reset or a successful DelMed.
    ZrMethod_Analyse* method = nullptr;
    std::unique_ptr<IC_Seq> seq;
    std::vector<std::string> boxes;
    std::vector<UINT> delivered;

private:
    ZrMessageBoxHook m_prevHook;
};

ZrMethod_AS* ASPartOf(ZrMethod_Analyse* method)
{
    // Returns the first autosampler part, or null when the method has none.
    for (int i = 0; i < method->GetCount(); ++i)
        if (auto* part = dynamic_cast<ZrMethod_AS*>(method->GetMethodAt(i)))
            return part;
    return nullptr;
}

// The change is applied after the task was created, so each case describes what happened between
// choosing the method and checking the task.
struct CheckCase {
    const char* name;
    std::function<void(ZrInstrument*, ZrMethod_Analyse*, IC_Seq*, IC_Task*)> change;
    const wchar_t* message;  // nullptr: the check passes
};

}

TEST_F(InstrumentModel, TaskChecksLookAtTheInstrumentsMethodsAndUnits)
{
    // An unknown instrument passes the check, since there is nothing to compare with. The other
    // changes each give their own message.
    const CheckCase cases[] = {
        {"as chosen", [](ZrInstrument*, ZrMethod_Analyse*, IC_Seq*, IC_Task*) {}, nullptr},
        {"instrument unknown", [](ZrInstrument*, ZrMethod_Analyse*, IC_Seq* s, IC_Task*) { s->InstrumentGuid = "none"; },
         nullptr},
        {"method gone", [](ZrInstrument*, ZrMethod_Analyse*, IC_Seq*, IC_Task* t) { t->MedGuid = "gone"; },
         L"方法不存在, 请重新选择方法"},
        {"unit removed from the method",
         [](ZrInstrument*, ZrMethod_Analyse* m, IC_Seq*, IC_Task*) { m->DelMed(m->GetModuleSubDeviceGuid(0)); },
         L"设备变更，方法不匹配，请修改方法"},
        {"method changed since",
         [](ZrInstrument*, ZrMethod_Analyse* m, IC_Seq*, IC_Task*) { m->GetMethodAt(0)->bUse = !m->GetMethodAt(0)->bUse; },
         L"方法变更，请重新选择"},
        {"more than the loop",
         [](ZrInstrument*, ZrMethod_Analyse* m, IC_Seq*, IC_Task* t) {
             // Both the method and the task's copy get the loop volume 20, so they still agree; a
             // difference would give the message of the case above. The injection of 25 is then
             // more than the loop holds.
             ASPartOf(m)->ringVol = 20;
             ASPartOf(t->GetAnalyseMed())->ringVol = 20;
             t->InjectVol = 25;
         },
         L"进样体积不能大于定量环体积"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the changes damage the method, the sequence or the
        // task.
        Build({"VQ7", "ASK3"});
        IC_Task* task = AddTask();
        ASSERT_NE(ASPartOf(task->GetAnalyseMed()), nullptr);
        c.change(instrument.get(), method, seq.get(), task);
        std::wstring message;
        EXPECT_EQ(task->Check(message), c.message == nullptr);
        EXPECT_EQ(message, c.message ? c.message : L"");
        // The check also sets the state: a passed task waits, a failed one is marked.
        EXPECT_EQ(task->State, c.message ? TASK_CHECK_FAILED : TASK_WAIT);
        Reset();
    }
}

TEST_F(InstrumentModel, AMethodTheRunningTaskUsesIsNotDeleted)
{
    Build({"VQ7"});
    // The manager gets the queue window too, so that the message about the deleted method can be
    // counted below.
    ZrInstrumentMgr::GetInstance()->Init(mainWnd.GetHwnd());
    IC_Task* task = AddTask();
    task->State = TASK_RUNNING;
    seq->SetCurTask(task);
    // The deletion is refused when the sequence being run has a current task in the running state
    // that uses this method.
    instrument->SetRunSeq(seq.get());
    EXPECT_FALSE(instrument->DelMed(method));
    EXPECT_EQ(boxes, std::vector<std::string>{"当前运行序列正在使用该方法，不能删除"});
    EXPECT_EQ(instrument->GetMeds().size(), 1u);

    // The task stays the current one of the run sequence; its state alone now allows the deletion.
    task->State = TASK_FINISH;
    EXPECT_TRUE(instrument->DelMed(method));
    EXPECT_TRUE(instrument->GetMeds().empty());
    const auto messages = Delivered();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_METHOD_DELETE), 1);
    // Still the one box from the refusal: the successful deletion shows none.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(InstrumentModel, SequenceTextsNameTheVialsOfTheAutosampler)
{
    for (bool withSampler : {false, true}) {
        SCOPED_TRACE(withSampler);
        Build(withSampler ? std::vector<const char*>{"VQ7", "ASK3"} : std::vector<const char*>{"VQ7"});
        IC_Task* task = AddTask();
        task->VialNum = 5;
        task->CurIndex = 2;
        task->LoopCount = 3;
        // Seconds: 125 is 2 times 60 plus 5, shown as 02:05.
        task->m_remaining = 125;
        seq->SetCurTask(task);
        std::wstring sample, time;
        ASSERT_TRUE(seq->GetRunInfo(sample, time));
        EXPECT_EQ(time, L"02:05");
        if (withSampler) {
            ZrSubDevice_AS* as = instrument->GetSubDeviceAS();
            std::wstring vial;
            // The expected text comes from the autosampler itself, so the test does not fix how
            // vial 5 is written. Without a sampler the plain number is used: "5(2/3)" for run 2 of
            // 3.
            ASSERT_TRUE(as->GetVialString(task->ASPart(as), 5, vial));
            EXPECT_EQ(sample, vial + L"(2/3)");
            EXPECT_EQ(task->GetSampleNoStr(), as->GetVialCString(task->ASPart(as), 5));
        } else {
            EXPECT_EQ(sample, L"5(2/3)");
            EXPECT_EQ(task->GetSampleNoStr(), "5");
        }
        // A rename tells the instrument's main window.
        seq->SetName(L"S2");
        const auto messages = Delivered();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_SEQ_RENAME), 1);
        // Otherwise the rename of the first round would be counted again in the second.
        delivered.clear();
        Reset();
    }
}

TEST_F(InstrumentModel, AMethodMayBeSavedWithExactlyOneDetectorInUse)
{
    // VQ7 and a UV detector: two detector parts.
    Build({"VQ7", "ZRUV6"});
    std::vector<ZrMethod*> detectors;
    for (int i = 0; i < method->GetCount(); ++i)
        if (dynamic_cast<ZrMethod_Detector*>(method->GetMethodAt(i)))
            detectors.push_back(method->GetMethodAt(i));
    ASSERT_EQ(detectors.size(), 2u);
    struct Case {
        bool first, second;
        const wchar_t* message;
    } cases[] = {
        {true, false, nullptr},
        {false, true, nullptr},
        {false, false, L"检测器不能被禁用"},
        {true, true, L"只能启用1个检测器"},
    };
    for (const Case& c : cases) {
        // The flags are set on the parts directly, so the rule is tested without any page. One in
        // use passes; none and two are refused with different messages.
        detectors[0]->bUse = c.first;
        detectors[1]->bUse = c.second;
        std::wstring message;
        EXPECT_EQ(method->CheckDetectors(message), c.message == nullptr) << c.first << c.second;
        EXPECT_EQ(message, c.message ? c.message : L"");
    }
}

TEST_F(InstrumentModel, DevicesTakeTheDigitalOutputAndProtectionAndTheChartHasDefaults)
{
    Build({"VQ7", "ASK3"});
    instrument->SetDigitOut(1);
    instrument->SetCheckProtect(true);
    for (ZrDevice* device : instrument->GetDevices()) {
        EXPECT_EQ(device->GetDigitOut(), 1);
        EXPECT_TRUE(device->IsMaintenance());
    }
    EXPECT_TRUE(instrument->IsCheckProtect());
    // Without a run: the first detector's own rate.
    EXPECT_EQ(instrument->GetRadio(), instrument->GetHz() * 60);
    EXPECT_EQ(instrument->GetYShowRadio(), 1);
    int number = -7;
    std::wstring unit;
    EXPECT_TRUE(instrument->GetUnit(number, unit));
    EXPECT_FALSE(unit.empty());
    Reset();

    Build({});
    EXPECT_EQ(instrument->GetHz(), 5);
    EXPECT_EQ(instrument->GetRadio(), 300);
    EXPECT_FALSE(instrument->GetUnit(number, unit));
}

TEST_F(InstrumentModel, ChromatogramShowsByItsDetectorPartsDisplayFactor)
{
    Build({"VQ7", "ASK3"});
    IC_Chromatogram chrom;
    EXPECT_EQ(chrom.GetYShowRadio(), 1);   // no method copy
    // A separate copy, so changing the factor does not touch the instrument's method.
    auto* copy = new ZrMethod_Analyse;
    copy->CopyFrom(method);
    chrom.SetAnalyseMed(copy);
    GUID clsid{};
    ZrMethod_Detector* part = copy->GetDetectorMed(clsid);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(chrom.GetYShowRadio(), 1);
    // Set after the copy was handed over: the chromatogram must read the factor from the part at
    // each call rather than keep the earlier 1.
    part->YShowRadio = 1000;
    EXPECT_EQ(chrom.GetYShowRadio(), 1000);
}
