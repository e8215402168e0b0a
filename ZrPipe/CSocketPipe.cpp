/*
 * Carries bytes over one IPv4 socket connected to the configured peer. OpenSocket creates the
 * socket, connects within the time-out and leaves it blocking with send and receive limits; Send
 * and Receive then work on it and turn a failed send or the end of a TCP stream into Close. The
 * threads share m_hSocket, which is atomic and counts as closed at -1 or 0. Derived classes supply
 * the peer through GetSocketConfig and the socket type through Open.
 */
#include "ZrPipe/CSocketPipe.h"

#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_useLock;
int g_useCount = 0;

long long SocketNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for events on the socket: 1 ready, 0 time-out, -1 failure.
int PollFor(int fd, short events, long long ms, short* revents = nullptr)
{
    pollfd pfd{fd, events, 0};
    // The deadline is fixed once, so a signal that interrupts poll adds no waiting: with 5000 ms
    // and an interruption after 2000, the next round waits about 3000. The steady clock keeps this
    // right when the wall clock is set.
    const long long deadline = SocketNowMs() + (ms < 0 ? 0 : ms);
    for (;;) {
        const long long left = deadline - SocketNowMs();
        const int r = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (revents)
            *revents = pfd.revents;
        // Errors and hang-ups count as ready too, since poll reports them unasked; the caller's
        // next socket call shows which it was.
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
}

} // namespace

CSocketPipe::CSocketPipe()
{
    std::lock_guard<std::mutex> lock(g_useLock);
    ++g_useCount;
}

// The socket is closed here directly because Close logs through GetIP, and GetSocketConfig has no
// override left once the derived part is destroyed.
CSocketPipe::~CSocketPipe()
{
    // Owners close the channel first; a socket still open is not leaked.
    if (IsOpen())
        ::close(m_hSocket);
    std::lock_guard<std::mutex> lock(g_useLock);
    --g_useCount;
}

int CSocketPipe::GetSocketUseCount()
{
    std::lock_guard<std::mutex> lock(g_useLock);
    return g_useCount;
}

std::string CSocketPipe::GetIP()
{
    CTCPPipeConfig* config = GetSocketConfig();
    return config ? config->GetIP() : std::string();
}

bool CSocketPipe::IsOpen()
{
    const int socket = m_hSocket;
    return socket != 0 && socket != -1;
}

bool CSocketPipe::OpenSocket(int type)
{
    if (IsOpen())
        Close();
    CTCPPipeConfig* config = GetSocketConfig();
    // Receive needs this to tell the end of a stream from an empty datagram.
    m_bStream = type == SOCK_STREAM;
    m_hSocket = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (m_hSocket < 0) {
        const int err = errno;
        m_hSocket = -1;
        ZRLOG(CSocketPipe, "CSocketPipe", WARNING) << GetPipeTypeName() << ":" << GetIP() << " socket failed: "
                                                   << std::strerror(err);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    if (type == SOCK_STREAM) {
        int one = 1;
        ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    // Connect without blocking beyond the time-out.
    sockaddr_in peer{};
    config->m_ip.Get(&peer);
    // The first flags are kept to go back to blocking mode after the connect; the send and receive
    // time-outs set then act only on blocking calls.
    const int flags = ::fcntl(m_hSocket, F_GETFL, 0);
    ::fcntl(m_hSocket, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(m_hSocket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            short revents = 0;
            const int ready = PollFor(m_hSocket, POLLOUT, m_nIoTimeout, &revents);
            if (ready == 0) {
                err = ETIMEDOUT;
            } else if (ready < 0) {
                err = errno;
            } else {
                // A refused connect also ends the poll, so SO_ERROR decides: it replaces
                // EINPROGRESS with 0 on success or with the real error.
                socklen_t len = sizeof err;
                if (::getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            }
        }
    }
    if (err != 0) {
        ZRLOG(CSocketPipe, "CSocketPipe", WARNING) << GetPipeTypeName() << ":" << GetIP() << " connect failed: "
                                                   << std::strerror(err);
        ::close(m_hSocket);
        m_hSocket = -1;
        return false;
    }
    ::fcntl(m_hSocket, F_SETFL, flags & ~O_NONBLOCK);
    // Sends and receives end after the time-out instead of hanging.
    timeval tv{static_cast<time_t>(m_nIoTimeout / 1000), static_cast<suseconds_t>((m_nIoTimeout % 1000) * 1000)};
    ::setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return true;
}

void CSocketPipe::Close()
{
    // Only one of two closing threads gets the socket.
    const int socket = m_hSocket.exchange(-1);
    if (socket == 0 || socket == -1)
        return;
    const int result = ::close(socket);
    const int err = result == 0 ? 0 : errno;
    ZRLOG(CSocketPipe, "CSocketPipe", INFO) << GetPipeTypeName() << ":" << GetIP() << "Close" << socket << "err "
                                            << err;
}

void CSocketPipe::Send(unsigned char* data, int len, int& sent)
{
    if (!data)
        return;
    int remaining = len;
    while (remaining > 0) {
        // Picks up after a partial send: with len 10 and 6 bytes taken, the next call starts at
        // data + 6 for the remaining 4. MSG_NOSIGNAL turns a lost peer into EPIPE instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = IsOpen() ? ::send(m_hSocket, data + (len - remaining), static_cast<size_t>(remaining),
                                            MSG_NOSIGNAL)
                                   : -1;
        const int err = n < 0 ? (IsOpen() ? errno : EBADF) : 0;
        ZRLOG_DEBUG(CSocketPipe, "CSocketPipe") << GetPipeTypeName() << ":" << GetIP() << " Send：" << n
                                                << "(bytes) " << GetBuffStr(data, len);
        if (n < 0) {
            ZRLOG(CSocketPipe, "CSocketPipe", WARNING) << "SendFiled" << err;
            // A send that ran into its time-out closes the channel as well; sent then tells how
            // many bytes the socket had taken before.
            Close();
            break;
        }
        remaining -= static_cast<int>(n);
    }
    sent = len - remaining;
}

void CSocketPipe::Receive(unsigned char* buf, int len, int& got)
{
    // A closed channel, a null buffer or a length below 1 skips recv and reports got = -1 with
    // EBADF.
    ssize_t n = -1;
    int err = EBADF;
    if (IsOpen() && buf && len > 0) {
        n = ::recv(m_hSocket, buf, static_cast<size_t>(len), 0);
        err = n < 0 ? errno : 0;
    }
    got = static_cast<int>(n);
    // The channel stays open after a failed receive, so a mere time-out does not cost the
    // connection.
    if (n < 0) {
        ZRLOG(CSocketPipe, "CSocketPipe", WARNING) << GetPipeTypeName() << ":" << GetIP() << " Receive Field ！"
                                                   << err;
        return;
    }
    ZRLOG_DEBUG(CSocketPipe, "CSocketPipe") << GetPipeTypeName() << ":" << GetIP() << " Receive ：" << got
                                            << "(bytes) " << GetBuffStr(buf, got);
    if (n == 0 && len > 0 && m_bStream) {
        // End of stream: the peer closed the connection.
        ZRLOG(CSocketPipe, "CSocketPipe", WARNING) << GetPipeTypeName() << ":" << GetIP()
                                                   << " connection closed by the peer";
        Close();
    }
}

int CSocketPipe::GetReceiveQueueLength()
{
    if (!IsOpen())
        return 0;
    // -1 says that something is pending without saying how much; it may be the end of the stream,
    // which the next Receive finds.
    return PollFor(m_hSocket, POLLIN, 0) > 0 ? -1 : 0;
}

bool CSocketPipe::WaitForReceive(DWORD ms)
{
    if (!IsOpen())
        return false;
    return PollFor(m_hSocket, POLLIN, ms) > 0;
}
