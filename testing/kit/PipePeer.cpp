/*
 * Plays the remote end of a channel on a background thread. Start launches Run, which gathers
 * incoming bytes, lets the framer cut them into whole requests, records each one and calls the
 * handler on that same thread; the handler replies through Write. Subclasses supply the descriptor
 * and override how it is accepted, read or written. m_lock guards what the test's thread shares
 * with Run: handler, framer, request list and byte count. Each subclass destructor calls Stop
 * first, while the members and overrides Run uses still exist.
 */
#include "testing/kit/PipePeer.h"

#include "testing/kit/PtyPair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

PipePeer::~PipePeer() = default;

static size_t ModbusFramer(const Bytes& held)
{
    if (held.size() < 8)
        return 0;
    if (held[1] == 0x10) {
        if (held.size() < 7)
            return 0;
        // Seven bytes up to and including the byte count, then the data, then two of CRC: a count
        // of 4 makes a 13-byte request.
        const size_t len = 9 + held[6];
        return held.size() >= len ? len : 0;
    }
    return 8;
}

void PipePeer::Start(int fd)
{
    m_fd = fd;
    m_framer = ModbusFramer;
    if (pipe(m_wake) != 0)
        throw std::runtime_error("pipe failed");
    m_thread = std::thread([this] { Run(); });
}

void PipePeer::Stop()
{
    if (!m_thread.joinable())
        return;
    (void)!write(m_wake[1], "x", 1);
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
}

void PipePeer::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_handler = std::move(handler);
}

void PipePeer::SetFramer(Framer framer)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_framer = std::move(framer);
}

void PipePeer::Write(const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size() && m_fd >= 0) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // A pseudo-terminal master is not a socket, so send refuses it and write takes over;
        // sockets keep send for MSG_NOSIGNAL, which turns a closed connection into an error
        // instead of SIGPIPE.
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                return;
            done += static_cast<size_t>(w);
            continue;
        }
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

long PipePeer::ReadSome(int fd, unsigned char* buf, size_t n)
{
    return ::read(fd, buf, n);
}

void PipePeer::Hangup()
{
    // Set before the shutdown, so that Run finds it when the shutdown of a socket wakes its poll.
    m_hungUp = true;
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
}

std::vector<Bytes> PipePeer::Requests()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

size_t PipePeer::BytesReceived()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

bool PipePeer::WaitRequests(size_t n, int seconds)
{
    std::unique_lock<std::mutex> g(m_lock);
    return m_cv.wait_for(g, std::chrono::seconds(seconds), [&] { return m_requests.size() >= n; });
}

void PipePeer::Run()
{
    // This is -1 when TcpPeer got no connection; poll ignores negative descriptors, so the loop
    // then just waits for Stop.
    int fd = AcceptIfNeeded(m_fd);
    Bytes held;
    bool answering = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (m_hungUp)
            return;
        unsigned char buf[4096];
        const ssize_t n = ReadSome(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return;
            continue;
        }
        held.insert(held.end(), buf, buf + n);
        Handler handler;
        Framer framer;
        {
            // Copied so that the handler runs without m_lock and may itself call Requests or
            // SetHandler; a replacement made meanwhile applies from the next read.
            std::lock_guard<std::mutex> g(m_lock);
            m_received += static_cast<size_t>(n);
            handler = m_handler;
            framer = m_framer;
        }
        // One read may bring several requests or part of one: 20 bytes of 8-byte requests yield
        // two, and the last 4 stay in held.
        for (size_t len; (len = framer(held)) > 0;) {
            Bytes request(held.begin(), held.begin() + static_cast<long>(len));
            held.erase(held.begin(), held.begin() + static_cast<long>(len));
            if (answering)
                m_overlap = true;
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.push_back(request);
            }
            m_cv.notify_all();
            answering = true;
            if (handler)
                handler(*this, request);
            answering = false;
            if (m_hungUp)
                return;
        }
    }
}

PtyPeer::PtyPeer()
    : m_pty(std::make_unique<PtyPair>())
{
    if (!m_pty->Ok())
        throw std::runtime_error("openpty failed");
    // m_pty keeps its slave descriptor open, so the master sees no hangup when the code under test
    // closes the path; the master itself now belongs to m_fd.
    Start(m_pty->ReleaseMaster());
}

PtyPeer::~PtyPeer()
{
    Stop();
    if (m_fd >= 0)
        close(m_fd);
}

const std::string& PtyPeer::SlavePath() const
{
    return m_pty->SlavePath();
}

int PtyPeer::SlaveFd() const
{
    return m_pty->Slave();
}

TcpPeer::TcpPeer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind picks a free one, which getsockname then reads back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0)
        throw std::runtime_error("listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    Start(m_listen);
}

int TcpPeer::AcceptIfNeeded(int listenFd)
{
    // Until a client connects, m_fd must not name the listener, or Write would send to it and the
    // destructor would close it twice.
    m_fd = -1;
    pollfd fds[1] = {{listenFd, POLLIN, 0}};
    // The test connects soon after making the peer; give up after a while.
    if (poll(fds, 1, 30000) <= 0)
        return -1;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    m_fd = fd;
    return fd;
}

TcpPeer::~TcpPeer()
{
    Stop();
    if (m_fd >= 0)
        close(m_fd);
    close(m_listen);
}

struct sockaddr_storage_t {
    sockaddr_in addr{};
    bool known = false;
};

UdpPeer::UdpPeer()
{
    // Has to exist before Start, because the thread's first read stores the sender in it.
    m_from = new sockaddr_storage_t;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind failed");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    Start(fd);
}

UdpPeer::~UdpPeer()
{
    Stop();
    if (m_fd >= 0)
        close(m_fd);
    delete m_from;
}

long UdpPeer::ReadSome(int fd, unsigned char* buf, size_t n)
{
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t got = ::recvfrom(fd, buf, n, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (got >= 0) {
        std::lock_guard<std::mutex> g(m_fromLock);
        m_from->addr = from;
        m_from->known = true;
    }
    return got;
}

void UdpPeer::Write(const Bytes& bytes)
{
    std::lock_guard<std::mutex> g(m_fromLock);
    // Until a datagram has arrived there is no address to answer, so the bytes are dropped.
    if (m_from->known)
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_from->addr), sizeof m_from->addr);
}
