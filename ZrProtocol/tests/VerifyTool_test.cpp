// The library keeps its frame check to itself, so this program compiles
// its own copy of it.
#include "ZrProtocol/VerifyTool.h"

#include <gtest/gtest.h>

#include <climits>

#include "testing/kit/ByteText.h"

namespace {

TEST(ProtocolVerifyTool, CrcRefusesNegativeAndOversizedLengths)
{
    VerifyTool tool;
    Bytes frame = BytesOf("01 03 00 00 00 01");
    EXPECT_EQ(tool.GetCrc(frame.data(), 6), 0x840A);
    EXPECT_EQ(tool.GetCrc(nullptr, 0), 0xFFFF);

    Bytes big(VerifyTool::kMaxCrcLength + 7, 0);
    std::copy(frame.begin(), frame.end(), big.begin());
    EXPECT_NE(tool.GetCrc(big.data(), VerifyTool::kMaxCrcLength), -1);
    // 65,542 bytes were once taken as 6; -1 once read 65,535 bytes past
    // the six-byte frame.
    for (int length : {-1, -65530, INT_MIN, 65536, 65536 + 6})
        EXPECT_EQ(tool.GetCrc(length < 0 ? frame.data() : big.data(), length), -1) << length;
}

} // namespace
