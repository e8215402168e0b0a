/*
 * Reads and writes JSON files and looks values up in parsed JSON. The getters find a value through
 * Member or Element and then convert it, and a missing member or an index outside an array gives
 * the caller's default or a shared null value. Files pass a nesting check before they are parsed,
 * because later work on a document recurses. The lookups keep no state of their own; the shared
 * helper object is created on first use under a lock.
 */
#include "ZrTool/ZrTool/CDictHelper.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ZrTool/ZrTool/ZrAtomicFile.h"
#include "ZrTool/ZrTool/ZrLog.h"

namespace {

std::mutex g_instanceLock;
CDictHelper* g_instance = nullptr;

// A static null lets the lookups return a reference even when nothing is found. It outlives the
// documents, and looking further into it gives null again, so calls can be chained without checks
// between.
const rapidjson::Value& NullValue()
{
    static const rapidjson::Value null;
    return null;
}

// The member name of value, or null when value is no object, lacks the
// member or the member is null.
const rapidjson::Value* Member(const rapidjson::Value& value, const char* name)
{
    if (!value.IsObject() || name == nullptr)
        return nullptr;
    auto it = value.FindMember(name);
    if (it == value.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

// The element index of the array member name, or null as above and also
// for an index outside the array or a null element.
const rapidjson::Value* Element(const rapidjson::Value& value, const char* name, int index)
{
    const rapidjson::Value* array = Member(value, name);
    if (!array || !array->IsArray() || index < 0
        || static_cast<rapidjson::SizeType>(index) >= array->Size())
        return nullptr;
    const rapidjson::Value& element = (*array)[static_cast<rapidjson::SizeType>(index)];
    return element.IsNull() ? nullptr : &element;
}

// Cuts a fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. A number beyond int, such as
// 3000000000, gives the default, and so does a string that holds digits.
int ToInt(const rapidjson::Value* v, int defaultValue)
{
    if (!v)
        return defaultValue;
    if (v->IsInt())
        return v->GetInt();
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        // The range has to be checked before the cast, which is undefined for a double that int
        // cannot hold.
        if (std::isfinite(d) && d >= INT_MIN && d <= INT_MAX)
            return static_cast<int>(d);
    }
    return defaultValue;
}

double ToDouble(const rapidjson::Value* v, double defaultValue)
{
    return v && v->IsNumber() ? v->GetDouble() : defaultValue;
}

// The default is for an absent value. A present one is true just when it is JSON true, so the
// number 1 gives false even with a default of true.
bool ToBool(const rapidjson::Value* v, bool defaultValue)
{
    return v ? v->IsTrue() : defaultValue;
}

// The text stays owned by the document, so a pointer into it is good only while the document lives
// and that value is unchanged.
const char* ToString(const rapidjson::Value* v, const char* defaultValue)
{
    return v && v->IsString() ? v->GetString() : defaultValue;
}

// Counts how deep arrays and objects nest and stops the parse once they
// nest deeper than the limit.
class DepthCheck : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCheck> {
public:
    bool StartObject() { return Enter(); }
    bool EndObject(rapidjson::SizeType) { return Leave(); }
    bool StartArray() { return Enter(); }
    bool EndArray(rapidjson::SizeType) { return Leave(); }

    bool TooDeep() const { return m_tooDeep; }

private:
    bool Enter()
    {
        // The outermost array or object is level 1, so exactly kMaxJsonDepth levels pass and one
        // more stops the parse. With a limit of 2, [[1]] would pass and [[[1]]] would not.
        if (++m_depth > CDictHelper::kMaxJsonDepth)
            m_tooDeep = true;
        return !m_tooDeep;
    }
    bool Leave()
    {
        --m_depth;
        return true;
    }

    int m_depth = 0;
    bool m_tooDeep = false;
};

// Whether text nests deeper than the limit. The check parses without
// recursion, so it is safe on any input; everything that walks a document
// later (copies, writers, the parse itself) recurses once per level.
bool NestsTooDeep(const char* text, size_t length)
{
    rapidjson::MemoryStream stream(text, length);
    rapidjson::Reader reader;
    DepthCheck check;
    // A syntax error within the limit just ends this pass and gives false; the real parse reports
    // it.
    reader.Parse<rapidjson::kParseIterativeFlag>(stream, check);
    return check.TooDeep();
}

} // namespace

// The lock lets two first callers get the same object. The caller must not delete it.
CDictHelper* CDictHelper::getInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CDictHelper;
    return g_instance;
}

// Pointers from earlier getInstance calls dangle after this; a later getInstance makes a new
// object.
void CDictHelper::destroyInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Copies the text into the allocator's memory, so text may be freed afterwards, but the value must
// not outlive the allocator. A null text becomes an empty string.
rapidjson::Value CDictHelper::GetStringValue(const char* text,
                                             rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value v;
    v.SetString(text ? text : "", allocator);
    return v;
}

void CDictHelper::GetStringValue(rapidjson::Value& out, const char* text,
                                 rapidjson::Document::AllocatorType& allocator)
{
    out.SetString(text ? text : "", allocator);
}

// Tests the type first, because FindMember requires an object. A found member is returned by
// reference into value and lives no longer than it.
const rapidjson::Value& CDictHelper::getSubDictionary_json(const rapidjson::Value& value,
                                                           const char* name)
{
    if (!value.IsObject() || name == nullptr)
        return NullValue();
    auto it = value.FindMember(name);
    return it == value.MemberEnd() ? NullValue() : it->value;
}

const rapidjson::Value& CDictHelper::getSubDictionary_json(const rapidjson::Value& value,
                                                           const char* name, int index)
{
    return getSubDictionary_json(getSubDictionary_json(value, name), index);
}

const rapidjson::Value& CDictHelper::getSubDictionary_json(const rapidjson::Value& value, int index)
{
    if (!checkObjectExist_json(value, index))
        return NullValue();
    return value[static_cast<rapidjson::SizeType>(index)];
}

int CDictHelper::getIntValue_json(const rapidjson::Value& value, const char* name, int defaultValue)
{
    return ToInt(Member(value, name), defaultValue);
}

float CDictHelper::getFloatValue_json(const rapidjson::Value& value, const char* name,
                                      float defaultValue)
{
    const rapidjson::Value* v = Member(value, name);
    return v && v->IsNumber() ? static_cast<float>(v->GetDouble()) : defaultValue;
}

double CDictHelper::getDoubleValue_json(const rapidjson::Value& value, const char* name,
                                        double defaultValue)
{
    return ToDouble(Member(value, name), defaultValue);
}

bool CDictHelper::getBooleanValue_json(const rapidjson::Value& value, const char* name,
                                       bool defaultValue)
{
    return ToBool(Member(value, name), defaultValue);
}

const char* CDictHelper::getStringValue_json(const rapidjson::Value& value, const char* name,
                                             const char* defaultValue)
{
    return ToString(Member(value, name), defaultValue);
}

// An empty array counts 0, while a missing member, or one that is no array, gives defaultValue, so
// a default of -1 tells them apart.
int CDictHelper::getArrayCount_json(const rapidjson::Value& value, const char* name,
                                    int defaultValue)
{
    const rapidjson::Value* v = Member(value, name);
    return v && v->IsArray() ? static_cast<int>(v->Size()) : defaultValue;
}

int CDictHelper::getArrayCount_json(const rapidjson::Value& value, int defaultValue)
{
    return value.IsArray() ? static_cast<int>(value.Size()) : defaultValue;
}

int CDictHelper::getIntValueFromArray_json(const rapidjson::Value& value, const char* name,
                                           int index, int defaultValue)
{
    return ToInt(Element(value, name, index), defaultValue);
}

float CDictHelper::getFloatValueFromArray_json(const rapidjson::Value& value, const char* name,
                                               int index, float defaultValue)
{
    const rapidjson::Value* v = Element(value, name, index);
    return v && v->IsNumber() ? static_cast<float>(v->GetDouble()) : defaultValue;
}

bool CDictHelper::getBoolValueFromArray_json(const rapidjson::Value& value, const char* name,
                                             int index, bool defaultValue)
{
    return ToBool(Element(value, name, index), defaultValue);
}

const char* CDictHelper::getStringValueFromArray_json(const rapidjson::Value& value,
                                                      const char* name, int index,
                                                      const char* defaultValue)
{
    return ToString(Element(value, name, index), defaultValue);
}

bool CDictHelper::checkObjectExist_json(const rapidjson::Value& value)
{
    return !value.IsNull();
}

// A member that holds JSON null exists here, though the getters treat it as missing and give their
// default.
bool CDictHelper::checkObjectExist_json(const rapidjson::Value& value, const char* name)
{
    return value.IsObject() && name != nullptr && value.HasMember(name);
}

bool CDictHelper::checkObjectExist_json(const rapidjson::Value& value, int index)
{
    return value.IsArray() && index >= 0
        && static_cast<rapidjson::SizeType>(index) < value.Size();
}

GUID CDictHelper::getGUIDValue_json(const rapidjson::Value& value, const char* name)
{
    return ZrTool::GetGuid(getStringValue_json(value, name, ""));
}

// Also true for a missing or null member, so false means that a value is there and is not a
// string.
bool CDictHelper::IsString(const rapidjson::Value& value, const char* name, const char* unused)
{
    const rapidjson::Value* v = Member(value, name);
    return v ? v->IsString() : true;
}

// An empty result means failure, as JSON text is never empty: even an empty string is written as
// two quotes.
std::string CDictHelper::FormatJsonValueToString(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The writer stops at a number JSON cannot hold (infinite or not a
    // number, as a file's 2e308 reads); half a text is no text.
    if (!value.Accept(writer)) {
        ZRLOG_NOMODULE(CDictHelper, WARNING)
            << "FormatJsonValueToString: the value holds a number JSON cannot hold";
        return std::string();
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Loads the whole file, checks its nesting, then parses it. Failures before the nesting check
// leave document as it was, and a file nested too deep sets it to null, so callers must go by the
// result.
bool CDictHelper::ReadJsonFile(const char* path, rapidjson::Document& document)
{
    if (path == nullptr) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "ReadJsonFile: no path";
        return false;
    }
    FILE* file = std::fopen(path, "rt");
    if (!file) {
        ZRLOG_NOMODULE(CDictHelper, WARNING)
            << "ReadJsonFile: cannot open " << path << ": " << std::strerror(errno);
        return false;
    }
    // A folder opens too, and its end position is no size.
    struct stat st{};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "ReadJsonFile: " << path << " is no file";
        std::fclose(file);
        return false;
    }
    std::vector<char> text;
    long size = -1;
    // The end position is the size in bytes. It stays -1 if the seek fails, and ftell gives -1 on
    // error too, so one test covers both.
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "ReadJsonFile: cannot size " << path;
        std::fclose(file);
        return false;
    }
    try {
        // One byte more for the closing zero, so an empty file still gets a buffer. The size comes
        // from the file, so a failed allocation is reported like any other read failure.
        text.resize(static_cast<size_t>(size) + 1);
    } catch (const std::exception& e) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "ReadJsonFile: " << path << " too large: " << e.what();
        std::fclose(file);
        return false;
    }
    // fread can return less than size if the file shrank meanwhile, so from here on got is the
    // length that counts.
    const size_t got = std::fread(text.data(), 1, static_cast<size_t>(size), file);
    std::fclose(file);
    text[got] = '\0';

    if (NestsTooDeep(text.data(), got)) {
        ZRLOG_NOMODULE(CDictHelper, WARNING)
            << "ReadJsonFile: " << path << " nests arrays or objects deeper than "
            << kMaxJsonDepth << " levels";
        document.SetNull();
        return false;
    }
    // An empty file fails here, as RapidJSON reports an empty document as an error.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), got);
    if (document.HasParseError()) {
        ZRLOG_NOMODULE(CDictHelper, WARNING)
            << "ReadJsonFile: " << path << " is no valid JSON ("
            << rapidjson::GetParseError_En(document.GetParseError()) << " at byte "
            << document.GetErrorOffset() << ")";
        return false;
    }
    return true;
}

bool CDictHelper::WriteJsonFile(const char* path, const rapidjson::Value& value)
{
    if (path == nullptr) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "WriteJsonFile: no path";
        return false;
    }
    // The text is complete before the file is touched, so a value that cannot be written leaves
    // the old file in place.
    const std::string text = FormatJsonValueToString(value);
    if (text.empty()) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "WriteJsonFile: " << path << " not written";
        return false;
    }
    if (!ZrWriteFileAtomic(path, text)) {
        ZRLOG_NOMODULE(CDictHelper, WARNING) << "WriteJsonFile: cannot write " << path;
        return false;
    }
    return true;
}

bool ZrJsonFile::ReadFile(std::string path)
{
    return CDictHelper::getInstance()->ReadJsonFile(path.c_str(), m_doc);
}
