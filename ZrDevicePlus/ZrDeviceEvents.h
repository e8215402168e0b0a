#pragma once
// The events through which hardware happenings reach the run control, and
// their listener classes (a listener's id is its class name, except the
// pump-stop listener, which shares the id its event names).
#include <string>

#include "ZrTool/ZrTool/ZrEventDispatcher.h"

class ZrDevice;
class ZrSubDevice;
class ZrSubDevice_Detector;

// A detector's start trigger accepted by its instrument.
class IC_Event_Trigger : public ZrEvent {
public:
    explicit IC_Event_Trigger(ZrSubDevice_Detector* detector) : m_detector(detector) {}
    std::string GetListenerID() override { return "IC_EventListenerTrigger"; }
    ZrSubDevice_Detector* m_detector;
};

// An autosampler's injection; the value is given by the raiser.
class IC_Event_TriggerAS : public ZrEvent {
public:
    IC_Event_TriggerAS(ZrSubDevice* autosampler, int value) : m_autosampler(autosampler), m_value(value) {}
    std::string GetListenerID() override { return "IC_EventListenerTriggerAS"; }
    ZrSubDevice* m_autosampler;
    int m_value;
};

// A detector's own start input.
class IC_Event_Trigger_Detector : public ZrEvent {
public:
    explicit IC_Event_Trigger_Detector(ZrSubDevice_Detector* detector) : m_detector(detector) {}
    std::string GetListenerID() override { return "IC_EventListenerTriggerDetector"; }
    ZrSubDevice_Detector* m_detector;
};

// A request to stop the pumps of the instrument that holds the device.
class ZrEvent_StopPump : public ZrEvent {
public:
    explicit ZrEvent_StopPump(ZrDevice* device) : m_device(device) {}
    std::string GetListenerID() override { return "IC_EventListenerStopEluent"; }
    ZrDevice* m_device;
};

class IC_EventListenerTrigger : public ZrEventListener {
public:
    IC_EventListenerTrigger() { m_listenerId = "IC_EventListenerTrigger"; }
};

class IC_EventListenerTriggerAS : public ZrEventListener {
public:
    IC_EventListenerTriggerAS() { m_listenerId = "IC_EventListenerTriggerAS"; }
};

class IC_EventListenerTriggerDetector : public ZrEventListener {
public:
    IC_EventListenerTriggerDetector() { m_listenerId = "IC_EventListenerTriggerDetector"; }
};

class IC_EventListenerStopPump : public ZrEventListener {
public:
    IC_EventListenerStopPump() { m_listenerId = "IC_EventListenerStopEluent"; }
};
