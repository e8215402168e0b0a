#pragma once
#include <string>

// The address of a channel: the text its kind parses (port number for a
// serial line, "a.b.c.d:port" for a socket) and the name shown to the user.
class CPipeAddress {
public:
    CPipeAddress() = default;
    CPipeAddress(const std::string& address, const std::wstring& name) : m_address(address), m_name(name) {}
    CPipeAddress(const CPipeAddress&) = default;
    CPipeAddress& operator=(const CPipeAddress&) = default;
    virtual ~CPipeAddress() = default;

    virtual void CopyFrom(const CPipeAddress& other);
    virtual bool IsEqual(const CPipeAddress& other) const;

    void Init();
    bool IsEqualAddress(const char* text) const;

    std::string m_address;
    std::wstring m_name;
};
