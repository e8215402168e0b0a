/*
 * Writes the method sections of a PDF report. Each writer with a section first casts the stored
 * part to its own kind, and logs and answers false if that fails. Pump, suppressor and temperature
 * format one line and leave the layout to WriteSection. The eluent lays itself out, because a
 * gradient needs a table instead of a line. Sections follow one another down the page, each ending
 * with an offset of 2.
 */
#include "ZrDevicePlus/ui/ZrPrintPdfHelper.h"

#include <QString>
#include <memory>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/ui/ZrCFormat.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrPrintPdfHelperLog;
#define PRINTLOG(severity) ZRLOG(ZrPrintPdfHelperLog, "ZrDevicePlus", severity)

namespace {
// Semi-bold: weight 600 in the style's weight bits.
constexpr int kHeadStyle = 600 << ZrPdfFont::kStyleWeightShift;

int LineHeight(const ZrPdfFont& font)
{
    // The size loses its fraction before 2 is added: 12.0 gives 14, and both 10.0 and 10.5 give
    // 12.
    return static_cast<int>(font.m_size) + 2;
}

}

ZrPrintPdfHelper::ZrPrintPdfHelper()
    : m_titleFont("SimSun", kHeadStyle, 12.0), m_subTitleFont("SimSun", kHeadStyle, 10.0),
      m_textFont("SimSun", 0, 10.0)
{
}

bool ZrPrintPdfHelper::Write(ZrDynaPdfTool* pdf, const ZrPdfFont& font, const std::string& text)
{
    if (!pdf)
        return false;
    // The font is set on the writer and also passed with the text, whose line height is derived
    // from it.
    pdf->SetFont(font);
    return pdf->WriteText(ZrTextAlign_Left, text, font, LineHeight(font));
}

bool ZrPrintPdfHelper::WriteTitle(ZrDynaPdfTool* pdf, const std::string& text)
{
    return Write(pdf, m_titleFont, text);
}

bool ZrPrintPdfHelper::WriteSubTitle(ZrDynaPdfTool* pdf, const std::string& text)
{
    return Write(pdf, m_subTitleFont, text);
}

bool ZrPrintPdfHelper::WriteSubText(ZrDynaPdfTool* pdf, const std::string& text)
{
    return Write(pdf, m_textFont, text);
}

bool ZrPrintPdfHelper_ChromMed::WriteSection(ZrDynaPdfTool* pdf, const std::string& subTitle,
                                             const std::string& line)
{
    if (!pdf)
        return false;
    // The results of the two writes are not passed on; true means that a writer was given.
    WriteSubTitle(pdf, subTitle);
    WriteSubText(pdf, line);
    pdf->AddOffSet(2);
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Pump::Do(ZrDynaPdfTool* pdf)
{
    // The cast gives null for a missing part as well as for one of another kind, so one test
    // covers both.
    auto* method = dynamic_cast<ZrMethod_Pump*>(m_method);
    if (!method) {
        PRINTLOG(ERROR) << "pump section without a pump method part";
        return false;
    }
    // Two decimals are fixed, so a flow of 1.5 prints as 1.50.
    return WriteSection(pdf, "泵", (ZrCFormat("流速：%.2lf mL/min", method->pumpFlow)));
}

bool ZrPrintPdfHelper_ChromMed_Supp::Do(ZrDynaPdfTool* pdf)
{
    auto* method = dynamic_cast<ZrMethod_Supp*>(m_method);
    if (!method) {
        PRINTLOG(ERROR) << "suppressor section without a suppressor method part";
        return false;
    }
    return WriteSection(pdf, "抑制器", (ZrCFormat("电流：%d mA", method->suppElec)));
}

bool ZrPrintPdfHelper_ChromMed_Temp::Do(ZrDynaPdfTool* pdf)
{
    auto* method = dynamic_cast<ZrMethod_Temp*>(m_method);
    if (!method) {
        PRINTLOG(ERROR) << "temperature section without a temperature method part";
        return false;
    }
    return WriteSection(pdf, "温控",
                        (ZrCFormat("柱温：%.2lf ℃,    池温：%.2lf ℃", method->tempCol, method->tempDec)));
}

bool ZrPrintPdfHelper_ChromMed_Eluent::Do(ZrDynaPdfTool* pdf)
{
    auto* method = dynamic_cast<ZrMethod_Eluent*>(m_method);
    // The writer is tested here because this section uses it directly, without the null check in
    // WriteSection.
    if (!pdf || !method) {
        PRINTLOG(ERROR) << "eluent section without a writer or an eluent method part";
        return false;
    }
    WriteSubTitle(pdf, "淋洗液");
    // Isocratic: one value says it all, and neither table nor picture is needed.
    if (!method->IsGradient()) {
        WriteSubText(pdf, ZrCFormat("浓度：%.1f mM", method->m_eluentConc));
        pdf->AddOffSet(2);
        return true;
    }
    // Half the client width, which leaves room for the picture beside the table.
    auto table = std::make_unique<ZrPdfPageTable>(pdf, 1, 2, static_cast<float>(pdf->GetClientWidth() / 2), 0.0f);
    table->SetFont(-1, -1, m_textFont);
    auto addRow = [&](const std::string& left, const std::string& right) {
        ZrPdfPageRow* row = table->AddRow(new ZrPdfPageRow);
        row->AddCell(new ZrPdfPageCell(left, CellHAlign_Left, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(right, CellHAlign_Left, CellVAlign_Bottom));
    };
    addRow("时间(min)", "浓度(mM)");
    const GradParam& grad = method->GetGrad();
    // Rows that are not selected are left out; with none selected, the table keeps only its
    // heading.
    for (int i = 0; i < grad.GetCount(); ++i)
        if (grad.IsSelected(i))
            addRow((ZrCFormat("%.1f", grad.GetTime(i))), (ZrCFormat("%.1f", grad.GetConc(i))));
    // The fraction is dropped, so 75.6 becomes 75; both ways of writing the table use this height.
    const double height = static_cast<int>(table->GetHeight());
    if (!pdf->WriteTable_Image(table.get(), m_picturePath, height)) {
        // Without its picture the gradient table still belongs in the report.
        PRINTLOG(WARNING) << "gradient picture not drawn (" << m_picturePath << "); table written alone";
        pdf->WriteTable(table.get(), false, height);
    }
    pdf->AddOffSet(2);
    // A picture that could not be drawn is only a warning, so the section still counts as written.
    return true;
}
