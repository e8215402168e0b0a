#pragma once
// One row of a query result; values are found by column name.
#include "ZrTool/ZrTool/ZrTool.h"

#include <string>
#include <vector>

class ZrQueryResult {
public:
    // Value of the first column of that name (ASCII case ignored); "" when
    // there is none. SQL NULL reads as "".
    std::string GetValue(std::string name) const;
    // atoi of the value: 0 for a missing, NULL, empty or non-numeric value.
    int GetValue_Int(std::string name) const;
    // ZrTool::CStrToDouble of the value (atof plus 1e-7).
    double GetValue_Double(std::string name) const;
    // ZrTool::GetGuid of the value; the null GUID for "".
    GUID GetValue_Guid(std::string name) const;

    std::vector<std::string> names;
    std::vector<std::string> values;
};
