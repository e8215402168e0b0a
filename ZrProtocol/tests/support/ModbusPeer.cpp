/*
 * Plays the Modbus slave for the protocol tests. The pseudo-terminal's thread hands a request to
 * Handle, which builds the proper answer from the register map, logs the request and then sends
 * the answer, spoiled as the current mode asks. The test thread sets registers and the mode and
 * reads the log, so one mutex guards all of these.
 */
#include "ModbusPeer.h"

#include <chrono>
#include <thread>

ModbusPeer::ModbusPeer()
{
    m_peer.SetHandler([this](PipePeer& peer, const Bytes& request) { Handle(peer, request); });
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
    // The condition is checked under the lock before waiting and after each wake-up, so requests
    // logged earlier count too.
    return m_changed.wait_for(g, std::chrono::seconds(seconds), [&] { return m_requests.size() >= n; });
}

void ModbusPeer::Handle(PipePeer& peer, const Bytes& request)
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
        // A register change made above stands; only the answer turns into a refusal, with the
        // function's high bit set: 04 becomes 84.
        if (mode == Mode::Exception)
            answer = WithCrc({request[0], static_cast<unsigned char>(request[1] | 0x80), 0x02});
        // Logged before the answer goes out, so a caller that has its answer finds the request in
        // the log.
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
        // A new CRC keeps the slave number the only thing wrong.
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
        peer.Write(Bytes(answer.begin(), answer.begin() + static_cast<long>(half)));
        // The lock is free by now, so the test can go on using the peer during the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        answer.erase(answer.begin(), answer.begin() + static_cast<long>(half));
        break;
    }
    default:
        break;
    }
    peer.Write(answer);
}
