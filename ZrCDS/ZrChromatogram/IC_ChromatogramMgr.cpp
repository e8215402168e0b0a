#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrTool/ZrTool/ZrHoldPoint.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/ZrTool/ZrWeek.h"
#include "ZrTool/platform/ZrWindow.h"

bool IC_ChromatogramMgr::bArchive = false;

namespace {
std::atomic<int> s_storeRetryMs{10000};

// A copy of the stored library method of that GUID, null when the list or
// the store does not hold it (yet): the list stays empty when the database
// was down as it loaded.
std::unique_ptr<IntegralInfo> FindStoredMethod(const std::string& guid)
{
    std::unique_ptr<IntegralInfo> found;
    if (IntegralInfo* listed = ZrIntegralMgr::GetInstance()->GetIntegral(guid)) {
        found = std::make_unique<IntegralInfo>();
        found->SetValue(*listed);
        return found;
    }
    std::vector<IntegralInfo*> stored;
    ZrDBTool::GetInstance().GetIntegrals(stored);
    for (IntegralInfo* m : stored) {
        if (!found && m->m_guid == guid) {
            found = std::make_unique<IntegralInfo>();
            found->SetValue(*m);
        }
        delete m;
    }
    return found;
}

// Why a kept run is given up when the store, read back, does not hold
// what its file holds.
constexpr const char* kNotTheFile = "数据库中的谱图数据与待存文件不符";
// And when its row does not hold the fields of the file and agrees with no
// check code (cut by the server, or changed outside the program).
constexpr const char* kRowNotTheFile = "数据库中的谱图记录与待存文件不符";

std::tm Local(std::time_t time)
{
    std::tm t{};
    localtime_r(&time, &t);
    return t;
}

std::string DayText(std::time_t time)
{
    const std::tm t = Local(time);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
    return buf;
}
}

bool ZrChromQueryInfo::bMatch(IC_Chromatogram* chrom) const
{
    return chrom != nullptr && bMatchName(chrom) && bMatchPrj(chrom) && bMatchSeq(chrom)
        && bMatchDate(chrom, std::time(nullptr)) && bMatchSamType(chrom);
}

bool ZrChromQueryInfo::bMatchName(IC_Chromatogram* chrom) const
{
    if (!bName || NameText.empty())
        return true;
    return chrom->GetName().find(NameText) != std::wstring::npos;
}

bool ZrChromQueryInfo::bMatchPrj(IC_Chromatogram* chrom) const
{
    if (!bProject || ProjectGuid.empty())
        return true;
    return chrom->GetProjectGuid() == ProjectGuid;
}

bool ZrChromQueryInfo::bMatchSeq(IC_Chromatogram* chrom) const
{
    if (!bSeq || SeqGuid.empty())
        return true;
    return chrom->GetSeqGuid() == SeqGuid;
}

bool ZrChromQueryInfo::bMatchSamType(IC_Chromatogram* chrom) const
{
    return !bSampleType || chrom->GetSampleType() == SampleType;
}

bool ZrChromQueryInfo::bMatchDate(IC_Chromatogram* chrom, std::time_t now) const
{
    if (!bDate)
        return true;
    const std::time_t created = chrom->GetCreateTime();
    if (DateMode == 3) {
        const std::string day = DayText(created);
        return DayText(From) <= day && day <= DayText(To);
    }
    if (DateMode == 1)
        return ZrWeek::Holds(now, created);
    const std::tm c = Local(created);
    const std::tm today = Local(now);
    if (c.tm_year != today.tm_year || c.tm_mon != today.tm_mon)
        return false;
    if (DateMode == 0)
        return c.tm_mday == today.tm_mday;
    return true;
}

IC_ChromatogramMgr* IC_ChromatogramMgr::GetInstance()
{
    static IC_ChromatogramMgr instance;
    // The list loads once the manager exists, so that whatever the load
    // calls (a falsification event's listeners) may use the manager.
    static std::atomic<bool> loaded{false};
    if (!loaded.exchange(true)) {
        instance.GetChroms_Sql();
        // What an earlier run kept for a later store (an archive viewer
        // has none of its own).
        if (!bArchive)
            instance.RestoreKept();
    }
    return &instance;
}

bool IC_ChromatogramMgr::GetChroms_Sql()
{
    return ZrDBTool::ChromStore().GetChroms(this);
}

bool IC_ChromatogramMgr::Reload()
{
    std::vector<IC_Chromatogram*> dropped;
    {
        std::lock_guard lock(m_lock);
        // A run's chromatogram and one waiting for its store are the only
        // copies of their data: they stay.
        std::vector<IC_Chromatogram*> kept;
        for (IC_Chromatogram* chrom : m_chroms)
            (chrom->m_kept || !chrom->IsFinished() ? kept : dropped).push_back(chrom);
        ++m_listGeneration;
        m_chroms = kept;
        m_listed = std::unordered_set<IC_Chromatogram*>(kept.begin(), kept.end());
        if (m_holds > 0) {
            m_retired.insert(m_retired.end(), dropped.begin(), dropped.end());
            dropped.clear();
        }
    }
    for (IC_Chromatogram* chrom : dropped)
        delete chrom;
    return GetChroms_Sql();
}

IC_ChromatogramMgr::Hold::Hold(IC_ChromatogramMgr* mgr) : m_pMgr(mgr)
{
    std::lock_guard lock(m_pMgr->m_lock);
    ++m_pMgr->m_holds;
}

IC_ChromatogramMgr::Hold::~Hold()
{
    std::vector<IC_Chromatogram*> retired;
    {
        std::lock_guard lock(m_pMgr->m_lock);
        if (--m_pMgr->m_holds == 0)
            retired.swap(m_pMgr->m_retired);
    }
    for (IC_Chromatogram* chrom : retired)
        delete chrom;
}

IC_ChromatogramMgr::IC_ChromatogramMgr() : m_query(std::make_unique<ZrChromQueryInfo>()) {}

IC_ChromatogramMgr::~IC_ChromatogramMgr()
{
    {
        std::lock_guard lock(m_keptLock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_retry.joinable())
        m_retry.join();
    for (IC_Chromatogram* chrom : m_chroms)
        delete chrom;
    for (IC_Chromatogram* chrom : m_retired)
        delete chrom;
}

IC_Chromatogram* IC_ChromatogramMgr::CreateChromatogram(IC_Task* task, ZrInstrument* running)
{
    if (task == nullptr)
        return nullptr;
    IC_Seq* seq = task->GetSeq();
    auto* chrom = new IC_Chromatogram;
    chrom->m_createTime = std::time(nullptr);
    chrom->SetIds(task->GetProjectGuid(), seq ? seq->m_guid : std::string(), task->m_guid);
    chrom->m_sampleID = task->SampleID;
    chrom->m_sampleName = task->m_name;
    chrom->m_sampleType = static_cast<SampleType>(task->SampleType);
    chrom->m_loopCount = task->LoopCount;
    chrom->m_curIndex = task->CurIndex;
    chrom->m_name = task->GetName2(chrom->m_createTime, task->CurIndex);
    chrom->m_injectVol = task->InjectVol;
    chrom->m_injectTime = task->InjectTime;
    chrom->m_vialNum = task->VialNum;
    chrom->m_detailsLoaded = true;
    chrom->CreateFileName(task->ChromPath);

    ZrInstrument* instrument =
        seq ? ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid) : nullptr;
    if (instrument == nullptr)
        instrument = running;
    // A run records the method it sent.
    const std::shared_ptr<ZrMethod_Analyse> runMed = running != nullptr ? running->GetRunMed() : nullptr;
    ZrMethod_Analyse* source = runMed ? runMed.get() : task->GetAnalyseMed();
    // The instrument's own list may change meanwhile on another thread.
    std::unique_ptr<ZrMethod_Analyse> listed;
    if (source == nullptr && instrument != nullptr) {
        listed = instrument->CopyMed(task->MedGuid);
        source = listed.get();
    }
    auto* copy = new ZrMethod_Analyse;
    if (source != nullptr)
        copy->CopyFrom(source);
    chrom->SetAnalyseMed(copy);

    chrom->m_sampleVol = task->Massic;
    chrom->m_mateVol = task->MateVol;
    chrom->m_dilFactor = task->Dilute;
    if (IntegralInfo* method = ZrIntegralMgr::GetInstance()->GetIntegral(task->IntegralGuid))
        chrom->GetIntegral()->SetValue(*method);
    chrom->m_printTemplateGuid = task->PrintTemplateGuid;
    chrom->m_calibrateGuid = task->CalibrateGuid;

    GUID clsid{};
    ZrMethod_Detector* detector = copy->GetDetectorMed(clsid);
    if (detector != nullptr) {
        chrom->m_hz = detector->GetHZ();
        auto* unit = instrument ? dynamic_cast<ZrSubDevice_Detector*>(instrument->GetSubDevice(clsid))
                                : nullptr;
        if (unit != nullptr) {
            std::wstring text;
            chrom->m_yUnit = unit->GetUnit(text);
            chrom->m_yUnitStr = ZrTool::WideToUTF8(text.c_str());
        }
    } else if (instrument != nullptr) {
        chrom->m_hz = instrument->GetHz();
    }
    if (instrument == nullptr)
        CHROMLOG(WARNING) << "chromatogram " << chrom->m_name << ": the task's instrument is unknown";

    AppendChrom(chrom);
    chrom->m_rowMissing = !ZrDBTool::GetInstance().AddChrom(chrom);
    return chrom;
}

namespace {

// The part of the path after its last separator, up to the first ".txt".
std::string TestChromName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t ext = name.find(".txt"); ext != std::string::npos)
        name.erase(ext);
    return name;
}

} // namespace

IC_Chromatogram* IC_ChromatogramMgr::CreateChrom_Test(IC_Seq* seq, const std::string& path)
{
    if (seq == nullptr)
        return nullptr;
    auto* chrom = new IC_Chromatogram;
    chrom->m_createTime = std::time(nullptr);
    chrom->m_name = TestChromName(path);
    chrom->SetState(1);
    chrom->SetAnalyseMed(new ZrMethod_Analyse);
    chrom->SetIds(seq->GetProject() ? seq->GetProject()->m_guid : std::string(), seq->m_guid, std::string());
    if (IntegralInfo* method = ZrIntegralMgr::GetInstance()->GetIntegral(seq->IntegralGuid))
        chrom->GetIntegral()->SetValue(*method);
    if (ZrInstrument* instrument = seq->GetInstrument()) {
        chrom->m_hz = instrument->GetHz();
        int number = 0;
        std::wstring unit;
        if (instrument->GetUnit(number, unit)) {
            chrom->m_yUnit = number;
            chrom->m_yUnitStr = ZrTool::WideToUTF8(unit.c_str());
        }
    }
    chrom->m_detailsLoaded = true;
    AppendChrom(chrom);
    chrom->m_rowMissing = !ZrDBTool::GetInstance().AddChrom(chrom);
    return chrom;
}

void IC_ChromatogramMgr::AppendChrom(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return;
    std::lock_guard lock(m_lock);
    if (m_listed.insert(chrom).second)
        m_chroms.push_back(chrom);
}

void IC_ChromatogramMgr::AppendLoaded(std::vector<IC_Chromatogram*>& loaded)
{
    std::lock_guard lock(m_lock);
    // One the list holds already (a run's, kept through a reload) stays the
    // only object of its GUID; a set keeps a long list's load linear.
    std::unordered_set<std::string> guids;
    guids.reserve(m_chroms.size() + loaded.size());
    for (IC_Chromatogram* c : m_chroms)
        guids.insert(c->m_guid);
    m_chroms.reserve(m_chroms.size() + loaded.size());
    for (IC_Chromatogram* chrom : loaded) {
        if (!guids.insert(chrom->m_guid).second || !m_listed.insert(chrom).second) {
            delete chrom;
            continue;
        }
        m_chroms.push_back(chrom);
    }
    loaded.clear();
}

bool IC_ChromatogramMgr::FindChrom(IC_Chromatogram* chrom)
{
    std::lock_guard lock(m_lock);
    return m_listed.count(chrom) != 0;
}

bool IC_ChromatogramMgr::DelChrom(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return false;
    chrom->SetDel();
    if (ZrDBTool::ChromStore().DelChrom(chrom))
        return true;
    chrom->m_del = 0;
    return false;
}

IC_Chromatogram* IC_ChromatogramMgr::GetChrom(const std::string& guid, bool load)
{
    IC_Chromatogram* found = nullptr;
    {
        std::lock_guard lock(m_lock);
        for (IC_Chromatogram* chrom : m_chroms)
            if (chrom->m_guid == guid) {
                found = chrom;
                break;
            }
    }
    if (found != nullptr && load)
        found->InitData();
    return found;
}

std::string IC_ChromatogramMgr::CheakName(const std::string& seqGuid, const std::string& name,
                                          const IC_Chromatogram* self)
{
    std::lock_guard lock(m_lock);
    auto taken = [&](const std::string& candidate) {
        return std::any_of(m_chroms.begin(), m_chroms.end(), [&](IC_Chromatogram* c) {
            return c != self && c->GetSeqGuid() == seqGuid && c->m_name == candidate;
        });
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        const std::string candidate = name + "(" + std::to_string(n) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

void IC_ChromatogramMgr::SortNewestFirst(std::vector<IC_Chromatogram*>& chroms)
{
    std::stable_sort(chroms.begin(), chroms.end(), [](IC_Chromatogram* a, IC_Chromatogram* b) {
        return a->GetCreateTime() > b->GetCreateTime();
    });
}

void IC_ChromatogramMgr::GetChromsBySeq(std::vector<IC_Chromatogram*>& out,
                                        const std::string& seqGuid)
{
    {
        std::lock_guard lock(m_lock);
        for (IC_Chromatogram* chrom : m_chroms)
            if (chrom->GetSeqGuid() == seqGuid && chrom->IsFinished() && chrom->IsVisible())
                out.push_back(chrom);
    }
    SortNewestFirst(out);
}

void IC_ChromatogramMgr::GetChromsByTask(std::vector<IC_Chromatogram*>& out,
                                         const std::string& taskGuid)
{
    {
        std::lock_guard lock(m_lock);
        for (IC_Chromatogram* chrom : m_chroms)
            if (chrom->GetTaskGuid() == taskGuid
                && (bArchive || (chrom->IsFinished() && chrom->IsVisible())))
                out.push_back(chrom);
    }
    if (!bArchive)
        std::erase_if(out, [](IC_Chromatogram* c) { return !IsProjectVisible(c->GetProjectGuid()); });
    SortNewestFirst(out);
}

bool IC_ChromatogramMgr::IsProjectVisible(const std::string& projectGuid)
{
    const std::vector<ZrProject*>& projects = ZrProjectMgr::GetInstance().GetProjects();
    return std::any_of(projects.begin(), projects.end(),
                       [&](ZrProject* p) { return p->m_guid == projectGuid && p->IsVisible(); });
}

bool IC_ChromatogramMgr::UpdateChromName(IC_Task* task, std::vector<IC_Chromatogram*>* refused)
{
    if (task == nullptr)
        return false;
    std::vector<IC_Chromatogram*> chroms;
    GetChromsByTask(chroms, task->m_guid);
    ZrDBTool& store = ZrDBTool::ChromStore();
    bool all = true;
    for (IC_Chromatogram* chrom : chroms) {
        bool stored = store.UpdateChromSampleID(chrom, task->SampleID);
        stored = store.UpdateChromSampleName(chrom, task->m_name) && stored;
        const std::string name = task->GetName2(chrom->GetCreateTime(), chrom->GetCurIndex());
        stored = store.UpdateChromName(chrom, CheakName(chrom->GetSeqGuid(), name, chrom)) && stored;
        if (!stored) {
            all = false;
            if (refused != nullptr)
                refused->push_back(chrom);
        }
    }
    return all;
}

void IC_ChromatogramMgr::QueryFinished(ZrChromQueryInfo* filter,
                                       std::vector<IC_Chromatogram*>& out)
{
    {
        std::lock_guard lock(m_lock);
        for (IC_Chromatogram* chrom : m_chroms)
            if (chrom->IsFinished() && chrom->IsVisible() && (filter == nullptr || filter->bMatch(chrom)))
                out.push_back(chrom);
    }
    SortNewestFirst(out);
}

void IC_ChromatogramMgr::Query(ZrChromQueryInfo* filter, std::vector<IC_Chromatogram*>& out)
{
    std::vector<IC_Chromatogram*> found;
    QueryFinished(filter, found);
    std::erase_if(found, [](IC_Chromatogram* c) { return !IsProjectVisible(c->GetProjectGuid()); });
    out.insert(out.end(), found.begin(), found.end());
}

void IC_ChromatogramMgr::ClearDetailData()
{
    std::vector<IC_Chromatogram*> chroms;
    {
        std::lock_guard lock(m_lock);
        chroms = m_chroms;
    }
    for (IC_Chromatogram* chrom : chroms)
        chrom->ClearDetailData();
}

bool IC_ChromatogramMgr::GetFalsifyCheck()
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_chroms.begin(), m_chroms.end(),
                       [](IC_Chromatogram* c) { return c->IsFalsified(); });
}

size_t IC_ChromatogramMgr::GetCount()
{
    std::lock_guard lock(m_lock);
    return m_chroms.size();
}

void IC_ChromatogramMgr::SetStoreRetryMs(int ms)
{
    s_storeRetryMs = ms > 0 ? ms : 1;
}

void IC_ChromatogramMgr::KeepForStore(IC_Chromatogram* chrom, bool rest, const std::string& awaited)
{
    KeptStore kept;
    kept.awaited = awaited;
    Keep(chrom, rest, std::move(kept));
}

void IC_ChromatogramMgr::Keep(IC_Chromatogram* chrom, bool rest, KeptStore restored)
{
    if (chrom == nullptr)
        return;
    // Nothing else is sure to outlive the retries.
    if (!FindChrom(chrom)) {
        CHROMLOG(ERROR) << "谱图“" << chrom->m_name << "”完成信息存储失败，且不由谱图管理保管，数据未存库";
        for (const KeptFile& file : restored.copies)
            if (file.fd >= 0)
                ::close(file.fd);
        if (restored.file.fd >= 0)
            ::close(restored.file.fd);
        return;
    }
    CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”完成信息存储失败，保留待稍后重试";
    // A discard of changes made while it waits goes back to this method.
    chrom->KeepIntegral();
    auto find = [&] {
        return std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptStore& k) { return k.chrom == chrom; });
    };
    {
        std::lock_guard lock(m_keptLock);
        auto same = find();
        if (same != m_kept.end()) {
            if (same->rest || !rest)
                return;
            same->rest = true;
        } else {
            chrom->m_kept = true;
            restored.chrom = chrom;
            restored.rest = rest;
            // Read from a whole file, which stays until it is replaced.
            restored.written = !restored.file.path.empty();
            m_kept.push_back(std::move(restored));
        }
        if (!m_retry.joinable()) {
            try {
                m_retrying = true;
                m_retry = std::thread([this] { RetryLoop(); });
            } catch (const std::system_error& e) {
                m_retrying = false;
                CHROMLOG(ERROR) << "cannot start the store retry thread: " << e.what()
                                << "; kept chromatograms go with the next end-of-run store";
            }
        }
    }
    // Outside the lock: the series may be long. Written, the data outlives
    // the program until the store holds it.
    WriteKept(chrom);
}

void IC_ChromatogramMgr::RewriteKept(IC_Chromatogram* chrom)
{
    WriteKept(chrom);
}

void IC_ChromatogramMgr::WriteKept(IC_Chromatogram* chrom)
{
    auto find = [&] {
        return std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptStore& k) { return k.chrom == chrom; });
    };
    // Locks, one at a time: m_keptLock; the chromatogram's locks, then
    // PendingChrom/.lock, in WriteKeptFile; m_keptLock. A write asked for
    // while another thread writes the file is left to that thread, which
    // never waits for the asker (it may hold the chromatogram's peak lock).
    // An entry being written leaves the list only here (KeptStore::ending).
    for (bool again = true; again;) {
        bool rest = false;
        std::string awaited;
        bool saved = false;
        bool wasWritten = false;
        {
            std::lock_guard lock(m_keptLock);
            auto same = find();
            if (same == m_kept.end())
                return;
            if (same->writing) {
                same->again = true;
                return;
            }
            same->writing = true;
            same->again = false;
            rest = same->rest;
            awaited = same->awaited;
            saved = same->saved;
            wasWritten = same->written;
        }
        ZrHoldPoint::Pass("kept file to be written", chrom);
        KeptFile written;
        std::string error;
        const bool ok = WriteKeptFile(chrom, rest, awaited, saved, written, error);
        KeptFile replaced;
        std::string notice;
        KeptStore givenUp;
        bool ended = false;
        {
            std::lock_guard lock(m_keptLock);
            auto same = find();
            if (same == m_kept.end()) {
                if (written.fd >= 0)
                    ::close(written.fd);
                return;
            }
            if (ok) {
                if (same->file.path == written.path)
                    replaced = same->file;
                else if (!same->file.path.empty())
                    same->copies.push_back(same->file);
                same->file = written;
                // Not locked, it is not safe: another start may take it.
                same->written = written.fd >= 0;
            }
            if (!same->written)
                notice = "谱图“" + chrom->m_name + "”尚未存入数据库，也未能保存到本机文件（" + error +
                         "），只在内存中：关闭程序将丢失它。数据库恢复后它将自动存库。";
            else if (!ok && wasWritten)
                notice = "谱图“" + chrom->m_name + "”的待存文件未能更新（" + error +
                         "），文件中仍是之前的内容：程序异常退出将丢失此后的修改。";
            // The store in progress holds what changes meanwhile; told if
            // it is still kept when that store ends.
            if (same->storing) {
                same->untold = std::move(notice);
                notice.clear();
            }
            same->writing = false;
            again = same->again;
            if (!again && same->ending == KeptStore::Ending::GivenUp) {
                // Given up meanwhile: the file set aside is the newest.
                givenUp = std::move(*same);
                m_kept.erase(same);
                chrom->m_kept = false;
                ended = true;
            } else if (!again && same->ending == KeptStore::Ending::Stored) {
                // Stored meanwhile, and changed: the next pass reads the
                // store back against the newest file before it goes.
                same->ending = KeptStore::Ending::None;
                same->rest = false;
                same->awaited.clear();
                same->reload = false;
            }
        }
        // The file it replaced needs its lock no longer.
        if (replaced.fd >= 0)
            ::close(replaced.fd);
        if (!notice.empty())
            Tell(notice);
        if (ended)
            DropEnded(chrom, givenUp, false, givenUp.endReason);
    }
}

void IC_ChromatogramMgr::EndKeep(IC_Chromatogram* chrom, bool stored, const std::string& reason)
{
    KeptStore kept;
    {
        std::lock_guard lock(m_keptLock);
        auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptStore& k) {
            return k.chrom == chrom && k.ending == KeptStore::Ending::None;
        });
        if (it == m_kept.end())
            return;
        if (it->writing) {
            it->ending = stored ? KeptStore::Ending::Stored : KeptStore::Ending::GivenUp;
            it->endReason = reason;
            return;
        }
        kept = std::move(*it);
        m_kept.erase(it);
        chrom->m_kept = false;
    }
    DropEnded(chrom, kept, stored, reason);
}

void IC_ChromatogramMgr::DropEnded(IC_Chromatogram* chrom, KeptStore& kept, bool stored, const std::string& reason)
{
    const bool written = kept.written;
    std::string aside;
    const std::string failed = DropKeptFiles(kept, stored, &aside);
    if (stored) {
        std::lock_guard lock(m_keptLock);
        m_undropped += failed;
        return;
    }
    std::string text = "谱图“" + chrom->m_name + "”无法存入数据库（" + reason + "），不再重试。";
    if (!written)
        text += "其数据只在内存中，未能保存到本机文件";
    else if (!aside.empty())
        text += "其数据已移至文件 " + aside;
    if (!failed.empty())
        text += "；以下文件无法移开：" + failed;
    Tell(text);
}

void IC_ChromatogramMgr::NotStoredYet(IC_Chromatogram* chrom)
{
    constexpr int kPasses = 5;
    constexpr auto kWhile = std::chrono::minutes(3);
    const bool barred = ZrDBClient::IsBarred(ZrDBClient::LastError());
    std::string words = ZrDBClient::LastErrorText();
    if (words.empty())
        words = "数据库未能完成存储";
    const auto now = std::chrono::steady_clock::now();
    bool tell = false;
    {
        std::lock_guard lock(m_keptLock);
        auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptStore& k) { return k.chrom == chrom; });
        if (it == m_kept.end())
            return;
        if (it->failedPasses++ == 0)
            it->firstFailed = now;
        if (!it->toldNotStored && (barred || it->failedPasses >= kPasses || now - it->firstFailed >= kWhile))
            it->toldNotStored = tell = true;
    }
    if (!tell)
        return;
    Tell(barred ? "谱图“" + chrom->m_name + "”被数据库拒绝存储（" + words +
                      "），需管理员处理数据库后才能存入；程序将继续自动重试。"
                : "谱图“" + chrom->m_name + "”多次未能存入数据库（" + words + "），程序将继续自动重试。");
}

void IC_ChromatogramMgr::StoreEnded(IC_Chromatogram* chrom)
{
    std::vector<std::string> untold;
    {
        std::lock_guard lock(m_keptLock);
        for (KeptStore& k : m_kept) {
            if (chrom != nullptr && k.chrom != chrom)
                continue;
            k.storing = false;
            if (!k.untold.empty())
                untold.push_back(std::move(k.untold));
            k.untold.clear();
        }
    }
    for (const std::string& text : untold)
        Tell(text);
}

std::string IC_ChromatogramMgr::TakeUndropped()
{
    std::lock_guard lock(m_keptLock);
    return std::exchange(m_undropped, std::string());
}

void IC_ChromatogramMgr::Tell(const std::string& text)
{
    CHROMLOG(ERROR) << text;
    IC_Event_ChromKept event(text);
    ZrEventDispatcher::GetInstance().DispatchEvent(&event);
}

bool IC_ChromatogramMgr::StorePending()
{
    std::lock_guard store(m_storeLock);
    // However the pass ends, none is being stored after it (a start's
    // restored ones the pass did not reach), and the files it stored but
    // could not remove are told in one notice.
    struct PassEnd {
        IC_ChromatogramMgr* mgr;
        ~PassEnd()
        {
            mgr->StoreEnded(nullptr);
            TellUndropped(mgr->TakeUndropped());
        }
    } passEnd{this};
    // The store of one, however it ends.
    struct RunEnd {
        IC_ChromatogramMgr* mgr;
        IC_Chromatogram* chrom;
        ~RunEnd() { mgr->StoreEnded(chrom); }
    };
    ZrDBTool& db = ZrDBTool::GetInstance();
    // Left listed this round: their integration waits for the user's save
    // question.
    std::vector<IC_Chromatogram*> waiting;
    for (;;) {
        IC_Chromatogram* chrom = nullptr;
        bool rest = false;
        bool reload = false;
        std::string awaited;
        {
            std::lock_guard lock(m_keptLock);
            auto open = std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptStore& k) {
                return k.ending == KeptStore::Ending::None
                    && std::find(waiting.begin(), waiting.end(), k.chrom) == waiting.end();
            });
            if (open == m_kept.end())
                return waiting.empty();
            chrom = open->chrom;
            rest = open->rest;
            reload = open->reload;
            awaited = open->awaited;
            open->storing = true;
        }
        const RunEnd runEnd{this, chrom};
        // What the store holds decides, not the list: a row finished there
        // (by an earlier run, deleted since or not) is never written over,
        // nor are series there, and the file goes only once the store is
        // read back (GetChromStored) to hold the run as the file does: its
        // row, every point of every series, and the integration it owes.
        ZrDBClient::ClearLastError();
        ZrDBTool::ChromStored stored;
        if (!db.GetChromStored(chrom, stored)) {
            CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”完成信息仍未存储，稍后重试";
            NotStoredYet(chrom);
            return false;
        }
        // Series stored that are not the file's: neither goes over the
        // other, and the file is set aside for a person to look at.
        if (stored.series > 0 && !stored.seriesSame) {
            EndKeep(chrom, false, kNotTheFile);
            continue;
        }
        // So is a row that holds other fields than the file, but those this
        // store writes, and agrees with no check code (cut by the server, or
        // changed outside the program).
        if (stored.row && !stored.rowSameButEnd && !stored.rowIntact && chrom->GetOwed() == 0) {
            EndKeep(chrom, false, kRowNotTheFile);
            continue;
        }
        // Whole there already: nothing is written, and what was read is
        // the read-back.
        const bool integralOwed = rest && !stored.deleted;
        const bool whole = stored.finished && stored.seriesSame && !integralOwed;
        // A store refused for a reason no retry mends ends the retries. A
        // duplicate key of the run's own rows (its GUID in the key) is
        // another store of it at work: the next try decides on what that
        // one committed. One of another's rows recurs at every try.
        auto givenUp = [&] {
            const unsigned error = ZrDBClient::LastError();
            const std::string& text = ZrDBClient::LastErrorText();
            if (!ZrDBClient::IsRefused(error)
                || (ZrDBClient::IsDuplicate(error) && text.find(chrom->m_guid) != std::string::npos))
                return false;
            EndKeep(chrom, false, text);
            return true;
        };
        if (!stored.finished || !stored.seriesSame) {
            if (!db.UpdateStopInfo(chrom, true)) {
                if (givenUp())
                    continue;
                CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”完成信息仍未存储，稍后重试";
                NotStoredYet(chrom);
                return false;
            }
            CHROMLOG(INFO) << "谱图“" << chrom->m_name << "”完成信息与数据已补存";
        }
        // Its peaks hold changes of an open window: they are stored by the
        // window's save, with a reason, or go back to the run's integration
        // by a discard; the next try stores that. The mark is read under the
        // peak lock of each change the retry makes.
        auto leaveToWindow = [&] {
            CHROMLOG(INFO) << "谱图“" << chrom->m_name << "”有未保存的修改，积分结果待其保存或放弃后补存";
            waiting.push_back(chrom);
        };
        // Its method and peaks are a processing window's while it shows
        // them: they are replaced on a later pass, once it has let go.
        auto leaveShown = [&] {
            CHROMLOG(INFO) << "谱图“" << chrom->m_name << "”在处理窗口中打开，待窗口关闭后再替换其积分结果";
            waiting.push_back(chrom);
        };
        // An integration a person saved for it meanwhile stays. Waiting for
        // its own method, it has stored none of its own.
        bool otherKept = integralOwed && !awaited.empty() && stored.integrated;
        if (integralOwed && !awaited.empty() && !otherKept) {
            // Integrated only with its own method, once that is found.
            std::unique_ptr<IntegralInfo> method = FindStoredMethod(awaited);
            if (!method) {
                waiting.push_back(chrom);
                continue;
            }
            bool unsaved = false;
            bool shown = false;
            bool integrated = false;
            {
                // Decided and replaced in one hold: a window that opens the
                // run meanwhile waits for it, then shows the new peaks.
                ZrCSLock peaks(chrom->GetPeakLock());
                unsaved = chrom->IsUnsaved();
                shown = chrom->IsShown();
                if (!unsaved && !shown) {
                    chrom->GetIntegral()->SetValue(*method);
                    chrom->KeepIntegral();
                    ZrHoldPoint::Pass("kept run's method taken", chrom);
                    integrated = chrom->IntegratePeaks();
                }
            }
            if (unsaved) {
                leaveToWindow();
                continue;
            }
            if (shown) {
                leaveShown();
                continue;
            }
            if (integrated)
                chrom->DoCalibrate(false);
            CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”的积分方法“" << method->m_name
                              << "”已找到，以该方法积分";
            IntegralStored(chrom);
        }
        if (integralOwed && !otherKept) {
            // Its integration failed to store too: kept, with the report, for the next try.
            bool unsaved = false;
            if (!chrom->SaveIntegral(&unsaved, &otherKept) && !otherKept) {
                if (unsaved) {
                    leaveToWindow();
                    continue;
                }
                if (givenUp())
                    continue;
                NotStoredYet(chrom);
                return false;
            }
        }
        // A change of its row that only it holds (refused when it was made)
        // goes in before its file goes.
        const bool owed = chrom->GetOwed() != 0;
        if (owed && !db.StoreOwed(chrom)) {
            if (givenUp())
                continue;
            CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”的记录修改仍未存储，稍后重试";
            NotStoredYet(chrom);
            return false;
        }
        // The read-back. The integration was compared with its own as it
        // was stored (whole, under the run's row lock), or found the same
        // there, or another's stands; a save since may replace it.
        ZrDBTool::ChromStored now = stored;
        if ((!whole || owed) && !db.GetChromStored(chrom, now)) {
            CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”存库结果未能读回，稍后重试";
            NotStoredYet(chrom);
            return false;
        }
        if (!now.finished || !now.seriesSame
            || (integralOwed && !(otherKept ? now.integrated : now.integralWhole))) {
            EndKeep(chrom, false, kNotTheFile);
            continue;
        }
        // Its row as the file holds it (and memory, the newer). A field
        // that differs stands when the row agrees with its check code (a
        // change committed by another since); a row that does not is not
        // the run's. A change owed since goes in with a later pass.
        if (!now.rowSame) {
            if (chrom->GetOwed() != 0) {
                waiting.push_back(chrom);
                continue;
            }
            if (!now.rowIntact) {
                EndKeep(chrom, false, kRowNotTheFile);
                continue;
            }
        }
        if (now.deleted)
            chrom->SetDel();
        // The report and the window show the integration the store holds,
        // read while the run is kept: a read that fails is tried again.
        if (otherKept || (reload && !now.deleted)) {
            bool shown = false;
            if (!chrom->ReLoadStoredIntegral(&shown)) {
                if (shown) {
                    leaveShown();
                    continue;
                }
                CHROMLOG(WARNING) << "谱图“" << chrom->m_name << "”数据库中的积分结果未能读回，稍后重试";
                NotStoredYet(chrom);
                return false;
            }
        }
        if (whole)
            CHROMLOG(INFO) << "谱图“" << chrom->m_name << "”已存库，删除其待存文件";
        if (otherKept) {
            EndKeep(chrom, true);
            std::string method;
            {
                ZrCSLock peaks(chrom->GetPeakLock());
                method = chrom->GetIntegral()->m_name;
            }
            Tell("谱图“" + chrom->m_name + "”已存入数据库；其积分结果在此期间已由他人保存，数据库保留该积分结果" +
                 (method.empty() ? std::string() : "（积分方法“" + method + "”）") + "，本机的积分结果未存储。");
            chrom->AutoExportPDF();
            continue;
        }
        if (integralOwed)
            chrom->AutoExportPDF();
        // Listed until everything it owed is done.
        EndKeep(chrom, true);
    }
}

void IC_ChromatogramMgr::IntegralStored(IC_Chromatogram* chrom, bool saved)
{
    {
        std::lock_guard lock(m_keptLock);
        for (KeptStore& k : m_kept)
            if (k.chrom == chrom) {
                k.awaited.clear();
                k.saved = k.saved || saved;
            }
    }
    // A start after a crash takes the saved integration, not its method's.
    if (saved)
        WriteKept(chrom);
}

size_t IC_ChromatogramMgr::GetPendingCount()
{
    std::lock_guard lock(m_keptLock);
    return std::count_if(m_kept.begin(), m_kept.end(),
                         [](const KeptStore& k) { return k.ending != KeptStore::Ending::GivenUp; });
}

size_t IC_ChromatogramMgr::GetPendingInFiles(std::vector<std::string>& onlyInMemory)
{
    std::lock_guard lock(m_keptLock);
    size_t inFiles = 0;
    for (const KeptStore& k : m_kept) {
        if (k.ending == KeptStore::Ending::GivenUp)
            continue;
        if (k.written && IsKeptFileThere(k.file))
            ++inFiles;
        else
            onlyInMemory.push_back(k.chrom->m_name);
    }
    return inFiles;
}

void IC_ChromatogramMgr::RetryLoop()
{
    std::unique_lock lock(m_keptLock);
    while (!m_quit) {
        m_wake.wait_for(lock, std::chrono::milliseconds(s_storeRetryMs.load()), [this] { return m_quit; });
        if (m_quit || m_kept.empty())
            continue;
        lock.unlock();
        StorePending();
        lock.lock();
    }
    m_retrying = false;
    m_wake.notify_all();
}

void IC_ChromatogramMgr::StopRetry()
{
    std::unique_lock lock(m_keptLock);
    m_quit = true;
    m_wake.notify_all();
    while (m_retrying) {
        m_wake.wait_for(lock, std::chrono::milliseconds(5));
        lock.unlock();
        ZrPumpSentMessages();
        lock.lock();
    }
    if (m_retry.joinable())
        m_retry.join();
    m_quit = false;
}
