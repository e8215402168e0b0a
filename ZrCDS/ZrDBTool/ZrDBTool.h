#pragma once
// The data-system store of chromatograms: their rows with the check code,
// raw data series, peaks, riders and shapes, and noise and drift, on the
// process-wide pool. Values enter statements only as bound parameters;
// series travel as binary parameters of prepared statements. Each write
// logs its outcome in the module log "ZrDBTool" (INFO success, WARNING
// failure) with the statement text; loaders never delete rows.
//
// The check code is an MD5 digest over the row's fields: it reveals a row
// edited outside the program, but anyone who can edit the row can also
// compute a matching code, so it is no signature.
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrQueryResult.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IC_CalibrateData;
class IC_CalibrateData_Chrom;
class IC_ChromOp;
class IC_Chromatogram;
class IC_ChromatogramMgr;
class IC_Seq;
class IC_Task;
class ZrProject;
struct tagInstrumentFilter;
class ZrPeak;
class ZrPeakShape;
class ZrCompoundInfo;
class IntegralInfo;
class ZrSST;
class ZrSSTResult;
class ZrInstrument;
class ZrMethod_Analyse;
class ZrMethod;
class ZrDevice;
class ZrDevice_ProxySource;
class ZrModuleFactory;
class StartCmdParam;
class ZrDBPool_MySql;
class CValueNode;
class ZrPrintTemplate;
struct ZrMedCopyTables;

class ZrDBTool {
public:
    static ZrDBTool& GetInstance();
    virtual ~ZrDBTool() = default;
    ZrDBTool(const ZrDBTool&) = delete;
    ZrDBTool& operator=(const ZrDBTool&) = delete;

    // The pool every statement of this object runs on: the process-wide
    // pool here; a store of another database derives and returns its own.
    // Methods that call other methods call them on the same object.
    virtual ZrDBPool_MySql& GetDBObj();

    // One insert of many rows, every value bound; rows that do not fit one
    // statement go in several, all in one transaction. True at once for no
    // rows.
    bool BatchInsert(const std::string& table, const std::string& columns,
                     const std::vector<ZrDBParams>& rows);
    // Runs steps in one transaction on a held connection of GetDBObj():
    // committed when they answer true, rolled back otherwise (a replacement
    // by delete then insert is all or nothing). Logs okText or failedText.
    bool Transaction(const std::function<bool(ZrDBTransaction&)>& steps, const char* okText,
                     const char* failedText);
    // The stored time text "YYYY-MM-DD hh:mm:ss" of a local time.
    static std::string TimeText(std::time_t time);
    // The local time of a stored time text, read in exactly that form; a
    // text that is not (empty, or another form) is logged and gives
    // 2020-01-01 00:00:00.
    static std::time_t StrToTime(std::string_view text);
    // A real as the text the store writes ("%.Nf"); values that must agree
    // with a stored row (the check code) are built from the same text.
    static std::string Fixed(double value, int decimals);
    // A real column as written (no offset added).
    static double ReadDouble(const ZrQueryResult& row, const char* name);
    // Hands the detail loaders to the chromatogram model.
    static void InstallLoaders();
    // The store of every chromatogram statement: the archive's while the
    // chromatogram manager is in archive mode, so a chromatogram's details
    // and edits reach the database its row was listed from.
    static ZrDBTool& ChromStore();

    // Check code.
    std::string GetCheckCode(IC_Chromatogram* chrom);
    std::string GetCheckCodeText(IC_Chromatogram* chrom);

    // Chromatogram rows.
    bool AddChrom(IC_Chromatogram* chrom);
    bool DelChrom(IC_Chromatogram* chrom);
    bool UpdateChromName(IC_Chromatogram* chrom, const std::string& name);
    bool UpdateChromSampleName(IC_Chromatogram* chrom, const std::string& sampleName);
    bool UpdateChromSampleType(IC_Chromatogram* chrom, int sampleType);
    bool UpdateChromSampleID(IC_Chromatogram* chrom, const std::string& sampleID);
    bool UpdateChromMassicMix(IC_Chromatogram* chrom, double sampleVol, double mateVol,
                              double dilFactor);
    bool UpdateLastModifyTime(IC_Chromatogram* chrom);
    // The time the chromatogram's row holds.
    bool GetLastModifyTime(const std::string& chromGuid, std::time_t& time);
    bool SetPrintTemplateGuid(IC_Chromatogram* chrom, const std::string& guid);
    bool SetSSTGuid(IC_Chromatogram* chrom, const std::string& guid);
    bool SetCalibrateGuid(IC_Chromatogram* chrom, const std::string& guid);
    bool UpdateShowHeader(IC_Chromatogram* chrom, const std::string& headers);
    bool AddChromIntegral(IC_Chromatogram* chrom);
    // What the store holds of a chromatogram, as one transaction reads it,
    // against the chromatogram in memory: its row, finished (state 1),
    // deleted; whether the row agrees with its check code, and whether it
    // holds every field the check code covers as the object does (the
    // reals as the record settings store them), or all but those the end
    // of the run and its integration write (state, end and modified time,
    // file name, integrated flag); whether something of an
    // integration is stored (the row's flag or an integration row) and
    // whether both are; and its series: how many rows, and whether they are
    // exactly the chromatogram's, each series in a row of its own with its
    // description and every point (the digest of the stored bytes against
    // the series' own), none besides. False when the store could not be
    // asked.
    struct ChromStored {
        bool row = false;
        bool finished = false;
        bool deleted = false;
        bool rowIntact = false;
        bool rowSame = false;
        bool rowSameButEnd = false;
        bool integrated = false;
        bool integralWhole = false;
        size_t series = 0;
        bool seriesSame = false;
    };
    bool GetChromStored(IC_Chromatogram* chrom, ChromStored& out);
    // Appends the finished, not deleted chromatograms, newest first (the
    // archive lists deleted ones too).
    virtual bool GetChroms(IC_ChromatogramMgr* mgr);
    // Runs a list query of tb_chromatogram rows and appends them, filled,
    // to the manager.
    bool ListChroms(const std::string& sql, IC_ChromatogramMgr* mgr);
    bool FillChroms(const std::vector<ZrQueryResult>& rows, std::vector<IC_Chromatogram*>& list);
    bool UpdateShowRange(const std::string& guid, double rangeMax, double rangeMin,
                         double rangeMaxX, double rangeMinX);
    bool UpdateCalcStd(const std::string& guid, bool calcStd);
    // The display range its tb_chromatogramext row holds, as a detail load
    // reads it; none stored leaves the chromatogram's own.
    bool ReadShowRange(IC_Chromatogram* chrom);

    // Raw data.
    // Writes the data rows and the finished row in one transaction: all or
    // nothing (the row itself too when the chromatogram manager could not
    // insert it when the chromatogram was made). The row is locked first;
    // then its own columns (file name, end and modified time, state) and
    // the fields the chromatogram owes its row (IC_Chromatogram::GetOwed;
    // all of a row inserted here) are written, as they are then, with the
    // check code of the row so changed: a change of another field committed
    // before stands, one after waits for this store.
    // Series already stored are not written again, so a failed store may
    // simply be repeated. keepFinished (a later store of a kept
    // chromatogram): a row found finished is not written over; only series
    // it lacks are added, with the end time and the fields owed.
    bool UpdateStopInfo(IC_Chromatogram* chrom, bool keepFinished = false);
    // The fields the chromatogram owes its row, written as UpdateStopInfo
    // writes them; true at once when none is owed.
    bool StoreOwed(IC_Chromatogram* chrom);
    bool GetChromDataOther(IC_Chromatogram* chrom);
    bool AddSlopeCurves(const std::string& chromGuid, const std::vector<double>& slope,
                        const std::vector<double>& curve);
    bool GetSlopeCurves(const std::string& chromGuid, std::vector<double>& slope,
                        std::vector<double>& curve);
    // The chromatogram's whole integration in one transaction, its row
    // locked first: derivative curves, peak shapes, peaks with riders and
    // feature points, its method with the operations, and the row's
    // integrated flag and modified time (as set under the peak lock, which
    // the caller holds). No reader sees part of it, and a second store of
    // the chromatogram's integration waits for this one whole. keepOther:
    // an integration stored for it that is not this one (method,
    // operations, peaks) stays; nothing is written, false, and otherKept is
    // set. One that is this one is not written again.
    bool SaveChromIntegral(IC_Chromatogram* chrom, bool keepOther, bool& otherKept);

    // Peaks.
    bool AddPeak(const std::string& chromGuid, ZrPeak* peak);
    // Replaces the chromatogram's peaks with their riders and every feature
    // point in one transaction.
    bool AddPeaks(const std::string& chromGuid, const std::vector<ZrPeak*>& peaks);
    bool ErasePeak(double retainTime, const std::string& chromGuid);
    bool AddPeakRiding(double parentRetainTime, const std::string& chromGuid, ZrPeak* rider);
    bool ErasePeakRiding(double retainTime, double parentRetainTime, const std::string& chromGuid);
    bool AddPeakShape(const std::string& chromGuid, ZrPeakShape* shape);
    bool AddPeakShapes(const std::string& chromGuid, const std::vector<ZrPeakShape*>& shapes,
                       bool clear);
    bool ErasePeakShape(const std::string& chromGuid, ZrPeakShape* shape);
    bool UpdatePeakShapeHorz(const std::string& shapeGuid, int horzType);
    bool UpdatePeakHorz(double retainTime, const std::string& chromGuid, int horzType);
    bool UpdateRidingType(double retainTime, const std::string& chromGuid, int ridingType);
    bool UpdateIstdVol(double retainTime, double istdVol, const std::string& chromGuid);
    bool UpdateForceName(double retainTime, const std::string& chromGuid,
                         const std::string& forceName);
    bool GetPeaks(IC_Chromatogram* chrom);
    bool FillPeaks(const std::vector<ZrQueryResult>& rows, std::vector<ZrPeak*>& peaks);
    bool FillPeak(const ZrQueryResult& row, ZrPeak* peak);
    bool GetPeakRidings(IC_Chromatogram* chrom);
    bool GetPeakShapes(IC_Chromatogram* chrom);

    // Detail load.
    bool GetChromData(IC_Chromatogram* chrom);

    // Noise and drift.
    bool AddNoiseDrift(IC_Chromatogram* chrom);
    bool GetNoiseDrift(IC_Chromatogram* chrom);
    bool UpdateNoiseName(const std::string& chromGuid, const std::string& name);
    bool UpdateNoise(IC_Chromatogram* chrom);
    bool UpdateDrift(IC_Chromatogram* chrom);

    // Calibration tables: tb_calibrate, tb_calibrateCompoundInfo(Quantify),
    // tb_calibratechrom, tb_calibratechrompeak and their Unknow pairs.
    // Inserts the calibration (taking its id) or updates it, and rewrites
    // its compounds, settings and standard entries, all in one transaction.
    bool SaveCalibrate(IC_CalibrateData* cal);
    // Replaces the entries' unknown-sample results of this calibration.
    bool UpdateChromUnKnow(IC_CalibrateData* cal, std::vector<IC_CalibrateData_Chrom*>& chroms);
    bool UpdateCalibrateName(const std::string& guid, const std::string& name);
    // Deletes the calibration with every row of it; nothing when it fails.
    bool DelCalibrate(const std::string& guid);
    // Appends every stored calibration, newest id first, with its content.
    bool GetCalibrates(std::vector<IC_CalibrateData*>& out);
    bool GetCalibrateCompounds(IC_CalibrateData* cal);
    bool GetCompoundQuantify(const std::string& calGuid, ZrCompoundInfo* compound);
    bool GetCompoundChroms(const std::string& calGuid, ZrCompoundInfo* compound);
    bool GetUnknowChroms(IC_CalibrateData* cal);
    // Appends the calibration's stored unknown entry of one chromatogram
    // (nothing when none is stored).
    bool GetUnknowChrom(IC_CalibrateData* cal, const std::string& chromGuid,
                        std::vector<IC_CalibrateData_Chrom*>& out);

    // System-suitability tables: tb_SST, tb_SSTchroms, tb_SSTresult.
    // Inserts a new test (taking its id) and replaces its chromatogram and
    // result rows, all in one transaction.
    bool AddSST(ZrSST* sst);
    // Updates of one result row; false also when the row does not exist.
    bool UpdateSSTCompoundCalc(const std::string& sstGuid, const std::string& compoundName,
                               bool calc);
    bool UpdateSSTResult(const std::string& sstGuid, ZrSSTResult* result);
    // Deletes the test's results, chromatograms and row together.
    bool DelSST(ZrSST* sst);
    // Appends every stored test with its chromatograms and results.
    bool GetSSTs(std::vector<ZrSST*>& ssts);
    bool GetSSTChroms(ZrSST* sst);
    bool GetSSTResults(ZrSST* sst);
    // Instruments, devices, analysis methods and start commands
    // (tb_Instrument, tb_Device, tb_SubDevice, tb_deviceproxy, tb_AnalyseMed,
    // tb_SubDeviceMed, tb_deviceautostart, tb_colautostart, tb_deviceprotect).
    bool GetInstruments(std::vector<ZrInstrument*>& list);
    bool AddInstrument(ZrInstrument* instrument);
    bool UpdateInstrumentName(const std::string& guid, const std::string& name);
    bool DelInstrument(ZrInstrument* instrument);
    // Devices are identified by their own GUID; devices without sub-device
    // rows are kept; an unknown model is skipped and logged.
    bool GetDevices(ZrInstrument* instrument);
    bool GetDeviceProxies(ZrInstrument* instrument);
    bool ClearDevices(const std::string& instrumentGuid);
    bool AddDevice(ZrDevice* device, const std::string& instrumentGuid);
    bool AddDeviceProxy(ZrDevice* device, const std::string& instrumentGuid);
    bool GetAnalyseMeds(ZrInstrument* instrument);
    bool GetSubDeviceMeds(ZrMethod_Analyse* method);
    // withUserProgs false: the parts get no user programs of the stored
    // method (a copy brings its own).
    bool BuildSubDeviceMeds(const std::vector<ZrQueryResult>& rows, ZrMethod_Analyse* owner,
                            bool withUserProgs = true);
    bool GetMedUserProgs(ZrMethod* method, const std::string& analyseGuid, const std::string& moduleGuid);
    bool AddAnalyseMed(ZrMethod_Analyse* method, const std::string& instrumentGuid);
    // The part's values go in one transaction: all or none.
    bool AddSubDeviceMed(ZrMethod* part, const std::string& analyseGuid, const std::string& moduleGuid,
                         const std::string& moduleDeviceGuid);
    bool DelSubDeviceMed(const std::string& analyseGuid, const std::string& moduleGuid);
    bool UpdateMedDiscribe(ZrMethod_Analyse* method);
    bool UpdateAnalyseMedName(const std::string& guid, const std::string& name);
    bool DelAnalyseMed(ZrMethod_Analyse* method);
    // Command lists; a replacement runs in one transaction.
    bool GetAutoStart(ZrInstrument* instrument);
    bool WriteAutoStart(ZrInstrument* instrument);
    bool GetColAutoStart(const std::string& colNo, std::vector<StartCmdParam*>& list);
    bool SaveColAutoStart(const std::string& colNo, const std::vector<StartCmdParam*>& list);
    bool GetDeviceProtect(ZrDevice* device);


    // Integration-method tables: tb_integralinfo, tb_integralop (the
    // library), tb_chromintegralNew, tb_chromintegralop (a chromatogram's).
    // Appends every library method, newest first, with its operations.
    bool GetIntegrals(std::vector<IntegralInfo*>& out);
    // Stores a library method (taking its id) with its operations.
    bool AddIntegral(IntegralInfo* info);
    // Replaces the stored library method by this one, all or nothing.
    bool UpdateIntegral(IntegralInfo* info);
    bool DelIntegral(const std::string& guid);
    bool UpdateIntegralName(const std::string& guid, const std::string& name);
    // Reads the chromatogram's stored method into its own; true without one.
    bool GetChromIntegral(IC_Chromatogram* chrom);
    // First save of a chromatogram's integration: its flag with the row's
    // check code, and (unless stored already) its method with the
    // operations. False without a row.
    bool AddChromIntegral(const std::string& chromGuid, IntegralInfo* info);
    // Later saves: the method row and its operations replaced together.
    bool UpdateChromIntegral(const std::string& chromGuid, IntegralInfo* info);
    bool UpdateBaseLine(const std::string& chromGuid, const std::string& baselineGuid);
    // tb_ProjectNew, tb_projectusers, tb_Seq, tb_projecttemplate,
    // tb_instrument_filter, tb_seq_filter, tb_Task and the task method copy.
    bool AddProject(ZrProject* project);
    bool UpdateProjectName(std::string guid, std::string name);
    bool DelProject(std::string guid);
    bool GetProjectUsers(std::string projectGuid, std::vector<std::string>& users);
    // Replaces the members in one transaction: all or nothing.
    bool SetProjectUsers(std::string projectGuid, const std::vector<std::string>& users);
    bool AddSeq(std::string projectGuid, IC_Seq* seq);
    bool UpdateSeqName(std::string guid, std::string name);
    bool DelSeq(std::string guid);
    bool UpdateSeqMode(IC_Seq* seq);
    bool UpdateSeqShutDown(IC_Seq* seq);
    bool UpdateProjectTemplate(IC_Seq* seq);
    // The projects the current user may see, with their sequences and
    // templates; none without a logged-in user.
    bool GetProjects(std::vector<ZrProject*>& projects);
    bool AddFilter(const std::string& instrumentGuid, const std::string& projectGuid,
                   tagInstrumentFilter& filter);
    bool UpdateFilterName(const tagInstrumentFilter& filter);
    bool UpdateFilterParentID(const tagInstrumentFilter& filter);
    bool DeleteFilter(int id);
    bool GetFilterInfo(const std::string& instrumentGuid, const std::string& projectGuid,
                       std::map<int, tagInstrumentFilter>& filters,
                       std::map<int, std::vector<int>>& children);
    bool GetSeqFilters(std::map<int, int>& filters, std::string projectGuid);
    bool UpdateSeqFilter(IC_Seq* seq, int filterId);
    bool GetTasks(IC_Seq* seq, std::vector<IC_Task*>& tasks);
    // The task's row and its method copy, all or nothing.
    bool AddTask(std::string seqGuid, IC_Task* task);
    // Field 12 replaces the method copy with the row's method, all or nothing.
    bool UpdateTask(IC_Task* task, int field);
    // Fields 0 to 11 in one statement: all stored or none.
    bool UpdateTask(IC_Task* task, const std::vector<int>& fields);
    bool UpdateTaskCurIndex(std::string guid, int curIndex);
    bool UpdateTaskState(std::string guid, int state);
    bool UpdateTaskSortIndex(const std::vector<IC_Task*>& tasks);
    bool UpdateTaskGuid(IC_Task* task, int kind);
    bool DelTask(std::string guid);
    bool ClearTasks(std::string seqGuid);
    // Removes the task's method copy in one transaction.
    bool DelTaskMed(std::string taskGuid);
    // Stores the task's method copy (head, values, user programs) in one
    // transaction; true at once for a task without method.
    bool AddTaskMed(IC_Task* task);
    // Gives the task its stored method copy with the copy's own user
    // programs; true with no copy stored (the task keeps none).
    bool GetTaskMed(IC_Task* task);

    // Manual operations: tb_ChromOp, tb_ChromOp_Log, tb_chromopshape, tb_chromopshapepeak.
    // One step of an operation: 1 done, 0 undone (its row goes), 2 redone.
    bool AddOp(const std::string& chromGuid, IC_ChromOp* op, int doFlag);
    // The operations in force with their shapes, in the order stored.
    bool GetOps(const std::string& chromGuid, std::vector<IC_ChromOp*>& out);
    bool ClearOps(const std::string& chromGuid);
    bool ReadChromOp(const ZrQueryResult& row, IC_ChromOp*& op);
    // Makes the operation managers store their steps here.
    static void InstallOpStore();

    // Print templates: tb_printtemplate, tb_printtemplateheader, tb_printtemplatecorpinfo.
    bool GetPrintTemplates(std::vector<ZrPrintTemplate*>& templates);
    bool AddPrintTemplate(ZrPrintTemplate* t);
    bool UpdatePrintTemplate(ZrPrintTemplate* t);
    bool DelPrintTemplate(ZrPrintTemplate* t);
    bool UpdatePrintTemplateName(const std::string& guid, const std::string& name);
    // A chromatogram's copy of its analysis method: tb_chrommedmain,
    // tb_chrommed, tb_ChromMedUserProg. Written once with the chromatogram,
    // all or nothing; true at once for a chromatogram without copy.
    bool AddChromMed(IC_Chromatogram* chrom);
    // Gives the chromatogram its stored copy; true with none stored.
    bool GetChromMed(IC_Chromatogram* chrom);
    // Reads one owner's stored method copy into med (found false when none).
    bool ReadMedCopy(const ZrMedCopyTables& tables, const std::string& ownerGuid, ZrMethod_Analyse& med,
                     bool& found);
    // The stored method copies of a sequence's tasks, by task GUID, read in
    // three queries; a task without copy has no entry.
    bool ReadTaskMedCopies(const std::string& seqGuid,
                           std::map<std::string, std::unique_ptr<ZrMethod_Analyse>>& meds);
    // Builds a copy from its head row, its value rows and its user-program
    // rows (in `Index` order).
    void BuildMedCopy(const ZrQueryResult& head, const std::vector<ZrQueryResult>& values,
                      const std::vector<ZrQueryResult>& progs, ZrMethod_Analyse& med);

    // Report look-ups: tb_seq joined with tb_chromatogram.
    // The name of the chromatogram's sequence; name unchanged when no row
    // matched; false only when the query failed.
    bool GetSeqNameByChrom(std::string& name, std::string chromGuid);

    // Instrument dialog (tb_Device, tb_SubDevice, tb_deviceproxy,
    // tb_devicesource, tb_devicesourceproxy).
    // Replaces the instrument's device, proxy and sub-device rows by the
    // devices given, all or nothing.
    bool ReplaceDevices(const std::string& instrumentGuid, const std::vector<ZrDevice*>& devices);
    // A shared source's row with its sub-devices and offered proxies.
    bool AddDeviceSource(ZrDevice_ProxySource* source);

    // Shared device sources (tb_devicesource, tb_devicesourceproxy,
    // tb_SubDevice). Appends every stored source with its units, use count,
    // settings and offered proxy kinds; load them before the instruments,
    // whose proxies bind to them.
    bool GetDeviceSources(std::vector<ZrDevice*>& list);
    // A new proxy of the model: its own kind, else the framework's.
    static ZrDevice* CreateDeviceProxy(ZrModuleFactory* factory);
    // Creates the sub-device of a loaded tb_subdevice row (sd* columns)
    // and adds it to the device; an unknown one is logged and skipped.
    static void AddLoadedSubDevice(ZrModuleFactory* factory, ZrDevice* device, const ZrQueryResult& row);

private:
    // A chromatogram list's column positions, and one chromatogram of a row.
    struct ChromColumns;
    template <class ValueAt>
    static IC_Chromatogram* ChromOfRow(const ChromColumns& columns, const ValueAt& at);
    // The values of a new tb_chromatogram row, its check code last (the
    // reals rounded in the object first, as they are written). Takes the
    // peak lock: never called inside a transaction.
    ZrDBParams ChromRow(IC_Chromatogram* chrom);
    // A new chromatogram's row (row, from ChromRow), its method copy and
    // its noise row (each unless told it is stored), in t.
    bool WriteChromStart(ZrDBTransaction& t, IC_Chromatogram* chrom, const ZrDBParams& row,
                         bool withMed = true, bool withNoise = true);
    // Writes columns of the chromatogram's row (assignments "Name = ?"
    // with their values) and the check code of the row as it stands after
    // the statement: the row is read and locked, change is applied to it
    // and the code computed over that, whatever the object holds beside it
    // in memory (an integration not yet saved). False without a row.
    // The chromatogram takes change once its row holds it; a row that
    // refused it leaves the chromatogram as the row has it. One that has no
    // row yet (kept for a later store) takes it, to be stored with the row.
    // owes: the owed field (IC_Chromatogram::OwedField) the change sets, 0
    // for none: a row that refused it while the chromatogram took it owes
    // it.
    bool UpdateRow(IC_Chromatogram* chrom, unsigned owes, const std::string& assignments,
                   const ZrDBParams& values, const std::function<void(IC_Chromatogram&)>& change,
                   const char* ok, const char* failed);
    // A store's own columns of the row: changes the row as read, and gives
    // the assignments ("A = ?, B = ?") with their values.
    using OwnColumns = std::function<void(IC_Chromatogram& row, std::string& assignments, ZrDBParams& values)>;
    // What of the fields a chromatogram owed went into its row: which
    // (OwedField), and their values as written.
    struct OwedWrite {
        unsigned fields = 0;
        std::unique_ptr<IC_Chromatogram> values;
    };
    // In t: locks and reads the chromatogram's row (RowCheckCode), then
    // writes own's columns and the fields the object owes it (all of them
    // with all), read now, with the check code of the row so changed. Its
    // hold point "chromatogram row read" lies between the read and the
    // write.
    bool WriteOwnAndOwed(ZrDBTransaction& t, IC_Chromatogram* chrom, const OwnColumns& own, bool all,
                         OwedWrite& owed, bool& intact, const char* ok, const char* failed);
    // Once such a write is committed: a field still holding the value
    // written is owed no longer.
    static void OwedWritten(IC_Chromatogram* chrom, const OwedWrite& owed);
    // The assignments and values of the owed fields named, as v holds them.
    static void OwedColumns(const IC_Chromatogram& v, unsigned fields, std::string& assignments,
                            ZrDBParams& values);
    // In t: reads and locks the row of guid, applies change to it and
    // gives the check code of the row so changed; a row whose code did not
    // match its columns gives its own code (intact false), so the mismatch
    // stays.
    // False without a row (missing, when given, is then set).
    bool RowCheckCode(ZrDBTransaction& t, const std::string& guid,
                      const std::function<void(IC_Chromatogram&)>& change, std::string& code,
                      bool& intact, bool* missing = nullptr);
    // In t, under the chromatogram's row lock: its stored method with the
    // operations replaced by info's (inserted when it has none; id is the
    // row's); whether one is stored and, if so, whether it is info as
    // written.
    bool WriteChromIntegral(ZrDBTransaction& t, const std::string& chromGuid, IntegralInfo* info, int& id);
    bool StoredChromIntegralIs(ZrDBTransaction& t, const std::string& chromGuid, IntegralInfo* info,
                               bool& stored, bool& same);
    // Stored rows against the values that would be written for them, in
    // order, column by column (columns "A, B, ..."; numbers compared as
    // numbers).
    static bool SameRows(const std::vector<ZrQueryResult>& stored, const std::string& columns,
                         const std::vector<ZrDBParams>& written);
    bool LoadPeaks(IC_Chromatogram* chrom);
    // Names of series whose stored bytes do not fit their row go to damaged.
    bool LoadNodes(const std::string& chromGuid, bool detector, std::vector<CValueNode*>& out,
                   std::vector<std::string>* blobs = nullptr,
                   std::vector<std::string>* damaged = nullptr);

protected:
    ZrDBTool() = default;

    // The statement shapes on GetDBObj(). Write logs okText (INFO) or
    // failedText (WARNING) followed by the statement; Insert answers the
    // generated id or -1 (logged); Exists, Query and BinaryQuery answer
    // false when the statement failed (the pool has logged it). BinaryQuery
    // hands each row to visit with every value read by its length (blob
    // columns) where the client library received it; it logs its failure.
    // kept: the statement stays prepared on its connection, so a query run
    // again there (once per sequence of a project) is only executed; it is
    // sent again after a failure as the pool's statements are.
    bool Write(const std::string& sql, const ZrDBParams& params, const char* okText,
               const char* failedText);
    // As Write, and false (logged) also when the statement reached no row
    // (an update or delete of a row that does not exist). notYetStored:
    // the object may have no row yet (it takes the value when inserted),
    // so no row is only noted, not warned of.
    bool WriteRow(const std::string& sql, const ZrDBParams& params, const char* okText,
                  const char* failedText, bool notYetStored = false);
    // kept: as BinaryQuery's, for an insert run many times in a row.
    int Insert(const std::string& sql, const ZrDBParams& params, const char* okText,
               const char* failedText, bool kept = false);
    bool Exists(const std::string& sql, const ZrDBParams& params, bool& exist);
    bool Query(const std::string& sql, const ZrDBParams& params, std::vector<ZrQueryResult>& rows);
    bool BinaryQuery(const std::string& sql, const ZrDBParams& params,
                     const ZrDBRowVisitor& visit, bool kept = false);
};
