/*
 * Keeps the method list in memory and stores it as a JSON file, and keeps the valve and port
 * numbers in an ini file. ReadMedFile settles the text encoding, parses the file and checks each
 * entry before it creates any method; WriteMedFile writes the whole list back. Changes made by
 * CreateMed, AddMed and DeleteMed stay in memory until SaveMeds. The manager owns the methods, the
 * tasks and the current task, so pointers it hands out are borrowed.
 */
#include "ZrDevice/ZrASK3/ZrASK3_DataMgr.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include <rapidjson/error/en.h>

#include "ZrDevice/ZrASK3/ZrASK3.h"
#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// Reads the number of following bytes from each lead byte. 0xC0 and 0xC1 could only begin overlong
// forms and values above 0xF4 lie beyond Unicode, so they are refused.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // Refuses a character cut off by the end before its bytes are read: in a text of 3 bytes,
        // a three-byte lead at index 1 gives 1 + 2 >= 3.
        if (i + static_cast<size_t>(follow) >= text.size() && follow > 0)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

// Text the older versions wrote: ASCII and two-byte GB2312 characters
// (both bytes 0xA1-0xFE). Latin-1 letters mostly stand before ASCII and
// are not taken for Chinese.
bool IsGb2312(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            continue;
        // The length test must come before the second byte is read. A Latin-1 0xE9 before the
        // letter t fails below, as 0x74 is less than 0xA1.
        if (c < 0xA1 || c == 0xFF || i + 1 >= text.size())
            return false;
        const unsigned char t = static_cast<unsigned char>(text[++i]);
        if (t < 0xA1 || t == 0xFF)
            return false;
    }
    return true;
}

// Why the method at the array's index cannot be taken, or "". Missing keys
// read as empty text and 0; a key of the wrong type, a number that is no
// whole number in int range, or a negative count or volume is refused.
std::string MethodFault(const rapidjson::Value& v, size_t index)
{
    // Counted from 1 for the reader of the message, so index 0 is "method 1".
    const std::string where = "method " + std::to_string(index + 1);
    if (!v.IsObject())
        return where + " is no JSON object";
    for (const char* key : {"MedName", "Guid"}) {
        auto it = v.FindMember(key);
        if (it != v.MemberEnd() && !it->value.IsString())
            return where + ": \"" + key + "\" is no text";
    }
    for (const char* key : {"Channel", "WashMode", "WashSpeed", "WashCount", "WashVol", "InjectVol"}) {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            continue;
        // Refuses 1.5, and also 3000000000, which does not fit an int.
        if (!it->value.IsInt())
            return where + ": \"" + key + "\" is no whole number in range";
        // string_view compares the characters and not the pointers. Channel and WashMode may be
        // negative.
        if (std::string_view(key) != "Channel" && std::string_view(key) != "WashMode" && it->value.GetInt() < 0)
            return where + ": \"" + key + "\" is negative";
    }
    return "";
}

std::string IniPath()
{
    return ZrTool::GetApplicationPath() + "/setinfo.ini";
}

} // namespace

ZrASK3_DataMgr::~ZrASK3_DataMgr()
{
    for (ZrASK3_Task* t : m_tasks)
        delete t;
    for (ZrASK3_Method* m : m_meds)
        delete m;
    // Deleting null is harmless, so it does not matter whether GetTaskDoing was ever called.
    delete m_pTaskDoing;
}

void ZrASK3_DataMgr::Init()
{
    InitMeds();
    InitTaskDoing();
    InitValve_Port();
}

std::string ZrASK3_DataMgr::GetMedFilePath()
{
    return ZrTool::GetApplicationPath() + "/ZrMed.json";
}

// Appends to methods without clearing it, and the caller owns the new objects. On failure it
// returns false with the reason in message and leaves methods unchanged.
bool ZrASK3_DataMgr::ReadMedFile(const std::string& path, std::vector<ZrASK3_Method*>& methods,
                                 std::string& message)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "方法文件不存在：" + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Older versions ended the file with a NUL and wrote GBK text.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // UTF-8 must be tested first, because some of it also passes as GB2312: the bytes C3 A9 are
    // one UTF-8 letter and a valid GB2312 pair.
    if (!IsUtf8(text)) {
        if (!IsGb2312(text)) {
            message = "方法文件格式错误：" + path + " (text neither UTF-8 nor GBK)";
            return false;
        }
        text = ZrTool::GBKToString(text);
    }
    rapidjson::Document doc;
    // Iterative: arrays nested a million deep must not use up the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        message = "方法文件格式错误：" + path + " (" + rapidjson::GetParseError_En(doc.GetParseError()) +
                  " at byte " + std::to_string(doc.GetErrorOffset()) + ")";
        return false;
    }
    if (!doc.IsArray()) {
        message = "方法文件格式错误：" + path + " (no JSON array)";
        return false;
    }
    // All entries are checked before the first is created, so a fault in the last one cannot leave
    // half a list behind.
    for (rapidjson::SizeType i = 0; i < doc.Size(); ++i)
        if (const std::string fault = MethodFault(doc[i], i); !fault.empty()) {
            message = "方法文件格式错误：" + path + " (" + fault + ")";
            return false;
        }
    for (const auto& element : doc.GetArray()) {
        auto* method = new ZrASK3_Method;
        method->CreateFromJson(element);
        methods.push_back(method);
    }
    return true;
}

bool ZrASK3_DataMgr::WriteMedFile(const std::string& path, const std::vector<ZrASK3_Method*>& methods)
{
    rapidjson::Document doc;
    doc.SetArray();
    for (const ZrASK3_Method* m : methods) {
        rapidjson::Value object(rapidjson::kObjectType);
        // Uses the document's allocator because PushBack moves the object into the document, which
        // then holds its memory.
        m->FormatJson(object, doc.GetAllocator());
        doc.PushBack(object, doc.GetAllocator());
    }
    return CDictHelper::getInstance()->WriteJsonFile(path.c_str(), doc);
}

void ZrASK3_DataMgr::InitMeds()
{
    std::string message;
    const std::string path = GetMedFilePath();
    // A missing or faulty file is only logged; the program goes on with the list as it was.
    if (!ReadMedFile(path, m_meds, message))
        ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ZrASK3_DataMgr", __LINE__, WARNING).stream() << message;
}

void ZrASK3_DataMgr::SaveMeds()
{
    if (!WriteMedFile(GetMedFilePath(), m_meds))
        ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ZrASK3_DataMgr", __LINE__, WARNING).stream()
            << "方法文件写入失败：" << GetMedFilePath();
}

void ZrASK3_DataMgr::SaveSeqs(std::vector<ZrASK3_Seq*> seqs)
{
    seqs.clear();
}

void ZrASK3_DataMgr::InitValve_Port()
{
    // Sections and keys must match those in SetValve_Port2File, or saved values would not be found
    // again.
    m_nValve = ZrTool::GetIniInt("Valve", "Valve", "6", IniPath());
    m_nPort = ZrTool::GetIniInt("COM", "Port", "1", IniPath());
}

void ZrASK3_DataMgr::SetValve_Port2File()
{
    ZrTool::SetIniInt("Valve", "Valve", m_nValve, IniPath());
    ZrTool::SetIniInt("COM", "Port", m_nPort, IniPath());
}

ZrASK3_Method* ZrASK3_DataMgr::CreateMed()
{
    auto* method = new ZrASK3_Method;
    // Numbered by list size: with two methods present the new one ends in 3.
    method->m_strName = "方法名称" + std::to_string(m_meds.size() + 1);
    m_meds.push_back(method);
    return method;
}

// Takes ownership: the pointer must come from new and be added once, since DeleteMed or the
// destructor deletes it.
void ZrASK3_DataMgr::AddMed(ZrASK3_Method* method)
{
    m_meds.push_back(method);
}

void ZrASK3_DataMgr::DeleteMed(int index)
{
    if (index < 0 || index >= static_cast<int>(m_meds.size()))
        return;
    // Pointers to this method obtained from GetMed or CreateMed become invalid, and methods after
    // it move down one index.
    delete m_meds[static_cast<size_t>(index)];
    m_meds.erase(m_meds.begin() + index);
}

ZrASK3_Method* ZrASK3_DataMgr::GetMed(std::string guid)
{
    for (ZrASK3_Method* m : m_meds)
        if (m->m_strGuid == guid)
            return m;
    // Null tells the caller that no method has this guid; with duplicates the first in the list is
    // returned.
    return nullptr;
}

bool ZrASK3_DataMgr::IsMedNameExist(std::string name)
{
    for (ZrASK3_Method* m : m_meds)
        if (m->m_strName == name)
            return true;
    return false;
}

ZrASK3_Task* ZrASK3_DataMgr::GetTaskDoing()
{
    // Created on first use; later calls return the same object, which the caller must not delete.
    if (!m_pTaskDoing)
        m_pTaskDoing = new ZrASK3_Task;
    return m_pTaskDoing;
}
