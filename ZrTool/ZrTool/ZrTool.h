#pragma once
// Static helpers every deliverable calls: the application folder, text
// conversion, INI settings, GUID and time text, number text, splitting,
// average and standard deviation, the serial-port list, running a program
// and MD5 digests.
//
// Narrow texts are UTF-8, the system code page here. Wide texts are
// wchar_t strings (UTF-32 on Linux).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A 128-bit GUID in the Windows field layout.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

class ZrTool {
public:
    ZrTool() {}
    ~ZrTool() {}

    // The folder of libZrTool.so (all programs and libraries lie there), or
    // $ORVEL_APP_DIR when that is set. No trailing '/'.
    static std::string GetApplicationPath();

    // Wide text to the system code page; a character without a counterpart
    // becomes '?'. A null text gives "".
    static std::string WideToString(const wchar_t* text);
    static std::string WideToUTF8(const wchar_t* text);
    // Writes the characters of text (system code page) to out, without a
    // terminating zero; the caller passes a zero-filled buffer large enough.
    // Bytes that are no valid UTF-8 become U+FFFD. A null text writes nothing.
    static void StringToWide(const char* text, wchar_t* out);
    // As above, but writes at most capacity - 1 characters so that a
    // zero-filled buffer of capacity characters stays terminated.
    static void StringToWide(const char* text, wchar_t* out, std::size_t capacity);
    // Texts of outside programs written in GBK, to and from UTF-8.
    // Undecodable bytes become '?'.
    static std::string GBKToString(const std::string& gbk);
    static std::string StringToGBK(const std::string& text);

    // INI settings: section, key, value or default, then the file's path.
    // A value comes back whole.
    static std::string GetIniString(std::string section, std::string key, std::string defaultValue,
                                    std::string file);
    // A whole decimal number from min to max. A missing key gives atoi of
    // the default; a value that is no such number (a word, "1e3", a number
    // out of range) gives it too, with one WARNING line in the log.
    static int GetIniInt(std::string section, std::string key, std::string defaultValue,
                         std::string file, int min = INT_MIN, int max = INT_MAX);
    // The number read (C locale) plus 0.0000001; the default, read the same
    // way, for a missing key and, with one WARNING line, for a value that is
    // no finite number in the range of float.
    static float GetIniFloat(std::string section, std::string key, std::string defaultValue,
                             std::string file);
    static void SetIniString(std::string section, std::string key, std::string value, std::string file);
    static void SetIniInt(std::string section, std::string key, int value, std::string file);
    static void SetIniFloat(std::string section, std::string key, float value, std::string file);

    // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper case, no braces.
    static std::string FormatGuid(const GUID& guid);
    // Reads the fields at their fixed places; a field without hexadecimal
    // digits reads 0; a text shorter than 34 characters gives the null GUID.
    static GUID GetGuid(std::string text);
    // A new random GUID (version 4) from the system's random source.
    static GUID NewGuid();
    // The current local time, "2022-01-25 09:05:03".
    static std::string GetCurTimeStr();

    // Six decimals, trailing zeros and then a trailing point removed.
    static std::string DoubleToStr(double value);
    // atof of the text plus 0.0000001.
    static double CStrToDouble(const char* text);
    // atof of the wide text, nothing added (0 for a text that is no number).
    static double WStrToDouble(const wchar_t* text);
    static bool IsDoubleEqual(double a, double b, int digits);
    // Appends the fields between separators to parts (not cleared first).
    static void split(std::string text, char separator, std::vector<std::string>& parts);
    static double CalcAvg(const std::vector<double>& values);
    // Sample standard deviation, carried in float precision.
    static double CalcSd(const std::vector<double>& values);

    // Appends the names ("COM3") of the machine's serial ports; false when
    // the list of devices cannot be read.
    static bool GetSerialPorts(std::vector<std::string>& ports);
    // The number after the first "COM" in name; -1 without "COM".
    static int GetPortEnum(std::string name);
    // Runs file with parameters (split as a Windows command line, without a
    // shell) in the folder directory and waits until it has ended. true when
    // it was started; otherwise false with the errno value in error.
    static bool ExecShell(std::string directory, std::string file, std::string parameters, int& error);
    // The same with the arguments already split.
    static bool ExecShell(const std::string& directory, const std::string& file,
                          const std::vector<std::string>& arguments, int& error);
    // Splits a command line as the Windows C runtime does: blanks separate,
    // double quotes group, backslashes escape quotes.
    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

    // MD5 as 32 lower-case hexadecimal digits.
    static std::string GetStringMD5(const std::string& text);
    // MD5 of a file's bytes; "" (with the reason logged) when the file
    // cannot be opened or read whole.
    static std::string GetFileMD5(const std::string& path);
};
