// The end of an injection's acquisition and everything stored with it:
// stop information, integration, quantitation, the stored integration and
// the automatic PDF report.
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"

void IC_Chromatogram::SetAnalyseMed(ZrMethod_Analyse* method)
{
    m_med.reset(method);
}

IC_Seq* IC_Chromatogram::GetSeq() const
{
    if (IC_ChromatogramMgr::bArchive)
        return IC_SeqMgr_Archival::GetInstance().GetSeq(m_seqGuid);
    return ZrProjectMgr::GetInstance().GetSeq(m_seqGuid);
}

ZrPrintTemplate* IC_Chromatogram::GetPrintTemplate() const
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    if (ZrPrintTemplate* t = mgr.GetPrintTemplate(m_printTemplateGuid))
        return t;
    return mgr.GetDefaultTemplate();
}

void IC_Chromatogram::UpdateLastModifyTime(bool store)
{
    ZrCSLock peaks(m_peakLock);
    CheckStoredCode();
    m_lastModifyTime = std::time(nullptr);
    if (store)
        ZrDBTool::ChromStore().UpdateLastModifyTime(this);
}

bool IC_Chromatogram::FinishAndStore(std::time_t end)
{
    m_endTime = end;
    {
        ZrCSLock peaks(m_peakLock);
        m_lastModifyTime = std::time(nullptr);
    }
    m_state = 1;
    IC_ChromatogramMgr::GetInstance()->StorePending();
    const bool stored = ZrDBTool::GetInstance().UpdateStopInfo(this);
    // Finished, it belongs in the chromatogram list, stored or kept for a
    // later store. Posted: the run never waits on the window.
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_CHROM_FINISHED, 0, 0);
    return stored;
}

void IC_Chromatogram::StopCollect()
{
    if (!FinishAndStore(std::time(nullptr)))
        IC_ChromatogramMgr::GetInstance()->KeepForStore(this, false);
}

void IC_Chromatogram::DoStop()
{
    const std::time_t end = std::time(nullptr);
    // Finished only with its peaks in place: whoever takes a finished
    // chromatogram (views, choosers, the store retry) never meets the
    // integration half done.
    PeakIntegral(false, false);
    const bool stored = FinishAndStore(end);
    // Integration and report wait for the stop information: stored before
    // it, they would describe a chromatogram the database does not hold.
    if (!stored) {
        IC_ChromatogramMgr::GetInstance()->KeepForStore(this, true);
        return;
    }
    // A report of peaks the database does not hold would not match the
    // chromatogram reopened later: both wait for the retry.
    if (!SaveIntegral()) {
        IC_ChromatogramMgr::GetInstance()->KeepForStore(this, true);
        return;
    }
    AutoExportPDF();
}

IC_CalibrateData* IC_Chromatogram::GetCalibrateData() const
{
    if (m_calibrateGuid.empty())
        return nullptr;
    return IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_calibrateGuid);
}

std::string IC_Chromatogram::GetCalibrateName() const
{
    IC_CalibrateData* cal = GetCalibrateData();
    return cal != nullptr ? cal->m_name : std::string();
}

ZrOrderedLocks LockForReading(const std::vector<IC_Chromatogram*>& chroms)
{
    std::vector<IC_CalibrateData*> cals;
    for (IC_Chromatogram* c : chroms)
        if (c != nullptr)
            cals.push_back(c->GetCalibrateData());
    ZrOrderedLocks locks = LockCalibrations(cals);
    LockInAddressOrder(chroms, [](IC_Chromatogram* c) -> auto& { return c->GetPeakLock(); }, locks);
    return locks;
}

bool IC_Chromatogram::DoCalibrate(bool store)
{
    IC_CalibrateData* cal = GetCalibrateData();
    if (cal == nullptr)
        return true;
    if (cal->CalcUnstd({this}, store))
        return true;
    CHROMLOG(WARNING) << "谱图“" << m_name << "”(" << m_guid << ")按校准方法“" << cal->m_name << "”定量"
                      << (store ? "结果存储" : "计算") << "失败";
    return false;
}

bool IC_Chromatogram::ReLoadIntegral()
{
    if (m_kept) {
        // Not in the store yet: what it owes the store is the integration
        // it was kept with (or last saved), made again, with its time.
        {
            ZrCSLock peaks(m_peakLock);
            if (m_keptIntegral)
                GetIntegral()->SetValue(*m_keptIntegral);
        }
        PeakIntegral(false, false);
        bool kept = false;
        {
            ZrCSLock peaks(m_peakLock);
            if (m_keptIntegral) {
                m_lastModifyTime = m_keptModifyTime;
                kept = true;
            }
        }
        // The edits wrote their time to its row and file: both take it back.
        if (kept)
            ZrDBTool::ChromStore().UpdateLastModifyTime(this);
        return true;
    }
    return ReLoadStoredIntegral();
}

bool IC_Chromatogram::ReLoadStoredIntegral(bool* leftShown)
{
    // Only the integration: the series and the method copy in memory are
    // the stored ones already.
    bool loaded = false;
    bool whole = false;
    {
        ZrCSLock peaks(m_peakLock);
        ZrCSLock lock(m_detailsLock);
        if (leftShown != nullptr && IsShown()) {
            *leftShown = true;
            return false;
        }
        if (m_detailsLoaded) {
            GetIntegral()->ClearIntegralOps();
            loaded = ZrDBTool::ChromStore().GetPeaks(this);
            whole = true;
            if (loaded)
                CalcLoadedPeaks();
        }
    }
    if (!whole) {
        loaded = InitData();
    } else if (!loaded) {
        // The changes must not stay as if stored: the details go, and the
        // next use loads them whole or says why it cannot.
        ClearDetailData();
    }
    // Quantified in memory after each change, the results went with the
    // changes.
    if (IC_CalibrateData* cal = GetCalibrateData())
        loaded = cal->ReLoadChromUnKnow_Sql(m_guid) && loaded;
    // The changes took the time of each integration; the row keeps the
    // stored one.
    std::time_t stored = 0;
    if (ZrDBTool::ChromStore().GetLastModifyTime(m_guid, stored)) {
        ZrCSLock peaks(m_peakLock);
        m_lastModifyTime = stored;
    } else {
        loaded = false;
    }
    if (!loaded)
        CHROMLOG(WARNING) << "the stored integration of " << m_name << " (" << m_guid << ") was not read whole";
    return loaded;
}

std::string IC_Chromatogram::GetLoadGap()
{
    ZrCSLock peaks(m_peakLock);
    return m_loadGap;
}

void IC_Chromatogram::SetUnsaved(bool unsaved)
{
    ZrCSLock peaks(m_peakLock);
    m_unsaved = unsaved;
}

void IC_Chromatogram::SetShown(bool shown)
{
    ZrCSLock peaks(m_peakLock);
    m_shown += shown ? 1 : -1;
}

bool IC_Chromatogram::SaveIntegral(bool* leftUnsaved, bool* otherKept)
{
    // Integrated over a damaged series, it would replace good peaks.
    if (m_damaged) {
        CHROMLOG(WARNING) << "chromatogram " << m_name << " (" << m_guid
                          << ") holds a damaged series: its integration is not stored";
        return false;
    }
    ZrDBTool& store = ZrDBTool::ChromStore();
    bool ok = false;
    bool other = false;
    {
        // One state of the peaks goes in whole, whatever thread edits them.
        ZrCSLock peaks(m_peakLock);
        // A window's changes go in only by its own save.
        if (leftUnsaved != nullptr && m_unsaved) {
            *leftUnsaved = true;
            return false;
        }
        // Stored rows that could not be read would be replaced by nothing.
        if (!m_loadGap.empty()) {
            CHROMLOG(WARNING) << "谱图“" << m_name << "”(" << m_guid << ")的" << m_loadGap
                              << "数据未能读出，积分结果不保存";
            return false;
        }
        // One whole: no reader sees part of it, and another store of the
        // chromatogram's integration never mixes with it.
        ok = store.SaveChromIntegral(this, otherKept != nullptr, other);
    }
    if (other) {
        *otherKept = true;
        return false;
    }
    // The calibration's entry without the peak lock (calibration first).
    if (ok) {
        if (IC_CalibrateData* cal = GetCalibrateData()) {
            ok = SetCalibrateGuid(cal->m_guid);
            IC_CalibrateData_Chrom* entry = ok ? cal->GetCalibrateChromUnStd(m_guid) : nullptr;
            if (entry != nullptr) {
                std::vector<IC_CalibrateData_Chrom*> entries{entry};
                ok = store.UpdateChromUnKnow(cal, entries);
            }
        }
    }
    if (!ok)
        CHROMLOG(WARNING) << "谱图“" << m_name << "”(" << m_guid << ")积分结果存储失败";
    else if (m_kept) {
        KeepIntegral();
        // Stored for it (a window's save): no method found later replaces it.
        IC_ChromatogramMgr::GetInstance()->IntegralStored(this, leftUnsaved == nullptr);
    }
    return ok;
}

void IC_Chromatogram::KeepIntegral()
{
    ZrCSLock peaks(m_peakLock);
    if (!m_keptIntegral)
        m_keptIntegral = std::make_unique<IntegralInfo>();
    m_keptIntegral->SetValue(*GetIntegral());
    m_keptModifyTime = m_lastModifyTime;
}

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}

std::string IC_Chromatogram::AutoExportPDF()
{
    ZrSystemSetup& setup = ZrSystemSetup::GetInstance();
    if (!setup.GetAutoPDF())
        return {};
    const std::string root = setup.GetPDFPath();
    if (root.empty() || !IsFolder(root))
        return {};
    IC_Seq* seq = GetSeq();
    if (seq == nullptr)
        return {};
    // The cleaned name is one component: "." and ".." never leave the
    // report folder.
    std::string seqName = seq->m_name;
    ZrPrintPdf::LegitimateFileName(seqName);
    const std::string folder = root + "/" + seqName;
    if (!IsFolder(folder) && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        CHROMLOG(WARNING) << "cannot create the report folder " << folder << ": "
                          << std::strerror(errno);
        return {};
    }
    if (!IsFolder(folder))
        return {};
    ZrPrintTemplate* t = GetPrintTemplate();
    std::vector<IC_Chromatogram*> list{this};
    std::vector<std::string> written;
    std::string errors;
    // The writer publishes only a report it wrote whole, and never over an
    // earlier report: a second one of the same name gets a number.
    if (!ZrPrintPdf::DoPrintPdfChromsToFolder(t, list, folder, errors, &written)
        || written.empty()) {
        CHROMLOG(WARNING) << "自动导出pdf失败！" << errors;
        return {};
    }
    return written.front();
}
