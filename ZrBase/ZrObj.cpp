/*
 * Base behaviour of stored objects: construction draws a new GUID, while CopyFrom overwrites it
 * with the source's, so two objects can share one GUID after a copy.
 */
#include "ZrBase/ZrObj.h"

#include "ZrTool/ZrTool/ZrTool.h"

ZrObj::ZrObj() : m_guid(ZrTool::FormatGuid(ZrTool::NewGuid())) {}

void ZrObj::CopyFrom(ZrObj* other)
{
    if (other == nullptr || other == this)
        return;
    m_guid = other->m_guid;
    m_name = other->m_name;
    m_del = other->m_del;
}

ZrObj* ZrObj::Copy()
{
    return new ZrObj();
}

bool ZrObj::GetDiff(ZrObj*, rapidjson::Value&, rapidjson::MemoryPoolAllocator<>&)
{
    return true;
}

bool ZrObj::IsVisible()
{
    return m_del == 0;
}

void ZrObj::SetDel()
{
    m_del = 1;
}

std::string ZrObj::GetOpContext(int)
{
    return "";
}
