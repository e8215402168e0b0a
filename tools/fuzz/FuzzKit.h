#pragma once
// What the harnesses share: a private folder for the files they hand to the
// readers, and a way to silence the logs a flood of bad input would fill.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "ZrTool/ZrTool/ZrLog.h"

namespace fuzzkit {

// A folder of this process, made once and removed at exit; ORVEL_APP_DIR
// points at it so that whatever the code under test reads or writes by name
// stays inside it.
inline const std::string& Folder()
{
    struct Made {
        Made()
        {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-fuzz-XXXXXX";
            if (!mkdtemp(path.data()))
                std::abort();
            setenv("ORVEL_APP_DIR", path.c_str(), 1);
        }
        ~Made()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        std::string path;
    };
    static const Made made;
    return made.path;
}

// Writes data whole to name in Folder() and gives back the path.
inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return path;
}

// Switches the log files of tag T off.
template <class T>
void Silence()
{
    for (int s = INFO; s <= FATAL; ++s)
        ZrLogMessage<T>::Files()[s].SetBaseFileName("");
}

// Reads the input front to back; past the end every read gives 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int Int16() { return static_cast<int16_t>(Byte() << 8 | Byte()); }
    const uint8_t* Rest() const { return m_data + m_at; }
    size_t Left() const { return m_size - m_at; }
    // Up to n bytes from here on.
    std::string Take(size_t n)
    {
        n = n < Left() ? n : Left();
        std::string s(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace fuzzkit
