// Compiled into every test program: sets the environment the tests run in,
// so a test program behaves the same under CTest and when started by hand.
// Nothing already set is replaced: a test file may choose its own folder in
// a static initializer of its own, which can run before or after this one.
#include <cstdlib>

#include "testing/kit/Folders.h"

namespace {
struct TestEnv {
    TestEnv()
    {
        setenv("ORVEL_APP_DIR", testkit::TestHome().c_str(), 0);
        setenv("ORVEL_SOURCE_DIR", testkit::SourceDir().c_str(), 0);
        setenv("ORVEL_BIN_DIR", testkit::BinDir().c_str(), 0);
#ifdef ORVEL_TEST_DB
        setenv("ORVEL_TEST_DB_INI", testkit::TestDbIni().c_str(), 0);
#endif
#ifdef ORVEL_TEST_QT
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    }
};
const TestEnv testEnv;
}
