// The eluent generator's gradient block: selected rows of rows 0 to 9,
// time and concentration × 10, unused pairs 0.
#include "ZrDeviceFamily/ZrFamilyUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Fills a gradient table and compares the whole register block made from it. Word 0 is the number
// of selected rows, followed by a time and concentration pair for each, packed without gaps: rows
// 0 and 2 give 2, 0, 50, 100, 300. Row 1 is not selected and leaves no hole, and row 11 is
// selected but not counted.
TEST(ZrFamilyMethod_Eluent, GradientBlockHoldsTheSelectedRowsOfTheFirstTen)
{
    ZrFamilyMethod_Eluent method;
    // Twelve rows, so that row 11 exists in the table but lies past the ten the block can hold.
    method.SetGradSize(12);
    GradParam& grad = method.GetGrad();
    grad.SetRow(0, 0.0, 5.0);
    grad.SetSelected(0, true);
    grad.SetRow(1, 2.5, 12.35);
    grad.SetSelected(1, false);
    grad.SetRow(2, 10.0, 30.0);
    grad.SetSelected(2, true);
    grad.SetRow(11, 40.0, 50.0);  // beyond the block
    grad.SetSelected(11, true);
    // 1 count and 10 pairs make 21 words. The 0xFFFF filling reveals a word that was not written,
    // since unused ones must be set to 0.
    std::vector<unsigned short> block(21, 0xFFFF);
    method.GetGradParamDataBuff(block.data());
    std::vector<unsigned short> expected(21, 0);
    expected[0] = 2;
    expected[1] = 0;
    expected[2] = 50;
    expected[3] = 100;
    expected[4] = 300;
    EXPECT_EQ(block, expected);
}

TEST(ZrFamilyMethod_Eluent, ARowNoRegisterCanHoldLeavesTheBlockEmptyAndRefused)
{
    struct Case {
        double time;
        double conc;
        const char* error;  // null: the block is filled
    };
    // The limit is a 16-bit register holding tenths: 6553.5 becomes 65535, while 6554 would need
    // 65540. The messages count rows from 1, so row index 1 is named as 梯度2.
    const Case cases[] = {
        {7000, 10, "梯度2 时间 7000 不在 0-6553.5 内"},
        {10, -1, "梯度2 浓度 -1 不在 0-6553.5 内"},
        {10, 6554, "梯度2 浓度 6554 不在 0-6553.5 内"},
        {200, 120, nullptr},
    };
    for (const Case& c : cases) {
        ZrFamilyMethod_Eluent method;
        method.SetGradSize(2);
        method.GetGrad().SetRow(0, 0.0, 5.0);
        method.GetGrad().SetSelected(0, true);
        method.GetGrad().SetRow(1, c.time, c.conc);
        method.GetGrad().SetSelected(1, true);
        std::vector<unsigned short> block(21, 0xFFFF);
        std::string error;
        // A refusal must still clear the block. Row 0 is valid in each case, yet none of it may
        // remain when row 1 is refused.
        EXPECT_EQ(method.GetGradBlock(block.data(), error), c.error == nullptr) << c.time << " " << c.conc;
        std::vector<unsigned short> expected(21, 0);
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            // Both rows are selected: the count 2, then 0 and 50 for row 0, then 200 and 120 times
            // 10. The resize adds the zeros of the unused pairs.
            expected = {2, 0, 50, 2000, 1200};
            expected.resize(21, 0);
        }
        EXPECT_EQ(block, expected);
        // GetGradParamDataBuff fills the same block.
        std::fill(block.begin(), block.end(), 0xFFFF);
        method.GetGradParamDataBuff(block.data());
        EXPECT_EQ(block, expected);
    }
}
