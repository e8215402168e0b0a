#pragma once
// The models' function units: the framework kinds bound to one interface
// GUID of the model table, with the states the register maps fill.
#include <string>

#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"

// What every unit of the models tells about itself.
class ZrFamilyUnitBase {
public:
    explicit ZrFamilyUnitBase(const ZrUnitInfo* info);
    virtual ~ZrFamilyUnitBase() = default;
    const ZrUnitInfo* GetUnitInfo() const { return m_info; }

protected:
    const ZrUnitInfo* m_info;
    GUID m_iface;
};

// The kind of a unit of the models; Pump for any other unit (check with
// dynamic_cast first where that matters).
ZrUnitKind ZrFamilyUnitKind(ZrSubDevice* unit);
bool ZrIsFamilyUnit(ZrSubDevice* unit);

// A framework kind bound to the unit of the model table.
template <class Kind>
class ZrFamilyUnit : public Kind, public ZrFamilyUnitBase {
public:
    // Bare, for Copy: the device binds it with Init.
    explicit ZrFamilyUnit(const ZrUnitInfo* info);
    // Machine type, name, kind code and poll period of the table.
    ZrFamilyUnit(ZrDevice* device, const ZrUnitInfo* info);

    const GUID* GetInterfaceCLSID() override { return &m_iface; }
    ZrObj* Copy() override { return new ZrFamilyUnit<Kind>(m_info); }
    // Besides the kind's commands: pump "flow", suppressor "elec",
    // temperature "tempcol" and "tempdec"; a value that is not a number is
    // refused (logged).
    void DoCmd(const std::string& name, const std::string& value) override;
};

// The number of a command value; false (logged) when it is none.
bool ZrFamilyParseValue(const std::string& value, double& number);

// Pump state: set flow and the fault register (1 leak, 2 over-pressure).
// Other threads than the poll thread see the fault as the exception code.
class ZrFamilyState_Pump : public ZrSubDeviceState_LC {
public:
    bool IsLeakage() override { return GetExceptionCode() == 1; }
    bool IsException() override { return GetExceptionCode() != 0; }
    std::wstring GetException() override;

    double m_setFlow = 0;
    int m_fault = 0;
};

// Suppressor state: the voltage in volts besides the current.
class ZrFamilyState_Supp : public ZrSubDeviceState_Supp {
public:
    double m_voltage = 0;
    int m_fault = 0;
};

// Detector state: status bits and the error register as exception code;
// the run buffer's status (6300-6305) as last read.
class ZrFamilyState_Detector : public ZrSubDeviceState_Detector {
public:
    std::wstring GetException() override;
    int m_status = 0;
    long long m_runCount = 0;  // points of the current run
    int m_runBits = 0;         // bit0 active, bit1 started by a contact, bit2 overflow, bit3 armed
    int m_runHz = 0;           // rate in effect
    int m_inputCount = 0;      // external start counter
    int m_pendingStarts = 0;   // external starts not yet raised (under the unit's lock)
    int m_runNo = 0;
};

// Valve and per-pump state: position (1 load, 2 inject), running, flow.
class ZrFamilyState_Valve : public ZrSubDeviceState {
public:
    int m_position = 0;
    bool m_running = false;
    double m_flow = 0;
    int m_remain = 0;
};

// The eluent gradient block: row count, then time and concentration pairs
// (both × 10) of the selected rows among rows 0 to 9. A row a register
// cannot hold leaves the block empty and refused.
class ZrFamilyMethod_Eluent : public ZrMethod_Eluent {
public:
    ZrFamilyMethod_Eluent* Copy() override { return new ZrFamilyMethod_Eluent; }
    void GetGradParamDataBuff(unsigned short* buffer) override;
    bool GetGradBlock(unsigned short* buffer, std::string& error) override;
};

// The detector's points travel by index through the instrument's run
// buffer, which starts at the injection contact: the chromatogram's time
// axis then never depends on when the host polls or collects.
class ZrFamilyUnit_Detector : public ZrFamilyUnit<ZrSubDevice_Detector> {
public:
    using ZrFamilyUnit::ZrFamilyUnit;
    ZrObj* Copy() override { return new ZrFamilyUnit_Detector(m_info); }
    // "mAU" (20) for UV, "nA" (21) for amperometric detectors.
    int GetUnit(std::wstring& text) override;

    // The state poll, the points while acquiring, then one
    // IC_Event_Trigger_Detector per new external start, outside every lock.
    bool Pool() override;
    // Keeps a run the injection contact started since the buffer was armed;
    // otherwise starts one now (software start). Then acquisition runs.
    bool StartAcquisition() override;
    // Stops the run buffer.
    bool FinishAcquisition() override;
    // Moves the instrument's new points into the host queue (poll thread).
    void PushData() override;
    // Every point queued since the last call; false when there is none.
    bool GetRTData(std::vector<ZrValueSmart>& values) override;

    // Points of the current run read so far, and those the instrument
    // overwrote before they were read (each loss is logged).
    long long GetPointsRead();
    long long GetLostPoints();
    // The lost stretches of the current run: their points are queued as a
    // straight line between the neighbours, so later points keep their time.
    struct Gap {
        long long first;  // index of the first lost point
        long long count;
    };
    std::vector<Gap> GetGaps();

private:
    int TakeNewStarts();
    // Queues the pending lost points before the point after them (under
    // the unit's lock).
    void QueuePad(double after);

    // Under the unit's lock.
    std::vector<double> m_queue;
    long long m_next = 0;
    long long m_lost = 0;
    std::vector<Gap> m_gaps;
    long long m_padPending = 0;
    double m_last = 0;
    bool m_hasLast = false;
};

// The external generator and the VQ5 built-in one.
class ZrFamilyUnit_Eluent : public ZrFamilyUnit<ZrSubDevice_Eluent> {
public:
    using ZrFamilyUnit::ZrFamilyUnit;
    ZrObj* Copy() override { return new ZrFamilyUnit_Eluent(m_info); }
    // Isocratic: mode, concentration, flow; gradient: block, mode,
    // first concentration (the built-in unit runs gradients host-side).
    bool SendMethod(ZrMethod* method) override;
    // Gradient mode of the external generator: its injection input.
    bool PerformInjection() override;
    bool IsNeedTimeProgram() override;
    // Built-in unit in gradient mode: the row in force, every 5 s.
    bool DoTimeProgram(DWORD seconds) override;

private:
    bool IsBuiltIn() const { return m_info->kind == ZrUnitKind::EluentVQ5; }
    double m_lastProgramConc = -1;
};

// Six-port valve and the per-pumps: no kind of their own.
class ZrFamilyUnit_Valve : public ZrFamilyUnit<ZrSubDevice> {
public:
    using ZrFamilyUnit::ZrFamilyUnit;
    ZrObj* Copy() override { return new ZrFamilyUnit_Valve(m_info); }
    // Valve: "load", "inject"; per-pumps: "enable", "disable", "flow".
    void DoCmd(const std::string& name, const std::string& value) override;
    // Valve: keeps the method (the per-pump injects at its flow), then the
    // protocol's download.
    bool SendMethod(ZrMethod* method) override;
    bool IsShowMonitor() override { return false; }
    bool IsShowChart() override { return false; }
    bool IsShowProperty() override { return m_info->kind == ZrUnitKind::Valve; }
};

using ZrFamilyUnit_Pump = ZrFamilyUnit<ZrSubDevice_LC>;
using ZrFamilyUnit_Temp = ZrFamilyUnit<ZrSubDevice_Temp>;
using ZrFamilyUnit_Supp = ZrFamilyUnit<ZrSubDevice_Supp>;

extern template class ZrFamilyUnit<ZrSubDevice_LC>;
extern template class ZrFamilyUnit<ZrSubDevice_Temp>;
extern template class ZrFamilyUnit<ZrSubDevice_Supp>;
extern template class ZrFamilyUnit<ZrSubDevice_Detector>;
extern template class ZrFamilyUnit<ZrSubDevice_Eluent>;
extern template class ZrFamilyUnit<ZrSubDevice>;
extern template class ZrFamilyUnit<ZrSubDevice_AS>;
