#include "ModbusPeer.h"

#include "testing/kit/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

ModbusPeer::ModbusPeer()
    : m_pty(std::make_unique<PtyPair>())
{
    if (!m_pty->Ok())
        throw std::runtime_error("openpty failed");
    if (pipe(m_wake) != 0)
        throw std::runtime_error("pipe failed");
    m_thread = std::thread([this] { Run(); });
}

ModbusPeer::~ModbusPeer()
{
    m_stop = true;
    (void)!write(m_wake[1], "x", 1);
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
}

const std::string& ModbusPeer::SlavePath() const
{
    return m_pty->SlavePath();
}

int ModbusPeer::SlaveFd() const
{
    return m_pty->Slave();
}

void ModbusPeer::SetRegister(int reg, std::uint16_t value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_regs[reg] = value;
}

void ModbusPeer::SetMode(Mode mode)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_mode = mode;
}

std::vector<Bytes> ModbusPeer::Requests()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

std::vector<std::pair<int, int>> ModbusPeer::Writes()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_writes;
}

void ModbusPeer::ClearLog()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_requests.clear();
    m_writes.clear();
}

bool ModbusPeer::WaitRequests(size_t n, int seconds)
{
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(seconds), [&] { return m_requests.size() >= n; });
}

void ModbusPeer::Run()
{
    Bytes pending;
    while (!m_stop) {
        pollfd fds[2] = {{m_pty->Master(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        unsigned char buf[512];
        const ssize_t n = read(m_pty->Master(), buf, sizeof buf);
        if (n <= 0)
            continue;
        pending.insert(pending.end(), buf, buf + n);
        // Requests are 8 bytes, or 9 + byte count for function 16.
        while (pending.size() >= 8) {
            size_t len = 8;
            if (pending[1] == 0x10) {
                if (pending.size() < 7)
                    break;
                len = 9 + pending[6];
                if (pending.size() < len)
                    break;
            }
            Bytes request(pending.begin(), pending.begin() + static_cast<long>(len));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(len));
            Handle(request);
        }
    }
}

void ModbusPeer::Handle(const Bytes& request)
{
    Mode mode;
    Bytes answer;
    {
        std::lock_guard<std::mutex> g(m_lock);
        mode = m_mode;
        const int fn = request[1];
        const int start = request[2] << 8 | request[3];
        const int value = request[4] << 8 | request[5];
        if (fn == 0x04) {
            answer = {request[0], 0x04, static_cast<unsigned char>(2 * value)};
            for (int r = start; r < start + value; ++r) {
                const std::uint16_t v = m_regs.count(r) ? m_regs[r] : 0;
                answer.push_back(static_cast<unsigned char>(v >> 8));
                answer.push_back(static_cast<unsigned char>(v & 0xFF));
            }
            answer = WithCrc(answer);
        } else if (fn == 0x06) {
            m_writes.emplace_back(start, value);
            m_regs[start] = static_cast<std::uint16_t>(value);
            answer = request;
        } else if (fn == 0x10) {
            for (int i = 0; i < value; ++i)
                m_writes.emplace_back(start + i, request[7 + 2 * i] << 8 | request[8 + 2 * i]);
            answer = WithCrc(Bytes(request.begin(), request.begin() + 6));
        }
        if (mode == Mode::Exception)
            answer = WithCrc({request[0], static_cast<unsigned char>(request[1] | 0x80), 0x02});
        m_requests.push_back(request);
    }
    m_changed.notify_all();
    switch (mode) {
    case Mode::Silent:
        return;
    case Mode::BadCrc:
        answer.back() ^= 0xFF;
        break;
    case Mode::WrongSlave:
        answer[0] = 2;
        answer = WithCrc(Bytes(answer.begin(), answer.end() - 2));
        break;
    case Mode::WrongFunction:
        answer[1] = 0x03;
        answer = WithCrc(Bytes(answer.begin(), answer.end() - 2));
        break;
    case Mode::ExtraByte:
        answer.push_back(0x00);
        break;
    case Mode::Split: {
        const size_t half = answer.size() / 2;
        Answer(Bytes(answer.begin(), answer.begin() + static_cast<long>(half)));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        answer.erase(answer.begin(), answer.begin() + static_cast<long>(half));
        break;
    }
    default:
        break;
    }
    Answer(answer);
}

void ModbusPeer::Answer(Bytes answer)
{
    size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = write(m_pty->Master(), answer.data() + done, answer.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
