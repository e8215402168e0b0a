/*
 * Checks CDictHelper's reading and writing of JSON: typed lookups with defaults, array and
 * sub-value access, GUIDs, files, the nesting limit and the shared instance. The fixture parses
 * one document holding a member of each kind, and the lookup tests read it through the singleton.
 * File tests write into the test folder and compare the raw text as well as the parsed result; two
 * of them also count warnings in the log. The last test works without the fixture because it
 * destroys the instance.
 */
#include "ZrTool/ZrTool/CDictHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/TestAppFolder.h"
#include "testing/kit/FileText.h"

namespace {

// A namespace-scope initialiser, so the folder is set before main runs the first test.
const bool g_useAppFolder = UseTestAppFolder(); // files and logs of this program

class CDictHelperTest : public ::testing::Test {
protected:
    // Parsed anew for each test, so members added by one test do not show up in another. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        m_doc.Parse(R"({"i":7,"n":null,"d":2.25,"three":3,"big":5000000000,"t":true,"f":false,
                      "one":1,"s":"abc","zh":"柱温","arr":[1,null,"x",true,2.5],"obj":{"k":4},
                      "guid":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"})");
        ASSERT_FALSE(m_doc.HasParseError());
    }

    // Fetched anew for each test object, so no pointer is carried over from a test that destroyed
    // the instance.
    CDictHelper* h = CDictHelper::getInstance();
    rapidjson::Document m_doc;
};

TEST_F(CDictHelperTest, MissingOrNullGiveTheDefault)
{
    const rapidjson::Value null;
    const rapidjson::Value number(5);
    // null object, missing member, member set to null, not an object
    for (const rapidjson::Value* v : {&null, static_cast<const rapidjson::Value*>(&m_doc), &number}) {
        // The defaults differ from 0, false and empty text, so a getter that returned a bare zero
        // value would be noticed.
        EXPECT_EQ(h->getIntValue_json(*v, "absent", -3), -3);
        EXPECT_EQ(h->getDoubleValue_json(*v, "absent", 1.5), 1.5);
        EXPECT_EQ(h->getFloatValue_json(*v, "absent", 0.5f), 0.5f);
        EXPECT_TRUE(h->getBooleanValue_json(*v, "absent", true));
        EXPECT_STREQ(h->getStringValue_json(*v, "absent", "dflt"), "dflt");
        EXPECT_EQ(h->getArrayCount_json(*v, "absent", -1), -1);
    }
    // A member that exists but holds null counts as missing for the getters.
    EXPECT_EQ(h->getIntValue_json(m_doc, "n", -3), -3);
    EXPECT_STREQ(h->getStringValue_json(m_doc, "n", "dflt"), "dflt");
    EXPECT_TRUE(h->getBooleanValue_json(m_doc, "n", true));
}

TEST_F(CDictHelperTest, TypedReads)
{
    EXPECT_EQ(h->getIntValue_json(m_doc, "i", 0), 7);
    EXPECT_EQ(h->getDoubleValue_json(m_doc, "three", 0), 3.0);     // an integer as double
    EXPECT_EQ(h->getDoubleValue_json(m_doc, "big", 0), 5e9);       // 64-bit
    EXPECT_EQ(h->getFloatValue_json(m_doc, "d", 0), 2.25f);
    EXPECT_TRUE(h->getBooleanValue_json(m_doc, "t", false));
    EXPECT_FALSE(h->getBooleanValue_json(m_doc, "f", true));
    EXPECT_FALSE(h->getBooleanValue_json(m_doc, "one", true));    // the number 1 is not true
    EXPECT_STREQ(h->getStringValue_json(m_doc, "s", ""), "abc");
    EXPECT_STREQ(h->getStringValue_json(m_doc, "zh", ""), "柱温");
    // Kinds that do not fit give the default instead of a wrong value.
    EXPECT_EQ(h->getIntValue_json(m_doc, "s", -1), -1);
    // 5000000000 does not fit an int; cut to 32 bits it would read as 705032704.
    EXPECT_EQ(h->getIntValue_json(m_doc, "big", -1), -1);
    EXPECT_EQ(h->getDoubleValue_json(m_doc, "s", -1), -1);
    EXPECT_STREQ(h->getStringValue_json(m_doc, "i", "no"), "no");
}

TEST_F(CDictHelperTest, ArraysAndSubValues)
{
    // Null elements count too, hence 5. An object has no array count, so the default comes back
    // instead of its member count.
    EXPECT_EQ(h->getArrayCount_json(m_doc, "arr", -1), 5);
    EXPECT_EQ(h->getArrayCount_json(m_doc, "obj", -1), -1);
    EXPECT_EQ(h->getArrayCount_json(m_doc["arr"], -1), 5);
    EXPECT_EQ(h->getArrayCount_json(m_doc["obj"], -1), -1);

    EXPECT_EQ(h->getIntValueFromArray_json(m_doc, "arr", 0, -1), 1);
    EXPECT_EQ(h->getIntValueFromArray_json(m_doc, "arr", 1, -1), -1);  // null element
    EXPECT_STREQ(h->getStringValueFromArray_json(m_doc, "arr", 2, ""), "x");
    EXPECT_TRUE(h->getBoolValueFromArray_json(m_doc, "arr", 3, false));
    EXPECT_EQ(h->getFloatValueFromArray_json(m_doc, "arr", 4, 0), 2.5f);
    // Five elements make 4 the last index. A negative index must be refused as well: as
    // RapidJSON's unsigned index it would turn into a huge one.
    EXPECT_EQ(h->getIntValueFromArray_json(m_doc, "arr", 5, -9), -9);  // past the end
    EXPECT_EQ(h->getIntValueFromArray_json(m_doc, "arr", -1, -9), -9);
    EXPECT_EQ(h->getIntValueFromArray_json(m_doc, "obj", 0, -9), -9);  // not an array

    // Calls can be chained, because a sub-value that is not found comes back as a null value, for
    // which the getters give their defaults.
    EXPECT_EQ(h->getIntValue_json(h->getSubDictionary_json(m_doc, "obj"), "k", 0), 4);
    EXPECT_TRUE(h->getSubDictionary_json(m_doc, "absent").IsNull());
    EXPECT_STREQ(h->getSubDictionary_json(m_doc, "arr", 2).GetString(), "x");
    EXPECT_TRUE(h->getSubDictionary_json(m_doc, "arr", 9).IsNull());
    EXPECT_EQ(h->getSubDictionary_json(m_doc["arr"], 0).GetInt(), 1);
    EXPECT_TRUE(h->getSubDictionary_json(m_doc["obj"], 0).IsNull());

    // A value that is itself null does not exist, yet a member set to null does: asked by name, it
    // is the member's presence that counts.
    EXPECT_TRUE(h->checkObjectExist_json(m_doc));
    EXPECT_FALSE(h->checkObjectExist_json(m_doc["n"]));
    EXPECT_TRUE(h->checkObjectExist_json(m_doc, "n"));
    EXPECT_FALSE(h->checkObjectExist_json(m_doc, "absent"));
    EXPECT_TRUE(h->checkObjectExist_json(m_doc["arr"], 4));
    EXPECT_FALSE(h->checkObjectExist_json(m_doc["arr"], 5));
    EXPECT_FALSE(h->checkObjectExist_json(m_doc["arr"], -1));
    EXPECT_FALSE(h->checkObjectExist_json(m_doc["obj"], 0));
}

TEST_F(CDictHelperTest, StringChecksAndGuids)
{
    // Missing and null pass as strings here; a present value of another kind, such as the number
    // 7, fails.
    EXPECT_TRUE(h->IsString(m_doc, "absent", nullptr));
    EXPECT_TRUE(h->IsString(m_doc, "n", nullptr));
    EXPECT_TRUE(h->IsString(m_doc, "s", nullptr));
    EXPECT_FALSE(h->IsString(m_doc, "i", nullptr));

    const GUID g = h->getGUIDValue_json(m_doc, "guid");
    EXPECT_EQ(ZrTool::FormatGuid(g), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    // Missing or too short: the null GUID, no exception.
    const GUID none{};
    EXPECT_TRUE(h->getGUIDValue_json(m_doc, "absent") == none);
    EXPECT_TRUE(h->getGUIDValue_json(m_doc, "s") == none);

    // AddMember moves the value into the document, so it is read back through m_doc and not
    // through v.
    rapidjson::Value v = h->GetStringValue("copied", m_doc.GetAllocator());
    m_doc.AddMember("new", v, m_doc.GetAllocator());
    EXPECT_STREQ(h->getStringValue_json(m_doc, "new", ""), "copied");

    // The form with an out value copies the text too: the source may change.
    char key[] = "made";
    char text[] = "by out";
    rapidjson::Value k, t;
    h->GetStringValue(k, key, m_doc.GetAllocator());
    h->GetStringValue(t, text, m_doc.GetAllocator());
    // Had the values kept pointers to the arrays, the member would now be called "Xade" and hold
    // "Xy out".
    key[0] = text[0] = 'X';
    m_doc.AddMember(k, t, m_doc.GetAllocator());
    EXPECT_STREQ(h->getStringValue_json(m_doc, "made", ""), "by out");
}

TEST_F(CDictHelperTest, FileRoundTripIsCompactText)
{
    const std::string path = TestAppFolder().Path() + "/ZrMed.json";
    ASSERT_TRUE(h->WriteJsonFile(path.c_str(), m_doc));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text, h->FormatJsonValueToString(m_doc));
    // No ending zero may land in the file. No string in the document holds a space, so any space
    // found would come from formatting.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.substr(0, 12), R"({"i":7,"n":n)"); // members in stored order

    ZrJsonFile file;
    ASSERT_TRUE(file.ReadFile(path));
    // RapidJSON compares objects without regard to member order, which is why the order is checked
    // on the text above.
    EXPECT_TRUE(file.m_doc == m_doc);
    EXPECT_STREQ(h->getStringValue_json(file.m_doc, "zh", ""), "柱温");

    // Writing again replaces the file.
    rapidjson::Document small;
    // Much shorter than the first text, so anything left over from it would show.
    small.Parse("[1,2]");
    ASSERT_TRUE(h->WriteJsonFile(path.c_str(), small));
    EXPECT_EQ(ReadAll(path), "[1,2]");
}

TEST_F(CDictHelperTest, MissingMalformedAndUnwritableFilesFail)
{
    struct Case {
        const char* name;
        const char* text; // null: no file
    };
    // Covers a missing file, no content, an array and object left open, plain text, and a complete
    // object followed by more text.
    const Case cases[] = {
        {"absent.json", nullptr},
        {"empty.json", ""},
        {"cut.json", R"({"a":[1,2)"},
        {"junk.json", "not json"},
        {"trailing.json", R"({"a":1} x)"},
    };
    for (const Case& c : cases) {
        // The file is left out for a null text. Both readers, ReadJsonFile and ZrJsonFile, must
        // refuse each case.
        if (c.text)
            TestAppFolder().WriteFile(c.name, c.text);
        rapidjson::Document doc;
        EXPECT_FALSE(h->ReadJsonFile((TestAppFolder().Path() + "/" + c.name).c_str(), doc)) << c.name;
        ZrJsonFile file;
        EXPECT_FALSE(file.ReadFile(TestAppFolder().Path() + "/" + c.name)) << c.name;
    }
    // A null path must answer false like the other failures.
    rapidjson::Document doc;
    EXPECT_FALSE(h->ReadJsonFile(nullptr, doc));
    EXPECT_FALSE(h->ReadJsonFile(TestAppFolder().Path().c_str(), doc)); // a folder
    EXPECT_FALSE(h->WriteJsonFile((TestAppFolder().Path() + "/no/such/folder/x.json").c_str(), m_doc));
    EXPECT_FALSE(h->WriteJsonFile(TestAppFolder().Path().c_str(), m_doc)); // a folder
}

TEST_F(CDictHelperTest, ValueWithoutJsonTextLeavesTheFileAsItWas)
{
    // 2e308 is past the largest double and reads as infinite.
    TestAppFolder().WriteFile("huge.json", R"({"flow":2e308,"name":"kept"})");
    ZrJsonFile file;
    // Reading succeeds; the failure comes when writing, since JSON has no notation for infinity.
    // The formatter answers that with empty text.
    ASSERT_TRUE(file.ReadFile(TestAppFolder().Path() + "/huge.json"));
    EXPECT_EQ(h->FormatJsonValueToString(file.m_doc), "");

    const std::string path = TestAppFolder().Path() + "/ZrMed-huge.json";
    // Earlier content that must survive the refused write. The file name is used by this test
    // alone, so the count of one warning below belongs to it.
    TestAppFolder().WriteFile("ZrMed-huge.json", R"({"flow":1.5})");
    EXPECT_FALSE(h->WriteJsonFile(path.c_str(), file.m_doc));
    EXPECT_EQ(ReadAll(path), R"({"flow":1.5})");
    EXPECT_EQ(CountOf(LogTextOf(TestAppFolder().Path(), ".WARNING.log"),
                      "WriteJsonFile: " + path + " not written"),
              1);
}

std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close)
{
    // Nested(2, "[", "1", "]") gives "[[1]]".
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST_F(CDictHelperTest, NestingIsReadUpToTheLimitAndRefusedPastIt)
{
    const int limit = CDictHelper::kMaxJsonDepth;
    // Pinned because the expected log text below spells out 256.
    ASSERT_EQ(limit, 256);
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    // The inner "[]" is a level of its own: 255 objects around it make 256 and are read, 256
    // objects make 257 and are refused.
    const Case cases[] = {
        {"arrays-at-limit.json", Nested(limit, "[", "1", "]"), true},
        {"objects-at-limit.json", Nested(limit - 1, R"({"a":)", "[]", "}"), true},
        {"arrays-past-limit.json", Nested(limit + 1, "[", "1", "]"), false},
        {"objects-past-limit.json", Nested(limit, R"({"a":)", "[]", "}"), false},
        // Brackets inside strings do not nest.
        {"brackets-in-text.json", "[\"" + std::string(5000, '[') + "\"]", true},
        // What a user may be handed: 200,000 brackets that never close.
        {"deep.json", std::string(200000, '['), false},
        {"deep-closed.json", Nested(100000, "[", "", "]"), false},
    };
    for (const Case& c : cases) {
        TestAppFolder().WriteFile(c.name, c.text);
        rapidjson::Document doc;
        const std::string path = TestAppFolder().Path() + "/" + c.name;
        EXPECT_EQ(h->ReadJsonFile(path.c_str(), doc), c.ok) << c.name;
        // Starts with the file name, so each case counts its own refusals although the log is
        // shared. For deep.json it also shows that the depth stopped the reading, not the missing
        // closing brackets.
        const std::string refusal = std::string(c.name) + " nests arrays or objects deeper than 256 levels";
        EXPECT_EQ(CountOf(LogTextOf(TestAppFolder().Path(), ".WARNING.log"), refusal), c.ok ? 0 : 1)
            << c.name;
        // The inputs are compact already, so formatting must give back the same text.
        if (c.ok)
            EXPECT_EQ(h->FormatJsonValueToString(doc), c.text) << c.name;
    }
}

TEST(CDictHelper, OneInstanceForConcurrentFirstCallers)
{
    // Removes an instance left by earlier tests, so that the threads really compete to create it.
    CDictHelper::destroyInstance();
    // Sized beforehand and written by one thread per slot, so no lock is needed; the joins come
    // before the slots are read.
    std::vector<CDictHelper*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = CDictHelper::getInstance(); });
    for (auto& t : threads)
        t.join();
    for (CDictHelper* p : seen)
        EXPECT_EQ(p, seen[0]);
    // After a destroy the next call must build a new instance. Its address may equal the old one,
    // so the check is just for non-null.
    CDictHelper::destroyInstance();
    EXPECT_NE(CDictHelper::getInstance(), nullptr);
}

} // namespace
