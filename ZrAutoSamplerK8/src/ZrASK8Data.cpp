#include "ZrAutoSamplerK8/src/ZrASK8Data.h"

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {
std::string NewGuidText()
{
    return ZrTool::FormatGuid(ZrTool::NewGuid());
}

CDictHelper& Json()
{
    return *CDictHelper::getInstance();
}

void PutInt(rapidjson::Value& object, const char* key, int value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), rapidjson::Value(value), allocator);
}

void PutText(rapidjson::Value& object, const char* key, const std::string& value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), Json().GetStringValue(value.c_str(), allocator), allocator);
}

int GetInt(const rapidjson::Value& object, const char* key)
{
    return Json().getIntValue_json(object, key, 0);
}

// Keys without a default in the files read as "".
std::string GetText(const rapidjson::Value& object, const char* key)
{
    const char* text = Json().getStringValue_json(object, key, "");
    return text ? text : "";
}
} // namespace

ZrASK8Med::ZrASK8Med() : guid(NewGuidText()) {}

void ZrASK8Med::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    PutText(o, "MedName", name, a);
    PutInt(o, "Channel", channel, a);
    PutInt(o, "WashMode", washMode, a);
    PutInt(o, "WashSpeed", washSpeed, a);
    PutInt(o, "WashCount", washCount, a);
    PutInt(o, "WashVol", washVol, a);
    PutInt(o, "InjectMode", injectMode, a);
    PutInt(o, "PrevVol", prevVol, a);
    PutInt(o, "BackVol", backVol, a);
    o.AddMember("Multiple", rapidjson::Value(static_cast<double>(multiple)), a);
    PutInt(o, "TubVol", tubVol, a);
    PutInt(o, "BuffVol", buffVol, a);
    PutInt(o, "SyringVol", syringVol, a);
    PutInt(o, "RingVol", ringVol, a);
    PutInt(o, "NeedleHeight", needleHeight, a);
    PutText(o, "Guid", guid, a);
}

void ZrASK8Med::FromJson(const rapidjson::Value& o)
{
    name = GetText(o, "MedName");
    channel = GetInt(o, "Channel");
    washMode = GetInt(o, "WashMode");
    washSpeed = GetInt(o, "WashSpeed");
    washCount = GetInt(o, "WashCount");
    washVol = GetInt(o, "WashVol");
    injectMode = GetInt(o, "InjectMode");
    prevVol = GetInt(o, "PrevVol");
    backVol = GetInt(o, "BackVol");
    multiple = Json().getFloatValue_json(o, "Multiple", 0.0f);
    tubVol = GetInt(o, "TubVol");
    buffVol = GetInt(o, "BuffVol");
    syringVol = GetInt(o, "SyringVol");
    ringVol = GetInt(o, "RingVol");
    needleHeight = GetInt(o, "NeedleHeight");
    guid = GetText(o, "Guid");
}

ZrASK4Med::ZrASK4Med() : guid(NewGuidText()) {}

void ZrASK4Med::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    PutText(o, "MedName", name, a);
    PutInt(o, "Channel", channel, a);
    PutInt(o, "WashMode", washMode, a);
    PutInt(o, "WashSpeed", washSpeed, a);
    PutInt(o, "WashCount", washCount, a);
    PutInt(o, "WashVol", washVol, a);
    PutInt(o, "InjectVol", injectVol, a);
    PutText(o, "Guid", guid, a);
}

void ZrASK4Med::FromJson(const rapidjson::Value& o)
{
    name = GetText(o, "MedName");
    channel = GetInt(o, "Channel");
    washMode = GetInt(o, "WashMode");
    washSpeed = GetInt(o, "WashSpeed");
    washCount = GetInt(o, "WashCount");
    washVol = GetInt(o, "WashVol");
    injectVol = GetInt(o, "InjectVol");
    guid = GetText(o, "Guid");
}

ZrASSample::ZrASSample() : guid(NewGuidText()) {}

ZrASSample::ZrASSample(const ZrASSample& other)
{
    *this = other;
}

ZrASSample& ZrASSample::operator=(const ZrASSample& o)
{
    if (this == &o)
        return *this;
    runState = o.runState.load();
    loopCount = o.loopCount;
    injectTime = o.injectTime;
    samNo = o.samNo;
    extNo = o.extNo;
    samName = o.samName;
    medName = o.medName;
    medGuid = o.medGuid;
    washMode = o.washMode;
    washSpeed = o.washSpeed;
    washCount = o.washCount;
    washVol = o.washVol;
    channel = o.channel;
    injectVol = o.injectVol;
    check = o.check;
    guid = o.guid;
    remainSeconds = o.remainSeconds.load();
    injectIndex = o.injectIndex.load();
    runCode = o.runCode.load();
    return *this;
}

bool ZrASSample::SameKeyedFields(const ZrASSample& o) const
{
    return runState == o.runState && loopCount == o.loopCount && injectTime == o.injectTime && samNo == o.samNo &&
           extNo == o.extNo && samName == o.samName && medName == o.medName && medGuid == o.medGuid &&
           washMode == o.washMode && washSpeed == o.washSpeed && washCount == o.washCount && washVol == o.washVol &&
           channel == o.channel && injectVol == o.injectVol && check == o.check;
}

int ZrASSample::GetVialNumber() const
{
    if (samNo.empty() || samNo.size() > 3)
        return 0;
    int vial = 0;
    for (char c : samNo) {
        if (c < '0' || c > '9')
            return 0;
        vial = vial * 10 + (c - '0');
    }
    return vial;
}

void ZrASSample::CommonToJson(rapidjson::Value& o, ZrJsonAllocator& a, const int* loopVolume) const
{
    PutText(o, "SamNo", samNo, a);
    PutText(o, "ExtNo", extNo, a);
    PutText(o, "SamName", samName, a);
    PutText(o, "MedName", medName, a);
    PutText(o, "MedGuid", medGuid, a);
    PutInt(o, "Channel", channel, a);
    PutInt(o, "WashMode", washMode, a);
    PutInt(o, "WashSpeed", washSpeed, a);
    PutInt(o, "WashCount", washCount, a);
    PutInt(o, "WashVol", washVol, a);
    if (loopVolume)
        PutInt(o, "RingVol", *loopVolume, a);
    PutInt(o, "InjectVol", injectVol, a);
    PutInt(o, "LoopCount", loopCount, a);
    PutInt(o, "InjectTime", injectTime, a);
    o.AddMember("bCheck", rapidjson::Value(check), a);
    PutInt(o, "RunState", runState, a);
}

void ZrASSample::CommonFromJson(const rapidjson::Value& o)
{
    samNo = GetText(o, "SamNo");
    extNo = GetText(o, "ExtNo");
    samName = GetText(o, "SamName");
    medName = GetText(o, "MedName");
    medGuid = GetText(o, "MedGuid");
    channel = GetInt(o, "Channel");
    washMode = GetInt(o, "WashMode");
    washSpeed = GetInt(o, "WashSpeed");
    washCount = GetInt(o, "WashCount");
    washVol = GetInt(o, "WashVol");
    injectVol = GetInt(o, "InjectVol");
    loopCount = GetInt(o, "LoopCount");
    injectTime = GetInt(o, "InjectTime");
    check = Json().getBooleanValue_json(o, "bCheck", false);
    runState = GetInt(o, "RunState");
}

ZrASK8Sample::ZrASK8Sample()
{
    washMode = 21;
}

void ZrASK8Sample::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    CommonToJson(o, a, &ringVol);
    PutInt(o, "InjectMode", injectMode, a);
    PutInt(o, "PrevVol", prevVol, a);
    PutInt(o, "BackVol", backVol, a);
    o.AddMember("Multiple", rapidjson::Value(static_cast<double>(multiple)), a);
    PutInt(o, "TubVol", tubVol, a);
    PutInt(o, "BuffVol", buffVol, a);
    PutInt(o, "SyringVol", syringVol, a);
    PutInt(o, "NeedleHeight", needleHeight, a);
}

void ZrASK8Sample::FromJson(const rapidjson::Value& o)
{
    CommonFromJson(o);
    ringVol = GetInt(o, "RingVol");
    injectMode = GetInt(o, "InjectMode");
    prevVol = GetInt(o, "PrevVol");
    backVol = GetInt(o, "BackVol");
    multiple = Json().getFloatValue_json(o, "Multiple", 0.0f);
    tubVol = GetInt(o, "TubVol");
    buffVol = GetInt(o, "BuffVol");
    syringVol = GetInt(o, "SyringVol");
    needleHeight = GetInt(o, "NeedleHeight");
}

bool ZrASK8Sample::SameKeyedFields(const ZrASK8Sample& o) const
{
    return ZrASSample::SameKeyedFields(o) && ringVol == o.ringVol && injectMode == o.injectMode &&
           prevVol == o.prevVol && backVol == o.backVol && multiple == o.multiple && tubVol == o.tubVol &&
           buffVol == o.buffVol && syringVol == o.syringVol && needleHeight == o.needleHeight;
}

ZrASK4Sample::ZrASK4Sample()
{
    washMode = 2;
}

void ZrASK4Sample::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    CommonToJson(o, a, nullptr);
}

void ZrASK4Sample::FromJson(const rapidjson::Value& o)
{
    CommonFromJson(o);
}

std::string ZrASRunStateRowText(int runState)
{
    switch (runState) {
    case ZrASSample_Waiting:
        return "等待";
    case ZrASSample_Running:
        return "运行中";
    case ZrASSample_Finished:
        return "结束";
    default:
        return "异常";
    }
}

std::wstring ZrASRunStateText(const ZrASSample& sample)
{
    switch (sample.runState.load()) {
    case ZrASSample_Waiting:
        return L"等待";
    case ZrASSample_Running: {
        std::wstring text = L"运行中";
        if (const int code = sample.runCode.load(); code != 0)
            text += std::wstring(L"-") + ZrASRunCodeText(code);
        return text;
    }
    case ZrASSample_Finished:
        return L"完成";
    case ZrASSample_Exception:
        return L"异常";
    default:
        return L"";
    }
}

const wchar_t* ZrASRunCodeText(int code)
{
    static const wchar_t* const texts[] = {
        L"",         L"发送方法",     L"等待设备空闲", L"正在进样",   L"等待采集",     L"开始采集",
        L"正在采集", L"当前针采集完成", L"采集完成",   L"方法发送异常", L"进样器进样异常", L"空瓶",
        L"空瓶",     L"顶针",         L"进样器掉线",   L"掉线",       L"进样器进样异常", L"等待超时",
    };
    if (code < 0 || code >= static_cast<int>(sizeof(texts) / sizeof(texts[0])))
        return L"";
    return texts[code];
}
