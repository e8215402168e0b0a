#pragma once
// Points ORVEL_APP_DIR at a folder while the object lives, then puts back
// what was there before (or unsets it).
#include <cstdlib>
#include <string>

class AppDirScope {
public:
    explicit AppDirScope(const std::string& dir)
    {
        if (const char* old = std::getenv("ORVEL_APP_DIR")) {
            m_hadOld = true;
            m_old = old;
        }
        setenv("ORVEL_APP_DIR", dir.c_str(), 1);
    }
    ~AppDirScope()
    {
        if (m_hadOld)
            setenv("ORVEL_APP_DIR", m_old.c_str(), 1);
        else
            unsetenv("ORVEL_APP_DIR");
    }
    AppDirScope(const AppDirScope&) = delete;
    AppDirScope& operator=(const AppDirScope&) = delete;

private:
    std::string m_old;
    bool m_hadOld = false;
};
