/*
 * Holds a serial channel's settings; the port number has no field of its own but lives as text in
 * the inherited address, written by SetComm and parsed by GetComm.
 */
#include "ZrPipe/CSerialPipeConfig.h"

#include "ZrPipe/ZrPipeText.h"

#include <cstdlib>

CSerialPipeConfig::CSerialPipeConfig(int port, int baud, int parity, int byteSize, int stopBits)
    : m_nBaudRate(baud), m_nParity(parity), m_nByteSize(byteSize), m_nStopBits(stopBits)
{
    SetComm(port);
}

int CSerialPipeConfig::GetComm() const
{
    // Empty or non-numeric text gives 0; the default port -1 survives the round trip.
    return std::atoi(m_address.m_address.c_str());
}

void CSerialPipeConfig::SetComm(int port)
{
    m_address.m_address = std::to_string(port);
    m_address.m_name = L"COM" + std::to_wstring(port);
}

void CSerialPipeConfig::CopyFrom(const CPipeConfig& other)
{
    CPipeConfig::CopyFrom(other);
    // From another kind of configuration only the base part is copied and the line settings stay.
    if (const auto* serial = dynamic_cast<const CSerialPipeConfig*>(&other)) {
        m_nBaudRate = serial->m_nBaudRate;
        m_nParity = serial->m_nParity;
        m_nByteSize = serial->m_nByteSize;
        m_nStopBits = serial->m_nStopBits;
    }
}

bool CSerialPipeConfig::IsEqual(const CPipeConfig& other) const
{
    const auto* serial = dynamic_cast<const CSerialPipeConfig*>(&other);
    // Another kind of configuration is never equal, even when the base parts match.
    return CPipeConfig::IsEqual(other) && serial && serial->m_nBaudRate == m_nBaudRate
        && serial->m_nParity == m_nParity && serial->m_nByteSize == m_nByteSize
        && serial->m_nStopBits == m_nStopBits;
}
