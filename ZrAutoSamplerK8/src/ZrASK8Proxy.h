#pragma once
// The run engine of the autosampler programs: one proxy per sample
// sequence runs one sample at a time through the injection states on a
// thread of its own and posts its progress to the frame's window.
//
// Threads: Run and Stop run on the user-interface thread and stop the
// context thread before they touch the context. The states run on the
// context thread; they write the sample's run fields (atomics) and post
// messages, never touching a window. The trigger callback runs on the
// model library's device thread and only sets an atomic mark.
#include <atomic>
#include <memory>
#include <string>

#include "ZrAutoSamplerK8/src/ZrASK8Data.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

class ZrFamilyUnit_AS;
class ZrMethod_AS;
class ZrASProxy;
class ZrASK8State;

// wParam the proxy, lParam 0.
constexpr UINT WM_SAMPLER_STATE = 2138;
// wParam the sample record, lParam the proxy.
constexpr UINT WM_SAMPLE_FINISH = 2139;

// Context codes.
enum ZrASContextCode : int {
    ZrASContext_Idle = 0,
    ZrASContext_Inited = 1,
    ZrASContext_Running = 2,
    ZrASContext_Finished = 4,
    ZrASContext_Failed = 5,
};

class ZrASK8Context {
public:
    explicit ZrASK8Context(ZrASProxy* proxy);
    virtual ~ZrASK8Context();
    virtual void Init(ZrASSample* sample);
    virtual bool Start();
    bool Step();
    // Code 4 and no current state.
    void Stopped();
    // Stopped, and the sample let go.
    void Release();

    ZrASProxy* GetProxy() const { return m_proxy; }
    ZrASSample* GetSample() const { return m_sample; }
    int GetCode() const { return m_code; }
    void SetCode(int code) { m_code = code; }

private:
    void SetState(ZrASK8State* state);

    std::unique_ptr<ZrASK8State> m_state;
    ZrASProxy* m_proxy;
    std::atomic<int> m_code{ZrASContext_Idle};
    ZrASSample* m_sample = nullptr;
};

class ZrASK8ContextThread : public CWorkerThread {
public:
    explicit ZrASK8ContextThread(ZrASK8Context* context) : m_context(context) {}
    ~ZrASK8ContextThread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrASK8Context* m_context;
};

// What the two programs' proxies share; the model parts are virtual.
class ZrASProxy : public ZrDevice_AS {
public:
    // Default limits of the waits for a ready autosampler and for the start
    // signal after an injection.
    static constexpr DWORD kReadyTimeoutMs = 10 * 60 * 1000;
    static constexpr DWORD kStartTimeoutMs = 10 * 60 * 1000;

    ZrASProxy(int channel, ZrDevice* module);
    ~ZrASProxy() override;

    bool OpenCommunication() override;
    // Stops a run: the thread is stopped, the context ends at code 4. The
    // sample's run state is left to the caller.
    void Stop();
    // Called before the sample table frees a sample: when it is the
    // sample of the last run, the run is stopped and the proxy lets go of
    // it (the frame's display then reads no sample).
    void ReleaseSample(const ZrASSample* sample);
    virtual std::wstring GetStateText() = 0;

    // The module's autosampler (its first sub-device).
    ZrFamilyUnit_AS* GetSubDevice() const;
    ZrDevice* GetModule() const { return m_module; }
    int GetChannel() const { return m_channel; }
    HWND GetWindow() const { return m_window; }
    void SetWindow(HWND window) { m_window = window; }
    int GetContextCode() const { return m_context ? m_context->GetCode() : ZrASContext_Idle; }
    ZrASSample* GetSample() const { return m_context ? m_context->GetSample() : nullptr; }
    // The channel the current sample injects on, which its start signal
    // names.
    int GetInjectChannel() const { return m_injectChannel; }

    void SetTimeouts(DWORD readyMs, DWORD startMs);
    DWORD GetReadyTimeout() const { return m_readyTimeoutMs; }
    DWORD GetStartTimeout() const { return m_startTimeoutMs; }

    // Model parts used by the states.
    virtual bool HasSendMethod() const { return false; }
    virtual bool SendMethod() { return true; }
    // The injection command; ASK4 reports a failure with run code 10.
    virtual bool Inject() = 0;
    virtual int InjectFailCode() const = 0;
    virtual void BeforeCanRun() {}
    // Every way out of a run (finished, failed, stopped) ends here: what
    // BeforeCanRun took is given back.
    virtual void EndRun() {}

protected:
    // The sample's common steps of Run, after the method was filled.
    void StartRun(ZrASSample* sample, int injectChannel);
    std::wstring RunStateText() const;
    // The text of the autosampler's state object.
    std::wstring UnitStateText() const;
    // The method fields both models have, from the sample.
    static void FillCommonMethod(ZrMethod_AS& method, const ZrASSample& sample, int channel, int ringVol);

    ZrASK8Context* m_context = nullptr;
    ZrASK8ContextThread* m_thread = nullptr;
    ZrDevice* m_module;
    int m_channel;
    HWND m_window = nullptr;
    int m_injectChannel = 0;
    DWORD m_readyTimeoutMs = kReadyTimeoutMs;
    DWORD m_startTimeoutMs = kStartTimeoutMs;
};

class ZrASK8Proxy : public ZrASProxy {
public:
    using ZrASProxy::ZrASProxy;
    // Fills the autosampler's method from the sample and starts it.
    void Run(ZrASK8Sample* sample);
    bool IsReadyRun() override;
    bool HasSendMethod() const override { return true; }
    bool SendMethod() override;
    bool Inject() override;
    int InjectFailCode() const override { return ZrASRun_InjectFailed; }
    std::wstring GetStateText() override;
};

class ZrASK4Proxy : public ZrASProxy, public ZrLockBase {
public:
    using ZrASProxy::ZrASProxy;
    void Run(ZrASK4Sample* sample);
    // The autosampler can run and this channel holds its lock.
    bool IsReadyRun() override;
    // Fills the method again for this sample's current injection and
    // injects.
    bool PrepareInjection();
    bool Inject() override { return PrepareInjection(); }
    int InjectFailCode() const override { return ZrASRun_InjectFailed; }
    void BeforeCanRun() override;
    // Gives back the autosampler's lock when this channel holds it.
    void EndRun() override;
    std::wstring GetStateText() override;

private:
    void FillMethod(const ZrASK4Sample& sample);
};
