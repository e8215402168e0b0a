/*
 * Finds a row's value by column name; the typed getters convert what GetValue returns, so a
 * missing column converts like an empty string.
 */
#include "ZrDBTool/db/ZrQueryResult.h"

#include <cstdlib>
#include <strings.h>

std::string ZrQueryResult::GetValue(std::string name) const
{
    size_t n = names.size() < values.size() ? names.size() : values.size();
    for (size_t i = 0; i < n; ++i) {
        // Comparing sizes first matters because strcasecmp stops at a zero byte.
        if (names[i].size() == name.size() && strcasecmp(names[i].c_str(), name.c_str()) == 0)
            return values[i];
    }
    return std::string();
}

int ZrQueryResult::GetValue_Int(std::string name) const
{
    return std::atoi(GetValue(std::move(name)).c_str());
}

double ZrQueryResult::GetValue_Double(std::string name) const
{
    return ZrTool::CStrToDouble(GetValue(std::move(name)).c_str());
}

GUID ZrQueryResult::GetValue_Guid(std::string name) const
{
    return ZrTool::GetGuid(GetValue(std::move(name)));
}
