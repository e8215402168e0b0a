/*
 * Holds the settings of a report template: the page header and footer record, one flag word per
 * section, and the titles and result columns these flags refer to. CopyFrom takes over another
 * template with its times, while SetValue takes only the settings; the derived class runs the base
 * version first and then adds its section flags. Changes stay in memory until SetName or
 * UpdatePrintTemplate_Sql passes them to ZrDBTool.
 */
#include "ZrCDS/Report/ZrPrintTemplate.h"

#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/IC_Tool.h"

#include <map>

namespace {

// Formats in the local time zone. The text has 19 characters for a four-digit year, so it fits the
// buffer; a time of 0 prints as the epoch, not as blank.
std::string TimeText(std::time_t time)
{
    std::tm t{};
    localtime_r(&time, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

}  // namespace

ZrPrintTemplateItem_Header::ZrPrintTemplateItem_Header()
    : CorpInfos{"OrvelLab", "www.orvel-lab.example", "", "", ""},
      CorpFonts(kMaxCorpLines),
      FooterInfos(kMaxFooterLines),
      FooterFonts(kMaxFooterLines)
{
}

void ZrPrintTemplateItem_Header::CopyFrom(const ZrPrintTemplateItem_Header& other)
{
    bUseChromName = other.bUseChromName;
    Text = other.Text;
    bCorp = other.bCorp;
    bTime = other.bTime;
    CorpCount = other.CorpCount;
    CorpInfos = other.CorpInfos;
    CorpFonts = other.CorpFonts;
    bPrintFooter = other.bPrintFooter;
    FooterInfos = other.FooterInfos;
    FooterFonts = other.FooterFonts;
}

// The header record is made here and held for the template's lifetime, so the copy methods use
// m_header without a null test.
ZrPrintTemplate::ZrPrintTemplate() : m_header(std::make_unique<ZrPrintTemplateItem_Header>())
{
    m_objType = IC_OBJ_PRINT_TEMPLATE;
}

ZrPrintTemplate::~ZrPrintTemplate() = default;

// Unknown types give an empty title, the same as PrintPdfItemType_None.
std::wstring ZrPrintTemplate::GetTitle(int type)
{
    static const std::map<int, std::wstring> titles{
        {PrintPdfItemType_Header, L"页眉"}, {PrintPdfItemType_None, L""},
        {PrintPdfItemType_Method, L"方法"}, {PrintPdfItemType_Chrom, L"谱图"},
        {PrintPdfItemType_Result, L"结果表"}, {PrintPdfItemType_Summary, L"汇总表"},
        {PrintPdfItemType_SST, L"SST"}, {PrintPdfItemType_Calibrate, L"校准"}};
    auto it = titles.find(type);
    return it == titles.end() ? std::wstring() : it->second;
}

void ZrPrintTemplate::CopyFrom(ZrObj* other)
{
    // The cast turns both null and objects of another type into null, so these are ignored and the
    // template stays as it was.
    auto* t = dynamic_cast<ZrPrintTemplate*>(other);
    if (t == nullptr || t == this)
        return;
    IC_Object::CopyFrom(other);
    TemplateType = t->TemplateType;
    CreateTime = t->CreateTime;
    LastModifyTime = t->LastModifyTime;
    m_header->CopyFrom(*t->m_header);
}

// Returns a new template with default values, not those of this one; they have to be brought over
// with CopyFrom.
ZrObj* ZrPrintTemplate::Copy()
{
    return new ZrPrintTemplate();
}

void ZrPrintTemplate::SetName(const std::wstring& name)
{
    // The base call has to come first, since the update below reads m_name.
    IC_Object::SetName(name);
    ZrDBTool::GetInstance().UpdatePrintTemplateName(m_guid, m_name);
}

// Leaves CreateTime and LastModifyTime alone, so a template that takes over settings keeps its own
// times.
void ZrPrintTemplate::SetValue(ZrPrintTemplate* other)
{
    if (other == nullptr || other == this)
        return;
    TemplateType = other->TemplateType;
    m_header->CopyFrom(*other->m_header);
}

void ZrPrintTemplate::InitTime()
{
    CreateTime = LastModifyTime = std::time(nullptr);
}

std::string ZrPrintTemplate::GetCreateTimeCStr() const
{
    return TimeText(CreateTime);
}

std::string ZrPrintTemplate::GetLastModifyTimeCStr() const
{
    return TimeText(LastModifyTime);
}

void ZrPrintTempalteSingle::CopyFrom(ZrObj* other)
{
    ZrPrintTemplate::CopyFrom(other);
    // The base method's early return does not end this one, so the null and self tests are
    // repeated. A source that is a plain ZrPrintTemplate passes on only the base part.
    if (auto* t = dynamic_cast<ZrPrintTempalteSingle*>(other); t != nullptr && t != this) {
        Method = t->Method;
        Chrom = t->Chrom;
        Result = t->Result;
        Summary = t->Summary;
        SST = t->SST;
        Calibrate = t->Calibrate;
        ItemOrder = t->ItemOrder;
    }
}

ZrObj* ZrPrintTempalteSingle::Copy()
{
    return new ZrPrintTempalteSingle();
}

void ZrPrintTempalteSingle::SetValue(ZrPrintTemplate* other)
{
    ZrPrintTemplate::SetValue(other);
    if (auto* t = dynamic_cast<ZrPrintTempalteSingle*>(other); t != nullptr && t != this) {
        Method = t->Method;
        Chrom = t->Chrom;
        Result = t->Result;
        Summary = t->Summary;
        SST = t->SST;
        Calibrate = t->Calibrate;
        ItemOrder = t->ItemOrder;
    }
}

bool ZrPrintTempalteSingle::UpdatePrintTemplate_Sql()
{
    // Stamped before the call so that the object handed to the database already carries the new
    // time.
    LastModifyTime = std::time(nullptr);
    return ZrDBTool::GetInstance().UpdatePrintTemplate(this);
}

int ZrPrintTempalteSingle::GetItem(int type)
{
    switch (type) {
    case PrintPdfItemType_Method:
        return Method;
    case PrintPdfItemType_Chrom:
        return Chrom;
    case PrintPdfItemType_Result:
        // Bit 0 turns the result table on and the mask covers the column bits 3 to 26. A table
        // with no column chosen gets the defaults: 1 is filled up, while 9 (name column) and 0
        // stay as they are. The defaults are stored in Result itself, so later copies and
        // SameValues see them.
        if ((Result & 1) != 0 && (Result & 0x7FFFFF8) == 0)
            Result |= kDefaultResultColumns;
        return Result;
    case PrintPdfItemType_Summary:
        return Summary;
    case PrintPdfItemType_SST:
        return SST;
    case PrintPdfItemType_Calibrate:
        return Calibrate;
    default:
        return 0;
    }
}

// The two times are not compared, so saving again without edits does not make templates differ.
bool ZrPrintTempalteSingle::SameValues(const ZrPrintTempalteSingle& other) const
{
    return m_name == other.m_name && TemplateType == other.TemplateType &&
           Method == other.Method && Chrom == other.Chrom && Result == other.Result &&
           Summary == other.Summary && SST == other.SST && Calibrate == other.Calibrate &&
           *m_header == *other.m_header;
}

std::vector<std::pair<std::wstring, std::wstring>> ZrPrintTempalteSingle::GetResultColumns()
{
    static const std::vector<std::pair<std::wstring, std::wstring>> columns = [] {
        // The position of a key fixes its bit in the result flags, so reordering or inserting keys
        // would change what existing flag words select. The list must fill kResultColumnCount, as
        // a missing entry would leave a null key.
        static const wchar_t* const keys[kResultColumnCount] = {
            L"name",       L"retentiontime", L"cententul",     L"area",       L"height",
            L"degreeofseq", L"Tf",           L"centent",       L"massicmix",  L"dilute",
            L"peaktype",   L"responsebase",  L"halfwidth",     L"starttime",  L"endtime",
            L"startvalue", L"endvalue",      L"topvalue",      L"responsefactor",
            L"correctfactor", L"istdvol",    L"As",            L"coleffic"};
        std::vector<std::pair<std::wstring, std::wstring>> list;
        for (const wchar_t* key : keys)
            list.emplace_back(key, GetColumnCaption(key));
        return list;
    }();
    return columns;
}

std::vector<std::pair<std::wstring, std::wstring>>
ZrPrintTempalteSingle::GetCheckedResultColumns(int result)
{
    std::vector<std::pair<std::wstring, std::wstring>> checked;
    const auto all = GetResultColumns();
    for (size_t i = 0; i < all.size(); ++i) {
        // Column i sits at bit 3 + i. For 0x49, bits 3 and 6 give columns 0 and 3, name and area;
        // bit 0 is no column.
        if ((result >> (3 + i)) & 1)
            checked.push_back(all[i]);
    }
    return checked;
}

// A key without an entry in the name map is shown as its own caption.
std::wstring ZrPrintTempalteSingle::GetColumnCaption(const std::wstring& key)
{
    const auto& names = IC_Tool::GetMapColName();
    auto it = names.find(key);
    return it == names.end() ? key : it->second;
}

std::wstring ZrPrintTempalteSingle::GetColumnUnit(const std::wstring& key,
                                                  const std::wstring& signalUnit)
{
    return IC_Tool::GetUnit(key, signalUnit);
}
