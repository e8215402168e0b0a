// Autosamplers on the simulator: one start event per injection with its
// channel, the ASK4 lock handed between sequences, faults as the run
// control and the programs see them, the programs' connect check and
// commands.
#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "support/FamilyOnSim.h"
#include "testing/kit/WaitFor.h"

#include <mutex>

namespace {
// Collects start events from the dispatcher's single shared instance for as long as the object
// lives. A test makes its log after Open and before the first injection, so the vectors hold the
// events of those injections in order, and entry i of channels belongs with entry i of units.
class TriggerLog {
public:
    TriggerLog()
    {
        m_listener.m_callback = [this](ZrEvent* e) {
            auto* event = static_cast<IC_Event_TriggerAS*>(e);
            std::lock_guard<std::mutex> guard(m_lock);
            channels.push_back(event->m_value);
            units.push_back(event->m_autosampler);
        };
        ZrEventDispatcher::GetInstance().AddEventListener(&m_listener);
    }
    // The dispatcher was given the address of a member. The destructor body runs before the
    // members go, so the listener is taken off the list while it still exists.
    ~TriggerLog() { ZrEventDispatcher::GetInstance().EraseEventListener(&m_listener); }
    std::vector<int> channels;
    std::vector<ZrSubDevice*> units;

private:
    std::mutex m_lock;
    IC_EventListenerTriggerAS m_listener;
};

class FamilyAutosampler : public FamilyOnSim {
public:
    void Open(const std::string& model, const std::string& moduleJson = "")
    {
        Build(model, Transport::Tcp, moduleJson);
        as = Unit<ZrFamilyUnit_AS>(ZrUnitKind::AS);
        ASSERT_NE(as, nullptr);
        ASSERT_TRUE(as->OpenCommunication());
    }
    // Run control's calls for one injection.
    bool Inject(int vial, int channel, int missVialOp = 0)
    {
        // Written on every call, so an earlier stop setting does not carry over: an Inject without
        // the argument goes back to 0, skip.
        as->GetMethod()->missVialOp = missVialOp;
        as->AddRow(vial, 1, 1, 25.0, 1, channel);
        // True does not mean that the vial was injected: the fault and silence tests below also
        // get true here and learn of the failure from later polls.
        return as->PerformInjection();
    }
    // Simulated seconds, then one poll of the unit.
    void Advance(double seconds)
    {
        SimOk("advance " + std::to_string(seconds));
        // A whole step gets a single poll at its end, so what happens in between is noticed only
        // then. Tests that must observe a middle state split the time, as 10, 10 and 30 instead of
        // 50.
        as->Pool();
    }
    ZrFamilyException_AS* Exception() { return dynamic_cast<ZrFamilyException_AS*>(device->GetException()); }
    ZrFamilyState_AS* State() { return dynamic_cast<ZrFamilyState_AS*>(as->ZrSubDevice::GetState()); }

    ZrFamilyUnit_AS* as = nullptr;
};
}

TEST_F(FamilyAutosampler, OneInjectionRaisesOneStartEventWithItsChannel)
{
    const struct {
        const char* model;
        int channel;
    } cases[] = {{"ASK1", 1}, {"ASK3", 1}, {"ASK8", 2}, {"ASSpark", 1}, {"ASK4", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        TriggerLog log;
        ASSERT_TRUE(as->GetState()->CanRun());
        ASSERT_TRUE(Inject(12, c.channel));
        // At 10 s the unit is busy and has raised nothing yet; the event must come with the poll
        // at 20 s or the one at 50 s. Comparing with a one-element list also catches a second
        // event from the later poll.
        Advance(10);
        EXPECT_TRUE(log.channels.empty());
        EXPECT_FALSE(as->GetState()->IsReady());
        Advance(10);
        Advance(30);
        EXPECT_EQ(log.channels, std::vector<int>{c.channel});
        ASSERT_EQ(log.units.size(), 1u);
        EXPECT_EQ(log.units[0], as);
        EXPECT_TRUE(as->GetState()->CanRun());
        // Each model gets its own simulator, so the device is stopped and destroyed before the
        // simulator it talks to, and the next Open starts anew.
        device->StopDevice();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyAutosampler, Ask4SequencesOnAAndBTakeTurns)
{
    Open("ASK4");
    auto* ask4 = dynamic_cast<ZrSubDevice_ASK4*>(as);
    ASSERT_NE(ask4, nullptr);
    TriggerLog log;
    for (int round = 0; round < 2; ++round) {
        for (int channel : {1, 2}) {
            SCOPED_TRACE(channel);
            const int other = 3 - channel;
            // A true answer also takes the lock for this channel. The refused calls for the other
            // one must leave it where it is, until the owner is 0 again 51 s after the injection.
            ASSERT_TRUE(ask4->BeforeCanRun(channel));
            ASSERT_TRUE(Inject(3, channel));
            Advance(1);
            // The other sequence waits while this one injects.
            EXPECT_FALSE(ask4->BeforeCanRun(other));
            Advance(20);
            EXPECT_FALSE(ask4->BeforeCanRun(other));
            Advance(30);
            EXPECT_EQ(ask4->GetState()->GetLockOwner(), 0);
        }
    }
    EXPECT_EQ(log.channels, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(FamilyAutosampler, Ask4SequenceABHoldsTheLockLikeAAndB)
{
    Open("ASK4");
    auto* ask4 = dynamic_cast<ZrSubDevice_ASK4*>(as);
    ASSERT_NE(ask4, nullptr);
    TriggerLog log;
    // The holder injects; the other sequence must wait until that injection
    // is over, then takes its turn.
    const struct {
        int holder, other;
    } cases[] = {{0, 1}, {0, 2}, {1, 0}, {2, 0}};
    std::vector<int> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.holder) + " then " + std::to_string(c.other));
        ASSERT_TRUE(ask4->BeforeCanRun(c.holder));
        EXPECT_TRUE(ask4->GetState()->CheckLock(c.holder));
        // Channel 0 needs an owner value other than its own number, since 0 stands for a free
        // lock.
        EXPECT_NE(ask4->GetState()->GetLockOwner(), 0);
        ASSERT_TRUE(Inject(3, c.holder));
        Advance(1);
        EXPECT_FALSE(ask4->BeforeCanRun(c.other));
        EXPECT_FALSE(ask4->GetState()->CheckLock(c.other));
        Advance(20);
        EXPECT_FALSE(ask4->GetState()->CheckLock(c.other));
        Advance(30);
        EXPECT_EQ(ask4->GetState()->GetLockOwner(), 0);
        ASSERT_TRUE(ask4->BeforeCanRun(c.other));
        ASSERT_TRUE(Inject(4, c.other));
        Advance(1);
        EXPECT_FALSE(ask4->BeforeCanRun(c.holder));
        // One step here where the holder had two: a single poll, 51 s into the injection, must
        // both raise the start event and free the lock.
        Advance(50);
        EXPECT_EQ(ask4->GetState()->GetLockOwner(), 0);
        // Grows to 0, 1, 0, 2, 1, 0, 2, 0, one start per injection over the four cases, because
        // the log spans the whole test.
        expected.insert(expected.end(), {c.holder, c.other});
    }
    EXPECT_EQ(log.channels, expected);
}

TEST_F(FamilyAutosampler, FaultsReachTheExceptionAndAreResetBeforeTheNextInjection)
{
    struct Case {
        const char* what;
        const char* fault;
        int missVialOp;
        int code;
        // canRunAnyway is what IsExceptionCanRun must answer: true for both missing vial rows,
        // even the one that is to stop, and false for the needle and the other error.
        bool missVial, canRunAnyway;
    };
    const Case cases[] = {
        {"empty vial, skip", "empty vial=7", 0, 3, true, true},
        {"empty vial, stop", "empty vial=7", 1, 3, true, true},
        {"needle", "needle next-inject", 0, 4, false, false},
        {"other error", "as-error=18201 next-inject", 1, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("ASK3");
        TriggerLog log;
        SimOk(std::string("fault m ") + c.fault);
        ASSERT_TRUE(Inject(7, 1, c.missVialOp));
        Advance(1);
        Advance(10);
        ZrFamilyException_AS* e = Exception();
        EXPECT_TRUE(e->IsException());
        EXPECT_EQ(e->m_code, c.code);
        EXPECT_EQ(e->IsMissVial(), c.missVial);
        // Run control skips a missing vial when "missVialOp" is 0.
        EXPECT_EQ(e->IsMissVialStop(), c.missVialOp != 0);
        EXPECT_EQ(as->GetState()->IsExceptionCanRun(), c.canRunAnyway);
        // Idle again: the next sample can start (a missing vial does not
        // block it).
        EXPECT_TRUE(as->GetState()->IsReady());
        std::wstring text;
        EXPECT_TRUE(e->GetException(text));
        // An injection that fails must raise no start event, so the single entry checked at the
        // end belongs to the second injection.
        EXPECT_TRUE(log.channels.empty());
        // A later poll does not raise the same fault again after a reset.
        e->ResetException();
        Advance(1);
        EXPECT_FALSE(e->IsException());

        SimOk("clear m");
        ASSERT_TRUE(Inject(8, 1));
        EXPECT_FALSE(e->IsException());
        Advance(1);
        Advance(30);
        EXPECT_FALSE(e->IsException());
        EXPECT_EQ(log.channels, std::vector<int>{1});
        device->StopDevice();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyAutosampler, SilenceAfterTheInjectCommandIsADisconnection)
{
    Open("ASK8");
    TriggerLog log;
    SimOk("fault m noanswer on-write=1600");
    ASSERT_TRUE(Inject(5, 1));
    for (int i = 0; i < 3; ++i)
        Advance(1);
    EXPECT_TRUE(Exception()->IsDisconn());
    EXPECT_TRUE(log.channels.empty());
}

TEST_F(FamilyAutosampler, AutoDetectTellsAnAutosamplerFromAVqModule)
{
    for (const char* model : {"ASK8", "ASK4"}) {
        // Four pairs: each autosampler against a simulator of its own model, which must be
        // recognised, and against a VQ7, which must not.
        for (const char* simModel : {model, "VQ7"}) {
            SCOPED_TRACE(std::string(model) + " on " + simModel);
            simModelOverride = simModel;
            Build(model, Transport::Tcp);
            // CmdAutoDetect runs here on a protocol object outside any unit, so the pipe is opened
            // and closed by hand. The same ZrASK8Protocol serves both models.
            ASSERT_TRUE(device->OpenPipe(0));
            ZrASK8Protocol detect(device.get());
            EXPECT_EQ(detect.CmdAutoDetect(), std::string(simModel) == model);
            device->ClosePipe(0);
            device.reset();
            StopSim();
        }
    }
}

TEST_F(FamilyAutosampler, ProgramCommandsGiveTheirFramesAndRunStates)
{
    {
        Open("ASK8");
        auto* protocol = dynamic_cast<ZrSubDeviceProtocol_ASK8*>(as->GetProtocol());
        auto* state = dynamic_cast<ZrSubDevice_ASK8*>(as)->GetState();
        ASSERT_NE(protocol, nullptr);
        ASSERT_NE(state, nullptr);
        // Marks the end of the frame log, so Requests(seq) gives only what follows. The frames are
        // fetched before Advance polls again, which keeps a poll's traffic out of the list.
        uint64_t seq = LastSeq();
        ASSERT_TRUE(protocol->Init());
        EXPECT_EQ(Requests(seq), std::vector<std::string>{Write06(1609, 1)});
        Advance(1);
        EXPECT_EQ(state->GetASK8RunState(), 2);
        Advance(15);
        seq = LastSeq();
        ASSERT_TRUE(protocol->Wash());
        EXPECT_EQ(Requests(seq), std::vector<std::string>{Write06(1603, 0)});
        Advance(1);
        EXPECT_EQ(state->GetASK8RunState(), 3);
        Advance(20);
        ASSERT_TRUE(Inject(12, 1));
        Advance(1);
        EXPECT_EQ(state->GetASK8RunState(), 4);
        // The method block goes as one write of 19 registers.
        seq = LastSeq();
        ASSERT_TRUE(as->SendMethod(as->GetMethod()));
        const auto frames = Requests(seq);
        ASSERT_EQ(frames.size(), 1u);
        // Only the head is compared: address 01, function 10, first register 064A = 1610, count
        // 0013 = 19. The register values after it are left open.
        EXPECT_EQ(frames[0].substr(0, 12), "0110064A0013");
        device->StopDevice();
        device.reset();
        StopSim();
    }
    {
        Open("ASK4");
        auto* protocol = dynamic_cast<ZrSubDeviceProtocol_ASK4*>(as->GetProtocol());
        // This pointer must keep the ASK4 state's type: GetRunState called through it gives the
        // RunStateK3 values, while the same object seen as a ZrSubDeviceState answers 0 even
        // during an injection.
        auto* state = dynamic_cast<ZrSubDevice_ASK4*>(as)->GetState();
        ASSERT_NE(protocol, nullptr);
        uint64_t seq = LastSeq();
        ASSERT_TRUE(protocol->Init_New());
        EXPECT_EQ(Requests(seq), std::vector<std::string>{Write06(1609, 1)});
        Advance(1);
        EXPECT_EQ(state->GetRunState(), RunStateK3_Initing);
        Advance(15);
        EXPECT_EQ(state->GetRunState(), RunStateK3_Waiting);
        ASSERT_TRUE(protocol->Wash_New());
        Advance(1);
        EXPECT_EQ(state->GetRunState(), RunStateK3_Washing);
        Advance(20);
        ASSERT_TRUE(Inject(12, 0));
        Advance(1);
        EXPECT_EQ(state->GetRunState(), RunStateK3_Injecting);
        // The acquisition run state is the base's own.
        EXPECT_EQ(static_cast<ZrSubDeviceState*>(state)->GetRunState(), 0);
    }
}

TEST_F(FamilyAutosampler, VialTextsOfTheTwoSidedTrays)
{
    Open("ASK8");
    const struct {
        // Vials 1 to 60 read R 1 to R 60, and 61 to 120 read L, counted from 1 again: 61 - 60 = L
        // 1, 120 - 60 = L 60. Each text must also parse back to its number.
        int vial;
        const wchar_t* text;
    } cases[] = {{1, L"R 1"}, {60, L"R 60"}, {61, L"L 1"}, {120, L"L 60"}};
    for (const auto& c : cases) {
        std::wstring text;
        EXPECT_TRUE(as->GetVialString(nullptr, c.vial, text));
        EXPECT_EQ(text, c.text);
        int vial = 0;
        EXPECT_TRUE(as->GetVialNumber(nullptr, ZrTool::WideToString(c.text), vial));
        EXPECT_EQ(vial, c.vial);
    }
    int vial = 0;
    // L 61 would be 60 + 61 = 121, one past the last vial.
    EXPECT_FALSE(as->GetVialNumber(nullptr, "L 61", vial));
    EXPECT_EQ(as->m_value1, 120);
}
