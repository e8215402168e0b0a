/*
 * Copies identity and kind between model objects and converts the stored narrow name and GUID to
 * wide text on each request.
 */
#include "ZrDevicePlus/IC_Object.h"

#include "ZrTool/ZrTool/ZrTool.h"

namespace {
constexpr std::size_t kMaxNameChars = 254;

std::wstring ToWide(const std::string& text)
{
    // One element more than the byte count leaves room for the terminator; the first zero then
    // gives the real length.
    std::wstring out(text.size() + 1, L'\0');
    ZrTool::StringToWide(text.c_str(), out.data(), out.size());
    out.resize(out.find(L'\0'));
    return out;
}
}

void IC_Object::CopyFrom(ZrObj* source)
{
    ZrObj::CopyFrom(source);
    if (auto* object = dynamic_cast<IC_Object*>(source); object != nullptr && object != this)
        m_objType = object->m_objType;
}

void IC_Object::CopyFrom_NewGuid(ZrObj* source)
{
    // The copy brings the source's GUID along, so the new one must be set afterwards.
    CopyFrom(source);
    m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
}

void IC_Object::SetName(const std::wstring& name)
{
    m_name = ZrTool::WideToString(name.substr(0, kMaxNameChars).c_str());
}

std::wstring IC_Object::GetName()
{
    return ToWide(m_name);
}

std::wstring IC_Object::GetGuidWStr() const
{
    return ToWide(m_guid);
}
