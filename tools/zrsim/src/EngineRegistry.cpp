/*
 * The function-local static list exists before its first use, so registrars in other files can add
 * makers during static initialization.
 */
#include "tools/zrsim/src/EngineRegistry.h"

namespace zrsim {

std::vector<EngineMaker>& ExtraEngineMakers()
{
    static std::vector<EngineMaker> makers;
    return makers;
}

} // namespace zrsim
