/*
 * Passes copying and comparing of channel settings on to the address they hold, the one field at
 * this level.
 */
#include "ZrPipe/CPipeConfig.h"

#include "ZrPipe/ZrPipeText.h"

CPipeConfig::CPipeConfig(const char* address, const wchar_t* name)
{
    // A std::string must not be built from a null pointer.
    m_address.m_address = address ? address : "";
    if (name) {
        m_address.m_name = name;
    } else {
        m_address.m_name = ZrPipeWide(m_address.m_address);
    }
}

void CPipeConfig::CopyFrom(const CPipeConfig& other)
{
    m_address.CopyFrom(other.m_address);
}

bool CPipeConfig::IsEqual(const CPipeConfig& other) const
{
    return m_address.IsEqual(other.m_address);
}

void CPipeConfig::SetAddress(CPipeAddress* address)
{
    if (address)
        m_address.CopyFrom(*address);
}
