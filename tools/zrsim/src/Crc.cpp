/*
 * Computes the Modbus CRC bytewise through a table built once at start-up. AppendCrc and CrcHolds
 * both rest on Crc16 and agree on low byte first.
 */
#include "tools/zrsim/src/Crc.h"

namespace zrsim {

namespace {
// Table of the reflected polynomial 0xA001.
struct CrcTable {
    uint16_t v[256];
    CrcTable()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            // Eight shifts, one per bit of the index; entry 1 ends as 0xC0C1.
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
            v[i] = static_cast<uint16_t>(c);
        }
    }
};
const CrcTable kTable;
}

uint16_t Crc16(const uint8_t* data, size_t len)
{
    // An empty input returns this start value unchanged.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < len; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kTable.v[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool CrcHolds(const uint8_t* frame, size_t len)
{
    // The shortest frame is one data byte plus two CRC bytes.
    if (len < 3)
        return false;
    const uint16_t crc = Crc16(frame, len - 2);
    return frame[len - 2] == (crc & 0xFF) && frame[len - 1] == (crc >> 8);
}

} // namespace zrsim
