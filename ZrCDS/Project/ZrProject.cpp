/*
 * Keeps a project's sequences in memory in step with their database rows. Adding writes the row
 * first and takes the sequence into m_seqs only when that worked; deleting takes it out of the
 * database, then the instrument's queue, then m_seqs, before the object is freed. AppendSeq is the
 * way in for sequences whose rows are already stored. The destructor deletes what m_seqs still
 * holds, so a pointer handed out by the getters lasts no longer than the project.
 */
#include "ZrCDS/Project/ZrProject.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ProjectLog.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

#include <algorithm>
#include <array>
#include <cwchar>

namespace {

ZrDBTool& ProjectRowStore()
{
    return ZrDBTool::GetInstance();
}

// Sorts by falling row id; sequences with equal ids keep the order they had in the vector.
void NewestFirst(std::vector<IC_Seq*>& seqs)
{
    std::stable_sort(seqs.begin(), seqs.end(),
                     [](const IC_Seq* a, const IC_Seq* b) { return a->m_id > b->m_id; });
}

bool IsBusy(IC_Seq* seq)
{
    IC_Task* task = seq->GetCurTask();
    return task && task->IsRunning();
}

}  // namespace

ZrProject::ZrProject()
{
    m_objType = IC_OBJ_PROJECT;
}

ZrProject::~ZrProject()
{
    for (IC_Seq* seq : m_seqs)
        delete seq;
}

bool ZrProject::IsVisible()
{
    return m_del == 0;
}

void ZrProject::GetSeqs(std::vector<IC_Seq*>& seqs) const
{
    seqs = m_seqs;
    NewestFirst(seqs);
}

void ZrProject::GetSeqsByInstrument(const std::string& instrumentGuid,
                                    std::vector<IC_Seq*>& seqs) const
{
    for (IC_Seq* seq : m_seqs)
        if (seq->InstrumentGuid == instrumentGuid)
            seqs.push_back(seq);
    NewestFirst(seqs);
}

std::wstring ZrProject::GetNewSeqName() const
{
    const std::wstring base = L"序列";
    std::vector<int> used;
    for (IC_Seq* seq : m_seqs) {
        std::wstring name = const_cast<IC_Seq*>(seq)->GetName();
        if (name.compare(0, base.size(), base) != 0)
            continue;
        // Leading digits of the rest, as _wtoi reads them.
        int value = static_cast<int>(std::wcstol(name.c_str() + base.size(), nullptr, 10));
        // A name with no number after the base gives 0 and so reserves nothing.
        if (value > 0)
            used.push_back(value);
    }
    std::sort(used.begin(), used.end());
    int candidate = 1;
    // Walks the sorted numbers until one is missing: 1, 2, 4 raises the candidate to 3 and stops
    // at 4, which gives 序列3. A repeated number is below the candidate by then and is passed over.
    for (int value : used) {
        if (value == candidate)
            ++candidate;
        else if (value > candidate)
            break;
    }
    return base + std::to_wstring(candidate);
}

IC_Seq* ZrProject::AddSeq(IC_Seq* seq)
{
    if (!seq)
        return nullptr;
    seq->SetProject(this);
    // After a failed store the sequence is gone, so the caller must go on with the returned
    // pointer, not the one it passed.
    if (!AddSeq_Sql(seq)) {
        delete seq;
        return nullptr;
    }
    m_seqs.push_back(seq);
    return seq;
}

bool ZrProject::AddSeq_Sql(IC_Seq* seq)
{
    return ProjectRowStore().AddSeq(m_guid, seq);
}

bool ZrProject::DeleteSeq_Sql(IC_Seq* seq)
{
    return ProjectRowStore().DelSeq(seq->m_guid);
}

IC_Seq* ZrProject::FindSeq(IC_Seq* seq) const
{
    if (!seq)
        return nullptr;
    for (IC_Seq* s : m_seqs)
        if (s->m_guid == seq->m_guid)
            return s;
    return nullptr;
}

bool ZrProject::DeleteSeq(IC_Seq* seq)
{
    // The argument may be another object with the same GUID; from here on the project's own object
    // is used.
    IC_Seq* own = FindSeq(seq);
    if (!own)
        return false;
    if (IsBusy(own)) {
        ZrMessageBox(QString::fromUtf8("序列正在运行，不能删除"), MB_OK);
        return false;
    }
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    // SendMessage returns once the window has handled the message, so the window can let go of the
    // sequence while the object still exists.
    if (HWND wnd = mgr.GetMainWnd())
        SendMessage(wnd, WM_SEQ_DELETE, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(this));
    if (!DeleteSeq_Sql(own))
        return false;
    // The queue holds bare pointers, so the entry has to go before the object is deleted.
    if (ZrSeqQueue* queue = mgr.GetQueue(own->InstrumentGuid))
        queue->DelSeq(own);
    m_seqs.erase(std::find(m_seqs.begin(), m_seqs.end(), own));
    delete own;
    return true;
}

bool ZrProject::IsRunning() const
{
    return std::any_of(m_seqs.begin(), m_seqs.end(), IsBusy);
}

bool ZrProject::IsSeqPausing() const
{
    return std::any_of(m_seqs.begin(), m_seqs.end(), [](IC_Seq* s) { return s->IsPause(); });
}

void ZrProject::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    ProjectRowStore().UpdateProjectName(m_guid, m_name);
}

bool ZrProject::GetUsersGuid(std::vector<std::string>& users) const
{
    return ProjectRowStore().GetProjectUsers(m_guid, users);
}

bool ZrProject::SetUsersGuid(const std::vector<std::string>& users)
{
    return ProjectRowStore().SetProjectUsers(m_guid, users);
}

bool ZrProject::IsSeqNameExist(const std::string& guid, const std::string& name) const
{
    return std::any_of(m_seqs.begin(), m_seqs.end(),
                       [&](IC_Seq* s) { return s->m_guid != guid && s->m_name == name; });
}

std::wstring ZrProject::GetTitle(ZrProjectItem item)
{
    static const std::array<std::wstring, 6> titles = {L"项目名称", L"项目成员", L"色谱方法",
                                                       L"积分方法", L"校准方法", L"打印模板"};
    // The enumeration is stored as an int and can carry other numbers, so the index is checked
    // first; PROJECT_INTEGRAL (3) gives 积分方法.
    if (item < 0 || item >= static_cast<int>(titles.size()))
        return L"";
    return titles[item];
}

// Unlike AddSeq this has no null check: the sequence must exist.
void ZrProject::AppendSeq(IC_Seq* seq)
{
    seq->SetProject(this);
    m_seqs.push_back(seq);
}
