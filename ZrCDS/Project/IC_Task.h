#pragma once
// One sample of a sequence: what to inject, how long to acquire, with which
// methods, and where it stands while it runs. Stored as a row of tb_Task;
// each stored change goes through ZrDBTool at once.
//
// The task keeps the GUID and name of its analysis method and its own copy
// of that method (owned), so a later change of the instrument's method
// leaves the task's as it was chosen.
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/IC_Object.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

class IC_Seq;
class IC_CalibrateData;
class IntegralInfo;
class ZrMethod_AS;
class ZrSubDevice_AS;
class ZrMethod_Eluent;
class ZrMethod_Analyse;

enum IC_TaskState : int {
    TASK_WAIT = 0,
    TASK_RUNNING = 1,
    TASK_PAUSE = 2,
    TASK_STOP = 3,
    TASK_FINISH = 4,
    TASK_EXCEPTION = 5,
    TASK_CHECK_FAILED = 6,
};

// Index into the table of run-state texts (GetRunStateText).
using IC_TaskRunState = int;
inline constexpr int IC_TASK_RUN_STATE_COUNT = 23;

inline constexpr int IC_OBJ_TASK = 3;

class IC_Task : public IC_Object {
public:
    // The largest injection volume (µL) the task table takes.
    static constexpr int kMaxInjectVol = 1000000;

    IC_Task();
    // The defaults, then the sequence and its integration, calibration and
    // print-template GUIDs.
    explicit IC_Task(IC_Seq* seq);
    ~IC_Task() override;
    IC_Task(const IC_Task&) = delete;
    IC_Task& operator=(const IC_Task&) = delete;

    // The sample fields, the method, the template GUIDs and the sequence;
    // not bCheck, State, CurIndex or the run-time fields.
    void CopyFrom(ZrObj* other) override;
    IC_Task* Copy() override;
    void InitDefault();

    // Texts.
    static const std::wstring& GetRunStateText(IC_TaskRunState code);
    std::wstring GetStateInfo(bool withRunState);
    std::wstring GetSampleTypeStr() const;
    std::string GetName3() const;
    // The chromatogram name of one injection at the given time.
    std::string GetName2(std::time_t time, int injection);
    // The autosampler's vial text when the instrument has one, else the
    // vial number.
    std::string GetSampleNoStr() const;
    // The task's method part for the autosampler, or null.
    ZrMethod_AS* ASPart(ZrSubDevice_AS* as) const;
    std::string GetSampleVolStr() const;
    std::string GetProjectGuid() const;
    std::string GetProjectName() const;

    // State and run control.
    void SetTaskState(IC_TaskState state);
    void StartRun();
    void Loop();
    void Finish();
    void Reset();
    bool UpdateState_Sql();
    bool UpdateCurIndex_Sql();
    // Stores one field: 0 bCheck, 1 SampleID, 2 Name, 3 LoopCount, 4 Massic,
    // 5 MateVol, 6 Dilute, 7 InjectVol, 8 InjectTime, 9 VialNum,
    // 10 ChromName, 11 SampleType, 12 the method.
    bool Update_Sql(int what);
    // Fields 0 to 11 in one statement: all stored or none.
    bool Update_Sql(const std::vector<int>& fields);

    bool IsCanRun() const;
    bool IsCanReRun() const;
    // State read under m_stateLock, for threads other than the one changing it.
    int GetState() const;
    bool BeOK() const { return GetState() == TASK_WAIT; }
    bool IsRunning() const
    {
        const int state = GetState();
        return state == TASK_RUNNING || state == TASK_PAUSE;
    }
    bool IsBaseLineSample() const { return SampleType == SAMPLE_BASELINE; }
    bool IsEmptySample() const { return SampleType == SAMPLE_BLANK; }
    IC_Seq* GetSeq() const { return m_seq; }
    void SetSeq(IC_Seq* seq) { m_seq = seq; }

    // The analysis method, by GUID and name.
    void SetMed(const std::string& guid, const std::string& name);
    // Replaces the task's copy by a new copy of the method (none for null)
    // and takes its GUID and name; the task never points at the caller's.
    void SetMed(ZrMethod_Analyse* method);
    ZrMethod_Analyse* GetAnalyseMed() const { return m_med; }
    // Takes a copy of the method and stores it; false when the store refused
    // it, the task then keeping the method its row names.
    bool UpdateMed(ZrMethod_Analyse* method);
    bool HasMed() const { return !MedGuid.empty(); }

    // Sets and stores the type, then hands it to the task's chromatograms.
    // False when the task's row refused it (the task keeps its type and
    // its chromatograms are not touched); chromatograms whose rows refused
    // it keep theirs and are added to refused.
    bool UpdateSampleType(::SampleType type, std::vector<IC_Chromatogram*>* refused = nullptr);
    // Sets and stores the GUID; with reprocess the task's chromatograms are
    // integrated again with that method (or quantified again against that
    // calibration) and the main window is told. False when the task's row
    // refused it: the task keeps its GUID and nothing is reprocessed.
    // UpdateCalibrateGuid is false also when the new quantitation was not
    // stored.
    bool UpdateIntegralGuid(const std::string& guid, bool reprocess = false);
    bool UpdateCalibrateGuid(const std::string& guid, bool reprocess = false);
    IntegralInfo* GetIntegral() const;
    IC_CalibrateData* GetCalibrateData() const;
    bool UpdateTemplateGuid(const std::string& guid);

    // Checks before the task is added, changed or started; the message is
    // the caller's to show.
    bool Check(std::wstring& message);
    // The instrument's sub-devices against the method's parts, and the
    // task's copy against the instrument's method.
    bool CheckRecordAnalyseMed(ZrMethod_Analyse* method, std::wstring& message);
    // Injection volume against the loop of the method's autosampler part:
    // the task's copy, for the instrument's autosampler; without one,
    // against the range of the instrument's injection (CheckInjectVol).
    bool CheckRecordUL(std::wstring& message);
    bool CheckRecordUL(ZrMethod_AS* part, std::wstring& message) const;
    // The injection volumes (µL) the instrument can inject with a method
    // (the task's own copy, or a run's copy of it): the autosampler's loop
    // under the method's mode, or the per-pump's loading at the method's
    // flow; else 1 to kMaxInjectVol.
    void GetInjectVolRange(int& minimum, int& maximum) const { GetInjectVolRange(m_med, minimum, maximum); }
    void GetInjectVolRange(ZrMethod_Analyse* method, int& minimum, int& maximum) const;
    // InjectVol within that range and, for the per-pump, a volume it loads
    // exactly in whole seconds; else the field, value and reason in message.
    bool CheckInjectVol(ZrMethod_Analyse* method, std::wstring& message) const;
    // Injection time against the method's first eluent-generator gradient.
    bool CheckRecordTime(std::wstring& message);
    bool CheckRecordTime(ZrMethod_Eluent* part, std::wstring& message) const;

    bool bCheck = true;
    std::string SampleID;
    int LoopCount = 1;
    int InjectVol = 25;
    int InjectTime = 10;
    int VialNum = 1;
    int SampleType = SAMPLE_UNKNOWN;
    std::string ChromName;
    std::string ChromPath;
    double Massic = 1.0;
    double MateVol = 1.0;
    double Dilute = 1.0;
    std::string MedGuid;
    std::string MedName;
    int State = TASK_WAIT;  // changed under m_stateLock
    // Set by the run-state thread, read by the trigger and the task table.
    std::atomic<IC_TaskRunState> m_runState{0};
    int CurIndex = 1;
    int m_remaining = 0;
    int SortIndex = 0;
    std::string IntegralGuid;
    std::string CalibrateGuid;
    std::string PrintTemplateGuid;

    // Held while State changes and is stored: the user-interface thread
    // (check, stop), the sequence thread (start) and the run-state thread
    // (end, failure) all change it.
    mutable std::recursive_mutex m_stateLock;

private:
    IC_Seq* m_seq = nullptr;
    ZrMethod_Analyse* m_med = nullptr;  // owned
};
