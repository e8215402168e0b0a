#pragma once
#include <cstdint>
#include <string>

struct sockaddr_in;

// An IPv4 address and port. The address is one number in host order whose
// most significant byte is the first octet of the dotted text.
class IPAddress {
public:
    IPAddress() = default;
    IPAddress(unsigned long address) : m_address(static_cast<std::uint32_t>(address)) {}
    IPAddress(const IPAddress&) = default;
    IPAddress& operator=(const IPAddress&) = default;
    IPAddress& operator=(unsigned long address)
    {
        m_address = static_cast<std::uint32_t>(address);
        return *this;
    }
    operator std::uint32_t&() { return m_address; }

    void Init(unsigned short port);
    // Octet i + 1 for i from 0 to 3; any other i gives octet 4.
    unsigned char& operator[](int i);
    unsigned char operator[](int i) const;
    bool operator==(const IPAddress& other) const;
    bool operator!=(const IPAddress& other) const { return !(*this == other); }

    void Set(unsigned char a1, unsigned char a2, unsigned char a3, unsigned char a4);
    void Set(unsigned char a1, unsigned char a2, unsigned char a3, unsigned char a4, unsigned short port);
    void Get(unsigned char& a1, unsigned char& a2, unsigned char& a3, unsigned char& a4) const;
    void Get(unsigned char& a1, unsigned char& a2, unsigned char& a3, unsigned char& a4, unsigned short& port) const;
    // p[0] is octet 4 ... p[3] octet 1 (the memory order of the number).
    void Set(const unsigned char* p);
    void Get(unsigned char* p) const;
    void Set(const unsigned char* p, int port);
    void Get(unsigned char* p, int& port) const;
    // p[0] is octet 1 ... p[3] octet 4; the port travels in network order.
    void SetNetworkOrder(const unsigned char* p);
    void GetNetworkOrder(unsigned char* p) const;
    void SetNetworkOrder(const unsigned char* p, int port);
    void GetNetworkOrder(unsigned char* p, int& port) const;

    void SetPort(unsigned short port) { m_port = port; }
    void SetPort2(unsigned short port) { m_port = port; }
    void SetPort(unsigned char port) { m_port = port; }
    unsigned short GetPort() const { return m_port; }
    unsigned short& Port() { return m_port; }

    bool IsBlank() const { return m_address == 0; }

    std::wstring Format() const;
    std::string FormatA() const;
    std::wstring FormatNoPort() const;
    std::string FormatNoPortA() const;
    // "%d.%d.%d.%d:%d": all five numbers, else nothing changes and false.
    bool Scan(const std::wstring& text);
    bool ScanA(const std::string& text);
    // Four numbers (a port after them is ignored); the port is kept.
    bool ScanNoPort(const std::wstring& text);
    bool ScanNoPortA(const std::string& text);

    void Set(const sockaddr_in* address);
    void Get(sockaddr_in* address) const;

    std::uint32_t m_address = 0;
    unsigned short m_port = 80;
};
