#pragma once
// The test program's own application folder: a TempAppFolder that holds
// links to the run-time libraries of the build (libpcomm.so, libWedgeTap.so).
#include "testing/kit/TempAppFolder.h"

#include <gtest/gtest.h>

// Made when the tests start, after every static initializer (one of them
// points ORVEL_APP_DIR at the shared test home), and lives until the
// program ends.
inline TempAppFolder& TestAppFolder()
{
    static TempAppFolder folder;
    static const bool linked = (folder.LinkRuntimeLibraries(), true);
    (void)linked;
    return folder;
}

// Makes the folder before the first test runs, so that every log line of
// the program goes below it.
class TestAppFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestAppFolder(); }
};

inline bool UseTestAppFolder()
{
    static const bool registered =
        (::testing::AddGlobalTestEnvironment(new TestAppFolderEnvironment), true);
    return registered;
}
