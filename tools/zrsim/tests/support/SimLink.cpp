/*
 * Opens one end of a pty or a loopback socket and moves raw Modbus frames over it against a
 * deadline. The constructor leaves m_fd at -1 when opening or connecting fails; Send then returns
 * false and Receive returns nothing, both at once. Exchange runs the two in sequence. Nothing here
 * checks the CRC or framing of an answer, so callers compare the bytes themselves.
 */
#include "SimLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

SimLink::SimLink(LinkKind kind, const std::string& path, int port) : m_kind(kind)
{
    if (kind == LinkKind::Pty) {
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        // Raw mode stops the line discipline from echoing, waiting for line ends or translating
        // bytes such as 0D, which binary frames may contain.
        if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
        return;
    }
    m_fd = socket(AF_INET, (kind == LinkKind::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

SimLink::~SimLink()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SimLink::Send(const Bytes& frame, bool withCrc)
{
    const Bytes f = withCrc ? WithCrc(frame) : frame;
    return m_fd >= 0 && write(m_fd, f.data(), f.size()) == static_cast<ssize_t>(f.size());
}

Bytes SimLink::Receive(size_t n, int timeoutMs)
{
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n && m_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        unsigned char buf[1024];
        // A UDP read discards what does not fit the buffer, so a whole datagram is taken even past
        // n; on a stream, bytes past n stay queued for the next call.
        const ssize_t r = read(m_fd, buf, m_kind == LinkKind::Udp ? sizeof buf : std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

Bytes SimLink::Exchange(const Bytes& request, size_t answerLen, int timeoutMs)
{
    if (!Send(request))
        return {};
    return Receive(answerLen, timeoutMs);
}

bool SimLink::PeerGone(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // poll ignores a descriptor of -1, so a link that never opened gives false after the full
        // timeout.
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        unsigned char b[256];
        const ssize_t r = read(m_fd, b, sizeof b);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
    return false;
}

std::string WithCrcHex(const std::string& hex)
{
    return HexOf(WithCrc(BytesOf(hex)));
}

float FloatOf(unsigned first, unsigned second)
{
    // Example: 1.0f is 0x3F800000 and arrives as 00 00 80 3F, so first is 0x0000 and second is
    // 0x803F.
    const uint32_t bits = (first >> 8) | (first & 0xFF) << 8 | (second >> 8) << 16 | (second & 0xFF) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
