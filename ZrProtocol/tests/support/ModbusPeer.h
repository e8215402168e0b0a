#pragma once
// A simulated instrument on the master side of a pseudo-terminal: answers
// Modbus 04, 06 and 16 requests to slave 1 from a register map, and can be
// told to misbehave.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes HexBytes(const char* hex);
std::string HexOf(const Bytes& bytes);
// CRC-16/Modbus, the standard value (low byte goes first on the line).
unsigned Crc16(const unsigned char* data, size_t len);
Bytes WithCrc(Bytes frame);

class ModbusPeer {
public:
    enum class Mode { Normal, Silent, BadCrc, WrongSlave, WrongFunction, Exception, Split, ExtraByte };

    ModbusPeer();
    ~ModbusPeer();

    const std::string& SlavePath() const { return m_slavePath; }
    int SlaveFd() const { return m_slave; }

    void SetRegister(int reg, std::uint16_t value);
    void SetMode(Mode mode);
    // Requests received so far (whole frames) and the writes they carried.
    std::vector<Bytes> Requests();
    std::vector<std::pair<int, int>> Writes();
    void ClearLog();
    // Waits (up to seconds) until n requests have arrived.
    bool WaitRequests(size_t n, int seconds = 10);

private:
    void Run();
    void Handle(const Bytes& request);
    void Answer(Bytes answer);

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::string m_slavePath;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int, std::uint16_t> m_regs;
    Mode m_mode = Mode::Normal;
    std::vector<Bytes> m_requests;
    std::vector<std::pair<int, int>> m_writes;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A private application folder with "comports.ini" mapping ports to device
// paths; ORVEL_APP_DIR points to it while the object lives.
class TestAppFolder {
public:
    TestAppFolder();
    ~TestAppFolder();
    void MapPort(int port, const std::string& path);
    const std::string& Path() const { return m_path; }

private:
    void Write();
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
    std::map<int, std::string> m_ports;
};
