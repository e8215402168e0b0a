/*
 * Builds and copies trees of device objects in which a parent owns its children through raw
 * pointers. Copying is deep: the copy constructor, assignment and CopyFrom call Copy on each
 * child, which runs the copy constructor again one level down. Each then points the new child's
 * m_parent at its new owner. Destroying a node deletes its children.
 */
#include "ZrBase/ZrDeviceObj.h"

ZrDeviceObj::ZrDeviceObj(const ZrDeviceObj& other)
    : ZrObj(other),
      m_type(other.m_type),
      m_machineType(other.m_machineType),
      m_readerName(other.m_readerName),
      m_text2(other.m_text2),
      m_parent(other.m_parent)
{
    // Null entries stay as null, so a child keeps its index in the copy.
    CopyChildsOf(other);
}

ZrDeviceObj& ZrDeviceObj::operator=(const ZrDeviceObj& other)
{
    if (this == &other)
        return *this;
    ZrObj::operator=(other);
    m_type = other.m_type;
    m_machineType = other.m_machineType;
    m_readerName = other.m_readerName;
    m_text2 = other.m_text2;
    m_parent = other.m_parent;
    // Copy first: other may be one of our own descendants.
    std::vector<ZrDeviceObj*> copies;
    for (ZrDeviceObj* child : other.m_childs) {
        ZrDeviceObj* copy = child ? child->Copy() : nullptr;
        if (copy)
            copy->m_parent = this;
        copies.push_back(copy);
    }
    // Nothing may read other after this, since it may be deleted here along with the old children.
    DeleteChilds();
    m_childs = std::move(copies);
    return *this;
}

ZrDeviceObj::~ZrDeviceObj()
{
    DeleteChilds();
}

void ZrDeviceObj::DeleteChilds()
{
    std::vector<ZrDeviceObj*> childs;
    // Emptying m_childs first means no list still holds the pointers while the children's
    // destructors run.
    childs.swap(m_childs);
    for (ZrDeviceObj* child : childs)
        delete child;
}

void ZrDeviceObj::CopyChildsOf(const ZrDeviceObj& other)
{
    for (ZrDeviceObj* child : other.m_childs) {
        ZrDeviceObj* copy = child ? child->Copy() : nullptr;
        if (copy)
            copy->m_parent = this;
        m_childs.push_back(copy);
    }
}

// The result still carries the original's m_parent but is not in that parent's list; the caller
// owns it and sets the parent.
ZrDeviceObj* ZrDeviceObj::Copy()
{
    return new ZrDeviceObj(*this);
}

void ZrDeviceObj::CopyFrom(ZrDeviceObj* other)
{
    if (other == nullptr || other == this)
        return;
    m_name = other->m_name;
    m_guid = other->m_guid;
    m_type = other->m_type;
    m_machineType = other->m_machineType;
    m_readerName = other->m_readerName;
    // Copies are made before any is appended, in case other is a descendant.
    // A copy would otherwise keep pointing at the parent of its original.
    std::vector<ZrDeviceObj*> copies;
    for (ZrDeviceObj* child : other->m_childs) {
        ZrDeviceObj* copy = child ? child->Copy() : nullptr;
        if (copy)
            copy->m_parent = this;
        copies.push_back(copy);
    }
    // Existing children stay: 2 here and 3 in other give 5, and a repeated call appends another 3.
    // This object's own m_parent is unchanged.
    m_childs.insert(m_childs.end(), copies.begin(), copies.end());
}

double ZrDeviceObj::GetSetData()
{
    return 0.0;
}

// Takes ownership, so child must come from new and be in no other list, or it would be deleted
// twice.
void ZrDeviceObj::AddChild(ZrDeviceObj* child)
{
    if (child == nullptr)
        return;
    m_childs.push_back(child);
    child->m_parent = this;
}

// Searches direct children only and returns the first match, still owned by this object, or null.
ZrDeviceObj* ZrDeviceObj::GetChildByType(ZrDeviceType type)
{
    for (ZrDeviceObj* child : m_childs)
        if (child && child->m_type == type)
            return child;
    return nullptr;
}
