#pragma once
// Chromatogram reports: one chromatogram, several in one document (each
// from a new page with its own header), or only their chart pictures.
#include "ZrCDS/Report/ZrPrintPdf.h"

#include <vector>

class IC_Chromatogram;
class ZrPrintPdfItem;
class ZrPrintTemplateItem_Header;

class ZrPrintChrom : public ZrPrintPdf {
public:
    virtual ZrPrintPdfItem* CreatePdfItem(int type, int flags) { return nullptr; }
    virtual ZrPrintPdfItem* CreatePdfHeaderItem(const ZrPrintTemplateItem_Header* header);

protected:
    static ZrPrintPdfItem* MakeItem(ZrPrintPdf* owner, int type, int flags, IC_Chromatogram* c);
};

class ZrPrintChromSingle : public ZrPrintChrom {
public:
    // Takes the chromatogram's template (the default template when its GUID
    // names none).
    explicit ZrPrintChromSingle(IC_Chromatogram* chrom);
    void FillItems() override;
    void FillItemsNoClear();
    ZrPrintPdfItem* CreatePdfItem(int type, int flags) override;
    ZrPrintPdfItem* CreatePdfHeaderItem(const ZrPrintTemplateItem_Header* header) override;

private:
    IC_Chromatogram* m_chrom;
};

class ZrPrintChromMulti : public ZrPrintChrom {
public:
    explicit ZrPrintChromMulti(const std::vector<IC_Chromatogram*>& list) : m_chroms(list) {}
    void FillItems() override;
    using ZrPrintChrom::CreatePdfItem;
    virtual ZrPrintPdfItem* CreatePdfItem(int type, int flags, IC_Chromatogram* chrom);

private:
    std::vector<IC_Chromatogram*> m_chroms;
};

class ZrPrintChromImages : public ZrPrintPdf {
public:
    ZrPrintChromImages(const std::vector<IC_Chromatogram*>& list, int perPage, ZrPrintTemplate* t);
    void FillItems() override;
    // The chromatograms that did not keep the template as theirs.
    const std::vector<IC_Chromatogram*>& TemplateRefused() const { return m_templateRefused; }

private:
    std::vector<IC_Chromatogram*> m_chroms;
    int m_perPage;
    std::vector<IC_Chromatogram*> m_templateRefused;
};
