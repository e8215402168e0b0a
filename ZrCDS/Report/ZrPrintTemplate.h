#pragma once
// Print templates: which sections a chromatogram report holds, what each
// section prints (a bit set per section) and how the page header and footer
// look. Texts are UTF-8.
#include "ZrDevicePlus/IC_Object.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Kind of a report section; also the index of a template's section values.
enum PrintPdfItemType : int {
    PrintPdfItemType_Header = 1,
    PrintPdfItemType_None = 2,
    PrintPdfItemType_Method = 3,
    PrintPdfItemType_Chrom = 4,
    PrintPdfItemType_Result = 5,
    PrintPdfItemType_Summary = 6,
    PrintPdfItemType_SST = 7,
    PrintPdfItemType_Calibrate = 8,
};

// Font of one company or footer line, as a Windows logical font describes it.
struct ZrPrintTemplateItem_Font {
    int Height = -12;  // negative: character height; its absolute value is the size
    int Weight = 400;
    std::uint8_t ChartSet = 134;
    std::string FaceName = "宋体";

    bool operator==(const ZrPrintTemplateItem_Font&) const = default;
};

// Page header and footer of a template.
class ZrPrintTemplateItem_Header {
public:
    static constexpr int kMaxCorpLines = 5;
    static constexpr int kMaxFooterLines = 3;

    ZrPrintTemplateItem_Header();

    // Carries everything but bPrint, bGrid, FooterMode and the footer line
    // count (those stay as the target had them).
    void CopyFrom(const ZrPrintTemplateItem_Header& other);
    bool operator==(const ZrPrintTemplateItem_Header&) const = default;

    bool bPrint = true;
    int bUseChromName = 1;  // 0 Text, 1 chromatogram name, 2 sample ID
    std::string Text;
    bool bCorp = true;
    int CorpCount = 2;
    int FooterCount = 1;
    bool bGrid = false;
    bool bTime = false;
    bool bPrintFooter = true;
    int FooterMode = 0;  // 0 page numbers, 1 the footer lines
    std::vector<std::string> CorpInfos;
    std::vector<ZrPrintTemplateItem_Font> CorpFonts;
    std::vector<std::string> FooterInfos;
    std::vector<ZrPrintTemplateItem_Font> FooterFonts;
};

class ZrPrintTemplate : public IC_Object {
public:
    ZrPrintTemplate();
    ~ZrPrintTemplate() override;

    static std::wstring GetTitle(int type);

    void CopyFrom(ZrObj* other) override;
    ZrObj* Copy() override;
    // Renames and stores the new name at once.
    void SetName(const std::wstring& name) override;
    virtual void SetValue(ZrPrintTemplate* other);
    virtual bool UpdatePrintTemplate_Sql() { return true; }

    void InitTime();
    std::string GetCreateTimeCStr() const;
    std::string GetLastModifyTimeCStr() const;
    ZrPrintTemplateItem_Header* GetHeader() { return m_header.get(); }

    int TemplateType = 0;
    std::time_t CreateTime = 0;
    std::time_t LastModifyTime = 0;

protected:
    std::unique_ptr<ZrPrintTemplateItem_Header> m_header;
};

// The template of a single-chromatogram report (the only kind in use).
class ZrPrintTempalteSingle : public ZrPrintTemplate {
public:
    // The seven default result columns (bits 3 to 9).
    static constexpr int kDefaultResultColumns = 0x3F8;
    static constexpr int kResultColumnCount = 23;

    void CopyFrom(ZrObj* other) override;
    ZrObj* Copy() override;
    void SetValue(ZrPrintTemplate* other) override;
    // Stamps the modification time and rewrites the stored rows.
    bool UpdatePrintTemplate_Sql() override;

    // The section value; for the result table without chosen columns the
    // default columns are added (and kept).
    int GetItem(int type);
    // Whether any stored value differs from other's (names and times aside).
    bool SameValues(const ZrPrintTempalteSingle& other) const;

    // (key, caption) of every column the result table can show.
    static std::vector<std::pair<std::wstring, std::wstring>> GetResultColumns();
    // The columns whose bit 3 + i is set in result, in list order.
    static std::vector<std::pair<std::wstring, std::wstring>> GetCheckedResultColumns(int result);
    // The caption of a result column key (the key itself when unknown) and
    // its unit caption for a signal unit ("" for unitless columns).
    static std::wstring GetColumnCaption(const std::wstring& key);
    static std::wstring GetColumnUnit(const std::wstring& key, const std::wstring& signalUnit);

    int Method = 15;
    int Chrom = 7;
    int Result = 1;
    int Summary = 1;
    int SST = 1;
    int Calibrate = 1;
    std::vector<PrintPdfItemType> ItemOrder{PrintPdfItemType_Method, PrintPdfItemType_Chrom,
                                            PrintPdfItemType_Result, PrintPdfItemType_SST,
                                            PrintPdfItemType_Calibrate};
};
