/*
 * Turns methods and samples into JSON and back, builds their one-line summaries and decodes vial
 * positions and tray codes. The CreateFromJson functions read through Text, Number and Flag, which
 * replace missing or mistyped keys with empty, 0 or false, while the FormatJson functions write
 * the same key names through AddText and AddInt, so a key renamed on one side must change on the
 * other. Both GetContext functions share Summary, which takes its mode wording from
 * ZrASK3_Method::GetMode. New methods, samples and tasks each draw their own GUID.
 */
#include "ZrDevice/ZrASK3/ZrASK3_Method.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZrTool/ZrTool/ZrTool.h"

namespace {

std::string NewGuidText()
{
    return ZrTool::FormatGuid(ZrTool::NewGuid());
}

// A value that is no object, a missing key and a non-string member all give an empty string. The
// length is taken from the JSON value, so text with an embedded NUL is not cut short.
std::string Text(const rapidjson::Value& v, const char* key)
{
    if (v.IsObject()) {
        auto it = v.FindMember(key);
        if (it != v.MemberEnd() && it->value.IsString())
            return std::string(it->value.GetString(), it->value.GetStringLength());
    }
    return "";
}

// Numbers that do not fit IsInt go through double and lose their fraction: 2.7 becomes 2. Missing
// or non-numeric members give 0, which the caller cannot tell from a stored 0.
int Number(const rapidjson::Value& v, const char* key)
{
    if (v.IsObject()) {
        auto it = v.FindMember(key);
        if (it != v.MemberEnd() && it->value.IsNumber())
            return it->value.IsInt() ? it->value.GetInt() : static_cast<int>(it->value.GetDouble());
    }
    return 0;
}

bool Flag(const rapidjson::Value& v, const char* key)
{
    if (v.IsObject()) {
        auto it = v.FindMember(key);
        if (it != v.MemberEnd() && it->value.IsBool())
            return it->value.GetBool();
    }
    return false;
}

void AddText(rapidjson::Value& o, const char* key, const std::string& text,
             rapidjson::Document::AllocatorType& a)
{
    // StringRef keeps only the pointer to the key, so key must outlive the document; the callers
    // pass string literals. The text is copied into the allocator's memory, so it may change or
    // vanish afterwards.
    o.AddMember(rapidjson::StringRef(key), rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), a), a);
}

void AddInt(rapidjson::Value& o, const char* key, int value, rapidjson::Document::AllocatorType& a)
{
    o.AddMember(rapidjson::StringRef(key), value, a);
}

// Channel 1 is shown as A and every other value as B. washVol appears only in the form used when
// wash is false.
std::string Summary(int washMode, int washCount, int washVol, int injectVol, int channel, bool wash)
{
    char text[300] = {};
    const char* letter = channel == 1 ? "A" : "B";
    const std::string mode = ZrASK3_Method::GetMode(washMode, wash);
    if (wash)
        std::snprintf(text, sizeof text, "%s 洗针%d次，洗针500μL,定量环%dμL,通道%s.", mode.c_str(), washCount,
                      injectVol, letter);
    else
        std::snprintf(text, sizeof text, "%s 洗针%d次，洗针%dml,定量环%dul,通道%s.", mode.c_str(), washCount,
                      washVol, injectVol, letter);
    return text;
}

} // namespace

ZrASK3_Method::ZrASK3_Method()
    : m_strName("方法名称"), m_nChannel(1), m_nWashMode(21), m_nWashSpeed(1), m_nWashCount(1),
      m_nWashVol(3), m_nInjectVol(25), m_strGuid(NewGuidText())
{
}

// Every field is overwritten, so constructor defaults do not survive a missing key: without
// "WashCount" the count becomes 0, not 1, and without "Guid" the generated GUID is replaced by an
// empty one.
void ZrASK3_Method::CreateFromJson(const rapidjson::Value& value)
{
    m_strName = Text(value, "MedName");
    m_nChannel = Number(value, "Channel");
    m_nWashMode = Number(value, "WashMode");
    m_nWashSpeed = Number(value, "WashSpeed");
    m_nWashCount = Number(value, "WashCount");
    m_nWashVol = Number(value, "WashVol");
    m_nInjectVol = Number(value, "InjectVol");
    m_strGuid = Text(value, "Guid");
}

void ZrASK3_Method::FormatJson(rapidjson::Value& object, rapidjson::Document::AllocatorType& a) const
{
    // An object keeps the members it already has, and any other type is replaced by an empty
    // object. AddMember does not look for duplicates, so formatting twice into one object would
    // store each key twice.
    if (!object.IsObject())
        object.SetObject();
    AddText(object, "MedName", m_strName, a);
    AddInt(object, "Channel", m_nChannel, a);
    AddInt(object, "WashMode", m_nWashMode, a);
    AddInt(object, "WashSpeed", m_nWashSpeed, a);
    AddInt(object, "WashCount", m_nWashCount, a);
    AddInt(object, "WashVol", m_nWashVol, a);
    AddInt(object, "InjectVol", m_nInjectVol, a);
    AddText(object, "Guid", m_strGuid, a);
}

// The flag picks the code table, and a code from the other table gives an empty string: 21 is "每瓶"
// with wash false but empty with wash true.
std::string ZrASK3_Method::GetMode(int mode, bool wash)
{
    if (wash) {
        switch (mode) {
        case 25: return "不洗针";
        case 26: return "进样前洗针";
        case 27: return "进样后洗针";
        case 28: return "进样前后都洗针";
        default: return "";
        }
    }
    switch (mode) {
    case 20: return "每针";
    case 21: return "每瓶";
    default: return "";
    }
}

std::string ZrASK3_Method::GetContext(bool wash) const
{
    return Summary(m_nWashMode, m_nWashCount, m_nWashVol, m_nInjectVol, m_nChannel, wash);
}

// The sample number starts at -1, and the GUID made here stays in place when CreateFromJson fills
// the sample.
ZrASK3_Seq::ZrASK3_Seq()
    : m_nRunState(0), m_nLoopCount(1), m_nInjectTime(10), m_nWashMode(21), m_nWashSpeed(1),
      m_nWashCount(1), m_nWashVol(3), m_nChannel(1), m_nInjectVol(25), m_bCheck(true),
      m_nSamNumber(-1), m_strGuid(NewGuidText())
{
}

// m_nSamNumber, m_strTaskGuid and m_strGuid are not read here nor written by FormatJson, so they
// keep the values the object had before the call.
void ZrASK3_Seq::CreateFromJson(const rapidjson::Value& value)
{
    m_strSamNo = Text(value, "SamNo");
    m_strExtNo = Text(value, "ExtNo");
    m_strSamName = Text(value, "SamName");
    m_strMedName = Text(value, "MedName");
    m_strMedGuid = Text(value, "MedGuid");
    m_nChannel = Number(value, "Channel");
    m_nWashMode = Number(value, "WashMode");
    m_nWashSpeed = Number(value, "WashSpeed");
    m_nWashCount = Number(value, "WashCount");
    m_nWashVol = Number(value, "WashVol");
    m_nInjectVol = Number(value, "InjectVol");
    m_nLoopCount = Number(value, "LoopCount");
    m_nInjectTime = Number(value, "InjectTime");
    m_nRunState = Number(value, "RunState");
    m_bCheck = Flag(value, "bCheck");
}

void ZrASK3_Seq::FormatJson(rapidjson::Value& object, rapidjson::Document::AllocatorType& a) const
{
    if (!object.IsObject())
        object.SetObject();
    AddText(object, "SamNo", m_strSamNo, a);
    AddText(object, "ExtNo", m_strExtNo, a);
    AddText(object, "SamName", m_strSamName, a);
    AddText(object, "MedName", m_strMedName, a);
    AddText(object, "MedGuid", m_strMedGuid, a);
    AddInt(object, "Channel", m_nChannel, a);
    AddInt(object, "WashMode", m_nWashMode, a);
    AddInt(object, "WashSpeed", m_nWashSpeed, a);
    AddInt(object, "WashCount", m_nWashCount, a);
    AddInt(object, "WashVol", m_nWashVol, a);
    AddInt(object, "InjectVol", m_nInjectVol, a);
    AddInt(object, "LoopCount", m_nLoopCount, a);
    AddInt(object, "InjectTime", m_nInjectTime, a);
    // Stored as a JSON boolean because Flag accepts no other type; a 0 or 1 here would be read
    // back as false.
    object.AddMember("bCheck", m_bCheck, a);
    AddInt(object, "RunState", m_nRunState, a);
}

int ZrASK3_Seq::GetPos(bool raw) const
{
    if (raw)
        return std::atoi(m_strSamNo.c_str());
    if (m_strSamNo.empty())
        return 0;
    // With raw false, "R12" gives 12 and "L5" gives 5 + 60 = 65. A lone letter is fine too, as
    // atoi then sees an empty string: "L" gives 60. The letters are matched in upper case only.
    if (m_strSamNo[0] == 'R')
        return std::atoi(m_strSamNo.c_str() + 1);
    if (m_strSamNo[0] == 'L')
        return std::atoi(m_strSamNo.c_str() + 1) + 60;
    return 0;
}

std::string ZrASK3_Seq::GetContext(bool wash) const
{
    return Summary(m_nWashMode, m_nWashCount, m_nWashVol, m_nInjectVol, m_nChannel, wash);
}

std::string ZrASK3_Seq::GetRunStatus() const
{
    switch (m_nRunState) {
    case 0: return "等待";
    case 1: return "运行中";
    case 2: return "结束";
    default: return "";
    }
}

ZrASK3_Task::ZrASK3_Task()
    : m_nId(-1), m_strGuid(NewGuidText()), m_nState(0), m_strTime(ZrTool::GetCurTimeStr())
{
}

// The first sample with the same number is replaced whole, including its task GUID; only an
// appended sample receives this task's GUID. Samples still at the default number -1 match each
// other, so numbers must be set before several are added.
void ZrASK3_Task::UpdateSeq(ZrASK3_Seq sample)
{
    for (ZrASK3_Seq& s : m_seqs) {
        if (s.m_nSamNumber == sample.m_nSamNumber) {
            s = sample;
            return;
        }
    }
    sample.m_strTaskGuid = m_strGuid;
    m_seqs.push_back(sample);
}

Zrk3Tray::Zrk3Tray() : m_code{}, m_nRows(4), m_nColumns(15), m_nType(0), m_nCount(15) {}

void Zrk3Tray::Init(const char* code)
{
    std::memset(m_code, 0, sizeof m_code);
    // At most 20 characters are copied into the cleared 21 bytes, so the last byte stays NUL. A
    // null code leaves all bytes zero, and every size derived from them is then 0.
    if (code)
        std::strncpy(m_code, code, 20);
    // Any character that is no decimal digit counts as 0, which also covers codes that are too
    // short. Characters 2 and 3 holding "08" give 8 rows, and 4 and 5 holding "12" give 12
    // columns.
    auto digit = [this](int i) { return m_code[i] >= '0' && m_code[i] <= '9' ? m_code[i] - '0' : 0; };
    m_nType = digit(1);
    m_nRows = 10 * digit(2) + digit(3);
    m_nColumns = 10 * digit(4) + digit(5);
    m_nCount = 100 * digit(6) + 10 * (digit(7) + digit(8)) + digit(9);
}
