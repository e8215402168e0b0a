/*
 * Supplies fixed caption tables and builds unit captions from a signal unit. Each table is a
 * function-local static with its own mutex, filled through one shared helper on first use and
 * returned by reference. The unit functions keep no state and only assemble text.
 */
#include "ZrDevicePlus/IC_Tool.h"

#include <mutex>

namespace {

// Fills a shared table when it is empty. The lock makes concurrent first
// calls safe; once filled the table is only read.
template <class Map, class Fill>
Map& Shared(Map& table, std::mutex& lock, Fill fill)
{
    std::lock_guard<std::mutex> guard(lock);
    // The lock covers this test and the filling, not the caller's later use of the returned
    // reference.
    if (table.empty())
        fill(table);
    return table;
}

std::wstring Format(const wchar_t* before, const std::wstring& unit, const wchar_t* after)
{
    return before + unit + after;
}

}  // namespace

// Keys are case-sensitive, as in "As", "Tf" and "SNR". Captions with a fixed unit include it,
// while height, area and the peak values leave theirs to GetUnit.
std::map<std::wstring, std::wstring>& IC_Tool::GetMapColName()
{
    static std::map<std::wstring, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock, [](auto& t) {
        t = {
            {L"name", L"化合物名称"},
            {L"retentiontime", L"保留时间[min]"},
            {L"centent", L"含量[%]"},
            {L"massicmix", L"占比[mg/kg]"},
            {L"dilute", L"稀释因子"},
            {L"cententul", L"浓度"},
            {L"peaktype", L"峰类型"},
            {L"responsevalue", L"响应值"},
            {L"responsebase", L"响应基础"},
            {L"halfwidth", L"半峰宽[min]"},
            {L"height", L"峰高"},
            {L"area", L"峰面积"},
            {L"starttime", L"开始时间[min]"},
            {L"endtime", L"结束时间[min]"},
            {L"startvalue", L"开始峰值"},
            {L"endvalue", L"结束峰值"},
            {L"topvalue", L"峰顶点值"},
            {L"responsefactor", L"响应因子"},
            {L"correctfactor", L"校正因子"},
            {L"istdvol", L"内标量"},
            {L"As", L"不对称因子"},
            {L"Tf", L"拖尾因子"},
            {L"degreeofseq", L"分离度"},
            {L"coleffic", L"理论塔板数"},
            {L"SNR", L"信噪比"},
            {L"mincententul", L"最小检测浓度"},
        };
    });
}

// The numbers run from 0 without a gap, so a position in a choice list equals the key; a new entry
// has to take the next number.
std::map<int, std::wstring>& IC_Tool::GetMapQmt()
{
    static std::map<int, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock, [](auto& t) { t = {{0, L"归一"}, {1, L"外标法"}, {2, L"内标法"}}; });
}

std::map<int, std::wstring>& IC_Tool::GetMapRB()
{
    static std::map<int, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock, [](auto& t) { t = {{0, L"峰面积"}, {1, L"峰高"}}; });
}

std::map<int, std::wstring>& IC_Tool::GetMapCWM()
{
    static std::map<int, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock, [](auto& t) {
        t = {{0, L"无"}, {1, L"1/响应"}, {2, L"1/浓度"}, {3, L"1/响应平方"}, {4, L"1/浓度平方"}};
    });
}

std::map<int, std::wstring>& IC_Tool::GetMapOP()
{
    static std::map<int, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock,
                  [](auto& t) { t = {{0, L"忽略原点"}, {1, L"用原点计算"}, {2, L"曲线通过原点"}}; });
}

std::map<int, std::wstring>& IC_Tool::GetMapCFT()
{
    static std::map<int, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock,
                  [](auto& t) { t = {{0, L"线性"}, {1, L"二次"}, {2, L"三次"}, {3, L"点到点"}}; });
}

std::map<TargetType, std::wstring>& IC_Tool::GetTargetTypes()
{
    static std::map<TargetType, std::wstring> table;
    static std::mutex lock;
    return Shared(table, lock, [](auto& t) {
        t = {{TargetType_Target, L"目标"}, {TargetType_ISTD, L"内标"}, {TargetType_Reference, L"参考"}};
    });
}

std::wstring IC_Tool::GetAreaUnit(const std::wstring& unit)
{
    return Format(L"[(", unit, L")*min]");
}

// For "mV", the key "height" gives "[mV]" and "area" gives "[(mV)*min]". "halfwidth" gives an
// empty text, as its caption already names minutes.
std::wstring IC_Tool::GetUnit(const std::wstring& key, const std::wstring& unit)
{
    if (key == L"height" || key == L"startvalue" || key == L"endvalue" || key == L"topvalue")
        return Format(L"[", unit, L"]");
    if (key == L"area")
        return GetAreaUnit(unit);
    return std::wstring();
}

std::wstring IC_Tool::GetSlopeUnit(const std::wstring& unit)
{
    std::size_t slash = unit.find(L'/');
    if (slash == std::wstring::npos)
        return Format(L"[", unit, L"/min]");
    // The first part keeps the slash and the rest joins the minutes in the denominator. For
    // "μS/cm" the slash is at position 2, so "μS/" and "cm" become "[μS/(cm*min)]".
    return L"[" + unit.substr(0, slash + 1) + L"(" + unit.substr(slash + 1) + L"*min)]";
}
