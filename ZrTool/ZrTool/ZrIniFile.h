#pragma once
// An INI file read and written the way the Windows private-profile
// functions do: section and key names compare without regard to case,
// names and values are trimmed, a value in matching quotes loses them, the
// first of two equal sections or keys wins. Lines the class does not
// understand (comments, blank lines) are kept as they are when the file is
// written back.
#include <string>
#include <utility>
#include <vector>

class ZrIniFile {
public:
    // Reads the file. A missing file reads as an empty one; false (with
    // the reason logged) when the file exists but cannot be read.
    bool Load(const std::string& path);
    // Writes the file whole through a temporary file and a rename, so a
    // reader never sees half of it. false, with the reason logged, on failure.
    bool Save(const std::string& path) const;

    // The value of key in section; false when there is none.
    bool Get(const std::string& section, const std::string& key, std::string& value) const;
    // Sets key in section, adding the key (at the end of its section) or
    // the section (at the end of the file) when missing.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // The keys of a section with their values, in file order.
    std::vector<std::pair<std::string, std::string>> GetSection(const std::string& section) const;

private:
    // Line index of the header of the first section of that name; -1 if none.
    long FindSection(const std::string& section) const;

    std::vector<std::string> m_lines;
    bool m_crlf = false;
    bool m_bom = false;
};
