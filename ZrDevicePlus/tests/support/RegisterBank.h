#pragma once
// Modbus RTU slave 1 over a loopback UDP peer for protocol tests until the
// instrument simulator serves these registers: input registers read with
// function 04, registers written with 06 and 16 (recorded), and a mute
// switch that makes the box stop answering.
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "testing/kit/PipePeer.h"

class RegisterBank {
public:
    struct Write {
        int reg;
        std::vector<int> values;
    };

    RegisterBank();
    int Port() const { return m_peer.Port(); }
    void Set(int reg, int value);
    int Get(int reg);
    std::vector<Write> Writes();
    void ClearWrites();
    // A mute box reads requests and answers nothing.
    void SetMute(bool mute) { m_mute = mute; }
    // Answers of reads are sent in two pieces with a pause between.
    void SetSplit(bool split) { m_split = split; }
    size_t Requests() { return m_peer.Requests().size(); }

private:
    void Handle(PipePeer& peer, const Bytes& request);

    UdpPeer m_peer;
    std::mutex m_lock;
    std::map<int, int> m_regs;
    std::vector<Write> m_writes;
    std::atomic<bool> m_mute{false};
    std::atomic<bool> m_split{false};
};
