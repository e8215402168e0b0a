#pragma once
// The build's folders as test programs and benchmarks find them. They are
// known to one compiled file only, so no other file's compile flags name a
// path of the checkout, and the compiler cache serves a clone elsewhere too.
#include <string>

namespace testkit {

// The checkout: $ORVEL_SOURCE_DIR when set, else the one built from.
std::string SourceDir();
// The application folder the build puts its programs in.
std::string BinDir();
// The scratch application folder tests run in.
std::string TestHome();
// The test run's database server facts, written by the fixture orvel_db.
std::string TestDbIni();

}  // namespace testkit
