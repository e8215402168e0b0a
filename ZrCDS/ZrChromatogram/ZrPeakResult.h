#pragma once
// One row of the result tables and the shared column settings (which
// columns the result and summary tables show, and their decimals).
#include <array>
#include <string>

#include "ZrDevicePlus/IC_Object.h"

class IC_CalibrateData_Chrom_Peak;
class ZrPeak;

class ZrResultColumnInfo {
public:
    static constexpr int kColumns = 23;

    static ZrResultColumnInfo* GetInstance();

    void ReadHeaders();
    void ReadSummaryHeaders();
    void ReadDecimals();
    void SaveHeaders(const std::string& value);
    void SaveSummaryHeaders(const std::string& value);
    void SaveDecimals(const std::string& value);

    static std::wstring GetColumnKey(int index);
    std::wstring GetDecimalFormat(int index);
    std::string GetNarrowDecimalFormat(int index);
    std::wstring GetDecimalFormatByKey(const std::wstring& key, const std::wstring& fallback);
    std::string FormatValue(double value, int index);
    std::wstring FormatCententul(double value);

    const std::string& GetFile() const { return m_file; }
    // Points the settings at another file and reads its decimals.
    void SetFile(const std::string& file);

    std::array<int, kColumns> m_decimals{};
    std::array<bool, kColumns> m_result{};
    std::array<bool, kColumns> m_summary{};

private:
    ZrResultColumnInfo();
    std::string m_file;
};

class ZrPeakResult : public IC_Object {
public:
    ZrPeakResult() = default;
    ~ZrPeakResult() override = default;

    // The calibration's values first (when cal is given), then the peak's.
    // A dilution, make-up volume or sample amount of 0 counts as 1.
    void SetResult(ZrPeak* peak, IC_CalibrateData_Chrom_Peak* cal, double dilution,
                   double makeUpVolume, double sampleAmount);
    void SetPeak(ZrPeak* peak);
    std::wstring GetValueText(const std::wstring& key);

    double m_retentionTime = 0.0;
    double m_content = 0.0;
    double m_massContent = 0.0;
    double m_dilution = 0.0;
    double m_concentration = 0.0;
    std::wstring m_unit;
    bool m_showUnit = true;
    int m_targetType = 0;
    double m_height = 0.0;
    double m_area = 0.0;
    int m_responseBase = 0;
    double m_halfWidth = 0.0;
    double m_startTime = 0.0;
    double m_startValue = 0.0;
    double m_endTime = 0.0;
    double m_endValue = 0.0;
    double m_topValue = 0.0;
    double m_responseFactor = 0.0;
    double m_correctFactor = 0.0;
    double m_istdVol = 0.0;
    double m_plates = 0.0;
    double m_separation = 0.0;
    double m_as = 0.0;
    double m_tf = 0.0;
    bool m_notDetected = false;
    // The chromatogram's details could not be loaded: every column but the
    // name says so (never "ND", which would claim a look at its peaks).
    bool m_loadFailed = false;
};

// The display name of a target type; empty when unknown.
std::wstring ResultTargetTypeName(int type);
