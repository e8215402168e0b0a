/*
 * Turns chromatograms and a print template into the ordered list of items that make up a PDF
 * report. The single and multi reports walk the template's ItemOrder and let MakeItem create one
 * item per enabled section, while the image report ignores the sections and places only chart
 * pictures. Each FillItems sets the header item before adding the body items.
 */
#include "ZrCDS/Report/ZrPrintChrom.h"

#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

namespace {

ZrPrintTempalteSingle* Single(ZrPrintTemplate* t)
{
    return dynamic_cast<ZrPrintTempalteSingle*>(t);
}

}  // namespace

// The base version has no chromatogram to offer, so the header is built with null;
// ZrPrintChromSingle passes its own.
ZrPrintPdfItem* ZrPrintChrom::CreatePdfHeaderItem(const ZrPrintTemplateItem_Header* header)
{
    return new ZrPrintPdfItem_Header(this, nullptr, header);
}

// The caller receives a new item bound to owner, or null for a type not listed here. A new section
// type needs a case in this switch to appear in both the single and the multi report.
ZrPrintPdfItem* ZrPrintChrom::MakeItem(ZrPrintPdf* owner, int type, int flags, IC_Chromatogram* c)
{
    switch (type) {
    case PrintPdfItemType_Method:
        return new ZrPrintPdfItem_Method(owner, c, flags);
    case PrintPdfItemType_Chrom:
        return new ZrPrintPdfItem_Chrom(owner, c, flags);
    case PrintPdfItemType_Result:
        return new ZrPrintPdfItem_Result(owner, c, flags);
    case PrintPdfItemType_Summary:
        return new ZrPrintPdfItem_Summary(owner, c, flags);
    case PrintPdfItemType_SST:
        return new ZrPrintPdfItem_SST(owner, c, flags);
    case PrintPdfItemType_Calibrate:
        return new ZrPrintPdfItem_Calibrate(owner, c, flags);
    default:
        return nullptr;
    }
}

ZrPrintChromSingle::ZrPrintChromSingle(IC_Chromatogram* chrom) : m_chrom(chrom)
{
    m_template = ZrPrintTemplateMgr::GetInstance().GetPrintTemplate(
        chrom != nullptr ? chrom->GetPrintTemplateGuid() : std::string());
}

ZrPrintPdfItem* ZrPrintChromSingle::CreatePdfItem(int type, int flags)
{
    return MakeItem(this, type, flags, m_chrom);
}

ZrPrintPdfItem* ZrPrintChromSingle::CreatePdfHeaderItem(const ZrPrintTemplateItem_Header* header)
{
    return new ZrPrintPdfItem_Header(this, m_chrom, header);
}

void ZrPrintChromSingle::FillItems()
{
    ClearItems();
    FillItemsNoClear();
}

// Appends to whatever is already there, so calling it twice lists the sections twice; FillItems
// clears first. Flags of 0 mean the template has that section switched off.
void ZrPrintChromSingle::FillItemsNoClear()
{
    ZrPrintTempalteSingle* t = Single(m_template);
    if (t == nullptr)
        return;
    SetHeaderItem(CreatePdfHeaderItem(t->GetHeader()));
    for (PrintPdfItemType type : t->ItemOrder) {
        const int flags = t->GetItem(type);
        if (flags != 0)
            AddPdfItem(CreatePdfItem(type, flags));
    }
}

ZrPrintPdfItem* ZrPrintChromMulti::CreatePdfItem(int type, int flags, IC_Chromatogram* chrom)
{
    return MakeItem(this, type, flags, chrom);
}

// Without a single-chromatogram template or without chromatograms, the report is left empty.
void ZrPrintChromMulti::FillItems()
{
    ClearItems();
    ZrPrintTempalteSingle* t = Single(m_template);
    if (t == nullptr || m_chroms.empty())
        return;
    SetHeaderItem(new ZrPrintPdfItem_Header(this, m_chroms.front(), t->GetHeader()));
    for (size_t i = 0; i < m_chroms.size(); ++i) {
        // The first chromatogram already has its header from SetHeaderItem. For each later one the
        // new header is queued ahead of the page break.
        if (i > 0) {
            AddPdfItem(new ZrPrintfPdfItem_NewHeader(
                this, new ZrPrintPdfItem_Header(this, m_chroms[i], t->GetHeader())));
            AddPdfItem(new ZrPrintPdfItem_NewPage(this));
        }
        for (PrintPdfItemType type : t->ItemOrder) {
            const int flags = t->GetItem(type);
            if (flags != 0)
                AddPdfItem(CreatePdfItem(type, flags, m_chroms[i]));
        }
    }
}

ZrPrintChromImages::ZrPrintChromImages(const std::vector<IC_Chromatogram*>& list, int perPage,
                                       ZrPrintTemplate* t)
    : m_chroms(list), m_perPage(perPage)
{
    m_template = t;
}

void ZrPrintChromImages::FillItems()
{
    if (m_chroms.empty() || m_perPage < 1 || m_template == nullptr)
        return;
    ClearItems();
    SetHeaderItem(new ZrPrintPdfItem_Header(this, m_chroms.front(), m_template->GetHeader()));
    // Each picture is drawn 5 units lower than its slot to leave a gap. With a total height of 700
    // and 3 per page, the slot is 233 and the picture 228 high.
    const int slot = GetTotalHeight() / m_perPage;
    const int width = GetTool() != nullptr ? GetTool()->GetClientWidth() : 495;
    m_templateRefused.clear();
    for (IC_Chromatogram* c : m_chroms) {
        ZrPrintChromPicture::ToImage2(c, m_template, width, slot - 5);
        KeepTemplate(m_template, c, m_templateRefused);
    }
    // The break is added only when another picture follows a full page, so no empty page ends the
    // report. Five pictures at two per page give breaks before the third and the fifth.
    int onPage = 0;
    for (IC_Chromatogram* c : m_chroms) {
        if (onPage == m_perPage) {
            AddPdfItem(new ZrPrintPdfItem_NewPage(this));
            onPage = 0;
        }
        AddPdfItem(new ZrPrintPdfItem_ChromImage(this, c, slot));
        ++onPage;
    }
}
