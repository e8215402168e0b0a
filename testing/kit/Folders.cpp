/*
 * Returns folder paths compiled in as macros, of which only SourceDir can be overridden at run
 * time.
 */
#include "testing/kit/Folders.h"

#include <cstdlib>

namespace testkit {

std::string SourceDir()
{
    const char* v = std::getenv("ORVEL_SOURCE_DIR");
    // A variable set to nothing counts as unset.
    return (v && *v) ? v : ORVEL_KIT_SOURCE_DIR;
}

std::string BinDir() { return ORVEL_KIT_BIN_DIR; }
std::string TestHome() { return ORVEL_KIT_TEST_HOME; }
std::string TestDbIni() { return ORVEL_KIT_TEST_DB_INI; }

}  // namespace testkit
