#pragma once
// The crash handler: on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) it writes a short report, "Dump_v<version>-YYYYMMDD-hhmmss.dmp"
// (local time) with the program's version, the signal and a backtrace,
// into a folder only the user may open (mode 0700), then lets the signal
// end the process. No memory image is written, so no password or other
// data of the process reaches the file. Under a debugger or tracer nothing
// is written.
#include <ctime>
#include <string>

class ZrCrashReport {
public:
    // Installs the handler writing into folder (made, and set to 0700);
    // false (nothing installed) when the folder cannot be made private.
    static bool Install(const std::string& folder, const std::string& version);
    // $XDG_STATE_HOME/OrvelLab/crash, or ~/.local/state/OrvelLab/crash.
    static std::string DefaultFolder();
    // The report's file name for a local time.
    static std::string FileName(const std::string& version, const std::tm& local);
};
