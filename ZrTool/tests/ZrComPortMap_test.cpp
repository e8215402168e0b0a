/*
 * Checks how serial device paths and COM port numbers convert into each other at the edges of int,
 * first by the plain ttyS rule and then with keys from a comports.ini written by the test. Both
 * tests set up a scratch folder before the first lookup.
 */
#include "ZrTool/platform/ZrComPortMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "testing/kit/AppDirScope.h"
#include "testing/kit/ScratchDir.h"

namespace {

TEST(ZrComPortMapNumbers, NumbersThatDoNotFitAnIntStandForNoPort)
{
    ScratchDir dir;
    AppDirScope scope(dir.Path());
    struct Case {
        const char* device;
        int port;
    };
    // Ports count from 1 and ttyS devices from 0, so ttyS2147483646 is the last one with a port.
    // Leading zeros are read as decimal: 007 is 7, port 8. A sign or blank before the digits gives
    // -1.
    const Case cases[] = {
        {"/dev/ttyS2147483646", INT_MAX},
        {"/dev/ttyS2147483647", -1},  // port 2147483648
        {"/dev/ttyS4294967296", -1},
        {"/dev/ttyS99999999999999999999", -1},
        {"/dev/ttyS007", 8},
        {"/dev/ttyS-1", -1},
        {"/dev/ttyS+1", -1},
        {"/dev/ttyS 1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrComPortNumber(c.device), c.port) << c.device;
    EXPECT_EQ(ZrComPortPath(INT_MAX), "/dev/ttyS2147483646");
    EXPECT_EQ(ZrComPortPath(INT_MIN), "");
}

TEST(ZrComPortMapNumbers, KeysWhoseNumberDoesNotFitMapNoPort)
{
    ScratchDir dir;
    AppDirScope scope(dir.Path());
    // 4294967297 is 1 once cut to 32 bits, 2147483648 is INT_MIN.
    std::ofstream(dir.Path() + "/comports.ini")
        << "[COM]\nCOM4294967297=/dev/ttyUSB7\nCOM2147483648=/dev/ttyUSB8\nCOM2147483647=/dev/ttyUSB9\n";
    EXPECT_EQ(ZrComPortNumber("/dev/ttyUSB7"), -1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyUSB8"), -1);
    EXPECT_EQ(ZrComPortNumber("/dev/ttyUSB9"), INT_MAX);
    // The key that does not fit maps nothing away from port 1.
    EXPECT_EQ(ZrComPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(ZrComPortNumber("/dev/ttyS0"), 1);
}

} // namespace
