#pragma once
// Audit-trail entries of the device model: a device's channels opened and
// closed, and each set point or switch a sub-device protocol sends.
#include <string>

#include "ZrUser/ZrUser/ZrAuditTrail.h"

class ZrDevice;
class ZrSubDevice;

class ZrTrailDeviceState {
public:
    // "打开设备" followed by the device's name.
    void Open(ZrDevice* device);
    // "关闭设备" followed by the device's name.
    void Close(ZrDevice* device);
    // Device name, unit name and key, then " " and the value text.
    void Set(ZrSubDevice* subDevice, const std::string& key, const std::string& value);
    void Set(ZrSubDevice* subDevice, const std::string& key, double value);
    void Set(ZrSubDevice* subDevice, const std::string& key, int value);
    // A failed command, by its message: the key and one blank.
    void Set(ZrSubDevice* subDevice, const std::string& key);

private:
    ZrAuditTrail m_trail;  // kept for the layout; entries are new each time
};
