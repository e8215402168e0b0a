#pragma once
// One running copy per user: a lock file named after the program in the
// user's runtime folder ($XDG_RUNTIME_DIR, else a private folder of the
// user under /tmp), locked for the life of the object.
#include <string>

class ZrSingleInstance {
public:
    // Tries to take the lock of name ("OrvelLab.exe").
    explicit ZrSingleInstance(const std::string& name);
    ~ZrSingleInstance();
    ZrSingleInstance(const ZrSingleInstance&) = delete;
    ZrSingleInstance& operator=(const ZrSingleInstance&) = delete;

    // False when another copy holds the lock (or it could not be made).
    bool IsFirst() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // The user's runtime folder.
    static std::string RuntimeFolder();

private:
    std::string m_path;
    int m_fd = -1;
};
