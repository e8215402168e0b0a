/*
 * Keeps the settings of each channel side by side, so changing the connection kind discards
 * nothing. The three typed getters go through GetChannel, which grows the list on demand, and
 * GetCurrentPipeConfig picks among them by m_kind. Comparing and copying cover the whole list,
 * including the settings of kinds not in use.
 */
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"

#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyRWConfigLog;
#define CFGLOG(severity) ZRLOG(ZrFamilyRWConfigLog, "ZrDeviceFamily", severity)

ZrFamilyRWConfig::Channel* ZrFamilyRWConfig::GetChannel(int channel)
{
    // Channels are few; a wild index is refused rather than allocated.
    if (channel < 0 || channel > 15)
        return nullptr;
    // Asking for channel 3 when one exists resizes to 4 and default-constructs channels 1 to 3.
    // Growth may move the elements, so a settings pointer obtained earlier must be fetched again.
    if (channel >= static_cast<int>(m_channels.size()))
        m_channels.resize(static_cast<std::size_t>(channel) + 1);
    return &m_channels[static_cast<std::size_t>(channel)];
}

CPipeConfig* ZrFamilyRWConfig::GetCurrentPipeConfig(int channel)
{
    switch (m_kind) {
    case Tcp: return GetTcp(channel);
    case Udp: return GetUdp(channel);
    default: return GetSerial(channel);
    }
}

void ZrFamilyRWConfig::SetKind(int kind)
{
    if (kind != Serial && kind != Tcp && kind != Udp) {
        CFGLOG(ERROR) << "未知的连接类型：" << kind << "，按串口处理";
        kind = Serial;
    }
    m_kind = kind;
}

CSerialPipeConfig* ZrFamilyRWConfig::GetSerial(int channel)
{
    Channel* c = GetChannel(channel);
    return c ? &c->serial : nullptr;
}

CTCPPipeConfig* ZrFamilyRWConfig::GetTcp(int channel)
{
    Channel* c = GetChannel(channel);
    return c ? &c->tcp : nullptr;
}

CUDPPipeConfig* ZrFamilyRWConfig::GetUdp(int channel)
{
    Channel* c = GetChannel(channel);
    return c ? &c->udp : nullptr;
}

bool ZrFamilyRWConfig::IsEqual(const ZrRWConfig& other)
{
    auto* o = dynamic_cast<const ZrFamilyRWConfig*>(&other);
    // The list length counts too: a lookup that added a channel makes two otherwise equal objects
    // differ.
    if (!o || o->m_kind != m_kind || o->m_channels.size() != m_channels.size())
        return false;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        const Channel& a = m_channels[i];
        const Channel& b = o->m_channels[i];
        if (!a.serial.IsEqual(b.serial) || !a.tcp.IsEqual(b.tcp) || !a.udp.IsEqual(b.udp))
            return false;
    }
    return true;
}

void ZrFamilyRWConfig::CopyFrom(ZrObj* source)
{
    ZrRWConfig::CopyFrom(source);
    auto* other = dynamic_cast<ZrFamilyRWConfig*>(source);
    // A source of another class passes on its base part only.
    if (!other || other == this)
        return;
    m_kind = other->m_kind;
    // Resizing also shrinks, dropping channels the source lacks.
    m_channels.resize(other->m_channels.size());
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        m_channels[i].serial.CopyFrom(other->m_channels[i].serial);
        m_channels[i].tcp.CopyFrom(other->m_channels[i].tcp);
        m_channels[i].udp.CopyFrom(other->m_channels[i].udp);
    }
}
