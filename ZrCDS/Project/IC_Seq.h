#pragma once
// An injection sequence: the ordered tasks one instrument runs, within one
// project, with the templates new tasks take, a mode, the shut-down switch,
// a start delay and its queue state. Stored as a row of tb_Seq, its
// templates as a row of tb_projecttemplate, its tasks as rows of tb_Task.
//
// The current task is read by the user interface while the instrument's
// threads change it: it and the task list (inserting, erasing, the
// sequence thread's search for the next task) are guarded by the
// sequence's lock.
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IC_Task;
class ZrInstrument;
class ZrProject;
class IC_CalibrateData;
class IntegralInfo;
class ZrMethod_Analyse;
class ZrPrintTemplate;

inline constexpr int IC_OBJ_SEQ = 2;

class IC_Seq : public IC_Object, public ZrLockBase {
public:
    enum SeqMode : int { SEQ_ACTIVE = 0, SEQ_PASSIVE = 1 };
    enum QueueState : int {
        SEQ_EXCEPTION = -1,
        SEQ_WAIT = 0,
        SEQ_RUNNING = 1,
        SEQ_FINISHED = 2,
        SEQ_STOPPED = 3,
    };

    explicit IC_Seq(ZrProject* project);
    ~IC_Seq() override;
    IC_Seq(const IC_Seq&) = delete;
    IC_Seq& operator=(const IC_Seq&) = delete;

    // Tasks, loaded on first use.
    std::vector<IC_Task*>& GetTasks();
    // Loads the stored tasks; a task stored as running becomes an
    // exception, since no run survives the program.
    bool GetTask_Sql();
    int GetCount() const { return static_cast<int>(m_tasks.size()); }
    bool AddTask(IC_Task* task);
    bool InsertTask(int index, IC_Task* task);
    bool EraseTask(int index);
    bool EraseTask(IC_Task* task);
    bool ReSortTask();
    bool ClearTask();
    bool AddTask_Sql(IC_Task* task);
    bool DelTask_Sql(IC_Task* task);
    bool ClearTask_Sql();

    void SetCurTask(IC_Task* task);
    IC_Task* GetCurTask();
    // The first checked task that can run, or null.
    IC_Task* GetNextStartTask();
    IC_Task* GetNextStartTask(IC_Task* skip);
    bool IsRunning();
    bool IsPause() const;

    void SetSeqMode(SeqMode mode);
    bool IsSeqActiveMode() const { return Mode == SEQ_ACTIVE; }
    bool UpdateMode_Sql();
    void SetbShutDown();
    bool IsShutDown() const { return ShutDown; }
    bool UpdateShutDown_Sql();
    bool UpdateFilter(int filter);
    int GetFilter() const { return m_filter; }
    void SetFilter(int filter) { m_filter = filter; }

    void SetTemplate_ChromMed(const std::string& guid) { ChromMedGuid = guid; }
    void SetTemplate_Integral(const std::string& guid) { IntegralGuid = guid; }
    void SetTemplate_Calibrate(const std::string& guid) { CalibrateGuid = guid; }
    void SetTemplate_PrintTemplate(const std::string& guid) { PrintTemplateGuid = guid; }
    bool UpdateSeqTemplate_Sql();
    // The templates by their GUIDs: the analysis method of the sequence's
    // instrument, the integration method, the calibration (each null when
    // none has the GUID) and the print template (the default without one).
    ZrMethod_Analyse* GetChromMed() const;
    IntegralInfo* GetIntegral() const;
    IC_CalibrateData* GetCalibrateData() const;
    ZrPrintTemplate* GetPrintTemplate() const;

    // Sets and stores the name; the instrument's main window is told
    // (WM_SEQ_RENAME).
    void SetName(const std::wstring& name) override;
    // The instrument that runs the sequence, or null.
    ZrInstrument* GetInstrument() const;
    // With the shut-down switch on, every device of the instrument is shut
    // down (the sequence has no task left to run).
    void Finish();
    // Detector traces from text files (the second tab-separated field of a
    // line, in thousandths) into new, finished and integrated chromatograms
    // of the sequence, one per file; false when a file could not be read or
    // was refused (no value, a value that is not finite or out of range, a
    // line after the first value without one), each reason, naming the
    // file and line, appended to message as a line of its own.
    // progress, when given, is called from the importing thread with the
    // file being read and the percentage of the whole import; false from it
    // stops the import before the next chromatogram is made (those made stay).
    using ImportProgress = std::function<bool(size_t file, int percent)>;
    bool ImportTest(const std::vector<std::string>& paths, std::string* message = nullptr,
                    const ImportProgress& progress = {});

    void SetState(int state);
    int GetState() const { return m_state; }
    std::wstring GetStateStr() const;
    std::string GetStartTime() const;
    std::wstring GetStateInfo();
    // Ribbon texts of the current task: "vial(injection/count)" and the
    // remaining "mm:ss". False when the current task was stopped.
    bool GetRunInfo(std::wstring& sample, std::wstring& time);

    ZrProject* GetProject() const { return m_project; }
    void SetProject(ZrProject* project) { m_project = project; }

    int Mode = SEQ_ACTIVE;
    bool ShutDown = false;
    std::string InstrumentGuid;
    std::string CalibrateGuid;
    std::string ChromMedGuid;
    std::string PrintTemplateGuid;
    std::string IntegralGuid;
    int m_delay = 0;

private:
    ZrProject* m_project;
    std::vector<IC_Task*> m_tasks;
    bool m_tasksLoaded = false;
    IC_Task* m_curTask = nullptr;
    int m_filter = 0;
    // Written by the user-interface and sequence threads, read by all.
    std::atomic<std::int64_t> m_startTime{0};
    std::atomic<int> m_state{SEQ_WAIT};
};
