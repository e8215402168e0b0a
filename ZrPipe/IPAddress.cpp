#include "ZrPipe/IPAddress.h"

#include "ZrPipe/ZrPipeText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <bit>
#include <cwchar>

static_assert(std::endian::native == std::endian::little, "octet references assume little endian");

namespace {

int Shift(int octetIndex)  // 0..3 for octets 1..4
{
    // Index 0 shifts by 24 to reach the top byte, index 3 by 0.
    return 24 - 8 * octetIndex;
}

} // namespace

void IPAddress::Init(unsigned short port)
{
    m_address = 0;
    m_port = port;
}

unsigned char& IPAddress::operator[](int i)
{
    // Clamping keeps the returned reference inside the four bytes: both -1 and 7 end at octet 4.
    if (i < 0 || i > 3)
        i = 3;
    // Octet 1 is the most significant byte: in memory it lies last.
    return reinterpret_cast<unsigned char*>(&m_address)[3 - i];
}

unsigned char IPAddress::operator[](int i) const
{
    if (i < 0 || i > 3)
        i = 3;
    return static_cast<unsigned char>(m_address >> Shift(i));
}

bool IPAddress::operator==(const IPAddress& other) const
{
    return m_address == other.m_address && m_port == other.m_port;
}

void IPAddress::Set(unsigned char a1, unsigned char a2, unsigned char a3, unsigned char a4)
{
    m_address = static_cast<std::uint32_t>(a1) << 24 | static_cast<std::uint32_t>(a2) << 16
        | static_cast<std::uint32_t>(a3) << 8 | a4;
}

void IPAddress::Set(unsigned char a1, unsigned char a2, unsigned char a3, unsigned char a4, unsigned short port)
{
    Set(a1, a2, a3, a4);
    m_port = port;
}

void IPAddress::Get(unsigned char& a1, unsigned char& a2, unsigned char& a3, unsigned char& a4) const
{
    a1 = (*this)[0];
    a2 = (*this)[1];
    a3 = (*this)[2];
    a4 = (*this)[3];
}

void IPAddress::Get(unsigned char& a1, unsigned char& a2, unsigned char& a3, unsigned char& a4, unsigned short& port) const
{
    Get(a1, a2, a3, a4);
    port = m_port;
}

void IPAddress::Set(const unsigned char* p)
{
    // The bytes 03 02 01 0A give 10.1.2.3.
    Set(p[3], p[2], p[1], p[0]);
}

void IPAddress::Get(unsigned char* p) const
{
    p[3] = (*this)[0];
    p[2] = (*this)[1];
    p[1] = (*this)[2];
    p[0] = (*this)[3];
}

void IPAddress::Set(const unsigned char* p, int port)
{
    Set(p);
    m_port = static_cast<unsigned short>(port);
}

void IPAddress::Get(unsigned char* p, int& port) const
{
    Get(p);
    port = m_port;
}

void IPAddress::SetNetworkOrder(const unsigned char* p)
{
    Set(p[0], p[1], p[2], p[3]);
}

void IPAddress::GetNetworkOrder(unsigned char* p) const
{
    for (int i = 0; i < 4; ++i)
        p[i] = (*this)[i];
}

void IPAddress::SetNetworkOrder(const unsigned char* p, int port)
{
    SetNetworkOrder(p);
    // The int carries the 16 bits as they lie in a packet: port 502 is 0x01F6 and arrives here as
    // 0xF601, or 62977.
    m_port = ntohs(static_cast<std::uint16_t>(port));
}

void IPAddress::GetNetworkOrder(unsigned char* p, int& port) const
{
    GetNetworkOrder(p);
    port = htons(m_port);
}

std::string IPAddress::FormatA() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%i.%i.%i.%i:%i", (*this)[0], (*this)[1], (*this)[2], (*this)[3], m_port);
    return text;
}

std::wstring IPAddress::Format() const
{
    return ZrPipeWide(FormatA());
}

std::string IPAddress::FormatNoPortA() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%i.%i.%i.%i", (*this)[0], (*this)[1], (*this)[2], (*this)[3]);
    return text;
}

std::wstring IPAddress::FormatNoPort() const
{
    return ZrPipeWide(FormatNoPortA());
}

bool IPAddress::Scan(const std::wstring& text)
{
    // The numbers go into locals first, so a text that stops early leaves the object untouched.
    int a[4] = {}, port = 0;
    if (std::swscanf(text.c_str(), L"%d.%d.%d.%d:%d", &a[0], &a[1], &a[2], &a[3], &port) != 5)
        return false;
    // The casts keep the low bits instead of rejecting large numbers: 300 becomes octet 44 and
    // port 70000 becomes 4464.
    Set(static_cast<unsigned char>(a[0]), static_cast<unsigned char>(a[1]), static_cast<unsigned char>(a[2]),
        static_cast<unsigned char>(a[3]));
    m_port = static_cast<unsigned short>(port);
    return true;
}

bool IPAddress::ScanA(const std::string& text)
{
    return Scan(ZrPipeWide(text));
}

bool IPAddress::ScanNoPort(const std::wstring& text)
{
    int a[4] = {}, port = 0;
    const int read = std::swscanf(text.c_str(), L"%d.%d.%d.%d:%d", &a[0], &a[1], &a[2], &a[3], &port);
    // Reading stops at 4 when no port follows; a fifth number is accepted but dropped.
    if (read != 4 && read != 5)
        return false;
    Set(static_cast<unsigned char>(a[0]), static_cast<unsigned char>(a[1]), static_cast<unsigned char>(a[2]),
        static_cast<unsigned char>(a[3]));
    return true;
}

bool IPAddress::ScanNoPortA(const std::string& text)
{
    return ScanNoPort(ZrPipeWide(text));
}

void IPAddress::Set(const sockaddr_in* address)
{
    if (!address)
        return;
    m_address = ntohl(address->sin_addr.s_addr);
    m_port = ntohs(address->sin_port);
}

void IPAddress::Get(sockaddr_in* address) const
{
    if (!address)
        return;
    // Clearing the whole structure also zeroes its padding, so callers may pass an uninitialised
    // one.
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(m_port);
    address->sin_addr.s_addr = htonl(m_address);
}
