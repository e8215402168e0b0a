/*
 * Drives a serial line through a non-blocking descriptor, with time limits kept by poll rather
 * than by the terminal driver. Open sets the line to raw mode through termios2, which accepts a
 * baud rate as a plain number. Send and Receive then move bytes until the request is complete, a
 * deadline passes or the line fails, and report the count reached. All methods that touch the line
 * share m_fd, where a negative value means closed.
 */
#include "ZrProtocol/CSerialPipe.h"

#include "ZrProtocol/ZrPortPath.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace {

// Milliseconds. A total limit is the constant plus the multiplier times the length: for 10 bytes,
// 500 + 20 * 10 = 700 to read and 100 + 10 * 10 = 200 to write.
constexpr int kReadInterval = 100;
constexpr int kReadTotalMultiplier = 20;
constexpr int kReadTotalConstant = 500;
constexpr int kWriteTotalMultiplier = 10;
constexpr int kWriteTotalConstant = 100;

// A steady clock, so that setting the system time cannot stretch or cut a deadline.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Accepts the bit counts 5 to 7 or the codes 1, 2 and 4 for the same sizes; all other values, 8
// included, give eight bits.
tcflag_t ByteSizeFlag(int byteSize)
{
    switch (byteSize) {
    case 1: case 5: return CS5;
    case 2: case 6: return CS6;
    case 4: case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

CSerialPipe::~CSerialPipe()
{
    Close();
}

// A rate not in the list is replaced, not refused: 12345 becomes 115200.
int CSerialPipe::CheckBaud(int baud)
{
    static const int kRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
                                 38400, 56000, 57600, 115200, 128000, 256000};
    for (int rate : kRates)
        if (rate == baud)
            return baud;
    return 115200;
}

bool CSerialPipe::Open(int port, int baud, int byteSize, int stopBits, int parity)
{
    if (IsOpen())
        Close();
    const std::string path = ZrPortPath(port);
    if (path.empty())
        return false;
    // O_NONBLOCK keeps open from waiting for a carrier and later lets poll do the waiting;
    // O_NOCTTY keeps the line from becoming the controlling terminal.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Exclusive use of the line while it is open.
    ::ioctl(m_fd, TIOCEXCL);

    struct termios2 tio{};
    if (::ioctl(m_fd, TCGETS2, &tio) != 0)
        return false;

    // Raw binary line, no flow control.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Fields left by an earlier user are cleared first, because the new values are only OR-ed in.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD);
    tio.c_cflag |= CREAD | CLOCAL | ByteSizeFlag(byteSize);
    // 1 is odd, 2 even, 3 mark and 4 space parity; CMSPAR turns odd into mark and even into space.
    switch (parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (parity >= 1 && parity <= 4)
        tio.c_iflag |= INPCK;
    // One and a half stop bits do not exist here; they become two.
    if (stopBits == 1 || stopBits == 2)
        tio.c_cflag |= CSTOPB;
    const int rate = CheckBaud(baud);
    // BOTHER makes the driver take the number in c_ospeed, and in the IBSHIFT position c_ispeed,
    // so rates without a B constant, such as 14400, work too.
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(m_fd, TCSETS2, &tio) != 0)
        return false;

    // DTR and RTS held on; lines without modem control refuse it.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIS, &lines);
    return true;
}

bool CSerialPipe::IsOpen()
{
    return m_fd >= 0;
}

void CSerialPipe::Close()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

// Drops unread input first, so a following Receive does not pick up bytes from before this
// request. sent counts bytes the driver accepted, which may be fewer than len.
void CSerialPipe::Send(unsigned char* data, int len, int& sent)
{
    sent = 0;
    if (m_fd < 0 || !data || len <= 0)
        return;
    ::ioctl(m_fd, TCFLSH, TCIFLUSH);
    const long long deadline = NowMs() + kWriteTotalConstant + static_cast<long long>(kWriteTotalMultiplier) * len;
    while (sent < len) {
        const ssize_t n = ::write(m_fd, data + sent, static_cast<size_t>(len - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        const long long left = deadline - NowMs();
        if (left <= 0)
            return;
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return;
    }
}

void CSerialPipe::Receive(unsigned char* buf, int len, int& got)
{
    got = 0;
    if (m_fd < 0 || !buf || len <= 0)
        return;
    const long long deadline = NowMs() + kReadTotalConstant + static_cast<long long>(kReadTotalMultiplier) * len;
    while (got < len) {
        const ssize_t n = ::read(m_fd, buf + got, static_cast<size_t>(len - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        // With VMIN and VTIME at 0, a read of zero bytes means nothing is waiting yet, so it leads
        // to a wait like EAGAIN.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // The first byte may take all the time left; after it, a silence of 100 ms ends the
        // message. With 4 of 10 bytes in and 500 ms left, the wait is cut to 100, and if nothing
        // comes got stays 4.
        long long wait = deadline - NowMs();
        if (got > 0 && wait > kReadInterval)
            wait = kReadInterval;
        if (wait <= 0 || WaitReadable(static_cast<int>(wait)) <= 0)
            return;
    }
}

int CSerialPipe::GetReceiveQueueLength()
{
    if (m_fd < 0)
        return 0;
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

// Answers 1 for readable, 0 for timeout and -1 for a closed or failed line.
int CSerialPipe::WaitReadable(int ms)
{
    if (m_fd < 0)
        return -1;
    pollfd pfd{m_fd, POLLIN, 0};
    int r;
    do {
        // A negative timeout would make poll wait forever, so it becomes a check without waiting.
        r = ::poll(&pfd, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // Hung up: only bytes still waiting count.
        if (GetReceiveQueueLength() <= 0)
            return -1;
    }
    return (pfd.revents & POLLIN) ? 1 : -1;
}

// Two lowercase hex digits per byte, no separator: 0x0a, 0xff gives "0aff".
std::string CSerialPipe::GetBuffStr(const unsigned char* data, int len)
{
    std::string text;
    char hex[3];
    for (int i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text;
}
