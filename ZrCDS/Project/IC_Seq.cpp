/*
 * Keeps a sequence's ordered task list in memory and in step with its stored rows, answers state
 * and ribbon queries about the current task, and turns trace text files into chromatograms. Tasks
 * are loaded lazily through GetTasks, and the sequence owns them from then on. Adding, inserting,
 * erasing and clearing change the list under the sequence's lock, while the store calls of these
 * edits run outside it. GetTasks is also called with the lock already held and locks again, so the
 * lock has to be re-entrant. ImportTest reads and checks a whole file through ReadTrace before it
 * makes a chromatogram from the values.
 */
#include "ZrCDS/Project/IC_Seq.h"

#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ProjectLog.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

}  // namespace

IC_Seq::IC_Seq(ZrProject* project) : m_project(project)
{
    m_objType = static_cast<ICObjectType>(IC_OBJ_SEQ);
}

// The list owns its tasks, so a pointer got from GetTasks or GetCurTask must not be used after the
// sequence is gone.
IC_Seq::~IC_Seq()
{
    for (IC_Task* task : m_tasks)
        delete task;
}

std::vector<IC_Task*>& IC_Seq::GetTasks()
{
    // Under the lock the user-interface thread inserts with.
    ZrCSLock lock(*this);
    // The flag keeps a sequence that has no stored tasks from asking the store again at each call.
    if (m_tasks.empty() && !m_tasksLoaded)
        GetTask_Sql();
    return m_tasks;
}

// Appends what the store returns, so calling it again after a successful load would list the
// stored tasks twice; GetTasks guards against that with m_tasksLoaded.
bool IC_Seq::GetTask_Sql()
{
    std::vector<IC_Task*> loaded;
    // On failure the list and m_tasksLoaded stay untouched, so the next GetTasks on an empty list
    // tries again.
    if (!Store().GetTasks(this, loaded))
        return false;
    for (IC_Task* task : loaded)
        if (task->State == TASK_RUNNING)
            task->State = TASK_EXCEPTION;
    ZrCSLock lock(*this);
    m_tasks.insert(m_tasks.end(), loaded.begin(), loaded.end());
    m_tasksLoaded = true;
    return true;
}

// Takes over the task. A false result means only that storing failed: the task is in the list all
// the same and must not be deleted by the caller.
bool IC_Seq::AddTask(IC_Task* task)
{
    {
        // The stored tasks come first, so a later look finds them all, once.
        ZrCSLock lock(*this);
        GetTasks();
        m_tasks.push_back(task);
        // Sort indexes count from 1 and the task is already in the list, so a task added to three
        // others gets 4.
        task->SortIndex = static_cast<int>(m_tasks.size());
    }
    task->SetSeq(this);
    return AddTask_Sql(task);
}

bool IC_Seq::InsertTask(int index, IC_Task* task)
{
    {
        ZrCSLock lock(*this);
        GetTasks();
        // An index out of range goes to the nearest end: with five tasks, 9 becomes 5, which
        // appends the task with sort index 6, and -1 becomes 0.
        index = std::clamp(index, 0, static_cast<int>(m_tasks.size()));
        m_tasks.insert(m_tasks.begin() + index, task);
        task->SortIndex = index + 1;
    }
    task->SetSeq(this);
    bool ok = AddTask_Sql(task);
    // The new row is stored first, then the tasks behind it get their shifted indexes. ReSortTask
    // stands before ok so that the renumbering runs even when storing the task failed.
    return ReSortTask() && ok;
}

bool IC_Seq::EraseTask(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    return EraseTask(m_tasks[index]);
}

// Deletes the task object as well, so the caller's pointer is dead after a successful search. A
// false result can mean that the task was not in the list, or that it is gone from memory but a
// store call failed.
bool IC_Seq::EraseTask(IC_Task* task)
{
    auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (it == m_tasks.end())
        return false;
    // The row goes while the object still lives, because the store finds it by the task's GUID.
    bool ok = DelTask_Sql(task);
    {
        ZrCSLock lock(*this);
        // Looked up again under the lock: an insertion since the first search may have moved the
        // elements and made the iterator invalid.
        it = std::find(m_tasks.begin(), m_tasks.end(), task);
        m_tasks.erase(it);
        // Cleared before the delete and under the same lock, so GetCurTask and GetRunInfo cannot
        // pick up a freed task.
        if (m_curTask == task)
            m_curTask = nullptr;
        delete task;
    }
    return ReSortTask() && ok;
}

// Closes the gaps in the numbering: after the second of tasks 1, 2, 3 is erased, the remaining 1,
// 3 become 1, 2. An empty list counts as success without a store call.
bool IC_Seq::ReSortTask()
{
    for (std::size_t i = 0; i < m_tasks.size(); ++i)
        m_tasks[i]->SortIndex = static_cast<int>(i) + 1;
    return m_tasks.empty() || Store().UpdateTaskSortIndex(m_tasks);
}

bool IC_Seq::ClearTask()
{
    {
        ZrCSLock lock(*this);
        // The current task is one of those deleted below, so the pointer is dropped in the same
        // locked section.
        m_curTask = nullptr;
        for (IC_Task* task : m_tasks)
            delete task;
        m_tasks.clear();
    }
    return ClearTask_Sql();
}

bool IC_Seq::AddTask_Sql(IC_Task* task)
{
    return Store().AddTask(m_guid, task);
}

bool IC_Seq::DelTask_Sql(IC_Task* task)
{
    return Store().DelTask(task->m_guid);
}

bool IC_Seq::ClearTask_Sql()
{
    return Store().ClearTasks(m_guid);
}

void IC_Seq::SetCurTask(IC_Task* task)
{
    ZrCSLock lock(*this);
    m_curTask = task;
}

IC_Task* IC_Seq::GetCurTask()
{
    ZrCSLock lock(*this);
    return m_curTask;
}

IC_Task* IC_Seq::GetNextStartTask()
{
    return GetNextStartTask(nullptr);
}

// Goes by list order, not by state or time. The caller can pass over one task with skip; null
// excludes none.
IC_Task* IC_Seq::GetNextStartTask(IC_Task* skip)
{
    // The user-interface thread inserts and erases under the same lock:
    // taken before the tasks are looked at (and loaded).
    ZrCSLock lock(*this);
    std::vector<IC_Task*>& tasks = GetTasks();
    for (IC_Task* task : tasks)
        if (task != skip && task->bCheck && task->IsCanRun())
            return task;
    return nullptr;
}

bool IC_Seq::IsRunning()
{
    ZrCSLock lock(*this);
    return m_curTask && m_curTask->IsRunning();
}

bool IC_Seq::IsPause() const
{
    return std::any_of(m_tasks.begin(), m_tasks.end(),
                       [](const IC_Task* t) { return t->GetState() == TASK_PAUSE; });
}

void IC_Seq::SetSeqMode(SeqMode mode)
{
    Mode = mode;
    UpdateMode_Sql();
}

bool IC_Seq::UpdateMode_Sql()
{
    return Store().UpdateSeqMode(this);
}

void IC_Seq::SetbShutDown()
{
    ShutDown = !ShutDown;
    UpdateShutDown_Sql();
}

bool IC_Seq::UpdateShutDown_Sql()
{
    return Store().UpdateSeqShutDown(this);
}

bool IC_Seq::UpdateFilter(int filter)
{
    m_filter = filter;
    return Store().UpdateSeqFilter(this, filter);
}

// The SetTemplate_ setters change only the members; this call writes them to the store.
bool IC_Seq::UpdateSeqTemplate_Sql()
{
    return Store().UpdateProjectTemplate(this);
}

void IC_Seq::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    Store().UpdateSeqName(m_guid, m_name);
    // The message is posted, so the caller does not wait for the window. It carries the bare
    // pointer, and the sequence must still exist when the message is handled.
    if (ZrInstrument* instrument = GetInstrument())
        PostMessage(instrument->m_hMainWnd, WM_SEQ_RENAME, reinterpret_cast<WPARAM>(this), 0);
}

ZrInstrument* IC_Seq::GetInstrument() const
{
    return InstrumentGuid.empty() ? nullptr : ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(InstrumentGuid);
}

void IC_Seq::Finish()
{
    if (!ShutDown)
        return;
    if (ZrInstrument* instrument = GetInstrument()) {
        SEQLOG(INFO) << m_name << " 序列结束，关闭仪器：" << instrument->m_name;
        instrument->ShutDown();
    }
}

void IC_Seq::SetState(int state)
{
    m_state = state;
    // Only a change to running stamps the time, so a finished or stopped sequence still shows when
    // its last run began.
    if (state == SEQ_RUNNING)
        m_startTime = std::time(nullptr);
}

std::wstring IC_Seq::GetStateStr() const
{
    switch (m_state) {
    case SEQ_RUNNING: return L"正在运行";
    case SEQ_FINISHED: return L"完成";
    case SEQ_STOPPED: return L"终止";
    case SEQ_EXCEPTION: return L"异常";
    default: return L"等待运行";
    }
}

std::string IC_Seq::GetStartTime() const
{
    if (m_state == SEQ_WAIT)
        return "";
    std::time_t time = static_cast<std::time_t>(m_startTime);
    std::tm t{};
    localtime_r(&time, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

std::wstring IC_Seq::GetStateInfo()
{
    ZrCSLock lock(*this);
    return m_curTask ? m_curTask->GetStateInfo(true) : std::wstring();
}

bool IC_Seq::GetRunInfo(std::wstring& sample, std::wstring& time)
{
    sample = L"--";
    time = L"--";
    // Held to the end, so the task cannot be erased while its fields are being read.
    ZrCSLock lock(*this);
    if (!m_curTask)
        return true;
    if (m_curTask->GetState() == TASK_STOP)
        return false;
    wchar_t buf[64];
    ZrInstrument* instrument = GetInstrument();
    ZrSubDevice_AS* as = instrument ? instrument->GetSubDeviceAS() : nullptr;
    std::wstring vial;
    // Without an autosampler, or when it has no text for the vial, the plain number is shown: vial
    // 12 in injection 2 of 5 gives "12(2/5)", a vial text of "A3" gives "A3(2/5)".
    if (as && as->GetVialString(m_curTask->ASPart(as), m_curTask->VialNum, vial)) {
        std::swprintf(buf, 64, L"%ls(%d/%d)", vial.c_str(), m_curTask->CurIndex, m_curTask->LoopCount);
    } else {
        std::swprintf(buf, 64, L"%d(%d/%d)", m_curTask->VialNum, m_curTask->CurIndex, m_curTask->LoopCount);
    }
    sample = buf;
    // A negative remainder shows as 00:00. 125 seconds give "02:05"; minutes do not roll over into
    // hours, so 6000 gives "100:00".
    int remaining = std::max(0, m_curTask->m_remaining);
    std::swprintf(buf, 64, L"%02d:%02d", remaining / 60, remaining % 60);
    time = buf;
    return true;
}

ZrMethod_Analyse* IC_Seq::GetChromMed() const
{
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(InstrumentGuid);
    return instrument != nullptr && !ChromMedGuid.empty() ? instrument->GetMed(ChromMedGuid) : nullptr;
}

IntegralInfo* IC_Seq::GetIntegral() const
{
    return IntegralGuid.empty() ? nullptr : ZrIntegralMgr::GetInstance()->GetIntegral(IntegralGuid);
}

IC_CalibrateData* IC_Seq::GetCalibrateData() const
{
    return CalibrateGuid.empty() ? nullptr
                                 : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(CalibrateGuid);
}

ZrPrintTemplate* IC_Seq::GetPrintTemplate() const
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    ZrPrintTemplate* t = mgr.GetPrintTemplate(PrintTemplateGuid);
    return t != nullptr ? t : mgr.GetDefaultTemplate();
}

namespace {

// A detector value of an imported trace beyond this (in the file's
// thousandths) is no signal, and its peaks would not be finite.
constexpr double kMaxTraceValue = 1e15;

// The values of a trace file: the second tab-separated field of each line.
// Blank lines and lines of one field are passed by, and so are lines before
// the first value whose second field is no number (a header); after it such
// a line, a value not finite or beyond kMaxTraceValue, or a file without a
// value refuses the file, with the reason (naming the line) in why.
// reading is told the share of the file read now and then; false from it
// stops the reading (false, why empty).
bool ReadTrace(const std::string& path, std::vector<double>& values, std::string& why,
               const std::function<bool(double share)>& reading)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "无法打开";
        return false;
    }
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    // An unknown or zero size becomes 0, and the progress share is then reported as 0 instead of
    // dividing by it.
    const double bytes = sizeError || size == 0 ? 0.0 : static_cast<double>(size);
    constexpr size_t kLinesPerReport = 1 << 16;
    std::string line;
    size_t lineNo = 0;
    size_t skipped = 0;
    auto refuse = [&](const char* what) {
        why = "第" + std::to_string(lineNo) + "行" + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (reading && lineNo % kLinesPerReport == 0) {
            const double at = static_cast<double>(in.tellg());
            // tellg gives -1 once the end of the file was reached, as after a last line without a
            // line break; the test on at turns that into a share of 0.
            if (!reading(bytes > 0 && at > 0 ? std::min(1.0, at / bytes) : 0.0)) {
                why.clear();
                return false;
            }
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            // Adds one only for a line with some text in it; blank lines are left out of the
            // warning's count.
            skipped += line.find_first_not_of(" \r") != std::string::npos;
            continue;
        }
        // Without a second tab the field runs to the end of the line. In "0.01", tab, "1234" the
        // tab is at 4 and the field covers positions 5 to 8, with fieldEnd at 9.
        const size_t fieldEnd = std::min(line.find('\t', tab + 1), line.size());
        const char* begin = line.c_str() + tab + 1;
        const char* stop = line.c_str() + fieldEnd;
        char* end = nullptr;
        const double value = std::strtod(begin, &end);
        // strtod skips leading white space, tabs included, so with an empty second field it would
        // read the third one; end then lies beyond stop and the line is no number. That test must
        // precede all_of, which needs end not to pass stop. Only blanks and a carriage return may
        // follow the number, so "12 mV" fails.
        const bool isNumber = end != begin && end <= stop &&
                              std::all_of(static_cast<const char*>(end), stop, [](char c) { return c == ' ' || c == '\r'; });
        if (!isNumber) {
            if (!values.empty())
                return refuse("：第二列不是数值");
            ++skipped;
            continue;
        }
        // strtod accepts "nan" and "inf" and returns infinity for a number too large, so passing
        // the number test is not enough.
        if (!std::isfinite(value) || std::fabs(value) > kMaxTraceValue)
            return refuse("：数值无效或超出范围");
        values.push_back(value);
    }
    if (values.empty()) {
        why = "没有可读的数据点（每行第二列为数值，以制表符分隔）";
        return false;
    }
    if (skipped > 0)
        SEQLOG(WARNING) << path << "：" << skipped << " 行没有第二列数值，已跳过";
    return true;
}

}  // namespace

bool IC_Seq::ImportTest(const std::vector<std::string>& paths, std::string* message,
                        const ImportProgress& progress)
{
    constexpr int kDetectorMachineType = 18;
    // Each file: reading is the first half of its share, making and
    // integrating the chromatogram the second.
    auto tell = [&](size_t file, double within) {
        if (!progress)
            return true;
        // With four files, the second one (index 1) half done gives (1 + 0.5) / 4, reported as 37
        // percent.
        const double whole = (static_cast<double>(file) + within) / static_cast<double>(paths.size());
        return progress(file, static_cast<int>(whole * 100.0));
    };
    bool ok = true;
    for (size_t file = 0; file < paths.size(); ++file) {
        const std::string& path = paths[file];
        std::vector<double> values;
        std::string why;
        const bool read = ReadTrace(path, values, why, [&](double share) { return tell(file, share / 2); });
        // An empty reason tells a stop from a refusal. A stop leaves ok as it was, so a stopped
        // import returns true unless an earlier file failed.
        if (!read && why.empty())
            break;  // stopped by the caller
        if (!read) {
            SEQLOG(WARNING) << "导入文件被拒绝：" << path << "：" << why;
            if (message)
                *message += path + "：" + why + "\n";
            ok = false;
            continue;
        }
        // The last chance to stop before this file's chromatogram exists.
        if (!tell(file, 0.5))
            break;
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->CreateChrom_Test(this, path);
        if (chrom == nullptr) {
            ok = false;
            continue;
        }
        const GUID none{};
        for (double value : values) {
            // The file holds thousandths: 1234 is collected as 1.234.
            ZrValueSmart point(value / 1000.0);
            chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "Detector1", point, none);
        }
        chrom->StopCollect();
        chrom->PeakIntegral(false, true);
        // The answer is not used here, since this chromatogram is complete; a caller that wants to
        // stop is asked again during the next file.
        tell(file, 1.0);
    }
    return ok;
}
