/*
 * Manages the memory behind the variant: the type tag decides whether the union holds a heap text
 * owned by this object or a plain number. Assignment first frees the old content through Release,
 * then copies or takes over the other value, while the constructors fill a fresh object. Tag, size
 * and union must change together, because Release decides by the tag alone whether to free.
 */
#include "ZrTool/ZrTool/ZrValueSmart.h"

#include <cstring>

CValueSmart::CValueSmart(const std::string& v)
    : type(Type_String), size(static_cast<int>(v.size()) + 1)
{
    value.textValue = new char[v.size() + 1]();
    // The zero-filled extra element ends the text, so "abc" takes 4 bytes.
    std::memcpy(value.textValue, v.data(), v.size());
}

CValueSmart::CValueSmart(const CValueSmart& other) : CValueSmart()
{
    CopyFrom(other);
}

CValueSmart::CValueSmart(CValueSmart&& other) noexcept
    : type(other.type), size(other.size), value(other.value)
{
    // Without this reset both destructors would delete the same text.
    other.type = Type_None;
    other.size = 0;
    other.value.uint64Value = 0;
}

CValueSmart& CValueSmart::operator=(const CValueSmart& other)
{
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

CValueSmart& CValueSmart::operator=(CValueSmart&& other) noexcept
{
    if (this != &other) {
        Release();
        type = other.type;
        size = other.size;
        value = other.value;
        other.type = Type_None;
        other.size = 0;
        other.value.uint64Value = 0;
    }
    return *this;
}

CValueSmart::~CValueSmart()
{
    Release();
}

std::string CValueSmart::GetText() const
{
    return type == Type_String && value.textValue ? std::string(value.textValue) : std::string();
}

void CValueSmart::Release()
{
    if (type == Type_String)
        delete[] value.textValue;
    type = Type_None;
    size = 0;
    value.uint64Value = 0;
}

// Overwrites the union without freeing it, so the object must own no text when this is called.
void CValueSmart::CopyFrom(const CValueSmart& other)
{
    type = other.type;
    size = other.size;
    if (type == Type_String && other.value.textValue) {
        const size_t length = std::strlen(other.value.textValue);
        value.textValue = new char[length + 1];
        std::memcpy(value.textValue, other.value.textValue, length + 1);
    } else {
        value = other.value;
    }
}
