#include "ModbusPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

Bytes HexBytes(const char* hex)
{
    Bytes out;
    std::string digits;
    for (const char* p = hex; *p; ++p)
        if (*p != ' ')
            digits += *p;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string HexOf(const Bytes& bytes)
{
    std::string text;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        text += buf;
    }
    return text;
}

unsigned Crc16(const unsigned char* data, size_t len)
{
    unsigned crc = 0xFFFF;
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

Bytes WithCrc(Bytes frame)
{
    const unsigned crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<unsigned char>(crc & 0xFF));
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    return frame;
}

ModbusPeer::ModbusPeer()
{
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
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
    close(m_slave);
    close(m_master);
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
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        unsigned char buf[512];
        const ssize_t n = read(m_master, buf, sizeof buf);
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
        const ssize_t n = write(m_master, answer.data() + done, answer.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

TestAppFolder::TestAppFolder()
{
    char tmpl[] = "/tmp/zrprotocol-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    if (const char* prev = std::getenv("ORVEL_APP_DIR")) {
        m_previous = prev;
        m_hadPrevious = true;
    }
    setenv("ORVEL_APP_DIR", m_path.c_str(), 1);
}

TestAppFolder::~TestAppFolder()
{
    if (m_hadPrevious)
        setenv("ORVEL_APP_DIR", m_previous.c_str(), 1);
    else
        unsetenv("ORVEL_APP_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TestAppFolder::MapPort(int port, const std::string& path)
{
    m_ports[port] = path;
    Write();
}

void TestAppFolder::Write()
{
    std::ofstream ini(m_path + "/comports.ini", std::ios::trunc);
    ini << "[COM]\n";
    for (const auto& [port, path] : m_ports)
        ini << "COM" << port << "=" << path << "\n";
}
