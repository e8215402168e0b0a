/*
 * Plays a Modbus slave from a register map. Requests reach Handle through the peer's handler,
 * while a test sets registers and collects the recorded writes through the other methods. Both
 * sides share the map and the write list under m_lock; the mute and split switches are atomics
 * read without it.
 */
#include "RegisterBank.h"

#include <chrono>
#include <thread>

#include "testing/kit/ModbusCrc.h"

RegisterBank::RegisterBank()
{
    m_peer.SetHandler([this](PipePeer& peer, const Bytes& request) { Handle(peer, request); });
}

void RegisterBank::Set(int reg, int value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Keeps the low 16 bits, so -1 is stored as 65535.
    m_regs[reg] = value & 0xFFFF;
}

int RegisterBank::Get(int reg)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_regs.find(reg);
    // A register never set reads as 0 and is not added to the map.
    return it == m_regs.end() ? 0 : it->second;
}

std::vector<RegisterBank::Write> RegisterBank::Writes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writes;
}

void RegisterBank::ClearWrites()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_writes.clear();
}

void RegisterBank::Handle(PipePeer& peer, const Bytes& request)
{
    if (m_mute || request.size() < 8)
        return;
    const int fn = request[1];
    const int start = request[2] << 8 | request[3];
    const int count = request[4] << 8 | request[5];
    Bytes answer;
    if (fn == 0x04) {
        answer = {0x01, 0x04, static_cast<unsigned char>(2 * count)};
        for (int i = 0; i < count; ++i) {
            // Get takes m_lock itself, so the lock must not be held here.
            const int v = Get(start + i);
            answer.push_back(static_cast<unsigned char>(v >> 8));
            answer.push_back(static_cast<unsigned char>(v & 0xFF));
        }
    } else if (fn == 0x06) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // For function 06 these two bytes carry the value, not a count.
            m_regs[start] = count;
            m_writes.push_back({start, {count}});
        }
        answer.assign(request.begin(), request.begin() + 6);
    } else if (fn == 0x10) {
        // The values start at byte 7, after the byte count in byte 6.
        Write write{start, {}};
        for (int i = 0; i < count; ++i)
            write.values.push_back(request[7 + 2 * i] << 8 | request[8 + 2 * i]);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (int i = 0; i < count; ++i)
                m_regs[start + i] = write.values[static_cast<size_t>(i)];
            m_writes.push_back(write);
        }
        answer.assign(request.begin(), request.begin() + 6);
    } else {
        return;
    }
    answer = WithCrc(answer);
    // Echoes of writes are split too: their 8 bytes go out as 4 and 4.
    if (m_split && answer.size() > 4) {
        peer.Write(Bytes(answer.begin(), answer.begin() + 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peer.Write(Bytes(answer.begin() + 4, answer.end()));
        return;
    }
    peer.Write(answer);
}
