// Putting bound values into statement text.
#include "ZrDBTool/db/ZrDBParam.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Escaping needs only an initialised handle, no server.
class ZrDBParamTest : public ::testing::Test {
protected:
    // Sets up a handle that never connects. Its character set is given by hand because escaping
    // follows it, and no server is there to agree on one.
    void SetUp() override
    {
        ASSERT_NE(mysql_init(&m_mysql), nullptr);
        mysql_set_character_set(&m_mysql, "utf8mb4");
    }
    void TearDown() override { mysql_close(&m_mysql); }

    // Returns the bound text, or the error when binding failed, so a test can examine either. A
    // result other than expectOk is reported here, and the test goes on.
    std::string Bind(const std::string& sql, const ZrDBParams& params, bool expectOk = true)
    {
        std::string out, error;
        bool ok = ZrDBBindParams(sql, params, m_mysql, out, error);
        EXPECT_EQ(ok, expectOk) << sql << ": " << error;
        return ok ? out : error;
    }

    MYSQL m_mysql{};
};

} // namespace

TEST_F(ZrDBParamTest, ValuesAreEscapedAndQuoted)
{
    struct Case {
        ZrDBParam value;
        const char* text;
    };
    // The integer cases include the largest signed and unsigned 64-bit values. 0.1 is written with
    // 17 significant digits, enough to read back the same double. The string built with length 6
    // keeps its zero byte, which a plain literal would end at; it has to come out as a backslash
    // and 0.
    const Case cases[] = {
        {ZrDBParam(), "NULL"},
        {ZrDBParam(nullptr), "NULL"},
        {ZrDBParam(static_cast<const char*>(nullptr)), "NULL"},
        {ZrDBParam(42), "42"},
        {ZrDBParam(-7L), "-7"},
        {ZrDBParam(9223372036854775807LL), "9223372036854775807"},
        {ZrDBParam(18446744073709551615ULL), "18446744073709551615"},
        {ZrDBParam(true), "1"},
        {ZrDBParam(0.1), "0.10000000000000001"},
        {ZrDBParam(-2.5), "-2.5"},
        {ZrDBParam(""), "''"},
        {ZrDBParam("O'Brien"), "'O\\'Brien'"},
        {ZrDBParam("x' OR '1'='1"), "'x\\' OR \\'1\\'=\\'1'"},
        {ZrDBParam("back\\slash \"q\""), "'back\\\\slash \\\"q\\\"'"},
        {ZrDBParam(std::string("a\0b\n\r\x1a", 6)), "'a\\0b\\n\\r\\Z'"},
        {ZrDBParam("谱图"), "'谱图'"},
        {ZrDBParam("?"), "'?'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bind("select ?", {c.value}), std::string("select ") + c.text) << c.text;
}

TEST_F(ZrDBParamTest, NumbersIgnoreADecimalCommaLocale)
{
    // Copied into a string because a later setlocale may overwrite the text its pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Package locales-all (scripts/install-deps) provides it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5");  // the locale is in force
    // Both numbers are exact in binary (.125 is one eighth), so no rounding digits blur the
    // comparison.
    EXPECT_EQ(Bind("select ?, ?", {ZrDBParam(2.5), ZrDBParam(-1234567.125)}),
              "select 2.5, -1234567.125");
    // The locale holds for the whole process and would otherwise reach the tests that follow.
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(ZrDBParamTest, OnlyPlaceholdersOutsideQuotesAndCommentsTakeValues)
{
    struct Case {
        const char* sql;
        const char* bound;
    };
    // Each statement has one marker that takes the value and one question mark that must stay. A
    // doubled quote and a backslashed quote both leave the string open, so the mark after them is
    // still text.
    const Case cases[] = {
        {"select '?', ?", "select '?', 1"},
        {"select \"?\" , ?", "select \"?\" , 1"},
        {"select `a?` from t where x = ?", "select `a?` from t where x = 1"},
        {"select 'it''s ?', ?", "select 'it''s ?', 1"},
        {"select 'a\\'?', ?", "select 'a\\'?', 1"},
        {"select /* ? */ ?", "select /* ? */ 1"},
        {"select ? -- ?\n", "select 1 -- ?\n"},
        {"select ? # ?", "select 1 # ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bind(c.sql, {1}), c.bound) << c.sql;
}

TEST_F(ZrDBParamTest, MismatchesAndBadNumbersAreRefusedWithoutShowingValues)
{
    // One value for two markers: the error speaks of the markers.
    EXPECT_NE(Bind("select ?, ?", {"secret-1"}, false).find("more '?'"), std::string::npos);
    // Two values for one marker; both start with "secret", so one search finds either of them in
    // the message.
    std::string err = Bind("select ?", {"secret-2", "secret-3"}, false);
    EXPECT_EQ(err.find("secret"), std::string::npos) << err;
    Bind("select 1", {1}, false);
    // NaN and infinity have no SQL literal, so binding has to fail.
    Bind("select ?", {std::nan("")}, false);
    Bind("select ?", {std::numeric_limits<double>::infinity()}, false);
    // No markers and no values is a match, and the text passes unchanged.
    EXPECT_EQ(Bind("select 1", {}), "select 1");
}

TEST_F(ZrDBParamTest, BlobsKeepEveryByte)
{
    std::string bytes;
    // Covers every byte value once, among them zero, both quotes and the backslash.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    ZrDBParam blob = ZrDBParam::Blob(bytes.data(), bytes.size());
    EXPECT_EQ(blob.GetKind(), ZrDBParam::KIND_BLOB);
    EXPECT_EQ(blob.GetText(), bytes);
    std::string out = Bind("select ?", {blob});
    EXPECT_EQ(out.find('\0'), std::string::npos); // zero bytes are escaped
    EXPECT_EQ(ZrDBParam::Blob(nullptr, 0).GetText(), "");
}

TEST_F(ZrDBParamTest, BlobBytesAreCopiedAtMostOnceOnTheWayToTheStatement)
{
    std::string bytes(4096, '\0');
    // Starts with a zero byte, so writing 'x' there later is sure to change the buffer.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string original = bytes;

    // A view hands the caller's bytes through a parameter list untouched.
    const ZrDBParams viewed{ZrDBParam::BlobView(bytes.data(), bytes.size()), 1};
    EXPECT_EQ(viewed[0].GetKind(), ZrDBParam::KIND_BLOB);
    // Comparing addresses shows that nothing was copied; equal contents would not.
    EXPECT_EQ(viewed[0].GetText().data(), bytes.data());
    EXPECT_EQ(viewed[0].GetText().size(), bytes.size());

    // An owned blob is copied once; its copies share those bytes, and a
    // later change of the caller's buffer does not reach them.
    const ZrDBParam owned = ZrDBParam::Blob(bytes.data(), bytes.size());
    const ZrDBParams list{owned, 2};
    ZrDBParam assigned;
    // Assigning over a NULL value must share the bytes just as copying does.
    assigned = list[0];
    EXPECT_NE(owned.GetText().data(), bytes.data());
    EXPECT_EQ(list[0].GetText().data(), owned.GetText().data());
    EXPECT_EQ(assigned.GetText().data(), owned.GetText().data());
    bytes[0] = 'x';
    // Compared with the earlier copy, since the caller's buffer has changed by now.
    EXPECT_EQ(assigned.GetText(), original);

    // Taken over from a string: the string's own buffer, no copy.
    std::string taken = original;
    // At 4096 bytes the text lies on the heap, so a move hands over the same address; a very short
    // string may be stored inside the object and would move to a new one.
    const char* where = taken.data();
    const ZrDBParam moved = ZrDBParam::Blob(std::move(taken));
    EXPECT_EQ(moved.GetText().data(), where);
    EXPECT_EQ(moved.GetText(), original);

    // An empty view is an empty blob, bound as such.
    EXPECT_EQ(ZrDBParam::BlobView(nullptr, 0).GetText(), "");
    // The result is an empty string and not NULL, although the pointer is null.
    EXPECT_EQ(Bind("select ?", {ZrDBParam::BlobView(nullptr, 0)}), "select ''");
    EXPECT_EQ(Bind("select ?", {ZrDBParam::BlobView("a'b", 3)}), "select 'a\\'b'");
}
