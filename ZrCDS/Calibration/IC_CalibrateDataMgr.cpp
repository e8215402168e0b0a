/*
 * Holds the program's calibrations in one list, fills it from the database and frees them when the
 * singleton is destroyed. The first GetInstance call loads the stored rows; InitDatas loads again
 * only while the list is empty. The list's lock covers list access alone: database calls and calls
 * that take a calibration's own lock run without it, so the two locks are never held together
 * here. Deletion moves an object to a second list instead of freeing it, which keeps pointers
 * handed out earlier valid.
 */
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"

#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

IC_CalibrateDataMgr* IC_CalibrateDataMgr::GetInstance()
{
    static IC_CalibrateDataMgr instance;
    return &instance;
}

IC_CalibrateDataMgr::IC_CalibrateDataMgr()
{
    GetCalibrates_Sql();
}

void IC_CalibrateDataMgr::InitDatas()
{
    {
        // The guard ends before the load because GetCalibrates_Sql takes the same non-recursive
        // mutex; holding it across the call would deadlock.
        std::lock_guard guard(m_lock);
        if (!m_datas.empty())
            return;
    }
    GetCalibrates_Sql();
}

bool IC_CalibrateDataMgr::GetCalibrates_Sql()
{
    // Rows are read into a local list first, so lookups do not wait for the database. Whatever was
    // read is appended even when the answer is false, and so has an owner.
    std::vector<IC_CalibrateData*> loaded;
    const bool ok = ZrDBTool::GetInstance().GetCalibrates(loaded);
    std::lock_guard guard(m_lock);
    m_datas.insert(m_datas.end(), loaded.begin(), loaded.end());
    return ok;
}

IC_CalibrateDataMgr::~IC_CalibrateDataMgr()
{
    for (IC_CalibrateData* d : m_datas)
        delete d;
    for (IC_CalibrateData* d : m_deleted)
        delete d;
    m_datas.clear();
    m_deleted.clear();
}

IC_CalibrateData* IC_CalibrateDataMgr::CreateCalibrateData()
{
    auto* data = new IC_CalibrateData;
    AppendCalibrateData(data);
    return data;
}

void IC_CalibrateDataMgr::AppendCalibrateData(IC_CalibrateData* data)
{
    std::lock_guard guard(m_lock);
    m_datas.push_back(data);
}

IC_CalibrateData* IC_CalibrateDataMgr::GetCalibrateData(std::string guid)
{
    std::lock_guard guard(m_lock);
    for (IC_CalibrateData* d : m_datas)
        if (d->m_guid == guid)
            return d;
    return nullptr;
}

void IC_CalibrateDataMgr::GetChromDatas(std::vector<IC_CalibrateData*>& out)
{
    {
        std::lock_guard guard(m_lock);
        out = m_datas;
    }
    // "%Y-%m-%d %H:%M:%S" compares as text.
    std::stable_sort(out.begin(), out.end(), [](IC_CalibrateData* a, IC_CalibrateData* b) {
        // Sorts the caller's copy, so the list keeps its own order; equal times stay in that
        // order.
        return a->CreateTime > b->CreateTime;
    });
}

void IC_CalibrateDataMgr::GetCalibrateDataByChromGuid(std::string chromGuid,
                                                      std::vector<IC_CalibrateData*>& out)
{
    std::vector<IC_CalibrateData*> listed;
    {
        std::lock_guard guard(m_lock);
        listed = m_datas;
    }
    // Each calibration's lock without the list's.
    for (IC_CalibrateData* d : listed)
        if (d->GetCalibrateChromUnStd(chromGuid) != nullptr)
            out.push_back(d);
}

bool IC_CalibrateDataMgr::DeleteCalibrateData(IC_CalibrateData* data)
{
    if (data == nullptr)
        return false;
    {
        // Under the calibration's lock, without the list's: a quantitation
        // storing its results finishes first, and none stores after the
        // rows are gone.
        std::lock_guard calibration(data->GetLock());
        // A repeated deletion succeeds without touching the database again.
        if (data->IsDeleted())
            return true;
        // A calibration never stored has no rows to delete.
        if (data->m_id >= 0 && !ZrDBTool::GetInstance().DelCalibrate(data->m_guid))
            return false;
        // Marked only once the rows are gone and while the lock is still held; after a failed
        // delete the calibration stays usable.
        data->MarkDeleted();
    }
    std::lock_guard guard(m_lock);
    auto it = std::find(m_datas.begin(), m_datas.end(), data);
    // One it never listed stays its caller's.
    if (it != m_datas.end()) {
        m_datas.erase(it);
        m_deleted.push_back(data);
    }
    return true;
}

bool IC_CalibrateDataMgr::IsNameExist(const std::string& name)
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_datas.begin(), m_datas.end(),
                       [&name](IC_CalibrateData* d) { return d->m_name == name; });
}
