#pragma once
// The simulator process: modules, their transports, the control socket and
// one poll loop. Everything runs on one thread; nothing is locked.
#include "tools/zrsim/src/Clock.h"
#include "tools/zrsim/src/Module.h"
#include "tools/zrsim/src/Signal.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zrsim {

struct Options {
    std::string scenario;
    double speed = 1;
    bool manualClock = false;
    std::string control;
    bool seedGiven = false;
    uint64_t seed = 0;
    std::string log;
};

class Sim {
public:
    explicit Sim(Options options);
    ~Sim();
    // Reads the scenario; false with a message naming the file and the place.
    bool Load(std::string& error);
    // Opens the transports and the control socket; false with a message.
    bool Open(std::string& error);
    // The ready line (JSON, one line).
    std::string ReadyLine() const;
    // Serves until quit or a termination signal.
    int Run();
    // One control command; the answer line without its newline.
    std::string Execute(const std::string& line);

private:
    enum class Kind { Pty, Tcp, Udp };
    struct Conn {
        int fd = -1;
        std::vector<uint8_t> held;
    };
    struct Transport {
        Kind kind;
        size_t module;
        int fd = -1;       // pty master, TCP listener or UDP socket
        int slaveFd = -1;  // kept open so the master never sees a hang-up
        std::string ptyPath, link;
        int port = 0;
        std::vector<uint8_t> held; // bytes of a request not yet whole (pty)
        std::vector<Conn> conns;
    };
    struct Pending {
        int fd;
        bool udp;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point due;
        size_t module;
    };
    struct Wire {
        size_t from;
        std::string signal; // signalA, signalB, signal (either), valve
        size_t to;
        bool countInput;
    };
    struct TimelineEntry {
        double at;
        std::string command;
        bool done = false;
    };
    struct Client {
        int fd;
        std::string in, out;
    };

    bool OpenPty(Transport& t, std::string& error);
    void ClosePty(Transport& t);
    // held: the stream's buffer; null for a datagram.
    void OnBytes(Transport& t, std::vector<uint8_t>* held, const uint8_t* data, size_t n, const sockaddr_in* from,
                 int fd);
    void Queue(size_t module, int fd, bool udp, const sockaddr_in* to, const std::vector<Module::Piece>& pieces);
    void Flush();
    void DropPending(int fd);
    void CloseConn(Transport& t, size_t i);
    void ApplyTransportState();
    void OnContact(size_t module, const std::string& signal, const std::string& sample, double vol, double at);
    void LogFrame(size_t module, char dir, const std::vector<uint8_t>& bytes);
    Module* FindModule(const std::string& id, size_t* index = nullptr);
    bool HandleClient(Client& c);
    void Tick();

    Options m_opt;
    Clock m_clock;
    Chemistry m_chem;
    std::vector<std::unique_ptr<Module>> m_modules;
    std::vector<Transport> m_transports;
    std::deque<Pending> m_pending;
    std::vector<Wire> m_wiring;
    std::vector<TimelineEntry> m_timeline;
    std::vector<Client> m_clients;
    int m_controlFd = -1;
    std::string m_controlPath;
    std::string m_privateDir; // made for the control socket when no path was given
    uint64_t m_seq = 0;
    FILE* m_log = nullptr;
    bool m_quit = false;
    bool m_earlySignal = false;
    // Bumped when a transport or connection opens or closes.
    unsigned m_generation = 0;

    friend class ScenarioReader;
};

} // namespace zrsim
