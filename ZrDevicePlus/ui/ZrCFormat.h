#pragma once
// printf formatting of the C library (its rounding: "%.1f" of 5.25 is 5.2),
// for texts whose format the system prescribes.
#include <QString>
#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string ZrCFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string ZrCFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

#define ZrQFormat(...) QString::fromStdString(ZrCFormat(__VA_ARGS__))
