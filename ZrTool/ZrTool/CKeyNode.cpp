/*
 * Keeps named, typed values in a doubly linked list. A CValue holds an int, a double or its own
 * heap copy of a text in one union, and the type tag decides which member may be read and whether
 * there is a buffer to free. CKeyNode finds values by walking from the front; adding by name,
 * setting and reading make that search first and check the tag before touching an existing value.
 */
#include "ZrTool/ZrTool/CKeyNode.h"

#include <cstdio>
#include <cstring>

namespace {

// length leaves out the terminator, which is added here. The buffer comes from new[], so
// DeleteValue must use delete[].
char* CopyText(const char* text, size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

CValue::CValue() : m_type(Type_None), m_prev(nullptr), m_next(nullptr)
{
    m_value.d = 0.0;
}

// Starts untyped, because the assignment frees the old value first and would otherwise act on an
// unset type and pointer.
CValue::CValue(const CValue& other) : CValue()
{
    *this = other;
}

// m_prev and m_next are not taken over: a copy belongs to no list, and an element that is assigned
// to keeps its place in its own.
CValue& CValue::operator=(const CValue& other)
{
    // Assigning to itself would free the text before it could be copied.
    if (this == &other)
        return *this;
    DeleteValue();
    m_type = other.m_type;
    m_name = other.m_name;
    if (m_type == Type_String)
        m_value.s = other.m_value.s ? CopyText(other.m_value.s, std::strlen(other.m_value.s)) : nullptr;
    else
        m_value = other.m_value;
    return *this;
}

CValue::~CValue()
{
    DeleteValue();
}

// The name and the list links survive. The old type tag must still be in place when the text is
// tested, as it alone tells that the union holds a pointer.
void CValue::DeleteValue()
{
    if (m_type == Type_String) {
        delete[] m_value.s;
        m_value.s = nullptr;
    }
    m_value.d = 0.0;
    m_type = Type_None;
}

void CValue::SetInt(int value)
{
    DeleteValue();
    m_type = Type_Int;
    m_value.i = value;
}

void CValue::SetDouble(double value)
{
    DeleteValue();
    m_type = Type_Double;
    m_value.d = value;
}

void CValue::SetString(const std::string& value)
{
    DeleteValue();
    m_type = Type_String;
    m_value.s = CopyText(value.data(), value.size());
}

std::string CValue::GetString() const
{
    return m_type == Type_String && m_value.s ? std::string(m_value.s) : std::string();
}

std::string CValue::GetValueStr() const
{
    char text[32];
    switch (m_type) {
    case Type_Int:
        std::snprintf(text, sizeof text, "%d", m_value.i);
        return text;
    case Type_Double: {
        // Large doubles need more room than a fixed buffer holds.
        const int needed = std::snprintf(nullptr, 0, "%.6lf", m_value.d);
        // needed excludes the terminator: 1.5 prints as 1.500000, so needed is 8 and the second
        // call may write 9 characters, the last onto the string's own terminator.
        std::string out(static_cast<size_t>(needed), '\0');
        std::snprintf(out.data(), out.size() + 1, "%.6lf", m_value.d);
        return out;
    }
    case Type_String:
        return GetString();
    default:
        return std::string();
    }
}

bool CValue::operator==(const CValue& other) const
{
    if (m_type != other.m_type || m_name != other.m_name)
        return false;
    switch (m_type) {
    case Type_Int:
        return m_value.i == other.m_value.i;
    case Type_Double:
        return m_value.d == other.m_value.d;
    case Type_String:
        return GetString() == other.GetString();
    default:
        return false;
    }
}

CKeyNode::~CKeyNode()
{
    CValue* v = m_first;
    while (v) {
        CValue* next = v->m_next;
        delete v;
        v = next;
    }
}

CValue* CKeyNode::FindValue(std::string name) const
{
    for (CValue* v = m_first; v; v = v->m_next)
        if (v->m_name == name)
            return v;
    return nullptr;
}

// Overwrites both links, so the value must not be an element of another list. In an empty list it
// becomes first and last at once.
CValue* CKeyNode::Append(CValue* value)
{
    value->m_prev = m_last;
    value->m_next = nullptr;
    if (m_last)
        m_last->m_next = value;
    else
        m_first = value;
    m_last = value;
    return value;
}

// The value must come from new, since the destructor deletes it. With check cleared a second value
// of the same name can enter; FindValue then keeps returning the earlier one.
CValue* CKeyNode::AddValue(CValue* value, bool check)
{
    if (!value)
        return nullptr;
    if (check && FindValue(value->m_name))
        return nullptr;
    return Append(value);
}

// Shared by the integer, char and bool overloads. An existing value is changed in place, so it
// keeps its position and pointers to it stay valid.
CValue* CKeyNode::AddInt(const std::string& name, int value, bool check)
{
    if (CValue* found = FindValue(name)) {
        if (check || found->m_type != CValue::Type_Int)
            return nullptr;
        found->m_value.i = value;
        return found;
    }
    CValue* v = new CValue;
    v->m_name = name;
    v->SetInt(value);
    return Append(v);
}

CValue* CKeyNode::AddValue(std::string name, int value, bool check)
{
    return AddInt(name, value, check);
}

CValue* CKeyNode::AddValue(std::string name, unsigned int value, bool check)
{
    return AddInt(name, static_cast<int>(value), check);
}

CValue* CKeyNode::AddValue(std::string name, unsigned long value, bool check)
{
    return AddInt(name, static_cast<int>(value), check);
}

// Going through signed char gives the same number whether plain char is signed or not: the byte
// 0xFF is stored as -1.
CValue* CKeyNode::AddValue(std::string name, char value, bool check)
{
    return AddInt(name, static_cast<int>(static_cast<signed char>(value)), check);
}

CValue* CKeyNode::AddValue(std::string name, bool value, bool check)
{
    return AddInt(name, value ? 1 : 0, check);
}

CValue* CKeyNode::AddValue(std::string name, double value, bool check)
{
    if (CValue* found = FindValue(name)) {
        if (check || found->m_type != CValue::Type_Double)
            return nullptr;
        found->m_value.d = value;
        return found;
    }
    CValue* v = new CValue;
    v->m_name = name;
    v->SetDouble(value);
    return Append(v);
}

CValue* CKeyNode::AddValue(std::string name, std::string value, bool check)
{
    if (CValue* found = FindValue(name)) {
        if (check || found->m_type != CValue::Type_String)
            return nullptr;
        found->SetString(value);
        return found;
    }
    CValue* v = new CValue;
    v->m_name = name;
    v->SetString(value);
    return Append(v);
}

bool CKeyNode::SetValue(std::string name, const std::string& value)
{
    CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_String)
        return false;
    v->SetString(value);
    return true;
}

bool CKeyNode::SetValue(std::string name, const double& value)
{
    CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Double)
        return false;
    v->m_value.d = value;
    return true;
}

bool CKeyNode::SetValue(std::string name, const unsigned long& value)
{
    CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Int)
        return false;
    v->m_value.i = static_cast<int>(value);
    return true;
}

bool CKeyNode::GetValue(std::string name, std::string& out) const
{
    const CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_String)
        return false;
    out = v->GetString();
    return true;
}

bool CKeyNode::GetValue(std::string name, int& out) const
{
    const CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Int)
        return false;
    out = v->m_value.i;
    return true;
}

// A negative int wraps around: a stored -1 is read as the largest unsigned long.
bool CKeyNode::GetValue(std::string name, unsigned long& out) const
{
    const CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Int)
        return false;
    out = static_cast<unsigned long>(v->m_value.i);
    return true;
}

bool CKeyNode::GetValue(std::string name, double& out) const
{
    const CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Double)
        return false;
    out = v->m_value.d;
    return true;
}

bool CKeyNode::GetValue(std::string name, float& out) const
{
    const CValue* v = FindValue(name);
    if (!v || v->m_type != CValue::Type_Double)
        return false;
    out = static_cast<float>(v->m_value.d);
    return true;
}
