#pragma once
// A device's fault state, and the fault records it turns fault events into.
// The poll thread sets the fault marks; the run-state and user-interface
// threads read them: they are atomics.
#include <atomic>
#include <cstdint>
#include <string>

class ZrDevice;

// One fault record: when, which unit, what.
class ZrExceptionInfo {
public:
    ZrExceptionInfo();
    // "%Y-%m-%d %H:%M:%S" of the created time, local time.
    std::string GetCreateTimestr() const;
    std::wstring GetCreateTimestrW() const;

    std::int64_t m_createTime = 0;  // seconds since 1970
    std::string m_subModuleName;
    std::string m_content;
};

class ZrDeviceException {
public:
    explicit ZrDeviceException(ZrDevice* device) : m_device(device) {}
    virtual ~ZrDeviceException() = default;

    virtual bool IsException() { return false; }
    // Disconnected: the device name followed by "掉线", and true.
    virtual bool GetException(std::wstring& text);
    virtual void ResetException() {}
    virtual void SetEluentConcentException(bool on) {}
    virtual bool IsEluentConcentException() { return false; }

    bool IsDisconn() const { return m_disconnected; }
    // Setting it records "掉线" for the device.
    void SetDisConn(bool on);
    // A record stamped now, handed to the device.
    void AddException(const std::string& subModuleName, const std::string& content);
    ZrDevice* GetDevice() { return m_device; }

protected:
    ZrDevice* m_device;
    std::atomic<bool> m_disconnected{false};
    int m_detail = 0;
};

// Autosampler faults: a code, 3 = missing vial.
class ZrDeviceException_AS : public ZrDeviceException {
public:
    explicit ZrDeviceException_AS(ZrDevice* device) : ZrDeviceException(device) {}

    bool IsException() override { return m_code != 0; }
    void ResetException() override;
    virtual bool IsMissVial() { return m_code == 3; }
    virtual bool IsMissVialStop() { return true; }

    std::atomic<int> m_code{0};
    int m_flag = 1;
};

// Date filter of the exception view.
class ZrExecptionQuery {
public:
    // Inactive: every record passes.
    bool bMatchDate(ZrExceptionInfo* record) const;
    // The same against the given current time.
    bool bMatchDate(ZrExceptionInfo* record, std::int64_t now) const;

    bool m_active = false;
    int m_mode = 0;               // 0 today, 1 this week, 2 this month, 3 range
    std::int64_t m_from = 0;      // first day of the range
    std::int64_t m_to = 0;        // last day of the range
};
