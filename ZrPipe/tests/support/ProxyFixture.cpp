/*
 * Frames and checks Modbus RTU messages, keeps the frames handed to the recording proxy, and sets
 * up either a pseudo-terminal or a loopback TCP channel. A request gets its CRC first; received
 * bytes are then cut to one whole frame by length alone, and the CRC is checked only when that
 * frame is matched with the request.
 */
#include "ProxyFixture.h"

#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"

void ModbusTestProtocol::CompleteFrame(unsigned char* buf, int len, int capacity, int& frameLen)
{
    // Without room for two more bytes the frame keeps its length and gets no CRC: 6 bytes need a
    // capacity of 8.
    if (len + 2 > capacity) {
        frameLen = len;
        return;
    }
    const unsigned crc = Crc16(buf, static_cast<size_t>(len));
    // Modbus RTU sends the CRC low byte first, and IsItAnswer compares it in the same order.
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
    // The length rule below reads the function and the byte count, so three bytes must be there.
    if (held < 3)
        return false;
    // An exception takes 5 bytes and a register read 5 plus its byte count: two registers carry 4
    // data bytes, so 9 are needed.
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
    // The length tests come first, as the CRC is read from the last two bytes.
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

std::unique_ptr<PipePeer> ConnectChannel(ChannelKind kind, TempAppFolder& app, CPipeProxy& proxy)
{
    if (kind == ChannelKind::Serial) {
        auto peer = std::make_unique<PtyPeer>();
        app.MapPort(5, peer->SlavePath());
        auto* pipe = new CSerialPipe;
        CSerialPipeConfig config(5, 115200);
        pipe->SetConfig(&config);
        proxy.SetPipe(pipe);
        return peer;
    }
    auto peer = std::make_unique<TcpPeer>();
    auto* pipe = new CTCPPipe;
    CTCPPipeConfig config;
    config.m_ip.ScanNoPortA("127.0.0.1");
    // The peer is made first because its port is needed here.
    config.m_ip.SetPort2(static_cast<unsigned short>(peer->Port()));
    pipe->SetConfig(&config);
    proxy.SetPipe(pipe);
    return peer;
}

Bytes Read04(int start, int count)
{
    return {0x01, 0x04, static_cast<unsigned char>(start >> 8), static_cast<unsigned char>(start & 0xFF),
            static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count & 0xFF)};
}
