#pragma once
// The standard CRC-16/Modbus of a frame (low byte goes first on the line).
#include <cstddef>
#include <vector>

inline unsigned Crc16(const unsigned char* data, size_t len)
{
    unsigned crc = 0xFFFF;
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The frame with its CRC appended.
inline std::vector<unsigned char> WithCrc(std::vector<unsigned char> frame)
{
    const unsigned crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<unsigned char>(crc & 0xFF));
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    return frame;
}
