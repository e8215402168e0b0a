// Result columns: settings read from the process view's INI file and the
// text of every column for a known peak.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"

namespace {

// Puts the shared column settings into a known state for one test: it writes body to a temporary
// file, or leaves the file missing when body is empty, clears the arrays and then loads. The
// object has to live as long as the test reads or saves settings, since its destructor deletes the
// file.
struct IniFile {
    std::string path;
    explicit IniFile(const std::string& body)
    {
        // The process id keeps test runs going on at the same time apart; within one process the
        // path stays the same.
        path = (std::filesystem::temp_directory_path()
                / ("processSetInfo_" + std::to_string(::getpid()) + ".ini"))
                   .string();
        std::remove(path.c_str());
        if (!body.empty())
            std::ofstream(path) << body;
        ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
        // The instance lives through all tests, so the values of the previous one are cleared.
        // This comes before SetFile, which already reads the decimals; the shown columns wait for
        // ReadHeaders and ReadSummaryHeaders.
        info->m_decimals.fill(0);
        info->m_result.fill(false);
        info->m_summary.fill(false);
        info->SetFile(path);
    }
    ~IniFile() { std::remove(path.c_str()); }
};

std::vector<int> Shown(const std::array<bool, ZrResultColumnInfo::kColumns>& flags)
{
    std::vector<int> shown;
    for (int i = 0; i < ZrResultColumnInfo::kColumns; ++i)
        if (flags[i])
            shown.push_back(i);
    return shown;
}

} // namespace

TEST(ZrResultColumnInfo, DefaultsWithoutFile)
{
    IniFile ini("");
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    info->ReadHeaders();
    info->ReadSummaryHeaders();
    EXPECT_EQ(Shown(info->m_result), (std::vector<int>{0, 1, 2, 5, 6, 7, 8, 9, 10, 15}));
    EXPECT_EQ(Shown(info->m_summary), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
    EXPECT_EQ(info->GetDecimalFormat(0), L"%.0lf");
    EXPECT_EQ(info->GetDecimalFormat(1), L"%.6lf");
    // A column number out of range falls back to six decimals.
    EXPECT_EQ(info->GetDecimalFormat(99), L"%.6lf");
    // coleffic is column 22, so the fallback x is ignored; SNR finds no column and gets its
    // fallback back.
    EXPECT_EQ(info->GetDecimalFormatByKey(L"coleffic", L"x"), info->GetDecimalFormat(22));
    EXPECT_EQ(info->GetDecimalFormatByKey(L"SNR", L"%.3lf"), L"%.3lf");
    EXPECT_EQ(ZrResultColumnInfo::GetColumnKey(22), L"coleffic");
}

TEST(ZrResultColumnInfo, DecimalsFromFileAreClamped)
{
    {
        // Its own scope removes this file before the second one is written to the same path.
        IniFile ini("[ProcessView]\nDecimals=2\n");
        ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
        EXPECT_EQ(info->m_decimals[0], 2);
        EXPECT_EQ(info->m_decimals[1], 0); // kept
    }
    IniFile ini("[ProcessView]\nDecimals=9,-3,x,3\nHeaders=1011\n");
    ZrResultColumnInfo* info = ZrResultColumnInfo::GetInstance();
    // 9 is lowered to 6, -3 is raised to 0, and the x ends up as 0.
    EXPECT_EQ(info->GetDecimalFormat(0), L"%.6lf");
    EXPECT_EQ(info->GetDecimalFormat(1), L"%.0lf");
    EXPECT_EQ(info->m_decimals[2], 0);
    // The second argument is the column, not the number of decimals. Column 3 has three; column 0
    // has six, so 18 digits, the point and 6 decimals make the 25 characters below.
    EXPECT_EQ(info->FormatValue(1.23456, 3), "1.235");
    // Long values are not cut.
    EXPECT_EQ(info->FormatValue(123456789012345678.0, 0).size(), 25u);
    info->ReadHeaders();
    // Each 1 in 1011 shows the column at its position; columns past the end of the text stay
    // hidden.
    EXPECT_EQ(Shown(info->m_result), (std::vector<int>{0, 2, 3}));
    info->SaveDecimals("1,1");
    info->ReadDecimals();
    EXPECT_EQ(info->m_decimals[0], 1);
}

TEST(ZrPeakResult, ColumnTextsOfAKnownPeak)
{
    IniFile ini("[ProcessView]\nDecimals=-1,3,2,6,6,3,-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6\n");
    ZrPeak peak;
    // Start, retention and end time come from these points by their type: 1.0, 2.0 and 3.0. A
    // valley serves as the end here.
    peak.AddFPoint(ZrFPoint(10, 1.0, 0.5, ZrFPoint::Start));
    peak.AddFPoint(ZrFPoint(20, 2.0, 9.5, ZrFPoint::Apex));
    peak.AddFPoint(ZrFPoint(30, 3.0, 0.25, ZrFPoint::Valley));
    peak.Area = 12.5;
    peak.Height = 9.0;
    peak.WidthHalfHeight = 0.4;
    peak.ISTDVol = 1.234;
    peak.TheoreticalPlateNumber = 1500;
    peak.As = 1.1;
    peak.Tf = 1.2;
    peak.SetResolution(2.5);
    peak.SetAreaPercent(0.25);
    peak.ForceName = "氯离子";
    ZrPeakResult row;
    row.SetPeak(&peak);
    row.m_concentration = 1.5;
    row.m_unit = L"mg/L";

    EXPECT_EQ(row.GetValueText(L"name"), L"氯离子");
    EXPECT_EQ(row.GetValueText(L"retentiontime"), L"2.000");
    // The share is stored as the fraction 0.25 and shown as a percentage.
    EXPECT_EQ(row.GetValueText(L"centent"), L"25.00");
    EXPECT_EQ(row.GetValueText(L"cententul"), L"1.500 mg/L");
    EXPECT_EQ(row.GetValueText(L"area"), L"12.500000");
    EXPECT_EQ(row.GetValueText(L"height"), L"9.000000");
    // Base 0 gives the area 12.5; further down, base 1 gives the height 9.
    EXPECT_EQ(row.GetValueText(L"responsevalue"), L"12.500000");
    EXPECT_EQ(row.GetValueText(L"responsebase"), L"峰面积");
    EXPECT_EQ(row.GetValueText(L"halfwidth"), L"0.400000");
    EXPECT_EQ(row.GetValueText(L"starttime"), L"1.000000");
    EXPECT_EQ(row.GetValueText(L"startvalue"), L"0.500000");
    EXPECT_EQ(row.GetValueText(L"endtime"), L"3.000000");
    EXPECT_EQ(row.GetValueText(L"endvalue"), L"0.250000");
    EXPECT_EQ(row.GetValueText(L"topvalue"), L"9.500000");
    EXPECT_EQ(row.GetValueText(L"istdvol"), L"1.23");
    EXPECT_EQ(row.GetValueText(L"As"), L"1.100000");
    EXPECT_EQ(row.GetValueText(L"Tf"), L"1.200000");
    EXPECT_EQ(row.GetValueText(L"degreeofseq"), L"2.500000");
    EXPECT_EQ(row.GetValueText(L"coleffic"), L"1500.000000");
    EXPECT_EQ(row.GetValueText(L"responsefactor"), L"0.000000");
    EXPECT_EQ(row.GetValueText(L"massicmix"), L"0.000000");
    // This key gives an empty text, unlike the values above that are merely unset and show as
    // zero.
    EXPECT_EQ(row.GetValueText(L"SNR"), L"");

    row.m_showUnit = false;
    EXPECT_EQ(row.GetValueText(L"cententul"), L"1.500");
    row.m_responseBase = 1;
    EXPECT_EQ(row.GetValueText(L"responsebase"), L"峰高");
    EXPECT_EQ(row.GetValueText(L"responsevalue"), L"9.000000");
    // A negative concentration is shown as NG instead of a number. ND then replaces the area but
    // leaves the name, so the row can still be told apart.
    row.m_concentration = -1;
    EXPECT_EQ(row.GetValueText(L"cententul"), L"NG");
    row.m_notDetected = true;
    EXPECT_EQ(row.GetValueText(L"area"), L"ND");
    EXPECT_EQ(row.GetValueText(L"name"), L"氯离子");
}

TEST(ZrPeakResult, CalibrationValuesThenPeak)
{
    IniFile ini("");
    IC_CalibrateData_Chrom_Peak cal;
    cal.m_name = "硝酸根";
    cal.Y = 2.0;
    cal.YUnit = "μg/L";
    cal.ResponseFactor = 0.5;
    cal.CorrectFactor = 2.0;
    cal.ResponseBase = 1;
    cal.TargetType = 1;
    ZrPeak peak;
    peak.AddFPoint(ZrFPoint(20, 2.0, 9.5, ZrFPoint::Apex));
    peak.Height = 9.0;

    struct Case {
        double dilution, volume, amount;
        const wchar_t *dilute, *cententul, *massicmix;
    };
    // A factor given as 0 counts as 1.
    const Case cases[] = {
        {0, 0, 0, L"1.000000", L"2.000000 μg/L", L"2.000000"},
        {10, 50, 0.5, L"10.000000", L"20.000000 μg/L", L"2000.000000"},
    };
    for (const Case& c : cases) {
        ZrPeakResult row;
        // cententul is Y times the dilution, 2 * 10 = 20; massicmix multiplies this by the volume
        // and divides by the amount, 20 * 50 / 0.5 = 2000. With three zeros each factor is 1 and
        // both stay 2, so the amount is no division by zero.
        row.SetResult(&peak, &cal, c.dilution, c.volume, c.amount);
        EXPECT_EQ(row.GetValueText(L"dilute"), c.dilute);
        EXPECT_EQ(row.GetValueText(L"cententul"), c.cententul);
        EXPECT_EQ(row.GetValueText(L"massicmix"), c.massicmix);
        EXPECT_EQ(row.GetValueText(L"name"), L"硝酸根");
        EXPECT_EQ(row.GetValueText(L"responsefactor"), L"0.500000");
        EXPECT_EQ(row.GetValueText(L"correctfactor"), L"2.000000");
        EXPECT_EQ(row.GetValueText(L"responsevalue"), L"9.000000");
        EXPECT_EQ(row.GetValueText(L"retentiontime"), L"2.000000");
        EXPECT_EQ(row.GetValueText(L"peaktype"), L"内标");
    }

    // Without a peak only the calibration's values are taken; the peak's
    // forced name wins over the compound's.
    ZrPeakResult row;
    row.SetResult(nullptr, &cal, 1, 1, 1);
    EXPECT_EQ(row.GetValueText(L"retentiontime"), L"0.000000");
    peak.ForceName = "强制名";
    // The row is used again: a second SetResult replaces the name that came from cal.
    row.SetResult(&peak, &cal, 1, 1, 1);
    EXPECT_EQ(row.GetValueText(L"name"), L"强制名");
}
