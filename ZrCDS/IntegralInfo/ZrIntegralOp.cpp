/*
 * Carries out and reverses edits to an integration method's event table. Do and UnDo work on the
 * IntegralInfo they are given and ignore a null one. A plain operation puts itself into the
 * method's list or takes itself out, a minimum value writes its new or its earlier number, and a
 * deletion removes a group of operations and later puts it back in order.
 */
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"

#include <algorithm>
#include <utility>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrTool/ZrTool/ZrTool.h"

ZrIntegralOp::ZrIntegralOp(ChromOpType type) : m_type(type)
{
    m_name = GetTypeName(type);
}

ZrIntegralOp::ZrIntegralOp(double value, ChromOpType type) : ZrIntegralOp(type)
{
    m_value = value;
}

// The base is default-constructed, not copied, so the name and object type are assigned by hand. A
// base field that copies should carry must be added here too.
ZrIntegralOp::ZrIntegralOp(const ZrIntegralOp& other)
    : IC_Object(), SortIndex(other.SortIndex), m_type(other.m_type), m_pointA(other.m_pointA),
      m_pointB(other.m_pointB), m_value(other.m_value)
{
    m_name = other.m_name;
    m_objType = other.m_objType;
}

std::string ZrIntegralOp::GetTypeName(ChromOpType type)
{
    static const std::pair<int, const char*> kNames[] = {
        {1, "删除峰"}, {2, "峰谷分离"}, {3, "垂直分离"}, {4, "水平向前"}, {5, "水平向后"},
        {6, "前切线"}, {7, "后切线"}, {8, "转换负峰"}, {9, "剪切负峰"}, {10, "舍弃负峰"},
        {11, "峰起点"}, {12, "峰终点"}, {13, "分界点"}, {14, "添加正峰"}, {15, "添加负峰"},
        {16, "强制峰命名"}, {17, "溶剂峰"}, {98, "滤波"}, {99, "积分区间"}, {100, "检测负峰"},
        {101, "最小峰高"}, {102, "最小峰面积"}, {103, "最小峰宽"}, {104, "最小斜率"},
        {105, "信号翻转"}, {999, "删除操作"},
    };
    for (const auto& [value, name] : kNames)
        if (value == type)
            return name;
    return std::string();
}

bool ZrIntegralOp::IsFilter()
{
    return m_type == ChromOp_Filter;
}

bool ZrIntegralOp::IsReverse()
{
    return m_type == ChromOp_Reverse;
}

void ZrIntegralOp::Do(IntegralInfo* method)
{
    if (method != nullptr)
        method->AppendOp(this);
}

void ZrIntegralOp::UnDo(IntegralInfo* method)
{
    if (method != nullptr)
        method->EraseOp(method->ChromGuid, this);
}

// Until a caller stores the replaced number in m_previous, UnDo passes DoMin the same value as Do.
ZrIntegralOp_Min::ZrIntegralOp_Min(double value, ChromOpType type)
    : ZrIntegralOp(value, type), m_previous(value)
{
}

void ZrIntegralOp_Min::Do(IntegralInfo* method)
{
    if (method != nullptr)
        method->DoMin(m_type, m_value);
}

void ZrIntegralOp_Min::UnDo(IntegralInfo* method)
{
    if (method != nullptr)
        method->DoMin(m_type, m_previous);
}

ZrIntegralOp_DeleteOp::ZrIntegralOp_DeleteOp(const std::vector<ZrIntegralOp*>& deleted)
    : ZrIntegralOp(ChromOp_DeleteOp), m_deleted(deleted)
{
}

// One filter among the deleted operations is enough; an empty list gives false.
bool ZrIntegralOp_DeleteOp::IsFilter()
{
    return std::any_of(m_deleted.begin(), m_deleted.end(),
                       [](ZrIntegralOp* op) { return op->IsFilter(); });
}

bool ZrIntegralOp_DeleteOp::IsReverse()
{
    return std::any_of(m_deleted.begin(), m_deleted.end(),
                       [](ZrIntegralOp* op) { return op->IsReverse(); });
}

void ZrIntegralOp_DeleteOp::Do(IntegralInfo* method)
{
    if (method != nullptr)
        method->RemoveOps(m_deleted);
}

void ZrIntegralOp_DeleteOp::UnDo(IntegralInfo* method)
{
    if (method == nullptr)
        return;
    for (ZrIntegralOp* op : m_deleted) {
        op->m_id = -1;
        method->AppendOp(op);
    }
    auto& ops = method->GetOps();
    // Puts re-added operations back by SortIndex: 0, 2, 1 becomes 0, 1, 2, and equal indexes keep
    // their relative order.
    std::stable_sort(ops.begin(), ops.end(),
                     [](ZrIntegralOp* a, ZrIntegralOp* b) { return a->SortIndex < b->SortIndex; });
}
