// The report lines that come from the analysis method a chromatogram was
// run with (name, column, mobile phase, the models' sub-device sections) and
// from its sequence (the source-sequence line), read back from real PDFs.
#include "support/CalibTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

using reportkit::After;
using reportkit::PdfText;

namespace {

// A method with one part per unit of a catalogue model, as the instrument
// makes it.
std::unique_ptr<ZrMethod_Analyse> ModelMethod(const char* model)
{
    const ZrModelInfo* info = ZrFindModelByName(model);
    // An unknown model name, like a missing factory below, yields null instead of an empty method,
    // so callers have to test the result before using it.
    if (info == nullptr)
        return nullptr;
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
    if (factory == nullptr)
        return nullptr;
    auto method = std::make_unique<ZrMethod_Analyse>();
    // A unit for which the factory makes no method is skipped, so the finished method can hold
    // fewer parts than the model has units. Callers therefore check the part count or search for
    // the part they need.
    for (const ZrUnitInfo& u : info->units) {
        const GUID iface = ZrTool::GetGuid(u.iface);
        if (ZrMethod* part = factory->CreateMethod(&iface))
            method->AddMed(iface, info->GetTypeGuid(), part, false);
    }
    return method;
}

// The chromatogram's own copy of a method, as a run stores it.
ZrMethod_Analyse* CopyOf(ZrMethod_Analyse& method)
{
    // The fixture keeps its method in a unique_ptr, so the chromatogram is given a separate heap
    // object and never the pointer that the unique_ptr will delete.
    auto* copy = new ZrMethod_Analyse;
    copy->CopyFrom(&method);
    return copy;
}

// An eluent-generator method with a three-step gradient.
std::unique_ptr<ZrMethod_Analyse> GradientMethod()
{
    std::unique_ptr<ZrMethod_Analyse> gradient = ModelMethod("EluentExt");
    ZrMethod_Eluent* eluent = nullptr;
    // The null test on gradient comes first because ModelMethod may have failed; the loop is then
    // skipped and the check below returns null. Otherwise it stops at the first part that casts to
    // an eluent method.
    for (int i = 0; gradient && i < gradient->GetCount() && eluent == nullptr; ++i)
        eluent = dynamic_cast<ZrMethod_Eluent*>(gradient->GetMethodAt(i));
    // The rows written below use indexes 0 to 2, so a gradient table with fewer than three rows is
    // refused here.
    if (eluent == nullptr || eluent->GetGrad().GetCount() < 3)
        return nullptr;
    eluent->m_eluentMode = 1;
    GradParam& grad = eluent->GetGrad();
    // The second row supplies the "12.5" and "30.0" that the gradient test looks for after the
    // table's time heading.
    const double rows[3][2] = {{0.0, 5.0}, {12.5, 30.0}, {20.0, 30.0}};
    for (int i = 0; i < 3; ++i) {
        grad.SetRow(i, rows[i][0], rows[i][1]);
        grad.SetSelected(i, true);
    }
    return gradient;
}

// A picture file holding one text, as an earlier rendering may have left.
bool OlderPicture(const std::string& path, const char* text)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.drawRect(0, 0, 200, 100);
    painter.drawText(20, 50, QString::fromLatin1(text));
    // Painting has to end before the save, because the picture's recording is complete only once
    // the painter has let go of it.
    painter.end();
    // This writes QPicture's own format, whatever extension the path carries.
    return picture.save(QString::fromStdString(path));
}

// Counts the places where needle starts. Each search resumes one character after the last hit, so
// overlapping matches count too: "aa" is found twice in "aaa".
size_t Count(const std::string& hay, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Each test gets its own database, output folder, chromatogram, method and template. The
// chromatogram starts without the method: a test either hands it to the report or attaches a copy.
// Tests set the template's flags first and then call Write, which passes them to the report.
class ReportMethodSeq : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        // The manager is a singleton that outlives each test's database, so it is reloaded once
        // this test's database is open.
        ZrPrintTemplateMgr::GetInstance().Reload();
        chrom.reset(reportkit::TwoPeakChrom("谱图M"));
        method = ModelMethod("VQ7");
        ASSERT_TRUE(method);
        // The method section test expects three device headings, for pump, temperature control and
        // suppressor, so the model must provide at least three parts.
        ASSERT_GE(method->GetCount(), 3);
        method->m_name = "阴离子方法";
        method->m_columnParam = "AS-19 4x250";
        method->m_mobilePhase = "KOH 20mM";
        // Parts are reached through their base type, so the cast picks out the pumps. The value
        // comes back in the reports as "流速：1.25 mL/min".
        for (int i = 0; i < method->GetCount(); ++i)
            if (auto* pump = dynamic_cast<ZrMethod_Pump*>(method->GetMethodAt(i)))
                pump->pumpFlow = 1.25;
        tmpl.Method = 0x3F;
        ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
    }

    std::string Write(ZrPrintChromSingle& report, const char* name)
    {
        // The template is handed over at this point, so flags a test changes after calling Write
        // do not reach that PDF.
        report.UpdateTemplate(&tmpl);
        const std::string pdf = dir.path().toStdString() + "/" + name;
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // creation is recorded and the text is still read.
        EXPECT_TRUE(report.CreatePdf(pdf));
        return PdfText(pdf);
    }

    // Members are destroyed in reverse order, so the database, declared first, outlives the
    // chromatogram and the method. The temporary folder removes its PDFs when it goes.
    TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<IC_Chromatogram> chrom;
    std::unique_ptr<ZrMethod_Analyse> method;
    ZrPrintTempalteSingle tmpl;
};

}  // namespace

TEST_F(ReportMethodSeq, MethodSectionPrintsTheGivenMethodAndTheModelsSections)
{
    ZrPrintChromSingle report(chrom.get());
    // The chromatogram has no method of its own here, so the lines checked below come from the one
    // given to the report.
    report.SetAnalyseMethod(chrom.get(), method.get());
    const std::string text = Write(report, "method.pdf");
    // Method section in its order, then the chromatogram section's file
    // information, which leaves out the method the section above named.
    size_t at = 0;
    // Each search starts after the previous hit, so a heading that is present but printed too
    // early still fails.
    for (const char* next : {"色谱方法：阴离子方法", "基本信息", "色谱柱：AS-19 4x250",
                             "流动相：KOH 20mM", "泵", "流速：1.25 mL/min", "温控", "抑制器",
                             "积分参数", "校准方法：", "开始采集时间"}) {
        const size_t found = After(text, next, at);
        ASSERT_NE(found, std::string::npos) << next << "\n" << text;
        at = found + 1;
    }
    // Equal first and last positions mean a single occurrence. Both would also be equal if the
    // label were missing, but the loop above has already found it.
    EXPECT_EQ(text.find("色谱方法："), text.rfind("色谱方法：")) << text;
}

TEST_F(ReportMethodSeq, MethodFlagsChooseTheLinesOfTheChromatogramsOwnMethod)
{
    struct Case {
        int flags;
        bool name, basic, devices;
    };
    // Each row sets one bit and names the lines it must bring; the other lines must be absent.
    // With 0x4, for example, the mobile phase is printed but neither the method name nor the pump
    // flow.
    const Case cases[] = {
        {0x1, true, false, false},
        {0x4, false, true, false},
        {0x2, false, false, true},
        {0x8, false, false, false},
    };
    chrom->SetAnalyseMed(CopyOf(*method));
    tmpl.Chrom = 0x4;  // no file information: its method line stays out
    for (const Case& c : cases) {
        tmpl.Method = c.flags;
        ZrPrintChromSingle report(chrom.get());
        const std::string text = Write(report, "flags.pdf");
        EXPECT_EQ(text.find("色谱方法：阴离子方法") != std::string::npos, c.name) << c.flags;
        EXPECT_EQ(text.find("流动相：KOH 20mM") != std::string::npos, c.basic) << c.flags;
        EXPECT_EQ(text.find("流速：1.25 mL/min") != std::string::npos, c.devices) << c.flags;
        // The integration heading has no column in the table: its expectation comes from the bit
        // itself, so only the 0x8 row wants it.
        EXPECT_EQ(text.find("积分参数") != std::string::npos, (c.flags & 0x8) != 0) << c.flags;
    }
}

TEST_F(ReportMethodSeq, WithoutAMethodTheLinesStayEmptyAndNoDeviceSectionIsWritten)
{
    ZrPrintChromSingle report(chrom.get());
    const std::string text = Write(report, "none.pdf");
    // The labels are printed even with nothing to put after them, whereas the flow line belongs to
    // a device section and disappears with it.
    EXPECT_NE(text.find("色谱方法："), std::string::npos);
    EXPECT_NE(text.find("色谱柱："), std::string::npos);
    EXPECT_EQ(text.find("流速："), std::string::npos);
    EXPECT_EQ(text.find("阴离子方法"), std::string::npos);
}

TEST_F(ReportMethodSeq, SourceSequenceLineNamesTheChromatogramsSequence)
{
    ASSERT_TRUE(db.Exec("insert into tb_Seq(Guid, Name) values('SEQ-1', '序列甲')"));
    // The end of the chromatogram's run stored its row.
    ASSERT_TRUE(db.Exec("update tb_chromatogram set SeqGuid = 'SEQ-1' where Guid = '" + chrom->m_guid +
                        "'"))
        << db.LastError();
    // The lookup succeeds for an unknown chromatogram and leaves the output string untouched, so a
    // caller must initialise the string and cannot take true to mean that a name was found.
    std::string name = "unchanged";
    ASSERT_TRUE(ZrDBTool::GetInstance().GetSeqNameByChrom(name, "no such chromatogram"));
    EXPECT_EQ(name, "unchanged");
    ASSERT_TRUE(ZrDBTool::GetInstance().GetSeqNameByChrom(name, chrom->m_guid));
    EXPECT_EQ(name, "序列甲");

    // Both reports share 0x7 and differ only in 0x40, so the sequence line can be put down to that
    // bit.
    tmpl.Chrom = 0x7 | 0x40;
    ZrPrintChromSingle with(chrom.get());
    EXPECT_NE(Write(with, "seq.pdf").find("来源序列：序列甲"), std::string::npos);
    tmpl.Chrom = 0x7;
    ZrPrintChromSingle without(chrom.get());
    EXPECT_EQ(Write(without, "noseq.pdf").find("来源序列"), std::string::npos);
}

TEST_F(ReportMethodSeq, SampleAmountsArePrintedWhole)
{
    // The value has nine significant digits. Default six-digit formatting would print 12345.7 and
    // fail the check below.
    chrom->UpdateSampleMassicMix(12345.6789, 10, 1);
    tmpl.Chrom = 0x7 | 0x100;
    ZrPrintChromSingle report(chrom.get());
    EXPECT_NE(Write(report, "amount.pdf").find("重量[g]：12345.6789"), std::string::npos);
}

TEST_F(ReportMethodSeq, CalibrationPointsNameTheirSourceSequenceWhenAsked)
{
    // Only STD-1 gets a chromatogram row and a sequence; STD-2 is used as a calibration point
    // below without either.
    ASSERT_TRUE(db.Exec("insert into tb_Seq(Guid, Name) values('SEQ-S', '标样序列')"));
    ASSERT_TRUE(db.Exec("insert into tb_chromatogram(Guid, SeqGuid, Name) values('STD-1', 'SEQ-S', 'std')"));
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    ZrCompoundInfo* cl = calibkit::Compound("Cl", 4.0, 2, {1.0, 2.0});
    for (const auto& [guid, level] : {std::pair<const char*, int>{"STD-1", 1}, {"STD-2", 2}}) {
        IC_CalibrateData_Chrom* e = calibkit::Entry(guid, level, 1, {{4.0, 10.0 * level}});
        e->m_name = std::string("标样") + std::to_string(level);
        cl->AddChrom(e);
    }
    cal->AddCompound(cl);
    cal->BCalculate = true;
    // The chromatogram refers to its calibration by guid, not by pointer.
    chrom->SetCalibrateGuid(cal->m_guid);
    // The chromatogram section can print a "来源序列" line as well, so the other sections are switched
    // off and any hit must come from the calibration section.
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.SST = 0;

    tmpl.Calibrate = 0x3;
    ZrPrintChromSingle with(chrom.get());
    const std::string text = Write(with, "calseq.pdf");
    ASSERT_NE(text.find("来源序列"), std::string::npos) << text;
    const size_t first = text.find("标样1");
    ASSERT_NE(first, std::string::npos);
    // The first standard's row ends with its sequence; the second has none.
    const std::string row = text.substr(first, text.find('\n', first) - first);
    EXPECT_NE(row.find("标样序列"), std::string::npos) << row;
    EXPECT_EQ(text.find("标样序列", first + row.size()), std::string::npos);

    tmpl.Calibrate = 0x1;
    ZrPrintChromSingle without(chrom.get());
    const std::string plain = Write(without, "cal.pdf");
    // The point itself must still be printed; otherwise the missing sequence heading could simply
    // mean that the whole section was left out.
    EXPECT_NE(plain.find("标样1"), std::string::npos);
    EXPECT_EQ(plain.find("来源序列"), std::string::npos);
}

TEST_F(ReportMethodSeq, GradientPictureAndTableOfTheEluentPart)
{
    std::unique_ptr<ZrMethod_Analyse> gradient = GradientMethod();
    ASSERT_TRUE(gradient);
    chrom->SetAnalyseMed(CopyOf(*gradient));
    const std::string picture = chrom->GetTempEluentJpgPath();
    // Removing any existing file first makes the existence check below prove that this call drew
    // the picture. It is no error if there is no file.
    std::filesystem::remove(picture);
    ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
    ASSERT_TRUE(std::filesystem::exists(picture));

    tmpl.Method = 0x2;
    ZrPrintChromSingle report(chrom.get());
    const std::string text = Write(report, "eluent.pdf");
    size_t at = 0;
    for (const char* next : {"淋洗液", "时间(min)", "12.5", "30.0"}) {
        const size_t found = After(text, next, at);
        ASSERT_NE(found, std::string::npos) << next << "\n" << text;
        at = found;
    }

    // A method without an eluent part leaves no picture: an older one of
    // another method would be printed as this one's.
    chrom->SetAnalyseMed(CopyOf(*method));
    ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
    EXPECT_FALSE(std::filesystem::exists(picture));
}

TEST_F(ReportMethodSeq, PicturesAreDrawnFreshOnTheWritersThreadWithReadableText)
{
    std::unique_ptr<ZrMethod_Analyse> gradient = GradientMethod();
    ASSERT_TRUE(gradient);
    chrom->SetAnalyseMed(CopyOf(*gradient));
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    ZrCompoundInfo* cl = calibkit::Compound("Cl", 4.0, 2, {1.0, 2.0});
    for (int level : {1, 2}) {
        IC_CalibrateData_Chrom* e =
            calibkit::Entry("STD-" + std::to_string(level), level, 1, {{4.0, 10.0 * level}});
        e->GetPeaks()[0]->m_name = "Cl";
        cl->AddChrom(e);
    }
    // The values are set by hand, with no fit run, so the printed correlation is known exactly.
    // They suit the points: 10 at level value 1.0 and 20 at 2.0 give a slope of 10.
    cl->k = 10.0;
    cl->r = 0.999876;
    cal->AddCompound(cl);
    cal->BCalculate = true;
    chrom->SetCalibrateGuid(cal->m_guid);
    // Pictures an earlier report left behind.
    ASSERT_TRUE(ZrPrintPdf::EnsureTempFolder());
    // Both files lie where the report keeps its own pictures, so a report that reused one instead
    // of redrawing it would carry the "OLDER" marker into the PDF text.
    ASSERT_TRUE(OlderPicture(chrom->GetTempEluentJpgPath(), "OLDER-ELUENT"));
    ASSERT_TRUE(OlderPicture(cal->GetTempJpgPath(cl), "OLDER-CURVE"));

    // The automatic report's path, on a thread of its own.
    tmpl.Method = 0x2;
    tmpl.Chrom = 0x7;
    tmpl.Result = tmpl.SST = 0;
    tmpl.Calibrate = 0x1;
    std::vector<IC_Chromatogram*> list{chrom.get()};
    std::string errors;
    std::vector<std::string> written;
    bool ok = false;
    // The lambda writes to this function's locals by reference, so they may be read only after the
    // join. The calling thread is blocked meanwhile, so the report has to finish without any help
    // from it.
    std::thread worker([&] {
        ok = ZrPrintPdf::DoPrintPdfChromsToFolder(&tmpl, list, dir.path().toStdString(), errors,
                                                  &written);
    });
    worker.join();
    ASSERT_TRUE(ok) << errors;
    // One chromatogram gives one file, and the check must stop the test on failure because
    // written[0] is read next.
    ASSERT_EQ(written.size(), 1u);
    const std::string text = PdfText(written[0]);
    EXPECT_EQ(text.find("OLDER"), std::string::npos) << text;
    EXPECT_NE(text.find("时间(min) / 浓度(mM)"), std::string::npos) << text;
    // The correlation is printed by the settings table and by the curve's
    // title.
    EXPECT_EQ(Count(text, "r = 0.999876"), 2u) << text;
    // Every word on the pages, the pictures' included, prints at 7 points
    // or more, and no word lies over another (a picture's text inside its
    // picture).
    const auto words = reportkit::PdfWords(written[0]);
    // With no words the loops below would pass without checking anything.
    ASSERT_FALSE(words.empty());
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& a = words[i];
        EXPECT_GE(a.Height(), 7.0) << a.text;
        for (size_t j = i + 1; j < words.size(); ++j) {
            const auto& b = words[j];
            // The overlap is the smaller right edge minus the larger left edge, negative when
            // there is a gap: boxes spanning 10 to 30 and 28 to 40 overlap by 2. Words collide
            // only if both directions exceed 0.5 on the same page, so boxes that merely touch are
            // accepted.
            const double dx = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double dy = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            EXPECT_FALSE(a.page == b.page && dx > 0.5 && dy > 0.5) << a.text << " over " << b.text;
        }
    }
}
