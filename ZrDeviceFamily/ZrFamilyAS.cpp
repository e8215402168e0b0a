/*
 * Runs the autosampler family: status polls, injections, method transfer, vial names, and the
 * channel lock of the ASK4. CmdLoadState reads the status registers into a state shared under the
 * unit's lock; Pool then takes the queued start signals, lets the unit react and raises events.
 * PerformInjection puts BeginInjection and EndInjection around the command, so that an overlapping
 * poll does not bring back the error just cleared. Error numbers are reduced by ZrASExceptionCode
 * to the few codes from which the state and the device exception choose their texts.
 */
#include "ZrDeviceFamily/ZrFamilyAS.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrTool/moxa/ZrRegisterValue.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyASLog;
#define ASLOG(severity) ZRLOG(ZrFamilyASLog, "ZrDeviceFamily", severity)

namespace {
constexpr int kErrMissingVial = 18105;
constexpr int kErrNeedle = 18106;
// Positions per side of the 120-position trays ("R 1".."R 60", "L 1"..).
constexpr int kTraySide = 60;

const ZrUnitInfo* FirstUnit(const char* model)
{
    const ZrModelInfo* info = ZrFindModelByName(model);
    return info && !info->units.empty() ? &info->units.front() : nullptr;
}

// The check goes by interface name, and a null unit compares as an empty name. ASK3 and ASK8 must
// both be in the model table with at least one unit.
bool TwoSidedTray(const ZrUnitInfo* unit)
{
    const std::string name = unit ? unit->iface : "";
    const ZrModelInfo* ask3 = ZrFindModelByName("ASK3");
    const ZrModelInfo* ask8 = ZrFindModelByName("ASK8");
    return name == ask3->units.front().iface || name == ask8->units.front().iface;
}

}

namespace {
std::atomic<ZrTrayWndCreator> g_trayCreator{nullptr};
}

void ZrSetTrayWndCreator(ZrTrayWndCreator creator)
{
    g_trayCreator = creator;
}

// 18105 becomes 3, 18106 becomes 4 and other nonzero errors become 5. Both GetException methods in
// this file choose their text by these codes, so a new code needs a text in each.
int ZrASExceptionCode(int error)
{
    if (error == 0)
        return 0;
    if (error == kErrMissingVial)
        return 3;
    if (error == kErrNeedle)
        return 4;
    return 5;
}

std::wstring ZrFamilyState_AS::GetException()
{
    switch (m_exceptionCode) {
    case 0: return {};
    case 3: return L"空瓶";
    case 4: return L"顶针";
    default: return L"进样器错误" + std::to_wstring(m_error);
    }
}

// Autosampler: FC04 1601 x8.
LOADSTATE ZrFamilyProtocol_AS::CmdLoadState(int channel)
{
    // Taken before the command lock, because an injection may run while this poll waits or reads.
    // If the counter is 4 here and an injection begins and ends meanwhile, it is 6 at the check
    // below, and the error word is ignored.
    const int gen = m_injectionGen;
    const bool injecting = m_injecting;
    // The answer is parsed below: no other command may run meanwhile.
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(1601, 8, channel);
    if (!a)
        return LOADSTATE_FAILED;
    auto* state = dynamic_cast<ZrFamilyState_AS*>(GetState());
    if (!state)
        return LOADSTATE_LOADED;
    ZrSubDevice* unit = GetSubDevice();
    // A read that overlapped an injection command may show the error the
    // command has just cleared.
    const bool errorValid = !injecting && !m_injecting && gen == m_injectionGen;
    int previousError;
    int error;
    {
        ZrCSLock lock(*unit);
        previousError = state->m_error;
        // Word 0 is the activity, 1 the error, 2 the injections remaining, 3 the current one, 4
        // the signal counter, 5 its channel, 6 the run state and 7 the vial.
        state->m_activity = Word(a, 0);
        state->m_remaining = Word(a, 2);
        state->m_current = Word(a, 3);
        state->m_signalChannel = Word(a, 5);
        state->m_instrumentRunState = Word(a, 6);
        state->m_vialUnder = Word(a, 7);
        const int signals = Word(a, 4);
        // The first read on a connection only sets the baseline, as the difference to an older
        // connection's count means nothing. The mask handles the 16-bit wrap: from 65534 to 2 the
        // difference is 4, so four signals are queued.
        if (m_countedConnection == GetConnectionNo()) {
            // One event per signal; several between two reads share the
            // last channel.
            for (int n = (signals - state->m_signals) & 0xFFFF; n > 0; --n)
                state->m_pendingSignals.push_back(state->m_signalChannel);
        }
        m_countedConnection = GetConnectionNo();
        state->m_signals = signals;
        if (errorValid) {
            state->m_error = Word(a, 1);
            state->SetExceptionCode(ZrASExceptionCode(state->m_error));
        }
        // Ready means idle, never "no error": the error register keeps the
        // last injection's fault until the next command, and the next
        // injection waits for readiness.
        state->SetReady(state->m_activity == 0 && state->m_remaining == 0 && state->m_instrumentRunState == 0);
        state->SetEnabled(true);
        // Copied so that the exception and the log are handled after the unit's lock is released.
        error = state->m_error;
    }
    // The device's fault object takes a new error once; ResetException
    // before the next injection clears it.
    if (errorValid && error != 0 && error != previousError) {
        if (auto* exception = dynamic_cast<ZrDeviceException_AS*>(GetException())) {
            exception->m_code = ZrASExceptionCode(error);
            ASLOG(WARNING) << "进样器错误" << error << "：" << (unit ? unit->m_name : std::string());
        }
    }
    return LOADSTATE_LOADED;
}

// Sends nothing and only checks the method's type, since PerformInjection passes the method's
// values with the injection command itself.
bool ZrFamilyProtocol_AS::CmdSendMethod(bool, ZrMethod* method)
{
    return dynamic_cast<ZrMethod_AS*>(method) != nullptr;
}

// The flag and the counter change before the error is cleared, so that an overlapping poll finds
// its error word out of date.
void ZrFamilyProtocol_AS::BeginInjection()
{
    m_injecting = true;
    ++m_injectionGen;
    auto* state = dynamic_cast<ZrFamilyState_AS*>(GetState());
    ZrSubDevice* unit = GetSubDevice();
    if (state && unit) {
        // The next error the instrument reports counts as new. The state
        // load reads the fields under the unit's lock.
        ZrCSLock lock(*unit);
        state->m_error = 0;
        state->SetExceptionCode(0);
    }
}

// The second count marks reads that began before or during the injection as outdated, even after
// the flag has dropped.
void ZrFamilyProtocol_AS::EndInjection()
{
    ++m_injectionGen;
    m_injecting = false;
}

bool ZrFamilyProtocol_AS::Inject(int vial, int volume, int washMode, int count, int washCount, int washVolume,
                                 int channel, int injectMode)
{
    ZrSubDevice* unit = GetSubDevice();
    std::vector<unsigned short> values;
    std::string error;
    // The order is the register order: vial at 1600, volume at 1601, up to the injection mode at
    // 1607. If the conversion fails, nothing is sent and the trail records the failure.
    if (!ZrToRegisters({{"瓶", double(vial)},
                        {"体积", double(volume)},
                        {"清洗模式", double(washMode)},
                        {"次数", double(count)},
                        {"清洗次数", double(washCount)},
                        {"清洗体积", double(washVolume)},
                        {"通道", double(channel)},
                        {"进样模式", double(injectMode)}},
                       values, error)) {
        ASLOG(ERROR) << "进样命令未发送：" << (unit ? unit->m_name : std::string()) << " " << error;
        m_trail.Set(unit, "进样失败");
        return false;
    }
    const bool ok = SendCommand16(1600, 8, values.data(), GetCmdChannel());
    if (ok) {
        m_trail.Set(unit, "进样", vial);
    } else {
        ASLOG(ERROR) << "进样命令失败：" << (unit ? unit->m_name : std::string()) << " 瓶" << vial << " 体积" << volume
                     << " 通道" << channel;
        m_trail.Set(unit, "进样失败");
    }
    return ok;
}

bool ZrFamilyProtocol_AS::Init()
{
    return Write(1609, 1, "初始化", 1);
}

bool ZrFamilyProtocol_AS::Wash()
{
    // 1603 is the fourth register of Inject's block, where the injection count goes; a wash writes
    // 0 there.
    return Write(1603, 0, "清洗", 0);
}

bool ZrFamilyProtocol_AS::Abort()
{
    return Write(1630, 1, "停止进样", 1);
}

bool ZrSubDeviceProtocol_ASK8::CmdSendMethod(bool, ZrMethod* method)
{
    auto* m = dynamic_cast<ZrMethod_ASK8*>(method);
    if (!m)
        return false;
    std::vector<unsigned short> block;
    std::string error;
    if (!m->GetBlock(block, error)) {
        ASLOG(ERROR) << "ASK8方法未发送：" << error;
        m_trail.Set(GetSubDevice(), "发送方法失败");
        return false;
    }
    const bool ok = SendCommand16(1610, static_cast<int>(block.size()), block.data(), GetCmdChannel());
    if (!ok)
        ASLOG(ERROR) << "ASK8方法发送失败";
    m_trail.Set(GetSubDevice(), ok ? "发送方法" : "发送方法失败");
    return ok;
}

void ZrMethod_ASK8::CopyFrom(ZrObj* source)
{
    ZrMethod_AS::CopyFrom(source);
    // A method of another sampler type fails this cast, and then only the fields handled by the
    // base class are copied.
    auto* o = dynamic_cast<ZrMethod_ASK8*>(source);
    if (!o || o == this)
        return;
    injectIndex = o->injectIndex;
    prevVol = o->prevVol;
    backVol = o->backVol;
    multiple = o->multiple;
    tubVol = o->tubVol;
    buffVol = o->buffVol;
    syringVol = o->syringVol;
    needleHeight = o->needleHeight;
}

// injectIndex is copied and sent but not stored here. The keys must match those in FromTree.
void ZrMethod_ASK8::ToTree(CKeyNode* tree)
{
    ZrMethod_AS::ToTree(tree);
    tree->AddValue("prevVol", prevVol, false);
    tree->AddValue("backVol", backVol, false);
    tree->AddValue("multiple", multiple, false);
    tree->AddValue("tubVol", tubVol, false);
    tree->AddValue("buffVol", buffVol, false);
    tree->AddValue("syringVol", syringVol, false);
    tree->AddValue("needleHeight", needleHeight, false);
}

bool ZrMethod_ASK8::FromTree(CKeyNode* tree)
{
    ZrMethod_AS::FromTree(tree);
    tree->GetValue("prevVol", prevVol);
    tree->GetValue("backVol", backVol);
    tree->GetValue("multiple", multiple);
    tree->GetValue("tubVol", tubVol);
    tree->GetValue("buffVol", buffVol);
    tree->GetValue("syringVol", syringVol);
    tree->GetValue("needleHeight", needleHeight);
    return true;
}

// CmdSendMethod writes these nineteen values to 1610 through 1628, so inserting one shifts all
// that follow, and two more would reach 1630, the register Abort uses. A multiple of 1.5 travels
// as 15.
bool ZrMethod_ASK8::GetBlock(std::vector<unsigned short>& block, std::string& error)
{
    // The order in which the ASK8 program fills the method; the multiple
    // travels × 10, to the nearest whole number.
    return ZrToRegisters({{"通道", double(channel)},
                          {"清洗模式", double(washMode)},
                          {"清洗速度", double(washSpeed)},
                          {"清洗次数", double(washCount)},
                          {"洗针体积", double(washVol)},
                          {"定量环体积", double(ringVol)},
                          {"进样体积", double(injectVol)},
                          {"进样序号", double(injectIndex)},
                          {"进样次数", double(injectCount)},
                          {"瓶", double(vialPos)},
                          {"等待次数", double(waitTimes)},
                          {"进样模式", double(injectMode)},
                          {"前增量", double(prevVol)},
                          {"后增量", double(backVol)},
                          {"吸样倍数×10", multiple * 10},
                          {"管路体积", double(tubVol)},
                          {"缓冲体积", double(buffVol)},
                          {"注射器体积", double(syringVol)},
                          {"针高度", double(needleHeight)}},
                         block, error);
}

void ZrMethod_ASK4::CopyFrom(ZrObj* source)
{
    ZrMethod_AS::CopyFrom(source);
    auto* o = dynamic_cast<ZrMethod_ASK4*>(source);
    if (!o || o == this)
        return;
    injectIndex = o->injectIndex;
    injectTime = o->injectTime;
}

void ZrMethod_ASK4::ToTree(CKeyNode* tree)
{
    ZrMethod_AS::ToTree(tree);
    tree->AddValue("injectTime", injectTime, false);
}

bool ZrMethod_ASK4::FromTree(CKeyNode* tree)
{
    ZrMethod_AS::FromTree(tree);
    tree->GetValue("injectTime", injectTime);
    return true;
}

// Swapping under the lock empties the queue in one step, so a signal is handed out once and none
// queued by a later poll is lost.
std::vector<int> ZrFamilyUnit_AS::TakeSignals()
{
    std::vector<int> signals;
    if (auto* state = dynamic_cast<ZrFamilyState_AS*>(ZrSubDevice::GetState())) {
        ZrCSLock lock(*this);
        signals.swap(state->m_pendingSignals);
    }
    return signals;
}

bool ZrFamilyUnit_AS::Pool()
{
    const bool ok = ZrFamilyUnit::Pool();
    const std::vector<int> signals = TakeSignals();
    // Comes before the events, so their handlers find the ASK4 channel lock already updated.
    AfterPoll(signals);
    // Raised after the poll's commands returned: no channel, protocol or
    // unit lock is held.
    for (int channel : signals) {
        ASLOG(INFO) << "进样器启动信号：" << m_name << " 通道" << channel;
        IC_Event_TriggerAS event(this, channel);
        ZrEventDispatcher::GetInstance().DispatchEvent(&event);
    }
    return ok;
}

// The command goes out through this unit's own protocol, but the error is reset on the polled
// unit, which is a different object when the device is a proxy.
bool ZrFamilyUnit_AS::PerformInjection()
{
    auto* protocol = dynamic_cast<ZrFamilyProtocol_AS*>(GetProtocol());
    ZrMethod_AS* method = GetMethod();
    if (!protocol || !method) {
        ASLOG(ERROR) << "进样器未绑定：" << m_name;
        return false;
    }
    // The poll reads the error register into the polled unit's state: that
    // unit must take the next error as new, even when it is the last one
    // again (two empty vials in a row).
    ZrFamilyUnit_AS* polled = PolledUnit();
    auto* polledProtocol = dynamic_cast<ZrFamilyProtocol_AS*>(polled->GetProtocol());
    if (!polledProtocol)
        polledProtocol = protocol;
    polledProtocol->BeginInjection();
    // The last sample's fault (an empty vial skipped) must not end this one.
    if (ZrDevice* device = polled->GetDevice())
        if (ZrDeviceException* exception = device->GetException())
            exception->ResetException();
    // Run control repeats the injections itself: one per command.
    const bool ok = protocol->Inject(method->vialPos, method->injectVol, method->washMode, 1, method->washCount,
                                     method->washVol, method->channel, method->injectMode);
    // Called whether or not the command succeeded; otherwise m_injecting would stay set and polls
    // would go on ignoring the error register.
    polledProtocol->EndInjection();
    return ok;
}

// Falls back to this unit when there is no proxy source, the index is out of range or the type
// differs, so PerformInjection can use the result without a null check.
ZrFamilyUnit_AS* ZrFamilyUnit_AS::PolledUnit()
{
    ZrDevice* device = GetDevice();
    ZrDevice* source = device && device->IsProxy() ? device->GetSource() : nullptr;
    if (!source)
        return this;
    // A proxy's units are copies of the module's, in the same order.
    const int index = GetIndex();
    const std::vector<ZrSubDevice*>& units = source->GetSubDevices();
    if (index >= 0 && index < static_cast<int>(units.size()))
        if (auto* unit = dynamic_cast<ZrFamilyUnit_AS*>(units[static_cast<size_t>(index)]))
            return unit;
    return this;
}

bool ZrFamilyUnit_AS::StopRun()
{
    ZrFamilyUnit::StopRun();
    auto* protocol = dynamic_cast<ZrFamilyProtocol_AS*>(GetProtocol());
    auto* state = dynamic_cast<ZrFamilyState_AS*>(ZrSubDevice::GetState());
    if (!protocol || !state)
        return true;
    bool idle;
    {
        // The state load writes these under the unit's lock.
        ZrCSLock lock(*this);
        idle = state->m_activity == 0 && state->m_remaining == 0;
    }
    // An idle instrument needs no abort, so the stop counts as done without sending a command.
    return idle ? true : protocol->Abort();
}

// Positions 1 to 60 are R and those above are L: 15 gives "R 15" and 75 gives "L 15". Below 1 the
// result is false, although the text has been written.
bool ZrFamilyUnit_AS::GetVialString(ZrMethod_AS* method, int vial, std::wstring& text)
{
    if (!TwoSidedTray(m_info))
        return ZrSubDevice_AS::GetVialString(method, vial, text);
    text = vial > kTraySide ? L"L " + std::to_wstring(vial - kTraySide) : L"R " + std::to_wstring(vial);
    return vial >= 1;
}

// The reverse of GetVialString: "L 15" and "L15" both give 75. Text without a leading R or L goes
// to the base class. "R 0", "L 61" or trailing characters give false and leave the vial unchanged.
bool ZrFamilyUnit_AS::GetVialNumber(ZrMethod_AS* method, std::string text, int& vial)
{
    if (!TwoSidedTray(m_info) || text.empty() || (text[0] != 'R' && text[0] != 'L'))
        return ZrSubDevice_AS::GetVialNumber(method, text, vial);
    const char* digits = text.c_str() + 1;
    while (*digits == ' ')
        ++digits;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || n < 1 || n > kTraySide)
        return false;
    vial = static_cast<int>(text[0] == 'L' ? n + kTraySide : n);
    return true;
}

// Compares the unit's interface name with the first unit of each model. An empty result means no
// tray window, and IsTray and CreateTrayWnd both rely on that.
std::string ZrFamilyUnit_AS::GetTrayKind() const
{
    const auto isModel = [this](const char* model) {
        const ZrModelInfo* info = ZrFindModelByName(model);
        return info && std::string(info->units.front().iface) == m_info->iface;
    };
    if (isModel("ASK3"))
        return "K3";
    if (isModel("ASK4"))
        return "K4";
    if (isModel("ASK8"))
        return "K8_F";
    return {};
}

bool ZrFamilyUnit_AS::IsTray()
{
    return g_trayCreator.load() && !GetTrayKind().empty();
}

TrayWndDlg* ZrFamilyUnit_AS::CreateTrayWnd(ZrMethod_AS*)
{
    // Loaded once into a local, so the pointer tested for null is the same one that is called.
    const ZrTrayWndCreator creator = g_trayCreator.load();
    const std::string kind = GetTrayKind();
    if (!creator || kind.empty())
        return nullptr;
    return creator(kind);
}

int ZrSubDevice_ASSpark::GetMaxNum(ZrMethod_AS*)
{
    return m_value1;
}

ZrSubDevice_ASK8::ZrSubDevice_ASK8() : ZrFamilyUnit_AS(FirstUnit("ASK8"))
{
    m_value1 = 120;
}

ZrSubDevice_ASK8::ZrSubDevice_ASK8(ZrDevice* device, const ZrUnitInfo* info) : ZrFamilyUnit_AS(device, info)
{
    m_value1 = 120;
}

ZrSubDeviceState_ASK8* ZrSubDevice_ASK8::GetState()
{
    // The qualified name reaches the base getter; a plain GetState() would call this method again.
    return dynamic_cast<ZrSubDeviceState_ASK8*>(ZrSubDevice::GetState());
}

ZrSubDevice_ASK4::ZrSubDevice_ASK4() : ZrFamilyUnit_AS(FirstUnit("ASK4"))
{
    m_value1 = 120;
}

ZrSubDevice_ASK4::ZrSubDevice_ASK4(ZrDevice* device, const ZrUnitInfo* info) : ZrFamilyUnit_AS(device, info)
{
    m_value1 = 120;
}

ZrSubDeviceState_ASK4* ZrSubDevice_ASK4::GetState()
{
    return dynamic_cast<ZrSubDeviceState_ASK4*>(ZrSubDevice::GetState());
}

bool ZrSubDevice_ASK4::BeforeCanRun(int channel)
{
    ZrSubDeviceState_ASK4* state = GetState();
    if (!state)
        return false;
    // Read before CheckLock, which may give a free lock to this channel. If the owner was not this
    // channel before, the lock is new, and the signal seen for an earlier holder must not count
    // for this one.
    const int owner = state->GetLockOwner();
    if (!state->CheckLock(channel))
        return false;
    if (owner != ZrSubDeviceState_ASK4::LockOwnerOf(channel)) {
        ZrCSLock lock(*this);
        m_signalSeen = false;
    }
    return state->CanRun();
}

void ZrSubDevice_ASK4::ReleaseLock(int channel)
{
    ZrSubDeviceState_ASK4* state = GetState();
    if (!state)
        return;
    // The poll releases under this lock too; another channel takes the
    // lock only while it is free.
    ZrCSLock lock(*this);
    // Tested under the lock, since the poll may have freed the channel meanwhile and another
    // channel may have taken it; its hold must stay.
    if (state->GetLockOwner() != ZrSubDeviceState_ASK4::LockOwnerOf(channel))
        return;
    ASLOG(INFO) << "ASK4通道释放：" << state->GetLockOwner();
    state->SetLockOwner(0);
    m_signalSeen = false;
}

void ZrSubDevice_ASK4::AfterPoll(const std::vector<int>& signals)
{
    ZrSubDeviceState_ASK4* state = GetState();
    if (!state || state->GetLockOwner() == 0)
        return;
    ZrCSLock lock(*this);
    if (!signals.empty())
        m_signalSeen = true;
    // The holder's injection is over once its start signal came and the
    // instrument is idle again, or when the instrument failed.
    const bool idle = state->m_activity == 0 && state->m_remaining == 0;
    // Being idle is not enough, because the instrument is also idle between taking the lock and
    // starting. If the signal comes while activity is 1, the lock stays; a later poll with
    // activity and remaining both 0 frees it. An error frees it without a signal.
    if ((m_signalSeen && idle) || state->m_error != 0) {
        ASLOG(INFO) << "ASK4通道释放：" << state->GetLockOwner();
        state->SetLockOwner(0);
        m_signalSeen = false;
    }
}

ZrDevice_ASK8::ZrDevice_ASK8() : ZrFamilyDevice_AS(ZrFindModelByName("ASK8")) {}

ZrObj* ZrDevice_ASK8::Copy()
{
    // The new device gets only its initial data, nothing from this object, and the caller receives
    // the raw pointer.
    auto* device = new ZrDevice_ASK8;
    device->Init_Data();
    return device;
}

ZrDevice_ASK4::ZrDevice_ASK4() : ZrFamilyDevice_AS(ZrFindModelByName("ASK4")) {}

ZrObj* ZrDevice_ASK4::Copy()
{
    auto* device = new ZrDevice_ASK4;
    device->Init_Data();
    return device;
}

bool ZrASK8Protocol::ReadWords(int start, int count, std::vector<int>& words)
{
    unsigned char frame[8];
    const int n = m_format.ReadWords_04(start, count, frame);
    Append(frame, n);
    const bool sent = SendCommand(0, ZrFamilyProtocol_AS::kTimeoutMs);
    // Cleared before the checks, so a failed read leaves no frame for the next Append to extend.
    ClearSendBuffer();
    // A Modbus reply carries address, function, byte count, two bytes per word and a two-byte CRC:
    // three words make 11 bytes. Data starts at offset 3, high byte first, so 0x12 0x34 gives
    // 4660.
    if (!sent || m_nAnswerLen != 2 * count + 5 || m_pAnswer[1] != 0x04)
        return false;
    words.clear();
    for (int i = 0; i < count; ++i)
        words.push_back(m_pAnswer[3 + 2 * i] * 256 + m_pAnswer[4 + 2 * i]);
    return true;
}

bool ZrASK8Protocol::CmdAutoDetect()
{
    const ZrModelInfo* model = ZrFamilyModelOf(GetDevice());
    if (!model) {
        ASLOG(ERROR) << "自动检测：不是进样器型号";
        return false;
    }
    std::vector<int> version;
    std::vector<int> identity;
    // Register 1700 only has to answer; its value is not compared. The first word from 4000 must
    // equal the model number, which tells apart samplers that answer the same reads.
    if (!ReadWords(1700, 1, version) || !ReadWords(4000, 3, identity)) {
        ASLOG(WARNING) << "自动检测：无应答或不是进样器：" << model->model;
        return false;
    }
    if (identity[0] != model->modelNo) {
        ASLOG(WARNING) << "自动检测：型号不符，应为" << model->modelNo << "，实为" << identity[0];
        return false;
    }
    return true;
}

// The first autosampler unit that has a method decides, and a missVialOp of 0 means the run goes
// on. Without a device or a method the answer is to stop.
bool ZrFamilyException_AS::IsMissVialStop()
{
    if (!m_device)
        return true;
    for (ZrSubDevice* unit : m_device->GetSubDevices())
        if (auto* as = dynamic_cast<ZrSubDevice_AS*>(unit))
            if (ZrMethod_AS* method = as->GetMethod())
                return method->missVialOp != 0;
    return true;
}

// A text from the base class wins. Otherwise the device name is put before the text for the code,
// without the raw error number that the state's text includes.
bool ZrFamilyException_AS::GetException(std::wstring& text)
{
    if (ZrDeviceException::GetException(text))
        return true;
    if (m_code == 0 || !m_device)
        return false;
    text = m_device->GetName();
    text += m_code == 3 ? L"空瓶" : m_code == 4 ? L"顶针" : L"进样器错误";
    return true;
}
