/*
 * Converts between byte vectors and hexadecimal text so that tests can state frames readably;
 * parsing skips whatever is not a hex digit, and printing gives uppercase digits.
 */
#pragma once
// Bytes written as hexadecimal text in tests ("01 03 00 00" or "01030000").
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes BytesOf(const std::string& hex)
{
    Bytes out;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // Digits pair up across separators, and an odd last one is dropped: "01 0" gives only 0x01.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// "01 03 00 00": each byte as two hex digits, one space between.
inline std::string HexOf(const unsigned char* data, size_t length)
{
    std::string out;
    // Room for a space, two digits and the terminator.
    char pair[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", data[i]);
        out += pair;
    }
    return out;
}

inline std::string HexOf(const Bytes& bytes) { return HexOf(bytes.data(), bytes.size()); }

inline Bytes BytesOf(const unsigned char* data, size_t length)
{
    return Bytes(data, data + length);
}
