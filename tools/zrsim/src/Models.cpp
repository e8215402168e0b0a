/*
 * Holds the fixed table of models and finds an entry by name. The initializers are positional, so
 * their order must follow the fields of ModelInfo. The table is static, so a pointer from
 * FindModel stays valid while the program runs.
 */
#include "tools/zrsim/src/Models.h"

namespace zrsim {

namespace {
constexpr DetectorKind kCond = DetectorKind::Conductivity;

// The VQ set: pump, temperature, detector, suppressor.
constexpr ModelInfo Vq(const char* name, int number)
{
    return {name, number, true, true, true, true, false, false, false, false, 0, false, kCond};
}
// Builds an entry with an autosampler as its only unit; ask4 sets ask4States.
constexpr ModelInfo As(const char* name, int number, bool ask4)
{
    return {name, number, false, false, false, false, false, false, true, ask4, 0, false, kCond};
}

// Numbers are not unique: VQ7Plus and VQ7PlusB both report 16, so only the name identifies an
// entry. Models without a detector still carry kCond as a filler, which Module ignores because it
// checks the detector flag first.
const ModelInfo kModels[] = {
    As("ASK1", 1, false),
    As("ASK3", 2, false),
    As("ASK8", 3, false),
    {"EluentExt", 4, false, false, false, false, false, true, false, false, 0, false, kCond},
    Vq("VQ1", 5),
    Vq("VQ2", 6),
    Vq("VQ3", 7),
    Vq("VQ4", 8),
    {"VQ5", 9, true, true, true, true, true, false, false, false, 0, false, kCond},
    As("ASSpark", 10, false),
    {"ZRE5", 11, false, false, true, false, false, false, false, false, 0, false, DetectorKind::Amperometric},
    As("ASK4", 12, true),
    {"ZRE_Vanta", 13, false, false, false, false, false, true, false, false, 0, false, kCond},
    Vq("VQ7", 14),
    Vq("VQ7B", 15),
    {"VQ7Plus", 16, true, true, true, true, false, false, false, false, 6105, true, kCond},
    {"VQ7PlusB", 16, true, true, true, true, false, false, false, false, 6105, true, kCond},
    {"VarazPump", 18, true, false, false, false, false, false, false, false, 0, false, kCond},
    {"VQ5Valve", 19, true, true, true, true, true, false, false, false, 6116, false, kCond},
    {"ZRUV6", 20, false, false, true, false, false, false, false, false, 0, false, DetectorKind::Uv},
    {"ZRP6", 21, true, false, false, false, false, false, false, false, 0, false, kCond},
    {"VQ7Simple", 22, true, true, true, false, false, false, false, false, 0, false, kCond},
    {"VQ7SimpleB", 23, true, true, true, false, false, false, false, false, 0, false, kCond},
};
}

const ModelInfo* FindModel(const std::string& name)
{
    // The comparison is exact and case-sensitive.
    for (const ModelInfo& m : kModels)
        if (name == m.name)
            return &m;
    return nullptr;
}

} // namespace zrsim
