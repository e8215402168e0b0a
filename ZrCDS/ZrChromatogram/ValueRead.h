#pragma once
// The numeric value of a stored raw value, whatever its type.
#include <cstdint>

#include "ZrTool/ZrTool/ZrValueSmart.h"

inline double ValueAsDouble(const CValueSmart& v)
{
    switch (v.type) {
    case CValueSmart::Type_Int: return v.value.intValue;
    case CValueSmart::Type_Double: return v.value.doubleValue;
    case CValueSmart::Type_UInt64: return static_cast<double>(v.value.uint64Value);
    default: return 0.0;
    }
}
