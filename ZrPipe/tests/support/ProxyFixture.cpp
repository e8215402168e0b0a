#include "ProxyFixture.h"

void ModbusTestProtocol::CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen)
{
    if (len + 2 > capacity) {
        frameLen = len;
        return;
    }
    const unsigned crc = Crc16(buf, static_cast<size_t>(len));
    buf[len] = static_cast<unsigned char>(crc & 0xFF);
    buf[len + 1] = static_cast<unsigned char>(crc >> 8);
    frameLen = len + 2;
}

bool ModbusTestProtocol::FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen)
{
    // Skip bytes that cannot begin an answer from slave 1.
    int skip = 0;
    while (skip < receivedLen && frame[skip] != 0x01)
        ++skip;
    frame += skip;
    const int held = receivedLen - skip;
    if (held < 3)
        return false;
    int need;
    const unsigned char fn = frame[1];
    if (fn & 0x80)
        need = 5;
    else if (fn == 0x03 || fn == 0x04)
        need = 5 + frame[2];
    else
        need = 8;
    if (held < need)
        return false;
    frameLen = need;
    return true;
}

bool ModbusTestProtocol::IsItAnswer(unsigned char* request, int requestLen, unsigned char* frame, int frameLen)
{
    if (requestLen < 2 || frameLen < 4 || frame[0] != request[0] || frame[1] != request[1])
        return false;
    const unsigned crc = Crc16(frame, static_cast<size_t>(frameLen - 2));
    return frame[frameLen - 2] == (crc & 0xFF) && frame[frameLen - 1] == (crc >> 8);
}

bool RecordingProxy::ProcessReceivedFrame(unsigned char* frame, int len)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_frames.emplace_back(frame, frame + len);
    return true;
}

std::vector<Bytes> RecordingProxy::Unsolicited()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
}
