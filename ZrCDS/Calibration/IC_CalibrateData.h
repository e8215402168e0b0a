#pragma once
// A calibration method: compounds with their curves, and the unknown
// chromatograms quantified with it.
//
// Threads: the user-interface thread, the thread that ends a run
// (IC_Chromatogram::DoCalibrate -> CalcUnstd) and the report writers use a
// calibration; every operation that reads or changes the compound list or
// the unknown entries holds the calibration's lock. Callers that walk
// GetCompunds() themselves hold GetLock() or walk CopyCompounds(); only the
// user-interface thread frees compounds (ReplaceCompounds). Lock order: a
// calibration's lock before a chromatogram's peak lock.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/ZrChromatogram/OrderedLocks.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class IC_Chromatogram;
class ZrPeak;

class IC_CalibrateData : public IC_Object {
public:
    IC_CalibrateData();
    ~IC_CalibrateData() override;
    IC_CalibrateData(const IC_CalibrateData&) = delete;
    IC_CalibrateData& operator=(const IC_CalibrateData&) = delete;

    std::recursive_mutex& GetLock() { return m_lock; }

    void AddCompound(ZrCompoundInfo* compound);
    std::vector<ZrCompoundInfo*>& GetCompunds() { return m_compounds; }
    // The compound list as it is now, taken under the lock.
    std::vector<ZrCompoundInfo*> CopyCompounds();
    // The compounds become copies of the given ones (the old ones are freed).
    void ReplaceCompounds(const std::vector<ZrCompoundInfo*>& compounds);
    std::vector<IC_CalibrateData_Chrom*>& GetCaribrateChromsUnknow() { return m_unknown; }
    ZrEventDispatcher& GetDispatcher() { return m_dispatcher; }
    void ClearCompounds();
    void GetTargetCompounds(std::vector<ZrCompoundInfo*>& out);
    void GetISTDCompounds(std::vector<ZrCompoundInfo*>& out);
    ZrCompoundInfo* GetISTDCompound(int group);
    ZrCompoundInfo* GetCompoundByName(const std::string& name);
    ZrCompoundInfo* GetCompoundQuality(double t);
    IC_CalibrateData_Chrom* GetCalibrateChromUnStd(const std::string& chromGuid);
    IC_CalibrateData_Chrom_Peak* GetCalibrateChromPeak(const std::string& chromGuid, ZrPeak* peak);
    IC_CalibrateData_Chrom_Peak* GetCalibrateChromPeakByName(const std::string& chromGuid,
                                                             const std::string& name);
    IC_CalibrateData_Chrom_Peak* GetCalibrateChromPeak_Compound(const std::string& chromGuid,
                                                                double t);
    IC_CalibrateData_Chrom_Peak* GetCalibrateChromPeak_CompoundByName(const std::string& chromGuid,
                                                                      const std::string& name);
    void GetCalibrateChroms(std::vector<IC_CalibrateData_Chrom*>& out);
    IC_Chromatogram* GetSelChrom();
    QuantitativeInfo* GetQuantitativeInfo(ZrCompoundInfo* compound);
    int GetWeightMed(ZrCompoundInfo* compound);
    // Picture file of the compound's curve in the program's Temp folder;
    // the compound name is reduced to a safe file-name part.
    std::string GetTempJpgPath(ZrCompoundInfo* compound);
    void Init();
    // Sets the name and stores it at once.
    void SetName(const std::wstring& name) override;
    // Stores the calibration with everything it owns and clears BChanged;
    // false (logged, the stored rows as they were) when the store failed or
    // the calibration was deleted.
    bool Save();
    bool Save_Sql();
    // Stores the entries' unknown-sample results.
    bool UpdateChromUnKnow_Sql(std::vector<IC_CalibrateData_Chrom*>& entries);
    // The chromatogram's unknown-sample results become the stored ones (an
    // entry without records when none are stored); false, nothing changed,
    // when they could not be read.
    bool ReLoadChromUnKnow_Sql(const std::string& chromGuid);
    // Every chromatogram of the entries that exists names this calibration.
    // False when the store refused the calibration of any chromatogram.
    bool UpdateChromCalibrateGuid(std::vector<IC_CalibrateData_Chrom*>& entries);

    // Calibration. Calc answers false, the calibration kept changed, when the
    // calculation or its store failed (GetLastError says which).
    bool Calc();
    bool ReCalc();
    void ReFillCompound();
    bool CalcCompound(ZrCompoundInfo* compound);
    // (concentration, response) points of the compound's curve, unweighted.
    bool GetStdPoints(ZrCompoundInfo* compound, std::vector<ZrCaliPoint>& out);
    IC_CalibrateData_Chrom_Peak* GetCalibratePeak_Qualitative(ZrCompoundInfo* compound,
                                                               IC_CalibrateData_Chrom* entry);
    // Why the last Calc failed (empty after success).
    const std::string& GetLastError() const { return m_lastError; }

    // Deleted by the manager: it stays readable for whoever still holds it,
    // but it quantifies and stores nothing more.
    bool IsDeleted() const { return m_deleted; }
    void MarkDeleted();

    // Quantitation. A deleted calibration leaves the chromatograms as they
    // are (false). With store, false when the results or the chromatograms'
    // calibration were not all stored.
    bool CalcUnstd(const std::vector<IC_Chromatogram*>& chroms, bool store);
    void CalcUnStdChrom(ZrCompoundInfo* compound, const std::vector<IC_CalibrateData_Chrom*>& entries);
    void CalcCompoundPeak(ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry);
    // The concentration of a response, never below 0; kNotQuantified (reason
    // logged) when the curve has no slope or no value for the response.
    double CalcConcent(ZrCompoundInfo* compound, double response, double istdResponse);
    double CalcConcentPointToPoint(ZrCompoundInfo* compound, double response);
    double CalcConcentPointToPointISTD(ZrCompoundInfo* compound, double ratio);

    bool BCalculate = false;
    std::wstring CreateTime;
    bool BChanged = false;
    std::string ChromGuid;

private:
    void SortCompoundsByTargetType(std::vector<ZrCompoundInfo*>& compounds);

    std::recursive_mutex m_lock;
    std::vector<IC_CalibrateData_Chrom*> m_unknown;
    std::vector<ZrCompoundInfo*> m_compounds;
    ZrEventDispatcher m_dispatcher;
    std::string m_lastError;
    std::atomic<bool> m_deleted{false};
};

// Holds the locks of the calibrations (null and repeated ones skipped),
// taken in one order so that two holders never wait on each other.
ZrOrderedLocks LockCalibrations(const std::vector<IC_CalibrateData*>& cals);

// The concentration of a record that could not be quantified (the reason is
// logged); result tables show it as not quantified ("NG").
inline constexpr double kNotQuantified = -1.0;
// A concentration from a curve is never below 0: below 0 (or NaN) is the
// mark of a record that was not quantified, which no figure may take in.
inline bool IsQuantified(double concentration) { return concentration >= 0.0; }

// Sets an infinite or NaN value to 0.
void ZeroIfNotFinite(double& value);
// Concentration of a response on a point-to-point curve of (response,
// concentration) points in ascending level; -1 without points.
double PointToPointConcent(const std::vector<ZrCaliPoint>& points, double response);
