#pragma once
// Commands sent to a module outside a method: the start commands of an
// automatic instrument start and a device's protection parameters.
#include <string>

class ZrDevice;

// One chosen command (or protection parameter); value semantics.
class StartCmdParam {
public:
    int m_index = 0;
    int m_subDeviceType = 0;
    std::string m_module;
    std::string m_param;  // "wait", "EluentAlert", "EluentFanwei" ...
    std::string m_value;
    std::string m_extra;  // not stored
};

// One command a model offers to the start-command editor.
class CmdParamConfig {
public:
    int m_subDeviceType = 0;
    std::string m_module;
    std::string m_param;
    int m_needValue = 0;  // non-zero: the user must enter a value
};

// A parameter record bound to the device it is sent to.
class StartCmd {
public:
    StartCmd(ZrDevice* device, const StartCmdParam& param) : m_param(param), m_device(device) {}
    virtual ~StartCmd() = default;
    StartCmd(const StartCmd&) = default;
    StartCmd& operator=(const StartCmd&) = default;

    // Executed by a model's override; true in the base.
    virtual bool Do() { return true; }

    StartCmdParam m_param;
    ZrDevice* m_device = nullptr;
};
