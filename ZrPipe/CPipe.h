#pragma once
#include "ZrTool/platform/ZrWinTypes.h"

#include <string>

class ZrDevice;
class CPipeConfig;

// A byte stream to one instrument module. The kinds (serial, TCP, UDP)
// override the operations; the base does nothing.
class CPipe {
public:
    CPipe() = default;
    CPipe(const CPipe& other) : m_pDevice(other.m_pDevice) {}
    CPipe& operator=(const CPipe& other)
    {
        m_pDevice = other.m_pDevice;
        return *this;
    }
    virtual ~CPipe() = default;

    virtual void Open() {}
    virtual bool IsOpen() { return false; }
    virtual void Close() {}
    virtual ZrDevice* GetDevice() { return m_pDevice; }
    virtual void SetDevice(ZrDevice* device) { m_pDevice = device; }
    // Factor by which the threaded proxy stretches its waits.
    virtual int GetTimeoutMultiplier() { return 1; }
    virtual void Send(unsigned char* data, int len, int& sent) {}
    virtual void Receive(unsigned char* buf, int len, int& got) {}
    // Copies config into the channel's settings while the channel is closed.
    virtual void SetConfig(CPipeConfig* config);
    virtual CPipeConfig* GetConfig() { return nullptr; }
    // Bytes waiting to be read: 0 none, negative when some wait but their
    // number is not known.
    virtual int GetReceiveQueueLength() { return 0; }
    virtual std::wstring GetDescription() { return {}; }
    virtual std::wstring GetPipeName() { return {}; }
    // Sleeps until bytes may be read, the channel closes or ms pass; the
    // proxies wait here instead of spinning. True when bytes may be waiting.
    virtual bool WaitForReceive(DWORD ms);

    // Every byte as two lower-case hexadecimal digits.
    std::string GetBuffStr(unsigned char* data, int len);

protected:
    ZrDevice* m_pDevice = nullptr;
};
