/*
 * Carries one sample through its life: it is filled from its sequence, checked against the
 * instrument, run injection by injection and updated afterwards. Setters that store a field change
 * the object first, because the store reads the new value from the task, and put the old value
 * back when the row is refused. State changes are made and stored under m_stateLock, since several
 * threads make them. The task owns a deep copy of its analysis method, and the checks compare that
 * copy with the instrument's current one. Changes of sample type, integration or calibration can
 * also be carried on to the task's chromatograms.
 */
#include "ZrCDS/Project/IC_Task.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ProjectLog.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMaxChromName = 200;

ZrDBTool& TaskStore()
{
    return ZrDBTool::GetInstance();
}

// Cuts a UTF-8 text at max bytes without splitting a character.
void CutUtf8(std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return;
    // Bytes of the form 10xxxxxx continue a character, so the cut steps back to a byte that starts
    // one. With max 200 and a three-byte character at 199 to 201, byte 200 is a continuation and
    // byte 199 is not, so the text is cut to 199 bytes.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

}  // namespace

IC_Task::IC_Task()
{
    InitDefault();
}

IC_Task::IC_Task(IC_Seq* seq)
{
    // The defaults come first because InitDefault sets m_seq to null.
    InitDefault();
    m_seq = seq;
    if (seq) {
        IntegralGuid = seq->IntegralGuid;
        CalibrateGuid = seq->CalibrateGuid;
        PrintTemplateGuid = seq->PrintTemplateGuid;
    }
}

IC_Task::~IC_Task()
{
    delete m_med;
}

void IC_Task::InitDefault()
{
    // The pointer is overwritten without a delete, so this may run only while the task owns no
    // method copy, as in the constructors.
    m_med = nullptr;
    m_objType = static_cast<ICObjectType>(IC_OBJ_TASK);
    m_seq = nullptr;
    m_remaining = 0;
    m_runState = 0;
}

void IC_Task::CopyFrom(ZrObj* other)
{
    IC_Object::CopyFrom(other);
    // An object of another kind gives only its base fields, and a copy onto itself stops here.
    auto* task = dynamic_cast<IC_Task*>(other);
    if (!task || task == this)
        return;
    LoopCount = task->LoopCount;
    InjectTime = task->InjectTime;
    VialNum = task->VialNum;
    SampleType = task->SampleType;
    InjectVol = task->InjectVol;
    ChromPath = task->ChromPath;
    SampleID = task->SampleID;
    ChromName = task->ChromName;
    SortIndex = task->SortIndex;
    Massic = task->Massic;
    MateVol = task->MateVol;
    Dilute = task->Dilute;
    // Two calls in this order: the first makes a copy of the method and takes that method's GUID
    // and name, the second then sets the ones the source task holds. The second is also needed
    // when the source has a GUID but no copy, because a null method leaves GUID and name alone.
    SetMed(task->m_med);
    SetMed(task->MedGuid, task->MedName);
    IntegralGuid = task->IntegralGuid;
    CalibrateGuid = task->CalibrateGuid;
    PrintTemplateGuid = task->PrintTemplateGuid;
    m_seq = task->m_seq;
}

IC_Task* IC_Task::Copy()
{
    auto* task = new IC_Task();
    task->CopyFrom(this);
    return task;
}

const std::wstring& IC_Task::GetRunStateText(IC_TaskRunState code)
{
    // The position in the table is the run-state code, so a new text must go at the index of its
    // code and IC_TASK_RUN_STATE_COUNT must grow with it.
    static const std::array<std::wstring, IC_TASK_RUN_STATE_COUNT> texts = {
        L"",           L"倒计时运行", L"发送方法",     L"归零",         L"等待设备空闲",
        L"正在进样",   L"等待采集",   L"开始采集",     L"正在采集",     L"当前针采集完成",
        L"采集完成",   L"等待手动进样", L"等待洗针",   L"手动进样取消", L"方法发送异常",
        L"归零异常",   L"进样器进样异常", L"空瓶",     L"空瓶",         L"顶针",
        L"进样器掉线", L"掉线",       L"异常"};
    static const std::wstring none;
    // The result is a reference, so an out-of-range code gets a static empty string rather than a
    // temporary.
    if (code < 0 || code >= IC_TASK_RUN_STATE_COUNT)
        return none;
    return texts[code];
}

std::wstring IC_Task::GetStateInfo(bool withRunState)
{
    switch (GetState()) {
    case TASK_WAIT: return L"等待";
    case TASK_RUNNING:
        // Code 8, for example, gives "运行中-正在采集"; code 0 has no text and leaves the plain state.
        if (withRunState && m_runState != 0)
            return L"运行中-" + GetRunStateText(m_runState);
        return L"运行中";
    case TASK_PAUSE: return L"暂停";
    case TASK_STOP: return L"终止";
    case TASK_FINISH: return L"完成";
    case TASK_EXCEPTION:
        // Code 22 names the instrument's own fault text when it has one.
        if (m_runState == 22) {
            std::wstring text;
            ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
            if (instrument && instrument->IsException(text))
                return text;
            return L"异常";
        }
        // Other codes show their own text from the table; without one the general fault text below
        // is used.
        if (m_runState != 0 && !GetRunStateText(m_runState).empty())
            return GetRunStateText(m_runState);
        return L"异常";
    default: return L"";
    }
}

std::wstring IC_Task::GetSampleTypeStr() const
{
    switch (SampleType) {
    case SAMPLE_UNKNOWN: return L"未知样品";
    case SAMPLE_STD: return L"标准样品";
    case SAMPLE_BASELINE: return L"基线";
    case SAMPLE_BLANK: return L"空白";
    default: return L"";
    }
}

std::string IC_Task::GetName3() const
{
    // A task named "A" with LoopCount 3 and CurIndex 2 gives "A_3_2".
    return m_name + "_" + std::to_string(LoopCount) + "_" + std::to_string(CurIndex);
}

// Expands the % codes of ChromName in one pass, or takes the task's name when there is no pattern.
// With the name "A" and a time in March 2024, "%s-%Y%m" gives "A-20243".
std::string IC_Task::GetName2(std::time_t time, int injection)
{
    std::string name;
    if (ChromName.empty()) {
        name = m_name;
    } else {
        std::tm t{};
        // localtime_r writes into the local t, so threads naming chromatograms at once do not
        // share a buffer.
        localtime_r(&time, &t);
        auto format = [&t](const char* f) {
            char buf[32];
            std::strftime(buf, sizeof buf, f, &t);
            return std::string(buf);
        };
        const std::string& p = ChromName;
        for (std::size_t i = 0; i < p.size(); ++i) {
            // A % at the very end has no code after it and is copied as an ordinary character.
            if (p[i] != '%' || i + 1 == p.size()) {
                name += p[i];
                continue;
            }
            char c = p[i + 1];
            std::string part;
            bool known = true;
            switch (c) {
            case '#': part = GetSampleNoStr(); break;
            case 'D': part = format("%Y-%m-%d"); break;
            case 'T': part = format("%H:%M"); break;
            // tm_year counts from 1900 and tm_mon from 0, hence the additions. These single fields
            // are not padded with zeros, unlike those of %D and %T.
            case 'Y': part = std::to_string(t.tm_year + 1900); break;
            case 'm': part = std::to_string(t.tm_mon + 1); break;
            case 'd': part = std::to_string(t.tm_mday); break;
            case 'H': part = std::to_string(t.tm_hour); break;
            case 'M': part = std::to_string(t.tm_min); break;
            case 'S': part = std::to_string(t.tm_sec); break;
            case 'i': part = SampleID; break;
            case 's': part = m_name; break;
            case 'n': part = std::to_string(SortIndex); break;
            case 'v': part = GetSampleVolStr(); break;
            default: known = false; break;
            }
            if (known) {
                name += part;
                // Steps over the code letter just used. After an unknown code only the % is
                // written, and the next round handles the following character itself: "%%s" gives
                // a % followed by the task's name.
                ++i;
            } else {
                name += '%';
            }
        }
    }
    // The cut comes before the injection number is added, so that long names of a repeated sample
    // still differ. The result can therefore exceed kMaxChromName by the length of that suffix.
    CutUtf8(name, kMaxChromName);
    if (LoopCount > 1)
        name += "_" + std::to_string(injection);
    return name;
}

std::string IC_Task::GetSampleNoStr() const
{
    ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
    if (ZrSubDevice_AS* as = instrument ? instrument->GetSubDeviceAS() : nullptr)
        return as->GetVialCString(ASPart(as), VialNum);
    return std::to_string(VialNum);
}

ZrMethod_AS* IC_Task::ASPart(ZrSubDevice_AS* as) const
{
    // The part is looked up by the autosampler's interface CLSID in the task's own copy. The
    // result is null without an autosampler, a CLSID or a copy, and also when the part found is of
    // another type.
    const GUID* clsid = as ? as->GetInterfaceCLSID() : nullptr;
    return m_med && clsid ? dynamic_cast<ZrMethod_AS*>(m_med->GetMethod(*clsid)) : nullptr;
}

std::string IC_Task::GetSampleVolStr() const
{
    return std::to_string(InjectVol) + "μL";
}

std::string IC_Task::GetProjectGuid() const
{
    if (!m_seq || !m_seq->GetProject())
        return "";
    return m_seq->GetProject()->m_guid;
}

std::string IC_Task::GetProjectName() const
{
    if (!m_seq || !m_seq->GetProject())
        return "";
    return m_seq->GetProject()->m_name;
}

void IC_Task::SetTaskState(IC_TaskState state)
{
    // The lock covers the store as well as the field, so the rows are written in the same order in
    // which the threads changed State.
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    State = state;
    UpdateState_Sql();
}

void IC_Task::StartRun()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    // An InjectTime of 10 gives 600 here; Loop and Reset set the same value for an injection that
    // starts afresh.
    m_remaining = InjectTime * 60;
    State = TASK_RUNNING;
    UpdateState_Sql();
    UpdateCurIndex_Sql();
}

void IC_Task::Loop()
{
    // Moves on to the next injection without comparing CurIndex with LoopCount, so the caller must
    // decide whether one is left.
    ++CurIndex;
    m_remaining = InjectTime * 60;
    UpdateCurIndex_Sql();
}

int IC_Task::GetState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return State;
}

void IC_Task::Finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    State = TASK_FINISH;
    UpdateState_Sql();
    // 10 is the index of "采集完成" in the run-state texts.
    m_runState = 10;
}

void IC_Task::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    State = TASK_WAIT;
    UpdateState_Sql();
    // CurIndex goes back to 1 in memory only; StartRun writes it to the row.
    CurIndex = 1;
    m_remaining = InjectTime * 60;
}

bool IC_Task::UpdateState_Sql()
{
    return TaskStore().UpdateTaskState(m_guid, State);
}

bool IC_Task::UpdateCurIndex_Sql()
{
    return TaskStore().UpdateTaskCurIndex(m_guid, CurIndex);
}

bool IC_Task::Update_Sql(int what)
{
    return TaskStore().UpdateTask(this, what);
}

bool IC_Task::Update_Sql(const std::vector<int>& fields)
{
    return TaskStore().UpdateTask(this, fields);
}

bool IC_Task::UpdateMed(ZrMethod_Analyse* method)
{
    // The copy in use is kept until the store has answered.
    std::unique_ptr<ZrMethod_Analyse> before(m_med);
    // With m_med cleared, SetMed does not delete the old copy, which now belongs to before. It
    // also makes a call with the task's own copy work, since the source lives until this method
    // returns.
    m_med = nullptr;
    const std::string beforeGuid = MedGuid;
    const std::string beforeName = MedName;
    SetMed(method);
    if (Update_Sql(12))
        return true;
    // The refused copy is deleted and the old one taken back. GUID and name need their own step,
    // because SetMed has already replaced them with the new method's.
    delete m_med;
    m_med = before.release();
    SetMed(beforeGuid, beforeName);
    return false;
}

bool IC_Task::IsCanRun() const
{
    const int state = GetState();
    // A paused task may go on only while an injection is left: with LoopCount 3 it may at CurIndex
    // 3 but not at 4.
    return state == TASK_WAIT || (state == TASK_PAUSE && CurIndex <= LoopCount);
}

bool IC_Task::IsCanReRun() const
{
    const int state = GetState();
    return state == TASK_STOP || state == TASK_EXCEPTION;
}

void IC_Task::SetMed(const std::string& guid, const std::string& name)
{
    MedGuid = guid;
    MedName = name;
}

void IC_Task::SetMed(ZrMethod_Analyse* method)
{
    // Without this test, passing the task's own copy would delete the source before it is copied.
    if (method == m_med)
        return;
    delete m_med;
    m_med = nullptr;
    // Null removes the copy but leaves MedGuid and MedName, so HasMed, which looks at the GUID
    // alone, can still be true.
    if (method == nullptr)
        return;
    m_med = new ZrMethod_Analyse;
    m_med->CopyFrom(method);
    SetMed(method->m_guid, method->m_name);
}

bool IC_Task::UpdateSampleType(::SampleType type, std::vector<IC_Chromatogram*>* refused)
{
    const int before = SampleType;
    SampleType = type;
    if (!Update_Sql(11)) {
        SampleType = before;
        return false;
    }
    if (!m_seq)
        return true;
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, m_seq->m_guid);
    // The list covers the whole sequence, so each chromatogram is matched by task GUID. The update
    // comes before the test of refused, so it also runs when the caller passes no list, and one
    // refusal does not stop the others.
    for (IC_Chromatogram* chrom : chroms)
        if (chrom->GetTaskGuid() == m_guid && !chrom->UpdateSampleType(type) && refused != nullptr)
            refused->push_back(chrom);
    return true;
}

bool IC_Task::UpdateIntegralGuid(const std::string& guid, bool reprocess)
{
    const std::string before = IntegralGuid;
    IntegralGuid = guid;
    // The number picks the GUID to store: 0 integration, 1 calibration, 2 print template.
    if (!TaskStore().UpdateTaskGuid(this, 0)) {
        IntegralGuid = before;
        return false;
    }
    IntegralInfo* method = reprocess ? GetIntegral() : nullptr;
    // An unknown method is only logged: the GUID is stored by now, so the result stays true and
    // the main window is still told.
    if (reprocess && method == nullptr)
        SEQLOG(WARNING) << "task " << m_name << ": no integration method " << guid;
    if (method != nullptr) {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsByTask(chroms, m_guid);
        for (IC_Chromatogram* chrom : chroms) {
            // A chromatogram whose data cannot be loaded is passed over, and the rest are still
            // integrated.
            if (!chrom->InitData())
                continue;
            chrom->SetIntegral(method);
            chrom->PeakIntegral(true, true);
        }
    }
    if (reprocess) {
        const HWND frame = ZrProjectMgr::GetInstance().GetMainWnd();
        // PostMessage queues the message and returns, so the window reacts later and this call
        // does not wait for it.
        PostMessage(frame, WM_INTEGRAL_DONE, 0, 0);
        PostMessage(frame, WM_INTEGRAL_PANE_FLUSH, 0, 0);
    }
    return true;
}

bool IC_Task::UpdateCalibrateGuid(const std::string& guid, bool reprocess)
{
    const std::string before = CalibrateGuid;
    CalibrateGuid = guid;
    if (!TaskStore().UpdateTaskGuid(this, 1)) {
        CalibrateGuid = before;
        return false;
    }
    if (IC_CalibrateData* cal = reprocess ? GetCalibrateData() : nullptr) {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsByTask(chroms, m_guid);
        std::vector<IC_Chromatogram*> loaded;
        for (IC_Chromatogram* chrom : chroms)
            if (chrom->InitData())
                loaded.push_back(chrom);
        // All loaded chromatograms go into one calculation. The GUID is already stored, so a false
        // from here on leaves the new GUID in place, unlike the refusal above.
        const bool quantified = cal->CalcUnstd(loaded, true);
        if (!quantified)
            SEQLOG(WARNING) << "task " << m_name << ": the quantitation against " << cal->m_name
                            << " was not stored";
        PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_CALIBRATE_DONE, 0, 0);
        return quantified;
    }
    return true;
}

IntegralInfo* IC_Task::GetIntegral() const
{
    return IntegralGuid.empty() ? nullptr : ZrIntegralMgr::GetInstance()->GetIntegral(IntegralGuid);
}

IC_CalibrateData* IC_Task::GetCalibrateData() const
{
    return CalibrateGuid.empty() ? nullptr
                                 : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(CalibrateGuid);
}

bool IC_Task::UpdateTemplateGuid(const std::string& guid)
{
    const std::string before = PrintTemplateGuid;
    PrintTemplateGuid = guid;
    if (TaskStore().UpdateTaskGuid(this, 2))
        return true;
    PrintTemplateGuid = before;
    return false;
}

bool IC_Task::Check(std::wstring& message)
{
    // Only a waiting task or one that failed an earlier check is examined; in any other state the
    // answer is true and the message is left alone.
    if (State != TASK_WAIT && State != TASK_CHECK_FAILED)
        return true;
    // The lambda lets each test leave early with its own message while State is still set in one
    // place below.
    const bool ok = [&] {
        if (!HasMed()) {
            message = L"方法不能为空";
            return false;
        }
        ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
        // Without an instrument there is nothing to compare with, so having a method is enough.
        if (instrument == nullptr)
            return true;
        ZrMethod_Analyse* method = instrument->GetMed(MedGuid);
        if (method == nullptr) {
            message = L"方法不存在, 请重新选择方法";
            return false;
        }
        // The tests stop at the first failure, so the message names that one alone.
        return CheckRecordAnalyseMed(method, message) && CheckRecordUL(message) && CheckRecordTime(message);
    }();
    // Started meanwhile by the sequence thread: the run's state stays.
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (State == TASK_WAIT || State == TASK_CHECK_FAILED)
        State = ok ? TASK_WAIT : TASK_CHECK_FAILED;
    return ok;
}

bool IC_Task::CheckRecordAnalyseMed(ZrMethod_Analyse* method, std::wstring& message)
{
    ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
    if (instrument == nullptr || method == nullptr)
        return true;
    std::vector<ZrSubDevice*> subs;
    instrument->GetSubDevices_propertys(subs);
    std::vector<GUID> clsids;
    for (int i = 0; i < method->GetCount(); ++i)
        clsids.push_back(method->GetModuleSubDeviceGuid(i));
    // The counts must agree and every sub-device must be found among the method's parts; their
    // order does not matter. A sub-device without a CLSID counts as a mismatch.
    bool match = subs.size() == clsids.size();
    for (size_t i = 0; match && i < subs.size(); ++i) {
        const GUID* clsid = subs[i]->GetInterfaceCLSID();
        match = clsid && std::find(clsids.begin(), clsids.end(), *clsid) != clsids.end();
    }
    if (!match) {
        message = L"设备变更，方法不匹配，请修改方法";
        return false;
    }
    // A task without its own copy has nothing to compare.
    if (m_med && !m_med->IsEqual(method)) {
        message = L"方法变更，请重新选择";
        return false;
    }
    return true;
}

bool IC_Task::CheckRecordUL(std::wstring& message)
{
    ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
    ZrSubDevice_AS* as = instrument ? instrument->GetSubDeviceAS() : nullptr;
    if (as == nullptr)
        return CheckInjectVol(m_med, message);
    // The loop test comes first for its more specific messages; the range test after it adds the
    // lower limit.
    return CheckRecordUL(ASPart(as), message) && CheckInjectVol(m_med, message);
}

void IC_Task::GetInjectVolRange(ZrMethod_Analyse* method, int& minimum, int& maximum) const
{
    // These limits stand when neither an autosampler part nor a per-pump narrows them.
    minimum = 1;
    maximum = kMaxInjectVol;
    ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
    if (ZrSubDevice_AS* as = instrument ? instrument->GetSubDeviceAS() : nullptr) {
        const GUID* clsid = as->GetInterfaceCLSID();
        auto* part = method && clsid ? dynamic_cast<ZrMethod_AS*>(method->GetMethod(*clsid)) : nullptr;
        if (part == nullptr)
            return;
        // For a loop of 50, full mode allows 50 to 50, partial mode 1 to 25 and any other mode 1
        // to 50. Halving is in whole numbers, so a loop of 25 allows 12 in partial mode.
        if (part->IsFullMode())
            minimum = part->ringVol;
        maximum = part->IsPartMode() ? part->ringVol / 2 : part->ringVol;
        // An autosampler settles the range by itself, so the method's valves are not looked at.
        return;
    }
    // The per-pump loads the loop for at most the seconds its register holds.
    for (int i = 0; method && i < method->GetCount(); ++i)
        if (auto* valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i));
            valve && valve->m_bManual == 1 && valve->m_perPumpFlow > 0) {
            // The cast drops the fraction, so the limit is never rounded up past what the pump can
            // load, and the minimum keeps it within kMaxInjectVol.
            maximum = static_cast<int>(std::min<double>(maximum, ZrPerPumpLoadRange(valve->m_perPumpFlow).maximum));
            return;
        }
}

bool IC_Task::CheckInjectVol(ZrMethod_Analyse* method, std::wstring& message) const
{
    int minimum = 0;
    int maximum = 0;
    GetInjectVolRange(method, minimum, maximum);
    if (InjectVol < minimum || InjectVol > maximum) {
        message = L"进样体积 " + std::to_wstring(InjectVol) + L" 不在 " + std::to_wstring(minimum) + L"-" +
                  std::to_wstring(maximum) + L" 内";
        return false;
    }
    // The per-pump loads what it pumps in whole seconds at its flow: a
    // volume it cannot load exactly would be quantified as another.
    ZrInstrument* instrument = m_seq ? m_seq->GetInstrument() : nullptr;
    // The rule of whole seconds concerns the per-pump alone; with an autosampler the range test
    // was enough.
    if (instrument && instrument->GetSubDeviceAS())
        return true;
    for (int i = 0; method && i < method->GetCount(); ++i)
        if (auto* valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i));
            valve && valve->m_bManual == 1 && !ZrPerPumpLoadsExactly(InjectVol, valve->m_perPumpFlow)) {
            const std::string flow = ZrTool::DoubleToStr(valve->m_perPumpFlow);  // digits only
            message = L"进样体积 " + std::to_wstring(InjectVol) + L" 不能由蠕动泵以 " +
                      std::wstring(flow.begin(), flow.end()) + L"mL/min 整秒装载";
            return false;
        }
    return true;
}

bool IC_Task::CheckRecordTime(std::wstring& message)
{
    // A task without its own copy passes, as does one whose method has no eluent part.
    if (m_med == nullptr)
        return true;
    for (int i = 0; i < m_med->GetCount(); ++i)
        if (auto* eluent = dynamic_cast<ZrMethod_Eluent*>(m_med->GetMethodAt(i)))
            return CheckRecordTime(eluent, message);
    return true;
}

bool IC_Task::CheckRecordUL(ZrMethod_AS* part, std::wstring& message) const
{
    if (!part)
        return false;
    const int ringVol = part->ringVol;
    if (ringVol < InjectVol) {
        message = L"进样体积不能大于定量环体积";
        return false;
    }
    // Volumes above the loop are refused earlier, so this message appears only for smaller ones:
    // with a loop of 50, 40 is refused here and 60 above.
    if (part->IsFullMode() && InjectVol != ringVol) {
        message = L"满环进样模式，进样体积须与定量环体积相同";
        return false;
    }
    // Whole-number halving again: with a loop of 25 the half is 12, so 13 is refused.
    if (part->IsPartMode() && ringVol / 2 < InjectVol) {
        message = L"部分进样模式，进样体积不能超过一半定量环体积";
        return false;
    }
    return true;
}

bool IC_Task::CheckRecordTime(ZrMethod_Eluent* part, std::wstring& message) const
{
    double last = 0;
    // last counts only when GetGradMaxTime returns true. Equal times pass: a gradient ending at 10
    // fits an InjectTime of 10, one ending at 10.5 does not.
    if (part && part->GetGradMaxTime(last) && last > InjectTime) {
        message = L"进样时间不能小于淋洗液发生器梯度时间";
        return false;
    }
    return true;
}
