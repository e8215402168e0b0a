/*
 * Copies, compares, stores and range-checks the settings of the sub-device kinds. Each kind's
 * CopyFrom, ToTree, FromTree and IsEqual runs the ZrMethod version and adds the kind's own
 * members, so a new stored member needs a line in all four. ToTree's order of calls fixes the
 * position of every value, which matters where trees are compared by position. CheckRange hands a
 * kind's set points to one helper that reports the first refusal.
 */
#include "ZrDevicePlus/SubDevice/ZrMethod.h"

#include <initializer_list>

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

// Category named in the ZRLOG calls below; the declaration alone is enough for them.
struct ZrMethodLog;

namespace {
bool Same(double a, double b)
{
    // Equal to 8 digits, so 1.0 and 0.9999999999 count as the same set point.
    return ZrTool::IsDoubleEqual(a, b, 8);
}

// The range is held by reference and must outlive the set point; the callers pass the constants of
// ZrModuleRanges.
struct SetPoint {
    const char* field;
    double value;
    const ZrModuleRange& range;
};

// The refusal of the first set point off its range or its steps.
std::string FirstRefused(std::initializer_list<SetPoint> points)
{
    // The order of the list decides which refusal is reported when several points are off.
    for (const SetPoint& p : points) {
        std::string refusal = p.range.Check(p.field, p.value);
        if (!refusal.empty())
            return refusal;
    }
    return {};
}
}

ZrMethod::ZrMethod()
{
    // The kinds share this type tag and are told apart by dynamic_cast.
    m_objType = IC_OBJ_SUBDEVICE_METHOD;
}

ZrMethod::~ZrMethod() = default;

void ZrMethod::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<ZrMethod*>(source);
    // Copying a part onto itself has to stop here, since ClearCmdParams would empty the very list
    // the loop reads.
    if (other == nullptr || other == this)
        return;
    bUse = other->bUse;
    UserProgType = other->UserProgType;
    ClearCmdParams();
    for (const auto& param : other->m_cmdParams)
        AddCmdParam(*param);
}

ZrMethod* ZrMethod::Copy()
{
    // The receiver owns the new part and calls CopyFrom on it when the values are wanted too.
    return new ZrMethod;
}

void ZrMethod::ToTree(CKeyNode* tree)
{
    tree->AddValue("bUse", bUse, false);
    tree->AddValue("UserProgType", UserProgType, false);
}

bool ZrMethod::FromTree(CKeyNode* tree)
{
    // Both base values are read into locals with defaults, so a missing entry resets them to in
    // use and 0 whatever the part held before. A stored number other than 1 switches the part off.
    int use = 1;
    tree->GetValue("bUse", use);
    bUse = use == 1;
    int progType = 0;
    tree->GetValue("UserProgType", progType);
    UserProgType = progType;
    return true;
}

bool ZrMethod::IsEqual(ZrMethod* other)
{
    return other != nullptr && m_name == other->m_name && bUse == other->bUse &&
           UserProgType == other->UserProgType;
}

void ZrMethod::AddCmdParam(const ZrMethodCmdParam& param)
{
    // Stores its own copy, so the caller's entry may change or go away afterwards.
    m_cmdParams.push_back(std::make_unique<ZrMethodCmdParam>(param));
}

void ZrMethod::ClearCmdParams()
{
    m_cmdParams.clear();
}

// Autosampler

void ZrMethod_AS::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    auto* o = dynamic_cast<ZrMethod_AS*>(source);
    // By now the base values are taken over; a source of another kind leaves the sampler's own
    // members as they were.
    if (o == nullptr || o == this)
        return;
    channel = o->channel;
    washMode = o->washMode;
    washSpeed = o->washSpeed;
    washCount = o->washCount;
    washVol = o->washVol;
    ringVol = o->ringVol;
    injectMode = o->injectMode;
    injectVol = o->injectVol;
    injectCount = o->injectCount;
    vialPos = o->vialPos;
    waitTimes = o->waitTimes;
    missVialOp = o->missVialOp;
}

void ZrMethod_AS::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("channel", channel, false);
    tree->AddValue("washMode", washMode, false);
    tree->AddValue("washSpeed", washSpeed, false);
    tree->AddValue("washCount", washCount, false);
    tree->AddValue("washVol", washVol, false);
    tree->AddValue("ringVol", ringVol, false);
    tree->AddValue("injectVol", injectVol, false);
    tree->AddValue("injectCount", injectCount, false);
    tree->AddValue("waitTimes", waitTimes, false);
    tree->AddValue("missVialOp", missVialOp, false);
    // The injection mode comes last here, unlike in CopyFrom. Moving it, or putting a new value in
    // between, would shift the position of the entries after it.
    tree->AddValue("injectMode", injectMode, false);
}

bool ZrMethod_AS::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    // Values are found by name, so the order here is free. An absent one keeps what the member
    // holds, so defaults are seen only when a fresh part is loaded.
    tree->GetValue("channel", channel);
    tree->GetValue("washMode", washMode);
    tree->GetValue("washSpeed", washSpeed);
    tree->GetValue("washCount", washCount);
    tree->GetValue("washVol", washVol);
    tree->GetValue("ringVol", ringVol);
    tree->GetValue("injectVol", injectVol);
    tree->GetValue("injectCount", injectCount);
    tree->GetValue("waitTimes", waitTimes);
    tree->GetValue("missVialOp", missVialOp);
    tree->GetValue("injectMode", injectMode);
    return true;
}

bool ZrMethod_AS::IsEqual(ZrMethod* other)
{
    // The cast yields null for a null pointer as well as for another kind, and both compare as
    // unequal. The per-run members injectIndex and vialPos are left out.
    auto* o = dynamic_cast<ZrMethod_AS*>(other);
    return o != nullptr && channel == o->channel && washMode == o->washMode &&
           washSpeed == o->washSpeed && washCount == o->washCount && washVol == o->washVol &&
           ringVol == o->ringVol && injectVol == o->injectVol && injectCount == o->injectCount &&
           waitTimes == o->waitTimes && missVialOp == o->missVialOp && injectMode == o->injectMode &&
           ZrMethod::IsEqual(other);
}

std::string ZrMethod_AS::CheckRange()
{
    using namespace ZrModuleRanges;
    // The explicit conversions are needed because brace initialisation does not accept an int
    // variable for a double.
    return FirstRefused({{"定量环体积", double(ringVol), kLoopVolume},
                         {"清洗次数", double(washCount), kWashCount},
                         {"清洗体积", double(washVol), kWashVolume},
                         {"清洗速度", double(washSpeed), kWashSpeed}});
}

// Suppressor

void ZrMethod_Supp::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    if (auto* o = dynamic_cast<ZrMethod_Supp*>(source); o != nullptr && o != this)
        suppElec = o->suppElec;
}

void ZrMethod_Supp::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("suppElec", suppElec, false);
}

bool ZrMethod_Supp::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    tree->GetValue("suppElec", suppElec);
    return true;
}

bool ZrMethod_Supp::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Supp*>(other);
    return o != nullptr && suppElec == o->suppElec && ZrMethod::IsEqual(other);
}

std::string ZrMethod_Supp::CheckRange()
{
    return FirstRefused({{"电流", double(suppElec), ZrModuleRanges::kSuppCurrent}});
}

// Pump

void ZrMethod_Pump::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    if (auto* o = dynamic_cast<ZrMethod_Pump*>(source); o != nullptr && o != this)
        pumpFlow = o->pumpFlow;
}

void ZrMethod_Pump::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("pumpFlow", pumpFlow, false);
}

bool ZrMethod_Pump::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    tree->GetValue("pumpFlow", pumpFlow);
    return true;
}

bool ZrMethod_Pump::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Pump*>(other);
    // The flow is a real number and is compared with a tolerance, unlike the whole-number settings
    // of the sampler and suppressor.
    return o != nullptr && Same(pumpFlow, o->pumpFlow) && ZrMethod::IsEqual(other);
}

std::string ZrMethod_Pump::CheckRange()
{
    return FirstRefused({{"流速", pumpFlow, ZrModuleRanges::kPumpFlow}});
}

// Temperature control

void ZrMethod_Temp::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    if (auto* o = dynamic_cast<ZrMethod_Temp*>(source); o != nullptr && o != this) {
        tempDec = o->tempDec;
        tempCol = o->tempCol;
    }
}

void ZrMethod_Temp::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("tempDec", tempDec, false);
    tree->AddValue("tempCol", tempCol, false);
}

bool ZrMethod_Temp::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    tree->GetValue("tempDec", tempDec);
    tree->GetValue("tempCol", tempCol);
    return true;
}

bool ZrMethod_Temp::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Temp*>(other);
    return o != nullptr && Same(tempDec, o->tempDec) && Same(tempCol, o->tempCol) &&
           ZrMethod::IsEqual(other);
}

std::string ZrMethod_Temp::CheckRange()
{
    using ZrModuleRanges::kTemperature;
    // The column comes first, so its refusal is the one reported when both temperatures are off.
    return FirstRefused({{"柱温", tempCol, kTemperature}, {"池温", tempDec, kTemperature}});
}

// Detector

void ZrMethod_Detector::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    if (auto* o = dynamic_cast<ZrMethod_Detector*>(source); o != nullptr && o != this) {
        bAutoZero = o->bAutoZero;
        AutoZeroTime = o->AutoZeroTime;
        HZ = o->HZ;
    }
}

void ZrMethod_Detector::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("bAutoZero", bAutoZero, false);
    tree->AddValue("AutoZeroTime", AutoZeroTime, false);
    tree->AddValue("HZ", HZ, false);
}

bool ZrMethod_Detector::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    // Starts at 0, so a tree without this entry turns automatic zero off, whereas a missing bUse
    // leaves the part in use.
    int autoZero = 0;
    tree->GetValue("bAutoZero", autoZero);
    bAutoZero = autoZero == 1;
    tree->GetValue("AutoZeroTime", AutoZeroTime);
    // Reading into a local keeps a refused rate away from HZ: with HZ at 5 and a stored 0, the 5
    // stays and a warning is logged. The load still succeeds.
    int rate = HZ;
    if (tree->GetValue("HZ", rate)) {
        if (rate > 0)
            HZ = rate;
        else
            ZRLOG(ZrMethodLog, "ZrMethod", WARNING) << "检测器频率无效：" << rate << "，保留" << HZ;
    }
    return true;
}

bool ZrMethod_Detector::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Detector*>(other);
    return o != nullptr && bAutoZero == o->bAutoZero && AutoZeroTime == o->AutoZeroTime &&
           HZ == o->HZ && ZrMethod::IsEqual(other);
}

std::string ZrMethod_Detector::CheckRange()
{
    using namespace ZrModuleRanges;
    // A rate of 0 or below runs at the default rate.
    const double rate = HZ > 0 ? HZ : kDefaultHZ;
    // The zero time is in the list even when bAutoZero is off, so a bad time is refused in either
    // case.
    return FirstRefused({{"采集频率", rate, kDetectorRate}, {"归零时间", double(AutoZeroTime), kAutoZeroTime}});
}

int ZrMethod_Detector::GetTimeInterval()
{
    // Asks the virtual GetHZ instead of reading HZ, so a model that overrides the rate also
    // changes the interval.
    const int rate = GetHZ();
    if (rate <= 0) {
        ZRLOG(ZrMethodLog, "ZrMethod", WARNING) << "检测器频率无效：" << rate;
        // The default rate of 5 gives 200 ms; this branch also keeps a zero rate out of the
        // division below.
        return 1000 / kDefaultHZ;
    }
    // Integer division drops the fraction: a rate of 3 gives 333 ms.
    return 1000 / rate;
}
