#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <rapidjson/error/en.h>

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

class ZrAutoSampler;

namespace {
constexpr auto kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

bool Parse(const std::string& text, rapidjson::Document& document)
{
    document.Parse<kParseFlags>(text.c_str(), text.size());
    return !document.HasParseError();
}

} // namespace

std::string ZrASMoveAside(const std::string& path)
{
    std::error_code ec;
    std::string target = path + ".unreadable";
    for (int n = 2; std::filesystem::exists(target, ec); ++n)
        target = path + ".unreadable" + std::to_string(n);
    std::filesystem::rename(path, target, ec);
    return ec ? std::string() : target;
}

bool ZrASReadJsonArray(const std::string& path, rapidjson::Document& document, bool& missing, std::string& message)
{
    missing = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        missing = true;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Older versions wrote GBK text and a NUL after it.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (!Parse(text, document) && document.GetParseError() == rapidjson::kParseErrorStringInvalidEncoding)
        Parse(ZrTool::GBKToString(text), document);
    if (document.HasParseError()) {
        message = "文件格式错误：" + path + " (" + rapidjson::GetParseError_En(document.GetParseError()) +
                  " at byte " + std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    if (!document.IsArray()) {
        message = "文件格式错误：" + path + " (no JSON array)";
        return false;
    }
    for (const auto& element : document.GetArray())
        if (!element.IsObject()) {
            message = "文件格式错误：" + path + " (an element is no JSON object)";
            return false;
        }
    return true;
}

bool ZrASWriteJsonArray(const std::string& path, const rapidjson::Value& array)
{
    return CDictHelper::getInstance()->WriteJsonFile(path.c_str(), array);
}

template <class Med>
ZrASDataMgr<Med>::ZrASDataMgr(std::string folder) : m_folder(std::move(folder))
{
}

template <class Med>
bool ZrASDataMgr<Med>::ReadMethods(std::string* message)
{
    rapidjson::Document doc;
    bool missing = false;
    m_readMessage.clear();
    if (!ZrASReadJsonArray(GetMethodFile(), doc, missing, m_readMessage)) {
        if (missing)
            return true;
        const std::string kept = ZrASMoveAside(GetMethodFile());
        m_keepFile = kept.empty();
        m_readMessage += m_keepFile ? "；无法另存该文件，方法不会保存" : "；原文件已另存为 " + kept;
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << m_readMessage;
        if (message)
            *message = m_readMessage;
        return false;
    }
    for (const auto& element : doc.GetArray()) {
        auto method = std::make_unique<Med>();
        method->FromJson(element);
        m_meds.push_back(std::move(method));
    }
    return true;
}

template <class Med>
bool ZrASDataMgr<Med>::WriteMethods()
{
    if (m_keepFile) {
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << "方法未保存：" << m_readMessage;
        return false;
    }
    rapidjson::Document doc;
    doc.SetArray();
    for (const auto& m : m_meds) {
        rapidjson::Value object(rapidjson::kObjectType);
        m->ToJson(object, doc.GetAllocator());
        doc.PushBack(object, doc.GetAllocator());
    }
    return ZrASWriteJsonArray(GetMethodFile(), doc);
}

template <class Med>
Med* ZrASDataMgr<Med>::NewMethod()
{
    auto method = std::make_unique<Med>();
    char name[21] = {};
    std::snprintf(name, sizeof(name), "方法名称%d", static_cast<int>(m_meds.size()) + 1);
    method->name = name;
    InitNewMethod(*method);
    m_meds.push_back(std::move(method));
    return m_meds.back().get();
}

template <class Med>
std::string ZrASDataMgr<Med>::UniqueName(const std::string& name, const Med* self) const
{
    auto taken = [&](const std::string& candidate) {
        return std::any_of(m_meds.begin(), m_meds.end(), [&](const std::unique_ptr<Med>& m) {
            return m.get() != self && m->name == candidate;
        });
    };
    std::string candidate = name;
    for (int n = 2; taken(candidate); ++n)
        candidate = name + "(" + std::to_string(n) + ")";
    return candidate;
}

template <class Med>
Med* ZrASDataMgr<Med>::FindMethod(const std::string& guid) const
{
    for (const auto& m : m_meds)
        if (m->guid == guid)
            return m.get();
    return nullptr;
}

template <class Med>
void ZrASDataMgr<Med>::DeleteMethod(const Med* method)
{
    std::erase_if(m_meds, [&](const std::unique_ptr<Med>& m) { return m.get() == method; });
}

template <class Med>
void ZrASDataMgr<Med>::ReadSettings()
{
    m_valveType = ZrTool::GetIniInt("Valve", "Valve", "6", GetSettingsFile());
    m_port = ZrTool::GetIniInt("COM", "Port", "1", GetSettingsFile());
}

template <class Med>
void ZrASDataMgr<Med>::WriteSettings()
{
    ZrTool::SetIniInt("Valve", "Valve", m_valveType, GetSettingsFile());
    ZrTool::SetIniInt("COM", "Port", m_port, GetSettingsFile());
}

template <class Med>
std::string ZrASDataMgr<Med>::GetAutoListFile(int channel) const
{
    return m_folder + "/seqrealtime_" + std::to_string(channel) + ".json";
}

template class ZrASDataMgr<ZrASK8Med>;
template class ZrASDataMgr<ZrASK4Med>;

namespace {
template <class Store>
Store& LoadedStore()
{
    static Store store(ZrTool::GetApplicationPath());
    static const bool loaded = [] {
        store.ReadMethods();
        store.ReadSettings();
        return true;
    }();
    (void)loaded;
    return store;
}
} // namespace

ZrASK8_DataMgr& ZrASK8_DataMgr::GetInstance()
{
    return LoadedStore<ZrASK8_DataMgr>();
}

ZrASK4_DataMgr& ZrASK4_DataMgr::GetInstance()
{
    return LoadedStore<ZrASK4_DataMgr>();
}

void ZrASK4_DataMgr::InitNewMethod(ZrASK4Med& method)
{
    if (m_valveType != 6)
        method.channel = 0;
}

template <class Sample>
bool ZrASSaveList(const std::string& path, const ZrASSampleList<Sample>& samples)
{
    rapidjson::Document doc;
    doc.SetArray();
    for (const auto& s : samples) {
        rapidjson::Value object(rapidjson::kObjectType);
        s->ToJson(object, doc.GetAllocator());
        doc.PushBack(object, doc.GetAllocator());
    }
    return ZrASWriteJsonArray(path, doc);
}

template <class Sample>
bool ZrASLoadList(const std::string& path, ZrASSampleList<Sample>& samples, std::string& message)
{
    rapidjson::Document doc;
    bool missing = false;
    if (!ZrASReadJsonArray(path, doc, missing, message)) {
        if (missing)
            message = "文件不存在：" + path;
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << message;
        return false;
    }
    ZrASSampleList<Sample> loaded;
    for (const auto& element : doc.GetArray()) {
        auto sample = std::make_unique<Sample>();
        sample->FromJson(element);
        if (const std::string error = sample->RangeError(); !error.empty()) {
            message = "文件数值超出范围：" + path + " (第" + std::to_string(loaded.size() + 1) + "行 " + error + ")";
            ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << message;
            return false;
        }
        if (sample->runState == ZrASSample_Running)
            sample->runState = ZrASSample_Exception;
        loaded.push_back(std::move(sample));
    }
    samples = std::move(loaded);
    return true;
}

template bool ZrASSaveList(const std::string&, const ZrASSampleList<ZrASK8Sample>&);
template bool ZrASSaveList(const std::string&, const ZrASSampleList<ZrASK4Sample>&);
template bool ZrASLoadList(const std::string&, ZrASSampleList<ZrASK8Sample>&, std::string&);
template bool ZrASLoadList(const std::string&, ZrASSampleList<ZrASK4Sample>&, std::string&);
