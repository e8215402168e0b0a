#pragma once
// Sends status lines to the service manager over systemd's notify socket
// (a datagram socket named by $NOTIFY_SOCKET; a leading '@' names an
// abstract socket).
#include <memory>
#include <string>

class ZrServiceNotifier {
public:
    explicit ZrServiceNotifier(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

    // A notifier for $NOTIFY_SOCKET; null when the variable is not set.
    static std::unique_ptr<ZrServiceNotifier> FromEnvironment();

    // Sends the lines ("READY=1\nSTATUS=Running") as one datagram.
    bool Notify(const std::string& lines);

    const std::string& GetSocketPath() const { return m_socketPath; }

private:
    std::string m_socketPath;
};
