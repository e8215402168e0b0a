/*
 * Gathers the program's general helpers: folders, text encodings, INI settings, GUIDs, number
 * text, simple statistics, serial ports, running programs and MD5. INI reads and writes load the
 * file anew on each call and share one lock, so a setter's load, change and save form one step
 * within the process. GUIDs draw on a block of random bytes that each thread keeps for itself.
 * Number parsing and fixed formatting go through helpers meant to keep the program's locale out of
 * files and settings. System failures are mostly logged here and reported to the caller as false,
 * an empty string or a default.
 */
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/ZrTool/ZrProgramFolder.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iconv.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <random>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrMD5.h"
#include "ZrTool/platform/ZrComPortMap.h"

extern char** environ;

namespace {

// dladdr of this function names the library file.
void ApplicationPathAnchor() {}

// INI files are read and rewritten whole; one lock keeps threads of the
// process from losing each other's writes.
std::mutex& IniLock()
{
    // A local static is built on first use, so the lock also works for calls made while other
    // globals are being initialised. It is not recursive: code that holds it must not call ReadIni
    // or SetIniString.
    static std::mutex lock;
    return lock;
}

// The value of key in section of the file; false when the file or the key
// is missing.
bool ReadIni(const std::string& section, const std::string& key, const std::string& file, std::string& value)
{
    std::lock_guard<std::mutex> guard(IniLock());
    ZrIniFile ini;
    return ini.Load(file) && ini.Get(section, key, value);
}

// The one line that tells why a number setting was not taken.
void WarnIniNumber(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file, const std::string& what, const std::string& defaultValue)
{
    // Long values are cut to 40 characters to keep the log line readable.
    std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    ZRLOG(ZrTool, "ZrTool", WARNING) << "[" << section << "] " << key << "=" << shown << " in " << file
                                     << " is no " << what << "; the default " << defaultValue << " is used";
}

// atof in the C locale, whatever locale the program set; end, when given,
// receives where the number ended.
double Atof(const char* text, char** end = nullptr)
{
    // Built once and kept for the life of the process. Under a locale with a decimal comma, plain
    // strtod would stop at the point of "1.5" and give 1. For null text end is left unset, so a
    // caller that reads end must pass a real string.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    if (text == nullptr)
        return 0.0;
    return c ? strtod_l(text, end, c) : std::strtod(text, end);
}

// printf("%f") in the C locale.
std::string FixedSix(double value)
{
    // The longest result, for the largest double, has a sign, 309 digits, a point and six
    // decimals, 317 characters in all, so 400 is enough and to_chars cannot run out of room.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// Expects a valid code point, which WideToUtf8 ensures. The lead byte carries the top bits and
// each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string WideToUtf8(const wchar_t* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (; *text; ++text) {
        // One wchar_t is taken as one whole code point, as on Linux, so surrogate halves are not
        // paired up but replaced by '?'.
        const auto c = static_cast<char32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            out += '?';
        else
            AppendUtf8(out, c);
    }
    return out;
}

// Decodes one UTF-8 character at p (n bytes left); returns its length, or 0
// for a byte that starts no valid sequence.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& c)
{
    std::size_t len;
    // min is the smallest code point that needs this length. It rejects overlong forms: C0 80
    // would decode to 0, which is below 0x80.
    char32_t min;
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    } else if ((p[0] & 0xE0) == 0xC0) {
        len = 2, c = p[0] & 0x1F, min = 0x80;
    } else if ((p[0] & 0xF0) == 0xE0) {
        len = 3, c = p[0] & 0x0F, min = 0x800;
    } else if ((p[0] & 0xF8) == 0xF0) {
        len = 4, c = p[0] & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // from reading past n bytes.
    if (n < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts with 3 and ends as 3 * 64 + 0x29 = 0xE9.
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

// Converts with iconv; a byte that cannot be converted becomes '?'.
std::string Iconv(const char* to, const char* from, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    // Without a converter the text goes back unconverted, so callers cannot tell this case from
    // the result.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ZRLOG(ZrTool, "ZrTool", ERROR) << "iconv " << from << " to " << to << ": " << std::strerror(errno);
        return text;
    }
    std::string out;
    char buf[1024];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means that buf is full; what it holds has been appended, and the next round
        // continues with an empty buffer from where in now points.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Invalid or cut-off sequence: replace one byte and go on.
            out += '?';
            ++in;
            --inLeft;
            // Puts the converter back into its initial state, so that the broken sequence does not
            // affect the bytes after it.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The closing call with no input writes out what a stateful encoding may still hold back.
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    iconv_close(cd);
    return out;
}

// substr throws when pos lies beyond the end of text, so the caller checks the length first.
// Parsing stops at the first character that is no hex digit, and a field without any gives 0.
unsigned long HexField(const std::string& text, std::size_t pos, std::size_t len)
{
    return std::strtoul(text.substr(pos, len).c_str(), nullptr, 16);
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {
// $ORVEL_APP_DIR without trailing '/', or "" when it is not set.
std::string AppDirVariable()
{
    const char* env = std::getenv("ORVEL_APP_DIR");
    std::string dir = env ? env : "";
    // The size test keeps the root folder "/" from becoming empty; "/opt/app//" becomes
    // "/opt/app".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The folder of the file, links resolved.
std::string FolderOf(std::string file)
{
    char resolved[PATH_MAX];
    // When the path cannot be resolved it is used as given.
    if (realpath(file.c_str(), resolved) != nullptr)
        file = resolved;
    const auto slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/opt/app/tool" gives "/opt/app", while "/tool" gives "/" rather than an empty string.
    return slash == 0 ? "/" : file.substr(0, slash);
}
} // namespace

std::string ZrTool::GetApplicationPath()
{
    // The environment variable wins over the real location. After it comes the folder of the
    // library or program that contains this code, and last the folder of the running program.
    if (std::string dir = AppDirVariable(); !dir.empty())
        return dir;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ApplicationPathAnchor), &info) != 0 && info.dli_fname != nullptr &&
        *info.dli_fname != '\0')
        return FolderOf(info.dli_fname);
    return FolderOf("/proc/self/exe");
}

std::string ZrProgramFolder()
{
    if (std::string dir = AppDirVariable(); !dir.empty())
        return dir;
    // /proc/self/exe is a link to the program's file, which FolderOf resolves before it cuts off
    // the name.
    return FolderOf("/proc/self/exe");
}

std::string ZrTool::WideToString(const wchar_t* text)
{
    return WideToUtf8(text);
}

std::string ZrTool::WideToUTF8(const wchar_t* text)
{
    return WideToUtf8(text);
}

void ZrTool::StringToWide(const char* text, wchar_t* out)
{
    // There is no limit here, so out must be large enough. One element per byte of text is enough
    // for the characters, since a byte never yields more than one.
    StringToWide(text, out, SIZE_MAX);
}

void ZrTool::StringToWide(const char* text, wchar_t* out, std::size_t capacity)
{
    if (text == nullptr || out == nullptr || capacity == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t left = std::strlen(text);
    std::size_t written = 0;
    // At most capacity - 1 characters are written, counted in wchar_t and not in bytes: a capacity
    // of 4 takes three.
    while (left > 0 && written + 1 < capacity) {
        char32_t c;
        std::size_t len = DecodeUtf8(p, left, c);
        if (len == 0) {
            // An invalid byte becomes the replacement character U+FFFD and only that byte is
            // skipped, so decoding picks up again at the next valid character.
            c = 0xFFFD;
            len = 1;
        }
        out[written++] = static_cast<wchar_t>(c);
        p += len;
        left -= len;
    }
}

std::string ZrTool::GBKToString(const std::string& gbk)
{
    return Iconv("UTF-8", "GBK", gbk);
}

std::string ZrTool::StringToGBK(const std::string& text)
{
    return Iconv("GBK", "UTF-8", text);
}

std::string ZrTool::GetIniString(std::string section, std::string key, std::string defaultValue, std::string file)
{
    std::string value;
    // Trailing blanks are cut from the default only; a value from the file is returned as it was
    // read.
    if (!ReadIni(section, key, file, value)) {
        value = defaultValue;
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
    }
    return value;
}

int ZrTool::GetIniInt(std::string section, std::string key, std::string defaultValue, std::string file,
                      int min, int max)
{
    std::string text;
    // A missing file or key is normal and gives the default silently; a warning is logged only for
    // a value that is there but unusable.
    if (!ReadIni(section, key, file, text))
        return std::atoi(defaultValue.c_str());
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading '+', so one is skipped when a digit follows: "+5" reads as 5,
    // while "+-5" is still refused.
    if (first != last && *first == '+' && last - first > 1 && std::isdigit(static_cast<unsigned char>(first[1])))
        ++first;
    long long value = 0;
    const auto read = std::from_chars(first, last, value);
    // The whole text must be the number: "12ab" stops before 'a' and is refused, as is a value
    // outside min to max. Reading into long long lets a number too large for int fail the range
    // test.
    if (first != last && read.ec == std::errc() && read.ptr == last && value >= min && value <= max)
        return static_cast<int>(value);
    WarnIniNumber(section, key, text, file,
                  "whole number from " + std::to_string(min) + " to " + std::to_string(max), defaultValue);
    return std::atoi(defaultValue.c_str());
}

float ZrTool::GetIniFloat(std::string section, std::string key, std::string defaultValue, std::string file)
{
    std::string text;
    if (ReadIni(section, key, file, text)) {
        char* end = nullptr;
        const double value = Atof(text.c_str(), &end);
        // strtod alone would accept "1.5 mm", "inf" and "nan". The end pointer rules out trailing
        // text, and FLT_MAX rules out values the cast to float could not hold.
        if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(value) &&
            std::fabs(value) <= FLT_MAX)
            return static_cast<float>(value + 0.0000001);
        WarnIniNumber(section, key, text, file, "number", defaultValue);
    }
    // The small offset is added to defaults and file values alike, so a setting of 0 comes back as
    // about 0.0000001. Compare results with a tolerance, not with ==.
    return static_cast<float>(Atof(defaultValue.c_str()) + 0.0000001);
}

void ZrTool::SetIniString(std::string section, std::string key, std::string value, std::string file)
{
    // A line break would end the value and start a line of its own.
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    // The lock spans load, change and save; released in between, another thread's save could be
    // overwritten with older contents.
    std::lock_guard<std::mutex> guard(IniLock());
    ZrIniFile ini;
    // Stopping here keeps a file that could not be loaded from being replaced by one that holds
    // just this key.
    if (!ini.Load(file)) {
        ZRLOG(ZrTool, "ZrTool", ERROR) << "not written: [" << section << "] " << key << " in " << file;
        return;
    }
    ini.Set(section, key, value);
    if (!ini.Save(file))
        ZRLOG(ZrTool, "ZrTool", ERROR) << "not written: [" << section << "] " << key << " in " << file;
}

void ZrTool::SetIniInt(std::string section, std::string key, int value, std::string file)
{
    SetIniString(section, key, std::to_string(value), file);
}

void ZrTool::SetIniFloat(std::string section, std::string key, float value, std::string file)
{
    // Six decimals are kept: 0.1f is stored as "0.100000", and anything below half a millionth is
    // stored as zero.
    SetIniString(section, key, FixedSix(static_cast<double>(value)), file);
}

std::string ZrTool::FormatGuid(const GUID& guid)
{
    // Gives 36 characters in upper case without braces, the layout GetGuid reads back.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return buf;
}

GUID ZrTool::GetGuid(std::string text)
{
    GUID guid{};
    // Position 34 is the last field read below, and this test keeps it within what substr accepts.
    // Shorter text gives the all-zero GUID.
    if (text.size() < 34)
        return guid;
    guid.Data1 = static_cast<std::uint32_t>(HexField(text, 0, 8));
    guid.Data2 = static_cast<std::uint16_t>(HexField(text, 9, 4));
    guid.Data3 = static_cast<std::uint16_t>(HexField(text, 14, 4));
    // The dashes sit at 8, 13, 18 and 23, so the last eight bytes are two pairs at 19 and 21 and
    // six more from 24 on. Text in braces would shift every field by one.
    static const std::size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(HexField(text, kBytePos[i], 2));
    return guid;
}

namespace {

// Random bytes taken from the kernel a block at a time for each thread: a
// project load makes thousands of objects, each with a GUID.
struct RandomBlock {
    unsigned char bytes[1024];
    // Counts the bytes already handed out. Starting at the full size marks the block as empty, so
    // the first use fills it.
    std::size_t used = sizeof bytes;
};
thread_local RandomBlock t_random;

// A forked child must never hand out the bytes its parent will use next.
std::once_flag g_forkGuard;
// Runs in the child on the thread that called fork. That is the only thread the child has, so
// clearing its own block is enough.
void DropRandomBlock() { t_random.used = sizeof t_random.bytes; }

// Fills to from the kernel; false when it cannot give any (logged).
bool KernelRandom(unsigned char* to, std::size_t size)
{
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or deliver fewer bytes than asked for, so the loop
    // goes on until the buffer is full.
    while (got < size) {
        const ssize_t n = getrandom(to + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ZRLOG(ZrTool, "ZrTool", ERROR) << "getrandom: " << std::strerror(errno);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

GUID ZrTool::NewGuid()
{
    // The handler is registered once per process, and before the first block is filled.
    std::call_once(g_forkGuard, [] { pthread_atfork(nullptr, nullptr, DropRandomBlock); });
    unsigned char bytes[16];
    RandomBlock& block = t_random;
    // A block of 1024 bytes serves 64 GUIDs of 16 bytes before the kernel is asked again.
    if (block.used + sizeof bytes > sizeof block.bytes) {
        if (KernelRandom(block.bytes, sizeof block.bytes)) {
            block.used = 0;
        } else {
            // Fallback for this one GUID. used stays as it was, so the copy below is skipped and
            // the next call tries the kernel again.
            std::random_device device;
            for (unsigned char& b : bytes)
                b = static_cast<unsigned char>(device());
        }
    }
    if (block.used + sizeof bytes <= sizeof block.bytes) {
        std::memcpy(bytes, block.bytes + block.used, sizeof bytes);
        block.used += sizeof bytes;
    }
    GUID guid;
    std::memcpy(&guid.Data1, bytes, 4);
    std::memcpy(&guid.Data2, bytes + 4, 2);
    std::memcpy(&guid.Data3, bytes + 6, 2);
    std::memcpy(guid.Data4, bytes + 8, 8);
    // Sets the version 4 and variant bits that mark a random GUID: a Data3 of ABCD becomes 4BCD,
    // and a first Data4 byte of FF becomes BF. The other 122 bits stay random.
    guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
    guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    return guid;
}

std::string ZrTool::GetCurTimeStr()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[64];
    // tm counts years from 1900 and months from 0. The text is local time, so it can jump or
    // repeat when the clocks change.
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string ZrTool::DoubleToStr(double value)
{
    std::string text = FixedSix(value);
    // Strips zeros from the end until another character is met, and a bare point with them:
    // "12.500000" becomes "12.5" and "3.000000" becomes "3". Since there are six decimals, the
    // point stops the loop before it reaches zeros of the whole part, so 100 stays "100".
    for (std::size_t i = text.size() - 1; i >= 1; --i) {
        if (text[i] == '0') {
            text.pop_back();
            continue;
        }
        if (text[i] == '.')
            text.pop_back();
        break;
    }
    return text;
}

double ZrTool::CStrToDouble(const char* text)
{
    // "0" and null both give 0.0000001 here; WStrToDouble adds no such offset.
    return Atof(text) + 0.0000001;
}

double ZrTool::WStrToDouble(const wchar_t* text)
{
    // The number as typed: a set point goes to its register as this value.
    return Atof(WideToUtf8(text).c_str());
}

bool ZrTool::IsDoubleEqual(double a, double b, int digits)
{
    // Equal infinities need this test, because their difference is not a number and would fail
    // both comparisons below.
    if (a == b)
        return true;
    const double diff = std::fabs(a - b);
    // digits = 2 accepts differences below 0.01. From 7 digits on the fixed 0.0000001 is the
    // limit, so asking for more makes the test no stricter.
    return diff < 0.0000001 || diff < 1.0 / std::pow(10.0, digits);
}

void ZrTool::split(std::string text, char separator, std::vector<std::string>& parts)
{
    std::size_t pos = 0;
    // Parts are appended to whatever the vector already holds. "a,,b" gives "a", "" and "b", but
    // "a,b," gives just "a" and "b", since nothing is left after the last separator.
    while (pos < text.size()) {
        const auto found = text.find(separator, pos);
        if (found == std::string::npos) {
            parts.push_back(text.substr(pos));
            return;
        }
        parts.push_back(text.substr(pos, found - pos));
        pos = found + 1;
    }
}

double ZrTool::CalcAvg(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

double ZrTool::CalcSd(const std::vector<double>& values)
{
    const std::size_t n = values.size();
    if (n < 2)
        return 0.0;
    const double mean = CalcAvg(values);
    double s = 0.0;
    for (double v : values)
        s += (v - mean) * (v - mean);
    // Divides by n - 1, the sample formula: 1, 2, 3 have mean 2 and squares summing to 2, so the
    // result is 1. Variance and root are rounded to float on purpose of the types here, leaving
    // about seven significant digits.
    const float variance = static_cast<float>(s / static_cast<double>(n - 1));
    const float sd = static_cast<float>(std::sqrt(variance));
    // Values that are not numbers, or a variance too large for float, end up here and give 0.
    if (!std::isfinite(sd))
        return 0.0;
    return static_cast<double>(sd);
}

bool ZrTool::GetSerialPorts(std::vector<std::string>& ports)
{
    DIR* dir = opendir("/sys/class/tty");
    if (dir == nullptr) {
        ZRLOG(ZrTool, "ZrTool", ERROR) << "cannot list /sys/class/tty: " << std::strerror(errno);
        return false;
    }
    // Keyed by port number, which removes duplicates and sorts COM2 before COM10, as plain text
    // order would not.
    std::map<int, std::string> found;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name[0] == '.')
            continue;
        const std::string sys = "/sys/class/tty/" + name;
        // Consoles and pseudo-terminals have no device behind them.
        struct stat st{};
        if (stat((sys + "/device").c_str(), &st) != 0)
            continue;
        // The 8250 driver lists ports that have no UART; their type is 0.
        if (name.rfind("ttyS", 0) == 0 && ReadFirstLine(sys + "/type") == "0")
            continue;
        const int port = ZrComPortNumber("/dev/" + name);
        if (port > 0)
            found[port] = "COM" + std::to_string(port);
    }
    closedir(dir);
    // Ports the setting file maps to other devices (adapters, pseudo-terminals).
    ZrIniFile map;
    map.Load(GetApplicationPath() + "/comports.ini");
    for (const auto& entry : map.GetSection("COM")) {
        std::string key = entry.first;
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Keys are compared in upper case, so "com3" counts as port 3. Keys without a number after
        // "COM" give 0 and are skipped.
        const int port = key.rfind("COM", 0) == 0 ? std::atoi(key.c_str() + 3) : 0;
        // A port already found in the system list keeps its place; the setting file only adds to
        // it.
        if (port <= 0 || found.count(port))
            continue;
        const std::string path = ZrComPortPath(port);
        // A mapped port is listed only while its device exists, so an unplugged adapter drops out.
        if (!path.empty() && access(path.c_str(), F_OK) == 0)
            found[port] = "COM" + std::to_string(port);
    }
    for (const auto& p : found)
        ports.push_back(p.second);
    // Finding no port is still success; false is returned only when the system list cannot be
    // opened.
    return true;
}

int ZrTool::GetPortEnum(std::string name)
{
    const auto pos = name.find("COM");
    if (pos == std::string::npos)
        return -1;
    // Reads the digits after the first "COM": "Adapter (COM12)" gives 12. The search is
    // case-sensitive, and "COM" with no digits after it gives 0, not -1.
    return std::atoi(name.c_str() + pos + 3);
}

std::vector<std::string> ZrTool::SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    while (true) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes: a "b c" d gives three arguments. An unclosed
        // quote takes in the rest of the line.
        while (i < n && (quoted || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
            if (commandLine[i] == '\\') {
                std::size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // Backslashes are special only before a quote. Two of them and a quote give one
                // backslash, and the quote then opens or closes as usual; three give one backslash
                // and a literal quote. Elsewhere, as in C:\a\b, they are kept as they are.
                if (i < n && commandLine[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (commandLine[i] == '"') {
                // A doubled quote inside quotes is a literal quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    // The quoted state does not change here: "a""b" gives the single argument a"b.
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += commandLine[i++];
            }
        }
        // Stored even when empty, so that "" passes an empty argument.
        args.push_back(arg);
    }
    return args;
}

bool ZrTool::ExecShell(std::string directory, std::string file, std::string parameters, int& error)
{
    // Splits the parameters by the same rules as a command line. Use the vector form for arguments
    // that already hold blanks or quotes.
    return ExecShell(directory, file, SplitCommandLine(parameters), error);
}

bool ZrTool::ExecShell(const std::string& directory, const std::string& file,
                       const std::vector<std::string>& arguments, int& error)
{
    if (file.empty()) {
        error = ENOENT;
        ZRLOG(ZrTool, "ZrTool", ERROR) << "ExecShell: no program given";
        return false;
    }
    // A bare name found in the working folder runs from there; otherwise it
    // is looked up along PATH. A path is taken relative to the working folder.
    std::string program = file;
    bool search = false;
    if (file.find('/') == std::string::npos) {
        if (!directory.empty() && access((directory + "/" + file).c_str(), F_OK) == 0)
            program = "./" + file;
        else
            search = true;
    }

    std::vector<char*> argv;
    // The pointers refer to program and arguments, which must stay unchanged until the program is
    // started. The first entry is the program itself, by convention.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder change happens in the child before the program is run, so this process keeps its
    // own working folder and relative program paths start at directory.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    // The posix_spawn functions return the error number and do not report it through errno.
    const int rc = search ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // error is set only when false is returned; on success it keeps the caller's value.
        error = rc;
        ZRLOG(ZrTool, "ZrTool", ERROR) << "ExecShell: cannot start " << file << " in \"" << directory
                                       << "\": " << std::strerror(rc);
        return false;
    }
    int status = 0;
    // Blocks until the program ends. A failed wait still returns true, because the program was
    // started; the result says nothing about how it ended.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ZRLOG(ZrTool, "ZrTool", WARNING) << "ExecShell: waiting for " << file << ": " << std::strerror(errno);
            return true;
        }
    }
    // A nonzero exit code or a signal is logged, but does not change the result.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ZRLOG(ZrTool, "ZrTool", WARNING) << "ExecShell: " << file << " ended with " << WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        ZRLOG(ZrTool, "ZrTool", WARNING) << "ExecShell: " << file << " ended by signal " << WTERMSIG(status);
    return true;
}

std::string ZrTool::GetStringMD5(const std::string& text)
{
    ZrMD5 md5;
    // MD5 works on a running state, so feeding pieces of 8192 bytes gives the same digest as one
    // call; 10000 bytes go in as 8192 and 1808. Empty text skips the loop.
    for (std::size_t pos = 0; pos < text.size(); pos += 8192)
        md5.Update(text.data() + pos, std::min<std::size_t>(8192, text.size() - pos));
    return md5.HexDigest();
}

std::string ZrTool::GetFileMD5(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        ZRLOG(ZrTool, "ZrTool", ERROR) << "FATAL ERROR: " << path << " can't be opened";
        return "";
    }
    struct stat st{};
    // If the size cannot be read, -1 never equals the total, so the digest is refused at the end.
    const long long size = fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    ZrMD5 md5;
    char block[8192];
    long long total = 0;
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        md5.Update(block, n);
        total += static_cast<long long>(n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // Comparing the byte count with the size taken at the start also catches a file that grew or
    // shrank while it was read. An empty file passes with 0 on both sides and gets a digest, so ""
    // always means failure.
    if (failed || total != size) {
        ZRLOG(ZrTool, "ZrTool", ERROR) << "FATAL ERROR: read " << path << " failed!";
        return "";
    }
    return md5.HexDigest();
}
