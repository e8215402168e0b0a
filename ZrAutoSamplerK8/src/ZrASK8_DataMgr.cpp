/*
 * Stores the autosampler methods, settings and sample lists as JSON and ini files for both models,
 * through templates instantiated at the end of each group. The first GetInstance call for a model
 * builds its store, clears abandoned temporary files, then reads methods and settings. Reading
 * goes through ZrASReadJsonArray into a staging list, so one bad record rejects the whole file and
 * leaves the data in memory as it was. An unreadable method file is moved aside; if that fails,
 * m_keepFile blocks later writes so the file on disk is not overwritten. Sample lists whose save
 * failed can be registered with a write callback and retried.
 */
#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <iterator>
#include <regex>
#include <signal.h>

#include <rapidjson/error/error.h>

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrProgramFolder.h"
#include "ZrTool/ZrTool/ZrTool.h"

class ZrAutoSampler;

namespace {
// Iterative parsing keeps deeply nested input off the call stack. Encoding validation is what
// makes GBK text fail with kParseErrorStringInvalidEncoding, the error ZrASReadJsonArray relies on
// to try a conversion.
constexpr auto kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

bool Parse(const std::string& text, rapidjson::Document& document)
{
    document.Parse<kParseFlags>(text.c_str(), text.size());
    return !document.HasParseError();
}

// Why the parser stopped, as the user reads it.
const char* ParseErrorText(rapidjson::ParseErrorCode code)
{
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: return "文件为空";
    case rapidjson::kParseErrorDocumentRootNotSingular: return "文件末尾有多余的内容";
    case rapidjson::kParseErrorValueInvalid: return "数值无效";
    case rapidjson::kParseErrorObjectMissName: return "对象成员缺少名称";
    case rapidjson::kParseErrorObjectMissColon: return "对象成员名称后缺少冒号";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket: return "对象成员后缺少逗号或“}”";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket: return "数组元素后缺少逗号或“]”";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: return "字符串中 \\u 后的十六进制数字无效";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: return "字符串中的代理对无效";
    case rapidjson::kParseErrorStringEscapeInvalid: return "字符串中的转义字符无效";
    case rapidjson::kParseErrorStringMissQuotationMark: return "字符串缺少右引号";
    case rapidjson::kParseErrorStringInvalidEncoding: return "字符串编码无效";
    case rapidjson::kParseErrorNumberTooBig: return "数字太大";
    case rapidjson::kParseErrorNumberMissFraction: return "数字缺少小数部分";
    case rapidjson::kParseErrorNumberMissExponent: return "数字缺少指数部分";
    default: return "语法错误";
    }
}

} // namespace

// Returns the new path, or an empty string when the rename failed; ReadMethods decides from this
// whether the old file may be overwritten.
std::string ZrASMoveAside(const std::string& path)
{
    std::error_code ec;
    std::string target = path + ".unreadable";
    // Takes the first free name, so earlier copies survive: x.json becomes x.json.unreadable, then
    // x.json.unreadable2, then x.json.unreadable3.
    for (int n = 2; std::filesystem::exists(target, ec); ++n)
        target = path + ".unreadable" + std::to_string(n);
    std::filesystem::rename(path, target, ec);
    return ec ? std::string() : target;
}

// A false result has two forms: missing is true and message is untouched when the file could not
// be opened, otherwise message says what is wrong with the content. On true the document is an
// array holding nothing but objects, so callers can hand each element to FromJson.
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
    // Only an encoding error triggers the second parse; a syntax error in valid UTF-8 keeps its
    // own code. The second parse replaces the document and its error state, so the check below
    // judges whichever parse ran last.
    if (!Parse(text, document) && document.GetParseError() == rapidjson::kParseErrorStringInvalidEncoding)
        Parse(ZrTool::GBKToString(text), document);
    if (document.HasParseError()) {
        message = "文件格式错误：" + path + " (" + ParseErrorText(document.GetParseError()) + "，第 " +
                  std::to_string(document.GetErrorOffset()) + " 字节处)";
        return false;
    }
    if (!document.IsArray()) {
        message = "文件格式错误：" + path + " (不是 JSON 数组)";
        return false;
    }
    for (const auto& element : document.GetArray())
        if (!element.IsObject()) {
            message = "文件格式错误：" + path + " (数组中有不是 JSON 对象的元素)";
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
    // Staging list: methods reach m_meds only after every element has passed its range check.
    std::vector<std::unique_ptr<Med>> read;
    if (ZrASReadJsonArray(GetMethodFile(), doc, missing, m_readMessage)) {
        for (const auto& element : doc.GetArray()) {
            auto method = std::make_unique<Med>();
            method->FromJson(element);
            // A value the unit cannot hold would reach it cut to its register.
            if (const std::string error = method->RangeError(&element); !error.empty()) {
                // The row is one-based and counts the methods accepted so far: with two good ones
                // read, the failing element is reported as row 3.
                m_readMessage = "文件数值超出范围：" + GetMethodFile() + " (第" + std::to_string(read.size() + 1) +
                                "行 " + error + ")";
                break;
            }
            read.push_back(std::move(method));
        }
    } else if (missing) {
        // No file is a normal first start: success, with no methods added and no message.
        return true;
    }
    if (!m_readMessage.empty()) {
        // The file has to leave its path before the next WriteMethods, which would replace it with
        // the list in memory.
        const std::string kept = ZrASMoveAside(GetMethodFile());
        m_keepFile = kept.empty();
        m_readMessage += m_keepFile ? "；无法另存该文件，方法不会保存" : "；原文件已另存为 " + kept;
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << m_readMessage;
        if (message)
            *message = m_readMessage;
        return false;
    }
    // Appends rather than replaces, so a second call would add the same methods again; LoadedStore
    // calls this once.
    for (auto& method : read)
        m_meds.push_back(std::move(method));
    return true;
}

template <class Med>
bool ZrASDataMgr<Med>::WriteMethods()
{
    if (m_keepFile) {
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << "方法未保存：" << m_readMessage;
        m_unsaved = true;
        return false;
    }
    rapidjson::Document doc;
    doc.SetArray();
    for (const auto& m : m_meds) {
        rapidjson::Value object(rapidjson::kObjectType);
        m->ToJson(object, doc.GetAllocator());
        // PushBack moves the value and leaves object null, so a fresh object is needed for each
        // method. Both use the document's allocator because the array keeps the memory.
        doc.PushBack(object, doc.GetAllocator());
    }
    m_unsaved = !ZrASWriteJsonArray(GetMethodFile(), doc);
    return !m_unsaved;
}

template <class Med>
void ZrASDataMgr<Med>::KeepUnsavedList(const std::string& path, std::function<bool()> write)
{
    // Keeps one entry per path, so a retry runs just the newest callback and not an outdated one.
    ForgetUnsavedList(path);
    m_unsavedLists.emplace_back(path, std::move(write));
}

template <class Med>
void ZrASDataMgr<Med>::ForgetUnsavedList(const std::string& path)
{
    std::erase_if(m_unsavedLists, [&](const auto& kept) { return kept.first == path; });
}

template <class Med>
std::string ZrASDataMgr<Med>::WriteUnsavedLists()
{
    // Runs each callback once and drops the entries that report success; the rest stay for the
    // next call and are listed in the result, which is empty when nothing is left. A callback must
    // not call KeepUnsavedList or ForgetUnsavedList, as that would change the container during the
    // walk.
    std::erase_if(m_unsavedLists, [](const auto& kept) { return kept.second(); });
    std::string text;
    for (const auto& kept : m_unsavedLists)
        text += (text.empty() ? "" : "\n") + UnsavedListText(kept.first);
    return text;
}

template <class Med>
Med* ZrASDataMgr<Med>::NewMethod()
{
    auto method = std::make_unique<Med>();
    // In UTF-8 the four characters take 12 bytes, which leaves room for 8 digits and the
    // terminating NUL; snprintf cuts anything longer.
    char name[21] = {};
    std::snprintf(name, sizeof(name), "方法名称%d", static_cast<int>(m_meds.size()) + 1);
    method->name = name;
    InitNewMethod(*method);
    m_meds.push_back(std::move(method));
    // The pointer stays valid while m_meds grows, because the vector moves the unique_ptrs and not
    // the methods. It ends with DeleteMethod.
    return m_meds.back().get();
}

template <class Med>
std::string ZrASDataMgr<Med>::UniqueName(const std::string& name, const Med* self) const
{
    // Skipping self lets a method keep its own name. With "A" and "A(2)" held by others, "A"
    // becomes "A(3)".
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
    // Matches by address, not by guid or name, and destroys the method, so pointers from NewMethod
    // or FindMethod to it are dead afterwards.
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
void ZrASDataMgr<Med>::RemoveLeftovers() const
{
    // ZrWriteFileAtomic's temporary names.
    static const std::regex own(R"((ZrMed\.json|setinfo\.ini|seqrealtime_\d+\.json)\.tmp(\d+)\.\d+)");
    // Looser than the pattern above because sample lists in the seq folder can have any name. In
    // both patterns the process id is the last group, which is why the code below reads
    // match.size() - 1.
    static const std::regex list(R"(.+\.json\.tmp(\d+)\.\d+)");
    const std::pair<std::string, const std::regex*> folders[] = {{m_folder, &own}, {m_folder + "/seq", &list}};
    for (const auto& [folder, pattern] : folders) {
        // With an error code, a folder that cannot be opened yields an empty iteration instead of
        // an exception.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::smatch match;
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file(ec) || !std::regex_match(name, match, *pattern))
                continue;
            // Nine digits at most, 999999999, fit both long and pid_t, so stol cannot throw for
            // range. ZrMed.json.tmp1234.5 gives 1234.
            const long pid = std::stol(match[match.size() - 1].str().substr(0, 9));
            // Signal 0 sends nothing and only tests whether the process exists. Any error but
            // ESRCH, such as EPERM for another user's process, still means it may be alive and
            // writing, so its file stays.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            if (std::filesystem::remove(entry.path(), ec))
                ZRLOG_NOMODULE(ZrAutoSampler, INFO) << "已删除未写完的临时文件 " << entry.path().string();
        }
    }
}

template <class Med>
std::string ZrASDataMgr<Med>::GetAutoListFile(int channel) const
{
    return m_folder + "/seqrealtime_" + std::to_string(channel) + ".json";
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here.
template class ZrASDataMgr<ZrASK8Med>;
template class ZrASDataMgr<ZrASK4Med>;

namespace {
template <class Store>
Store& LoadedStore()
{
    static Store store(ZrProgramFolder());
    // A second static runs the load exactly once per store type, with concurrent first callers
    // waiting for it. Nothing called from here may use GetInstance of the same store, since
    // re-entering a static's initialisation is undefined.
    static const bool loaded = [] {
        store.RemoveLeftovers();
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
    // Depends on m_valveType, so settings must be read before NewMethod is used; LoadedStore sees
    // to that.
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
        // The reader leaves message empty for a missing file. Unlike in ReadMethods, this counts
        // as a failure, because the caller asked for this particular list.
        if (missing)
            message = "文件不存在：" + path;
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << message;
        return false;
    }
    // Filled separately so that a failure at any row leaves the caller's samples untouched.
    ZrASSampleList<Sample> loaded;
    for (const auto& element : doc.GetArray()) {
        auto sample = std::make_unique<Sample>();
        sample->FromJson(element);
        if (const std::string error = sample->RangeError(&element); !error.empty()) {
            message = "文件数值超出范围：" + path + " (第" + std::to_string(loaded.size() + 1) + "行 " + error + ")";
            ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << message;
            return false;
        }
        // A record saved in mid-run has no run behind it once loaded, so it must not show as
        // running.
        if (sample->runState == ZrASSample_Running)
            sample->runState = ZrASSample_Exception;
        loaded.push_back(std::move(sample));
    }
    // Destroys the samples held before. A proxy may still point to one of them, so ReleaseSample
    // has to be called for them first.
    samples = std::move(loaded);
    return true;
}

template bool ZrASSaveList(const std::string&, const ZrASSampleList<ZrASK8Sample>&);
template bool ZrASSaveList(const std::string&, const ZrASSampleList<ZrASK4Sample>&);
template bool ZrASLoadList(const std::string&, ZrASSampleList<ZrASK8Sample>&, std::string&);
template bool ZrASLoadList(const std::string&, ZrASSampleList<ZrASK4Sample>&, std::string&);
