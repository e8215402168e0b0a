#pragma once
// System-suitability test: the mean and standard deviation of retention
// time, area, height and concentration of every compound over replicate
// chromatograms, read from the records quantitation wrote.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrDevicePlus/IC_Object.h"

class IC_CalibrateData_Chrom;
class IC_CalibrateData_Chrom_Peak;
class IC_Chromatogram;

class ZrSSTResult {
public:
    std::string GetGuids() const;
    void SetGuids(const std::string& text);
    void AddChrom(const std::string& guid) { ChromGuids.push_back(guid); }
    void DelChrom(const std::string& guid);
    void GetChroms(std::vector<IC_Chromatogram*>& out) const;

    std::string CompoundName;
    double AvgRetainTime = 0.0, RSDRetainTime = 0.0;   // RSD* hold the standard deviation
    double AvgArea = 0.0, RSDArea = 0.0;
    double AvgHeight = 0.0, RSDHeight = 0.0;
    double AvgConcent = 0.0, RSDConcent = 0.0;
    int IsCalc = 1;
    std::vector<std::string> ChromGuids;
};

struct ZrSSTColor {
    int r, g, b;
};

class ZrSST : public IC_Object {
public:
    ZrSST();
    ~ZrSST() override;
    ZrSST(const ZrSST&) = delete;
    ZrSST& operator=(const ZrSST&) = delete;

    // The chromatograms quantified with an existing, calculated calibration.
    static void GetSSTChrom(const std::vector<IC_Chromatogram*>& in,
                            std::vector<IC_Chromatogram*>& out);
    // Colour of a status: 0 green, 1 yellow, 2 red.
    static ZrSSTColor GetStatusColor(int status);

    void AddChrom(const std::string& chromGuid, const std::string& calibrateGuid);
    void DelChrom(const std::string& chromGuid);
    std::map<std::string, std::string>& GetChromCalibrate() { return m_chroms; }
    // The calibration the test recorded for the chromatogram (the one it was
    // quantified with), its entry for the chromatogram there and the entry's
    // record of a compound; null when missing. Read entries and records
    // while holding LockCalibrations().
    IC_CalibrateData* GetChromCalibrateData(const std::string& chromGuid);
    IC_CalibrateData_Chrom* GetChromEntry(const std::string& chromGuid);
    IC_CalibrateData_Chrom_Peak* GetChromRecord(const std::string& chromGuid, const std::string& compound);
    // The locks of every calibration of the test (the run-end thread
    // refills their entries).
    ZrOrderedLocks LockCalibrations();
    void GetChroms(std::vector<IC_Chromatogram*>& out);
    void GetSSTResults(std::vector<ZrSSTResult*>& out);
    ZrSSTResult* GetResult(int i);
    // 0 every chromatogram names this test, 1 some do, 2 none does.
    int GetStatus();
    IC_Chromatogram* GetCanUseChrom();
    std::wstring GetCreateTimeStr() const { return CreateTime; }
    // Init and Do store the test with its chromatograms and results;
    // CalcSSTResult stores the one result. The in-memory values stay when
    // the store fails (logged).
    void Init();
    void Do();
    void CalcSSTResult(ZrSSTResult* result);
    // Stores the compound's calculation flag; the caller sets the result's.
    bool UpdateCompoundCalc(const std::string& compoundName, bool calc);
    void AddResult(ZrSSTResult* result) { m_results.push_back(result); }
    // Deletes the stored test, then detaches every chromatogram of it that
    // exists; false (nothing changed) when the delete failed.
    bool Del();

    std::wstring CreateTime;

private:
    struct Samples {
        std::vector<double> time, area, height;
        std::vector<double> concent;   // of the quantified runs only
    };
    // The unknown entries of the test's chromatograms; their calibrations
    // stay locked while the answer lives (the run-end thread refills them).
    ZrOrderedLocks Collect(std::vector<IC_CalibrateData_Chrom*>& entries);
    void Recalc(ZrSSTResult* result, const std::vector<IC_CalibrateData_Chrom*>& entries);
    static void SetValues(ZrSSTResult* result, const Samples& s);

    std::vector<ZrSSTResult*> m_results;
    std::map<std::string, std::string> m_chroms;
};

class ZrSSTManager {
public:
    static ZrSSTManager* GetInstance();
    ~ZrSSTManager();
    ZrSSTManager(const ZrSSTManager&) = delete;
    ZrSSTManager& operator=(const ZrSSTManager&) = delete;

    void AddSST(ZrSST* sst);
    // Deletes it (ZrSST::Del), takes it out and destroys it; a test whose
    // delete failed stays and the answer is false.
    bool DelSST(ZrSST* sst);
    ZrSST* GetSST(const std::string& guid);
    std::vector<ZrSST*>& GetSSTs() { return m_ssts; }
    bool IsSSTNameExist(const std::string& name);

private:
    // Loads every stored test.
    ZrSSTManager();

    std::mutex m_lock;
    std::vector<ZrSST*> m_ssts;
};
