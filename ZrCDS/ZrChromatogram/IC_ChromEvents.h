#pragma once
// Events of the data system: a data-falsification notice, a kept
// chromatogram that needs the user, the end of an acquisition, the end of a
// task, a changed chromatographic method of a
// sub-device and the clearing of the chromatogram charts, with their
// listeners. A listener files itself under its class name.
#include <string>

#include "ZrTool/ZrTool/ZrEventDispatcher.h"

class IC_ChromOp;
class ZrSubDevice;
class ZrSubDevice_Detector;
class IC_Task;

class ZrEvent_Falsify : public ZrEvent {
public:
    explicit ZrEvent_Falsify(const std::string& text) : m_text(text) {}
    std::string GetListenerID() override { return "IC_EventListenerFalsify"; }
    std::string m_text;
};

// A chromatogram kept for a later store needs the user: its file was not
// written or cannot be set aside, the store refused it for good, or it
// waits for its integration method.
class IC_Event_ChromKept : public ZrEvent {
public:
    explicit IC_Event_ChromKept(const std::string& text) : m_text(text) {}
    std::string GetListenerID() override { return "IC_EventListenerChromKept"; }
    std::string m_text;
};

class IC_Event_AcquisitionFinish : public ZrEvent {
public:
    IC_Event_AcquisitionFinish(ZrSubDevice_Detector* detector, const std::string& text)
        : m_detector(detector), m_text(text) {}
    std::string GetListenerID() override { return "IC_EventListenerAcquisitionFinish"; }
    ZrSubDevice_Detector* m_detector;
    std::string m_text;
};

class IC_Event_TaskOver : public ZrEvent {
public:
    explicit IC_Event_TaskOver(IC_Task* task) : m_task(task) {}
    std::string GetListenerID() override { return "IC_EventListenerTaskOver"; }
    IC_Task* m_task;
};

class IC_Event_ChromMedChanged : public ZrEvent {
public:
    explicit IC_Event_ChromMedChanged(ZrSubDevice* subDevice) : m_subDevice(subDevice) {}
    std::string GetListenerID() override { return "ZrEventlistenr_ChromMedChanged"; }
    ZrSubDevice* m_subDevice;
};

class IC_Event_ChromChartClear : public ZrEvent {
public:
    std::string GetListenerID() override { return "ZrEventlistenr_ChromChartClear"; }
};

// A manual integration operation done (1), undone (0) or redone (2) on a
// chromatogram; the operation belongs to the chromatogram's manager.
class ZrChrom_Event_OpCmd : public ZrEvent {
public:
    ZrChrom_Event_OpCmd(int flag, IC_ChromOp* op) : m_flag(flag), m_op(op) {}
    std::string GetListenerID() override { return "ZrChrom_EventListenerOpCmd"; }
    int m_flag;
    IC_ChromOp* m_op;
};

class ZrChrom_EventListenerOpCmd : public ZrEventListener {
public:
    ZrChrom_EventListenerOpCmd() { m_listenerId = "ZrChrom_EventListenerOpCmd"; }
};

class IC_EventListenerFalsify : public ZrEventListener {
public:
    IC_EventListenerFalsify() { m_listenerId = "IC_EventListenerFalsify"; }
};

class IC_EventListenerChromKept : public ZrEventListener {
public:
    IC_EventListenerChromKept() { m_listenerId = "IC_EventListenerChromKept"; }
};

class IC_EventListenerAcquisitionFinish : public ZrEventListener {
public:
    IC_EventListenerAcquisitionFinish() { m_listenerId = "IC_EventListenerAcquisitionFinish"; }
};

class IC_EventListenerTaskOver : public ZrEventListener {
public:
    IC_EventListenerTaskOver() { m_listenerId = "IC_EventListenerTaskOver"; }
};

class IC_EventListenerExec : public ZrEventListener {
public:
    IC_EventListenerExec() { m_listenerId = "IC_EventListenerExec"; }
};

class ZrEventlistenr_ChromMedChanged : public ZrEventListener {
public:
    ZrEventlistenr_ChromMedChanged() { m_listenerId = "ZrEventlistenr_ChromMedChanged"; }
};

class ZrEventlistenr_ChromChartClear : public ZrEventListener {
public:
    ZrEventlistenr_ChromChartClear() { m_listenerId = "ZrEventlistenr_ChromChartClear"; }
};
