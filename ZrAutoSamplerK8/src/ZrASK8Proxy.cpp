/*
 * Runs the injections of a sample as a chain of states on a thread of its own. A proxy's Run fills
 * the autosampler's method and starts the context thread, whose loop asks the current state
 * whether it is over and then enters the next. One injection passes through ready wait, method (if
 * the proxy sends one), injection command, start signal wait, acquisition timer and finish, and
 * the chain begins again until the loop count is reached. A failure sets the context's code, which
 * halts the chain; sample, context and proxy are shared by the states, and the sample's atomic
 * fields carry the progress to the user interface.
 */
#include "ZrAutoSamplerK8/src/ZrASK8Proxy.h"

#include <mutex>

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

class ZrAutoSampler;

// The injection states. Each runs on the context thread.
class ZrASK8State {
public:
    explicit ZrASK8State(ZrASK8Context* context) : m_context(context) {}
    virtual ~ZrASK8State() = default;
    // The contract of a state: Do runs once on entry, IsOver is polled until it returns true, and
    // Next then gives a new heap object that the context takes over, or null at the end of the
    // chain.
    virtual bool Do() { return true; }
    virtual bool IsOver() { return false; }
    virtual ZrASK8State* Next() { return nullptr; }

protected:
    ZrASSample& Sample() const { return *m_context->GetSample(); }
    ZrASProxy& Proxy() const { return *m_context->GetProxy(); }
    void PostState() const { PostMessage(Proxy().GetWindow(), WM_SAMPLER_STATE, reinterpret_cast<WPARAM>(&Proxy()), 0); }
    // The run fails with the run code, shown at once: the sample is an
    // exception, which the user may reset, delete or clear.
    void Fail(int runCode) const
    {
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING)
            << "进样器序列" << Proxy().GetChannel() << " 运行失败，代码 " << runCode;
        // Everything is in place before the run counts as failed.
        Sample().runCode = runCode;
        // Set after the run code, so a reader that sees the exception state also finds the code
        // that explains it.
        Sample().runState = ZrASSample_Exception;
        Proxy().EndRun();
        // With this code Step returns before it touches the state again, so neither IsOver nor
        // Next is called after a failure.
        m_context->SetCode(ZrASContext_Failed);
        PostState();
    }
    // True (and the run failed with the time-out code) once the wait that
    // began at start has lasted limit.
    bool TimedOut(DWORD start, DWORD limit) const
    {
        if (ZrTick::GetTickCount() - start < limit)
            return false;
        Fail(ZrASRun_TimedOut);
        return true;
    }
    bool ModuleDisconnected() const
    {
        ZrDeviceException* exception = Proxy().GetModule()->GetException();
        return exception && exception->IsDisconn();
    }

    ZrASK8Context* m_context;
};

namespace {
class State_PerformInjection;
class State_SendMed;

class State_CanRun : public ZrASK8State {
public:
    using ZrASK8State::ZrASK8State;
    bool Do() override
    {
        Sample().runCode = ZrASRun_WaitReady;
        Proxy().BeforeCanRun();
        // Taken after BeforeCanRun, so the time spent there does not count towards the ready
        // limit.
        m_start = ZrTick::GetTickCount();
        PostState();
        return true;
    }
    // An autosampler that does not answer, or does not get ready in time,
    // ends the run.
    bool IsOver() override
    {
        if (m_context->GetCode() == ZrASContext_Failed)
            return false;
        if (ModuleDisconnected()) {
            Fail(ZrASRun_Disconnected);
            return false;
        }
        // Readiness is tested before the time limit: an autosampler that gets ready just as the
        // limit passes still runs.
        if (Proxy().IsReadyRun())
            return true;
        TimedOut(m_start, Proxy().GetReadyTimeout());
        return false;
    }
    ZrASK8State* Next() override;

private:
    DWORD m_start = 0;
};

class State_WaitStart : public ZrASK8State {
public:
    State_WaitStart(ZrASK8Context* context) : ZrASK8State(context)
    {
        // Only this proxy's autosampler and injection channel start it;
        // the sequence AB (channel 0) injects on either channel, so the
        // start of A (1) or B (2) starts it too.
        m_listener.m_callback = [this, unit = Proxy().GetSubDevice(),
                                 channel = Proxy().GetInjectChannel()](ZrEvent* e) {
            auto* trigger = static_cast<IC_Event_TriggerAS*>(e);
            // Signal 2, for example, starts a sequence on channel 2 or 0 but not one on channel 1.
            const int signal = trigger->m_value;
            const bool ours = channel == 0 ? signal >= 0 && signal <= 2 : signal == channel;
            if (trigger->m_autosampler == unit && ours)
                m_triggered = true;
        };
    }
    ~State_WaitStart() override
    {
        // The callback holds this object's address, so it has to leave the dispatcher before the
        // object goes.
        if (m_added)
            ZrEventDispatcher::GetInstance().EraseEventListener(&m_listener);
    }
    // Listens for the start signal from now on.
    void Listen()
    {
        // State_PerformInjection has already called this when Do calls it again; the flag keeps
        // the listener from being added twice.
        if (m_added)
            return;
        ZrEventDispatcher::GetInstance().AddEventListener(&m_listener);
        m_added = true;
    }
    bool Do() override
    {
        Listen();
        Sample().runCode = ZrASRun_WaitStart;
        // The limit counts from here, not from the earlier Listen. m_triggered is not cleared, so
        // a signal that came during the injection command ends the wait at the first check.
        m_start = ZrTick::GetTickCount();
        PostState();
        return true;
    }
    bool IsOver() override
    {
        if (m_context->GetCode() == ZrASContext_Failed)
            return false;
        int fault = 0;
        // A null exception, or one of another type, leaves fault at 0. A disconnection is tested
        // first; otherwise code 4 gives ZrASRun_Needle and other codes ZrASRun_ASException.
        if (auto* exception = dynamic_cast<ZrDeviceException_AS*>(Proxy().GetModule()->GetException())) {
            if (exception->IsDisconn())
                fault = ZrASRun_Disconnected;
            else if (exception->IsException())
                fault = exception->m_code == 4 ? ZrASRun_Needle : ZrASRun_ASException;
        }
        // A fault outweighs a start signal that has already arrived: the run fails instead of
        // starting its timer.
        if (fault != 0) {
            Fail(fault);
            return false;
        }
        if (m_triggered)
            return true;
        TimedOut(m_start, Proxy().GetStartTimeout());
        return false;
    }
    ZrASK8State* Next() override;

private:
    IC_EventListenerTriggerAS m_listener;
    // Set in the listener's callback and read on the context thread; atomic, so the two may be
    // different threads.
    std::atomic<bool> m_triggered{false};
    bool m_added = false;
    DWORD m_start = 0;
};

// Sets the run code and gives the autosampler one command; a refused
// command fails the run with the fail code.
class State_Command : public ZrASK8State {
public:
    using Command = bool (ZrASProxy::*)();
    State_Command(ZrASK8Context* context, int runCode, Command command, int failCode)
        : ZrASK8State(context), m_runCode(runCode), m_command(command), m_failCode(failCode)
    {
    }
    bool Do() override
    {
        // Set before the command, so that the display can show this step while the command is
        // still under way.
        Sample().runCode = m_runCode;
        if ((Proxy().*m_command)())
            return true;
        Fail(m_failCode);
        return false;
    }
    // The command is complete when Do returns, so a successful one is over at the next poll.
    bool IsOver() override { return m_context->GetCode() != ZrASContext_Failed; }

private:
    int m_runCode;
    Command m_command;
    int m_failCode;
};

// The wait for the start signal listens from before the injection command
// goes: a signal that comes before the next step is not lost.
class State_PerformInjection : public State_Command {
public:
    explicit State_PerformInjection(ZrASK8Context* context)
        : State_Command(context, ZrASRun_Injecting, &ZrASProxy::Inject, context->GetProxy()->InjectFailCode()),
          m_wait(std::make_unique<State_WaitStart>(context))
    {
    }
    bool Do() override
    {
        m_wait->Listen();
        return State_Command::Do();
    }
    // Ownership passes to the context, which then destroys this state. After a failed command
    // m_wait stays here, and its destructor removes the listener.
    ZrASK8State* Next() override { return m_wait.release(); }

private:
    std::unique_ptr<State_WaitStart> m_wait;
};

class State_SendMed : public State_Command {
public:
    explicit State_SendMed(ZrASK8Context* context)
        : State_Command(context, ZrASRun_SendMethod, &ZrASProxy::SendMethod, ZrASRun_SendMethodFailed)
    {
    }
    ZrASK8State* Next() override { return new State_PerformInjection(m_context); }
};

class State_Finish : public ZrASK8State {
public:
    using ZrASK8State::ZrASK8State;
    bool Do() override
    {
        Sample().runCode = ZrASRun_InjectionDone;
        return true;
    }
    bool IsOver() override
    {
        // injectIndex counts from 1: with a loopCount of 3 the chain goes round again at 1 and 2
        // and ends at 3.
        if (Sample().injectIndex >= Sample().loopCount) {
            Proxy().EndRun();
            m_context->SetCode(ZrASContext_Finished);
            Sample().runState = ZrASSample_Finished;
        }
        return true;
    }
    // Called in the same Step as IsOver, so the finish message still goes out although the
    // context's code is already finished; later Steps return early.
    ZrASK8State* Next() override
    {
        if (Sample().injectIndex < Sample().loopCount) {
            ++Sample().injectIndex;
            Sample().remainSeconds = Sample().injectTime * 60;
            // Back to the ready wait, not straight to the injection: each injection waits for the
            // autosampler again and, where the proxy sends a method, sends it again.
            return new State_CanRun(m_context);
        }
        if (!m_posted) {
            m_posted = true;
            // The message carries the addresses of the sample and the proxy, not copies, so both
            // must still exist when it is handled.
            PostMessage(Proxy().GetWindow(), WM_SAMPLE_FINISH, reinterpret_cast<WPARAM>(&Sample()),
                        reinterpret_cast<LPARAM>(&Proxy()));
        }
        return nullptr;
    }

private:
    bool m_posted = false;
};

class State_Timer : public ZrASK8State {
public:
    State_Timer(ZrASK8Context* context, int runSeconds) : ZrASK8State(context), m_runSeconds(runSeconds) {}
    bool Do() override
    {
        m_started = true;
        m_start = ZrTick::GetTickCount();
        Sample().runCode = ZrASRun_Acquiring;
        PostState();
        return true;
    }
    bool IsOver() override
    {
        if (!m_started)
            return false;
        const DWORD now = ZrTick::GetTickCount();
        const DWORD runMs = static_cast<DWORD>(m_runSeconds) * 1000u;
        // Unsigned subtraction stays right when the tick counter wraps: a start at 0xFFFFFFF0 and
        // a now of 0x10 give 32 ms.
        if (now - m_start >= runMs) {
            Sample().remainSeconds = 0;
            m_started = false;
            return true;
        }
        // Below the limit this cannot go under zero. With 600 s to run and 1500 ms gone, 598500 ms
        // are left, shown as 598 s.
        Sample().remainSeconds = static_cast<int>((runMs + m_start - now) / 1000u);
        return false;
    }
    ZrASK8State* Next() override { return new State_Finish(m_context); }

private:
    bool m_started = false;
    DWORD m_start = 0;
    int m_runSeconds;
};

class State_Start : public ZrASK8State {
public:
    using ZrASK8State::ZrASK8State;
    bool Do() override
    {
        Sample().runCode = ZrASRun_Start;
        return true;
    }
    bool IsOver() override { return true; }
    // injectTime is in minutes and the timer takes seconds: 10 gives 600.
    ZrASK8State* Next() override { return new State_Timer(m_context, Sample().injectTime * 60); }
};

ZrASK8State* State_CanRun::Next()
{
    if (Proxy().HasSendMethod())
        return new State_SendMed(m_context);
    return new State_PerformInjection(m_context);
}

ZrASK8State* State_WaitStart::Next()
{
    m_triggered = false;
    return new State_Start(m_context);
}
} // namespace

ZrASK8Context::ZrASK8Context(ZrASProxy* proxy) : m_proxy(proxy) {}

ZrASK8Context::~ZrASK8Context() = default;

// Needs the context thread stopped, since code and sample are changed together; the code set here
// makes the first Step call Start.
void ZrASK8Context::Init(ZrASSample* sample)
{
    m_code = ZrASContext_Inited;
    m_sample = sample;
}

bool ZrASK8Context::Start()
{
    SetState(new State_CanRun(this));
    const bool ok = m_state->Do();
    // A failure set by Fail during Do is kept and not overwritten with running.
    if (m_code != ZrASContext_Failed)
        m_code = ok ? ZrASContext_Running : ZrASContext_Failed;
    return ok;
}

bool ZrASK8Context::Step()
{
    switch (m_code.load()) {
    case ZrASContext_Idle:
    case ZrASContext_Finished:
        return true;
    case ZrASContext_Inited:
        Start();
        return true;
    case ZrASContext_Failed:
        return false;
    default:
        break;
    }
    if (!m_state)
        return false;
    if (!m_state->IsOver())
        return true;
    // The next state is built while the old one still exists, because Next may hand over something
    // the old one holds; SetState then destroys the old one.
    if (ZrASK8State* next = m_state->Next()) {
        SetState(next);
        // The result is not needed: a Do that fails has set the context's code through Fail, and
        // the next Step sees it.
        m_state->Do();
    }
    Sleep(50);
    return true;
}

void ZrASK8Context::Stopped()
{
    m_code = ZrASContext_Finished;
    // Destroying the state also takes a waiting listener out of the dispatcher. The callers stop
    // the thread first, as Step uses m_state without a lock.
    m_state.reset();
}

void ZrASK8Context::Release()
{
    Stopped();
    m_sample = nullptr;
}

void ZrASK8Context::SetState(ZrASK8State* state)
{
    m_state.reset(state);
}

void ZrASK8ContextThread::LoopFun()
{
    if (m_context)
        m_context->Step();
    Sleep(200);
}

ZrASProxy::ZrASProxy(int channel, ZrDevice* module) : m_module(module), m_channel(channel) {}

ZrASProxy::~ZrASProxy()
{
    // The thread goes before the context that its loop steps. Both are null if no run was ever
    // started, and deleting null does nothing.
    delete m_thread;
    delete m_context;
}

bool ZrASProxy::OpenCommunication()
{
    return m_module->OpenCommunication();
}

void ZrASProxy::Stop()
{
    if (!m_thread)
        return;
    m_thread->Stop();
    m_context->Stopped();
    // The sample's own run state is left as it was; only the thread, the context and the proxy's
    // hold on the autosampler end here.
    EndRun();
}

void ZrASProxy::ReleaseSample(const ZrASSample* sample)
{
    // Only the sample the context holds stops the run; releasing any other leaves the sequence
    // going.
    if (!sample || !m_context || m_context->GetSample() != sample)
        return;
    m_thread->Stop();
    m_context->Release();
    EndRun();
}

ZrFamilyUnit_AS* ZrASProxy::GetSubDevice() const
{
    auto& units = m_module->GetSubDevices();
    return units.empty() ? nullptr : dynamic_cast<ZrFamilyUnit_AS*>(units.front());
}

void ZrASProxy::SetTimeouts(DWORD readyMs, DWORD startMs)
{
    m_readyTimeoutMs = readyMs;
    m_startTimeoutMs = startMs;
}

void ZrASProxy::StartRun(ZrASSample* sample, int injectChannel)
{
    // Set before the thread starts, because the start signal wait copies the channel when it is
    // constructed.
    m_injectChannel = injectChannel;
    if (!m_context) {
        m_context = new ZrASK8Context(this);
        m_thread = new ZrASK8ContextThread(m_context);
    }
    m_context->Init(sample);
    // The run fields are ready before the thread restarts. injectIndex is not reset, so the run
    // goes on from the value the sample has.
    sample->remainSeconds = sample->injectTime * 60;
    sample->runState = ZrASSample_Running;
    m_thread->ReStart();
}

void ZrASProxy::FillCommonMethod(ZrMethod_AS& method, const ZrASSample& sample, int channel, int ringVol)
{
    method.channel = channel;
    method.washMode = sample.washMode;
    method.washSpeed = sample.washSpeed;
    method.washCount = sample.washCount;
    method.washVol = sample.washVol;
    method.ringVol = ringVol;
    method.injectVol = sample.injectVol;
    method.injectIndex = sample.injectIndex;
    method.injectCount = sample.loopCount;
    // A vial text that is not a number of up to three digits gives position 0.
    method.vialPos = sample.GetVialNumber();
}

std::wstring ZrASProxy::UnitStateText() const
{
    ZrFamilyUnit_AS* unit = GetSubDevice();
    // The qualified call picks the base class's GetState, which gives the general state that has
    // the status text.
    ZrSubDeviceState* state = unit ? unit->ZrSubDevice::GetState() : nullptr;
    if (!state)
        return {};
    // The poll writes the state's fields under the unit's lock.
    ZrCSLock lock(*unit);
    return state->GetStatusInfo();
}

std::wstring ZrASProxy::RunStateText() const
{
    const ZrASSample* sample = GetSample();
    return sample ? ZrASRunStateText(*sample) : std::wstring();
}

void ZrASK8Proxy::Run(ZrASK8Sample* sample)
{
    // An earlier run's thread must be stopped before the method it may be using is filled anew.
    if (m_thread)
        m_thread->Stop();
    ZrFamilyUnit_AS* unit = GetSubDevice();
    auto* m = dynamic_cast<ZrMethod_ASK8*>(unit->GetMethod());
    FillCommonMethod(*m, *sample, sample->channel, sample->ringVol);
    m->waitTimes = 1;
    m->injectMode = sample->injectMode;
    m->prevVol = sample->prevVol;
    m->backVol = sample->backVol;
    m->multiple = sample->multiple;
    m->tubVol = sample->tubVol;
    m->buffVol = sample->buffVol;
    m->syringVol = sample->syringVol;
    m->needleHeight = sample->needleHeight;
    unit->AddRow(m->vialPos, sample->injectIndex, sample->loopCount, sample->injectVol);
    // The start signal is matched against the sample's channel, the same one that went into the
    // method.
    StartRun(sample, sample->channel);
}

bool ZrASK8Proxy::IsReadyRun()
{
    ZrFamilyUnit_AS* unit = GetSubDevice();
    return unit && unit->CanRun();
}

bool ZrASK8Proxy::SendMethod()
{
    ZrFamilyUnit_AS* unit = GetSubDevice();
    return unit->SendMethod(unit->GetMethod());
}

bool ZrASK8Proxy::Inject()
{
    return GetSubDevice()->PerformInjection();
}

std::wstring ZrASK8Proxy::GetStateText()
{
    // Before the first Step and after the end of a run the code is not running, so the
    // autosampler's own state is shown.
    if (GetContextCode() == ZrASContext_Running)
        return RunStateText();
    return UnitStateText();
}

namespace {
// The sequences of the ASK4 share the autosampler's one method: a sequence
// fills and uses it under this lock, while another may be injecting.
std::mutex& Ask4MethodLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void ZrASK4Proxy::Run(ZrASK4Sample* sample)
{
    if (m_thread)
        m_thread->Stop();
    {
        std::lock_guard<std::mutex> guard(Ask4MethodLock());
        FillMethod(*sample);
        ZrFamilyUnit_AS* unit = GetSubDevice();
        // vialPos is read back from the shared method, so this has to stay under the same lock as
        // the filling.
        unit->AddRow(unit->GetMethod()->vialPos, sample->injectIndex, sample->loopCount, sample->injectVol);
    }
    StartRun(sample, m_channel);
}

void ZrASK4Proxy::FillMethod(const ZrASK4Sample& sample)
{
    // The caller must hold Ask4MethodLock. The loop volume also serves as ringVol: an injectVol of
    // 25 sets both to 25.
    auto* m = dynamic_cast<ZrMethod_ASK4*>(GetSubDevice()->GetMethod());
    FillCommonMethod(*m, sample, m_channel, sample.injectVol);
    m->injectTime = sample.injectTime;
}

bool ZrASK4Proxy::IsReadyRun()
{
    auto* unit = dynamic_cast<ZrSubDevice_ASK4*>(GetSubDevice());
    return unit && unit->CanRun() && unit->GetState()->CheckLock(m_channel);
}

bool ZrASK4Proxy::PrepareInjection()
{
    auto* sample = dynamic_cast<ZrASK4Sample*>(GetSample());
    if (!sample)
        return false;
    std::lock_guard<std::mutex> guard(Ask4MethodLock());
    // Filled again because another sequence may have overwritten the shared method since Run; this
    // also brings in the current injectIndex. The lock is held until the injection command
    // returns.
    FillMethod(*sample);
    return GetSubDevice()->PerformInjection();
}

void ZrASK4Proxy::BeforeCanRun()
{
    GetSubDevice()->BeforeCanRun(m_channel);
}

void ZrASK4Proxy::EndRun()
{
    // May be called more than once for a run, for instance at its finish and again by Stop.
    if (auto* unit = dynamic_cast<ZrSubDevice_ASK4*>(GetSubDevice()))
        unit->ReleaseLock(m_channel);
}

std::wstring ZrASK4Proxy::GetStateText()
{
    // The brackets are there even without a unit state, which gives "[]"; the sample's text
    // follows only during a run.
    std::wstring text = L"[" + UnitStateText() + L"]";
    if (GetContextCode() == ZrASContext_Running)
        text += RunStateText();
    return text;
}
