// Print templates: the model's rules, the manager, and the round trip
// through their tables.
#include "testing/TestDatabase.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks print templates on three levels: the model's value rules and copy methods, the store that
// writes a template with its header and line rows, and the manager that keeps the list in memory.
// Custom builds a template far from the defaults, LoadAll reads the stored ones back as new
// objects, Find picks one by GUID, and ExpectSame compares it with the object that was written.
// The store tests need a live TestDatabase before the first call to Store, and the manager test
// also reloads the shared manager so that it starts from that database. Failure cases use a
// 5000-character line that its column refuses, then check that no partial write remains.
ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

// The store fills a list of raw pointers that the caller must free, so they go straight into
// unique_ptr. EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns
// a value.
std::vector<std::unique_ptr<ZrPrintTemplate>> LoadAll()
{
    std::vector<ZrPrintTemplate*> raw;
    EXPECT_TRUE(Store().GetPrintTemplates(raw));
    std::vector<std::unique_ptr<ZrPrintTemplate>> owned;
    for (ZrPrintTemplate* t : raw)
        owned.emplace_back(t);
    return owned;
}

// The returned pointer stays owned by the list and is valid as long as the list is. It is null for
// an unknown GUID.
ZrPrintTempalteSingle* Find(std::vector<std::unique_ptr<ZrPrintTemplate>>& list,
                            const std::string& guid)
{
    for (auto& t : list)
        if (t->m_guid == guid)
            return dynamic_cast<ZrPrintTempalteSingle*>(t.get());
    return nullptr;
}

// A template that differs from the defaults in every stored field.
std::unique_ptr<ZrPrintTempalteSingle> Custom()
{
    auto t = std::make_unique<ZrPrintTempalteSingle>();
    // Quotes, a backslash, a percent sign and a four-byte UTF-8 character: text that comes back
    // changed if it is badly quoted or stored in a narrower character set.
    t->m_name = "模板 'a\"b\\c 100% 🧪";
    t->Method = 0x3F;
    t->Chrom = 0x1FF;
    // Gives 0x1D. Bit 0 comes with the column bits 0x18, so reading the value does not fill in the
    // default columns.
    t->Result = 0x5 | 0x18;
    t->Summary = 0;
    t->SST = 0;
    t->Calibrate = 3;
    t->InitTime();
    ZrPrintTemplateItem_Header* h = t->GetHeader();
    h->bPrint = false;
    h->bUseChromName = 2;
    h->Text = "标题 \\ ' %";
    h->bCorp = true;
    h->bGrid = true;
    h->bTime = true;
    h->bPrintFooter = true;
    h->FooterMode = 1;
    h->CorpCount = 3;
    // Five entries with CorpCount 3: the two empty ones lie beyond the count and get no row.
    h->CorpInfos = {"公司", "web", "第三行", "", ""};
    h->CorpFonts[1] = {-16, 700, 0, "Noto Sans"};
    h->FooterCount = 2;
    // The third text lies beyond FooterCount 2, so it must not come back from the store until the
    // count is raised.
    h->FooterInfos = {"页脚一", "页脚二", "unused"};
    h->FooterFonts[1] = {-9, 600, 134, "宋体"};
    return t;
}

// The GUID is not compared, since callers find the loaded object by it.
void ExpectSame(const ZrPrintTempalteSingle& got, const ZrPrintTempalteSingle& want)
{
    EXPECT_EQ(got.m_name, want.m_name);
    EXPECT_EQ(got.CreateTime, want.CreateTime);
    EXPECT_EQ(got.LastModifyTime, want.LastModifyTime);
    EXPECT_EQ(got.Method, want.Method);
    EXPECT_EQ(got.Chrom, want.Chrom);
    EXPECT_EQ(got.Result, want.Result);
    EXPECT_EQ(got.Summary, want.Summary);
    EXPECT_EQ(got.SST, want.SST);
    EXPECT_EQ(got.Calibrate, want.Calibrate);
    const ZrPrintTemplateItem_Header& g = *const_cast<ZrPrintTempalteSingle&>(got).GetHeader();
    // A copy, unlike g, because the trimming below must not alter the caller's template.
    ZrPrintTemplateItem_Header w = *const_cast<ZrPrintTempalteSingle&>(want).GetHeader();
    // Only the lines in use are stored.
    w.CorpInfos.resize(w.CorpCount);
    w.CorpFonts.resize(w.CorpCount);
    // Footer lines keep their three places after loading, so unused ones are emptied, not cut off
    // as the company lines are. With FooterCount 2, entry 2 turns from "unused" into an empty
    // text.
    for (size_t i = w.FooterCount; i < w.FooterInfos.size(); ++i) {
        w.FooterInfos[i].clear();
        w.FooterFonts[i] = {};
    }
    EXPECT_TRUE(g == w);
    EXPECT_EQ(g.CorpCount, w.CorpCount);
    EXPECT_EQ(g.FooterCount, w.FooterCount);
    // The comparison of the whole header only says that something differs; these single checks
    // name the field.
    EXPECT_EQ(g.CorpInfos, w.CorpInfos);
    EXPECT_EQ(g.FooterInfos, w.FooterInfos);
    EXPECT_EQ(g.Text, w.Text);
}

}  // namespace

TEST(PrintTemplateModel, SectionValuesTitlesAndColumns)
{
    ZrPrintTempalteSingle t;
    struct Case { int result; int item; };
    // A result section switched on without a column gets the default ones: 1 becomes 1 | 0x3F8 =
    // 0x3F9. 0x11 already has a column bit, and 0 and 0x6 lack bit 0, so these stay as they are.
    for (Case c : {Case{1, 0x3F9}, Case{0x11, 0x11}, Case{0, 0}, Case{0x6, 0x6}}) {
        t.Result = c.result;
        EXPECT_EQ(t.GetItem(PrintPdfItemType_Result), c.item) << c.result;
        // GetItem also writes the completed value back into Result, so reading a section can
        // change the template.
        EXPECT_EQ(t.Result, c.item);
    }
    for (int type : {1, 2, 9, 0})
        EXPECT_EQ(t.GetItem(type), 0) << type;
    // The values of a new template, which other tests rely on as the unedited state.
    EXPECT_EQ(t.GetItem(PrintPdfItemType_Method), 15);
    EXPECT_EQ(t.GetItem(PrintPdfItemType_Chrom), 7);
    for (int type : {0, 2, 9})
        EXPECT_EQ(ZrPrintTemplate::GetTitle(type), L"") << type;
    EXPECT_EQ(ZrPrintTemplate::GetTitle(5), L"结果表");
    EXPECT_EQ(ZrPrintTemplate::GetTitle(7), L"SST");

    std::vector<std::wstring> keys;
    // 0x3F8 has bits 3 to 9 set, which gives seven columns in table order.
    for (const auto& [key, caption] : ZrPrintTempalteSingle::GetCheckedResultColumns(0x3F8))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"name", L"retentiontime", L"cententul", L"area",
                                                L"height", L"degreeofseq", L"Tf"}));
    // Bits 26 to 30 belong to no column and are passed over without an entry.
    EXPECT_TRUE(ZrPrintTempalteSingle::GetCheckedResultColumns(0x7C000000).empty());
    EXPECT_EQ(ZrPrintTempalteSingle::GetResultColumns().size(), 23u);
    EXPECT_EQ(ZrPrintTempalteSingle::GetResultColumns()[22].second, L"理论塔板数");
}

TEST(PrintTemplateModel, CopyFromCarriesValuesAndKeepsFourHeaderFields)
{
    auto src = Custom();
    ZrPrintTempalteSingle dst;
    // CopyFrom takes over the identity too: both objects then carry the same GUID.
    dst.CopyFrom(src.get());
    EXPECT_EQ(dst.m_guid, src->m_guid);
    EXPECT_EQ(dst.Chrom, src->Chrom);
    EXPECT_EQ(dst.GetHeader()->Text, src->GetHeader()->Text);
    EXPECT_EQ(dst.GetHeader()->CorpCount, 3);
    EXPECT_TRUE(dst.GetHeader()->bPrint);     // kept
    EXPECT_EQ(dst.GetHeader()->FooterMode, 0);  // kept
    ZrPrintTempalteSingle other;
    // SetValue carries the settings but leaves the target its own GUID and creation time, here
    // still 0.
    other.SetValue(src.get());
    EXPECT_NE(other.m_guid, src->m_guid);
    EXPECT_EQ(other.CreateTime, 0);
    EXPECT_EQ(other.Method, src->Method);
    // Copy returns a new object with default values, not a duplicate: Method is 15 although the
    // source has 0x3F. The caller owns it.
    std::unique_ptr<ZrObj> fresh(src->Copy());
    EXPECT_EQ(dynamic_cast<ZrPrintTempalteSingle*>(fresh.get())->Method, 15);
}

TEST(PrintTemplateStore, RoundTripAndRewrite)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    auto t = Custom();
    ASSERT_TRUE(Store().AddPrintTemplate(t.get()));
    // Company lines are rows of Type 0 and footer lines rows of Type 1, as many as the counts say
    // and not as many as the lists hold.
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplatecorpinfo where Type = 0"), "3");
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplatecorpinfo where Type = 1"), "2");
    {
        auto loaded = LoadAll();
        ASSERT_EQ(loaded.size(), 1u);
        ExpectSame(*Find(loaded, t->m_guid), *t);
    }
    // A rewrite with fewer lines replaces the line rows.
    t->GetHeader()->CorpCount = 1;
    // Brings the third footer text into use, so it now has to be stored. The rows go from 3 + 2 to
    // 1 + 3, which covers a shrinking and a growing list in one rewrite.
    t->GetHeader()->FooterCount = 3;
    t->Result = 0x3F9;
    t->LastModifyTime += 60;
    ASSERT_TRUE(Store().UpdatePrintTemplate(t.get()));
    auto loaded = LoadAll();
    ASSERT_EQ(loaded.size(), 1u);
    ExpectSame(*Find(loaded, t->m_guid), *t);
    // Renames by GUID alone, without a template object; t itself keeps its old name.
    ASSERT_TRUE(Store().UpdatePrintTemplateName(t->m_guid, "新名字"));
    EXPECT_EQ(db.Value("select Name from tb_printtemplate"), "新名字");
}

TEST(PrintTemplateStore, FailedRewriteLeavesTheStoredTemplate)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    auto t = Custom();
    ASSERT_TRUE(Store().AddPrintTemplate(t.get()));
    ZrPrintTempalteSingle before;
    before.CopyFrom(t.get());
    // The third company line is too long for its column: the rewrite fails
    // after the template and header rows were changed and the lines deleted.
    t->Method = 1;
    t->GetHeader()->CorpInfos[2] = std::string(5000, 'x');
    EXPECT_FALSE(Store().UpdatePrintTemplate(t.get()));
    auto loaded = LoadAll();
    ASSERT_EQ(loaded.size(), 1u);
    // The object in memory already has Method 1, while the row still has 0x3F: the failed rewrite
    // is undone as a whole.
    EXPECT_EQ(Find(loaded, t->m_guid)->Method, 0x3F);
    // The 3 company and 2 footer rows of the first insert, back after the rewrite had deleted
    // them.
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplatecorpinfo"), "5");
    // Nor does a failed insert leave a part of a template behind.
    auto other = Custom();
    // Entry 1 lies within FooterCount 2, so it really is written and refused; a long text beyond
    // the count would not be stored at all.
    other->GetHeader()->FooterInfos[1] = std::string(5000, 'y');
    EXPECT_FALSE(Store().AddPrintTemplate(other.get()));
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplate"), "1");
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplateheader"), "1");
}

TEST(PrintTemplateStore, FooterRowsDecideTheFooterCount)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrPrintTempalteSingle none, many;
    none.GetHeader()->FooterCount = 0;  // stores no footer row
    ASSERT_TRUE(Store().AddPrintTemplate(&none));
    ASSERT_TRUE(Store().AddPrintTemplate(&many));
    // Adds rows 1 to 4 to the one footer row that a new template stores, past the three lines the
    // model has room for.
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(ZrDBPool_MySql::GetInstance().Do(
            "insert into tb_printtemplatecorpinfo (TemplateGuid, CorpInfo, FaceName, Height, "
            "Weight, ChartSet, `index`, Type) values (?, ?, NULL, NULL, NULL, NULL, ?, 1)",
            {many.m_guid, "f" + std::to_string(i), i}));
    auto loaded = LoadAll();
    ZrPrintTempalteSingle* n = Find(loaded, none.m_guid);
    ZrPrintTempalteSingle* m = Find(loaded, many.m_guid);
    ASSERT_TRUE(n != nullptr && m != nullptr);
    // Without any footer row the loaded count is 1 and not the 0 that was saved, so a count of 0
    // does not survive the round trip.
    EXPECT_EQ(n->GetHeader()->FooterCount, 1);
    EXPECT_EQ(n->GetHeader()->FooterInfos, (std::vector<std::string>{"", "", ""}));
    // Five stored rows: three lines exist, the count stays within them.
    EXPECT_EQ(m->GetHeader()->FooterCount, 3);
    // Rows are placed by their index: 0 is the template's own empty line, f1 and f2 fill the rest,
    // and f3 and f4 are dropped.
    EXPECT_EQ(m->GetHeader()->FooterInfos, (std::vector<std::string>{"", "f1", "f2"}));
    // NULL font columns load as an empty face name and a height of 0.
    EXPECT_EQ(m->GetHeader()->FooterFonts[1].FaceName, "");
    EXPECT_EQ(m->GetHeader()->FooterFonts[1].Height, 0);
}

TEST(PrintTemplateMgr, LooksUpNamesAndDeletes)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    // The manager outlives a single test, so it is loaded again from this empty database first.
    mgr.Reload();
    // An empty or unknown GUID gives the default template, so callers get an object to work with
    // in both cases.
    EXPECT_EQ(mgr.GetPrintTemplate("")->m_name, "default");
    EXPECT_EQ(mgr.GetPrintTemplate("no such")->m_name, "default");
    auto* a = new ZrPrintTempalteSingle();
    a->m_name = "Alpha";
    auto* b = new ZrPrintTempalteSingle();
    b->m_name = "Beta";
    ASSERT_TRUE(mgr.AddPrintTemplate(a));
    ASSERT_TRUE(mgr.AddPrintTemplate(b));
    EXPECT_EQ(mgr.GetPrintTemplate(a->m_guid), a);
    // The template with the given GUID is left out of the search, so it may keep its own name in
    // another case. "beta" does clash with "Beta", since case is ignored.
    EXPECT_FALSE(mgr.IsPrintTemplateNameExist(a->m_guid, L"ALPHA"));
    EXPECT_TRUE(mgr.IsPrintTemplateNameExist(a->m_guid, L"beta"));
    EXPECT_FALSE(mgr.IsPrintTemplateNameExist(a->m_guid, L"gamma"));

    // Deleting removes the list entry and the row but leaves the object alive, so it needs an
    // owner; its name is still read below.
    std::unique_ptr<ZrPrintTemplate> gone(a);
    ASSERT_TRUE(mgr.DelPrintTemplate(a));
    EXPECT_EQ(mgr.GetPrintTemplates().size(), 1u);
    EXPECT_EQ(gone->m_name, "Alpha");
    // Loading again proves that the row is gone too, not just the list entry.
    mgr.Reload();
    ASSERT_EQ(mgr.GetPrintTemplates().size(), 1u);
    EXPECT_EQ(mgr.GetPrintTemplates()[0]->m_name, "Beta");

    // A template the store refuses is not listed as if it were saved: it
    // stays the caller's, and a fresh load agrees with the list.
    auto refused = Custom();
    refused->GetHeader()->FooterInfos[1] = std::string(5000, 'y');
    EXPECT_FALSE(mgr.AddPrintTemplate(refused.get()));
    EXPECT_EQ(mgr.GetPrintTemplates().size(), 1u);
    // The refused GUID must not be found either, or callers would work with a template that has no
    // row.
    EXPECT_EQ(mgr.GetPrintTemplate(refused->m_guid)->m_name, "default");
    mgr.Reload();
    EXPECT_EQ(mgr.GetPrintTemplates().size(), 1u);
}
