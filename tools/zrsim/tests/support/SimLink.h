#pragma once
// A plain Modbus master's end of a simulated module's transport (pty, TCP
// or UDP), for tests of the simulator by itself: send a frame, collect the
// bytes that come back.
#include "testing/kit/ByteText.h"
#include "testing/kit/ModbusCrc.h"

#include <string>

enum class LinkKind { Pty, Tcp, Udp };

class SimLink {
public:
    // path for a pty, port for TCP and UDP.
    SimLink(LinkKind kind, const std::string& path, int port);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    bool Ok() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Sends the frame (CRC appended when withCrc).
    bool Send(const Bytes& frame, bool withCrc = true);
    // Collects bytes until n have come or timeoutMs passed; what came.
    Bytes Receive(size_t n, int timeoutMs = 10000);
    // Send, then collect the length of the expected answer.
    Bytes Exchange(const Bytes& request, size_t answerLen, int timeoutMs = 10000);
    // True when the peer closed (TCP) or hung up (pty) within timeoutMs.
    bool PeerGone(int timeoutMs = 10000);

private:
    LinkKind m_kind;
    int m_fd = -1;
};

// The hex of a frame with its CRC appended ("01 04 ...").
std::string WithCrcHex(const std::string& hexWithoutCrc);
// Float of two registers, lowest byte first in arrival order.
float FloatOf(unsigned first, unsigned second);
