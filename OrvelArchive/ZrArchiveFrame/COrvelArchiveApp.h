#pragma once
// The archive viewer's application object: one running copy per user, the
// crash handler, the login, the archive mode (rights answer the view right
// only; chromatograms and sequences are read from the archive database),
// then the main frame shown maximised.
#include <memory>

class CArchiveMainFrame;
class ZrSingleInstance;

class COrvelArchiveApp {
public:
    static constexpr const char* kVersion = "2.0";
    // The name of the single-instance lock; the workstation's differs.
    static constexpr const char* kInstanceName = "OrvelArchive.exe";

    COrvelArchiveApp();
    ~COrvelArchiveApp();
    COrvelArchiveApp(const COrvelArchiveApp&) = delete;
    COrvelArchiveApp& operator=(const COrvelArchiveApp&) = delete;

    // The start-up steps on a running QApplication; true when the main
    // window is up, false ends the program with ExitCode(): without an
    // archive database, before the login.
    bool InitInstance();
    int ExitCode() const { return m_nExitCode; }
    CArchiveMainFrame* GetMainWnd() const { return m_pMainWnd; }

    // Whether "db.ini" names the archive database (section [dbimport]);
    // otherwise the user is told what is missing.
    static bool HasArchiveDatabase();

    // Puts the process in archive mode; set once, before any window.
    static void EnterArchiveMode();

    static int Run(int argc, char** argv);

private:
    std::unique_ptr<ZrSingleInstance> m_pInstance;
    CArchiveMainFrame* m_pMainWnd = nullptr;  // owned
    int m_nExitCode = 0;
};
