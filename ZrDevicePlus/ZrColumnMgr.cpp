/*
 * Fills the column list on construction and the two compound lists on request, all through the
 * database tool, and frees every record on destruction.
 */
#include "ZrDevicePlus/ZrColumnMgr.h"

#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

ZrColumnMgr& ZrColumnMgr::GetInstance()
{
    // A function-local static is constructed once, even if several threads make the first call
    // together.
    static ZrColumnMgr instance;
    return instance;
}

ZrColumnMgr::ZrColumnMgr()
{
    GetColumns_Sql();
}

ZrColumnMgr::~ZrColumnMgr()
{
    for (ZrColumnInfo* column : m_vecColumn)
        delete column;
    for (tagZrVirtualCompuund* compound : m_vecAnion)
        delete compound;
    for (tagZrVirtualCompuund* compound : m_vecCation)
        delete compound;
}

void ZrColumnMgr::InitVirtualInfo()
{
    if (m_virtualLoaded)
        return;
    m_virtualLoaded = GetCompounds_Sql();
}

bool ZrColumnMgr::GetCompounds_Sql()
{
    return ZrDeviceDBTool::GetInstance().GetCompounds(m_vecAnion, m_vecCation);
}

bool ZrColumnMgr::GetColumns_Sql()
{
    return ZrDeviceDBTool::GetInstance().GetColumns(m_vecColumn);
}
