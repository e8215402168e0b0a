// The operation-record queries of the audit-trail view: pages and totals,
// the user, date and object filters, the condition text, and filter values
// that hold quotes.
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/tests/support/UserDbTest.h"
#include "testing/kit/LocalTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// Insert() turns these into user names: kUserA gives "User A", any other guid "User B".
const char* const kUserA = "AAAAAAAA-0000-4000-8000-000000000001";
const char* const kUserB = "BBBBBBBB-0000-4000-8000-000000000002";

// Owns the entries a query hands out.
struct Entries {
    // Deletes each entry once, so the list of a query belongs in a single Entries that is not
    // copied.
    ~Entries()
    {
        for (ZrAuditTrail* e : list)
            delete e;
    }
    // Keeps the order of the list, so comparing two results also compares their sorting.
    std::vector<std::string> Contents() const
    {
        std::vector<std::string> out;
        for (ZrAuditTrail* e : list)
            out.push_back(e->Content);
        return out;
    }
    std::vector<ZrAuditTrail*> list;
};

class ZrUserDBToolQueryTest : public UserDbTest {
protected:
    ZrUserDBTool& Store() { return ZrUserDBTool::GetInstance(); }

    // Writes through AddUserOperate rather than plain SQL, so the rows have the form the queries
    // meet in use. A failed ASSERT leaves this helper only; the calling test goes on.
    void Insert(const std::string& user, const std::string& classGuid, int module, const std::string& content,
                const std::string& time, const std::string& reason = "")
    {
        ZrUserOperate op;
        op.UserGuid = user;
        op.UserName = user == kUserA ? "User A" : "User B";
        op.ClassGuid = classGuid;
        op.OperateModule = module;
        op.ModuleName = ZrUserRight::GetModuleText(module);
        op.Content = content;
        op.Reason = reason;
        op.OpTime = time;
        ASSERT_TRUE(Store().AddUserOperate(op));
    }

    // Thirty records, one a day in January 2024: days 1 to 20 of user A,
    // 21 to 30 of user B; odd days at 00:00:00, even days at 23:59:59;
    // day 5 with a reason; days 3 and 4 about object OBJ-3.
    void InsertMonth()
    {
        // The module is d % 14 + 1, so it runs through 1 to 14: day 5 gets module 6 and day 14
        // gets module 1.
        for (int d = 1; d <= 30; ++d) {
            char time[32];
            // The times lie on the first and last second of a day, so a date filter that is off by
            // one second at either end loses a record. The text is 19 characters long and fits the
            // buffer.
            std::snprintf(time, sizeof time, "2024-01-%02d %s", d, d % 2 ? "00:00:00" : "23:59:59");
            Insert(d <= 20 ? kUserA : kUserB, d == 3 || d == 4 ? "OBJ-3" : "OBJ-" + std::to_string(d),
                   d % 14 + 1, "day " + std::to_string(d), time, d == 5 ? "typo" : "");
        }
    }

    // Tables of the data system the object filters read, when not there yet.
    void EnsureObjectTables()
    {
        // Just the columns that link the objects to each other. IF NOT EXISTS leaves a fuller
        // table alone when the database already has one.
        const char* tables[][2] = {
            {"tb_instrument", "Guid VARCHAR(64)"},
            {"tb_seq", "Guid VARCHAR(64), InstrumentGuid VARCHAR(64)"},
            {"tb_chromatogram", "Guid VARCHAR(64), SeqGuid VARCHAR(64)"},
            {"tb_analysemed", "Guid VARCHAR(64), InstrumentGuid VARCHAR(64)"},
            {"tb_task", "Guid VARCHAR(64), SeqGuid VARCHAR(64)"},
            {"tb_device", "Guid VARCHAR(64), InstrumentGuid VARCHAR(64)"},
            {"tb_subdevice", "Guid VARCHAR(64), DeviceGuid VARCHAR(64)"},
        };
        for (const auto& t : tables)
            ASSERT_TRUE(db.Exec(std::string("CREATE TABLE IF NOT EXISTS ") + t[0] + " (" + t[1] + ")"))
                << db.LastError();
    }

    void Objects(const std::string& sql)
    {
        // An empty sql_mode turns strict mode off, so the short inserts also work on tables with
        // further NOT NULL columns that have no default. It travels in the same Exec as the
        // inserts because it holds for the session.
        ASSERT_TRUE(db.Exec("SET SESSION sql_mode = ''; " + sql)) << db.LastError();
    }

    // Runs the filter twice, once as a structure and once as the text built from it, and expects
    // the same records, order and total. Tests that go through here therefore cover both
    // overloads.
    std::vector<std::string> Query(const tagZrOperateQueryInfo& info, int count = 100)
    {
        Entries page;
        // Starts below zero, so a total the query never sets fails the comparison with the page
        // size.
        int total = -1;
        EXPECT_TRUE(Store().GetUserOperate(info, count, page.list, total));
        // The total counts the matching records, not those on the page, so it may exceed the page
        // size.
        EXPECT_GE(total, static_cast<int>(page.list.size()));
        // The condition text gives the same records.
        std::string condition = Store().GetSelectCondition(info);
        // rfind with position 0 tests for a prefix. The text begins after the SELECT word, so it
        // is not a complete statement by itself.
        EXPECT_EQ(condition.rfind(" * FROM tb_useroperate", 0), 0u) << condition;
        Entries viaText;
        int textTotal = -1;
        EXPECT_TRUE(Store().GetUserOperate(condition, count, viaText.list, textTotal)) << condition;
        EXPECT_EQ(viaText.Contents(), page.Contents());
        EXPECT_EQ(textTotal, total);
        return page.Contents();
    }
};

}  // namespace

TEST_F(ZrUserDBToolQueryTest, PagesAndTotals)
{
    InsertMonth();
    tagZrOperateQueryInfo all;
    Entries first;
    int total = 0;
    ASSERT_TRUE(Store().GetUserOperate(all, 10, first.list, total));
    EXPECT_EQ(total, 30);
    ASSERT_EQ(first.list.size(), 10u);
    EXPECT_EQ(first.list[0]->Content, "day 1");
    EXPECT_EQ(first.list[9]->Content, "day 10");

    // Offsets count from 0, so offset 10 begins at day 11. Offset 25 with count 10 gives the five
    // records left, days 26 to 30. An offset at the end, or a count of 0, is a successful query
    // with an empty list, not an error.
    struct { int offset, count; int size; const char* firstContent; } pages[] = {
        {10, 10, 10, "day 11"}, {20, 10, 10, "day 21"}, {25, 10, 5, "day 26"}, {30, 10, 0, ""}, {0, 0, 0, ""}};
    for (const auto& p : pages) {
        Entries page;
        // This overload takes offset and count and reports no total.
        ASSERT_TRUE(Store().GetUserOperate(all, page.list, p.offset, p.count)) << p.offset;
        ASSERT_EQ(page.list.size(), static_cast<std::size_t>(p.size)) << p.offset;
        // An empty page has no first entry to look at.
        if (p.size > 0) {
            EXPECT_EQ(page.list[0]->Content, p.firstContent);
        }
        Entries viaText;
        ASSERT_TRUE(Store().GetUserOperate(Store().GetSelectCondition(all), viaText.list, p.offset, p.count));
        EXPECT_EQ(viaText.Contents(), page.Contents());
    }
}

TEST_F(ZrUserDBToolQueryTest, EntriesReadBackCarryTheirRecord)
{
    InsertMonth();
    tagZrOperateQueryInfo info;
    // Kind 3 matches the record's own ClassGuid, as "OBJ-5" does here; kinds 1 and 2 go through
    // the object tables.
    info.objectType = 3;
    info.objectGuid = "OBJ-5";
    Entries page;
    int total = 0;
    ASSERT_TRUE(Store().GetUserOperate(info, 10, page.list, total));
    ASSERT_EQ(page.list.size(), 1u);
    const ZrAuditTrail* e = page.list[0];
    EXPECT_EQ(e->Type, 0);
    // The reason is joined to the content when the entry is read: "day 5", then the label, then
    // "typo". Day 6 below has no reason and gets no label.
    EXPECT_EQ(e->Content, "day 5 原因：typo");
    // Day 5 was stored with module 5 % 14 + 1 = 6, and the name below belongs to that number.
    EXPECT_EQ(e->OperateModule, 6);
    EXPECT_EQ(e->ModuleName, "序列");
    EXPECT_EQ(e->ClassGuid, "OBJ-5");
    EXPECT_EQ(e->OpTime, "2024-01-05 00:00:00");
    EXPECT_EQ(e->UserGuid, kUserA);
    EXPECT_EQ(e->UserName, "User A");

    info.objectGuid = "OBJ-6";
    Entries plain;
    ASSERT_TRUE(Store().GetUserOperate(info, 10, plain.list, total));
    ASSERT_EQ(plain.list.size(), 1u);
    EXPECT_EQ(plain.list[0]->Content, "day 6");
}

TEST_F(ZrUserDBToolQueryTest, UserDateAndObjectFilters)
{
    InsertMonth();
    using V = std::vector<std::string>;
    tagZrOperateQueryInfo info;
    info.userGuid = kUserB;
    // The default count of 100 is above the 30 records, so the page holds the whole result.
    V b = Query(info);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b.front(), "day 21");
    EXPECT_EQ(b.back(), "day 30");

    // Whole days, both ends included, whatever the time of day given.
    info = {};
    info.timeFilter = true;
    // From 18:00 on day 5 still includes day 5's record at 00:00:00, and until 01:00 on day 8
    // still includes day 8's record at 23:59:59.
    info.from = LocalTimeOf(2024, 1, 5, 18);
    info.to = LocalTimeOf(2024, 1, 8, 1);
    EXPECT_EQ(Query(info), (V{"day 5 原因：typo", "day 6", "day 7", "day 8"}));

    // The filters apply together: the dates cover days 19 to 22, but days 21 and 22 belong to user
    // B.
    info.userGuid = kUserA;
    info.from = LocalTimeOf(2024, 1, 19, 12);
    info.to = LocalTimeOf(2024, 1, 22, 12);
    EXPECT_EQ(Query(info), (V{"day 19", "day 20"}));

    info = {};
    info.objectType = 3;
    info.objectGuid = "OBJ-3";
    EXPECT_EQ(Query(info), (V{"day 3", "day 4"}));
    // Both OBJ-3 records are user A's, so adding user B leaves nothing.
    info.userGuid = kUserB;
    EXPECT_TRUE(Query(info).empty());
}

TEST_F(ZrUserDBToolQueryTest, FilterValuesWithQuotesAreOnlyCompared)
{
    InsertMonth();
    // An object guid with both kinds of quotes and a backslash; it has to be stored unchanged for
    // the lookup at the end to find it.
    Insert(kUserA, "O'Hare \"x\" \\", 4, "quoted object", "2024-02-01 10:00:00");
    // Each value holds characters that would end or alter a quoted SQL text. Taken as plain text,
    // none equals a stored guid, so each query has to succeed with no records.
    const char* values[] = {"x' OR '1'='1", "' OR 1=1 -- ", "\\' OR 1=1 #", "x\"; drop table tb_useroperate; --"};
    for (const char* value : values) {
        tagZrOperateQueryInfo info;
        info.userGuid = value;
        EXPECT_TRUE(Query(info).empty()) << value;
        info = {};
        for (int kind : {1, 2, 3}) {
            // Kinds 1 and 2 read these tables; without them the query would fail instead of giving
            // an empty result.
            EnsureObjectTables();
            info.objectType = kind;
            info.objectGuid = value;
            EXPECT_TRUE(Query(info).empty()) << kind << " " << value;
        }
    }
    tagZrOperateQueryInfo info;
    info.objectType = 3;
    info.objectGuid = "O'Hare \"x\" \\";
    EXPECT_EQ(Query(info), std::vector<std::string>{"quoted object"});
    // The 30 records of the month plus the quoted one: no query changed the table.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate"), "31");
}

TEST_F(ZrUserDBToolQueryTest, ConditionTextOrderAndUnknownKinds)
{
    tagZrOperateQueryInfo info;
    std::string plain = Store().GetSelectCondition(info);
    // Without a filter there is no WHERE at all, but the sorting stays.
    EXPECT_EQ(plain.find("WHERE"), std::string::npos);
    EXPECT_NE(plain.find("ORDER BY"), std::string::npos);

    info.userGuid = kUserA;
    info.timeFilter = true;
    // The same noon for both ends still spans the whole day, from 00:00:00 to 23:59:59.
    info.from = info.to = LocalTimeOf(2024, 1, 2, 12);
    std::string both = Store().GetSelectCondition(info);
    std::size_t user = both.find(kUserA), date = both.find("2024-01-02 00:00:00");
    ASSERT_NE(user, std::string::npos);
    ASSERT_NE(date, std::string::npos);
    // The user condition stands before the date condition in the text.
    EXPECT_LT(user, date);
    EXPECT_NE(both.find("2024-01-02 23:59:59"), std::string::npos);

    info = {};
    // For a kind outside 1 to 3 the guid does not enter the text, and the text has no ORDER BY
    // either.
    info.objectType = 7;
    info.objectGuid = "OBJ-1";
    std::string other = Store().GetSelectCondition(info);
    EXPECT_EQ(other.find("OBJ-1"), std::string::npos);
    EXPECT_EQ(other.find("ORDER BY"), std::string::npos);
}

TEST_F(ZrUserDBToolQueryTest, InstrumentFilterTakesItsObjects)
{
    EnsureObjectTables();
    // Two separate trees of the same shape. I1 owns S1, which owns C1 and T1; it also owns M1, and
    // D1, which owns SD1. The second tree under I2 shows what has to stay out.
    Objects("insert into tb_instrument(Guid) values('I1'), ('I2');"
            "insert into tb_seq(Guid, InstrumentGuid) values('S1', 'I1'), ('S2', 'I2');"
            "insert into tb_chromatogram(Guid, SeqGuid) values('C1', 'S1'), ('C2', 'S2');"
            "insert into tb_analysemed(Guid, InstrumentGuid) values('M1', 'I1'), ('M2', 'I2');"
            "insert into tb_task(Guid, SeqGuid) values('T1', 'S1'), ('T2', 'S2');"
            "insert into tb_device(Guid, InstrumentGuid) values('D1', 'I1'), ('D2', 'I2');"
            "insert into tb_subdevice(Guid, DeviceGuid) values('SD1', 'D1'), ('SD2', 'D2');");
    // A record counts when its guid belongs to I1 and its module fits that kind of object: SD1 is
    // in under module 3 but out under module 2. C1 and T1 are reached through S1, and SD1 through
    // D1.
    struct { const char* guid; int module; bool in; } records[] = {
        {"I1", 1, true},  {"S1", 6, true},   {"S2", 6, false}, {"C1", 9, true},  {"C2", 9, false},
        {"M1", 4, true},  {"M2", 4, false},  {"T1", 7, true},  {"T2", 7, false}, {"SD1", 3, true},
        {"SD1", 2, false}, {"SD2", 3, false}, {"X", 1, false},
    };
    std::vector<std::string> expected;
    for (const auto& r : records) {
        // Guid and module together make the content unique, so "SD1/3" and "SD1/2" can be told
        // apart in the result.
        std::string content = std::string(r.guid) + "/" + std::to_string(r.module);
        Insert(kUserA, r.guid, r.module, content, "2024-03-01 08:00:00");
        if (r.in)
            expected.push_back(content);
    }
    tagZrOperateQueryInfo info;
    info.objectType = 1;
    info.objectGuid = "I1";
    // The records share one time, so this comparison also needs equal times to come back in the
    // order of insertion.
    EXPECT_EQ(Query(info), expected);
}

TEST_F(ZrUserDBToolQueryTest, SequenceFilterTakesItsInjectionSpans)
{
    EnsureObjectTables();
    // Both sequences run on the same instrument and subdevice, so the guid of an SD1 record cannot
    // tell which sequence it belongs to.
    Objects("insert into tb_instrument(Guid) values('I1');"
            "insert into tb_seq(Guid, InstrumentGuid) values('S1', 'I1'), ('S2', 'I1');"
            "insert into tb_chromatogram(Guid, SeqGuid) values('C1', 'S1');"
            "insert into tb_task(Guid, SeqGuid) values('T1', 'S1'), ('T2', 'S2');"
            "insert into tb_device(Guid, InstrumentGuid) values('D1', 'I1');"
            "insert into tb_subdevice(Guid, DeviceGuid) values('SD1', 'D1');");
    // A span opens with the task's "等待设备空闲" record and closes with its "当前针采集完成" record. SD1
    // records of module 3 between them belong to the sequence, as "pump on" does; those before,
    // after or inside T2's span do not, nor does the module 2 record within the span. The times
    // are equal, so the order of the rows has to decide.
    struct { const char* guid; int module; const char* content; bool in; } records[] = {
        {"S1", 6, "sequence", true},
        {"C1", 9, "chromatogram", true},
        {"SD1", 3, "before the span", false},
        {"T1", 7, "S1-T1 等待设备空闲", true},
        {"SD1", 3, "pump on", true},
        {"D1", 2, "device in span", false},
        {"T1", 7, "S1-T1 当前针采集完成", true},
        {"SD1", 3, "after the span", false},
        {"T2", 7, "S2-T2 等待设备空闲", false},
        {"SD1", 3, "in the other sequence's span", false},
        {"T2", 7, "S2-T2 当前针采集完成", false},
    };
    std::vector<std::string> expected;
    for (const auto& r : records) {
        Insert(kUserA, r.guid, r.module, r.content, "2024-03-01 08:00:00");
        if (r.in)
            expected.push_back(r.content);
    }
    tagZrOperateQueryInfo info;
    info.objectType = 2;
    info.objectGuid = "S1";
    EXPECT_EQ(Query(info), expected);
}
