#pragma once
// One compound of a calibration: its settings, level concentrations,
// standard entries and fitted curve, and the identification of its peak
// record in an entry.
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/QuantitativeInfo.h"

class IC_Chromatogram;

// Retention times of records and peaks are equal within this many digits.
inline constexpr int kRetainTimeDigits = 8;

class ZrCompoundInfo : public IC_Object {
public:
    ZrCompoundInfo();
    ~ZrCompoundInfo() override;
    ZrCompoundInfo(const ZrCompoundInfo&) = delete;
    ZrCompoundInfo& operator=(const ZrCompoundInfo&) = delete;
    // Fields, settings, concentrations and fresh copies of every entry.
    void CopyFrom(ZrObj* source) override;

    QuantitativeInfo& GetQuantitativeInfo() { return m_quantify; }
    const QuantitativeInfo& GetQuantitativeInfo() const { return m_quantify; }
    std::vector<IC_CalibrateData_Chrom*>& GetChroms() { return m_chroms; }

    // The chromatogram's peak of this compound: the peak forced to its name,
    // else the nearest unforced peak inside the identification window. With
    // the calibration's compounds, a peak nearer to another compound's
    // expected time is that compound's, never this one's.
    ZrPeak* FindChromPeak(IC_Chromatogram* chrom,
                          const std::vector<ZrCompoundInfo*>* compounds = nullptr);
    // Whether no other compound of the list expects a peak at t nearer.
    bool IsNearestOf(const std::vector<ZrCompoundInfo*>& compounds, double t) const;
    // A standard entry of the chromatogram at the level; null (with a
    // message) when the chromatogram has no peak of the compound, except a
    // blank, which gets an entry without record.
    IC_CalibrateData_Chrom* CreateCalibrateChrom(IC_Chromatogram* chrom, int level,
                                                 const std::vector<ZrCompoundInfo*>* compounds = nullptr);
    void SyncFrom(ZrCompoundInfo* other);
    void SetLevelCount(int n);
    void GetChromsByLevel(int level, std::vector<IC_CalibrateData_Chrom*>& out);
    void DelLevelChroms(int level);
    void DelChrom(const std::string& chromGuid);
    // Replaces the entries by deep copies of the given ones.
    void SetChroms(const std::vector<IC_CalibrateData_Chrom*>& chroms);
    void AddChrom(IC_CalibrateData_Chrom* chrom) { m_chroms.push_back(chrom); }
    IC_CalibrateData_Chrom* GetChrom(const std::string& chromGuid);
    void InitChroms();

    std::string GetTargetTypeName() const;
    std::wstring GetEquation() const;
    std::wstring GetEquationAndR() const;

    // Identification and blank.
    void ResetPeaks();
    void IdentifyPeaks();
    double GetBlankResponse();
    double EraseBlank(double value);
    // The known level concentration of the chromatogram of entry;
    // kNotQuantified when it is not one of this compound's standards or the
    // compound has no identified record there.
    double GetStdConcent(IC_CalibrateData_Chrom* entry);

    int TargetType = TARGET_TARGET;   // TargetType of the peak model
    double Area = 0.0;
    double Height = 0.0;
    double RetainTime = 0.0;
    int ISTDGroupID = 1;
    double k = 0.0;
    double b = 0.0;
    double r = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    std::vector<double> Concents;

private:
    void DeleteChroms();

    QuantitativeInfo m_quantify;
    std::vector<IC_CalibrateData_Chrom*> m_chroms;
};

// Identification of a compound's record in one entry. Given the compounds of
// the calibration, a record is taken by time only by the compound it is
// nearest to (NearestCompound), so one peak never goes to two compounds.
bool IsRetentionTimeInWindow(const QuantitativeInfo& settings, double t, double expected);
// The compound whose window holds t and whose expected time is nearest to
// it; the first of equal ones; null when no window holds t.
ZrCompoundInfo* NearestCompound(const std::vector<ZrCompoundInfo*>& compounds, double t);
IC_CalibrateData_Chrom_Peak* FindPeakByForceName(ZrCompoundInfo* compound,
                                                 IC_CalibrateData_Chrom* entry);
IC_CalibrateData_Chrom_Peak* FindPeakByRetainTime(
    ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry,
    const std::vector<ZrCompoundInfo*>* compounds = nullptr);
IC_CalibrateData_Chrom_Peak* FindCompoundPeak(ZrCompoundInfo* compound,
                                              IC_CalibrateData_Chrom* entry,
                                              const std::vector<ZrCompoundInfo*>* compounds = nullptr);
bool AssignCompoundPeak(ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry,
                        const std::vector<ZrCompoundInfo*>* compounds = nullptr);
// Formats a curve coefficient for the equation text.
std::wstring FormatCoefficient(double value);
