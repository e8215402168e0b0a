/*
 * Delivers service status to systemd: FromEnvironment picks up the socket name, and each Notify
 * opens a socket of its own, sends one datagram and closes it, so nothing stays open between
 * calls.
 */
#include "ZrTool/service/ZrServiceNotifier.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ZrTool/ZrTool/ZrLog.h"

std::unique_ptr<ZrServiceNotifier> ZrServiceNotifier::FromEnvironment()
{
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || *path == '\0')
        return nullptr;
    return std::make_unique<ZrServiceNotifier>(path);
}

bool ZrServiceNotifier::Notify(const std::string& lines)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Being shorter than sun_path leaves room for the zero that ends a path.
    if (m_socketPath.empty() || m_socketPath.size() >= sizeof addr.sun_path ||
        (m_socketPath[0] != '/' && m_socketPath[0] != '@')) {
        ZRLOG_NOMODULE(NullType, ERROR) << "bad notify socket \"" << m_socketPath << "\"";
        return false;
    }
    std::memcpy(addr.sun_path, m_socketPath.data(), m_socketPath.size());
    if (addr.sun_path[0] == '@')
        addr.sun_path[0] = '\0';
    // A path counts its ending zero, so /run/n takes 7 bytes; @n takes 2, as a further zero would
    // become part of an abstract name.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + m_socketPath.size() +
                                                    (m_socketPath[0] == '/' ? 1 : 0));
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ZRLOG_NOMODULE(NullType, ERROR) << "notify socket: " << std::strerror(errno);
        return false;
    }
    const ssize_t sent =
        sendto(fd, lines.data(), lines.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), length);
    // Saved first, because close may change errno.
    const int err = errno;
    close(fd);
    if (sent != static_cast<ssize_t>(lines.size())) {
        ZRLOG_NOMODULE(NullType, ERROR) << "notify " << m_socketPath << ": " << std::strerror(err);
        return false;
    }
    return true;
}
