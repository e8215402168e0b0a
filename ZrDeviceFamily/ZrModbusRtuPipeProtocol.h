#pragma once
// Modbus RTU framing of a channel: only whole frames with a good CRC are
// found (length from the function and byte count), and a frame answers a
// request only when it has the request's function (or its exception form)
// and, for reads, the requested byte count, for writes the echo of address
// and value or count. Bytes that cannot begin a frame are dropped.
#include "ZrPipe/CPipeProtocol.h"

class ZrModbusRtuPipeProtocol : public CPipeProtocol {
public:
    static constexpr unsigned char kSlave = 0x01;

    using CPipeProtocol::FindFrame;
    bool FindFrame(unsigned char* request, int requestLen, unsigned char*& frame, int receivedLen,
                   int& frameLen) override;
    bool IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen) override;

    // Length of the frame that begins at frame (held bytes available): 0
    // when it cannot be told yet, -1 when no frame begins there.
    static int FrameLength(const unsigned char* frame, int held);
    static bool IsCrcGood(const unsigned char* frame, int len);
    static bool IsException(const unsigned char* frame, int len) { return len >= 2 && (frame[1] & 0x80) != 0; }
};
