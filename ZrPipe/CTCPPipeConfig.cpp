/*
 * Holds a channel's peer, which starts at a default and changes by copying another config or
 * scanning address text.
 */
#include "ZrPipe/CTCPPipeConfig.h"

// The instrument's factory address on its local network.
static constexpr unsigned char kDefaultPeer[4] = {192, 168, 1, 200};

CTCPPipeConfig::CTCPPipeConfig()
{
    m_ip.Set(kDefaultPeer[0], kDefaultPeer[1], kDefaultPeer[2], kDefaultPeer[3], 80);
}

void CTCPPipeConfig::CopyFrom(const CPipeConfig& other)
{
    CPipeConfig::CopyFrom(other);
    if (const auto* tcp = dynamic_cast<const CTCPPipeConfig*>(&other))
        m_ip = tcp->m_ip;
}

bool CTCPPipeConfig::IsEqual(const CPipeConfig& other) const
{
    // A config of another kind casts to null and is unequal; a UDP config passes, being derived
    // from this class.
    const auto* tcp = dynamic_cast<const CTCPPipeConfig*>(&other);
    return CPipeConfig::IsEqual(other) && tcp && tcp->m_ip == m_ip;
}

void CTCPPipeConfig::SetAddress(CPipeAddress* address)
{
    if (!address)
        return;
    m_address.CopyFrom(*address);
    m_ip.ScanA(m_address.m_address);
}
