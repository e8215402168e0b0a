#pragma once
// CRC-16/Modbus of the simulator's own: it must not share a fault with the
// master it stands in front of.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrsim {

uint16_t Crc16(const uint8_t* data, size_t len);
// Appends the CRC, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);
bool CrcHolds(const uint8_t* frame, size_t len);

} // namespace zrsim
