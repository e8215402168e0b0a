/*
 * Draws the sections of a report into the owner's PDF writer. A Draw that writes gets the writer
 * from m_owner and gives up when there is none; flag bits then pick the parts, which short-lived
 * section writers lay out in turn. AddOffSet moves the writing position on, so the order of calls
 * sets the order on the page.
 */
#include "ZrCDS/Report/ZrPrintPdfItem.h"

#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfHelper_Chrom.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/ui/ZrPrintPdfHelper.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <algorithm>

// The m_named test comes before the null test, so a report of another object gets its title
// without a chromatogram. Otherwise 0 gives the fixed Text, 1 the chromatogram's name and other
// values the sample ID.
std::string ZrPrintPdfItem_Header::GetTitleText() const
{
    if (m_headerRecord == nullptr)
        return {};
    if (m_headerRecord->bUseChromName == 0)
        return m_headerRecord->Text;
    if (m_named)
        return m_objectName;
    if (m_chrom == nullptr)
        return {};
    return m_headerRecord->bUseChromName == 1 ? m_chrom->m_name : m_chrom->GetSampleID();
}

bool ZrPrintPdfItem_Header::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (m_headerRecord == nullptr || tool == nullptr)
        return false;
    if (m_headerRecord->bPrint) {
        ZrPrintPdfHelper_Header(m_chrom, GetTitleText(), m_headerRecord->bTime).Write(tool);
        tool->AddOffSet(1);
    }
    if (m_headerRecord->bCorp) {
        ZrPrintPdfHelper_HeaderCorp(m_chrom, m_headerRecord).Write(tool);
        tool->AddOffSet(1);
    }
    tool->AddOffSet(5);
    return true;
}

ZrPrintPdfItem_Method::ZrPrintPdfItem_Method(ZrPrintPdf* owner, IC_Chromatogram* chrom, int flags)
    : ZrPrintPdfItem(owner, chrom, flags)
{
}

// Defined here because destroying m_writers needs the complete ZrPrintPdfHelper, which the header
// only forward declares.
ZrPrintPdfItem_Method::~ZrPrintPdfItem_Method() = default;

bool ZrPrintPdfItem_Method::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr)
        return false;
    ZrPrintPdfHelper_ChromMed_Analyse method(m_chrom, m_owner->GetAnalyseMethod(m_chrom));
    if (m_flags & 0x1) {
        method.Write(tool);
        tool->AddOffSet(5);
    }
    if (m_flags & 0x4)
        method.WriteBasic(tool);
    if (m_flags & 0x2) {
        // Drops the writers of an earlier Draw, which would otherwise pile up.
        m_writers.clear();
        method.WriteSubDevices(tool, m_writers);
    }
    // Bits 0x10 and 0x20 count only together with 0x8: flags 0x18 add the range operations, 0x30
    // print nothing here.
    if (m_flags & 0x8) {
        ZrPrintPdfHelper_ChromMed_Integral integral(m_chrom);
        integral.Write(tool);
        if (m_flags & 0x10)
            integral.WriteRangeOps(tool);
        if (m_flags & 0x20)
            integral.WriteManualOps(tool);
        tool->AddOffSet(5);
    }
    return false;
}

bool ZrPrintPdfItem_Chrom::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr)
        return false;
    if (m_flags & 0x1) {
        // The method section of the same chromatogram may name the method.
        bool named = false;
        // Looks through all items, so the method section may stand before or after this one.
        for (ZrPrintPdfItem* item : m_owner->GetItems())
            if (auto* method = dynamic_cast<ZrPrintPdfItem_Method*>(item))
                named = named || (method->GetChrom() == m_chrom && (method->GetFlags() & 0x1));
        ZrPrintPdfHelper_ChromChromFile(m_chrom, m_owner->GetAnalyseMethod(m_chrom), !named).Write(tool);
    }
    if (m_flags & 0x2)
        ZrPrintPdfHelper_ChromChromSample(m_chrom, m_flags).Write(tool);
    ZrPrintPdfHelper_ChromChromImage(m_chrom).Write(tool);
    return false;
}

bool ZrPrintPdfItem_Result::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr)
        return false;
    if (m_flags & 0x1)
        ZrPrintPdfHelper_Result(m_chrom, m_flags).Write(tool);
    if (m_flags & 0x2)
        ZrPrintPdfHelper_NoiseDrift(m_chrom).Write(tool);
    if (m_flags & 0x4)
        ZrPrintPdfHelper_SNR(m_chrom).Write(tool);
    return true;
}

bool ZrPrintPdfItem_ChromImage::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr || m_chrom == nullptr)
        return false;
    const int w = tool->GetClientWidth();
    // The 5 held back from the slot is spent by the offset below. With w = 480 the ratio gives
    // 296: a slot of 200 yields 195, a slot of 400 yields 296.
    const int h = std::min(int(w * 0.618), m_flags - 5);
    tool->WriteImageByFixed(ZrTextAlign_Center, m_chrom->GetTempJpgPath(), w, h);
    tool->AddOffSet(5);
    return true;
}

bool ZrPrintPdfItem_NewPage::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    return tool != nullptr && tool->NewPage();
}

bool ZrPrintfPdfItem_NewHeader::Draw()
{
    if (m_newHeader == nullptr)
        return false;
    m_owner->SetHeaderItem(m_newHeader);
    // The owner has the header now; clearing the pointer keeps the destructor from deleting it and
    // makes a second Draw return false.
    m_newHeader = nullptr;
    return true;
}
