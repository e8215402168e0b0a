#pragma once
#include "ZrPipe/CPipeAddress.h"

// Settings of a channel; the serial and socket kinds add their own fields.
class CPipeConfig {
public:
    CPipeConfig() = default;
    // name null: the address text as a wide string.
    CPipeConfig(const char* address, const wchar_t* name);
    CPipeConfig(const CPipeConfig& other) : m_address(other.m_address) {}
    CPipeConfig& operator=(const CPipeConfig& other)
    {
        m_address = other.m_address;
        return *this;
    }
    virtual ~CPipeConfig() = default;

    virtual void CopyFrom(const CPipeConfig& other);
    virtual bool IsEqual(const CPipeConfig& other) const;
    virtual void SetAddress(CPipeAddress* address);
    virtual CPipeAddress& GetAddress() { return m_address; }

    // Pointer forms used by the device model.
    void CopyFrom(const CPipeConfig* other)
    {
        if (other)
            CopyFrom(*other);
    }
    bool IsEqual(const CPipeConfig* other) const { return other && IsEqual(*other); }

protected:
    CPipeAddress m_address;
};
