/*
 * Checks how the ZrASK3 data classes hold methods, sequences, valve settings and tray codes,
 * mainly by sending them through files. A manager saves its method list as ZrMed.json in a
 * temporary app folder, and a second manager loads it, so what is compared has really passed
 * through the disk. Bad files are tried both on the static reader, for its message, and on a
 * manager that already has a method, to show that the old list survives. The remaining tests work
 * on objects in memory. Where a test uses TempAppFolder, it is created before the managers that
 * read or write there.
 */
#include "ZrDevice/ZrASK3/ZrASK3_DataMgr.h"

#include <gtest/gtest.h>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/tests/support/LogText.h"
#include "testing/kit/FileText.h"
#include "testing/kit/TempAppFolder.h"

namespace {

ZrASK3_Method* Method(const std::string& name, int channel, int washMode, int count, int vol, int inject)
{
    // m_nWashSpeed is left alone, so the "WashSpeed":1 expected in the saved text comes from the
    // default of ZrASK3_Method.
    auto* m = new ZrASK3_Method;
    m->m_strName = name;
    m->m_nChannel = channel;
    m->m_nWashMode = washMode;
    m->m_nWashCount = count;
    m->m_nWashVol = vol;
    m->m_nInjectVol = inject;
    return m;
}

TEST(ZrASK3_DataMgr, MethodFileIsWrittenAndReadBackEqual)
{
    TempAppFolder app;
    std::vector<std::string> guids;
    {
        ZrASK3_DataMgr mgr;
        mgr.AddMed(Method("阴离子", 1, 21, 2, 3, 25));
        mgr.AddMed(Method("阳离子", 2, 20, 0, 5, 100));
        mgr.AddMed(Method("方法名称3", 1, 26, 1, 3, 25));
        // The guids are copied out while this manager still exists; the comparison after loading
        // needs them, and the manager is gone at the end of the block.
        for (auto* m : mgr.m_meds)
            guids.push_back(m->m_strGuid);
        mgr.SaveMeds();
    }
    const std::string text = ReadAll(app.Path() + "/ZrMed.json");
    // UTF-8 JSON, keys in their order, no trailing NUL.
    ASSERT_FALSE(text.empty());
    // ReadAll returns a std::string, which can hold a NUL, so a trailing one would show up as the
    // last character. The assertion before it keeps back() off an empty string.
    EXPECT_NE(text.back(), '\0');
    // rfind with position 0 can match at the start alone, which makes this a prefix test. The
    // prefix stops where the guid value begins, since that value is not known in advance.
    EXPECT_EQ(text.rfind("[{\"MedName\":\"阴离子\",\"Channel\":1,\"WashMode\":21,\"WashSpeed\":1,"
                         "\"WashCount\":2,\"WashVol\":3,\"InjectVol\":25,\"Guid\":\"",
                         0),
              0u)
        << text;

    ZrASK3_DataMgr loaded;
    loaded.InitMeds();
    ASSERT_EQ(loaded.m_meds.size(), 3u);
    ZrASK3_DataMgr expected;
    expected.AddMed(Method("阴离子", 1, 21, 2, 3, 25));
    expected.AddMed(Method("阳离子", 2, 20, 0, 5, 100));
    expected.AddMed(Method("方法名称3", 1, 26, 1, 3, 25));
    for (size_t i = 0; i < 3; ++i) {
        // The expected methods are built anew, so they are given the saved guids by index; this
        // also ties the check to the order of the list.
        expected.m_meds[i]->m_strGuid = guids[i];
        EXPECT_TRUE(*loaded.m_meds[i] == *expected.m_meds[i]) << i;
    }
}

TEST(ZrASK3_DataMgr, OlderGbkFileWithTrailingNulIsRead)
{
    TempAppFolder app;
    const std::string json = "[{\"MedName\":\"阴离子方法\",\"Channel\":2,\"WashMode\":20,\"WashSpeed\":0,"
                             "\"WashCount\":2,\"WashVol\":4,\"InjectVol\":50,\"Guid\":\"G-1\"}]";
    // The NUL is added as a one-character std::string because appending the literal "\0" would
    // stop at the NUL and add nothing.
    WriteAll(app.Path() + "/ZrMed.json", ZrTool::StringToGBK(json) + std::string(1, '\0'));
    ZrASK3_DataMgr mgr;
    mgr.InitMeds();
    ASSERT_EQ(mgr.m_meds.size(), 1u);
    EXPECT_EQ(mgr.m_meds[0]->m_strName, "阴离子方法");
    EXPECT_EQ(mgr.m_meds[0]->m_nChannel, 2);
    EXPECT_EQ(mgr.m_meds[0]->m_nInjectVol, 50);
    EXPECT_EQ(mgr.m_meds[0]->m_strGuid, "G-1");
}

TEST(ZrASK3_DataMgr, FileThatDoesNotParseIsRefusedWithAMessage)
{
    TempAppFolder app;
    struct Case { const char* text; const char* why; };
    // The first text breaks off after a comma, where a further name must follow; the second is
    // valid JSON but has an object at the top; the third holds no value at all.
    const Case cases[] = {{"[{\"MedName\":\"a\",", "Missing a name"},
                          {"{\"MedName\":\"a\"}", "no JSON array"},
                          {"", "document is empty"}};
    for (const Case& c : cases) {
        WriteAll(app.Path() + "/ZrMed.json", c.text);
        std::vector<ZrASK3_Method*> methods;
        std::string message;
        // A refusal has three parts that callers can rely on: false as the result, an empty method
        // list, and a message that starts with the fixed heading and goes on with the reason.
        EXPECT_FALSE(ZrASK3_DataMgr::ReadMedFile(app.Path() + "/ZrMed.json", methods, message)) << c.text;
        EXPECT_TRUE(methods.empty());
        EXPECT_EQ(message.rfind("方法文件格式错误：", 0), 0u) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
    // The list is kept as it was, and the reason is logged.
    ZrASK3_DataMgr mgr;
    // The folder still holds the last case, the empty text, so this InitMeds meets a file that it
    // must refuse.
    mgr.AddMed(new ZrASK3_Method);
    mgr.InitMeds();
    EXPECT_EQ(mgr.m_meds.size(), 1u);
    EXPECT_NE(LogTextOf(app.Path(), ".ZrASK3.WARNING.log").find("方法文件格式错误："), std::string::npos);
}

// Files that parse but hold what no method can be: refused whole, with the
// reason, and the list read before stays.
TEST(ZrASK3_DataMgr, MethodFileWithBadEntriesIsRefusedAndTheListKept)
{
    TempAppFolder app;
    const std::string good = "{\"MedName\":\"a\",\"Channel\":1,\"WashMode\":21,\"WashSpeed\":1,"
                             "\"WashCount\":1,\"WashVol\":3,\"InjectVol\":25,\"Guid\":\"G-1\"}";
    // Returns an array of the good entry and a copy with one value exchanged. For "Channel" the
    // value starts 7 + 3 characters after the match, past the name, two quotes and the colon, and
    // ends at the next comma, or at the brace for "Guid", the last key. The good entry comes
    // first, so messages speak of method 2, and the empty result shows that the good one is
    // dropped as well.
    auto with = [&](const std::string& key, const std::string& value) {
        std::string text = good;
        const size_t at = text.find("\"" + key + "\":") + key.size() + 3;
        const size_t end = text.find_first_of(",}", at);
        return "[" + good + "," + text.replace(at, end - at, value) + "]";
    };
    struct Case {
        std::string text;
        const char* why;
    };
    // The long bracket runs test deep nesting: unclosed they are a parse error with a byte
    // position, closed they parse and then fail as an entry that is an array. 4294967296 is 2 to
    // the power 32, and -2147483649 lies one below the smallest 32-bit int, so both would change
    // value if they were cut to an int.
    const Case cases[] = {
        {std::string(1000000, '['), "at byte"},
        {std::string(1000000, '[') + std::string(1000000, ']'), "method 1 is no JSON object"},
        {"[" + good + ",1,\"x\",null]", "method 2 is no JSON object"},
        {"[{\"MedName\":1,\"Channel\":\"1\",\"WashMode\":[],\"WashSpeed\":{},\"WashCount\":true,"
         "\"WashVol\":\"3\",\"InjectVol\":null,\"Guid\":7}]",
         "\"MedName\" is no text"},
        {with("Guid", "{}"), "method 2: \"Guid\" is no text"},
        {with("Channel", "\"1\""), "method 2: \"Channel\" is no whole number"},
        {with("InjectVol", "1e308"), "\"InjectVol\" is no whole number in range"},
        {with("InjectVol", "4294967296"), "\"InjectVol\" is no whole number in range"},
        {with("WashVol", "-2147483649"), "\"WashVol\" is no whole number in range"},
        {with("InjectVol", "2.5"), "\"InjectVol\" is no whole number in range"},
        {with("InjectVol", "-25"), "method 2: \"InjectVol\" is negative"},
        {with("WashCount", "-1"), "\"WashCount\" is negative"},
        {"[{\"MedName\":\"M\xe9thode\",\"Channel\":1,\"Guid\":\"G\"}]", "neither UTF-8 nor GBK"},
        {"[{\"MedName\":\"caf\xe9\",\"Channel\":1,\"Guid\":\"G\"}]", "neither UTF-8 nor GBK"},
    };
    for (const Case& c : cases) {
        // Two of the texts are a million characters or longer, so the trace shows just the first
        // 120.
        SCOPED_TRACE(c.text.substr(0, 120));
        WriteAll(app.Path() + "/ZrMed.json", c.text);
        std::vector<ZrASK3_Method*> methods;
        std::string message;
        EXPECT_FALSE(ZrASK3_DataMgr::ReadMedFile(app.Path() + "/ZrMed.json", methods, message));
        EXPECT_TRUE(methods.empty());
        EXPECT_EQ(message.rfind("方法文件格式错误：", 0), 0u) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;

        ZrASK3_DataMgr mgr;
        // The name of this method is checked after InitMeds, because a size of 1 alone would not
        // tell the old entry from a newly read one.
        mgr.AddMed(Method("已有", 1, 21, 1, 3, 25));
        mgr.InitMeds();
        ASSERT_EQ(mgr.m_meds.size(), 1u);
        EXPECT_EQ(mgr.m_meds[0]->m_strName, "已有");
    }
    // Missing keys still read as empty text and 0.
    WriteAll(app.Path() + "/ZrMed.json", "[{\"MedName\":\"b\"}]");
    std::vector<ZrASK3_Method*> methods;
    std::string message;
    ASSERT_TRUE(ZrASK3_DataMgr::ReadMedFile(app.Path() + "/ZrMed.json", methods, message)) << message;
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->m_strName, "b");
    EXPECT_EQ(methods[0]->m_nInjectVol, 0);
    // ReadMedFile hands its methods over as plain pointers, and no manager takes this one, so the
    // test deletes it.
    delete methods[0];
}

TEST(ZrASK3_DataMgr, NewMethodsAreNamedByCount)
{
    ZrASK3_DataMgr mgr;
    EXPECT_EQ(mgr.CreateMed()->m_strName, "方法名称1");
    mgr.CreateMed();
    mgr.m_meds[1]->m_strName = "方法名称3";
    mgr.CreateMed();
    // The number follows the length of the list: three methods exist before this call, so the name
    // ends in 4, although the second entry was renamed to 3 by hand.
    EXPECT_EQ(mgr.CreateMed()->m_strName, "方法名称4");
    EXPECT_TRUE(mgr.IsMedNameExist("方法名称3"));
    EXPECT_EQ(mgr.GetMed(mgr.m_meds[2]->m_strGuid), mgr.m_meds[2]);
    // DeleteMed takes an index, not a guid; the list goes from four entries to three.
    mgr.DeleteMed(0);
    EXPECT_EQ(mgr.m_meds.size(), 3u);
}

TEST(ZrASK3_DataMgr, ValveAndPortSettings)
{
    TempAppFolder app;
    ZrASK3_DataMgr mgr;
    // Nothing has been saved in the new folder yet, so 6 and 1 are the values used without stored
    // settings.
    mgr.InitValve_Port();
    EXPECT_EQ(mgr.m_nValve, 6);
    EXPECT_EQ(mgr.m_nPort, 1);
    mgr.m_nValve = 10;
    mgr.m_nPort = 4;
    mgr.SetValve_Port2File();
    // A separate manager reads the settings back, so 10 and 4 must have come through what
    // SetValve_Port2File stored.
    ZrASK3_DataMgr again;
    again.InitValve_Port();
    EXPECT_EQ(again.m_nValve, 10);
    EXPECT_EQ(again.m_nPort, 4);
}

TEST(ZrASK3_Method, SummariesAndModes)
{
    ZrASK3_Method m;
    m.m_nWashCount = 2;
    m.m_nChannel = 2;
    // The wash volume, the loop volume and the mode text come from the defaults of the type; the
    // test sets just the wash count and the channel.
    EXPECT_EQ(m.GetContext(false), "每瓶 洗针2次，洗针3ml,定量环25ul,通道B.");
    m.m_nWashMode = 27;
    m.m_nChannel = 1;
    // The flag picks the wording as well as the mode names: the untouched wash volume reads 3ml
    // with false and 500μL with true.
    EXPECT_EQ(m.GetContext(true), "进样后洗针 洗针2次，洗针500μL,定量环25μL,通道A.");
    // The flag also decides which mode numbers are known. 20 has a text with false and 28 with
    // true; a number asked for with the wrong flag gives an empty text.
    EXPECT_EQ(ZrASK3_Method::GetMode(20, true), "");
    EXPECT_EQ(ZrASK3_Method::GetMode(25, false), "");
    EXPECT_EQ(ZrASK3_Method::GetMode(20, false), "每针");
    EXPECT_EQ(ZrASK3_Method::GetMode(28, true), "进样前后都洗针");
}

TEST(ZrASK3_Seq, PositionsStatusAndJson)
{
    ZrASK3_Seq s;
    struct Case { const char* pos; bool raw; int vial; };
    // The left side is counted on after 60 places, so L12 is 60 + 12 = 72 while R12 stays 12. A
    // position without a letter gives 0 unless the raw flag asks for the bare number.
    const Case cases[] = {{"R12", false, 12}, {"L12", false, 72}, {"12", false, 0}, {"12", true, 12}};
    for (const Case& c : cases) {
        s.m_strSamNo = c.pos;
        EXPECT_EQ(s.GetPos(c.raw), c.vial) << c.pos;
    }
    s.m_nRunState = 1;
    EXPECT_EQ(s.GetRunStatus(), "运行中");
    s.m_nRunState = 3;
    EXPECT_EQ(s.GetRunStatus(), "");

    rapidjson::Document doc;
    rapidjson::Value o(rapidjson::kObjectType);
    s.m_strSamName = "样品1";
    s.m_bCheck = true;
    s.FormatJson(o, doc.GetAllocator());
    const char* keys[] = {"SamNo", "ExtNo", "SamName", "MedName", "MedGuid", "Channel", "WashMode", "WashSpeed",
                          "WashCount", "WashVol", "InjectVol", "LoopCount", "InjectTime", "bCheck", "RunState"};
    // A fatal check, because the loop below uses the member's position as an index into the 15
    // expected keys.
    ASSERT_EQ(o.MemberCount(), 15u);
    int i = 0;
    for (auto it = o.MemberBegin(); it != o.MemberEnd(); ++it, ++i)
        EXPECT_STREQ(it->name.GetString(), keys[i]);
    ZrASK3_Seq back;
    back.CreateFromJson(o);
    EXPECT_EQ(back.m_strSamName, "样品1");
    // "12" is what the last position case above left in the sequence.
    EXPECT_EQ(back.m_strSamNo, "12");
    EXPECT_TRUE(back.m_bCheck);
    EXPECT_EQ(back.m_nRunState, 3);
}

TEST(ZrASK3_Task, UpdateSeqReplacesBySampleNumber)
{
    ZrASK3_Task task;
    ZrASK3_Seq a;
    a.m_strSamName = "a";
    ZrASK3_Seq b;
    b.m_strSamName = "b";
    task.UpdateSeq(a);
    // UpdateSeq marks the stored sequence with the guid of its task; the caller does not set it.
    EXPECT_EQ(task.m_seqs[0].m_strTaskGuid, task.m_strGuid);
    task.UpdateSeq(b); // -1 again: replaces the first
    ASSERT_EQ(task.m_seqs.size(), 1u);
    EXPECT_EQ(task.m_seqs[0].m_strSamName, "b");
    ZrASK3_Seq c;
    // No stored sequence has number 4, so this one is appended instead of replacing the entry with
    // -1.
    c.m_nSamNumber = 4;
    task.UpdateSeq(c);
    EXPECT_EQ(task.m_seqs.size(), 2u);
}

TEST(Zrk3Tray, CodeDigits)
{
    Zrk3Tray tray;
    EXPECT_EQ(tray.m_nRows, 4);
    EXPECT_EQ(tray.m_nColumns, 15);
    // The leading digits are read in pairs: 03 is the type, 08 the rows and 12 the columns, which
    // replace the default of 4 by 15.
    tray.Init("03081200000000000000");
    EXPECT_EQ(tray.m_nType, 3);
    EXPECT_EQ(tray.m_nRows, 8);
    EXPECT_EQ(tray.m_nColumns, 12);
}

} // namespace
