#pragma once
// A simulated instrument on the master side of a pseudo-terminal: answers
// Modbus 04, 06 and 16 requests to slave 1 from a register map, and can be
// told to misbehave.
#include "testing/kit/ByteText.h"
#include "testing/kit/ModbusCrc.h"
#include "testing/kit/PipePeer.h"
#include "testing/kit/TempAppFolder.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ModbusPeer {
public:
    enum class Mode { Normal, Silent, BadCrc, WrongSlave, WrongFunction, Exception, Split, ExtraByte };

    ModbusPeer();

    const std::string& SlavePath() const { return m_peer.SlavePath(); }
    int SlaveFd() const { return m_peer.SlaveFd(); }

    void SetRegister(int reg, std::uint16_t value);
    void SetMode(Mode mode);
    // Requests received so far (whole frames) and the writes they carried.
    std::vector<Bytes> Requests();
    std::vector<std::pair<int, int>> Writes();
    void ClearLog();
    // Waits (up to seconds) until n requests have arrived.
    bool WaitRequests(size_t n, int seconds = 10);

private:
    void Handle(PipePeer& peer, const Bytes& request);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int, std::uint16_t> m_regs;
    Mode m_mode = Mode::Normal;
    std::vector<Bytes> m_requests;
    std::vector<std::pair<int, int>> m_writes;
    PtyPeer m_peer; // last: its thread ends before the rest goes
};
