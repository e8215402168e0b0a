// The JSON file reader: any bytes as a file, then the typed reads and the
// written text of what was read, which must read back the same.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ZrTool/ZrTool/CDictHelper.h"
#include "tools/fuzz/FuzzKit.h"

namespace {

// Equal values, numbers within a few units of the last place: RapidJSON's
// default number parse is not exact for long mantissas, and its exact one
// reads "0e308" as garbage.
bool Same(const rapidjson::Value& a, const rapidjson::Value& b)
{
    if (a.IsNumber() && b.IsNumber()) {
        const double x = a.GetDouble(), y = b.GetDouble();
        return x == y || std::fabs(x - y) <= 1e-14 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.GetType() != b.GetType())
        return false;
    if (a.IsArray()) {
        if (a.Size() != b.Size())
            return false;
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
            if (!Same(a[i], b[i]))
                return false;
        return true;
    }
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount())
            return false;
        for (rapidjson::SizeType i = 0; i < a.MemberCount(); ++i) {
            const auto& m = *(a.MemberBegin() + i);
            const auto& n = *(b.MemberBegin() + i);
            if (!(m.name == n.name) || !Same(m.value, n.value))
                return false;
        }
        return true;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzkit::Folder();
    fuzzkit::Silence<CDictHelper>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDictHelper* h = CDictHelper::getInstance();
    const std::string path = fuzzkit::WriteFile("input.json", data, size);
    rapidjson::Document doc;
    if (!h->ReadJsonFile(path.c_str(), doc))
        return 0;

    // Typed reads of every member of an object, or of every element.
    if (doc.IsObject()) {
        for (rapidjson::SizeType i = 0; i < doc.MemberCount(); ++i) {
            const char* name = (doc.MemberBegin() + i)->name.GetString();
            h->getIntValue_json(doc, name, 0);
            h->getDoubleValue_json(doc, name, 0);
            h->getFloatValue_json(doc, name, 0);
            h->getBooleanValue_json(doc, name, false);
            h->getStringValue_json(doc, name, "");
            h->getArrayCount_json(doc, name, 0);
            h->getIntValueFromArray_json(doc, name, 0, 0);
            h->getStringValueFromArray_json(doc, name, 1, "");
            h->getGUIDValue_json(doc, name);
            h->IsString(doc, name, nullptr);
            h->getSubDictionary_json(doc, name, 0);
        }
    } else if (doc.IsArray()) {
        for (int i = 0; i < h->getArrayCount_json(doc, 0); ++i)
            h->checkObjectExist_json(h->getSubDictionary_json(doc, i));
    }

    // What was read writes out and reads back the same.
    // Numbers too large for a double read as infinite and have no text.
    const std::string text = h->FormatJsonValueToString(doc);
    if (text.empty())
        return 0;
    const std::string again = fuzzkit::WriteFile("again.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    rapidjson::Document back;
    if (!h->ReadJsonFile(again.c_str(), back) || !Same(back, doc))
        std::abort();
    return 0;
}
