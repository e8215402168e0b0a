#include "ZrTool/moxa/CHookerInterface.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/TestAppFolder.h"

namespace {

const bool g_useAppFolder = UseTestAppFolder(); // files and logs of this program

std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<std::string> g_codes;

void OnCode(std::string code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_codes.push_back(std::move(code));
    g_arrived.notify_all();
}

// Waits until count codes arrived (ms at most) and gives them.
std::vector<std::string> Codes(size_t count, int ms = 10000)
{
    std::unique_lock<std::mutex> guard(g_lock);
    g_arrived.wait_for(guard, std::chrono::milliseconds(ms),
                       [count] { return g_codes.size() >= count; });
    return g_codes;
}

// A scanner as an input device: a pipe carrying Linux input events.
class Scanner {
public:
    explicit Scanner(const std::string& path) : m_path(path)
    {
        mkfifo(path.c_str(), 0600);
        m_fd = open(path.c_str(), O_RDWR | O_CLOEXEC); // keeps the pipe open
    }
    ~Scanner()
    {
        if (m_fd >= 0)
            close(m_fd);
        unlink(m_path.c_str());
    }
    bool Ok() const { return m_fd >= 0; }

    void Key(int code, int value)
    {
        input_event e{};
        e.type = EV_KEY;
        e.code = static_cast<unsigned short>(code);
        e.value = value;
        input_event sync{};
        sync.type = EV_SYN;
        (void)!write(m_fd, &e, sizeof e);
        (void)!write(m_fd, &sync, sizeof sync);
    }
    void Tap(int code)
    {
        Key(code, 1);
        Key(code, 0);
    }
    void Shifted(int code)
    {
        Key(KEY_LEFTSHIFT, 1);
        Tap(code);
        Key(KEY_LEFTSHIFT, 0);
    }

private:
    std::string m_path;
    int m_fd = -1;
};

TEST(CHookerInterface, DeliversEachScannedLine)
{
    g_codes.clear();
    const std::string device = TestAppFolder().Path() + "/scanner";
    Scanner scanner(device);
    ASSERT_TRUE(scanner.Ok());
    TestAppFolder().WriteFile("WedgeTap.ini", "[WedgeTap]\nDevice=" + device + "\n");

    CHookerInterface hook;
    ASSERT_EQ(hook.HookerInit(), 0);
    EXPECT_EQ(hook.HookerInit(), 0); // loaded once
    testing::internal::CaptureStdout();
    hook.SetSerialNotifyFunc(&OnCode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "__Set__Hooker_FUNC__\n");
    EXPECT_EQ(hook.HookerStart(), 0);
    EXPECT_NE(LogTextOf(TestAppFolder().Path(), ".INFO.log").find("__start__hooker__"), std::string::npos);

    // "Ab-12" with shift for the capital, Enter; "X9." on the keypad, keypad Enter.
    scanner.Shifted(KEY_A);
    scanner.Tap(KEY_B);
    scanner.Tap(KEY_MINUS);
    scanner.Tap(KEY_1);
    scanner.Tap(KEY_2);
    scanner.Tap(KEY_ENTER);
    scanner.Tap(KEY_ENTER); // an empty line is no code
    scanner.Shifted(KEY_X);
    scanner.Tap(KEY_KP9);
    scanner.Tap(KEY_KPDOT);
    scanner.Key(KEY_KPENTER, 1);
    EXPECT_EQ(Codes(2), (std::vector<std::string>{"Ab-12", "X9."}));

    testing::internal::CaptureStdout();
    hook.HookerStop();
    hook.HookerStop(); // the second stop does nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "__Stop__Hooker__\n");

    scanner.Tap(KEY_Z);
    scanner.Tap(KEY_ENTER);
    EXPECT_EQ(Codes(3, 500).size(), 2u); // stopped: nothing more arrives
    hook.HookerDeInit();
}

CHookerInterface* g_stoppingHook = nullptr;

void OnCodeThenStop(std::string code)
{
    g_stoppingHook->HookerStop();
    OnCode(std::move(code));
}

TEST(CHookerInterface, CallbackMayStopTheHook)
{
    g_codes.clear();
    const std::string device = TestAppFolder().Path() + "/scanner-once";
    Scanner scanner(device);
    ASSERT_TRUE(scanner.Ok());
    TestAppFolder().WriteFile("WedgeTap.ini", "[WedgeTap]\nDevice=" + device + "\n");

    CHookerInterface hook;
    g_stoppingHook = &hook;
    ASSERT_EQ(hook.HookerInit(), 0);
    testing::internal::CaptureStdout();
    hook.SetSerialNotifyFunc(&OnCodeThenStop);
    // Two codes waiting before the start arrive in one read: the second one
    // must not be reported once the first callback stopped the hook.
    scanner.Tap(KEY_A);
    scanner.Tap(KEY_ENTER);
    scanner.Tap(KEY_B);
    scanner.Tap(KEY_ENTER);
    hook.HookerStart();
    EXPECT_EQ(Codes(1), (std::vector<std::string>{"a"}));
    scanner.Tap(KEY_C);
    scanner.Tap(KEY_ENTER);
    EXPECT_EQ(Codes(2, 500).size(), 1u); // stopped by its callback
    testing::internal::GetCapturedStdout();
    hook.HookerDeInit();
    g_stoppingHook = nullptr;
}

TEST(CHookerInterface, StartWithoutDeviceOrLibrary)
{
    TestAppFolder().RemoveFile("WedgeTap.ini");
    CHookerInterface hook;
    ASSERT_EQ(hook.HookerInit(), 0);
    hook.HookerStart(); // no device set: logged, nothing runs
    EXPECT_NE(LogTextOf(TestAppFolder().Path(), ".ERROR.log").find("barcode hook did not start"),
              std::string::npos);
    hook.HookerDeInit();

    // After DeInit every call is empty; start logs its ERROR line.
    hook.HookerStart();
    EXPECT_NE(LogTextOf(TestAppFolder().Path(), ".ERROR.log").find("__start__hooker__ ERROR"),
              std::string::npos);
    testing::internal::CaptureStdout();
    hook.HookerStop();
    hook.SetSerialNotifyFunc(&OnCode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
