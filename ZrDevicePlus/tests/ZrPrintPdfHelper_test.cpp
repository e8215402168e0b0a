// Method printing: each sub-device's part of the method written into a
// real PDF by its section writer, read back with pdftotext.
#include <QColor>
#include <QImage>
#include <cstdio>
#include <memory>
#include <string>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/ui/ZrPrintPdfHelper.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "testing/kit/ScratchDir.h"

#include "support/UiTestApp.h"

namespace {
std::string PdfText(const std::string& pdf)
{
    std::string out;
    // The -layout switch keeps text that stands side by side on one line, which the table checks
    // rely on. The final "-" sends the text to the pipe. If pdftotext cannot run, the result is
    // empty text and not an error.
    FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The lines of text with their runs of blanks squeezed to one.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Drops a blank at the start of the text, after another blank or after a line break, so
        // the exact column spacing of the PDF does not matter.
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        // One pop is enough, as the rule above lets at most one blank stand before the line break.
        // "a   b  " followed by a break becomes "a b" and the break.
        if (c == '\n' && !out.empty() && out.back() == ' ')
            out.pop_back();
        out += c;
    }
    return out;
}

// SetUp opens a document with one page, the test lets section writers add to it, and Finish closes
// it and hands back its text. Finish can be used once per test, because it closes the document.
class MethodPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdf.Init());
        ASSERT_TRUE(pdf.NewPage());
    }
    std::string Finish()
    {
        const std::string path = dir.File("method.pdf");
        // The page must be ended before the document is flushed and written, and pdftotext reads
        // the file only after the document is closed.
        pdf.EndPage();
        EXPECT_TRUE(pdf.Flush());
        EXPECT_TRUE(pdf.Output2File(path));
        EXPECT_TRUE(pdf.ClosePdf());
        return Squeezed(PdfText(path));
    }
    std::string Picture()
    {
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const std::string path = dir.File("grad.png");
        image.save(QString::fromStdString(path));
        return path;
    }

    ScratchDir dir{"orvel-medprint"};
    ZrDynaPdfTool pdf;
    GUID unit{};
};
}

TEST_F(MethodPrint, SectionsAppearInOrderWithTheirWording)
{
    ZrMethod_Pump pump;
    pump.pumpFlow = 1;
    ZrMethod_Supp supp;
    supp.suppElec = 75;
    ZrMethod_Temp temp;
    temp.tempCol = 30.5;
    temp.tempDec = 35.25;
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 0;
    // Concentrations are printed with one decimal, so 12.34 becomes "12.3"; flow and temperatures
    // have two, and the current has none.
    eluent.m_eluentConc = 12.34;
    ZrMethod_AS as;

    ZrPrintPdfHelper_ChromMed_AS(unit, &as).Do(&pdf);
    EXPECT_TRUE(ZrPrintPdfHelper_ChromMed_Pump(unit, &pump).Do(&pdf));
    EXPECT_TRUE(ZrPrintPdfHelper_ChromMed_Supp(unit, &supp).Do(&pdf));
    EXPECT_TRUE(ZrPrintPdfHelper_ChromMed_Temp(unit, &temp).Do(&pdf));
    EXPECT_TRUE(ZrPrintPdfHelper_ChromMed_Eluent(unit, &eluent, Picture()).Do(&pdf));
    const std::string text = Finish();

    // The autosampler writes nothing: the pump's section comes first.
    EXPECT_EQ(text.find("泵\n流速：1.00 mL/min\n"), 0u) << text;
    // Each search text spans the heading and the line below it, so it also proves that the value
    // stands directly under its own heading.
    const size_t supp_ = text.find("抑制器\n电流：75 mA\n");
    const size_t temp_ = text.find("温控\n柱温：30.50 ℃, 池温：35.25 ℃\n");
    const size_t elu = text.find("淋洗液\n浓度：12.3 mM\n");
    // Checked before the order, because npos is the largest size_t and a missing last section
    // would otherwise pass as "later".
    ASSERT_NE(supp_, std::string::npos) << text;
    ASSERT_NE(temp_, std::string::npos) << text;
    ASSERT_NE(elu, std::string::npos) << text;
    EXPECT_LT(supp_, temp_);
    EXPECT_LT(temp_, elu);
}

TEST_F(MethodPrint, GradientPrintsTheSelectedRowsBesideItsPicture)
{
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 1;
    GradParam& g = eluent.GetGrad();
    g.Resize(4);
    // The values probe the rounding to one decimal: 5.25 is exact in binary and prints as 5.2,
    // while 30.06 prints as 30.1. The 99 belongs to the row that is left unselected and is easy to
    // search for.
    const double rows[4][2] = {{0, 10}, {5.25, 20}, {10, 30.06}, {15, 99}};
    for (int i = 0; i < 4; ++i) {
        g.SetRow(i, rows[i][0], rows[i][1]);
        g.SetSelected(i, i < 3);
    }
    ASSERT_TRUE(ZrPrintPdfHelper_ChromMed_Eluent(unit, &eluent, Picture()).Do(&pdf));
    const std::string text = Finish();
    EXPECT_NE(text.find("淋洗液\n时间(min) 浓度(mM)\n0.0 10.0\n5.2 20.0\n10.0 30.1\n"), std::string::npos) << text;
    // An unselected row is not printed.
    EXPECT_EQ(text.find("99.0"), std::string::npos) << text;
}

TEST_F(MethodPrint, GradientWithoutSelectedRowsPrintsTheHeaderOnly)
{
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 1;
    eluent.GetGrad().Resize(2);
    eluent.GetGrad().SetRow(0, 0, 10);
    // SetRow fills in the numbers but does not select the row, so both rows exist and neither may
    // be printed.
    eluent.GetGrad().SetRow(1, 4, 20);
    ASSERT_TRUE(ZrPrintPdfHelper_ChromMed_Eluent(unit, &eluent, Picture()).Do(&pdf));
    const std::string text = Finish();
    EXPECT_NE(text.find("淋洗液\n时间(min) 浓度(mM)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("10.0"), std::string::npos) << text;
}

TEST_F(MethodPrint, GradientTableIsKeptWhenItsPictureIsMissing)
{
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 1;
    eluent.GetGrad().Resize(1);
    eluent.GetGrad().SetRow(0, 2, 7.5);
    eluent.GetGrad().SetSelected(0, true);
    // Do still reports success when the picture file does not exist; the table is written without
    // it.
    ASSERT_TRUE(ZrPrintPdfHelper_ChromMed_Eluent(unit, &eluent, dir.File("missing.png")).Do(&pdf));
    const std::string text = Finish();
    EXPECT_NE(text.find("时间(min) 浓度(mM)\n2.0 7.5\n"), std::string::npos) << text;
}

TEST_F(MethodPrint, AMethodPartOfAnotherKindIsRefused)
{
    ZrMethod_Supp supp;
    EXPECT_FALSE(ZrPrintPdfHelper_ChromMed_Pump(unit, &supp).Do(&pdf));
    // A null part is refused in the same way as one of the wrong kind: Do returns false.
    EXPECT_FALSE(ZrPrintPdfHelper_ChromMed_Eluent(unit, nullptr, "").Do(&pdf));
    // The general writer accepts the same suppressor part that the pump's writer turned down, so
    // the check for the kind belongs to the special writers.
    EXPECT_TRUE(ZrPrintPdfHelper_ChromMed(unit, &supp).Do(&pdf));
}
