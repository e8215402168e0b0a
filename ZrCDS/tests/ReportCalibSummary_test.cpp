// Calibration and summary reports written as PDFs and read back.
#include "ZrCDS/tests/support/CalibTestKit.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Report/ZrPrintPdfCalibrateData.h"
#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using reportkit::PdfText;

namespace {

class ReportCalibSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
    }
    std::string Out(const std::string& name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    TestDatabase db;
    QTemporaryDir dir;
};

std::vector<std::string> Lines(const std::string& text, const std::string& containing)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(containing) != std::string::npos)
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(ReportCalibSummary, CalibrationReportListsStandardsByLevelWithNDForMissingPeaks)
{
    IC_CalibrateData cal;
    cal.m_name = "校准一";
    ZrCompoundInfo* a = calibkit::Compound("Cl", 4.0, 3, {1.0, 2.0, 4.0});
    // Levels 3, 1, 2 in that order; the level-2 standard lacks the peak; a
    // level-0 entry is no standard at all.
    struct Std { const char* name; int level; double rt; double area; };
    for (const Std& s : {Std{"std-L3", 3, 4.0, 40.0}, Std{"std-L1", 1, 4.0, 10.0},
                         Std{"std-L2", 2, 9.0, 20.0}, Std{"std-L0", 0, 4.0, 5.0}}) {
        IC_CalibrateData_Chrom* e = calibkit::Entry(s.name, s.level, 1, {{s.rt, s.area}});
        e->m_name = s.name;
        a->AddChrom(e);
    }
    cal.AddCompound(a);
    cal.BCalculate = true;

    ZrPrintPdfCalibrateData report(&cal);
    const std::string pdf = Out("cal.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const std::string text = PdfText(pdf);
    const size_t l1 = text.find("std-L1"), l2 = text.find("std-L2"), l3 = text.find("std-L3");
    ASSERT_NE(l3, std::string::npos) << text;
    EXPECT_LT(l1, l2);
    EXPECT_LT(l2, l3);
    EXPECT_EQ(text.find("std-L0"), std::string::npos);
    const auto nd = Lines(text, "std-L2");
    ASSERT_EQ(nd.size(), 1u);
    EXPECT_NE(nd[0].find("ND"), std::string::npos) << nd[0];
    EXPECT_NE(text.find("Cl 校准点信息"), std::string::npos);
    EXPECT_NE(text.find("相关系数：r = "), std::string::npos);
    EXPECT_NE(text.find("校准等级"), std::string::npos);

    // A calibration not calculated: the page header only.
    cal.BCalculate = false;
    ASSERT_TRUE(report.CreatePdf(Out("cal0.pdf")));
    const std::string empty = PdfText(Out("cal0.pdf"));
    EXPECT_EQ(empty.find("校准点信息"), std::string::npos);
    EXPECT_NE(empty.find("OrvelLab"), std::string::npos);
}

TEST_F(ReportCalibSummary, SummaryMergedAndGrouped)
{
    std::unique_ptr<IC_Chromatogram> c(reportkit::TwoPeakChrom("汇总谱图"));
    ZrSummaryGrid grid;
    grid.captions = {"谱图", "Cl", "NO3"};
    for (int i = 0; i < 9; ++i)
        grid.records.push_back({"r" + std::to_string(i), std::to_string(i) + ".1",
                                std::to_string(i) + ".2"});
    grid.groups = {"G1", "", "G3"};
    {
        ZrPrintPdfChromSummary merged(c.get(), &grid, 3, true);
        ASSERT_TRUE(merged.CreatePdf(Out("merged.pdf")));
        const std::string text = PdfText(Out("merged.pdf"));
        EXPECT_NE(text.find("汇总表"), std::string::npos);
        for (int i = 0; i <= 3; ++i)
            EXPECT_NE(text.find("r" + std::to_string(i)), std::string::npos) << i;
        EXPECT_EQ(text.find("r4"), std::string::npos);
    }
    ZrPrintPdfChromSummary grouped(c.get(), &grid, 2, false);
    ASSERT_TRUE(grouped.CreatePdf(Out("grouped.pdf")));
    const std::string text = PdfText(Out("grouped.pdf"));
    const size_t g1 = text.find("汇总表(G1)"), g3 = text.find("汇总表(G3)");
    ASSERT_NE(g1, std::string::npos) << text;
    ASSERT_NE(g3, std::string::npos);
    // Group 1: records 0-2; group 2 has no name; group 3: records 6-8.
    EXPECT_LT(g1, text.find("r2"));
    EXPECT_LT(text.find("r2"), g3);
    EXPECT_EQ(text.find("r3"), std::string::npos);
    EXPECT_LT(g3, text.find("r6"));
    EXPECT_NE(text.find("r8"), std::string::npos);
    // Without a chromatogram: the page header only.
    ZrPrintPdfChromSummary none(nullptr, &grid, 2, true);
    ASSERT_TRUE(none.CreatePdf(Out("none.pdf")));
    EXPECT_EQ(PdfText(Out("none.pdf")).find("汇总表"), std::string::npos);
}
