#pragma once
// The workstation program's application object: one running copy per user,
// the crash handler, the full-screen login before any window, the database
// pool, then the main frame shown maximised. Nothing of the program starts
// before the login has succeeded.
#include <memory>

class CMainFrame;
class ZrSingleInstance;

class COrvelLabApp {
public:
    static constexpr const char* kVersion = "2.0";
    // The name of the single-instance lock.
    static constexpr const char* kInstanceName = "OrvelLab.exe";

    COrvelLabApp();
    ~COrvelLabApp();
    COrvelLabApp(const COrvelLabApp&) = delete;
    COrvelLabApp& operator=(const COrvelLabApp&) = delete;

    // The start-up steps on a running QApplication; true when the main
    // window is up, false ends the program with ExitCode().
    bool InitInstance();
    int ExitCode() const { return m_nExitCode; }
    CMainFrame* GetMainWnd() const { return m_pMainWnd; }

    // main(): the application, InitInstance, the event loop; the frame is
    // destroyed before the answer.
    static int Run(int argc, char** argv);

private:
    std::unique_ptr<ZrSingleInstance> m_pInstance;
    CMainFrame* m_pMainWnd = nullptr;  // owned
    int m_nExitCode = 0;
};
