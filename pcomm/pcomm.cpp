/*
 * Serves serial ports over termios: sio_open puts a Port into g_ports, and later calls find it by
 * number through Find and use its descriptor while they hold a PortUse. g_lock guards the maps and
 * the time-outs; a Port's use lock keeps the descriptor open for the calls working on it. The
 * device is non-blocking, so sio_read and sio_write try first and then sleep in WaitFor, which
 * sio_close can end through the wake pipe.
 */
#include "pcomm/pcomm.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "pcomm/pcomm_termios2.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Port {
    // -1 before opening and after sio_close; changed only where no call can hold use shared.
    int fd = -1;
    int wake[2] = {-1, -1}; // sio_close writes here to end calls that wait
    std::shared_mutex use;  // shared while a call uses fd; sio_close takes it whole
    // The time-outs are milliseconds, guarded by g_lock and not by use, and start at 0 with each
    // sio_open.
    unsigned long readTotal = 0;
    unsigned long readInterval = 0;
    unsigned long writeTotal = 0;
};

std::mutex g_lock;
std::map<int, std::string> g_paths;
std::map<int, std::shared_ptr<Port>> g_ports;

// Call with g_lock held, as it reads g_paths. Port 3 without a binding gives /dev/ttyS2.
std::string PathOf(int port)
{
    auto it = g_paths.find(port);
    if (it != g_paths.end())
        return it->second;
    return "/dev/ttyS" + std::to_string(port - 1);
}

// An open port in use by one call: the device stays open (and its number
// cannot be reused) until the call is done; sio_close wakes the call first.
class PortUse {
public:
    explicit PortUse(std::shared_ptr<Port> port) : m_port(std::move(port))
    {
        if (!m_port)
            return;
        m_lock = std::shared_lock<std::shared_mutex>(m_port->use);
        if (m_port->fd < 0) { // closed while we came
            m_lock.unlock();
            m_port.reset();
        }
    }
    explicit operator bool() const { return m_port != nullptr; }
    Port* operator->() const { return m_port.get(); }
    Port& operator*() const { return *m_port; }

private:
    // Declared before m_lock so that it is destroyed after it: the lock is released while the Port
    // that owns the mutex still exists.
    std::shared_ptr<Port> m_port;
    std::shared_lock<std::shared_mutex> m_lock;
};

// The open port, or an empty use.
PortUse Find(int port)
{
    // The pointer is copied under g_lock, but use is locked after g_lock is released. Waiting for
    // use with g_lock held could block a call that holds use and needs g_lock for its time-outs.
    std::shared_ptr<Port> p;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_ports.find(port);
        if (it != g_ports.end())
            p = it->second;
    }
    return PortUse(std::move(p));
}

// Milliseconds left until deadline, at least 0.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the port's device to become ready for events; -1 waits without
// limit. 1 ready, 0 time-out, -1 failure, hang-up or the port being closed.
int WaitFor(const Port& port, short events, int ms)
{
    for (;;) {
        pollfd p[2] = {{port.fd, events, 0}, {port.wake[0], POLLIN, 0}};
        const int r = poll(p, 2, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        // Looked at before the device, so a close wins even when data is ready.
        if (p[1].revents)
            return -1; // sio_close
        if (p[0].revents & events)
            return 1;
        return -1; // POLLHUP / POLLERR / POLLNVAL without data
    }
}

// The rate code is the index into kRates. Code 12 gives B9600 and custom 0; code 11 is marked with
// B0 and sets custom to 7200. The caller must then not apply speed, since B0 means hang up.
bool RateOf(int code, speed_t& speed, unsigned& custom)
{
    static const struct {
        speed_t speed;
        unsigned rate;
    } kRates[] = {
        {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B300, 300},
        {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800},
        {B0, 7200}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600},
        {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    if (code < 0 || code >= static_cast<int>(sizeof kRates / sizeof kRates[0]))
        return false;
    speed = kRates[code].speed;
    custom = kRates[code].speed == B0 ? kRates[code].rate : 0;
    return true;
}

} // namespace

extern "C" {

// The path is read only in sio_open, so a new binding does not touch a port that is already open.
int pcomm_SetPortPath(int port, const char* path)
{
    if (port < 1 || path == nullptr || *path == '\0')
        return SIO_BADPARM;
    std::lock_guard<std::mutex> guard(g_lock);
    g_paths[port] = path;
    return SIO_OK;
}

// g_lock is held from the check to the entry in g_ports, so two threads cannot both open one
// number. Closing fd on a failure also drops the flock.
int sio_open(int port)
{
    if (port < 1)
        return SIO_BADPORT;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_ports.count(port))
        return SIO_OPENFAIL;
    const std::string path = PathOf(port);
    // O_NONBLOCK keeps open from waiting for a carrier; O_NOCTTY keeps the device from becoming
    // the controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SIO_OPENFAIL;
    termios tio{};
    // A port belongs to one opener at a time, as a COM port does.
    if (!isatty(fd) || tcgetattr(fd, &tio) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return SIO_OPENFAIL;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // With both 0 a read answers at once, with 0 bytes if none wait; sio_read does the waiting
    // itself.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return SIO_OPENFAIL;
    }
    auto p = std::make_shared<Port>();
    if (pipe2(p->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return SIO_OPENFAIL;
    }
    p->fd = fd;
    g_ports[port] = p;
    return SIO_OK;
}

// The entry goes first, so new calls get SIO_BADPORT. g_lock is released before the wait below
// because a call that holds use may still need it to fetch its time-outs.
int sio_close(int port)
{
    std::shared_ptr<Port> p;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_ports.find(port);
        if (it == g_ports.end())
            return SIO_BADPORT;
        p = it->second;
        g_ports.erase(it);
    }
    // Wake the calls that wait on the device, wait until they are done, and
    // only then close it, so that none of them reads or writes a file that
    // has taken the device's number meanwhile.
    const char wake = 1;
    (void)!write(p->wake[1], &wake, 1);
    // The byte just written is never read, so it stays in the pipe and ends every wait on this
    // Port, including one that starts later.
    std::unique_lock<std::shared_mutex> whole(p->use);
    close(p->fd);
    close(p->wake[0]);
    close(p->wake[1]);
    // A call that found the Port before the erase but locks it only now sees fd -1 and gets an
    // empty PortUse.
    p->fd = p->wake[0] = p->wake[1] = -1;
    return SIO_OK;
}

// Changes only framing and rate in the current settings. Mode 0x1B, for example: & 0x38 gives
// 0x18, so even parity; & 0x03 gives 3, so CS8; bit 0x04 is clear, so one stop bit.
int sio_ioctl(int port, int baud, int mode)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    speed_t speed = B0;
    unsigned custom = 0;
    if (!RateOf(baud, speed, custom))
        return SIO_BADPARM;
    if (mode & ~0x3F)
        return SIO_BADPARM;
    tcflag_t parity = 0;
    switch (mode & 0x38) {
    case P_NONE: parity = 0; break;
    case P_ODD: parity = PARENB | PARODD; break;
    case P_EVEN: parity = PARENB; break;
    case P_MARK: parity = PARENB | PARODD | CMSPAR; break;
    case P_SPACE: parity = PARENB | CMSPAR; break;
    default: return SIO_BADPARM;
    }
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

    termios tio{};
    if (tcgetattr(p->fd, &tio) != 0)
        return SIO_IOFAIL;
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    tio.c_cflag |= kSizes[mode & 0x03] | ((mode & STOP_2) ? CSTOPB : 0) | parity;
    // A custom rate keeps the old speed here; PcommSetCustomRate sets it once the framing is
    // applied.
    if (!custom) {
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
    }
    if (tcsetattr(p->fd, TCSANOW, &tio) != 0)
        return SIO_IOFAIL;
    if (custom && PcommSetCustomRate(p->fd, custom) != 0)
        return SIO_BADPARM;
    return SIO_OK;
}

long sio_getbaud(int port)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    const long rate = PcommGetRate(p->fd);
    return rate < 0 ? static_cast<long>(SIO_IOFAIL) : rate;
}

int sio_flowctrl(int port, int mode)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    termios tio{};
    if (tcgetattr(p->fd, &tio) != 0)
        return SIO_IOFAIL;
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF);
    // termios has one flag for both directions, so FLOW_CTS or FLOW_RTS alone turns on both.
    if (mode & (FLOW_CTS | FLOW_RTS))
        tio.c_cflag |= CRTSCTS;
    if (mode & FLOW_TXXON)
        tio.c_iflag |= IXON;
    if (mode & FLOW_RXXON)
        tio.c_iflag |= IXOFF;
    return tcsetattr(p->fd, TCSANOW, &tio) == 0 ? SIO_OK : SIO_IOFAIL;
}

int sio_flush(int port, int func)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    static const int kQueues[] = {TCIFLUSH, TCOFLUSH, TCIOFLUSH};
    if (func < 0 || func > 2)
        return SIO_BADPARM;
    return tcflush(p->fd, kQueues[func]) == 0 ? SIO_OK : SIO_IOFAIL;
}

int sio_getch(int port)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    // Unsigned, so byte 0xFF answers 255 and not -1, which would read as SIO_BADPORT.
    unsigned char c = 0;
    const ssize_t n = read(p->fd, &c, 1);
    if (n == 1)
        return c;
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        return SIO_IOFAIL;
    return SIO_NODATA;
}

// Reads until length bytes are there, a limit runs out or the device fails. Bytes already received
// win over a failure: their count is returned instead of the code.
int sio_read(int port, char* buffer, int length)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    if (length < 0 || (length > 0 && buffer == nullptr))
        return SIO_BADPARM;
    unsigned long total = 0, interval = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        total = p->readTotal;
        interval = p->readInterval;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(total);
    Clock::time_point lastByte = start;
    int got = 0;
    while (got < length) {
        const ssize_t n = read(p->fd, buffer + got, static_cast<size_t>(length - got));
        if (n > 0) {
            got += static_cast<int>(n);
            lastByte = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return got > 0 ? got : SIO_IOFAIL;
        // Nothing waiting: how long may the read still wait? Without a
        // total time-out the first byte is not waited for.
        if (total == 0 && (got == 0 || interval == 0))
            break;
        // -1 does not reach WaitFor here: with total 0, the check above lets only reads with a
        // byte and an interval through. With total 100 and interval 20, a last byte at 30 ms
        // leaves min(70, 20) = 20 ms; one at 90 ms leaves 10.
        int wait = -1;
        if (total > 0)
            wait = MsLeft(deadline);
        if (got > 0 && interval > 0) {
            const int gap = MsLeft(lastByte + std::chrono::milliseconds(interval));
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        if (wait == 0)
            break;
        const int ready = WaitFor(*p, POLLIN, wait);
        if (ready < 0)
            return got > 0 ? got : SIO_IOFAIL;
    }
    return got;
}

// Holds no PortUse of its own: sio_write locks use, and a thread may not lock a shared_mutex
// twice. A time-out with nothing sent becomes SIO_IOFAIL.
int sio_putch(int port, int ch)
{
    char c = static_cast<char>(ch);
    const int n = sio_write(port, &c, 1);
    return n == 1 ? SIO_OK : (n < 0 ? n : SIO_IOFAIL);
}

// Waits for room with POLLOUT when the output queue is full. The count is of bytes the driver
// took, not of bytes already on the line; after a time-out it can be below length, even 0.
int sio_write(int port, char* buffer, int length)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    if (length < 0 || (length > 0 && buffer == nullptr))
        return SIO_BADPARM;
    unsigned long total = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        total = p->writeTotal;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
    int sent = 0;
    while (sent < length) {
        const ssize_t n = write(p->fd, buffer + sent, static_cast<size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return sent > 0 ? sent : SIO_IOFAIL;
        const int wait = total > 0 ? MsLeft(deadline) : -1;
        if (wait == 0)
            break;
        if (WaitFor(*p, POLLOUT, wait) < 0)
            return sent > 0 ? sent : SIO_IOFAIL;
    }
    return sent;
}

int sio_SetReadTimeouts(int port, unsigned long totalTimeouts, unsigned long intervalTimeouts)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    std::lock_guard<std::mutex> guard(g_lock);
    p->readTotal = totalTimeouts;
    p->readInterval = intervalTimeouts;
    return SIO_OK;
}

int sio_GetReadTimeouts(int port, unsigned long* totalTimeouts, unsigned long* intervalTimeouts)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    if (!totalTimeouts || !intervalTimeouts)
        return SIO_BADPARM;
    std::lock_guard<std::mutex> guard(g_lock);
    *totalTimeouts = p->readTotal;
    *intervalTimeouts = p->readInterval;
    return SIO_OK;
}

int sio_SetWriteTimeouts(int port, unsigned long totalTimeouts)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    // Needed besides the PortUse, which other threads can share while they read writeTotal.
    std::lock_guard<std::mutex> guard(g_lock);
    p->writeTotal = totalTimeouts;
    return SIO_OK;
}

int sio_GetWriteTimeouts(int port, unsigned long* totalTimeouts)
{
    auto p = Find(port);
    if (!p)
        return SIO_BADPORT;
    if (!totalTimeouts)
        return SIO_BADPARM;
    std::lock_guard<std::mutex> guard(g_lock);
    *totalTimeouts = p->writeTotal;
    return SIO_OK;
}

} // extern "C"
