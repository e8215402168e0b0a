#pragma once
// Cuts Modbus RTU requests out of a byte stream by function and length (a
// character gap means nothing over a pty, TCP or UDP) and checks their CRC.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrsim {

struct RtuRequest {
    uint8_t slave = 0;
    uint8_t function = 0;
    int start = 0;
    int count = 0;              // registers or coils; 1 for a single write
    std::vector<uint16_t> values; // written values (06, 16)
    std::vector<uint8_t> raw;     // the whole frame, CRC included

    bool IsWrite() const { return function == 5 || function == 6 || function == 15 || function == 16; }
    bool Covers(int reg) const { return reg >= start && reg < start + count; }
};

enum class CutResult { NeedMore, Frame, Drop };

// Looks at the front of `held`: a whole request (its length in `len`),
// more bytes needed, or `len` bytes to drop (unknown function, bad CRC).
CutResult CutRequest(const uint8_t* held, size_t size, size_t& len);

// Decodes a cut frame whose CRC holds.
RtuRequest DecodeRequest(const uint8_t* frame, size_t len);

} // namespace zrsim
