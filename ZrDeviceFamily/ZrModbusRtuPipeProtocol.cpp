/*
 * Cuts a received byte stream into Modbus RTU frames and matches a frame to its request. FindFrame
 * walks the buffer, asking FrameLength how long a frame at each position would be and IsCrcGood
 * whether it is intact. IsItAnswer then compares the found frame with the request, without
 * checking the CRC again. No state is kept between calls.
 */
#include "ZrDeviceFamily/ZrModbusRtuPipeProtocol.h"

#include "ZrTool/ZrTool/VerifyTool.h"

int ZrModbusRtuPipeProtocol::FrameLength(const unsigned char* frame, int held)
{
    if (held < 1)
        return 0;
    if (frame[0] != kSlave)
        return -1;
    if (held < 2)
        return 0;
    const unsigned char function = frame[1];
    if (function & 0x80)
        return 5;
    switch (function) {
    case 0x03:
    case 0x04:
        if (held < 3)
            return 0;
        // At most 125 registers per read.
        if (frame[2] % 2 != 0 || frame[2] > 250)
            return -1;
        // Slave, function, byte count and two CRC bytes surround the data: two registers give 4
        // data bytes and a length of 9.
        return 5 + frame[2];
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        return 8;
    default:
        return -1;
    }
}

bool ZrModbusRtuPipeProtocol::IsCrcGood(const unsigned char* frame, int len)
{
    if (len < 4)
        return false;
    VerifyTool check;
    const int crc = check.GetCrc(const_cast<unsigned char*>(frame), len - 2);
    // The CRC's first byte on the wire is taken from the high half of GetCrc's result: a frame
    // ending 70 A1 needs 0x70A1.
    return frame[len - 2] == ((crc >> 8) & 0xFF) && frame[len - 1] == (crc & 0xFF);
}

bool ZrModbusRtuPipeProtocol::FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen,
                                        int& frameLen)
{
    unsigned char* const end = frame + receivedLen;
    unsigned char* p = frame;
    while (p < end) {
        const int held = static_cast<int>(end - p);
        const int len = FrameLength(p, held);
        if (len < 0) {
            ++p;  // no frame begins here
            continue;
        }
        // Stray bytes 01 03 C8 announce 205 bytes; without the scan below, a whole 7-byte reply
        // behind them would wait for bytes that may not come.
        if (len == 0 || held < len) {
            // May still become whole, unless it was a stray byte in front of
            // a whole frame.
            for (unsigned char* q = p + 1; q < end; ++q) {
                const int qLen = FrameLength(q, static_cast<int>(end - q));
                if (qLen > 0 && qLen <= end - q && IsCrcGood(q, qLen)) {
                    frame = q;
                    frameLen = qLen;
                    return true;
                }
            }
            // On failure frame marks the first byte still worth keeping, and frameLen is left
            // unset.
            frame = p;
            return false;
        }
        if (!IsCrcGood(p, len)) {
            // Moves on by one byte, not by len, since a real frame may begin inside the rejected
            // one.
            ++p;
            continue;
        }
        frame = p;
        frameLen = len;
        return true;
    }
    frame = end;
    return false;
}

bool ZrModbusRtuPipeProtocol::IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen)
{
    if (!request || !frame || requestLen < 6 || frameLen < 5)
        return false;
    if (frame[0] != request[0])
        return false;
    const unsigned char function = request[1];
    if (frame[1] == (function | 0x80))
        return frameLen == 5;
    if (frame[1] != function)
        return false;
    switch (function) {
    case 0x03:
    case 0x04: {
        // Request 01 04 0F A0 00 03 asks for 3 registers, so the reply needs byte count 6 and
        // length 11.
        const int count = request[4] * 256 + request[5];
        return frame[2] == 2 * count && frameLen == 5 + 2 * count;
    }
    case 0x05:
    case 0x06:
        return frameLen == 8 && frame[2] == request[2] && frame[3] == request[3] && frame[4] == request[4] &&
               frame[5] == request[5];
    case 0x0F:
    case 0x10:
        return frameLen == 8 && frame[2] == request[2] && frame[3] == request[3] && frame[4] == request[4] &&
               frame[5] == request[5];
    default:
        return false;
    }
}
