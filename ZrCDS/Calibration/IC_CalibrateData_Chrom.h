#pragma once
// One chromatogram in a calibration (a standard entry of a compound or an
// unknown entry of the calibration) and the snapshot of its peaks.
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"

class IC_Chromatogram;
class ZrCompoundInfo;
class ZrPeak;

class IC_CalibrateData_Chrom_Peak : public IC_Object {
public:
    IC_CalibrateData_Chrom_Peak() = default;
    ~IC_CalibrateData_Chrom_Peak() override = default;
    void CopyFrom(ZrObj* source) override;

    double RetainTime = 0.0;
    int Type = 0;
    int Level = 0;
    double Area = 0.0;
    double Height = 0.0;
    double X = 0.0;               // response used by the calibration
    double Y = 0.0;               // concentration
    std::string XUnit;
    std::string YUnit;
    double ResponseFactor = 0.0;
    double CorrectFactor = 0.0;
    bool bCalc = false;
    int ResponseBase = 0;
    int TargetType = 0;
    double ISTDVol = 0.0;
    std::string ForceName;
};

class IC_CalibrateData_Chrom : public IC_Object {
public:
    IC_CalibrateData_Chrom() = default;
    ~IC_CalibrateData_Chrom() override;
    IC_CalibrateData_Chrom(const IC_CalibrateData_Chrom&) = delete;
    IC_CalibrateData_Chrom& operator=(const IC_CalibrateData_Chrom&) = delete;
    // Fields and fresh copies of every record.
    void CopyFrom(ZrObj* source) override;

    // Takes name, GUID, sample type, calc-standard mark and the four
    // integration parameters of the chromatogram.
    void TakeChromatogram(IC_Chromatogram* chrom);
    // Appends a record made from the peak; nothing for null.
    void AddPeak(ZrPeak* peak);
    // Rebuilds the records from the chromatogram's peak of every compound.
    void Refill(IC_Chromatogram* chrom, const std::vector<ZrCompoundInfo*>& compounds);
    IC_CalibrateData_Chrom_Peak* GetPeakByRetainTime(double t);
    IC_CalibrateData_Chrom_Peak* GetPeakByName(const std::string& name);
    void SetSampleType(int type);
    void SetLevel(int level);
    void ClearPeaks();
    std::vector<IC_CalibrateData_Chrom_Peak*>& GetPeaks() { return m_peaks; }

    bool CalcStd = false;
    int SampleType = 0;
    int CalibrateLevel = 0;
    double HalfPeakWidth = 0.0;
    double Slope = 0.0;
    double Drift = 0.0;
    double TDBL = 0.0;

private:
    std::vector<IC_CalibrateData_Chrom_Peak*> m_peaks;
};
