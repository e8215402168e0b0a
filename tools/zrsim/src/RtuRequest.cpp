/*
 * Frames are found by length, not by timing: CutRequest sizes the request at the front of the
 * stream and checks its CRC, and DecodeRequest then unpacks the bytes that passed.
 */
#include "tools/zrsim/src/RtuRequest.h"

#include "tools/zrsim/src/Crc.h"

namespace zrsim {

CutResult CutRequest(const uint8_t* held, size_t size, size_t& len)
{
    if (size < 2)
        return CutResult::NeedMore;
    size_t need = 0;
    switch (held[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        need = 8;
        break;
    case 15: case 16:
        if (size < 7)
            return CutResult::NeedMore;
        // Nine fixed bytes, CRC included, plus the data length in held[6]: a write of two
        // registers carries 4 data bytes and needs 13.
        need = 9 + held[6];
        break;
    default:
        len = 1;
        return CutResult::Drop;
    }
    if (size < need)
        return CutResult::NeedMore;
    if (!CrcHolds(held, need)) {
        // Resynchronise one byte further on, as a slave on a noisy line does.
        len = 1;
        return CutResult::Drop;
    }
    len = need;
    return CutResult::Frame;
}

RtuRequest DecodeRequest(const uint8_t* f, size_t len)
{
    RtuRequest r;
    r.raw.assign(f, f + len);
    r.slave = f[0];
    r.function = f[1];
    r.start = f[2] << 8 | f[3];
    const int word = f[4] << 8 | f[5];
    switch (r.function) {
    case 5: case 6:
        r.count = 1;
        r.values.push_back(static_cast<uint16_t>(word));
        break;
    case 16:
        r.count = word;
        // Stops before the two CRC bytes, so a count larger than the data sent gives fewer values
        // than r.count.
        for (int i = 0; i < word && 7 + 2 * i + 1 < static_cast<int>(len) - 2; ++i)
            r.values.push_back(static_cast<uint16_t>(f[7 + 2 * i] << 8 | f[8 + 2 * i]));
        break;
    default:
        r.count = word;
        break;
    }
    return r;
}

} // namespace zrsim
