#pragma once
// Communication settings of a model device: per channel one serial, one TCP
// and one UDP settings object, and the current connection kind (set by the
// owning device from its connection type) that picks the one served.
#include <vector>

#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipeConfig.h"

class ZrFamilyRWConfig : public ZrRWConfig {
public:
    enum Kind : int { Serial = 0, Tcp = 1, Udp = 2 };

    // Kind Serial, one channel.
    ZrFamilyRWConfig() : m_channels(1) {}

    CPipeConfig* GetCurrentPipeConfig(int channel) override;
    bool IsEqual(const ZrRWConfig& other) override;
    void CopyFrom(ZrObj* source) override;

    int GetKind() const { return m_kind; }
    // An unknown kind is taken as serial (logged).
    void SetKind(int kind);
    // The settings of that kind; the channel is added when missing.
    CSerialPipeConfig* GetSerial(int channel);
    CTCPPipeConfig* GetTcp(int channel);
    CUDPPipeConfig* GetUdp(int channel);

private:
    struct Channel {
        CSerialPipeConfig serial;
        CTCPPipeConfig tcp;
        CUDPPipeConfig udp;
    };
    Channel* GetChannel(int channel);

    std::vector<Channel> m_channels;
    int m_kind = Serial;
};
