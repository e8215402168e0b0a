/*
 * Converts series values between typed nodes and a packed byte run without header or separators.
 * The bytes do not tell their type or count, so the reader must pass to Append the same type that
 * Pack used. ValueWidth gives the size both sides build on.
 */
#include "ZrCDS/ZrDBTool/ZrSeriesBytes.h"

#include <cstdint>
#include <cstring>

namespace {

// One loop per value type: the type test stays out of the per-point work.
template <typename T>
void AppendValues(const char* p, std::size_t count, std::vector<ZrValueSmart>& out)
{
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i, p += sizeof(T)) {
        T x;
        // Copied instead of read through a cast, since p need not be aligned for T.
        std::memcpy(&x, p, sizeof(T));
        out.emplace_back(x);
    }
}

}  // namespace

namespace ZrSeriesBytes {

int ValueWidth(int valueType)
{
    if (valueType == CValueSmart::Type_Int)
        return 4;
    if (valueType == CValueSmart::Type_Double || valueType == CValueSmart::Type_UInt64)
        return 8;
    return 0;
}

void Pack(const CValueNode& node, std::size_t first, std::size_t count, char* out)
{
    const int width = ValueWidth(node.valueType);
    // Nothing is written for such a type, so out keeps its old bytes.
    if (width == 0)
        return;
    // The caller provides count * width bytes and a range inside values: first 2 and count 3 of an
    // int series pack values 2, 3 and 4 into 12 bytes.
    for (std::size_t i = first; i < first + count; ++i, out += width) {
        const ZrValueSmart& v = node.values[i];
        if (node.valueType == CValueSmart::Type_Int) {
            const int x = v.type == CValueSmart::Type_Int ? v.value.intValue : 0;
            std::memcpy(out, &x, 4);
        } else if (node.valueType == CValueSmart::Type_Double) {
            const double x = v.type == CValueSmart::Type_Double ? v.value.doubleValue : 0.0;
            std::memcpy(out, &x, 8);
        } else {
            const std::uint64_t x = v.type == CValueSmart::Type_UInt64 ? v.value.uint64Value : 0;
            std::memcpy(out, &x, 8);
        }
    }
}

// Types other than int and double are read as 8-byte unsigned values, so check the type with
// ValueWidth first.
void Append(const char* p, int valueType, std::size_t count, std::vector<ZrValueSmart>& out)
{
    if (valueType == CValueSmart::Type_Int)
        AppendValues<int>(p, count, out);
    else if (valueType == CValueSmart::Type_Double)
        AppendValues<double>(p, count, out);
    else
        AppendValues<std::uint64_t>(p, count, out);
}

}  // namespace ZrSeriesBytes
