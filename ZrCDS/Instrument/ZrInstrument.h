#pragma once
// One ion-chromatography instrument: a named group of devices with the
// analysis methods written for it, its automatic and timed start, and the
// event dispatcher its run listens on.
//
// Threads: the lists (devices, methods, start commands) change on the
// user-interface thread only; the automatic-start and timed-start threads
// read them. The method list changes also while a run goes on: it changes
// and is read under m_medLock, and other threads take copies (CopyMed). A start command list being run is copied
// first, so an edit made meanwhile never pulls it away.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrDevice;
class ZrMethod_Analyse;
class ZrSubDevice_AS;
class ZrSubDevice_Detector;
class ZrExceptionInfo;
class ZrAutoStartContextThread;
class ZrTimedStartThread;
class IC_EventListenerTaskOver;
class IC_Chromatogram;
class IC_Seq;
class IC_Task;
class CZrCollectThread;
class CZrSeqThread;
class ZrSeqQueue;
class ZrStateContext;
class ZrStateContextThread;
struct tagInstrumentFilter;

class ZrInstrument : public IC_Object {
public:
    ZrInstrument();
    ~ZrInstrument() override;
    ZrInstrument(const ZrInstrument&) = delete;
    ZrInstrument& operator=(const ZrInstrument&) = delete;

    void SetName(const std::wstring& name) override;
    virtual bool IsConnected();

    void Init(HWND mainWnd);
    void InitDispatcher();
    ZrEventDispatcher* GetDispatcher() { return m_pDispatcher.get(); }
    std::string GetIniName() const;

    // Devices.
    std::vector<ZrDevice*>& GetDevices() { return m_vecDevice; }
    void AddDevice(ZrDevice* device);
    void AddDevice_Sql(ZrDevice* device);
    void ClearDevices();
    void ClearDevices_Sql();
    void GetDeviceProxy(std::vector<ZrDevice*>& out);
    ZrDevice* GetDeviceBySubDevice(ZrSubDevice* subDevice);
    ZrDevice* GetVQ7PlusDevice();
    void GetExceptionsFromDB();
    void GetExceptions(std::vector<ZrExceptionInfo*>& out);
    bool IsException(std::wstring& text);
    // The fault view's last date filter, kept until the next opening.
    ZrExecptionQuery& GetExceptionQuery() { return m_exceptionQuery; }
    bool IsCheckProtect() const { return m_bCheckProtect; }
    void SetCheckProtect(bool on);
    void SetDigitOut(int value);

    // Sub-device lists, built anew on every call.
    void GetSubDevices(std::vector<ZrSubDevice*>& out);
    void GetSubDeviceProxys(std::vector<ZrSubDevice*>& out);
    void GetSubDevices_propertys(std::vector<ZrSubDevice*>& out);
    int GetSubDeviceIndex(ZrSubDevice* subDevice);
    ZrSubDevice* GetSubDevice(const GUID& clsid);
    void GetSubDeviceByType(ZrMachineType type, std::vector<ZrSubDevice*>& out);
    void GetDetectorDevices(std::vector<ZrSubDevice_Detector*>& out);
    ZrSubDevice_AS* GetSubDeviceAS();
    void UpdateMonitor();

    // Connection. Message boxes only when showMessages (the user-interface
    // thread); elsewhere the failures are logged.
    bool ConnectDevice(bool showMessages = true);
    bool DisConnectDevice();
    void CloseDevice();
    bool ShutDown();
    // A pump of the instrument stopped: eluent generator, detector and
    // suppressor are turned off.
    bool StopPump();

    // Analysis methods.
    std::vector<ZrMethod_Analyse*>& GetMeds() { return m_vecMed; }
    ZrMethod_Analyse* GetMed(const std::string& guid);
    // A copy of the method made under the list's lock; null when unknown.
    std::unique_ptr<ZrMethod_Analyse> CopyMed(const std::string& guid);
    void AddMed(ZrMethod_Analyse* method);
    void AddAnalyseMed_Sql(ZrMethod_Analyse* method);
    // Refused (message box) while the running sequence's current task uses
    // the method; otherwise the main window is told, the row marked deleted
    // and the method deleted. A row that cannot be marked keeps the method.
    bool DelMed(ZrMethod_Analyse* method);
    bool DelAnalyseMed_Sql(ZrMethod_Analyse* method);
    bool IsMedNameExist(const std::string& guid, const std::string& name);
    ZrMethod_Analyse* CreateAnalyseMed();
    void PrevCheckMethod(ZrMethod_Analyse* method);
    void SetMethod(ZrMethod_Analyse* method);
    // One part to its connected unit; a part with a set point off its
    // module's range or steps is refused unsent.
    bool SendSubMethod(std::string guid, ZrMethod* method);

    // Sequence filters (folders of the instrument tree) within a project.
    bool AddFilter(const std::string& projectGuid, tagInstrumentFilter& filter);
    static bool UpdateFilterName(const tagInstrumentFilter& filter);
    static bool UpdateFilterParentID(const tagInstrumentFilter& filter);
    static bool DeleteFilter(int id);
    bool GetFilterInfo(const std::string& projectGuid, std::map<int, tagInstrumentFilter>& filters,
                       std::map<int, std::vector<int>>& children);

    // Automatic and timed start.
    std::vector<StartCmdParam*>& GetCmdParams() { return m_vecCmdParam; }
    void SetCmdParams(const std::vector<StartCmdParam*>& params);
    void WriteAutoStart_Sql();
    void GetCmdConfigs(std::vector<CmdParamConfig*>& out);
    // interactive: called on the user-interface thread (message boxes);
    // the timed start calls it with false and only logs.
    void AutoStart(bool interactive = true);
    void AutoStart_();
    bool IsAutoStarting() const { return m_bAutoStarting; }
    bool IsTimedStart() const { return m_bTimedStart; }
    void TimedStart(int minutes);
    void TimedStop();
    void GetTimedStartInfo(unsigned long& startTick, unsigned long& lengthMs);

    // Sequences: the queue, starting a sequence, the next task.
    bool StartSeq(IC_Seq* seq);
    // retry: a pass of the sequence thread for a task held by its row's
    // editor, which starts nothing unless that task is still held.
    bool StartNextTask(bool retry = false);
    // The window asked to end an editor left open on a task's row before
    // the task starts (the workstation's frame); null: none is asked.
    static void SetTaskEditWindow(HWND wnd) { s_taskEditWnd.store(wnd); }
    static HWND GetTaskEditWindow() { return s_taskEditWnd.load(); }
    bool TaskFinish();
    bool DoException2();
    ZrSeqQueue* GetSeqQueue() { return m_pSeqQueue.get(); }

    // Run control (the run-state thread calls the device steps).
    bool StartRun(IC_Task* task);
    bool StopRun(IC_Task* task, int state);
    // The failure report with code: task and instrument code, both windows
    // told, sequence marked failed.
    bool ExecRun(int code);
    bool CanRun(std::string& text, bool& offline);
    bool IsReadyRun();
    // Every used part of the method to its unit; first every set point of
    // every part is checked against its module's range (CheckMethodRange):
    // a method that fails is refused whole, nothing sent, its reason in
    // refusal.
    bool SendMethod(ZrMethod_Analyse* method, std::string* refusal = nullptr);
    // Empty when every used part's set points lie in their modules' ranges
    // on their registers' steps; else the first that does not, named with
    // its unit, field, value and range.
    std::string CheckMethodRange(ZrMethod_Analyse* method);
    bool SendMedAutoZero(ZrMethod_Analyse* method);
    bool PerformInjection();
    bool CheckASException(int& code, std::string& text);
    bool DoException();
    bool IsRunning();
    bool IsWaitingTrigger();
    // The run injects or waits for its start (run state 5 or 6): a start
    // trigger now belongs to it.
    bool IsAwaitingStart();
    void UpdateTaskRecordState();
    IC_Seq* GetRunSeq() const { return m_pRunSeq.load(); }
    void SetRunSeq(IC_Seq* seq) { m_pRunSeq = seq; }
    ZrStateContext* GetStateContext() { return m_pStateContext.get(); }
    // Limits in process-clock minutes from "setinfo.ini" section "Run"
    // (0 switches a limit off).
    static int GetReadyTimeoutMin();
    static int GetInjectStartTimeoutMin();

    // Acquisition and the start trigger.
    bool StartAcquisition(IC_Task* task);
    bool FinishAcquisition(IC_Task* task);
    bool _StartCollect(IC_Task* task);
    void _StopCollect(IC_Task* task);
    // The method of the current run: a share of the run's copy of its
    // task's method, valid while held, also after the next run started.
    std::shared_ptr<ZrMethod_Analyse> GetRunMed();
    int GetTimeInterval();
    void StartTimer();
    void ChangeTimer();
    void StopTimer();
    static void TimerRoutine(void* instrument, BOOLEAN fired);
    void AddDetectorHwnd(ZrSubDevice* detector, HWND window);
    void Trigger(ZrSubDevice_Detector* detector);
    void Trigger();
    // A start trigger kept while the run injects or waits for it; taken
    // once by the wait for the start.
    bool TakeTrigger(ZrSubDevice_Detector*& detector);
    void ClearTrigger();
    // One acquisition pass over the used sub-devices.
    void Collect();
    // Detector points of the running injection so far.
    int RunPointCount();
    // The chromatogram the current (or last) run fills on the run-state
    // thread; its points are read under its own lock (CopyNodeValues).
    IC_Chromatogram* GetRunChrom() const { return m_pRunChrom.load(); }
    // The unit of the detector the running task's method uses, else of the
    // first detector (number: what that detector's GetUnit answers).
    bool GetUnit(int& number, std::wstring& unit);
    int GetHz();
    // Points per minute.
    int GetRadio() { return GetHz() * 60; }
    int GetYShowRadio();
    int GetCurTaskTimes();

    HWND m_hMainWnd = nullptr;
    HWND m_hQueueWnd = nullptr;
    int m_nExceptionCode = 0;

private:
    void StopStateThread();
    // Takes m_runLock; while waiting runs the messages sent to this thread,
    // since the holder may wait for a run-state pass that asks this thread.
    std::unique_lock<std::recursive_mutex> TakeRunLock();
    // Sleeps up to seconds, ending early when the instrument goes away.
    void WaitSeconds(int seconds);
    // The units of the run (shared ones through their proxies) with the
    // parts of the method they use, in unit order.
    std::vector<std::pair<ZrSubDevice*, ZrMethod*>> UsedParts(ZrMethod_Analyse* method);

    std::vector<ZrMethod_Analyse*> m_vecMed;  // owned
    std::recursive_mutex m_medLock;
    std::vector<ZrDevice*> m_vecDevice;       // owned
    std::unique_ptr<ZrEventDispatcher> m_pDispatcher;
    std::unique_ptr<IC_EventListenerTaskOver> m_pTaskOverListener;  // posts WM_SEQ_FINISH

    std::unique_ptr<ZrAutoStartContextThread> m_pAutoStartThread;
    HANDLE m_hAutoStartEvent = INVALID_HANDLE_VALUE;
    HANDLE m_hAutoStartStop = INVALID_HANDLE_VALUE;  // set by the destructor: ends a "wait"
    std::atomic<bool> m_bAutoStarting{false};
    std::atomic<bool> m_bTimedStart{false};
    std::unique_ptr<ZrTimedStartThread> m_pTimedStartThread;
    std::mutex m_cmdLock;  // guards m_vecCmdParam against the automatic-start thread
    bool m_bCheckProtect = false;
    ZrExecptionQuery m_exceptionQuery;
    std::vector<StartCmdParam*> m_vecCmdParam;  // owned

    std::unique_ptr<ZrSeqQueue> m_pSeqQueue;
    std::unique_ptr<CZrSeqThread> m_pSeqThread;
    HANDLE m_hTaskFinish = INVALID_HANDLE_VALUE;
    HANDLE m_hTaskExec = INVALID_HANDLE_VALUE;
    HANDLE m_hTaskExecContinue = INVALID_HANDLE_VALUE;
    std::atomic<bool> m_bClosing{false};
    // Run control (StartSeq, StartRun, StopRun, StartNextTask, DoException2
    // and the close) goes one at a time under this lock, on the user-
    // interface and sequence threads. The run-state thread never takes it:
    // its pass is waited for under it.
    std::recursive_mutex m_runLock;
    bool m_bStopAsked = false;  // under m_runLock: the current task was stopped, start no next
    // Written under m_runLock: the next task waits for its row's editor;
    // the sequence thread asks again on its time-outs.
    std::atomic<bool> m_bNextHeld{false};
    static inline std::atomic<HWND> s_taskEditWnd{nullptr};
    bool EndNextTaskEdit(IC_Task* next, std::unique_lock<std::recursive_mutex>& lock);
    std::atomic<IC_Seq*> m_pRunSeq{nullptr};  // not owned; written under m_runLock
    // Owned by the chromatogram manager; set on the run-state thread under
    // m_collectLock, read by the user-interface thread as well.
    std::atomic<IC_Chromatogram*> m_pRunChrom{nullptr};
    std::unique_ptr<ZrStateContext> m_pStateContext;
    std::unique_ptr<ZrStateContextThread> m_pStateThread;
    std::unique_ptr<CZrCollectThread> m_pCollectThread;
    HANDLE m_hCollectEvent = INVALID_HANDLE_VALUE;
    HANDLE m_hTimer = INVALID_HANDLE_VALUE;
    int m_nTimeInterval = 0;
    std::mutex m_wndLock;  // the chart windows, registered on the UI thread
    std::map<std::string, HWND> m_mapDetectorWnd;
    std::mutex m_trigLock;
    bool m_bTrigPending = false;
    ZrSubDevice_Detector* m_pTrigPending = nullptr;
    std::atomic<bool> m_bSelfTrigger{false};
    std::atomic<int> m_nRunPoints{0};  // detector points a run holds
    std::map<ZrSubDevice*, int> m_runCounts;  // values per sub-device this run
    std::mutex m_collectLock;  // one collect pass at a time (thread or last pass)

    friend class ZrAutoStartContextThread;
    friend class CZrCollectThread;
    friend class CZrSeqThread;
    friend class ZrTimedStartThread;
};
