#pragma once
// One chromatogram: the record of one injection with its raw values per
// sub-device channel, the detector signal prepared for display and
// integration, the peaks and peak shapes of the last integration, its own
// integration method, and its noise and drift.
//
// Threads: the acquisition thread appends raw values (AddCollectData) while
// the user-interface thread reads them; the data lock guards the node list
// and the values inside the nodes. The details lock keeps loading and
// clearing of the details apart. The peak lock guards the peaks with their
// riders, the peak shapes, the display-point cache and the derivative
// curves: the run-end thread integrates (PeakIntegral), the store-retry
// thread stores and reports (SaveIntegral, AutoExportPDF) and the
// user-interface thread edits; a reader on another thread holds it while it
// uses the lists (LockForReading). Lock order: calibration, peaks, details,
// data. The finished state is set after the end-of-run integration.
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/OrderedLocks.h"
#include "ZrCDS/ZrChromatogram/ZrNoiseDriftData.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrTool/ZrTool/ZrPoint.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWinTypes.h"

class IC_Chromatogram;
class ZrPeak;
class ZrPeakShape;
class IC_ChromOpMgr;
class IC_CalibrateData;
class IC_Seq;
class ZrMethod_Analyse;
class ZrPrintTemplate;

enum SampleType : int {
    SAMPLE_UNKNOWN = 0,
    SAMPLE_STD = 1,
    SAMPLE_BASELINE = 2,
    SAMPLE_BLANK = 3,
};

// The detector sub-device's node is the signal.
inline constexpr int kDetectorMachineType = ZrMachineType_Detector;

// Locks held by a reader of chromatograms (a report writer on any thread):
// the calibration of each, then the peak lock of each, in the order every
// thread takes them.
ZrOrderedLocks LockForReading(const std::vector<IC_Chromatogram*>& chroms);

class IC_Chromatogram : public IC_Object, public ZrLockBase {
    // The store reads and fills every stored field; the manager fills a
    // new injection's fields from its task.
    friend class ZrDBTool;
    friend class IC_ChromatogramMgr;
    friend class ChromIntegrationLoan;

public:
    // Loads a chromatogram's details or its other channels from the store;
    // answers whether the load succeeded. Set by the data-system store.
    using DetailLoader = std::function<bool(IC_Chromatogram&)>;
    static void SetDetailLoaders(DetailLoader details, DetailLoader otherData);

    IC_Chromatogram();
    ~IC_Chromatogram() override;
    IC_Chromatogram(const IC_Chromatogram&) = delete;
    IC_Chromatogram& operator=(const IC_Chromatogram&) = delete;

    bool IsVisible() override;
    bool IsCanUsed() const { return !m_unsaved; }
    ZrEventDispatcher& GetEventDispatcher() { return m_dispatcher; }
    std::string GetOpName() const { return "testname"; }

    // Plain accessors.
    std::string GetCalibrateGuid() const { return m_calibrateGuid; }
    std::string GetSSTGuid() const { return m_sstGuid; }
    std::string GetSeqGuid() const { return m_seqGuid; }
    std::string GetTaskGuid() const { return m_taskGuid; }
    std::string GetPrintTemplateGuid() const { return m_printTemplateGuid; }
    std::string GetProjectGuid() const { return m_projectGuid; }
    std::vector<ZrPeak*>& GetPeaks() { return m_peaks; }
    std::vector<ZrPeakShape*>& GetPeakShapes() { return m_peakShapes; }
    ZrNoiseDriftData& GetNoiseDrift() { return m_noiseDrift; }
    std::vector<CValueNode*> GetNodes();
    // The chromatogram's own method, made on first use (a listed row needs none).
    IntegralInfo* GetIntegral();
    bool IsStd() const { return m_sampleType == SAMPLE_STD; }
    SampleType GetSampleType() const { return m_sampleType; }
    std::time_t GetCreateTime() const { return m_createTime; }
    std::time_t GetEndTime() const { return m_endTime; }
    std::time_t GetLastModifyTime() const { return m_lastModifyTime; }
    bool IsIntegral() const { return m_integrated; }
    // Peaks, riders, shapes, display points and derivative curves.
    CRITICAL_SECTION& GetPeakLock() { return m_peakLock; }
    bool IsFinished() const { return m_state == 1; }
    int GetState() const { return m_state; }
    int GetHZ() const { return m_hz; }
    int GetRadio() const { return m_hz * 60; }
    std::string GetSampleID() const { return m_sampleID; }
    std::string GetSampleName() const { return m_sampleName; }
    int GetVol() const { return m_injectVol; }
    double GetDilute() const { return m_dilFactor; }
    bool IsCalcStd() const { return m_calcStd; }
    double GetMassic() const { return m_sampleVol; }
    double GetMateVol() const { return m_mateVol; }
    void GetMassicDilute(double& amount, double& dilution, double& makeUpVolume) const;
    void GetRange(double& max, double& min, double& maxX, double& minX) const;
    void SetSampleType(SampleType type) { m_sampleType = type; }
    int GetYUnit() const { return m_yUnit; }
    std::wstring GetYUnitStr() const;
    std::string GetFileName() const { return m_fileName; }
    bool IsDetailsLoaded() const { return m_detailsLoaded; }
    bool IsOtherDataLoaded() const { return m_otherDataLoaded; }
    bool IsUnsaved() const { return m_unsaved; }
    // Under the peak lock: a store of its integration (SaveIntegral with
    // leftUnsaved) sees the mark before any change that follows it.
    void SetUnsaved(bool unsaved);
    // A processing window shows it: set (once per window) before the window
    // reads its method and peaks, cleared once it has let go of them, under
    // the peak lock. The store retry replaces neither while it is set.
    void SetShown(bool shown);
    bool IsShown() const { return m_shown > 0; }
    double GetIstdVol() const { return m_istdVol; }

    // Values set by the manager when it creates a chromatogram, and by the
    // store's row loader.
    void SetHZ(int hz) { m_hz = hz; }
    void SetUnit(int code, const std::string& text);
    void SetIds(const std::string& projectGuid, const std::string& seqGuid,
                const std::string& taskGuid);
    void SetCreateTime(std::time_t time) { m_createTime = time; }
    void SetState(int state) { m_state = state; }
    void SetDetailsLoaded(bool loaded) { m_detailsLoaded = loaded; }
    void SetVialNum(int vial) { m_vialNum = vial; }
    int GetCurIndex() const { return m_curIndex; }
    int GetLoopCount() const { return m_loopCount; }
    int GetInjectTime() const { return m_injectTime; }
    // The chromatogram's own copy of the analysis method it was run with
    // (owned; null when none was copied or loaded).
    ZrMethod_Analyse* GetAnalyseMed() const { return m_med.get(); }
    void SetAnalyseMed(ZrMethod_Analyse* method);
    // The sequence it belongs to (the archived one in archive mode), or null.
    IC_Seq* GetSeq() const;
    // The template of its print-template GUID, else the default; may be null.
    ZrPrintTemplate* GetPrintTemplate() const;

    // Time texts, local time "%Y-%m-%d %H:%M:%S".
    std::wstring GetStartTimeStrW() const;
    std::wstring GetLastModifyTimeStrW() const;
    std::string GetStartTimeStr() const;
    std::string GetEndTimeStr() const;
    std::string GetLastModifyTimeStr() const;

    // Record settings. Each update and setter stores the field at once, the
    // row's fields with a new check code (in the archive when the manager is
    // in archive mode), and answers false when the store refused it: the
    // object then keeps the value its row holds (a row still to be written
    // whole takes the value with it).
    bool UpdateName(const std::string& name);
    bool UpdateSampleName(const std::string& name);
    bool UpdateSampleType(SampleType type);
    bool UpdateSampleID(const std::string& id);
    bool UpdateSampleMassicMix(double amount, double makeUpVolume, double dilution);
    bool SetPrintTemplateGuid(const std::string& guid);
    bool SetSSTGuid(const std::string& guid);
    bool SetCalibrateGuid(const std::string& guid);
    bool SetHeaders(const std::string& headers);
    std::string GetHeaders();
    // The row's fields of those settings whose value this object holds and
    // its row may not: a change whose own store failed while the run ran or
    // waited for its store. The end-of-run store and the store retry write
    // them, the row locked first; a later change of the field replaces the
    // one owed.
    enum OwedField : unsigned {
        Owed_Name = 1u << 0,
        Owed_SampleName = 1u << 1,
        Owed_SampleType = 1u << 2,
        Owed_SampleID = 1u << 3,
        Owed_Amounts = 1u << 4,  // SampleVol, MateVol and DilFactor
        Owed_PrintTemplate = 1u << 5,
        Owed_SST = 1u << 6,
        Owed_Calibrate = 1u << 7,
        Owed_Headers = 1u << 8,
        Owed_All = (1u << 9) - 1,
    };
    unsigned GetOwed();
    // Takes the fields another object of the same run owes its row (the copy
    // a kept file holds), and owes them in its place.
    void TakeOwed(IC_Chromatogram& from);
    // The display range, stored as given.
    bool SetRange(double max, double min, double maxX, double minX);
    bool SetCalcStd(bool calcStd);
    void SetIntegral(IntegralInfo* method);
    // The display factor of the analysis method's detector part; 1 without.
    int GetYShowRadio() const;
    std::string GetPos() const;

    // Raw data. Nodes match on machine type, sub-device interface and the
    // value's text, so two units of one kind never share a node.
    int AddCollectData(int machineType, CValueSmart::Type valueType, std::string name,
                       ZrValueSmart& value, const GUID& iface);
    void AddDataNode(CValueNode* node);
    void SetDatas(char** blocks);
    void SetDatasOther(std::vector<CValueNode*> nodes);
    CValueNode* GetDetectorNode();
    // A copy of the node's values from position from on, under the data lock;
    // false when the node is not this chromatogram's.
    bool CopyNodeValues(const CValueNode* node, std::vector<ZrValueSmart>& out, size_t from = 0);

    // Details.
    bool InitData();
    // Why the last detail load failed, empty after a good one.
    std::string GetDetailsError();
    // The manual operations of this chromatogram; made with its details.
    IC_ChromOpMgr* GetChromOpMgr() { return m_opMgr.get(); }
    bool InitDataOther();
    // Frees the details (they load again on use); a chromatogram the
    // manager keeps for a later store holds their only copy and keeps them.
    void ClearDetailData();

    // Display signal.
    void GetPoints(std::vector<ZrPoint>& out);
    // Hands the display points to read without copying them, the peak lock
    // held meanwhile (read takes no calibration lock).
    void ReadPoints(const std::function<void(const std::vector<ZrPoint>&)>& read);
    void GetPoints_Original(std::vector<ZrPoint>& out);
    IC_Chromatogram* GetBaseLineChrom();
    void EraseBaseLine(std::vector<ZrPoint>& points);
    static void Reverse(std::vector<ZrPoint>& points);

    // Names, files and export.
    void CreateFileName(const std::string& folder);
    std::string GetTempJpgPath() const;
    std::string GetTempPdfPath() const;
    std::string GetTempEluentJpgPath() const;
    // One line "time, value" per display point; false (logged) when the
    // file cannot be written.
    bool ExportText(const std::string& path);

    // Integration.
    void PrepareIntegral(bool store);
    void PeakIntegral(bool, bool);
    void CalcDegreeOfSep();
    void CalcPercent();
    // Three times the population standard deviation of the display values
    // start..end-1; 0 (logged) for an empty or out-of-range interval.
    double GetThreshold(int start, int end);
    ZrIntegralOp* AddIntegralOp(ChromOpType type, const ZrFPoint& a, const ZrFPoint& b);
    const std::vector<double>& GetSlopeCurve() const { return m_slope; }
    const std::vector<double>& GetCurvatureCurve() const { return m_curvature; }
    void SetSlopeCurves(const std::vector<double>& slope, const std::vector<double>& curvature);

    void UpdateLastModifyTime(bool store);
    // Finished now, with its stop information and raw data stored. When the
    // store fails, the manager keeps the chromatogram and stores it later.
    void StopCollect();
    // The end of an acquisition: integration, then the finished state with
    // the stop information, quantitation, storage of the integration and
    // the automatic report.
    // When the stop information cannot be stored, the integration is done
    // in memory and the manager stores everything, the report included,
    // once the stop information goes in.
    void DoStop();

    // The stored integration replaces the one in memory (peaks, shapes,
    // curves, integration method and operations, noise and drift), and its
    // calibration's results for it are the stored ones again; a
    // chromatogram kept for a later store is integrated again with the
    // method it was kept with and takes back its kept modified time. False
    // when either could not be read (the details are then dropped, to load
    // again on use).
    bool ReLoadIntegral();
    // The stored integration, as ReLoadIntegral takes it for a chromatogram
    // not kept, also for one still kept (the store retry, once the store
    // holds it whole). With leftShown, one a processing window shows stays
    // as it is: false, and *leftShown is set; the mark is read under the
    // peak lock the reload holds.
    bool ReLoadStoredIntegral(bool* leftShown = nullptr);
    // Takes a copy of the integration method and the modified time for a
    // chromatogram the manager keeps for a later store, which has no stored
    // integration to go back to; taken again with each save.
    void KeepIntegral();
    // Quantitation against the calibration of its calibration GUID; with
    // store the calibration also stores the results. Nothing without one.
    // False (logged) when the calibration refused or did not store it.
    bool DoCalibrate(bool store);
    IC_CalibrateData* GetCalibrateData() const;
    std::string GetCalibrateName() const;
    // Stores derivative curves, peak shapes, peaks, the integration method
    // and the row's flag and time as one whole (ZrDBTool::SaveChromIntegral),
    // then the row's calibration GUID and the calibration's entry for it.
    // The first step refused ends the save (false, logged). A damaged
    // chromatogram stores nothing (false). With leftUnsaved (the store
    // retry), one a window marked unsaved stores nothing either: false, and
    // *leftUnsaved is set; the mark is read under the peak lock the store
    // holds. With otherKept (the store retry), an integration stored for it
    // since that is not its own stays: false, and *otherKept is set.
    bool SaveIntegral(bool* leftUnsaved = nullptr, bool* otherKept = nullptr);
    // The report as PDF into the automatic-PDF folder, inside a folder named
    // after the sequence, when the settings ask for it. Answers the file
    // written, "" when none was.
    std::string AutoExportPDF();

    // Noise and drift; each change is stored at once.
    bool DoNoise(int start, int end);
    bool DoDrift(int start, int end);
    double GetNoise() const;
    void UpdateNoiseName(const std::string& name);

    // Falsification: set on a check-code mismatch; raises ZrEvent_Falsify
    // on the process-wide dispatcher.
    void MarkFalsified();
    // A listed row's stored check code, compared when the chromatogram is
    // first used: asked whether it is falsified, its details loaded, or a
    // change of its row stored (before the change).
    void ExpectCheckCode(std::string stored);
    void CheckStoredCode();
    bool IsFalsified();
    // A stored series that does not fit its description: the chromatogram
    // shows as falsified (the same event), and its integration is never
    // stored over it.
    void MarkDamaged(const std::string& series);
    bool IsDamaged() const { return m_damaged; }
    // The stored part its last detail load could not read ("骑峰", ...),
    // empty after a whole load; while set, its integration is not stored.
    std::string GetLoadGap();
    bool GetFalsifyCheck() { return IsFalsified(); }

    // Peak list.
    void AddPeak(ZrPeak* peak);
    void InsertPeak(ZrPeak* peak, ZrPeak* reference, bool before);
    void ErasePeak_Match(ZrPeak* peak);
    void ErasePeaks(std::vector<ZrPeak*>& peaks);
    void SetPeaks(std::vector<ZrPeak*>& peaks);
    void GetRidingPeaks(std::vector<ZrPeak*>& out);
    void GetAllPeaks(std::vector<ZrPeak*>& out);
    void AddRidingPeak(ZrPeak* parent, ZrPeak* rider);
    void EraseRidingPeak(ZrPeak* parent, ZrPeak* rider);
    bool AddPeakShape(ZrPeakShape* shape);
    void AddPeakShapes(std::vector<ZrPeakShape*>& shapes, bool replace);
    void ErasePeakShape(ZrPeakShape* shape);
    void ErasePeakShape2(ZrPeakShape* shape);
    ZrPeak* GetPeak(double time);
    // The main peak a compound identifies: the peak forced to its name, or
    // the nearest candidate whose apex time inWindow accepts.
    ZrPeak* GetPeakForCompound(const std::string& name, double expectedTime,
                               const std::function<bool(double)>& inWindow);
    std::string GetPeakName(ZrPeak* peak);
    // The peak's concentration from its calibration; false when the
    // calibration does not identify the peak or could not quantify it.
    bool GetConcent(ZrPeak* peak, double& concentration);
    // The peak's internal-standard amount set and stored; false without
    // the peak or for a negative amount.
    bool UpdatePeakIstdvol(double time, double volume);
    void UpdatePeakForceName(double time, const std::string& name);

private:
    // Finished now, ended at end; stores the stop information and raw data
    // after the chromatograms the manager keeps. False when this store failed.
    bool FinishAndStore(std::time_t end);
    void DeletePeaksAndShapes();
    // The shapes' values, resolutions and percentages of loaded peaks; the
    // caller holds the peak lock.
    void CalcLoadedPeaks();
    // Takes off what a failed detail load left: the series after the first
    // heldNodes, the peaks, shapes and curves. Under the details lock.
    void DropPartialLoad(size_t heldNodes);
    bool SlopeCurvesCurrent();
    size_t DetectorValueCount();
    // PeakIntegral up to the quantitation, under the peak lock, which the
    // caller may hold around it to decide and integrate in one hold (the
    // calibration's lock comes before the peak lock: DoCalibrate follows
    // without it). False below 10 display points: the peaks stay.
    bool IntegratePeaks();
    // The display-point cache, built when missing or stale; the caller
    // holds the peak lock.
    std::vector<ZrPoint>& CachedPoints();

    std::string m_projectGuid;
    std::string m_seqGuid;
    std::string m_taskGuid;
    std::string m_printTemplateGuid;
    std::string m_calibrateGuid;
    std::string m_sstGuid;
    std::string m_showHeaders = "11100111111000010000000";
    double m_rangeMax = 0.0;
    double m_rangeMin = 0.0;
    double m_rangeMaxX = 0.0;
    double m_rangeMinX = 0.0;
    bool m_calcStd = false;
    bool m_integrated = false;
    // Only through GetIntegral.
    std::unique_ptr<IntegralInfo> m_integral;
    std::once_flag m_integralMade;
    std::unique_ptr<IC_ChromOpMgr> m_opMgr;
    std::unique_ptr<ZrMethod_Analyse> m_med;
    std::vector<ZrPeak*> m_peaks;
    std::vector<ZrPeakShape*> m_peakShapes;
    int m_cachedFilter = 0;
    std::string m_cachedBaseline;
    bool m_cachedInversion = false;
    std::vector<CValueNode*> m_nodes;
    std::vector<std::pair<GUID, std::string>> m_ifaceTexts;
    std::vector<double> m_slope;
    std::vector<double> m_curvature;
    std::time_t m_createTime = 0;
    std::time_t m_endTime = 0;
    // Set under the peak lock (integration and manual operations set it with
    // the peaks); the store's rows read it under the same lock.
    std::time_t m_lastModifyTime = 0;
    std::atomic<int> m_state{0};
    int m_yUnit = 19;
    std::string m_yUnitStr = "μS/cm";
    double m_istdVol = 0.0;
    double m_sampleVol = 1.0;
    double m_mateVol = 1.0;
    double m_dilFactor = 1.0;
    std::string m_sampleID;
    std::string m_sampleName;
    SampleType m_sampleType = SAMPLE_UNKNOWN;
    int m_loopCount = 0;
    int m_curIndex = 0;
    int m_injectVol = 0;
    int m_injectTime = 0;
    int m_vialNum = 0;
    std::string m_fileName;
    bool m_detailsLoaded = false;
    // Under the details lock; the store names the step that failed.
    std::string m_detailsError;
    bool m_otherDataLoaded = false;
    int m_hz = 5;
    std::vector<ZrPoint> m_points;
    ZrNoiseDriftData m_noiseDrift;
    ZrEventDispatcher m_dispatcher;
    CRITICAL_SECTION m_detailsLock;
    CRITICAL_SECTION m_peakLock;
    std::atomic<bool> m_falsified{false};
    // Guards the pending check code.
    std::mutex m_checkLock;
    std::string m_storedCheckCode;
    bool m_checkPending = false;
    bool m_damaged = false;
    // Set by the detail load under the peak lock.
    std::string m_loadGap;
    // Set by the processing window, and read by the store retry, under the
    // peak lock.
    std::atomic<bool> m_unsaved{false};
    // The processing windows that show it (SetShown), under the peak lock.
    std::atomic<int> m_shown{0};
    // Set while the manager keeps it for a later end-of-run store.
    std::atomic<bool> m_kept{false};
    // Its integration method and modified time as kept (KeepIntegral),
    // under the peak lock.
    std::unique_ptr<IntegralInfo> m_keptIntegral;
    std::time_t m_keptModifyTime = 0;
    // Its row could not be inserted when it was made; the end-of-run store
    // inserts it.
    bool m_rowMissing = false;
    // The owed fields (OwedField). Their values change under the peak lock
    // and this lock, so a store holding its row lock reads them under this
    // one alone: taken last, it is held for a copy only.
    std::mutex m_owedLock;
    unsigned m_owed = 0;
    // Copies the fields named (OwedField) of from into to.
    static void CopyRowFields(const IC_Chromatogram& from, IC_Chromatogram& to, unsigned fields);
    // Those of the fields named whose values a and b hold alike.
    static unsigned SameRowFields(const IC_Chromatogram& a, const IC_Chromatogram& b, unsigned fields);
    // visit(field, member) for each member of each owed field.
    template <class Visit>
    static void ForRowFields(Visit&& visit);
};

// The display points and the derivative curves of a chromatogram lent to
// one integration run: swapped into the run's vectors while the loan lives
// and back when it ends, so the run copies neither. The chromatogram's
// peak lock is held meanwhile; its own vectors are empty until the end.
class ChromIntegrationLoan {
public:
    // slope and curvature may be null: the curves stay where they are.
    ChromIntegrationLoan(IC_Chromatogram* chrom, std::vector<ZrPoint>& points,
                         std::vector<double>* slope, std::vector<double>* curvature);
    ~ChromIntegrationLoan();
    ChromIntegrationLoan(const ChromIntegrationLoan&) = delete;
    ChromIntegrationLoan& operator=(const ChromIntegrationLoan&) = delete;

private:
    void Swap();

    IC_Chromatogram* m_chrom;
    ZrCSLock m_lock;
    std::vector<ZrPoint>& m_points;
    std::vector<double>* m_slope;
    std::vector<double>* m_curvature;
};
