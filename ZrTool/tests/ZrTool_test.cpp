// The static utilities: GUID, MD5, INI, number and time text, splitting,
// conversions, the application folder, the COM port map and running programs.
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrComPortMap.h"
#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/TestAppFolder.h"
#include "testing/kit/AppDirScope.h"
#include "testing/kit/FileText.h"
#include "testing/kit/LocalTime.h"
#include "testing/kit/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <pty.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A namespace-scope initializer, so the folder is set before a test body runs; the INI warning
// test below reads its log from that same test folder.
const bool g_useAppFolder = UseTestAppFolder();  // logs of this program

} // namespace

// ---------------------------------------------------------------- GUID text

TEST(ZrToolGuid, FormatsUpperCaseFieldsInOrder)
{
    const GUID g{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(ZrTool::FormatGuid(g), "0123ABCD-4567-89EF-0123-456789ABCDEF");
    // Small values show the zero padding: the groups keep their widths of 8, 4, 4, 4 and 12
    // digits. The first two bytes of the array form the fourth group, the other six the last one.
    const GUID small{0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0x4}};
    EXPECT_EQ(ZrTool::FormatGuid(small), "00000001-0002-0003-0000-000000000004");
}

// Fields are read by position, and the length is what decides between a GUID and the null one: 33
// characters give the null GUID, 34 are enough and leave the last byte 0. Bad digits spoil just
// their own field, so the text around them is still used.
TEST(ZrToolGuid, ParsesFieldsAtTheirPlaces)
{
    struct Case {
        const char* text;
        GUID expected;
    };
    const Case cases[] = {
        {"0123ABCD-4567-89EF-0123-456789ABCDEF", {0x0123ABCD, 0x4567, 0x89EF, {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}},
        // Lower case reads the same.
        {"0123abcd-4567-89ef-0123-456789abcdef", {0x0123ABCD, 0x4567, 0x89EF, {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}},
        // The dashes are not looked at.
        {"0123ABCDx4567x89EFx0123x456789ABCDEF", {0x0123ABCD, 0x4567, 0x89EF, {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}},
        // A field without hexadecimal digits reads 0.
        {"ZZZZZZZZ-4567-GGGG-0123-456789ABCDEF", {0, 0x4567, 0, {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}},
        // 34 characters: the last byte is missing and reads 0.
        {"0123ABCD-4567-89EF-0123-456789ABCD", {0x0123ABCD, 0x4567, 0x89EF, {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0}}},
        // Too short: the null GUID, no exception.
        {"", {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}},
        {"0123ABCD", {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}},
        {"0123ABCD-4567-89EF-0123-456789ABC", {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        GUID g{};
        // The call must not throw on bad text. Comparing formatted text instead of the structs
        // makes a failure print both GUIDs readably.
        EXPECT_NO_THROW(g = ZrTool::GetGuid(c.text)) << c.text;
        EXPECT_EQ(ZrTool::FormatGuid(g), ZrTool::FormatGuid(c.expected)) << c.text;
    }
}

TEST(ZrToolGuid, NewGuidsAreDistinctVersion4AndRoundTrip)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, A or B, which are
    // the values the variant bits allow.
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const GUID g = ZrTool::NewGuid();
        const std::string text = ZrTool::FormatGuid(g);
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        EXPECT_TRUE(ZrTool::GetGuid(text) == g) << text;
        // A repeated GUID would not enter the set twice, so the final size of 2000 proves that all
        // draws differ.
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

// fork copies the parent's memory, including random bytes held for later. Unless the generator
// notices the fork, parent and child would both make their next GUID from the same bytes.
TEST(ZrToolGuid, AForkedChildMakesOtherGuidsThanItsParent)
{
    ZrTool::NewGuid();  // the parent holds random bytes it has not used yet
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string text = ZrTool::FormatGuid(ZrTool::NewGuid());
        // _exit leaves the child at once, without running the exit handlers and buffered output it
        // inherited from the test program. The code is 0 only if the whole text was written.
        _exit(write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent closes its write end before reading; otherwise a child that died without writing
    // would leave read blocked instead of returning 0.
    close(out[1]);
    char text[64] = {};
    // One read is enough, since a pipe passes a write of 36 bytes as a whole. The byte left over
    // keeps the text terminated.
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    // Reaps the child, so no zombie process stays behind while the other tests run.
    waitpid(child, &status, 0);
    ASSERT_EQ(n, 36);
    // This is the parent's first GUID after the fork, the one that would match the child's if both
    // used the same stored bytes.
    EXPECT_NE(std::string(text, 36), ZrTool::FormatGuid(ZrTool::NewGuid()));
}

// ---------------------------------------------------------------------- MD5

TEST(ZrToolMD5, MatchesKnownDigests)
{
    struct Case {
        // A std::string and not a char pointer: the generated texts start with a zero byte, so
        // their length cannot come from a terminator.
        std::string text;
        const char* md5;
    };
    std::string b55, b56, b64;
    for (int i = 0; i < 64; ++i) {
        // MD5 pads with one byte and an 8-byte length up to a multiple of 64. 55 bytes fill one
        // block exactly (55 + 1 + 8 = 64), 56 spill into a second one, and 64 leave a block made
        // of padding alone.
        if (i < 55)
            b55 += static_cast<char>(i);
        if (i < 56)
            b56 += static_cast<char>(i);
        b64 += static_cast<char>(i);
    }
    std::string pattern;
    // Starts 3, 10, 17 and repeats after 251 bytes. As 8192 is no multiple of 251, successive file
    // blocks differ, and a block that was skipped, repeated or swapped would change the digest.
    // The length is two full blocks and 3616 bytes.
    for (int i = 0; i < 20000; ++i)
        pattern += static_cast<char>((i * 7 + 3) % 251);
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {std::string(80, ' ').replace(0, 80, "12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding edges: one byte short of, at and past the length field.
        {b55, "6912ee65fff2d9f9ce2508cddf8bcda0"},
        {b56, "51fdd1acda72405dfdfa03fcb85896d7"},
        {b64, "b2d3f56bc197fd985d5965079b5e7148"},
        // More than two 8192-byte blocks.
        {pattern, "6b8d8515768d866f41dbc3e59c0dc9bc"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(ZrTool::GetStringMD5(c.text), c.md5) << c.text.size() << " bytes";
        // The same bytes go through a file, so the block-wise reader must agree with the one-piece
        // digest for each length, the empty file included.
        WriteAll(dir.File("f.bin"), c.text);
        EXPECT_EQ(ZrTool::GetFileMD5(dir.File("f.bin")), c.md5) << c.text.size() << " bytes from a file";
    }
}

TEST(ZrToolMD5, UnreadableFileGivesEmptyTextWithoutThrowing)
{
    ScratchDir dir;
    // Starts with text, so the empty result for the missing file must come from the call.
    std::string md5 = "x";
    EXPECT_NO_THROW(md5 = ZrTool::GetFileMD5(dir.File("missing")));
    EXPECT_EQ(md5, "");
    // A folder opens but cannot be read.
    EXPECT_NO_THROW(md5 = ZrTool::GetFileMD5(dir.Path()));
    EXPECT_EQ(md5, "");
}

// ---------------------------------------------------------------------- INI

TEST(ZrToolIni, ReadsAsThePrivateProfileFunctionsDo)
{
    ScratchDir dir;
    const std::string file = dir.File("set.ini");
    // The file holds one oddity after another: blanks around values, matching and lone quotes, an
    // empty value, blanks inside the brackets, and a key and a section that come back in other
    // letter case.
    WriteAll(file,
             "; settings\n"
             "[DB]\n"
             "Host = 127.0.0.1  \n"
             "Port=3306\n"
             "Quoted=\"  spaced  \"\n"
             "Single='x'\n"
             "Half=\"open\n"
             "Empty=\n"
             "port=9999\n"
             "[ Other ]\n"
             "Host=other\n"
             "Ratio=2.5\n"
             "[db]\n"
             "Late=ignored\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    const Case cases[] = {
        {"DB", "Host", "d", "127.0.0.1"},      // trimmed
        {"db", "HOST", "d", "127.0.0.1"},      // names ignore case
        {"DB", "Quoted", "d", "  spaced  "},   // matching quotes are removed
        {"DB", "Single", "d", "x"},
        {"DB", "Half", "d", "\"open"},         // a lone quote stays
        {"DB", "Empty", "d", ""},              // an empty value is not the default
        {"DB", "Port", "d", "3306"},           // the first of two keys wins
        {"Other", "Host", "d", "other"},       // sections keep their keys apart
        {"DB", "Late", "d", "d"},              // the first of two sections wins
        {"DB", "Missing", "fallback", "fallback"},
        {"Nope", "Host", "3", "3"},
        {"DB", "Missing", "trail   ", "trail"}, // a default loses trailing blanks
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTool::GetIniString(c.section, c.key, c.def, file), c.expected) << c.section << "/" << c.key;

    // The default of the numeric readers is passed as text and goes through the same conversion as
    // a value from the file.
    EXPECT_EQ(ZrTool::GetIniInt("DB", "Port", "0", file), 3306);
    EXPECT_EQ(ZrTool::GetIniInt("DB", "Missing", "3", file), 3);
    EXPECT_EQ(ZrTool::GetIniInt("Other", "Host", "3", file), 3);  // a word: the default
    // The float reader adds 0.0000001 before narrowing to float. At 2.5 neighbouring floats lie
    // about 0.00000024 apart, so the addition rounds away; at 0, in the next check, it remains
    // visible.
    EXPECT_FLOAT_EQ(ZrTool::GetIniFloat("Other", "Ratio", "0", file), static_cast<float>(2.5 + 0.0000001));
    EXPECT_EQ(ZrTool::GetIniFloat("Other", "Missing", "0", file), static_cast<float>(0.0000001));
    // A file that does not exist behaves like a missing key: the default comes back.
    EXPECT_EQ(ZrTool::GetIniString("DB", "Host", "none", dir.File("missing.ini")), "none");
}

// The lengths are 150, 121 and 120 bytes, so a fixed buffer of 100 bytes on the way would cut
// them. The same must hold for a long default.
TEST(ZrToolIni, ValuesComeBackWhole)
{
    ScratchDir dir;
    const std::string file = dir.File("long.ini");
    std::string chinese = "a";
    for (int i = 0; i < 40; ++i)
        chinese += "中";  // three bytes each
    // The characters in the middle have a meaning elsewhere in an INI file. Inside a value they
    // must be kept: only the first equals sign splits the line, and the semicolon and number sign
    // start no comment.
    const std::string pwd = std::string(60, 'p') + "=;#[]" + std::string(55, 'q');  // 120 bytes
    ZrTool::SetIniString("S", "Ascii", std::string(150, 'x'), file);
    ZrTool::SetIniString("S", "Chinese", chinese, file);
    ZrTool::SetIniString("User", "AdminInitPwd", pwd, file);
    EXPECT_EQ(ZrTool::GetIniString("S", "Ascii", "", file), std::string(150, 'x'));
    EXPECT_EQ(ZrTool::GetIniString("S", "Chinese", "", file), chinese);
    EXPECT_EQ(ZrTool::GetIniString("User", "AdminInitPwd", "", file), pwd);
    EXPECT_EQ(ZrTool::GetIniString("S", "Missing", std::string(120, 'd'), file), std::string(120, 'd'));
}

TEST(ZrToolIni, NumbersOutOfRangeOrNotNumbersGiveTheDefaultWithOneWarning)
{
    ScratchDir dir;
    const std::string file = dir.File("numbers.ini");
    WriteAll(file, "[Run]\nok=45\nzero=0\nneg=-7\nplus=+12\nmax=71582\nover=71583\nword=abc\n"
                   "long=99999999999999999999\nexp=1e3\nhalf=2.5\nempty=\nhex=0x10\ntail=12abc\n"
                   "sign=+-3\nbig=2147483648\n"
                   "[F]\nok=2.5\nexp=1e3\nword=abc\nhuge=1e300\ninf=inf\nnan=nan\ntail=1.5x\nempty=\n");
    // Counts the warnings logged so far. The log grows from case to case, so the checks below
    // compare the count before and after a call and not its absolute value.
    auto warnings = [] { return CountOf(LogTextOf(TestAppFolder().Path(), ".ZrTool.WARNING.log"), "[Run] "); };
    struct Case {
        const char* key;
        int expected;
        bool warned;
    };
    // Read as minutes from 0 to 71582, default 30.
    const Case ranged[] = {
        {"ok", 45, false},     {"zero", 0, false},   {"max", 71582, false}, {"missing", 30, false},
        {"neg", 30, true},     {"over", 30, true},   {"word", 30, true},    {"long", 30, true},
        {"exp", 30, true},     {"half", 30, true},   {"empty", 30, true},   {"hex", 30, true},
        {"tail", 30, true},    {"plus", 12, false},  {"sign", 30, true},    {"big", 30, true},
    };
    for (const Case& c : ranged) {
        const int before = warnings();
        // The last two arguments are the range, both ends included: 0 and 71582 pass, 71583 gives
        // the default.
        EXPECT_EQ(ZrTool::GetIniInt("Run", c.key, "30", file, 0, 71582), c.expected) << c.key;
        // A missing key is normal and stays silent; a key that is there with an empty or unusable
        // value is warned about exactly once.
        EXPECT_EQ(warnings() - before, c.warned ? 1 : 0) << c.key;
    }
    // Without a range: any int.
    const Case any[] = {
        {"neg", -7, false}, {"over", 71583, false}, {"big", 3, true}, {"word", 3, true}, {"exp", 3, true}};
    // With no range given the limits are those of int: -7 and 71583 now pass, while 2147483648,
    // one above the largest int, still gives the default.
    for (const Case& c : any) {
        const int before = warnings();
        EXPECT_EQ(ZrTool::GetIniInt("Run", c.key, "3", file), c.expected) << c.key;
        EXPECT_EQ(warnings() - before, c.warned ? 1 : 0) << c.key;
    }
    // The warning has to name section, key, offending value and file, so that the bad line can be
    // found from the log alone.
    EXPECT_NE(LogTextOf(TestAppFolder().Path(), ".ZrTool.WARNING.log").find("[Run] over=71583 in " + file),
              std::string::npos);

    // The default gets the same addition as a value that was read. At 0.5 floats are about
    // 0.00000006 apart, so here it does change the result.
    const float byDefault = static_cast<float>(0.5 + 0.0000001);
    const std::pair<const char*, float> floats[] = {
        {"ok", static_cast<float>(2.5 + 0.0000001)}, {"exp", static_cast<float>(1000 + 0.0000001)},
        {"word", byDefault}, {"huge", byDefault},    {"inf", byDefault}, {"nan", byDefault},
        {"tail", byDefault}, {"empty", byDefault},   {"missing", byDefault}};
    // Unlike the int reader, this one accepts an exponent. Infinity, NaN, numbers beyond float and
    // trailing text all give the default.
    for (const auto& [key, expected] : floats)
        EXPECT_EQ(ZrTool::GetIniFloat("F", key, "0.5", file), expected) << key;
}

TEST(ZrToolIni, WritesNumbersAsPrintfAndKeepsTheRestOfTheFile)
{
    ScratchDir dir;
    const std::string file = dir.File("w.ini");
    WriteAll(file, "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    // The name is matched without regard to case, but the line is rewritten with the caller's
    // spelling, so x becomes X.
    ZrTool::SetIniInt("a", "X", -42, file);      // replaces x in place
    ZrTool::SetIniFloat("A", "f", 1.5f, file);   // new key at the end of [A]
    ZrTool::SetIniString("C", "s", "text", file); // new section at the end
    ZrTool::SetIniFloat("B", "small", 0.1f, file);
    // The whole text is compared, so comment, order and blank lines must survive. New keys go
    // below the last key of their section, above the blank line that follows it; this is why small
    // lands before [C] although [C] was added first.
    EXPECT_EQ(ReadAll(file),
              "; keep me\n[A]\nX=-42\nf=1.500000\n\n[B]\ny=2\nsmall=0.100000\n\n[C]\ns=text\n");
    // What was written "%f" reads back with the 1e-7 added.
    EXPECT_EQ(ZrTool::GetIniFloat("A", "F", "0", file), static_cast<float>(1.5 + 0.0000001));
    EXPECT_EQ(ZrTool::GetIniInt("A", "x", "0", file), -42);

    // A missing file is created; a line break cannot start a key of its own.
    const std::string fresh = dir.File("fresh.ini");
    // The line break is turned into a blank, so the second half stays part of the value of k.
    // Written as it is, it would read back as a separate key.
    ZrTool::SetIniString("S", "k", "one\nInjected=1", fresh);
    EXPECT_EQ(ReadAll(fresh), "[S]\nk=one Injected=1\n");
    EXPECT_EQ(ZrTool::GetIniString("S", "Injected", "none", fresh), "none");
}

TEST(ZrToolIni, KeepsWindowsLineEnds)
{
    ScratchDir dir;
    const std::string file = dir.File("crlf.ini");
    WriteAll(file, "[A]\r\nx=1\r\n");
    // The carriage return belongs to the line end and must not show up in the value.
    EXPECT_EQ(ZrTool::GetIniString("A", "x", "", file), "1");
    ZrTool::SetIniString("A", "y", "2", file);
    // The added line takes over the line end the file already uses, so the file does not end up
    // with a mixture.
    EXPECT_EQ(ReadAll(file), "[A]\r\nx=1\r\ny=2\r\n");
}

// Eight threads write 160 different keys into one file. If two updates overlapped, the later one
// would put back a text without the other's key.
TEST(ZrToolIni, ConcurrentWritersLoseNoKey)
{
    ScratchDir dir;
    const std::string file = dir.File("shared.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &file] {
            for (int k = 0; k < 20; ++k)
                ZrTool::SetIniInt("T" + std::to_string(t), "K" + std::to_string(k), t * 100 + k, file);
        });
    for (auto& th : threads)
        th.join();
    // The values run from 0 to 719, so the default of -1 cannot be mistaken for one of them and
    // marks a lost key.
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(ZrTool::GetIniInt("T" + std::to_string(t), "K" + std::to_string(k), "-1", file), t * 100 + k);
}

// ---------------------------------------------------------- numbers and text

TEST(ZrToolNumbers, DoubleToStrTrimsZerosThenThePoint)
{
    // The results are those of six decimals with the tail trimmed: 0.0000004 becomes 0.000000 and
    // then 0, and 1234.5678901 loses its last digit and a zero. Trimming has to stop at the point,
    // or 10 would shrink to 1.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},   {2.0, "2"},        {0.0, "0"},     {-0.0, "-0"},       {10.0, "10"},
        {100.0, "100"}, {-2.25, "-2.25"},  {0.0000004, "0"}, {1234.5678901, "1234.56789"},
        {0.000001, "0.000001"}, {1e15, "1000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTool::DoubleToStr(c.first), c.second) << c.first;
}

// The narrow reader adds one ten-millionth; the wide one, which reads typed
// set points, gives the number as typed.
TEST(ZrToolNumbers, TextToDouble)
{
    // Reading stops at the first character that does not fit, so 7.5kg gives 7.5 and abc gives 0.
    const std::pair<const char*, double> cases[] = {
        {"0", 0.0}, {"-1", -1.0}, {"2.5", 2.5}, {"  3", 3.0}, {"abc", 0.0}, {"1e3", 1000.0}, {"7.5kg", 7.5},
        {"35.3", 35.3}, {"2.01", 2.01},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ZrTool::CStrToDouble(c.first), c.second + 0.0000001) << c.first;
        // Filled with zeros because StringToWide writes no terminator; without this the text would
        // run on into stale characters.
        wchar_t wide[64] = {};
        ZrTool::StringToWide(c.first, wide);
        // Compared exactly: 35.3 and 2.01 have no exact binary form, so even a tiny addition would
        // show.
        EXPECT_EQ(ZrTool::WStrToDouble(wide), c.second) << c.first;
    }
    // A null pointer reads as 0, and the addition still applies.
    EXPECT_DOUBLE_EQ(ZrTool::CStrToDouble(nullptr), 0.0000001);
}

TEST(ZrToolNumbers, IsDoubleEqualByDigitsOrOneTenMillionth)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        int digits;
        bool equal;
    };
    // With 2 digits a difference of 0.004 is still equal and 0.02 is not; with 0 digits 0.5 passes
    // and 1 does not. 0.00000005 passes even at 12 digits because it is below one ten-millionth.
    // NaN equals nothing, itself included.
    const Case cases[] = {
        {1.0, 1.004, 2, true},   {1.0, 1.02, 2, false},   {1.0, 1.00000005, 12, true},
        {5.0, 5.0, 20, true},    {1.0, 2.0, 0, false},    {1.0, 1.5, 0, true},
        {nan, nan, 2, false},    {nan, 1.0, 2, false},    {-1.0, -1.0009, 3, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTool::IsDoubleEqual(c.a, c.b, c.digits), c.equal) << c.a << " " << c.b << " " << c.digits;
}

TEST(ZrToolNumbers, AverageAndSampleDeviationInFloatPrecision)
{
    // The sum is 40 over 8 values, so the mean is 5. The squared deviations add up to 32; divided
    // by 7, one less than the count, and rooted they give 2.1380899.
    const std::vector<double> values{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(ZrTool::CalcAvg(values), 5.0);
    const double sd = ZrTool::CalcSd(values);
    EXPECT_NEAR(sd, 2.1380899, 1e-6);
    // Going through float changes nothing, which shows that the result was already rounded to
    // float.
    EXPECT_EQ(sd, static_cast<double>(static_cast<float>(sd)));

    const double inf = std::numeric_limits<double>::infinity();
    // Empty input gives 0 instead of a division by zero. A single value has no sample deviation,
    // as the divisor would be 0, and results that are not finite as a float also come back as 0.
    EXPECT_EQ(ZrTool::CalcAvg({}), 0.0);
    EXPECT_EQ(ZrTool::CalcSd({}), 0.0);
    EXPECT_EQ(ZrTool::CalcSd({3.0}), 0.0);
    EXPECT_EQ(ZrTool::CalcSd({1.0, inf}), 0.0);
    EXPECT_EQ(ZrTool::CalcSd({1e300, -1e300}), 0.0);  // too large for a float
}

// A separator ends a field, so one at the very end adds no empty field: "a," gives one field and
// "a,," two. Empty text gives none.
TEST(ZrToolText, SplitAppendsFieldsBetweenSeparators)
{
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a"}},
        {",a", {"", "a"}},          {"", {}},                 {",", {""}},
        {"abc", {"abc"}},           {"a,,", {"a", ""}},
    };
    for (const auto& c : cases) {
        // Starts filled, to show that split appends and does not clear the caller's vector.
        std::vector<std::string> parts{"kept"};
        ZrTool::split(c.text, ',', parts);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(parts, expected) << c.text;
    }
}

// COM may stand anywhere in the name but must be upper case. COM without digits gives 0, a name
// without COM gives -1, so callers can tell the two apart.
TEST(ZrToolText, PortEnumReadsTheNumberAfterCOM)
{
    const std::pair<const char*, int> cases[] = {
        {"COM3", 3}, {"COM12", 12}, {"\\\\.\\COM10", 10}, {"COM", 0}, {"ttyS0", -1}, {"", -1}, {"com3", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTool::GetPortEnum(c.first), c.second) << c.first;
}

TEST(ZrToolText, TimeTextIsTheLocalTimeNow)
{
    // The time is taken on both sides of the call, so a second that ticks over in between does not
    // fail the test. The fields run from year to second with fixed widths, so comparing the texts
    // compares the times.
    const std::string before = LocalTimeText(std::time(nullptr));
    const std::string now = ZrTool::GetCurTimeStr();
    const std::string after = LocalTimeText(std::time(nullptr));
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << now;
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(ZrToolText, ConvertsBetweenWideUtf8AndGbk)
{
    const std::string utf8 = "温度 25°C ok";
    const std::wstring wide = L"温度 25°C ok";
    EXPECT_EQ(ZrTool::WideToString(wide.c_str()), utf8);
    EXPECT_EQ(ZrTool::WideToUTF8(wide.c_str()), utf8);
    EXPECT_EQ(ZrTool::WideToString(nullptr), "");
    // A lone surrogate stands for no character; it becomes a question mark and the text after it
    // is kept.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    EXPECT_EQ(ZrTool::WideToString(lone), "a?b");

    wchar_t out[32];
    std::fill(std::begin(out), std::end(out), L'\0');
    ZrTool::StringToWide(utf8.c_str(), out);
    EXPECT_EQ(std::wstring(out), wide);

    // No terminator is written: what lay beyond stays.
    std::fill(std::begin(out), std::end(out), L'#');
    ZrTool::StringToWide("ab", out);
    EXPECT_EQ(std::wstring(out, 3), L"ab#");
    // A null source leaves the buffer as it was, so the letter from the call before is still
    // there.
    ZrTool::StringToWide(nullptr, out);
    EXPECT_EQ(out[0], L'a');

    // Broken UTF-8 becomes U+FFFD per bad byte.
    std::fill(std::begin(out), std::end(out), L'\0');
    // E4 B8 begins a three-byte character that z cuts short. Both bytes are replaced one by one
    // and z itself survives; FF is not valid anywhere in UTF-8.
    ZrTool::StringToWide("a\xE4\xB8z\xFF", out);
    EXPECT_EQ(std::wstring(out), std::wstring(L"a\uFFFD\uFFFDz\uFFFD"));

    // The bounded form keeps the buffer terminated.
    wchar_t small[4] = {L'#', L'#', L'#', L'#'};
    small[3] = 0;
    // The size counts wide characters, terminator included, so 4 leaves room for three letters.
    ZrTool::StringToWide("abcdef", small, 4);
    EXPECT_EQ(std::wstring(small), L"abc");

    // The literal is split before the A because a hexadecimal escape takes in as many digits as
    // follow, and A is one of them.
    EXPECT_EQ(ZrTool::StringToGBK("中文A"), "\xD6\xD0\xCE\xC4" "A");
    EXPECT_EQ(ZrTool::GBKToString("\xD6\xD0\xCE\xC4" "A"), "中文A");
    EXPECT_EQ(ZrTool::GBKToString("A\xD6"), "A?");  // cut-off character
}

// ------------------------------------------------------- application folder

TEST(ZrToolPath, ApplicationFolderFollowsTheVariableOnEveryCall)
{
    {
        // The trailing slash is dropped, so callers can append a slash and a file name.
        AppDirScope scope("/tmp/one/");
        EXPECT_EQ(ZrTool::GetApplicationPath(), "/tmp/one");
        // Changed directly while the scope is active: a path remembered from the first call would
        // still give the old folder.
        setenv("ORVEL_APP_DIR", "/tmp/two", 1);
        EXPECT_EQ(ZrTool::GetApplicationPath(), "/tmp/two");
    }
    const char* old = std::getenv("ORVEL_APP_DIR");
    // Copied, because the text getenv points to may be gone once the variable is removed.
    const std::string saved = old ? old : "";
    unsetenv("ORVEL_APP_DIR");
    // Without the variable the folder is the one that holds the shared library, which the stat
    // call below confirms.
    const std::string dir = ZrTool::GetApplicationPath();
    if (old)
        setenv("ORVEL_APP_DIR", saved.c_str(), 1);
    struct stat st{};
    EXPECT_EQ(stat((dir + "/libZrTool.so").c_str(), &st), 0) << dir;
    EXPECT_NE(dir.back(), '/');
}

// ------------------------------------------------------------ COM port map

TEST(ZrComPortMap, MapsPortsThroughTheSettingFile)
{
    ScratchDir dir;
    AppDirScope scope(dir.Path());
    // Without a setting file: /dev/ttyS<n-1>.
    EXPECT_EQ(ZrComPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(ZrComPortPath(12), "/dev/ttyS11");
    // Port numbers start at 1, so 0 has no device and gives empty text.
    EXPECT_EQ(ZrComPortPath(0), "");
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS0"), 1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS11"), 12);
    // The default pattern needs ttyS followed by digits up to the end; another device, no digits
    // or trailing text give -1.
    EXPECT_EQ(ZrComPortNumber("/dev/ttyUSB0"), -1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS"), -1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS1x"), -1);

    // The names again ignore case and blanks around the equals sign. The file appears between two
    // calls and must take effect without a restart; COM2 is not listed and keeps its default
    // device.
    WriteAll(dir.File("comports.ini"), "[COM]\nCOM1=/dev/ttyUSB0\ncom7 = /dev/pts/9\n");
    EXPECT_EQ(ZrComPortPath(1), "/dev/ttyUSB0");
    EXPECT_EQ(ZrComPortPath(7), "/dev/pts/9");
    EXPECT_EQ(ZrComPortPath(2), "/dev/ttyS1");
    EXPECT_EQ(ZrComPortNumber("/dev/ttyUSB0"), 1);
    EXPECT_EQ(ZrComPortNumber("/dev/pts/9"), 7);
    // COM1 is mapped elsewhere, so ttyS0 stands for no port; ttyS1 still does.
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS0"), -1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS1"), 2);

    // A long device name comes back whole, both ways.
    const std::string longName =
        "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_"
        "8a0f3a8c4a2bec11a7e7d1d5a4d5c2f1-if00-port0";
    // Guards the test data itself: a name that fits into 99 characters would no longer show that
    // long ones survive.
    ASSERT_GT(longName.size(), 99u);
    WriteAll(dir.File("comports.ini"), "[COM]\nCOM3=" + longName + "\n");
    EXPECT_EQ(ZrComPortPath(3), longName);
    EXPECT_EQ(ZrComPortNumber(longName), 3);
}

TEST(ZrComPortMap, SerialPortListHoldsMappedPseudoTerminals)
{
    ScratchDir dir;
    AppDirScope scope(dir.Path());
    int master = -1, slave = -1;
    char name[256] = {};
    // A pseudo terminal gives the test a real terminal device on a machine without serial
    // hardware.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // com41 must be listed in upper case; COM42 points to a device that does not exist and must be
    // left out.
    WriteAll(dir.File("comports.ini"), std::string("[COM]\ncom41=") + name + "\nCOM42=/dev/zr_no_such_tty\n");

    std::vector<std::string> ports{"kept"};
    ASSERT_TRUE(ZrTool::GetSerialPorts(ports));
    EXPECT_EQ(ports.front(), "kept");
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM41"), ports.end());
    EXPECT_EQ(std::find(ports.begin(), ports.end(), "COM42"), ports.end());
    // The machine may add ports of its own, so these are held just to the general rule of a number
    // above 0 and a device under /dev/. Index 0 is the entry that was there before.
    for (std::size_t i = 1; i < ports.size(); ++i) {
        EXPECT_GT(ZrTool::GetPortEnum(ports[i]), 0) << ports[i];
        EXPECT_EQ(ZrComPortPath(ZrTool::GetPortEnum(ports[i])).rfind("/dev/", 0), 0u) << ports[i];
    }
    // Both ends stay open until the list has been checked, because the device goes away with them.
    close(master);
    close(slave);
}

// --------------------------------------------------------- running programs

TEST(ZrToolExec, SplitsCommandLinesAsWindowsDoes)
{
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"back\\\\\"x y\"", {"back\\x y"}},
        {"C:\\dir\\file.seq", {"C:\\dir\\file.seq"}},
        {"\"\"", {""}},
        {"$HOME;rm `x` |y", {"$HOME;rm", "`x`", "|y"}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTool::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(ZrToolExec, RunsTheProgramInItsFolderWithoutAShellAndWaits)
{
    ScratchDir dir;
    // The script sleeps before writing, so the file is only there when
    // ExecShell waited for the end.
    WriteAll(dir.File("dump.sh"),
             "#!/bin/sh\nsleep 1\npwd > pwd.txt\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    chmod(dir.File("dump.sh").c_str(), 0755);
    // A value no system error has, to show that success leaves the variable untouched.
    int error = -7;
    // The quoted words must arrive as one argument, and the part after the blank as another, with
    // nothing expanded or run.
    ASSERT_TRUE(ZrTool::ExecShell(dir.Path(), "dump.sh", "one \"two three\" $HOME;touch${IFS}hacked", error));
    EXPECT_EQ(error, -7);
    EXPECT_EQ(ReadAll(dir.File("args.txt")), "one\ntwo three\n$HOME;touch${IFS}hacked\n");
    char real[PATH_MAX];
    // pwd may print the folder with links resolved, so the expected path is resolved too.
    ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
    EXPECT_EQ(ReadAll(dir.File("pwd.txt")), std::string(real) + "\n");
    struct stat st{};
    // This file would exist if a shell had seen the argument and run the part after the semicolon.
    EXPECT_NE(stat(dir.File("hacked").c_str(), &st), 0);

    // A program that fails still counts as started.
    EXPECT_TRUE(ZrTool::ExecShell(dir.Path(), "false", "", error));
}

TEST(ZrToolExec, ReportsAProgramThatCannotStart)
{
    ScratchDir dir;
    WriteAll(dir.File("plain.sh"), "#!/bin/sh\ntrue\n");
    // Without the execute bit the file is found but may not be started, which has to be reported
    // as EACCES and not as ENOENT.
    chmod(dir.File("plain.sh").c_str(), 0644);
    struct Case {
        std::string directory, file;
        int error;
    };
    // A missing program, a missing working folder and an empty name all report ENOENT. The folder
    // case uses a program that does exist, so the folder alone can be the cause.
    const Case cases[] = {
        {dir.Path(), "zr_no_such_program", ENOENT},
        {dir.Path(), "./plain.sh", EACCES},
        {dir.File("missing"), "true", ENOENT},
        {dir.Path(), "", ENOENT},
    };
    for (const auto& c : cases) {
        // Reset for each case, so an error left from the one before cannot pass for this one's.
        int error = 0;
        EXPECT_FALSE(ZrTool::ExecShell(c.directory, c.file, "", error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}
