// The eluent generator's gradient block: selected rows of rows 0 to 9,
// time and concentration × 10, unused pairs 0.
#include "ZrDeviceFamily/ZrFamilyUnits.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZrFamilyMethod_Eluent, GradientBlockHoldsTheSelectedRowsOfTheFirstTen)
{
    ZrFamilyMethod_Eluent method;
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
