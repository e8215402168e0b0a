/*
 * Turns methods and samples into JSON and back and checks their values, driven by tables that tie
 * a JSON key to a member, a label and a range. Writing, reading, comparing and checking walk these
 * tables, and std::visit picks the Put or Get that fits the member's type. A sample's common keys
 * are split in two, so that the ASK8 loop volume can be written between them. The checks return a
 * message, or an empty string when the value is accepted. The functions at the end give the texts
 * for run states and run codes.
 */
#include "ZrAutoSamplerK8/src/ZrASK8Data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <type_traits>
#include <variant>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// The value of a text of up to three digits, 0 for any other text.
int VialNumber(const std::string& text)
{
    // The length limit also keeps the sum far from overflow. "007" gives 7, while "-1", " 5" and
    // "1000" give 0. Vials start at 1, so 0 can stand for "no vial".
    if (text.empty() || text.size() > 3)
        return 0;
    int vial = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        // For "12" the value goes from 0 to 1 and then to 1 * 10 + 2 = 12.
        vial = vial * 10 + (c - '0');
    }
    return vial;
}

std::string NewGuidText()
{
    return ZrTool::FormatGuid(ZrTool::NewGuid());
}

CDictHelper& Json()
{
    return *CDictHelper::getInstance();
}

// StringRef keeps the pointer and copies nothing, so key must live as long as the JSON value. The
// literals in the key tables do.
void Put(rapidjson::Value& object, const char* key, int value, ZrJsonAllocator& allocator)
{
    object.AddMember(rapidjson::StringRef(key), rapidjson::Value(value), allocator);
}

// Loads the value once and passes it to the int overload, as an atomic cannot be copied into a
// JSON value.
void Put(rapidjson::Value& object, const char* key, const std::atomic<int>& value, ZrJsonAllocator& allocator)
{
    Put(object, key, value.load(), allocator);
}

// The widening is exact, so a multiple of 1.1 is written with the float's own digits, about
// 1.1000000238, and not as 1.1.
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
    // A std::string must not be assigned a null pointer, so null becomes an empty text.
    value = text ? text : "";
}

// One key of a record's JSON element, the member it holds and what the
// user reads for it; for a number the unit gets, the range it takes.
template <class Record>
struct Key {
    const char* name;
    // The alternative held here is also the kind of the key: IsNumberKey and FileValueError choose
    // their checks by it.
    std::variant<int Record::*, std::atomic<int> Record::*, float Record::*, bool Record::*, std::string Record::*>
        member;
    const char* label = nullptr;
    // Both bounds are allowed values. Text and flag keys leave them at 0, and their values are not
    // compared with them.
    double min = 0;
    double max = 0;
};

constexpr double kReg = kZrASMaxRegister;
// The multiple goes to the unit in tenths.
constexpr double kMaxMultiple = kZrASMaxRegister / 10.0;

// type_identity_t keeps the compiler from deducing Record from this parameter. It is deduced from
// the record argument instead, and a plain key array can then convert to the span; without this
// the calls that pass an array would not compile.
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
    // Every listed member is overwritten, whatever the constructor put there.
    for (const Key<Record>& key : keys)
        std::visit([&](auto member) { Get(object, key.name, record.*member); }, key.member);
}

template <class Record>
bool SameKeys(const Record& a, const Record& b, Keys<Record> keys)
{
    for (const Key<Record>& key : keys) {
        // The cast gives all alternatives one return type, as visit requires. Atomics are compared
        // by their loaded values, floats exactly.
        const bool same =
            std::visit([&](auto member) { return static_cast<bool>(a.*member == b.*member); }, key.member);
        if (!same)
            return false;
    }
    return true;
}

// The order is that of the keys in the written file, and of several bad values the first in this
// order is reported. A changed key name would make the value in existing files count as missing.
const Key<ZrASK8Med> kK8MedKeys[] = {
    {"MedName", &ZrASK8Med::name, "方法名称"},
    {"Channel", &ZrASK8Med::channel, "进样通道", 0, 2},
    {"WashMode", &ZrASK8Med::washMode, "清洗模式", 0, kReg},
    {"WashSpeed", &ZrASK8Med::washSpeed, "清洗速度", 0, kReg},
    {"WashCount", &ZrASK8Med::washCount, "清洗次数", 0, kReg},
    {"WashVol", &ZrASK8Med::washVol, "洗针体积", 0, kReg},
    {"InjectMode", &ZrASK8Med::injectMode, "进样模式", 0, kReg},
    {"PrevVol", &ZrASK8Med::prevVol, "前增量", 0, kReg},
    {"BackVol", &ZrASK8Med::backVol, "后增量", 0, kReg},
    {"Multiple", &ZrASK8Med::multiple, "吸样倍数", 0, kMaxMultiple},
    {"TubVol", &ZrASK8Med::tubVol, "管路体积", 0, kReg},
    {"BuffVol", &ZrASK8Med::buffVol, "缓冲体积", 0, kReg},
    {"SyringVol", &ZrASK8Med::syringVol, "注射器体积", 0, kReg},
    {"RingVol", &ZrASK8Med::ringVol, "定量环体积", 0, kReg},
    {"NeedleHeight", &ZrASK8Med::needleHeight, "针高度", 0, kReg},
    {"Guid", &ZrASK8Med::guid, "方法GUID"},
};

const Key<ZrASK4Med> kK4MedKeys[] = {
    {"MedName", &ZrASK4Med::name, "方法名称"},
    {"Channel", &ZrASK4Med::channel, "进样通道", 0, 2},
    {"WashMode", &ZrASK4Med::washMode, "清洗模式", 0, kReg},
    {"WashSpeed", &ZrASK4Med::washSpeed, "清洗速度", 0, kReg},
    {"WashCount", &ZrASK4Med::washCount, "清洗次数", 0, kReg},
    {"WashVol", &ZrASK4Med::washVol, "洗针体积", 0, kReg},
    {"InjectVol", &ZrASK4Med::injectVol, "定量环体积", kZrASK4MinLoop, kZrASK4MaxLoop},
    {"Guid", &ZrASK4Med::guid, "方法GUID"},
};

// A sample's keys before the ASK8's "RingVol" and after it.
const Key<ZrASSample> kSampleHeadKeys[] = {
    {"SamNo", &ZrASSample::samNo, "进样盘编号"},
    {"ExtNo", &ZrASSample::extNo, "附加编号"},
    {"SamName", &ZrASSample::samName, "样品名称"},
    {"MedName", &ZrASSample::medName, "进样方法"},
    {"MedGuid", &ZrASSample::medGuid, "方法GUID"},
    {"Channel", &ZrASSample::channel, "进样通道", 0, 2},
    {"WashMode", &ZrASSample::washMode, "清洗模式", 0, kReg},
    {"WashSpeed", &ZrASSample::washSpeed, "清洗速度", 0, kReg},
    {"WashCount", &ZrASSample::washCount, "清洗次数", 0, kReg},
    {"WashVol", &ZrASSample::washVol, "洗针体积", 0, kReg},
};

// The run state's own check comes first (see RangeError). "InjectVol"
// first: the ASK4 sample holds its method's loop volume there.
const Key<ZrASSample> kSampleTailKeys[] = {
    {"InjectVol", &ZrASSample::injectVol, "进样体积", kZrASMinVolume, kZrASMaxVolume},
    {"LoopCount", &ZrASSample::loopCount, "循环次数", 1, kZrASMaxCount},
    {"InjectTime", &ZrASSample::injectTime, "进样时间", kZrASMinTime, kZrASMaxTime},
    {"bCheck", &ZrASSample::check, "选择"},
    {"RunState", &ZrASSample::runState, "运行状态", 0, ZrASSample_Exception},
};

// The same key and member as the first entry of kSampleTailKeys, but with the label and bounds of
// a loop volume. The ASK4 sample's check uses it in place of that entry.
const Key<ZrASSample> kK4LoopKey = {"InjectVol", &ZrASSample::injectVol, "定量环体积", kZrASK4MinLoop, kZrASK4MaxLoop};

// The ASK8 sample's own keys after the common ones, "RingVol" first.
const Key<ZrASK8Sample> kK8SampleKeys[] = {
    {"RingVol", &ZrASK8Sample::ringVol, "定量环体积", 0, kReg},
    {"InjectMode", &ZrASK8Sample::injectMode, "进样模式", 0, kReg},
    {"PrevVol", &ZrASK8Sample::prevVol, "前增量", 0, kReg},
    {"BackVol", &ZrASK8Sample::backVol, "后增量", 0, kReg},
    {"Multiple", &ZrASK8Sample::multiple, "吸样倍数", 0, kMaxMultiple},
    {"TubVol", &ZrASK8Sample::tubVol, "管路体积", 0, kReg},
    {"BuffVol", &ZrASK8Sample::buffVol, "缓冲体积", 0, kReg},
    {"SyringVol", &ZrASK8Sample::syringVol, "注射器体积", 0, kReg},
    {"NeedleHeight", &ZrASK8Sample::needleHeight, "针高度", 0, kReg},
};

// A number for a message: as printf's %g shows it, with every digit of an
// int.
std::string NumberText(double value)
{
    // An int has at most 10 digits, so 15 show it in full, where a plain %g would turn 1234567
    // into 1.23457e+06. The longest result, with sign and exponent, fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A channel of 5 reads "进样通道 5 不在 0-2 内". The value comes as text, so that a caller can show it
// the way the file spells it.
std::string RangeText(const char* label, const std::string& value, double min, double max)
{
    return std::string(label) + " " + value + " 不在 " + NumberText(min) + "-" + NumberText(max) + " 内";
}

// A value as the file holds it.
std::string JsonText(const rapidjson::Value& value)
{
    // Writing it as JSON keeps the quotes of a text, so the message shows "5" and 5 as different
    // values.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

template <class Record>
double NumberOf(const Record& record, const Key<Record>& key)
{
    // The branches are chosen at compile time because a text does not convert to double. Texts and
    // flags give 0, which goes unused since RangeErrorOf asks IsNumberKey first.
    return std::visit(
        [&](auto member) -> double {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::atomic<int>>)
                return (record.*member).load();
            else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>)
                return record.*member;
            else
                return 0;
        },
        key.member);
}

template <class Record>
bool IsNumberKey(const Key<Record>& key)
{
    return !std::holds_alternative<std::string Record::*>(key.member) &&
           !std::holds_alternative<bool Record::*>(key.member);
}

// The key's value as the object holds it: "" when it is missing (the
// record keeps its default), a text for a text, true or false for a flag,
// or a number in range, whole unless the member is a float.
template <class Record>
std::string FileValueError(const Key<Record>& key, const rapidjson::Value& object)
{
    const auto it = object.FindMember(key.name);
    if (it == object.MemberEnd())
        return {};
    const rapidjson::Value& v = it->value;
    if (std::holds_alternative<std::string Record::*>(key.member))
        return v.IsString() ? std::string() : std::string(key.label) + " " + JsonText(v) + " 不是文本";
    if (std::holds_alternative<bool Record::*>(key.member))
        return v.IsBool() ? std::string() : std::string(key.label) + " " + JsonText(v) + " 不是 true 或 false";
    // Plain and atomic ints both count as whole, so only a float member accepts a fraction.
    const bool whole = !std::holds_alternative<float Record::*>(key.member);
    // IsNumber is asked first, because GetDouble may only be called on a number.
    const bool number = v.IsNumber() && std::isfinite(v.GetDouble());
    // 3.0 passes as whole because cutting its fraction changes nothing, while 3.5 is refused.
    if (!number || (whole && std::trunc(v.GetDouble()) != v.GetDouble()))
        return std::string(key.label) + " " + JsonText(v) + (whole ? " 不是整数" : " 不是数字");
    // Compared as double, so a number too large for an int is caught with the value the file
    // holds.
    if (v.GetDouble() < key.min || v.GetDouble() > key.max)
        return RangeText(key.label, JsonText(v), key.min, key.max);
    return {};
}

// The first value of the keys of a wrong kind as the object holds it
// (when given), or the first number the unit does not take, as the object
// and as the record hold it.
template <class Record>
std::string RangeErrorOf(const Record& record, Keys<Record> keys, const rapidjson::Value* object)
{
    // The object is asked first, because the record no longer shows what kind of value the file
    // had. The record is checked as well: a missing "LoopCount" passes the file check but was read
    // as 0, and is then refused because its minimum is 1.
    for (const Key<Record>& key : keys) {
        std::string error = object ? FileValueError(key, *object) : std::string();
        if (error.empty() && IsNumberKey(key))
            error = ZrASRangeError(key.label, NumberOf(record, key), key.min, key.max);
        if (!error.empty())
            return error;
    }
    return {};
}

// Checks a value before it is stored, as the editor needs. A name that is not in the table, or
// that belongs to a text or a flag, gives no error.
template <class Record>
std::string ValueErrorOf(Keys<Record> keys, const char* name, double value)
{
    for (const Key<Record>& key : keys)
        if (IsNumberKey(key) && std::strcmp(key.name, name) == 0)
            return ZrASRangeError(key.label, value, key.min, key.max);
    return {};
}

// The common values' check; volume checks the "InjectVol" of the program's
// sample.
std::string SampleRangeError(const ZrASSample& s, const rapidjson::Value* element, const Key<ZrASSample>& volume)
{
    // A vial that is not a text is said as the file holds it.
    if (std::string error = RangeErrorOf(s, std::span(kSampleHeadKeys).first(1), element); !error.empty())
        return error;
    // A value that is a text can still be no vial: "0" and "12a" get past the check above and are
    // refused here.
    if (std::string error = ZrASVialError(s.samNo); !error.empty())
        return error;
    // The valid states have gaps. 3, 4 and 5 lie inside the table's range but are no states, so
    // they are ruled out here by name.
    switch (s.runState.load()) {
    case ZrASSample_Waiting:
    case ZrASSample_Running:
    case ZrASSample_Finished:
    case ZrASSample_Exception:
        break;
    default:
        return "运行状态 " + std::to_string(s.runState.load()) + " 不是 0、1、2 或 6";
    }
    // volume takes the place of the first tail entry, which the next check skips with subspan(1).
    // Otherwise the ASK4 loop volume would be held to the limits of an injection volume.
    if (std::string error = RangeErrorOf(s, std::span(&volume, 1), element); !error.empty())
        return error;
    if (std::string error = RangeErrorOf(s, std::span(kSampleTailKeys).subspan(1), element); !error.empty())
        return error;
    // Comes last, so a bad wash value is reported only when vial, state, volume, count and time
    // are fine. The vial key is passed over again, already accepted.
    return RangeErrorOf(s, kSampleHeadKeys, element);
}

// On false min and max stay as they were. A labelled text or flag also matches and gives 0 to 0,
// so the answer is of use for number keys only.
template <class Record>
bool ValueRangeOf(Keys<Record> keys, const char* name, double& min, double& max)
{
    for (const Key<Record>& key : keys)
        if (key.label && std::strcmp(key.name, name) == 0) {
            min = key.min;
            max = key.max;
            return true;
        }
    return false;
}
} // namespace

// A method made in the program gets a fresh GUID, which FromJson replaces with the stored one.
ZrASK8Med::ZrASK8Med() : guid(NewGuidText()) {}

void ZrASK8Med::ToJson(rapidjson::Value& o, ZrJsonAllocator& a) const
{
    WriteKeys(*this, kK8MedKeys, o, a);
}

void ZrASK8Med::FromJson(const rapidjson::Value& o)
{
    ReadKeys(*this, kK8MedKeys, o);
}

std::string ZrASK8Med::RangeError(const rapidjson::Value* element) const
{
    return RangeErrorOf(*this, kK8MedKeys, element);
}

std::string ZrASK8Med::ValueError(const char* key, double value)
{
    // No argument tells the record type and Keys does not let it be deduced, so it is named here.
    return ValueErrorOf<ZrASK8Med>(kK8MedKeys, key, value);
}

bool ZrASK8Med::ValueRange(const char* key, double& min, double& max)
{
    return ValueRangeOf<ZrASK8Med>(kK8MedKeys, key, min, max);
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

std::string ZrASK4Med::RangeError(const rapidjson::Value* element) const
{
    return RangeErrorOf(*this, kK4MedKeys, element);
}

std::string ZrASK4Med::ValueError(const char* key, double value)
{
    return ValueErrorOf<ZrASK4Med>(kK4MedKeys, key, value);
}

bool ZrASK4Med::ValueRange(const char* key, double& min, double& max)
{
    return ValueRangeOf<ZrASK4Med>(kK4MedKeys, key, min, max);
}

// This guid is in none of the key tables, so it is not saved, and a sample read by FromJson keeps
// the one made here. "MedGuid" is the method's GUID, a different member.
ZrASSample::ZrASSample() : guid(NewGuidText()) {}

// Atomic members rule out a generated copy, so the work is left to the assignment below. No new
// GUID is made.
ZrASSample::ZrASSample(const ZrASSample& other)
{
    *this = other;
}

// Members are copied by hand, so a new one must be added here or copies lose it. Each atomic is
// loaded on its own: a copy taken while a run changes the sample can mix older and newer values.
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
    // The copy keeps the identity of its source, so two samples can carry the same guid.
    guid = o.guid;
    remainSeconds = o.remainSeconds.load();
    injectIndex = o.injectIndex.load();
    runCode = o.runCode.load();
    return *this;
}

// Compares what is saved with the sample. Its guid, remaining seconds, injection index and run
// code are not among the keys and do not count.
bool ZrASSample::SameKeyedFields(const ZrASSample& o) const
{
    return SameKeys(*this, o, kSampleHeadKeys) && SameKeys(*this, o, kSampleTailKeys);
}

// Gives 0 when the text is no number of up to three digits. The upper limit is not applied here
// but in ZrASVialError.
int ZrASSample::GetVialNumber() const
{
    return VialNumber(samNo);
}

std::string ZrASVialError(const std::string& samNo)
{
    const int vial = VialNumber(samNo);
    // The 0 for an unreadable text fails the lower bound, so empty, non-numeric and too large
    // vials are all refused by this one test.
    if (vial >= 1 && vial <= kZrASMaxVial)
        return {};
    return "进样盘编号 \"" + samNo + "\" 不在 1-" + std::to_string(kZrASMaxVial) + " 内";
}

std::string ZrASRangeError(const char* name, double value, double min, double max)
{
    // Phrased as the condition to accept, so that NaN, which fails every comparison, is refused.
    if (value >= min && value <= max)
        return {};
    return RangeText(name, NumberText(value), min, max);
}

std::string ZrASSample::RangeError(const rapidjson::Value* element) const
{
    return SampleRangeError(*this, element, kSampleTailKeys[0]);
}

// loopVolume is written between the two common groups to keep the ASK8 key order. With null, as
// the ASK4 sample passes it, the element gets no "RingVol".
void ZrASSample::CommonToJson(rapidjson::Value& o, ZrJsonAllocator& a, const int* loopVolume) const
{
    WriteKeys(*this, kSampleHeadKeys, o, a);
    if (loopVolume)
        Put(o, "RingVol", *loopVolume, a);
    WriteKeys(*this, kSampleTailKeys, o, a);
}

// "RingVol" is not read here, since ZrASSample has no member for it. The ASK8 sample reads it from
// its own table.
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
    // Skips "RingVol", which CommonToJson has just written. AddMember does not look for an
    // existing key, so the element would otherwise hold it twice.
    WriteKeys(*this, std::span(kK8SampleKeys).subspan(1), o, a);
}

void ZrASK8Sample::FromJson(const rapidjson::Value& o)
{
    CommonFromJson(o);
    // Takes the whole table, unlike ToJson, as nothing has read "RingVol" yet.
    ReadKeys(*this, kK8SampleKeys, o);
}

bool ZrASK8Sample::SameKeyedFields(const ZrASK8Sample& o) const
{
    return ZrASSample::SameKeyedFields(o) && SameKeys(*this, o, kK8SampleKeys);
}

std::string ZrASK8Sample::RangeError(const rapidjson::Value* element) const
{
    // The common values come first, so an ASK8 value such as the multiple is reported only when
    // those are fine.
    if (std::string error = ZrASSample::RangeError(element); !error.empty())
        return error;
    return RangeErrorOf(*this, kK8SampleKeys, element);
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

std::string ZrASK4Sample::RangeError(const rapidjson::Value* element) const
{
    // Does not go through ZrASSample::RangeError, because that applies the injection limits to
    // "InjectVol", which holds the loop volume here.
    return SampleRangeError(*this, element, kK4LoopKey);
}

// Differs from ZrASRunStateText in two ways: a finished sample reads 结束 and not 完成, and an unknown
// state reads 异常 where the other gives an empty text.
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

// Adds the run code's text to a running or failed state. Running with code 3 reads 运行中-正在进样,
// failed with code 13 reads 异常-顶针, and code 0 adds nothing.
std::wstring ZrASRunStateText(const ZrASSample& sample)
{
    switch (sample.runState.load()) {
    case ZrASSample_Waiting:
        return L"等待";
    case ZrASSample_Running: {
        std::wstring text = L"运行中";
        // Loaded once, so the test and the text use the same code even if the run changes it in
        // between.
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

// The code is the index into the table, so the order is fixed and a new text belongs at the end.
// The result points to a literal, which stays valid and is not to be freed.
const wchar_t* ZrASRunCodeText(int code)
{
    static const wchar_t* const texts[] = {
        L"",         L"发送方法",     L"等待设备空闲", L"正在进样",   L"等待采集",     L"开始采集",
        L"正在采集", L"当前针采集完成", L"采集完成",   L"方法发送异常", L"进样器进样异常", L"空瓶",
        L"空瓶",     L"顶针",         L"进样器掉线",   L"掉线",       L"进样器进样异常", L"等待超时",
    };
    // The table has 18 entries, so codes 0 to 17 are looked up. A negative code, or 18 and above,
    // gives an empty text and not null.
    if (code < 0 || code >= static_cast<int>(sizeof(texts) / sizeof(texts[0])))
        return L"";
    return texts[code];
}
