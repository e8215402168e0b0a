#pragma once
// The bytes of a chromatogram's series as the store keeps them: per value 4
// bytes (int) or 8 (real, unsigned 64-bit), in the machine's order. The
// store's blobs and the files of kept chromatograms both hold them.
#include <cstddef>
#include <vector>

#include "ZrTool/ZrTool/CValueNode.h"

namespace ZrSeriesBytes {

// Bytes per value of the type; 0 for a type a series never holds.
int ValueWidth(int valueType);
// Values [first, first + count) of the node, packed at out; a value of
// another type than the node's is packed as 0.
void Pack(const CValueNode& node, std::size_t first, std::size_t count, char* out);
// count values of the type, decoded from p and appended to out.
void Append(const char* p, int valueType, std::size_t count, std::vector<ZrValueSmart>& out);

}  // namespace ZrSeriesBytes
