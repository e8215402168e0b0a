#pragma once
// Peers for channel tests: the far end of a pseudo-terminal or of a loopback
// TCP/UDP socket, run by a thread that hands each whole request to a handler.
#include "testing/kit/ByteText.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyPair;
struct sockaddr_storage_t;

// The far end of a channel. Bytes are split into requests by `frameLength`
// (bytes held -> length of the first request, 0 while incomplete; by default
// Modbus requests: 8 bytes, or 9 + byte count for function 16); each request
// goes to the handler, which answers with Write.
class PipePeer {
public:
    using Handler = std::function<void(PipePeer&, const Bytes& request)>;
    using Framer = std::function<size_t(const Bytes& held)>;

    virtual ~PipePeer();
    void SetHandler(Handler handler);
    void SetFramer(Framer framer);
    virtual void Write(const Bytes& bytes);
    // Ends the connection (closes the far end).
    void Hangup();
    std::vector<Bytes> Requests();
    size_t BytesReceived();
    bool WaitRequests(size_t n, int seconds = 20);
    // A request arrived while the previous one was still being answered.
    bool Overlapped() const { return m_overlap.load(); }

protected:
    PipePeer() = default;
    void Start(int fd);
    void Stop();
    virtual int AcceptIfNeeded(int fd) { return fd; }
    virtual long ReadSome(int fd, unsigned char* buf, size_t n);

    int m_fd = -1;

private:
    void Run();

    int m_wake[2] = {-1, -1};
    std::mutex m_lock;
    std::condition_variable m_cv;
    Handler m_handler;
    Framer m_framer;
    std::vector<Bytes> m_requests;
    size_t m_received = 0;
    std::atomic<bool> m_overlap{false};
    std::atomic<bool> m_hungUp{false};
    std::thread m_thread;
};

// The master side of a raw pseudo-terminal; the code under test opens the
// slave side by path.
class PtyPeer : public PipePeer {
public:
    PtyPeer();
    ~PtyPeer() override;
    const std::string& SlavePath() const;
    int SlaveFd() const;

private:
    // Out of line: tests that include <asm/termbits.h> cannot have <termios.h>.
    std::unique_ptr<PtyPair> m_pty;
};

// A TCP peer on 127.0.0.1: listens on a free port and serves one connection.
class TcpPeer : public PipePeer {
public:
    TcpPeer();
    ~TcpPeer() override;
    int Port() const { return m_port; }

protected:
    int AcceptIfNeeded(int fd) override;

private:
    int m_listen = -1;
    int m_port = 0;
};

// A UDP peer on 127.0.0.1 that answers to where the request came from.
class UdpPeer : public PipePeer {
public:
    UdpPeer();
    ~UdpPeer() override;
    int Port() const { return m_port; }
    void Write(const Bytes& bytes) override;

protected:
    long ReadSome(int fd, unsigned char* buf, size_t n) override;

private:
    int m_port = 0;
    std::mutex m_fromLock;
    sockaddr_storage_t* m_from = nullptr;
};
