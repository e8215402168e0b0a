#pragma once
// Starting, watching and ending other programs.
#include <cstdint>
#include <string>

class ZrProcess {
public:
    ZrProcess() = default;

    // Starts the command line (split as a Windows command line, no shell)
    // without waiting for it; false, with the reason logged, when it cannot
    // be started.
    bool Start(const std::string& commandLine);
    // Whether process m_procId runs a program whose file name occurs in
    // m_procName (which may be a full path).
    bool IsRun();
    // Whether any process runs the program of exactly that file name ("a
    // trailing ".exe" may be left on). true when the process list cannot be read.
    static bool IsRun(const char* programName);
    // Ends process m_procId at once; false when there is none or it may not
    // be ended.
    bool Terminate();

    std::string m_procName;
    std::uint32_t m_procId = 0;
};
