/*
 * Drives the log macros and the file object beneath them, then reads back what ended up in the log
 * folder. Tests that go through the macros get the current time and match names and prefixes by
 * pattern or suffix, while tests that call Write themselves pass a fixed time and can work out the
 * exact file name. Rollover is reached by raising the counted length of a file object, not by
 * writing that much text. The fixture supplies the folder, and its helpers list the files and pick
 * one by the end of its name.
 */
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"
#include "testing/kit/FileText.h"
#include "testing/kit/LocalTime.h"
#include "testing/kit/TempAppFolder.h"
#include "ZrTool/tests/support/LogText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test logs under tags of its own: file objects belong to a tag and
// keep their open files from test to test.
struct TagPrefix;
struct TagFanOut;
struct TagCut;
struct TagThreads;
struct TagNoModule;
struct TagDebug;
struct TagMoved;

// Reads the link to the running executable and keeps what follows the last slash. readlink adds no
// terminating zero, so the string is built from the returned length; a failed call gives an empty
// name.
std::string ProgramName()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(path.rfind('/') + 1);
}

// Returns the lines without their line feeds; empty text gives no lines. A remainder without a
// line feed fails the test and is not returned, so a half-written last line cannot pass unnoticed.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0, nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line feed";
    return lines;
}

// The time in log file names.
std::string TimeText(std::time_t t)
{
    return LocalTimeText(t, "%Y%m%d%H%M%S");
}

// A file object whose length can be advanced without writing 16 MiB.
class SizedLogFileObject : public LogFileObject {
public:
    // Changes only the counter, under the object's own lock; the file on disk stays short. The
    // next Write then takes the file for as long as the counter says.
    void SetFileLength(unsigned n)
    {
        ZrCSLock lock(m_lock);
        m_fileLength = n;
    }
};

// Every test gets a fresh application folder.
class ZrLogTest : public ::testing::Test {
protected:
    fs::path LogDir() const { return fs::path(m_app.Path()) / "log"; }

    // Names of the files in the log folder.
    std::vector<std::string> LogFiles() const
    {
        std::vector<std::string> names;
        // With an error code a missing folder yields an empty list instead of an exception. Tests
        // that expect nothing to be logged depend on this.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(LogDir(), ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified. Sorting lets tests compare whole lists, and since log
        // names start with the time stamp, files with the same suffix come out oldest first.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The one file whose name ends with suffix.
    fs::path FileEndingWith(const std::string& suffix) const
    {
        // Finding no match or a second one fails the test but does not stop it; the caller then
        // gets an empty path or the last match. Start the suffix with a dot, or a longer module
        // name with the same ending matches too.
        fs::path found;
        for (auto& name : LogFiles()) {
            if (name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                EXPECT_TRUE(found.empty()) << "two files end with " << suffix;
                found = LogDir() / name;
            }
        }
        EXPECT_FALSE(found.empty()) << "no file ends with " << suffix;
        return found;
    }

    TempAppFolder m_app{"zrlog-test"};
};

TEST_F(ZrLogTest, FileNameAndLinePrefix)
{
    // The macro has to stay on the very next line, because the prefix is checked against this
    // number further down.
    const int line = __LINE__ + 1;
    ZRLOG(TagPrefix, "ModPrefix", INFO) << "hello " << 42;

    std::vector<std::string> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    std::regex name("\\d{14}\\." + ProgramName() + "\\.ModPrefix\\.INFO\\.log");
    EXPECT_TRUE(std::regex_match(files[0], name)) << files[0];

    std::string text = ReadAll(LogDir() / files[0]);
    std::smatch m;
    std::regex prefix(
        "INFO (\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d)\\.\\d{6} ([ \\d]{5,}) "
        "ZrLog_test\\.cpp:(\\d+)\\] hello 42\n");
    ASSERT_TRUE(std::regex_match(text, m, prefix)) << text;
    // The id may be padded with blanks on the left; stoul skips them.
    EXPECT_EQ(std::stoul(m[7].str()), GetCurrentThreadId());
    EXPECT_EQ(std::stoi(m[8].str()), line);
    // The file is named by the time of its first line.
    std::string stamp = m[1].str() + m[2].str() + m[3].str() + m[4].str() + m[5].str() + m[6].str();
    EXPECT_EQ(files[0].substr(0, 14), stamp);
}

TEST_F(ZrLogTest, ThreadIdIsRightAlignedInFiveColumns)
{
    // Built by hand: the field width does not depend on the running thread.
    LogMessageRecord r;
    r.m_severity = WARNING;
    r.m_line = 8;
    r.m_baseName = "main";
    // tm counts years from 1900 and months from 0, so 122 and 0 stand for January 2022.
    r.m_tm.tm_year = 122;
    r.m_tm.tm_mon = 0;
    r.m_tm.tm_mday = 25;
    r.m_tm.tm_hour = 14;
    r.m_tm.tm_min = 30;
    r.m_tm.tm_sec = 5;
    // The second argument is the fraction in microseconds. It is padded to six digits, so 12345
    // has to appear as .012345.
    zrlog_detail::WritePrefix(r, 12345);
    // The text is taken by the stream's count of written characters, so it does not depend on a
    // terminating zero in the buffer.
    std::string prefix(r.m_text, r.m_stream.pcount());
    std::regex form("WARNING 2022-01-25 14:30:05\\.012345 ([ \\d]{5,}) main:8\\] ");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(prefix, m, form)) << prefix;
    std::string id = std::to_string(GetCurrentThreadId());
    // An id of four digits gets one blank in front; one of five or more gets none and widens the
    // column instead of being cut.
    EXPECT_EQ(m[1].str(), std::string(id.size() < 5 ? 5 - id.size() : 0, ' ') + id);
}

TEST_F(ZrLogTest, MessageGoesToItsSeverityAndEveryLowerOne)
{
    ZRLOG(TagFanOut, "ModFan", ERROR) << "first error";
    // All files the error created carry the same time stamp.
    std::vector<std::string> files = LogFiles();
    // An ERROR line is also written for WARNING and INFO, which makes three files. The FATAL file
    // appears only with the first FATAL message, as the fourth.
    ASSERT_EQ(files.size(), 3u);
    for (auto& f : files)
        EXPECT_EQ(f.substr(0, 14), files[0].substr(0, 14)) << f;

    ZRLOG(TagFanOut, "ModFan", WARNING) << "a warning";
    ZRLOG(TagFanOut, "ModFan", INFO) << "an info";
    ZRLOG(TagFanOut, "ModFan", FATAL) << "a fatal";

    struct Case {
        const char* severity;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"INFO", {"first error", "a warning", "an info", "a fatal"}},
        {"WARNING", {"first error", "a warning", "a fatal"}},
        {"ERROR", {"first error", "a fatal"}},
        {"FATAL", {"a fatal"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines =
            SplitLines(ReadAll(FileEndingWith(std::string(".ModFan.") + c.severity + ".log")));
        ASSERT_EQ(lines.size(), c.texts.size()) << c.severity;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& text = c.texts[i];
            // Only the end of the line is compared, as the prefix in front changes with time and
            // thread.
            EXPECT_EQ(lines[i].substr(lines[i].size() - text.size()), text) << c.severity;
        }
    }
    EXPECT_EQ(LogFiles().size(), 4u);
}

TEST_F(ZrLogTest, FileNameFromModuleName)
{
    struct Case {
        const char* module;
        const char* inName;  // what stands between program and severity
    };
    // Only the first '<' and the first '>' are replaced by an underscore, so A<B<C>> becomes
    // A_B<C_> and keeps the inner '<' and the last '>'. An empty module name loses its dot as
    // well.
    const Case cases[] = {
        {"Foo<Bar>", ".Foo_Bar_.ERROR.log"},
        {"A<B<C>>", ".A_B<C_>.ERROR.log"},
        {"Plain", ".Plain.ERROR.log"},
        {"", ".ERROR.log"},
    };
    const std::time_t t = 1643121005;
    for (const Case& c : cases) {
        // A new object for each case, so that each opens a file of its own. The time is the same
        // throughout and the names differ by module alone.
        LogFileObject file;
        file.SetModuleName(c.module);
        file.Write(ERROR, t, "x\n", 2);
        std::string expected = TimeText(t) + "." + ProgramName() + c.inName;
        EXPECT_TRUE(fs::exists(LogDir() / expected)) << c.module << " -> " << expected;
        EXPECT_EQ(file.LogSize(), 2u);
    }
    EXPECT_EQ(LogFiles().size(), std::size(cases));
}

TEST_F(ZrLogTest, MessageWithoutModuleNameLeavesItOut)
{
    ZRLOG_NOMODULE(TagNoModule, WARNING) << "no module";
    std::vector<std::string> files = LogFiles();
    // The WARNING file and the INFO file that receives the same line.
    ASSERT_EQ(files.size(), 2u);
    std::regex name("\\d{14}\\." + ProgramName() + "\\.(INFO|WARNING)\\.log");
    for (auto& f : files)
        EXPECT_TRUE(std::regex_match(f, name)) << f;
}

TEST_F(ZrLogTest, LongMessagesAreCutAndEndWithOneLineFeed)
{
    struct Case {
        std::string text;
        const char* what;
    };
    std::string chinese;
    // Ends at 40002 bytes, 13334 characters of three bytes, well past the limit.
    while (chinese.size() < 40000)
        chinese += "\xE4\xB8\xAD";  // one three-byte character
    const Case cases[] = {
        {std::string(40000, 'x'), "ascii beyond the limit"},
        {chinese, "multi-byte characters beyond the limit"},
        {"ends with a line feed\n", "own line feed"},
        {"", "empty text"},
    };
    for (const Case& c : cases) {
        ZRLOG(TagCut, "ModCut", INFO) << c.text;
    }
    std::vector<std::string> lines = SplitLines(ReadAll(FileEndingWith(".ModCut.INFO.log")));
    ASSERT_EQ(lines.size(), std::size(cases));

    // Prefix and text hold at most 29,998 bytes; the line feed follows.
    EXPECT_EQ(lines[0].size(), 29998u);
    EXPECT_EQ(lines[0].back(), 'x');

    // The cut keeps whole characters.
    const std::string& cut = lines[1];
    // Dropping a split character costs at most two bytes, so the line is 29996 to 29998 bytes
    // long.
    EXPECT_LE(cut.size(), 29998u);
    EXPECT_GT(cut.size(), 29995u);
    // The prefix varies in length with the thread id, so whole characters are counted from where
    // the text begins, not from the start of the line.
    std::string::size_type body = cut.find("] ") + 2;
    EXPECT_EQ((cut.size() - body) % 3, 0u) << "a character was split";
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE4\xB8\xAD");

    // The message brought its own line feed and no second one was added; an extra one would have
    // shown up as an empty line in the count above.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 21), "ends with a line feed");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 2), "] ");
}

TEST_F(ZrLogTest, SourcePathBaseName)
{
    struct Case {
        const char* path;
        const char* base;
    };
    // The last '/' decides, and backslashes count only where there is no '/': "a/b\\c" gives
    // "b\\c", while "x\\y\\z" gives "z". A path that ends in a slash has an empty base name.
    const Case cases[] = {
        {"a/b\\c", "b\\c"},
        {"x\\y\\z", "z"},
        {"/src/ZrTool/main.cpp", "main.cpp"},
        {"plain.cpp", "plain.cpp"},
        {"dir/", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ZrLogMessage<TagPrefix>::const_basename(c.path), c.base) << c.path;
}

TEST_F(ZrLogTest, DebugMessagesAreWrittenOnlyWhileSwitchedOn)
{
    // The rest relies on the switch being off at the start, so the test stops here if it is on.
    ASSERT_FALSE(ZrLogDebugEnabled()) << "ORVEL_LOG_DEBUG is set for the tests";
    int built = 0;
    // Counts how often it is evaluated. While debug logging is off the streamed operands must not
    // run at all, so a dropped message costs no formatting and has no side effects.
    auto operand = [&built] { return ++built; };
    ZRLOG_DEBUG(TagDebug, "ModDebug") << "dropped " << operand();
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(LogFiles().empty());

    ZrLogSetDebug(true);
    ZRLOG_DEBUG(TagDebug, "ModDebug") << "traffic " << operand();
    ZrLogSetDebug(false);
    ZRLOG(TagDebug, "ModDebug", INFO) << "an info";
    ZRLOG_DEBUG(TagDebug, "ModDebug") << "dropped again " << operand();
    EXPECT_EQ(built, 1);
    // Written in the file of INFO, marked DEBUG.
    ASSERT_EQ(LogFiles().size(), 1u);
    std::vector<std::string> lines = SplitLines(ReadAll(FileEndingWith(".ModDebug.INFO.log")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("] DEBUG traffic 1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] an info"), std::string::npos) << lines[1];
}

TEST_F(ZrLogTest, WriteLogWritesInfoLineOfLogOrvelWhateverTheLevel)
{
    WriteLog("from WriteLog", 3);
    WriteLog("second", 0);
    std::vector<std::string> lines =
        SplitLines(ReadAll(FileEndingWith("." + ProgramName() + ".LogOrvel.INFO.log")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 5), "INFO ");
    // File and line in the prefix are the fixed text zrlog:8, not the place that called WriteLog.
    EXPECT_NE(lines[0].find(" zrlog:8] from WriteLog"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" zrlog:8] second"), std::string::npos) << lines[1];
    EXPECT_EQ(LogFiles().size(), 1u);
}

TEST_F(ZrLogTest, FullFileIsClosedBeforeTheNextLine)
{
    SizedLogFileObject file;
    file.SetModuleName("ModRoll");
    // t2 differs from t1 although its line belongs in the first file: a later time alone must not
    // open a new one.
    const std::time_t t1 = 1643121005, t2 = t1 + 7, t3 = t1 + 60;
    const std::string suffix = "." + ProgramName() + ".ModRoll.INFO.log";

    file.Write(INFO, t1, "one\n", 4);
    // One byte short of the limit: the next line still goes to this file.
    file.SetFileLength(LogFileObject::kMaxFileLength - 1);
    file.Write(INFO, t2, "two\n", 4);
    // The length is checked before a line is written, not after it: limit - 1 + 4 = limit + 3. A
    // file can therefore end up longer than the limit by part of its last line.
    EXPECT_EQ(file.LogSize(), LogFileObject::kMaxFileLength + 3);
    // Full: this line starts a new file named by its own time.
    file.Write(INFO, t3, "three\n", 6);
    EXPECT_EQ(file.LogSize(), 6u);
    file.Write(INFO, t3 + 1, "four\n", 5);

    EXPECT_EQ(LogFiles(), (std::vector<std::string>{TimeText(t1) + suffix, TimeText(t3) + suffix}));
    EXPECT_EQ(ReadAll(LogDir() / (TimeText(t1) + suffix)), "one\ntwo\n");
    EXPECT_EQ(ReadAll(LogDir() / (TimeText(t3) + suffix)), "three\nfour\n");
}

TEST_F(ZrLogTest, RollOverKeepsTheNewestFilesOfEachModuleAndSeverity)
{
    const int kept = LogFileObject::kKeptFiles;
    ASSERT_EQ(kept, 10);
    const std::string program = ProgramName();
    const std::string suffix = "." + program + ".ModKeep.INFO.log";
    const std::time_t t0 = 1643121005;

    // Files of earlier runs: three of this module and severity, and others
    // that must stay.
    fs::create_directories(LogDir());
    // Each name misses the pattern of 14 digits plus suffix in one way: another severity, a longer
    // module name, another program, no time stamp, or one character too many in front. The
    // clean-up has to match the whole name to spare them.
    const std::vector<std::string> others = {
        TimeText(t0 - 50) + "." + program + ".ModKeep.ERROR.log",
        TimeText(t0 - 50) + "." + program + ".ModKeepMore.INFO.log",
        TimeText(t0 - 50) + ".other.ModKeep.INFO.log",
        "notes" + suffix,
        "x" + TimeText(t0 - 50) + suffix,
    };
    for (const std::string& name : others)
        std::ofstream(LogDir() / name) << "kept\n";
    // Stamped 39 to 37 seconds before the first line of this run, so these are the oldest and have
    // to go first.
    for (int i = 1; i <= 3; ++i)
        std::ofstream(LogDir() / (TimeText(t0 - 40 + i) + suffix)) << "earlier run\n";

    // The first line opens a file of its own, and every full file rolls
    // over: 1 + 14 files of this run.
    SizedLogFileObject file;
    file.SetModuleName("ModKeep");
    std::vector<std::string> written;
    for (int i = 0; i < 15; ++i) {
        // Ten seconds apart, so each rollover gets a name of its own; with equal times the names
        // would coincide.
        const std::time_t t = t0 + 10 * i;
        const std::string line = "line " + std::to_string(i) + "\n";
        // The first line opens a file anyway. For later ones the counter is put at the limit, so
        // that each starts a new file.
        if (i > 0)
            file.SetFileLength(LogFileObject::kMaxFileLength);
        file.Write(INFO, t, line.data(), static_cast<int>(line.size()));
        written.push_back(TimeText(t) + suffix);
        // Never more than the kept number, whatever came before.
        int ours = 0;
        for (const std::string& name : LogFiles())
            ours += name.size() == 14 + suffix.size() && name.ends_with(suffix);
        // Three earlier files plus those of this run: 4 after the first line, 10 at i = 6, and
        // from then on one old file goes for each new one.
        EXPECT_EQ(ours, std::min(kept, 3 + i + 1)) << i;
    }

    std::vector<std::string> expected(written.end() - kept, written.end());
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LogFiles(), expected);
    EXPECT_EQ(ReadAll(LogDir() / written.back()), "line 14\n");
    EXPECT_EQ(ReadAll(LogDir() / written[written.size() - kept]), "line 5\n");
}

// A line written after the application folder changed (as the next test of
// a program gets a folder of its own) goes to the log folder of the new
// one, and back.
TEST_F(ZrLogTest, ALineAfterTheApplicationFolderChangedGoesToItsLogFolder)
{
    ZRLOG(TagMoved, "Moved", ERROR) << "in the first folder";
    {
        TempAppFolder second("zrlog-second");
        ZRLOG(TagMoved, "Moved", ERROR) << "in the second folder";
        EXPECT_EQ(LogTextOf(second.Path(), ".Moved.ERROR.log").find("in the first folder"), std::string::npos);
        EXPECT_EQ(CountOf(LogTextOf(second.Path(), ".Moved.ERROR.log"), "in the second folder"), 1);
    }
    // The second folder's scope has ended, so the first application folder is in force again.
    ZRLOG(TagMoved, "Moved", ERROR) << "in the first folder again";
    const std::string first = LogTextOf(m_app.Path(), ".Moved.ERROR.log");
    // Two, because "in the first folder again" contains the searched text as well.
    EXPECT_EQ(CountOf(first, "in the first folder"), 2) << first;
    EXPECT_EQ(first.find("in the second folder"), std::string::npos) << first;
}

TEST_F(ZrLogTest, ChosenBaseNameNamesTheNextFile)
{
    SizedLogFileObject file;
    file.SetModuleName("ModBase");
    const std::time_t t1 = 1643121005, t2 = t1 + 30;
    file.Write(INFO, t1, "before\n", 7);
    // The open file keeps its name; the chosen one applies when the next file is created, which
    // the full counter below forces. It replaces program, module and severity, leaving only time
    // stamp and ".log" around it.
    file.SetBaseFileName("chosen");
    file.SetFileLength(LogFileObject::kMaxFileLength);
    file.Write(INFO, t2, "after\n", 6);
    EXPECT_EQ(ReadAll(LogDir() / (TimeText(t2) + ".chosen.log")), "after\n");

    // An empty chosen name switches the object off.
    file.SetBaseFileName("");
    file.Write(INFO, t2, "dropped\n", 8);
    EXPECT_EQ(ReadAll(LogDir() / (TimeText(t2) + ".chosen.log")), "after\n");
    // Still the 6 bytes of "after\n": a dropped line is not counted.
    EXPECT_EQ(file.LogSize(), 6u);
}

TEST_F(ZrLogTest, FailedCreationIsRetriedOnEvery32ndLine)
{
    // A plain file where the folder should be: no log file can be created.
    { std::ofstream(LogDir()) << "in the way"; }
    LogFileObject file;
    file.SetModuleName("ModRetry");
    const std::time_t t = 1643121005;
    auto line = [](int i) { return "line " + std::to_string(i) + "\n"; };
    auto write = [&](int i) {
        std::string s = line(i);
        file.Write(INFO, t, s.data(), static_cast<int>(s.size()));
    };

    write(0);  // tries and fails
    for (int i = 1; i <= 30; ++i)
        write(i);
    // The folder becomes usable; the 31 lines after the failure are still
    // dropped, the 32nd tries again.
    fs::remove(LogDir());
    fs::create_directory(LogDir());
    write(31);
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_EQ(file.LogSize(), 0u);
    write(32);
    write(33);
    std::string name = TimeText(t) + "." + ProgramName() + ".ModRetry.INFO.log";
    EXPECT_EQ(LogFiles(), std::vector<std::string>{name});
    EXPECT_EQ(ReadAll(LogDir() / name), line(32) + line(33));
}

TEST_F(ZrLogTest, ManyThreadsWriteWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    // Holds the threads back until all of them exist, so that they really write at the same time.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &go] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                // Lengths vary from a few bytes to about 6 KB.
                int n = (i * 37 + t * 11) % 6000;
                // The run of letters stays below 6000, so no line reaches the length limit. For t
                // = 1 and i = 200 it is 7411 % 6000 = 1411 letters 'b'. Each thread has its own
                // letter and '|' closes the line, which makes mixed or shortened lines visible.
                ZRLOG(TagThreads, "ModThreads", WARNING)
                    << "t" << t << " i" << i << " n" << n << " " << std::string(n, char('a' + t)) << "|";
            }
        });
    }
    go = true;
    for (auto& th : threads)
        th.join();

    for (const char* severity : {"INFO", "WARNING"}) {
        std::vector<std::string> lines =
            SplitLines(ReadAll(FileEndingWith(std::string(".ModThreads.") + severity + ".log")));
        ASSERT_EQ(lines.size(), size_t(kThreads * kPerThread)) << severity;
        std::map<int, int> next;  // each thread's lines arrive in its order
        for (const std::string& l : lines) {
            // The INFO file holds the same lines, and they keep the severity they were logged
            // with.
            ASSERT_EQ(l.rfind("WARNING ", 0), 0u) << l.substr(0, 200);
            std::string::size_type body = l.find("] t");
            ASSERT_NE(body, std::string::npos) << l.substr(0, 200);
            int t = -1, i = -1, n = -1, used = 0;
            // %n stores how many characters were read and does not count towards the result, hence
            // 3. With body added it gives the start of the letters, or of the '|' when n is 0.
            ASSERT_EQ(std::sscanf(l.c_str() + body, "] t%d i%d n%d %n", &t, &i, &n, &used), 3)
                << l.substr(0, 200);
            ASSERT_TRUE(t >= 0 && t < kThreads);
            EXPECT_EQ(l.substr(body + used), std::string(n, char('a' + t)) + "|");
            // A missing entry starts at 0, so each thread's numbers must run 0, 1, 2 and so on. A
            // lost, repeated or overtaken line breaks the sequence.
            EXPECT_EQ(i, next[t]++);
        }
    }
}

}  // namespace
