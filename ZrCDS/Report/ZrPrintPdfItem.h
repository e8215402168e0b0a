#pragma once
// Report items: one section of a report each, drawn into the owner's PDF
// writer. The section writers (ZrPrintPdfHelper_Chrom.h) lay out the content.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IC_CalibrateData;
class ZrPrintPdfHelper;
class IC_Chromatogram;
class ZrPrintPdf;
class ZrPrintTemplateItem_Header;

class ZrPrintPdfItem {
public:
    ZrPrintPdfItem(ZrPrintPdf* owner, IC_Chromatogram* chrom, int flags)
        : m_owner(owner), m_chrom(chrom), m_flags(flags)
    {
    }
    virtual ~ZrPrintPdfItem() = default;
    ZrPrintPdfItem(const ZrPrintPdfItem&) = delete;
    ZrPrintPdfItem& operator=(const ZrPrintPdfItem&) = delete;

    virtual bool Draw() { return false; }
    // The page header record of a header item; null for other items.
    virtual const ZrPrintTemplateItem_Header* GetHeaderRecord() const { return nullptr; }
    IC_Chromatogram* GetChrom() const { return m_chrom; }
    int GetFlags() const { return m_flags; }

protected:
    ZrPrintPdf* m_owner;
    IC_Chromatogram* m_chrom;
    int m_flags;
};

class ZrPrintPdfItem_Header : public ZrPrintPdfItem {
public:
    ZrPrintPdfItem_Header(ZrPrintPdf* owner, IC_Chromatogram* chrom,
                          const ZrPrintTemplateItem_Header* header)
        : ZrPrintPdfItem(owner, chrom, 0), m_headerRecord(header)
    {
    }
    // A report of another object (a calibration) names it where a
    // chromatogram report names its chromatogram.
    ZrPrintPdfItem_Header(ZrPrintPdf* owner, IC_Chromatogram* chrom,
                          const ZrPrintTemplateItem_Header* header, std::string objectName)
        : ZrPrintPdfItem(owner, chrom, 0), m_headerRecord(header), m_objectName(std::move(objectName)),
          m_named(true)
    {
    }
    bool Draw() override;
    const ZrPrintTemplateItem_Header* GetHeaderRecord() const override { return m_headerRecord; }
    // The title the header shows for its chromatogram (or object).
    std::string GetTitleText() const;

private:
    const ZrPrintTemplateItem_Header* m_headerRecord;
    std::string m_objectName;
    bool m_named = false;
};

// Method section: the analysis method the owner knows for the
// chromatogram (name, column and mobile phase, sub-device sections), then
// the chromatogram's integration parameters.
class ZrPrintPdfItem_Method : public ZrPrintPdfItem {
public:
    ZrPrintPdfItem_Method(ZrPrintPdf* owner, IC_Chromatogram* chrom, int flags);
    ~ZrPrintPdfItem_Method() override;
    bool Draw() override;

private:
    // The sub-device writers of the last Draw.
    std::vector<std::unique_ptr<ZrPrintPdfHelper>> m_writers;
};

class ZrPrintPdfItem_Chrom : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
    bool Draw() override;
};

class ZrPrintPdfItem_Result : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
    bool Draw() override;
};

// The summary section prints nothing in chromatogram reports.
class ZrPrintPdfItem_Summary : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
};

class ZrPrintPdfItem_SST : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
    bool Draw() override;
};

class ZrPrintPdfItem_Calibrate : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
    bool Draw() override;
};

// The chart picture sized to a slot of flags points (picture reports).
class ZrPrintPdfItem_ChromImage : public ZrPrintPdfItem {
public:
    using ZrPrintPdfItem::ZrPrintPdfItem;
    bool Draw() override;
};

class ZrPrintPdfItem_NewPage : public ZrPrintPdfItem {
public:
    explicit ZrPrintPdfItem_NewPage(ZrPrintPdf* owner) : ZrPrintPdfItem(owner, nullptr, 0) {}
    bool Draw() override;
};

// Hands its header item to the owner when drawn (the next chromatogram's
// page header in multi-chromatogram reports).
class ZrPrintfPdfItem_NewHeader : public ZrPrintPdfItem {
public:
    ZrPrintfPdfItem_NewHeader(ZrPrintPdf* owner, ZrPrintPdfItem* header)
        : ZrPrintPdfItem(owner, nullptr, 0), m_newHeader(header)
    {
    }
    ~ZrPrintfPdfItem_NewHeader() override { delete m_newHeader; }
    bool Draw() override;

private:
    ZrPrintPdfItem* m_newHeader;
};
