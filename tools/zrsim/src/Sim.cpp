/*
 * Runs simulated instrument modules behind pseudo-terminals, loopback TCP and UDP, and takes text
 * commands on a Unix socket. Open must succeed before Run, whose loop ticks the clock-driven
 * state, applies hang-ups, sends the answers that are due and then polls. Incoming bytes go to
 * OnBytes, which cuts them into requests, hands each to its module and queues the reply pieces for
 * Flush. Control lines go through HandleClient to Execute, which timeline entries use too.
 * m_generation tells Run that the descriptor lists changed while it walked the poll results.
 */
#include "tools/zrsim/src/Sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace zrsim {

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// One thread serves the transports and clients, so a call that blocked on one slow peer would
// stall the others. The existing flags are read first so that O_NONBLOCK is added to them.
void NonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string Hex(const std::vector<uint8_t>& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::string JsonText(const std::string& s)
{
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            o += '\\';
        o += c;
    }
    return o + "\"";
}

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 0x10 and 020 both give 16. The
// whole text must be used up and the value must lie within lo to hi, both included. out may be
// overwritten even when the result is false.
bool ParseInt(const std::string& s, long& out, long lo, long hi)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return *end == '\0' && out >= lo && out <= hi;
}

bool ParseDouble(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // strtod also takes inf and nan and turns an overflow into infinity; isfinite rejects these.
    return *end == '\0' && std::isfinite(out);
}
}

Sim::Sim(Options options) : m_opt(std::move(options))
{
    m_clock.SetManual(m_opt.manualClock);
    if (!m_opt.manualClock)
        m_clock.SetSpeed(m_opt.speed);
}

Sim::~Sim()
{
    for (Transport& t : m_transports) {
        for (Conn& c : t.conns)
            close(c.fd);
        if (t.kind == Kind::Pty)
            ClosePty(t);
        else if (t.fd >= 0)
            close(t.fd);
        if (!t.link.empty()) {
            std::error_code ec;
            std::filesystem::remove(t.link, ec);
        }
    }
    for (Client& c : m_clients)
        close(c.fd);
    if (m_controlFd >= 0) {
        close(m_controlFd);
        unlink(m_controlPath.c_str());
    }
    // rmdir removes only an empty folder, so the socket must be unlinked first.
    if (!m_privateDir.empty())
        rmdir(m_privateDir.c_str());
    if (m_log)
        fclose(m_log);
}

// Returns the first module with this id, or null. index is written only on success; Execute
// compares it with Transport::module.
Module* Sim::FindModule(const std::string& id, size_t* index)
{
    for (size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i]->Id() == id) {
            if (index)
                *index = i;
            return m_modules[i].get();
        }
    return nullptr;
}

bool Sim::OpenPty(Transport& t, std::string& error)
{
    ++m_generation;
    // Half a request left from the previous pseudo-terminal must not become the start of the first
    // request on the new one.
    t.held.clear();
    t.fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.fd < 0 || grantpt(t.fd) != 0 || unlockpt(t.fd) != 0) {
        error = std::string("zrsim: cannot make a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ptsname(t.fd);
    t.ptyPath = name ? name : "";
    // Raw before anyone learns the path: an echoing line discipline would
    // hand a FC06 request back as its own answer.
    t.slaveFd = open(t.ptyPath.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (t.slaveFd < 0 || tcgetattr(t.slaveFd, &tio) != 0) {
        error = "zrsim: cannot open " + t.ptyPath + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&tio);
    tcsetattr(t.slaveFd, TCSANOW, &tio);
    fcntl(t.slaveFd, F_SETFD, FD_CLOEXEC);
    NonBlocking(t.fd);
    if (!t.link.empty()) {
        std::error_code ec;
        const auto parent = std::filesystem::path(t.link).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        // create_symlink fails when the name exists, so an old link goes first. After a hang-up
        // the new pseudo-terminal may have another path; repointing the link lets a client keep
        // using one name.
        std::filesystem::remove(t.link, ec);
        std::filesystem::create_symlink(t.ptyPath, t.link, ec);
        if (ec) {
            error = "zrsim: cannot link " + t.link + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void Sim::ClosePty(Transport& t)
{
    ++m_generation;
    if (t.fd >= 0) {
        // Descriptor numbers are reused, so answers still queued for this one could otherwise
        // reach whatever is opened next under the same number.
        DropPending(t.fd);
        close(t.fd);
    }
    if (t.slaveFd >= 0)
        close(t.slaveFd);
    // -1 marks the terminal as closed: Run leaves it out of the poll, and ApplyTransportState
    // opens it again once the module is no longer hung up.
    t.fd = t.slaveFd = -1;
}

bool Sim::Open(std::string& error)
{
    // A write to a peer that has gone then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    if (!m_opt.log.empty()) {
        m_log = fopen(m_opt.log.c_str(), "a");
        if (!m_log) {
            error = "zrsim: cannot write the frame log " + m_opt.log;
            return false;
        }
    }
    for (Transport& t : m_transports) {
        if (t.kind == Kind::Pty) {
            if (!OpenPty(t, error))
                return false;
            continue;
        }
        const bool tcp = t.kind == Kind::Tcp;
        t.fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        const int one = 1;
        setsockopt(t.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(t.port));
        if (t.fd < 0 || bind(t.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || (tcp && listen(t.fd, 8) != 0)) {
            error = "zrsim: cannot open " + std::string(tcp ? "TCP" : "UDP") + " port " + std::to_string(t.port)
                    + ": " + std::strerror(errno);
            return false;
        }
        // Port 0 lets the system choose a free port; reading it back puts the real number into
        // ReadyLine and the info command.
        socklen_t len = sizeof a;
        getsockname(t.fd, reinterpret_cast<sockaddr*>(&a), &len);
        t.port = ntohs(a.sin_port);
        NonBlocking(t.fd);
    }
    m_controlPath = m_opt.control;
    if (m_controlPath.empty()) {
        // A private folder: nobody else can put a link where the socket goes.
        const char* tmp = getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrsim-XXXXXX";
        if (!mkdtemp(dir.data())) {
            error = "zrsim: cannot make a folder for the control socket: " + std::string(std::strerror(errno));
            return false;
        }
        m_privateDir = dir;
        m_controlPath = dir + "/ctl";
    }
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    if (m_controlPath.size() >= sizeof u.sun_path) {
        error = "zrsim: control path too long: " + m_controlPath;
        return false;
    }
    std::strcpy(u.sun_path, m_controlPath.c_str());
    {
        std::error_code ec;
        const auto parent = std::filesystem::path(m_controlPath).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
    }
    // bind fails when the path already exists, for instance as a socket file left by an earlier
    // run.
    unlink(m_controlPath.c_str());
    m_controlFd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (m_controlFd < 0 || bind(m_controlFd, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0
        || listen(m_controlFd, 8) != 0) {
        error = "zrsim: cannot open the control socket " + m_controlPath + ": " + std::strerror(errno);
        return false;
    }
    chmod(m_controlPath.c_str(), 0600);
    NonBlocking(m_controlFd);
    return true;
}

std::string Sim::ReadyLine() const
{
    std::ostringstream o;
    o << "{\"ready\":true,\"pid\":" << getpid() << ",\"control\":" << JsonText(m_controlPath) << ",\"modules\":[";
    for (size_t i = 0; i < m_modules.size(); ++i) {
        o << (i ? "," : "") << "{\"id\":" << JsonText(m_modules[i]->Id())
          << ",\"model\":" << JsonText(m_modules[i]->Model().name);
        for (const Transport& t : m_transports) {
            if (t.module != i)
                continue;
            if (t.kind == Kind::Pty) {
                o << ",\"pty\":" << JsonText(t.ptyPath);
                if (!t.link.empty())
                    o << ",\"link\":" << JsonText(t.link);
            } else {
                o << (t.kind == Kind::Tcp ? ",\"tcp\":" : ",\"udp\":") << t.port;
            }
        }
        o << "}";
    }
    o << "]}";
    return o.str();
}

// The sequence counts frames across all modules, so the numbers of one module can have gaps. The
// module's own log serves the frames command; the file, when there is one, is flushed per line so
// that it can be followed while the simulator runs.
void Sim::LogFrame(size_t module, char dir, const std::vector<uint8_t>& bytes)
{
    ++m_seq;
    const double t = m_clock.Now();
    m_modules[module]->Log(m_seq, t, dir, bytes);
    if (m_log) {
        fprintf(m_log, "%llu %.3f %s %c %s\n", static_cast<unsigned long long>(m_seq), t,
                m_modules[module]->Id().c_str(), dir, Hex(bytes).c_str());
        fflush(m_log);
    }
}

// Passes a contact on to the detectors wired to this module. A signalB contact reaches wires named
// signalB and signal; a valve contact reaches only wires named valve. Wires to a module without a
// detector are skipped.
void Sim::OnContact(size_t module, const std::string& signal, const std::string& sample, double vol, double at)
{
    for (const Wire& w : m_wiring) {
        if (w.from != module)
            continue;
        if (w.signal == signal || (w.signal == "signal" && signal != "valve"))
            if (DetectorEngine* d = m_modules[w.to]->Detector())
                d->Contact(sample, vol, w.countInput, at);
    }
}

// Turns received bytes into requests and answers. A stream keeps an unfinished request in its
// buffer until a later call completes it; a datagram uses a local buffer, so an unfinished rest is
// discarded with it. Several requests in one chunk are answered in turn.
void Sim::OnBytes(Transport& t, std::vector<uint8_t>* stream, const uint8_t* data, size_t n, const sockaddr_in* from,
                  int fd)
{
    std::vector<uint8_t> dgram;
    std::vector<uint8_t>& held = stream ? *stream : dgram;
    held.insert(held.end(), data, data + n);
    Module& m = *m_modules[t.module];
    const double now = m_clock.Now();
    for (;;) {
        size_t len = 0;
        const CutResult r = CutRequest(held.data(), held.size(), len);
        if (r == CutResult::NeedMore)
            break;
        // len is how many bytes CutRequest gives up on. It must be at least 1 here, or the loop
        // would never end.
        if (r == CutResult::Drop) {
            held.erase(held.begin(), held.begin() + static_cast<long>(len));
            continue;
        }
        const RtuRequest req = DecodeRequest(held.data(), len);
        held.erase(held.begin(), held.begin() + static_cast<long>(len));
        LogFrame(t.module, '>', req.raw);
        m.Advance(now);
        const auto pieces = m.Handle(req, now);
        if (!pieces.empty())
            Queue(t.module, fd, t.kind == Kind::Udp, from, pieces);
    }
}

// delayMs counts from the previous piece: delays of 10 and 20 ms are due 10 and 30 ms from now.
// The steady clock is used, not m_clock, so answers go out in real time even with a manual clock.
// The pieces are logged together as one frame here, before Flush sends them.
void Sim::Queue(size_t module, int fd, bool udp, const sockaddr_in* to, const std::vector<Module::Piece>& pieces)
{
    auto due = std::chrono::steady_clock::now();
    std::vector<uint8_t> whole;
    for (const auto& p : pieces) {
        due += std::chrono::milliseconds(p.delayMs);
        Pending q{fd, udp, {}, p.bytes, due, module};
        if (to)
            q.to = *to;
        m_pending.push_back(q);
        whole.insert(whole.end(), p.bytes.begin(), p.bytes.end());
    }
    LogFrame(module, '<', whole);
}

void Sim::DropPending(int fd)
{
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), [fd](const Pending& p) { return p.fd == fd; }),
                    m_pending.end());
}

// Sends what is due without letting a later piece overtake an earlier one on the same descriptor.
// If descriptor 7 has a piece due in 5 ms followed by one already due, the first blocks 7 and the
// second waits, while pieces for descriptor 8 still go out.
void Sim::Flush()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<int> blocked; // the first pending of an fd keeps the later ones in order
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (std::find(blocked.begin(), blocked.end(), it->fd) != blocked.end() || it->due > now) {
            blocked.push_back(it->fd);
            ++it;
            continue;
        }
        ssize_t n;
        if (it->udp)
            n = sendto(it->fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<sockaddr*>(&it->to),
                       sizeof it->to);
        else
            n = write(it->fd, it->bytes.data(), it->bytes.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            blocked.push_back(it->fd);
            ++it;
            continue;
        }
        // After a partial write only the rest is kept: 3 of 8 bytes sent leaves 5, still ahead of
        // later pieces for this descriptor.
        if (n >= 0 && !it->udp && static_cast<size_t>(n) < it->bytes.size()) {
            it->bytes.erase(it->bytes.begin(), it->bytes.begin() + n);
            blocked.push_back(it->fd);
            ++it;
            continue;
        }
        // Reached after a complete send and after errors other than EAGAIN or EINTR; a piece that
        // cannot be delivered is dropped so that it does not hold up those behind it.
        it = m_pending.erase(it);
    }
}

// Erasing shifts the later connections down by one, so a caller closing several must go from the
// highest index down or take index 0 repeatedly.
void Sim::CloseConn(Transport& t, size_t i)
{
    ++m_generation;
    DropPending(t.conns[i].fd);
    close(t.conns[i].fd);
    t.conns.erase(t.conns.begin() + static_cast<long>(i));
}

// Makes the open descriptors follow what the modules report. A TCP listener stays open while its
// module is disconnected, and Run closes what it accepts in that time; a pseudo-terminal is closed
// on hang-up and made anew afterwards.
void Sim::ApplyTransportState()
{
    for (Transport& t : m_transports) {
        Module& m = *m_modules[t.module];
        if (t.kind == Kind::Tcp && m.Disconnected())
            while (!t.conns.empty())
                CloseConn(t, 0);
        if (t.kind == Kind::Pty) {
            if (m.HungUp() && t.fd >= 0) {
                ClosePty(t);
            } else if (!m.HungUp() && t.fd < 0) {
                std::string error;
                if (!OpenPty(t, error))
                    fprintf(stderr, "%s\n", error.c_str());
            }
        }
    }
}

void Sim::Tick()
{
    const double now = m_clock.Now();
    for (TimelineEntry& e : m_timeline) {
        if (!e.done && now >= e.at) {
            // Set before Execute, because an advance command calls Tick again and would otherwise
            // run this same entry over and over.
            e.done = true;
            const std::string answer = Execute(e.command);
            if (answer.rfind("ok", 0) != 0)
                fprintf(stderr, "zrsim: timeline at %.3f s: %s: %s\n", e.at, e.command.c_str(), answer.c_str());
        }
    }
    // Faults are updated before the module advances, so the step to now already runs under them.
    for (auto& m : m_modules) {
        m->UpdateFaults(now);
        m->Advance(now);
    }
}

// Returns false when the client should be closed: at end of stream, on a read error or when an
// unfinished line grows too long. A last command without a newline is not run.
bool Sim::HandleClient(Client& c)
{
    char buf[4096];
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (n > 0)
        c.in.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = c.in.find('\n')) != std::string::npos;) {
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Timeline entries and faults already due take effect before the command sees the modules,
        // and what the command itself makes due takes effect before the next line.
        Tick();
        c.out += Execute(line) + "\n";
        Tick();
    }
    // Only an unfinished line is left here, so this bounds what a client that never sends a
    // newline can make the buffer hold.
    if (c.in.size() > 65536)
        return false;
    return true;
}

int Sim::Run()
{
    while (!m_quit && !g_stop) {
        Tick();
        // Only here: closing a connection while the poll results are walked
        // would leave them pointing at other ones.
        ApplyTransportState();
        Flush();
        // Taken after ApplyTransportState, so only a change made during the walk below counts.
        const unsigned generation = m_generation;
        std::vector<pollfd> fds;
        std::vector<std::pair<int, int>> who; // (kind, index): 0 control, 1 client, 2 transport, 3 conn
        fds.push_back({m_controlFd, POLLIN, 0});
        who.push_back({0, 0});
        for (size_t i = 0; i < m_clients.size(); ++i) {
            // POLLOUT is asked for only with output waiting; a writable socket would otherwise
            // make poll return at once every time.
            fds.push_back({m_clients[i].fd, static_cast<short>(POLLIN | (m_clients[i].out.empty() ? 0 : POLLOUT)), 0});
            who.push_back({1, static_cast<int>(i)});
        }
        for (size_t i = 0; i < m_transports.size(); ++i) {
            Transport& t = m_transports[i];
            if (t.fd >= 0) {
                fds.push_back({t.fd, POLLIN, 0});
                who.push_back({2, static_cast<int>(i)});
            }
            for (size_t k = 0; k < t.conns.size(); ++k) {
                fds.push_back({t.conns[k].fd, POLLIN, 0});
                // Transport index in the high bits, connection index in the low 16: transport 2,
                // connection 3 gives 131075, split again below.
                who.push_back({3, static_cast<int>(i << 16 | k)});
            }
        }
        // At most 50 ms, so the timeline and faults are looked at even when nothing arrives.
        int timeout = 50;
        const auto now = std::chrono::steady_clock::now();
        for (const Pending& p : m_pending) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
            // The cast to milliseconds cuts off the fraction: with 12.7 ms to go it gives 12, and
            // the added 1 makes poll wake after the piece is due rather than just before.
            timeout = std::min<int>(timeout, std::max<int>(0, static_cast<int>(ms) + 1));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return 1;
        std::vector<size_t> deadClients;
        std::vector<std::pair<size_t, size_t>> deadConns;
        // Stops once a TCP connection has been added, since who no longer describes the current
        // lists. Nothing is lost: poll reports unread data again on the next pass.
        for (size_t k = 0; k < fds.size() && generation == m_generation; ++k) {
            if (!fds[k].revents)
                continue;
            const auto [kind, idx] = who[k];
            if (kind == 0) {
                const int fd = accept(m_controlFd, nullptr, nullptr);
                if (fd >= 0) {
                    NonBlocking(fd);
                    m_clients.push_back({fd, "", ""});
                }
            } else if (kind == 1) {
                Client& c = m_clients[idx];
                if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) && !HandleClient(c))
                    deadClients.push_back(idx);
                if (!c.out.empty()) {
                    const ssize_t n = write(c.fd, c.out.data(), c.out.size());
                    if (n > 0)
                        c.out.erase(0, static_cast<size_t>(n));
                }
            } else if (kind == 2) {
                Transport& t = m_transports[idx];
                uint8_t buf[4096];
                if (t.kind == Kind::Tcp) {
                    const int fd = accept(t.fd, nullptr, nullptr);
                    if (fd >= 0) {
                        if (m_modules[t.module]->Disconnected()) {
                            close(fd); // refused while disconnected
                        } else {
                            NonBlocking(fd);
                            t.conns.push_back({fd, {}});
                            ++m_generation;
                        }
                    }
                } else if (t.kind == Kind::Udp) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    const ssize_t n = recvfrom(t.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                    if (n > 0)
                        OnBytes(t, nullptr, buf, static_cast<size_t>(n), &from, t.fd);
                } else {
                    const ssize_t n = read(t.fd, buf, sizeof buf);
                    if (n > 0)
                        OnBytes(t, &t.held, buf, static_cast<size_t>(n), nullptr, t.fd);
                }
            } else {
                Transport& t = m_transports[static_cast<size_t>(idx) >> 16];
                const size_t ci = static_cast<size_t>(idx) & 0xFFFF;
                if (ci >= t.conns.size())
                    continue;
                uint8_t buf[4096];
                const ssize_t n = read(t.conns[ci].fd, buf, sizeof buf);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    deadConns.push_back({static_cast<size_t>(idx) >> 16, ci});
                else if (n > 0)
                    OnBytes(t, &t.conns[ci].held, buf, static_cast<size_t>(n), nullptr, t.conns[ci].fd);
            }
        }
        // Highest index first within each transport, so that one erase does not move the entries
        // still to be closed.
        std::sort(deadConns.rbegin(), deadConns.rend());
        for (const auto& [ti, ci] : deadConns)
            if (ci < m_transports[ti].conns.size())
                CloseConn(m_transports[ti], ci);
        std::sort(deadClients.rbegin(), deadClients.rend());
        for (size_t i : deadClients) {
            close(m_clients[i].fd);
            m_clients.erase(m_clients.begin() + static_cast<long>(i));
        }
    }
    // Answers to the last commands (quit) still go out.
    for (Client& c : m_clients)
        if (!c.out.empty())
            (void)!write(c.fd, c.out.data(), c.out.size());
    return 0;
}

// Each answer starts with ok or err; Tick tests for ok to report timeline commands that failed.
// Commands without a module come first, then the module is looked up once for the rest. vial has
// no test of its own: it is what remains after the others.
std::string Sim::Execute(const std::string& line)
{
    const auto w = Split(line);
    if (w.empty())
        return "err empty command";
    const std::string& cmd = w[0];
    long n = 0, reg = 0, val = 0;
    double d = 0;
    if (cmd == "time" && w.size() == 1) {
        char b[64];
        snprintf(b, sizeof b, "ok %.6f", m_clock.Now());
        return b;
    }
    if (cmd == "quit" && w.size() == 1) {
        m_quit = true;
        return "ok";
    }
    if (cmd == "advance") {
        if (w.size() != 2 || !ParseDouble(w[1], d) || d < 0)
            return "err usage: advance SECONDS";
        if (!m_clock.Manual())
            return "err the clock is not manual";
        m_clock.Advance(d);
        // Timeline entries that fell due inside the jump run now, at its end, before the answer is
        // made.
        Tick();
        char b[64];
        snprintf(b, sizeof b, "ok %.6f", m_clock.Now());
        return b;
    }
    if (cmd == "speed") {
        if (w.size() != 2 || !ParseDouble(w[1], d) || d <= 0)
            return "err usage: speed K";
        if (m_clock.Manual())
            return "err the clock is manual";
        m_clock.SetSpeed(d);
        return "ok";
    }
    static const char* kModuleCommands[] = {"get", "set", "frames", "info", "fault", "clear", "faults",
                                            "start-input", "vial"};
    if (std::find_if(std::begin(kModuleCommands), std::end(kModuleCommands),
                     [&](const char* c) { return cmd == c; }) == std::end(kModuleCommands))
        return "err unknown command " + cmd;
    if (w.size() < 2)
        return "err usage: " + cmd + " MODULE ...";
    size_t mi = 0;
    Module* m = FindModule(w[1], &mi);
    if (!m)
        return "err unknown module " + w[1];
    m->Advance(m_clock.Now());
    std::ostringstream o;
    if (cmd == "get") {
        if (w.size() < 3 || w.size() > 4 || !ParseInt(w[2], reg, 0, 65535)
            || (w.size() == 4 && !ParseInt(w[3], n, 1, 125)))
            return "err usage: get MODULE REG [N]";
        if (w.size() == 3)
            n = 1;
        o << "ok";
        for (long i = 0; i < n; ++i) {
            uint16_t v = 0;
            if (!m->ReadInput(static_cast<int>(reg + i), v))
                return "err no register " + std::to_string(reg + i);
            o << " " << v;
        }
        return o.str();
    }
    if (cmd == "set") {
        // Negative values are stored as two's complement: -1 becomes 65535 and -32768 becomes
        // 32768.
        if (w.size() != 4 || !ParseInt(w[2], reg, 0, 65535) || !ParseInt(w[3], val, -32768, 65535))
            return "err usage: set MODULE REG VALUE";
        const int rc = m->WriteHolding(static_cast<int>(reg), static_cast<uint16_t>(val));
        if (rc > 0)
            return "err refused with exception " + std::to_string(rc);
        // -1 means the write found no holding register of this number; an input register that can
        // be read is then given the value through Override.
        if (rc == -1) {
            uint16_t v = 0;
            if (!m->ReadInput(static_cast<int>(reg), v))
                return "err no register " + std::to_string(reg);
            m->Override(static_cast<int>(reg), static_cast<uint16_t>(val));
        }
        return "ok";
    }
    if (cmd == "frames") {
        uint64_t since = 0;
        if (w.size() == 3) {
            if (w[2].rfind("since=", 0) != 0 || !ParseInt(w[2].substr(6), n, 0, LONG_MAX))
                return "err usage: frames MODULE [since=SEQ]";
            // The bound is exclusive: since=5 lists frames from 6 on. The number right after ok is
            // the latest one, ready for the next since.
            since = static_cast<uint64_t>(n);
        } else if (w.size() != 2) {
            return "err usage: frames MODULE [since=SEQ]";
        }
        o << "ok " << m_seq;
        for (const FrameEntry& f : m->Frames())
            if (f.seq > since)
                o << " " << f.seq << ":" << f.dir << ":" << Hex(f.bytes);
        return o.str();
    }
    if (cmd == "info") {
        if (w.size() != 2)
            return "err usage: info MODULE";
        o << "ok model=" << m->Model().name;
        for (const Transport& t : m_transports) {
            if (t.module != mi)
                continue;
            if (t.kind == Kind::Pty)
                o << " pty=" << (t.fd >= 0 ? t.ptyPath : "-");
            else
                o << (t.kind == Kind::Tcp ? " tcp=" : " udp=") << t.port;
        }
        return o.str();
    }
    if (cmd == "fault") {
        const std::string why = m->AddFault(std::vector<std::string>(w.begin() + 2, w.end()), m_clock.Now());
        if (!why.empty())
            return "err " + why;
        return "ok";
    }
    if (cmd == "clear") {
        if (w.size() > 3)
            return "err usage: clear MODULE [KIND]";
        if (!m->ClearFaults(w.size() == 3 ? w[2] : ""))
            return "err unknown fault kind " + w[2];
        return "ok";
    }
    if (cmd == "faults") {
        o << "ok";
        for (const std::string& f : m->DescribeFaults())
            o << " " << f;
        return o.str();
    }
    if (cmd == "start-input") {
        if (!m->Detector())
            return "err module " + w[1] + " has no detector";
        std::string sample;
        double vol = 25;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i].rfind("sample=", 0) == 0 && m_chem.samples.count(w[i].substr(7)))
                sample = w[i].substr(7);
            else if (w[i].rfind("vol=", 0) == 0 && ParseDouble(w[i].substr(4), vol) && vol > 0)
                continue;
            else
                return "err bad argument " + w[i];
        }
        m->Detector()->Contact(sample, vol, true, m_clock.Now());
        return "ok";
    }
    // vial MODULE N sample|empty
    if (!m->Autosampler())
        return "err module " + w[1] + " has no autosampler";
    // empty is a reserved word here, so a sample of that name cannot be loaded by this command.
    if (w.size() != 4 || !ParseInt(w[2], n, 1, 10000) || (w[3] != "empty" && !m_chem.samples.count(w[3])))
        return "err usage: vial MODULE N SAMPLE|empty";
    m->Autosampler()->SetVial(static_cast<int>(n), w[3] == "empty" ? "" : w[3], w[3] == "empty");
    return "ok";
}

} // namespace zrsim
