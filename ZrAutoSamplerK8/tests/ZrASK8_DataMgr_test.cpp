// The method store, the settings and the sample lists of both programs:
// round trips through the files, unreadable files, files of older versions.
#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include "testing/kit/FileSizeLimit.h"
#include "testing/kit/FileText.h"
#include "testing/kit/TempAppFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// Each test gets a TempAppFolder of its own, and the stores it builds on app.Path() share that
// folder. A second store there knows only what the first one has written, so comparing the two
// tests the files and not memory.
class ASDataFiles : public ::testing::Test {
protected:
    TempAppFolder app{"orvel-as-data"};
    std::string Path(const std::string& name) const { return app.Path() + "/" + name; }
};

// Only the vial and the name come from the caller. The run fields keep their defaults, so two
// samples made here differ in nothing else that this function sets until a test changes them.
ZrASK8Sample K8Sample(const char* vial, const char* name)
{
    ZrASK8Sample s;
    s.samNo = vial;
    s.extNo = "X-1";
    s.samName = name;
    s.medName = "阴离子";
    s.medGuid = "0F242A8D-6411-4434-AC7E-EA287284CCC2";
    s.loopCount = 3;
    s.injectTime = 25;
    s.channel = 2;
    s.washMode = 3;
    s.washVol = 2;
    s.injectVol = 40;
    s.ringVol = 100;
    s.check = false;
    s.injectMode = 1;
    s.prevVol = 11;
    s.backVol = 12;
    // 2.5, like the 1.25 used for the method below, is exact in binary floating point, so
    // comparing for equality after a trip through text does not hinge on rounding.
    s.multiple = 2.5f;
    s.tubVol = 151;
    s.buffVol = 499;
    s.syringVol = 250;
    s.needleHeight = 4;
    return s;
}
} // namespace

TEST_F(ASDataFiles, MethodsAndSettingsSurviveAFreshStore)
{
    {
        ZrASK8_DataMgr store(app.Path());
        // The first method keeps its defaults and the second is changed, so the round trip covers
        // both kinds.
        store.NewMethod();
        ZrASK8Med* m = store.NewMethod();
        m->name = "阳离子 K+";
        m->washMode = 3;
        m->multiple = 1.25f;
        m->needleHeight = 7;
        m->ringVol = 100;
        store.m_valveType = 10;
        store.m_port = 4;
        ASSERT_TRUE(store.WriteMethods());
        store.WriteSettings();

        // The first store stays alive while the new one reads, because its methods are the
        // expected values below. The pointers are dereferenced to compare contents, not addresses.
        ZrASK8_DataMgr fresh(app.Path());
        ASSERT_TRUE(fresh.ReadMethods());
        fresh.ReadSettings();
        ASSERT_EQ(fresh.m_meds.size(), 2u);
        EXPECT_EQ(*fresh.m_meds[0], *store.m_meds[0]);
        EXPECT_EQ(*fresh.m_meds[1], *store.m_meds[1]);
        EXPECT_EQ(fresh.m_valveType, 10);
        EXPECT_EQ(fresh.m_port, 4);
    }
    {
        // The ASK4 store uses the same ZrMed.json. It never read the two ASK8 methods, so its save
        // replaces them: the fresh store finds one method, and the text examined below is the
        // ASK4's.
        ZrASK4_DataMgr store(app.Path());
        ZrASK4Med* m = store.NewMethod();
        m->name = "方法B";
        m->channel = 2;
        m->injectVol = 50;
        ASSERT_TRUE(store.WriteMethods());
        ZrASK4_DataMgr fresh(app.Path());
        ASSERT_TRUE(fresh.ReadMethods());
        ASSERT_EQ(fresh.m_meds.size(), 1u);
        EXPECT_EQ(*fresh.m_meds[0], *m);
    }
    // UTF-8 JSON, nothing after it.
    const std::string text = ReadAll(Path("ZrMed.json"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
    // This pins the written form as well as the value: the name stands as plain UTF-8 rather than
    // as escapes, with no space around the colon.
    EXPECT_NE(text.find("\"MedName\":\"方法B\""), std::string::npos);
    EXPECT_NE(text.find("\"InjectVol\":50"), std::string::npos);
}

TEST_F(ASDataFiles, NewMethodsAreNumberedByCount)
{
    ZrASK8_DataMgr store(app.Path());
    for (int i = 0; i < 3; ++i)
        store.NewMethod();
    // With the first of three methods deleted, two remain, so the next is numbered 2 + 1 = 3. The
    // last remaining method already bears that name: the numbering goes by the count and does not
    // look at the names in use.
    store.DeleteMethod(store.m_meds[0].get());
    EXPECT_EQ(store.NewMethod()->name, "方法名称3");
    EXPECT_EQ(store.m_meds[0]->name, "方法名称2");
    EXPECT_NE(store.m_meds[0]->guid, store.m_meds[1]->guid);

    ZrASK4_DataMgr six(app.Path());
    EXPECT_EQ(six.NewMethod()->channel, 1);
    ZrASK4_DataMgr ten(app.Path());
    // The valve type is set before NewMethod, which picks the starting channel from it: 1 with the
    // default type, 0 with 10.
    ten.m_valveType = 10;
    EXPECT_EQ(ten.NewMethod()->channel, 0);
}

TEST_F(ASDataFiles, ARenamedMethodGetsANameNoOtherHas)
{
    ZrASK8_DataMgr store(app.Path());
    for (const char* name : {"A", "A(2)", "A(3)", "B"})
        store.NewMethod()->name = name;
    ZrASK8Med* b = store.m_meds[3].get();
    // "A", "A(2)" and "A(3)" are all taken, so the first free number is 4. The second argument is
    // the method being renamed, which is left out of the comparison.
    EXPECT_EQ(store.UniqueName("A", b), "A(4)");
    EXPECT_EQ(store.UniqueName("C", b), "C");
    // Its own name is no clash.
    EXPECT_EQ(store.UniqueName("B", b), "B");
    // With null no method is left out, so the existing "B" counts as a clash and the numbering
    // starts at 2.
    EXPECT_EQ(store.UniqueName("B", nullptr), "B(2)");
}

TEST_F(ASDataFiles, SampleListsKeepEveryKeyedField)
{
    ZrASSampleList<ZrASK8Sample> k8;
    k8.push_back(std::make_unique<ZrASK8Sample>(K8Sample("5", "水样一")));
    k8.push_back(std::make_unique<ZrASK8Sample>(K8Sample("120", "水样二")));
    // The run fields are set by hand, as if the program had ended during this sample's second
    // injection.
    k8[1]->runState = ZrASSample_Running;
    k8[1]->injectIndex = 2;
    k8[1]->runCode = ZrASRun_Acquiring;
    ASSERT_TRUE(ZrASSaveList(Path("list8.json"), k8));

    ZrASSampleList<ZrASK8Sample> back;
    std::string message;
    ASSERT_TRUE(ZrASLoadList(Path("list8.json"), back, message)) << message;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0]->SameKeyedFields(*k8[0]));
    // A sample that was running comes back as an exception, with fresh run
    // fields and identity.
    EXPECT_EQ(back[1]->runState, ZrASSample_Exception);
    // Loading changed the state, so it is put back before the comparison, which is then about the
    // other fields.
    back[1]->runState = ZrASSample_Running;
    EXPECT_TRUE(back[1]->SameKeyedFields(*k8[1]));
    EXPECT_EQ(back[1]->injectIndex, 1);
    EXPECT_EQ(back[1]->runCode, 0);
    EXPECT_NE(back[1]->guid, k8[1]->guid);

    ZrASSampleList<ZrASK4Sample> k4;
    auto s = std::make_unique<ZrASK4Sample>();
    s->samNo = "7";
    s->samName = "标样";
    s->loopCount = 2;
    s->injectVol = 30;
    s->channel = 0;
    s->check = false;
    // The pointer is empty after the move, so the comparison below goes through k4[0].
    k4.push_back(std::move(s));
    ASSERT_TRUE(ZrASSaveList(Path("list4.json"), k4));
    ZrASSampleList<ZrASK4Sample> back4;
    ASSERT_TRUE(ZrASLoadList(Path("list4.json"), back4, message)) << message;
    ASSERT_EQ(back4.size(), 1u);
    EXPECT_TRUE(back4[0]->SameKeyedFields(*k4[0]));
    // Each sample type writes its own keys: RingVol belongs to the ASK8 and must not appear in an
    // ASK4 list.
    EXPECT_EQ(ReadAll(Path("list4.json")).find("RingVol"), std::string::npos);
}

TEST_F(ASDataFiles, AFileThatDoesNotParseKeepsTheListAndSaysSo)
{
    // Among these are an array cut off in the middle, an object where an array is expected, and an
    // array of numbers instead of objects. The entry with the \x00 escape ends there when taken as
    // a C string, so only its first two bytes are used.
    const char* bad[] = {"[{\"MedName\":\"a\",", "{\"MedName\":\"a\"}", "[1,2]", "\xff\xfe\x00", ""};
    // Counts across the loop because the folder outlives each store: the first file set aside gets
    // no number, the second ends in "unreadable2", and so on.
    int round = 0;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ZrASK8_DataMgr store(app.Path());
        // One method in memory, to show that a failed read does not empty the store.
        store.NewMethod();
        WriteAll(Path("ZrMed.json"), text);
        std::string message;
        EXPECT_FALSE(store.ReadMethods(&message));
        EXPECT_NE(message.find("ZrMed.json"), std::string::npos);
        EXPECT_EQ(store.m_readMessage, message);
        ASSERT_EQ(store.m_meds.size(), 1u);
        // The unreadable file is kept aside, numbered, and a save writes
        // beside it, never over it.
        const std::string kept = ++round == 1 ? "ZrMed.json.unreadable"
                                              : "ZrMed.json.unreadable" + std::to_string(round);
        EXPECT_NE(message.find(kept), std::string::npos);
        EXPECT_TRUE(store.WriteMethods());
        EXPECT_EQ(ReadAll(Path(kept)), text);
        app.RemoveFile("ZrMed.json");

        ZrASSampleList<ZrASK4Sample> samples;
        samples.push_back(std::make_unique<ZrASK4Sample>());
        WriteAll(Path("list.json"), text);
        message.clear();
        // The list loader follows the same rule: on failure the caller's list keeps its one sample
        // and the message is filled.
        EXPECT_FALSE(ZrASLoadList(Path("list.json"), samples, message));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(samples.size(), 1u);
    }
    // A missing method file is a first start: no methods, no fault.
    app.RemoveFile("ZrMed.json");
    ZrASK8_DataMgr store(app.Path());
    EXPECT_TRUE(store.ReadMethods());
    EXPECT_TRUE(store.m_meds.empty());
}

TEST_F(ASDataFiles, OlderGbkFilesWithATrailingNulAreRead)
{
    const std::string methods =
        "[{\"MedName\":\"阴离子方法\",\"Channel\":2,\"WashMode\":1,\"WashSpeed\":1,\"WashCount\":2,"
        "\"WashVol\":3,\"InjectMode\":0,\"PrevVol\":20,\"BackVol\":10,\"Multiple\":3.0,\"TubVol\":150,"
        "\"BuffVol\":500,\"SyringVol\":500,\"RingVol\":25,\"NeedleHeight\":1,\"Guid\":\"G-1\"}]";
    // The literal is converted to GBK and one NUL byte is added. The count-and-character
    // constructor is needed, since "\0" as a C string would append nothing.
    WriteAll(Path("ZrMed.json"), ZrTool::StringToGBK(methods) + std::string(1, '\0'));
    ZrASK8_DataMgr store(app.Path());
    std::string message;
    ASSERT_TRUE(store.ReadMethods(&message)) << message;
    ASSERT_EQ(store.m_meds.size(), 1u);
    EXPECT_EQ(store.m_meds[0]->name, "阴离子方法");
    EXPECT_EQ(store.m_meds[0]->channel, 2);
    // A method keeps the Guid from its file, unlike a loaded sample, which gets a new one. The
    // samples' MedGuid refers to it.
    EXPECT_EQ(store.m_meds[0]->guid, "G-1");

    const std::string list = "[{\"SamNo\":\"12\",\"ExtNo\":\"\",\"SamName\":\"自来水\",\"MedName\":\"阴离子方法\","
                             "\"MedGuid\":\"G-1\",\"Channel\":1,\"WashMode\":2,\"WashSpeed\":1,\"WashCount\":1,"
                             "\"WashVol\":3,\"InjectVol\":25,\"LoopCount\":2,\"InjectTime\":15,\"bCheck\":true,"
                             "\"RunState\":0}]";
    WriteAll(Path("seqrealtime_1.json"), ZrTool::StringToGBK(list) + std::string(1, '\0'));
    ZrASSampleList<ZrASK4Sample> samples;
    // The file was written under its literal name and is read through GetAutoListFile(1), which
    // pins the name the store gives to list 1.
    ASSERT_TRUE(ZrASLoadList(store.GetAutoListFile(1), samples, message)) << message;
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0]->samName, "自来水");
    EXPECT_EQ(samples[0]->GetVialNumber(), 12);
    EXPECT_EQ(samples[0]->injectTime, 15);
}

// A write the file system refuses half way (as on a full disk) leaves the
// method file, the sample list and the settings as they were.
TEST_F(ASDataFiles, AWriteCutShortLeavesTheOldFilesWhole)
{
    ZrASK8_DataMgr store(app.Path());
    store.NewMethod();
    store.m_port = 3;
    ASSERT_TRUE(store.WriteMethods());
    store.WriteSettings();
    ZrASSampleList<ZrASK8Sample> samples;
    samples.push_back(std::make_unique<ZrASK8Sample>(K8Sample("12", "样品1")));
    const std::string list = Path("seqrealtime_1.json");
    ASSERT_TRUE(ZrASSaveList(list, samples));
    // The exact bytes of the three files are kept, so that even a partial overwrite would show.
    const std::string meds = ReadAll(store.GetMethodFile());
    const std::string ini = ReadAll(store.GetSettingsFile());
    const std::string listText = ReadAll(list);

    for (int i = 0; i < 40; ++i) {
        store.NewMethod();
        samples.push_back(std::make_unique<ZrASK8Sample>(K8Sample("13", "样品2")));
    }
    // Both settings change too, so a settings file that did get written would differ from the old
    // one.
    store.m_port = 4;
    store.m_valveType = 10;
    {
        // Room for a few lines of each, not for the whole of any.
        FileSizeLimit limit(16);
        EXPECT_FALSE(store.WriteMethods());
        EXPECT_FALSE(ZrASSaveList(list, samples));
        // No result is checked here; the comparison of the settings file below shows whether the
        // old one survived.
        store.WriteSettings();
    }
    EXPECT_EQ(ReadAll(store.GetMethodFile()), meds);
    EXPECT_EQ(ReadAll(list), listText);
    EXPECT_EQ(ReadAll(store.GetSettingsFile()), ini);
    ZrASK8_DataMgr fresh(app.Path());
    ASSERT_TRUE(fresh.ReadMethods());
    fresh.ReadSettings();
    // One method and port 3 are the state before the refused writes; the store in memory holds 41
    // methods and port 4.
    EXPECT_EQ(fresh.m_meds.size(), 1u);
    EXPECT_EQ(fresh.m_port, 3);
    // No temporary file is left beside them.
    for (const auto& entry : std::filesystem::directory_iterator(app.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(ASRunTexts, RowAndRunningTexts)
{
    ZrASK8Sample s;
    EXPECT_EQ(ZrASRunStateText(s), L"等待");
    s.runState = ZrASSample_Running;
    EXPECT_EQ(ZrASRunStateText(s), L"运行中");
    s.runCode = ZrASRun_WaitStart;
    EXPECT_EQ(ZrASRunStateText(s), L"运行中-等待采集");
    s.runState = ZrASSample_Finished;
    // The run code is still ZrASRun_WaitStart, but a finished sample's text leaves it out.
    EXPECT_EQ(ZrASRunStateText(s), L"完成");
    // The row text is made from the state alone and has its own wording: "结束" here, where the
    // run-state text says "完成".
    EXPECT_EQ(ZrASRunStateRowText(ZrASSample_Finished), "结束");
    EXPECT_EQ(ZrASRunStateRowText(ZrASSample_Exception), "异常");
    // A value such as 9 falls back to the text for an exception.
    EXPECT_EQ(ZrASRunStateRowText(9), "异常");
}
