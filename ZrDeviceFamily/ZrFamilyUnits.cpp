/*
 * Turns commands, methods and gradient rows into protocol calls for the function units, and fault
 * codes and signal units into text. The kind in the unit's table entry selects the poll period,
 * the value range and the commands that carry a number, while the class of the protocol object
 * selects the setter. Numeric command values pass ZrFamilyParseValue and a range check before a
 * setter runs. For the eluent unit, SendMethod clears the concentration that DoTimeProgram
 * remembers, so a new download starts the host-side program afresh.
 */
#include "ZrDeviceFamily/ZrFamilyUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrTool/moxa/ZrRegisterValue.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

struct ZrFamilyUnitsLog;
#define UNITSLOG(severity) ZRLOG(ZrFamilyUnitsLog, "ZrDeviceFamily", severity)

namespace {
// Poll period of each unit's state (ms).
int LoadStatePeriod(ZrUnitKind kind)
{
    switch (kind) {
    case ZrUnitKind::Temp:
    case ZrUnitKind::Supp: return 1000;
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC:
    case ZrUnitKind::AS: return 0;
    default: return 500;
    }
}

// The module range of a valued command of the unit kind.
const ZrModuleRange& CommandRange(ZrUnitKind kind)
{
    // DoCmd asks only for kinds with a valued command, so the default serves the two eluent kinds.
    // Another kind given a valued command needs its own case, or its values are checked against
    // the eluent range.
    switch (kind) {
    case ZrUnitKind::Pump: return ZrModuleRanges::kPumpFlow;
    case ZrUnitKind::Supp: return ZrModuleRanges::kSuppCurrent;
    case ZrUnitKind::Temp: return ZrModuleRanges::kTemperature;
    default: return ZrModuleRanges::kEluentConc;
    }
}

// A command's value outside its module's range, or between two steps of
// its register (a fraction of a whole number), is logged and not sent.
bool InRange(const std::string& unit, const std::string& name, const std::string& value, double number,
             const ZrModuleRange& range)
{
    const std::string refusal = range.Check(unit + " " + name, number, value);
    if (refusal.empty())
        return true;
    UNITSLOG(ERROR) << "命令的值未发送：" << refusal;
    return false;
}
}

bool ZrFamilyParseValue(const std::string& value, double& number)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const double parsed = std::strtod(begin, &end);
    while (end && *end == ' ')
        ++end;
    // The whole text must be one finite number, with spaces allowed after it: "1.5 " gives 1.5,
    // while "1.5x", "inf" and an overflowing "1e999" are refused. The output is written only on
    // success.
    if (end == begin || !end || *end != '\0' || !std::isfinite(parsed)) {
        UNITSLOG(ERROR) << "命令的值不是数值：" << value;
        return false;
    }
    number = parsed;
    return true;
}

// The table entry is kept by pointer and read at once, so it must not be null and must outlive the
// unit.
ZrFamilyUnitBase::ZrFamilyUnitBase(const ZrUnitInfo* info) : m_info(info), m_iface(ZrTool::GetGuid(info->iface)) {}

ZrUnitKind ZrFamilyUnitKind(ZrSubDevice* unit)
{
    auto* base = dynamic_cast<ZrFamilyUnitBase*>(unit);
    return base ? base->GetUnitInfo()->kind : ZrUnitKind::Pump;
}

bool ZrIsFamilyUnit(ZrSubDevice* unit)
{
    return dynamic_cast<ZrFamilyUnitBase*>(unit) != nullptr;
}

template <class Kind>
ZrFamilyUnit<Kind>::ZrFamilyUnit(const ZrUnitInfo* info) : Kind(), ZrFamilyUnitBase(info)
{
    // The qualifier is needed because the member lives in a base that depends on the template
    // argument; a bare name would not be looked up there.
    this->m_kindCode = ZrUnitKindCode(info->kind);
}

template <class Kind>
ZrFamilyUnit<Kind>::ZrFamilyUnit(ZrDevice* device, const ZrUnitInfo* info) : Kind(device), ZrFamilyUnitBase(info)
{
    this->m_machineType = static_cast<ZrMachineType>(info->machineType);
    this->m_name = info->name;
    this->m_kindCode = ZrUnitKindCode(info->kind);
    this->m_loadStatePeriod = LoadStatePeriod(info->kind);
}

template <class Kind>
void ZrFamilyUnit<Kind>::DoCmd(const std::string& name, const std::string& value)
{
    const ZrUnitKind kind = m_info->kind;
    // A name counts only with its own kind: "flow" on a temperature unit is not valued and goes to
    // the framework class as unparsed text.
    const bool valued = (kind == ZrUnitKind::Pump && name == "flow") || (kind == ZrUnitKind::Supp && name == "elec") ||
                        (kind == ZrUnitKind::Temp && (name == "tempcol" || name == "tempdec")) ||
                        ((kind == ZrUnitKind::EluentVQ5 || kind == ZrUnitKind::EluentExt) && name == "concent");
    if (!valued) {
        Kind::DoCmd(name, value);
        return;
    }
    double number = 0;
    if (!ZrFamilyParseValue(value, number) || !InRange(this->m_name, name, value, number, CommandRange(kind)))
        return;
    ZrSubDeviceProtocol* protocol = this->GetProtocol();
    if (auto* pump = dynamic_cast<ZrSubDeviceProtocol_Pump*>(protocol))
        pump->SetFlow(number);
    else if (auto* supp = dynamic_cast<ZrSubDeviceProtocol_Supp*>(protocol))
        supp->SetSupp(static_cast<int>(number));
    else if (auto* temp = dynamic_cast<ZrSubDeviceProtocol_Temp*>(protocol))
        name == "tempcol" ? temp->CmdSetCol(number) : temp->CmdSetDetector(number);
    else if (auto* eluent = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(protocol))
        eluent->SetConcent(number);
}

// The constructors and DoCmd are defined in this source file only, so a further framework kind
// needs an instantiation here, or its users fail to link.
template class ZrFamilyUnit<ZrSubDevice_LC>;
template class ZrFamilyUnit<ZrSubDevice_Temp>;
template class ZrFamilyUnit<ZrSubDevice_Supp>;
template class ZrFamilyUnit<ZrSubDevice_Detector>;
template class ZrFamilyUnit<ZrSubDevice_Eluent>;
template class ZrFamilyUnit<ZrSubDevice>;
template class ZrFamilyUnit<ZrSubDevice_AS>;

std::wstring ZrFamilyState_Pump::GetException()
{
    // Read once, so the case chosen and the number in the text agree even if the poll thread
    // changes the code meanwhile.
    const int fault = GetExceptionCode();
    switch (fault) {
    case 0: return {};
    case 1: return L"漏液";
    case 2: return L"超压";
    default: return L"故障" + std::to_wstring(fault);
    }
}

std::wstring ZrFamilyState_Detector::GetException()
{
    return m_exceptionCode ? L"故障" + std::to_wstring(m_exceptionCode) : std::wstring();
}

void ZrFamilyMethod_Eluent::GetGradParamDataBuff(unsigned short* buffer)
{
    std::string error;
    // The error text is dropped here; the caller sees a refused gradient only as an all-zero
    // block.
    GetGradBlock(buffer, error);
}

bool ZrFamilyMethod_Eluent::GetGradBlock(unsigned short* buffer, std::string& error)
{
    if (!buffer)
        return false;
    constexpr int kRegs = ZrSubDeviceProtocol_Eluent::kGradRegs;
    // The buffer must hold kGradRegs registers. Clearing them first leaves zeros behind the last
    // stored row.
    std::fill(buffer, buffer + kRegs, static_cast<unsigned short>(0));
    int n = 0;
    // Ten rows take at most 21 registers: the count and ten pairs.
    const int rows = std::min(m_grad.GetCount(), 10);
    for (int i = 0; i < rows; ++i) {
        if (!m_grad.IsSelected(i))
            continue;
        std::vector<unsigned short> pair;
        if (!ZrToRegisters({{"时间", m_grad.GetTime(i), 10}, {"浓度", m_grad.GetConc(i), 10}}, pair, error)) {
            error = "梯度" + std::to_string(i + 1) + " " + error;
            // Rows already stored are wiped as well, so a refusal never leaves half a gradient
            // behind.
            std::fill(buffer, buffer + kRegs, static_cast<unsigned short>(0));
            return false;
        }
        // The position follows the stored rows, not the table index, so unselected rows leave no
        // hole. With rows 0 and 2 selected, row 2 is stored at n = 1 and fills registers 3 and 4;
        // a time of 2.5 goes in as 25.
        buffer[1 + 2 * n] = pair[0];
        buffer[2 + 2 * n] = pair[1];
        ++n;
    }
    buffer[0] = static_cast<unsigned short>(n);
    return true;
}

int ZrFamilyUnit_Detector::GetUnit(std::wstring& text)
{
    switch (m_info->kind) {
    case ZrUnitKind::DetectorUV: text = L"mAU"; return 20;
    case ZrUnitKind::DetectorEC: text = L"nA"; return 21;
    default: return ZrSubDevice_Detector::GetUnit(text);
    }
}

bool ZrFamilyUnit_Eluent::SendMethod(ZrMethod* method)
{
    auto* m = dynamic_cast<ZrMethod_Eluent*>(method);
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(GetProtocol());
    if (!m || !protocol)
        return false;
    // No row in force can equal -1, so the first one DoTimeProgram finds is sent.
    m_lastProgramConc = -1;
    if (IsBuiltIn()) {
        // No gradient registers: a gradient starts at its first row and
        // the time program follows it.
        return protocol->SetConcent(m->IsGradient() ? m->GetFirstConcent() : m->m_eluentConc);
    }
    // The chain stops at the first failed call, and the later settings are then not sent.
    if (!m->IsGradient())
        return protocol->SetConcMod(0) && protocol->SetConcent(m->m_eluentConc) &&
               protocol->SetFlowSpeed(m->m_eluentFlowSpeed);
    // The block goes before the mode: if it is refused, gradient mode is not switched on over a
    // table that was not loaded.
    return protocol->SetGrad(m) && protocol->SetConcMod(1) && protocol->SetConcent(m->GetFirstConcent());
}

bool ZrFamilyUnit_Eluent::PerformInjection()
{
    auto* m = dynamic_cast<ZrMethod_Eluent*>(GetMethod());
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(GetProtocol());
    // Having nothing to trigger counts as success: an isocratic run has no gradient to start, and
    // the built-in unit is stepped by DoTimeProgram.
    if (IsBuiltIn() || !m || !m->IsGradient() || !protocol)
        return true;
    return protocol->Inject();
}

bool ZrFamilyUnit_Eluent::IsNeedTimeProgram()
{
    auto* m = dynamic_cast<ZrMethod_Eluent*>(GetMethod());
    return IsBuiltIn() && m && m->IsGradient();
}

bool ZrFamilyUnit_Eluent::DoTimeProgram(DWORD seconds)
{
    auto* m = dynamic_cast<ZrMethod_Eluent*>(GetMethod());
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(GetProtocol());
    if (!m || !protocol)
        return false;
    const double minutes = seconds / 60.0;
    GradParam& grad = m->GetGrad();
    double conc = -1;
    // The last selected row whose time has come wins, so rows must be in ascending time. With 10
    // at 0 min and 20 at 5 min, 299 s still gives 10 and 300 s gives 20; nothing is interpolated
    // between rows.
    for (int i = 0; i < grad.GetCount(); ++i)
        if (grad.IsSelected(i) && grad.GetTime(i) <= minutes)
            conc = grad.GetConc(i);
    // Still negative means no selected row has begun. An unchanged concentration is not sent
    // again, so repeated calls within one row cause no traffic.
    if (conc < 0 || conc == m_lastProgramConc)
        return true;
    m_lastProgramConc = conc;
    return protocol->SetConcent(conc);
}

void ZrFamilyUnit_Valve::DoCmd(const std::string& name, const std::string& value)
{
    // The protocol's class tells the six-port valve from a per-pump. An unknown valve command ends
    // here and does not reach the framework.
    if (auto* valve = dynamic_cast<ZrFamilyProtocol_Valve*>(GetProtocol())) {
        if (name == "load")
            valve->SetPosition(1);
        else if (name == "inject")
            valve->SetPosition(2);
        else
            UNITSLOG(WARNING) << "六通阀不认识的命令：" << name;
        return;
    }
    auto* pump = dynamic_cast<ZrSubDeviceProtocol_VQ7PlusPerPump*>(GetProtocol());
    if (pump && name == "flow") {
        double flow = 0;
        if (ZrFamilyParseValue(value, flow) && InRange(m_name, name, value, flow, ZrModuleRanges::kPerPumpFlow))
            pump->SetFlow(flow);
        // A refused flow also stops here; other per-pump commands fall through to the framework
        // class.
        return;
    }
    ZrFamilyUnit::DoCmd(name, value);
}

bool ZrFamilyUnit_Valve::SendMethod(ZrMethod* method)
{
    ZrMethod* own = GetMethod();
    // Both null tests must precede typeid, which throws on a dereferenced null pointer. Exact type
    // equality keeps a related but different method class from being copied into the unit's own;
    // the download below still gets the caller's method.
    if (method && own && method != own && typeid(*method) == typeid(*own))
        own->CopyFrom(method);
    return ZrFamilyUnit::SendMethod(method);
}
