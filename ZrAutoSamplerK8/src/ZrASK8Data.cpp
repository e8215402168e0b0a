#include "ZrAutoSamplerK8/src/ZrASK8Data.h"

#include <span>
#include <type_traits>
#include <variant>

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

void Put(rapidjson::Value& object, const char* key, int value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), rapidjson::Value(value), allocator);
}

void Put(rapidjson::Value& object, const char* key, const std::atomic<int>& value, ZrJsonAllocator& allocator)
{
    Put(object, key, value.load(), allocator);
}

void Put(rapidjson::Value& object, const char* key, float value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), rapidjson::Value(static_cast<double>(value)), allocator);
}

void Put(rapidjson::Value& object, const char* key, bool value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), rapidjson::Value(value), allocator);
}

void Put(rapidjson::Value& object, const char* key, const std::string& value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), Json().GetStringValue(value.c_str(), allocator), allocator);
}

// Missing keys read as 0, false or "".
void Get(const rapidjson::Value& object, const char* key, int& value)
{
    value = Json().getIntValue_json(object, key, 0);
}

void Get(const rapidjson::Value& object, const char* key, std::atomic<int>& value)
{
    value = Json().getIntValue_json(object, key, 0);
}

void Get(const rapidjson::Value& object, const char* key, float& value)
{
    value = Json().getFloatValue_json(object, key, 0.0f);
}

void Get(const rapidjson::Value& object, const char* key, bool& value)
{
    value = Json().getBooleanValue_json(object, key, false);
}

void Get(const rapidjson::Value& object, const char* key, std::string& value)
{
    const char* text = Json().getStringValue_json(object, key, "");
    value = text ? text : "";
}

// One key of a record's JSON element and the member it holds.
template <class Record>
struct Key {
    const char* name;
    std::variant<int Record::*, std::atomic<int> Record::*, float Record::*, bool Record::*, std::string Record::*>
        member;
};

template <class Record>
using Keys = std::type_identity_t<std::span<const Key<Record>>>;

// Writes the keys in the table's order.
template <class Record>
void WriteKeys(const Record& record, Keys<Record> keys, rapidjson::Value& object, ZrJsonAllocator& allocator)
{
    for (const Key<Record>& key : keys)
        std::visit([&](auto member) { Put(object, key.name, record.*member, allocator); }, key.member);
}

template <class Record>
void ReadKeys(Record& record, Keys<Record> keys, const rapidjson::Value& object)
{
    for (const Key<Record>& key : keys)
        std::visit([&](auto member) { Get(object, key.name, record.*member); }, key.member);
}

template <class Record>
bool SameKeys(const Record& a, const Record& b, Keys<Record> keys)
{
    for (const Key<Record>& key : keys) {
        const bool same =
            std::visit([&](auto member) { return static_cast<bool>(a.*member == b.*member); }, key.member);
        if (!same)
            return false;
    }
    return true;
}

const Key<ZrASK8Med> kK8MedKeys[] = {
    {"MedName", &ZrASK8Med::name},       {"Channel", &ZrASK8Med::channel},
    {"WashMode", &ZrASK8Med::washMode},  {"WashSpeed", &ZrASK8Med::washSpeed},
    {"WashCount", &ZrASK8Med::washCount}, {"WashVol", &ZrASK8Med::washVol},
    {"InjectMode", &ZrASK8Med::injectMode}, {"PrevVol", &ZrASK8Med::prevVol},
    {"BackVol", &ZrASK8Med::backVol},    {"Multiple", &ZrASK8Med::multiple},
    {"TubVol", &ZrASK8Med::tubVol},      {"BuffVol", &ZrASK8Med::buffVol},
    {"SyringVol", &ZrASK8Med::syringVol}, {"RingVol", &ZrASK8Med::ringVol},
    {"NeedleHeight", &ZrASK8Med::needleHeight}, {"Guid", &ZrASK8Med::guid},
};

const Key<ZrASK4Med> kK4MedKeys[] = {
    {"MedName", &ZrASK4Med::name},       {"Channel", &ZrASK4Med::channel},
    {"WashMode", &ZrASK4Med::washMode},  {"WashSpeed", &ZrASK4Med::washSpeed},
    {"WashCount", &ZrASK4Med::washCount}, {"WashVol", &ZrASK4Med::washVol},
    {"InjectVol", &ZrASK4Med::injectVol}, {"Guid", &ZrASK4Med::guid},
};

// A sample's keys before the ASK8's "RingVol" and after it.
const Key<ZrASSample> kSampleHeadKeys[] = {
    {"SamNo", &ZrASSample::samNo},         {"ExtNo", &ZrASSample::extNo},
    {"SamName", &ZrASSample::samName},     {"MedName", &ZrASSample::medName},
    {"MedGuid", &ZrASSample::medGuid},     {"Channel", &ZrASSample::channel},
    {"WashMode", &ZrASSample::washMode},   {"WashSpeed", &ZrASSample::washSpeed},
    {"WashCount", &ZrASSample::washCount}, {"WashVol", &ZrASSample::washVol},
};

const Key<ZrASSample> kSampleTailKeys[] = {
    {"InjectVol", &ZrASSample::injectVol},   {"LoopCount", &ZrASSample::loopCount},
    {"InjectTime", &ZrASSample::injectTime}, {"bCheck", &ZrASSample::check},
    {"RunState", &ZrASSample::runState},
};

// The ASK8 sample's own keys after the common ones, "RingVol" first.
const Key<ZrASK8Sample> kK8SampleKeys[] = {
    {"RingVol", &ZrASK8Sample::ringVol},     {"InjectMode", &ZrASK8Sample::injectMode},
    {"PrevVol", &ZrASK8Sample::prevVol},     {"BackVol", &ZrASK8Sample::backVol},
    {"Multiple", &ZrASK8Sample::multiple},   {"TubVol", &ZrASK8Sample::tubVol},
    {"BuffVol", &ZrASK8Sample::buffVol},     {"SyringVol", &ZrASK8Sample::syringVol},
    {"NeedleHeight", &ZrASK8Sample::needleHeight},
};
} // namespace

ZrASK8Med::ZrASK8Med() : guid(NewGuidText()) {}

void ZrASK8Med::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    WriteKeys(*this, kK8MedKeys, o, a);
}

void ZrASK8Med::FromJson(const rapidjson::Value& o)
{
    ReadKeys(*this, kK8MedKeys, o);
}

ZrASK4Med::ZrASK4Med() : guid(NewGuidText()) {}

void ZrASK4Med::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    WriteKeys(*this, kK4MedKeys, o, a);
}

void ZrASK4Med::FromJson(const rapidjson::Value& o)
{
    ReadKeys(*this, kK4MedKeys, o);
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
    return SameKeys(*this, o, kSampleHeadKeys) && SameKeys(*this, o, kSampleTailKeys);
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

std::string ZrASRangeError(const char* name, int value, int min, int max)
{
    if (value >= min && value <= max)
        return {};
    return std::string(name) + " " + std::to_string(value) + " 不在 " + std::to_string(min) + "-" +
           std::to_string(max) + " 内";
}

std::string ZrASSample::RangeError() const
{
    const int vial = GetVialNumber();
    if (!samNo.empty() && (vial < 1 || vial > kZrASMaxVial))
        return "进样盘编号 \"" + samNo + "\" 不在 1-" + std::to_string(kZrASMaxVial) + " 内";
    const std::string errors[] = {
        ZrASRangeError("循环次数", loopCount, 1, kZrASMaxCount),
        ZrASRangeError("进样时间", injectTime, kZrASMinTime, kZrASMaxTime),
        ZrASRangeError("进样体积", injectVol, kZrASMinVolume, kZrASMaxVolume),
    };
    for (const std::string& error : errors)
        if (!error.empty())
            return error;
    switch (runState.load()) {
    case ZrASSample_Waiting:
    case ZrASSample_Running:
    case ZrASSample_Finished:
    case ZrASSample_Exception:
        return {};
    default:
        return "运行状态 " + std::to_string(runState.load()) + " 不是 0、1、2 或 6";
    }
}

void ZrASSample::CommonToJson(rapidjson::Value& o, ZrJsonAllocator& a, const int* loopVolume) const
{
    WriteKeys(*this, kSampleHeadKeys, o, a);
    if (loopVolume)
        Put(o, "RingVol", *loopVolume, a);
    WriteKeys(*this, kSampleTailKeys, o, a);
}

void ZrASSample::CommonFromJson(const rapidjson::Value& o)
{
    ReadKeys(*this, kSampleHeadKeys, o);
    ReadKeys(*this, kSampleTailKeys, o);
}

ZrASK8Sample::ZrASK8Sample()
{
    washMode = 21;
}

void ZrASK8Sample::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    CommonToJson(o, a, &ringVol);
    WriteKeys(*this, std::span(kK8SampleKeys).subspan(1), o, a);
}

void ZrASK8Sample::FromJson(const rapidjson::Value& o)
{
    CommonFromJson(o);
    ReadKeys(*this, kK8SampleKeys, o);
}

bool ZrASK8Sample::SameKeyedFields(const ZrASK8Sample& o) const
{
    return ZrASSample::SameKeyedFields(o) && SameKeys(*this, o, kK8SampleKeys);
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
    case ZrASSample_Exception: {
        // A failed run says why; a sample loaded as running has no code.
        std::wstring text = L"异常";
        if (const int code = sample.runCode.load(); code != 0)
            text += std::wstring(L"-") + ZrASRunCodeText(code);
        return text;
    }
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
