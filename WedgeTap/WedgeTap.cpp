/*
 * Reads key events from one Linux input device on a background thread and hands each completed
 * line to a callback. HookStart takes the device path from the ini file, opens the device and
 * starts the thread; HookStop wakes the thread through a pipe and ends it. A mutex serialises
 * start and stop, while the thread shares only its own ReaderFiles and the atomic callback pointer
 * with the callers, so delivering a code takes no lock. A callback may itself call HookStop, in
 * which case the reader closes its files on its way out.
 */
#include "WedgeTap/WedgeTap.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The device and stop pipe of one reader thread.
struct ReaderFiles {
    int device = -1;
    int stop[2] = {-1, -1};               // pipe that wakes the reader to stop
    // True from the start, so a second HookStart sees a running reader even before the thread was
    // first scheduled.
    std::atomic<bool> running{true};
    std::atomic<bool> stopping{false};    // no more callbacks
    std::atomic<bool> closeOnExit{false}; // stopped from its own callback

    // Must run once per reader and only when its loop no longer uses the descriptors: a closed
    // number can be reused by another open.
    void Close()
    {
        ioctl(device, EVIOCGRAB, 0);
        close(device);
        close(stop[0]);
        close(stop[1]);
    }
};

std::mutex g_lock;               // start and stop
// Atomic because SetNotifyCallBack may replace it while the reader thread loads it.
std::atomic<WedgeTapNotify> g_notify{nullptr};
std::thread g_reader;
// The thread holds its own reference, so a detached reader keeps its files after this one is
// reset.
std::shared_ptr<ReaderFiles> g_files;

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string SettingsFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("ORVEL_APP_DIR"); dir && *dir)
        return dir;
    Dl_info info{};
    // The address of a function in this library makes dladdr report the library's own file, not
    // the host program's.
    if (dladdr(reinterpret_cast<void*>(&HookStart), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    return ".";
}

// "Device" of section "WedgeTap" in WedgeTap.ini.
std::string DevicePath()
{
    // A file that cannot be opened yields no lines, so the result is empty and HookStart returns
    // -1.
    std::ifstream in(SettingsFolder() + "/WedgeTap.ini");
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        // Split at the first '=', so the value may contain more of them. "Device =
        // /dev/input/event3" gives "/dev/input/event3"; the first match wins and names are
        // case-sensitive.
        const size_t eq = line.find('=');
        if (eq != std::string::npos && section == "WedgeTap" && Trim(line.substr(0, eq)) == "Device")
            return Trim(line.substr(eq + 1));
    }
    return std::string();
}

// The character of a key on a US keyboard layout, with and without shift;
// 0 for keys that type nothing.
char KeyChar(int code, bool shift)
{
    static const char* const kRow1 = "1234567890-=";   // KEY_1 .. KEY_EQUAL
    static const char* const kRow1S = "!@#$%^&*()_+";
    static const char* const kRow2 = "qwertyuiop[]";   // KEY_Q .. KEY_RIGHTBRACE
    static const char* const kRow2S = "QWERTYUIOP{}";
    static const char* const kRow3 = "asdfghjkl;'`";   // KEY_A .. KEY_GRAVE
    static const char* const kRow3S = "ASDFGHJKL:\"~";
    static const char* const kRow4 = "zxcvbnm,./";     // KEY_Z .. KEY_SLASH
    static const char* const kRow4S = "ZXCVBNM<>?";
    // Each row's key codes are consecutive, so the offset from the first key indexes the string,
    // which needs one character per code. KEY_3 is two past KEY_1 and gives '3', or '#' with
    // shift.
    if (code >= KEY_1 && code <= KEY_EQUAL)
        return (shift ? kRow1S : kRow1)[code - KEY_1];
    if (code >= KEY_Q && code <= KEY_RIGHTBRACE)
        return (shift ? kRow2S : kRow2)[code - KEY_Q];
    if (code >= KEY_A && code <= KEY_GRAVE)
        return (shift ? kRow3S : kRow3)[code - KEY_A];
    if (code >= KEY_Z && code <= KEY_SLASH)
        return (shift ? kRow4S : kRow4)[code - KEY_Z];
    switch (code) {
    case KEY_BACKSLASH: return shift ? '|' : '\\';
    case KEY_SPACE: return ' ';
    // Keypad keys ignore shift, and Num Lock is not consulted.
    case KEY_KP0: return '0';
    case KEY_KP1: return '1';
    case KEY_KP2: return '2';
    case KEY_KP3: return '3';
    case KEY_KP4: return '4';
    case KEY_KP5: return '5';
    case KEY_KP6: return '6';
    case KEY_KP7: return '7';
    case KEY_KP8: return '8';
    case KEY_KP9: return '9';
    case KEY_KPDOT: return '.';
    case KEY_KPMINUS: return '-';
    case KEY_KPPLUS: return '+';
    case KEY_KPASTERISK: return '*';
    case KEY_KPSLASH: return '/';
    default: return 0;
    }
}

// Turns key events into lines; Enter ends a code.
class LineReader {
public:
    void Key(int code, int value)
    {
        // Shift is a held state, so releases count here too. The two keys are tracked apart:
        // letting go of one keeps shift on while the other is down.
        if (code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT) {
            (code == KEY_LEFTSHIFT ? m_leftShift : m_rightShift) = value != 0;
            return;
        }
        if (value != 1) // presses only; releases and auto-repeat type nothing
            return;
        if (code == KEY_CAPSLOCK) {
            m_capsLock = !m_capsLock;
            return;
        }
        if (code == KEY_ENTER || code == KEY_KPENTER) {
            if (!m_line.empty()) {
                // Loaded once into a local, so a change between the test and the call cannot make
                // it null. Without a callback the code is dropped.
                if (WedgeTapNotify notify = g_notify.load())
                    notify(m_line);
                m_line.clear();
            }
            return;
        }
        bool shift = m_leftShift || m_rightShift;
        // Caps Lock affects letters only and cancels out with shift: with both on, KEY_A gives 'a'
        // but KEY_1 still gives '!'.
        const bool letter = (code >= KEY_Q && code <= KEY_P) || (code >= KEY_A && code <= KEY_L)
                         || (code >= KEY_Z && code <= KEY_M);
        if (letter && m_capsLock)
            shift = !shift;
        if (const char c = KeyChar(code, shift))
            m_line += c;
    }

private:
    std::string m_line;
    bool m_leftShift = false;
    bool m_rightShift = false;
    bool m_capsLock = false;
};

void ReadLoop(std::shared_ptr<ReaderFiles> files)
{
    // The destructor covers each way out of the loop. It closes the files only for a detached
    // reader; otherwise StopReader does so after the join.
    struct Done {
        ReaderFiles& files;
        ~Done()
        {
            files.running = false;
            if (files.closeOnExit)
                files.Close();
        }
    } done{*files};
    const int device = files->device;
    const int stop = files->stop[0];
    LineReader reader;
    input_event events[64];
    size_t pending = 0; // bytes of a partly read record
    for (;;) {
        pollfd fds[2] = {{device, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the device, so a stop wins over keys that are waiting.
        if (fds[1].revents)
            return;
        // New bytes go behind the part of a record left from the last read.
        const ssize_t n = read(device, reinterpret_cast<char*>(events) + pending,
                               sizeof events - pending);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return; // the device went away
        pending += static_cast<size_t>(n);
        const size_t whole = pending / sizeof(input_event);
        for (size_t i = 0; i < whole; ++i) {
            if (files->stopping)
                return; // stopped by a callback: the rest of the keys stay unread
            if (events[i].type == EV_KEY)
                reader.Key(events[i].code, events[i].value);
        }
        // With 24-byte records, 60 bytes hold two whole ones; the other 12 move to the front and
        // are completed by the next read.
        pending -= whole * sizeof(input_event);
        if (pending)
            std::memmove(events, events + whole, pending);
    }
}

// Ends the reader and closes the device; g_lock held. Called from the
// reader's own callback, the reader ends and closes them after it returns.
void StopReader()
{
    if (!g_reader.joinable())
        return;
    // Set before the wake-up, so a reader in the middle of a batch stops at the next event.
    g_files->stopping = true;
    const char wake = 1;
    (void)!write(g_files->stop[1], &wake, 1);
    // A thread cannot join itself, so the reader is detached and told to close its own files.
    if (g_reader.get_id() == std::this_thread::get_id()) {
        g_files->closeOnExit = true;
        g_reader.detach();
    } else {
        // Closing waits for the join, as the loop may still be polling the descriptors.
        g_reader.join();
        g_files->Close();
    }
    g_files.reset();
}

} // namespace

int HookStart()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A running reader is kept as it is; a changed setting takes effect only after HookStop.
    if (g_reader.joinable() && g_files->running)
        return 0;
    StopReader(); // a reader whose device went away
    const std::string path = DevicePath();
    if (path.empty())
        return -1;
    // Non-blocking, so that a read with nothing to deliver returns to poll, where the stop pipe is
    // watched too.
    const int device = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
        return -1;
    auto files = std::make_shared<ReaderFiles>();
    if (pipe2(files->stop, O_CLOEXEC) != 0) {
        close(device);
        return -1;
    }
    ioctl(device, EVIOCGRAB, 1); // a plain file or pipe cannot be grabbed; fine
    files->device = device;
    try {
        g_reader = std::thread(ReadLoop, files);
    } catch (const std::system_error&) {
        files->Close();
        return -1;
    }
    g_files = std::move(files);
    return 0;
}

int HookStop()
{
    std::lock_guard<std::mutex> guard(g_lock);
    StopReader();
    return 0;
}

void SetNotifyCallBack(WedgeTapNotify notify)
{
    // Applies from the next finished code; a call already under way still uses the old function.
    g_notify.store(notify);
}
