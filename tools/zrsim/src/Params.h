#pragma once
// The numeric settings of one unit in a scenario ("pump": {"tau_s": 2}).
#include <map>
#include <string>

namespace zrsim {

using Params = std::map<std::string, double>;

inline double Param(const Params& p, const char* key, double fallback)
{
    const auto it = p.find(key);
    return it == p.end() ? fallback : it->second;
}

} // namespace zrsim
