// Print templates: the template row, its header row and its company and
// footer line rows. Insert and rewrite run in one transaction on a held
// connection, so a failure half-way leaves the stored template as it was.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// Keeps print templates in three tables linked by the template guid: tb_printtemplate,
// tb_printtemplateheader and tb_printtemplatecorpinfo. AddPrintTemplate and UpdatePrintTemplate
// write the template row, the header row and then the lines through InsertLines, and commit last.
// GetPrintTemplates reads the first two tables with one join and fetches the lines with a further
// query per template, sorting them into company and footer lines by Type. Deleting and renaming
// are single statements run directly on the pool, with Logged recording the outcome.
const char* const kTemplateModule = "ZrDBTool";

ZrDBPool_MySql& Pool()
{
    return ZrDBPool_MySql::GetInstance();
}

// Returns ok unchanged, so a caller can run, log and return in one expression. The logged SQL
// shows placeholders, not the bound values.
bool Logged(bool ok, const std::string& sql, const char* okText, const char* failedText)
{
    if (ok)
        ZRLOG(ZrDBTool, kTemplateModule, INFO) << okText << sql;
    else
        ZRLOG(ZrDBTool, kTemplateModule, WARNING) << failedText << sql;
    return ok;
}

// Reads the text as local time and returns 0 when it does not fit the format. The whole text has
// to match: a fraction such as .000 after the seconds leaves end on the dot and also gives 0.
std::time_t ParseTime(const std::string& text)
{
    // Zeroed because strptime sets only the fields named in the format, while mktime reads others
    // too.
    std::tm t{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &t);
    if (end == nullptr || *end != '\0') {
        ZRLOG(ZrDBTool, kTemplateModule, WARNING) << "unreadable template time \"" << text << "\"";
        return 0;
    }
    // Lets mktime work out whether daylight saving applies; the zero from the initialisation would
    // declare standard time and shift summer times by an hour.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The backticks are needed because index is a reserved word in MySQL. The column order must match
// the values bound in InsertLines.
const char* const kInsertLine =
    "insert into tb_printtemplatecorpinfo (TemplateGuid, CorpInfo, FaceName, Height, Weight, "
    "ChartSet, `index`, Type) values (?, ?, ?, ?, ?, ?, ?, ?)";

// Writes the company and footer lines inside the caller's transaction and leaves the commit to the
// caller. It only adds rows, so a rewrite has to delete the old ones first.
bool InsertLines(ZrDBTransaction& tx, ZrPrintTemplate* t)
{
    ZrPrintTemplateItem_Header* h = t->GetHeader();
    struct Kind {
        int count;
        const std::vector<std::string>& lines;
        const std::vector<ZrPrintTemplateItem_Font>& fonts;
        int type;
    };
    // The last value is the stored Type: 0 for company lines, 1 for footer lines.
    // GetPrintTemplates splits the rows on the same values.
    const Kind kinds[] = {{h->CorpCount, h->CorpInfos, h->CorpFonts, 0},
                          {h->FooterCount, h->FooterInfos, h->FooterFonts, 1}};
    for (const Kind& k : kinds) {
        // The smallest of the three sizes keeps both lists in bounds: a count of 3 with 2 texts
        // and 3 fonts writes 2 rows. A negative count writes none.
        const int n = std::min({k.count, int(k.lines.size()), int(k.fonts.size())});
        for (int i = 0; i < n; ++i) {
            const ZrPrintTemplateItem_Font& f = k.fonts[i];
            // The position i starts again at 0 for each kind, so a company line and a footer line
            // may share an index; ordering by it still keeps the sequence within each kind.
            if (!tx.Do(kInsertLine,
                       {t->m_guid, k.lines[i], f.FaceName, f.Height, f.Weight, int(f.ChartSet), i,
                        k.type},
                       "插入tb_printtemplatecorpinfo成功", "插入tb_printtemplatecorpinfo失败"))
                return false;
        }
    }
    return true;
}

}  // namespace

bool ZrDBTool::GetPrintTemplates(std::vector<ZrPrintTemplate*>& templates)
{
    std::vector<ZrQueryResult> rows;
    // Being an inner join, this returns only templates that have a header row. Columns of both
    // tables arrive in one row and are read by name below.
    if (!Pool().Query("select * from tb_printtemplate p inner join tb_printtemplateheader h "
                      "on p.Guid = h.TemplateGuid",
                      {}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        // Each row becomes this type, whatever its stored TemplateType. The caller receives the
        // raw pointers.
        auto* t = new ZrPrintTempalteSingle();
        t->m_name = row.GetValue("Name");
        t->m_guid = row.GetValue("Guid");
        t->Method = row.GetValue_Int("Method");
        t->Chrom = row.GetValue_Int("Chrom");
        t->Result = row.GetValue_Int("Result");
        t->Summary = row.GetValue_Int("Summary");
        t->SST = row.GetValue_Int("SST");
        t->Calibrate = row.GetValue_Int("Calibrate");
        t->CreateTime = ParseTime(row.GetValue("CreateTime"));
        t->LastModifyTime = ParseTime(row.GetValue("LastModifyTime"));

        ZrPrintTemplateItem_Header* h = t->GetHeader();
        // The stored company lines are appended further down, so entries the header already holds
        // would otherwise come before them.
        h->CorpInfos.clear();
        h->CorpFonts.clear();
        h->bPrint = row.GetValue_Int("bPrint") != 0;
        h->bUseChromName = row.GetValue_Int("bUseChromName");
        h->Text = row.GetValue("Text");
        h->bCorp = row.GetValue_Int("bCorp") != 0;
        h->bGrid = row.GetValue_Int("bGrid") != 0;
        h->bTime = row.GetValue_Int("bTime") != 0;
        h->bPrintFooter = row.GetValue_Int("bPrintFooter") != 0;
        h->FooterMode = row.GetValue_Int("FooterMode");

        std::vector<ZrQueryResult> lines;
        // A failed line query is logged but does not end the load; the template still reaches the
        // caller.
        if (!Pool().Query("select c.* from tb_printtemplatecorpinfo c inner join tb_printtemplate p "
                          "on p.Guid = c.TemplateGuid where p.Guid = ? order by c.`index`",
                          {t->m_guid}, lines))
            ZRLOG(ZrDBTool, kTemplateModule, WARNING) << "lines of print template " << t->m_guid
                                              << " unreadable";
        // Footer lines are gathered here first because the header's footer slots are filled by
        // position, and the number to keep is known only after all rows are sorted.
        std::vector<std::string> footers;
        std::vector<ZrPrintTemplateItem_Font> footerFonts;
        for (const ZrQueryResult& line : lines) {
            ZrPrintTemplateItem_Font f;
            f.FaceName = line.GetValue("FaceName");
            f.Height = line.GetValue_Int("Height");
            f.Weight = line.GetValue_Int("Weight");
            f.ChartSet = static_cast<std::uint8_t>(line.GetValue_Int("ChartSet"));
            // Any Type other than 0 counts as a footer line.
            if (line.GetValue_Int("Type") == 0) {
                h->CorpInfos.push_back(line.GetValue("CorpInfo"));
                h->CorpFonts.push_back(f);
            } else {
                footers.push_back(line.GetValue("CorpInfo"));
                footerFonts.push_back(f);
            }
        }
        // Only three footer lines exist: further stored rows are dropped and
        // the count never exceeds what the lists hold.
        const int kept = std::min<int>(footers.size(), ZrPrintTemplateItem_Header::kMaxFooterLines);
        if (footers.size() > size_t(kept))
            ZRLOG(ZrDBTool, kTemplateModule, WARNING) << "print template " << t->m_guid << " has "
                                              << footers.size() << " footer lines, kept "
                                              << kept;
        // Assigns into existing slots, so FooterInfos and FooterFonts must already hold at least
        // kept entries. Slots past kept retain what they had.
        for (int i = 0; i < kept; ++i) {
            h->FooterInfos[i] = footers[i];
            h->FooterFonts[i] = footerFonts[i];
        }
        // Without stored footer lines the count becomes 1, not 0, so the first slot, untouched by
        // the loop above, counts as a line. With two stored lines it is 2.
        h->FooterCount = kept == 0 ? 1 : kept;
        h->CorpCount = int(h->CorpInfos.size());
        templates.push_back(t);
    }
    return true;
}

bool ZrDBTool::AddPrintTemplate(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return false;
    // The section flags exist on ZrPrintTempalteSingle; a template of another type is stored with
    // that class's default values. The defaults object has to stay in scope because v may refer to
    // it.
    auto* s = dynamic_cast<ZrPrintTempalteSingle*>(t);
    const ZrPrintTempalteSingle defaults;
    const ZrPrintTempalteSingle& v = s != nullptr ? *s : defaults;
    ZrPrintTemplateItem_Header* h = t->GetHeader();
    ZrDBTransaction tx(Pool());
    // Without a connection no statement can run, so this is logged and ends the call before
    // anything is written.
    if (!tx.Ok()) {
        ZRLOG(ZrDBTool, kTemplateModule, WARNING) << "插入tb_printtemplate失败: no connection";
        return false;
    }
    if (!tx.Do("insert into tb_printtemplate (Guid, Name, TemplateType, Method, Chrom, Result, "
               "Summary, SST, Calibrate, CreateTime, LastModifyTime) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {t->m_guid, t->m_name, t->TemplateType, v.Method, v.Chrom, v.Result, v.Summary,
                v.SST, v.Calibrate, t->GetCreateTimeCStr(), t->GetLastModifyTimeCStr()},
               "插入tb_printtemplate成功", "插入tb_printtemplate失败"))
        return false;
    if (!tx.Do("insert into tb_printtemplateheader (TemplateGuid, bPrint, bUseChromName, Text, "
               "bCorp, bGrid, bPrintFooter, FooterMode, Reserved, bTime) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {t->m_guid, h->bPrint, h->bUseChromName, h->Text, h->bCorp, h->bGrid,
                h->bPrintFooter, h->FooterMode, std::string(), h->bTime},
               "插入tb_printtemplateheader成功", "插入tb_printtemplateheader失败"))
        return false;
    // Commit is reached only when every line was inserted; each earlier return skips it.
    return InsertLines(tx, t) && tx.Commit();
}

bool ZrDBTool::UpdatePrintTemplate(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return false;
    auto* s = dynamic_cast<ZrPrintTempalteSingle*>(t);
    const ZrPrintTempalteSingle defaults;
    const ZrPrintTempalteSingle& v = s != nullptr ? *s : defaults;
    ZrPrintTemplateItem_Header* h = t->GetHeader();
    ZrDBTransaction tx(Pool());
    if (!tx.Ok()) {
        ZRLOG(ZrDBTool, kTemplateModule, WARNING) << "更新tb_printtemplate失败: no connection";
        return false;
    }
    // The guid finds the row and is itself never rewritten, since the header and line rows refer
    // to it.
    if (!tx.Do("update tb_printtemplate set Name = ?, TemplateType = ?, Method = ?, Chrom = ?, "
               "Result = ?, Summary = ?, SST = ?, Calibrate = ?, CreateTime = ?, "
               "LastModifyTime = ? where Guid = ?",
               {t->m_name, t->TemplateType, v.Method, v.Chrom, v.Result, v.Summary, v.SST,
                v.Calibrate, t->GetCreateTimeCStr(), t->GetLastModifyTimeCStr(), t->m_guid},
               "更新tb_printtemplate成功", "更新tb_printtemplate失败"))
        return false;
    if (!tx.Do("update tb_printtemplateheader set bPrint = ?, bUseChromName = ?, Text = ?, "
               "bCorp = ?, bGrid = ?, bPrintFooter = ?, FooterMode = ?, bTime = ? "
               "where TemplateGuid = ?",
               {h->bPrint, h->bUseChromName, h->Text, h->bCorp, h->bGrid, h->bPrintFooter,
                h->FooterMode, h->bTime, t->m_guid},
               "更新tb_printtemplateheader成功", "更新tb_printtemplateheader失败"))
        return false;
    // Lines are replaced as a whole instead of matched one by one, so going from three lines to
    // one leaves no old rows behind. The delete shares the transaction with the inserts, so the
    // old lines are lost only if the new ones are stored.
    if (!tx.Do("delete from tb_printtemplatecorpinfo where TemplateGuid = ?", {t->m_guid},
               "删除tb_printtemplatecorpinfo成功", "删除tb_printtemplatecorpinfo失败"))
        return false;
    return InsertLines(tx, t) && tx.Commit();
}

bool ZrDBTool::DelPrintTemplate(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return false;
    const std::string sql = "delete from tb_printtemplate where Guid = ?";
    return Logged(Pool().Do(sql, {t->m_guid}), sql, "删除打印模板成功", "删除打印模板失败");
}

bool ZrDBTool::UpdatePrintTemplateName(const std::string& guid, const std::string& name)
{
    // Changes the name alone; LastModifyTime keeps its stored value. The values are bound as name,
    // then guid, the reverse of the parameter list.
    const std::string sql = "update tb_printtemplate set Name = ? where Guid = ?";
    return Logged(Pool().Do(sql, {name, guid}), sql, "更新打印模板名字成功",
                  "更新打印模板名字失败");
}
