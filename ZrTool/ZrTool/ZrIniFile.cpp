/*
 * Reads, edits and writes a settings file while keeping its lines as they are. Load splits the
 * text into m_lines and remembers the byte order mark and the line ending, which Save puts back.
 * No index is kept: lookups parse the lines again each time, and Set changes or adds single lines,
 * so other text and the order of the entries survive. Names are compared without regard to ASCII
 * case, and the first match wins.
 */
#include "ZrTool/ZrTool/ZrIniFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ZrTool/ZrTool/ZrAtomicFile.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

const char* const kBlanks = " \t\r\n";

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// Bytes from 0x80 up must match exactly, so multi-byte characters are not altered by tolower. The
// unsigned type matters, as tolower is undefined for negative values other than EOF.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x < 0x80)
            x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80)
            y = static_cast<unsigned char>(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

// "[name]" gives true and the trimmed name.
bool ParseSection(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    const auto close = t.find(']');
    // Text after the bracket is ignored and a missing one takes the rest of the line: "[ a ] x"
    // and "[a" both name the section "a".
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// "key = value" gives true, the trimmed key and the trimmed, unquoted value.
bool ParseKey(const std::string& line, std::string& key, std::string& value)
{
    // Splits at the first '=', so a value may contain more of them: url = "x=1" gives x=1.
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    // One matching outer pair of quotes is removed; the size test keeps a lone quote as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

} // namespace

bool ZrIniFile::Load(const std::string& path)
{
    m_lines.clear();
    m_crlf = false;
    m_bom = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A file that does not exist counts as empty and loads with success, so a first Set and
        // Save can create it.
        if (errno == ENOENT || access(path.c_str(), F_OK) != 0)
            return true;
        ZRLOG(ZrTool, "ZrTool", ERROR) << "cannot read " << path << ": " << std::strerror(errno);
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Taken off before splitting, or a section on the first line would not begin with '[' and
    // would be missed.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m_bom = true;
        text.erase(0, 3);
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // The first line alone decides the ending for the whole file, and Save then uses it
            // throughout.
            if (m_lines.empty())
                m_crlf = true;
        }
        m_lines.push_back(line);
        // The last line had no line break. A text that ends in one leaves the loop by its
        // condition, without an extra empty line.
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    return true;
}

bool ZrIniFile::Save(const std::string& path) const
{
    std::string text = m_bom ? "\xEF\xBB\xBF" : "";
    const char* eol = m_crlf ? "\r\n" : "\n";
    // Each line gets an ending, so a last line that lacked one gains it.
    for (const auto& line : m_lines)
        text += line + eol;
    return ZrWriteFileAtomic(path, text);
}

// Gives the index of the header line, or -1. With two sections of the same name the later one is
// not reached.
long ZrIniFile::FindSection(const std::string& section) const
{
    const std::string wanted = Trim(section);
    std::string name;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (ParseSection(m_lines[i], name) && SameName(name, wanted))
            return static_cast<long>(i);
    return -1;
}

bool ZrIniFile::Get(const std::string& section, const std::string& key, std::string& value) const
{
    const long start = FindSection(section);
    // On a false return value is left untouched, so a caller can preset a default.
    if (start < 0)
        return false;
    const std::string wanted = Trim(key);
    std::string name, k, v;
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < m_lines.size(); ++i) {
        // The next header ends the search, whatever its name.
        if (ParseSection(m_lines[i], name))
            break;
        if (ParseKey(m_lines[i], k, v) && SameName(k, wanted)) {
            value = v;
            return true;
        }
    }
    return false;
}

void ZrIniFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    // The value is written as given, without quotes; blanks around it are lost when it is read
    // back.
    const std::string newLine = Trim(key) + "=" + value;
    const long start = FindSection(section);
    if (start < 0) {
        // A blank line sets the new section apart unless the file is empty or already ends in one.
        if (!m_lines.empty() && !Trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + Trim(section) + "]");
        m_lines.push_back(newLine);
        return;
    }
    const std::string wanted = Trim(key);
    std::string name, k, v;
    // Starts at the header, so a section without content gets the key directly below it.
    std::size_t lastContent = static_cast<std::size_t>(start);
    std::size_t i = static_cast<std::size_t>(start) + 1;
    for (; i < m_lines.size(); ++i) {
        if (ParseSection(m_lines[i], name))
            break;
        if (ParseKey(m_lines[i], k, v) && SameName(k, wanted)) {
            // The whole line is replaced, including its former spacing and quotes.
            m_lines[i] = newLine;
            return;
        }
        if (!Trim(m_lines[i]).empty())
            lastContent = i;
    }
    // Goes below the last non-blank line, so blank lines before the next section stay there. For
    // "[a]", "x=1", "", "[b]" lastContent is 1 and the new line becomes index 2.
    m_lines.insert(m_lines.begin() + static_cast<long>(lastContent) + 1, newLine);
}

std::vector<std::pair<std::string, std::string>> ZrIniFile::GetSection(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> keys;
    const long start = FindSection(section);
    // A missing section and one without keys both give an empty list.
    if (start < 0)
        return keys;
    std::string name, k, v;
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < m_lines.size(); ++i) {
        if (ParseSection(m_lines[i], name))
            break;
        if (ParseKey(m_lines[i], k, v)) {
            // A repeated key is listed once with its first value, the same one Get returns.
            bool seen = false;
            for (const auto& e : keys)
                seen = seen || SameName(e.first, k);
            if (!seen)
                keys.emplace_back(k, v);
        }
    }
    return keys;
}
