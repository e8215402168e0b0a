/*
 * Looks a column key up in IC_Tool's caption map and converts the hit to QString.
 */
#include "ZrCDS/ProcessView/ZrResultColumnText.h"

#include "ZrDevicePlus/IC_Tool.h"

QString ResultColumnCaption(const std::wstring& key)
{
    auto& names = IC_Tool::GetMapColName();
    auto it = names.find(key);
    return QString::fromStdWString(it == names.end() ? key : it->second);
}
