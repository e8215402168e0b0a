/*
 * Creates a uniquely named folder under /tmp and deletes its tree on destruction, so its paths
 * must not be used after the object is gone.
 */
#pragma once
// A fresh temp folder for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "orvel-scratch")
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        // mkdtemp overwrites the X's in place, leaving the real path in pattern.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir()
    {
        // With an error_code, a failed removal does not throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
