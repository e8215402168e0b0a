/*
 * Copies, compares and clears an address together with its display name; equality needs both texts
 * to match.
 */
#include "ZrPipe/CPipeAddress.h"

void CPipeAddress::CopyFrom(const CPipeAddress& other)
{
    m_address = other.m_address;
    m_name = other.m_name;
}

bool CPipeAddress::IsEqual(const CPipeAddress& other) const
{
    return m_address == other.m_address && m_name == other.m_name;
}

void CPipeAddress::Init()
{
    m_address.clear();
    m_name.clear();
}

// Null or empty text matches nothing, not even a cleared address.
bool CPipeAddress::IsEqualAddress(const char* text) const
{
    return text && *text && m_address == text;
}
