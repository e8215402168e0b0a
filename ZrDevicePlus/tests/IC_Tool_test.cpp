// The quantitation vocabulary: the tables in key order, the unit captions
// and the texts of a compound's settings.
#include "ZrDevicePlus/IC_Tool.h"
#include "ZrDevicePlus/QuantitativeInfo.h"

#include <gtest/gtest.h>

#include <vector>

TEST(IC_Tool, NumberedTablesHoldTheSharedTexts)
{
    using Table = std::map<int, std::wstring>;
    // Whole maps are compared, so an added entry fails the test just as a changed text does. The
    // numbers are the values that QuantitativeInfo keeps in its fields and turns into these texts.
    EXPECT_EQ(IC_Tool::GetMapQmt(), (Table{{0, L"归一"}, {1, L"外标法"}, {2, L"内标法"}}));
    EXPECT_EQ(IC_Tool::GetMapRB(), (Table{{0, L"峰面积"}, {1, L"峰高"}}));
    EXPECT_EQ(IC_Tool::GetMapCWM(),
              (Table{{0, L"无"}, {1, L"1/响应"}, {2, L"1/浓度"}, {3, L"1/响应平方"}, {4, L"1/浓度平方"}}));
    EXPECT_EQ(IC_Tool::GetMapOP(), (Table{{0, L"忽略原点"}, {1, L"用原点计算"}, {2, L"曲线通过原点"}}));
    EXPECT_EQ(IC_Tool::GetMapCFT(), (Table{{0, L"线性"}, {1, L"二次"}, {2, L"三次"}, {3, L"点到点"}}));
    auto& targets = IC_Tool::GetTargetTypes();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets.at(TargetType_Target), L"目标");
    EXPECT_EQ(targets.at(TargetType_ISTD), L"内标");
    EXPECT_EQ(targets.at(TargetType_Reference), L"参考");
}

TEST(IC_Tool, ColumnCaptionsWalkCapitalKeysFirst)
{
    auto& captions = IC_Tool::GetMapColName();
    ASSERT_EQ(captions.size(), 26u);
    std::vector<std::wstring> first;
    // The loop has no end check of its own and relies on the size of 26 asserted above.
    for (auto it = captions.begin(); first.size() < 4; ++it)
        first.push_back(it->first);
    // The map sorts by character code, where capitals come before small letters: A (65), S (83), T
    // (84), then a (97).
    EXPECT_EQ(first, (std::vector<std::wstring>{L"As", L"SNR", L"Tf", L"area"}));
    EXPECT_EQ(captions.at(L"retentiontime"), L"保留时间[min]");
    EXPECT_EQ(captions.at(L"centent"), L"含量[%]");
    EXPECT_EQ(captions.at(L"mincententul"), L"最小检测浓度");
}

TEST(IC_Tool, AnEmptiedTableIsFilledAgain)
{
    // The getter hands out the shared table itself, not a copy, so clear() empties it for all
    // callers. The next call has to refill it, which also leaves it complete for the tests that
    // follow.
    IC_Tool::GetMapRB().clear();
    EXPECT_EQ(IC_Tool::GetMapRB().size(), 2u);
}

TEST(IC_Tool, UnitCaptionsByKey)
{
    // An area is signal times minutes, so its caption wraps the unit and appends min. Heights and
    // signal values carry the plain unit, while a name or a time gets no unit here.
    struct Case { const wchar_t* key; const wchar_t* unit; const wchar_t* caption; };
    static const Case kCases[] = {
        {L"name", L"mV", L""},
        {L"area", L"mV", L"[(mV)*min]"},
        {L"topvalue", L"μS/cm", L"[μS/cm]"},
        {L"height", L"mV", L"[mV]"},
        {L"startvalue", L"mV", L"[mV]"},
        {L"endvalue", L"mV", L"[mV]"},
        {L"retentiontime", L"mV", L""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IC_Tool::GetUnit(c.key, c.unit), c.caption) << c.key;
}

TEST(IC_Tool, SlopeUnitSplitsAtTheFirstSlash)
{
    // With a slash, minutes join the denominator in brackets: a/b/c splits into a and b/c and
    // gives a/(b/c*min). Without one, /min is simply appended, so an empty unit still yields
    // [/min].
    struct Case { const wchar_t* unit; const wchar_t* caption; };
    static const Case kCases[] = {
        {L"mV", L"[mV/min]"},
        {L"μS/cm", L"[μS/(cm*min)]"},
        {L"a/b/c", L"[a/(b/c*min)]"},
        {L"", L"[/min]"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IC_Tool::GetSlopeUnit(c.unit), c.caption);
}

TEST(QuantitativeInfo, FreshRecordHoldsTheDefaults)
{
    QuantitativeInfo info;
    EXPECT_EQ(info.GetMethodStr(), "外标法");
    EXPECT_EQ(info.GetResponseStr(), "峰面积");
    EXPECT_EQ(info.CarlibrateCount, 5);
    EXPECT_EQ(info.GetFitStr(), "线性");
    EXPECT_EQ(info.GetOriginStr(), "忽略原点");
    EXPECT_EQ(info.GetWeightStr(), "无");
    EXPECT_FALSE(info.BEraseEmpty);
    EXPECT_EQ(info.GetUnit(), "mg/L");
    EXPECT_EQ(info.QualitativeType, 0);
    EXPECT_DOUBLE_EQ(info.WindowValue, 5.0);
    EXPECT_DOUBLE_EQ(info.BandValue, 0.01);
}

TEST(QuantitativeInfo, UnknownNumberGivesAnEmptyTextAndLeavesTheTable)
{
    QuantitativeInfo info;
    // 3 lies one past the last key of its table and -1 below the first key of the other. A lookup
    // through the map's operator[] would insert the missing key, which the size checks below would
    // catch.
    info.QuantifyType = 3;
    info.WeightMethod = -1;
    EXPECT_EQ(info.GetMethodStr(), "");
    EXPECT_EQ(info.GetWeightStr(), "");
    EXPECT_EQ(IC_Tool::GetMapQmt().size(), 3u);
    EXPECT_EQ(IC_Tool::GetMapCWM().size(), 5u);
}

TEST(QuantitativeInfo, SetValueCopiesEveryField)
{
    QuantitativeInfo source;
    // Each value differs from the default checked in FreshRecordHoldsTheDefaults, so a field that
    // SetValue skipped would show up as its default.
    source.QuantifyType = 2;
    source.ResponseBase = 1;
    source.CarlibrateCount = 7;
    source.CurveFitType = 3;
    source.Origin = 2;
    source.WeightMethod = 4;
    source.BEraseEmpty = true;
    source.Unit = L"μg/L";
    source.QualitativeType = 1;
    source.WindowValue = 2.5;
    source.BandValue = 0.2;
    QuantitativeInfo copy;
    copy.SetValue(source);
    EXPECT_EQ(copy.GetMethodStr(), "内标法");
    EXPECT_EQ(copy.GetResponseStr(), "峰高");
    EXPECT_EQ(copy.CarlibrateCount, 7);
    EXPECT_EQ(copy.GetFitStr(), "点到点");
    EXPECT_EQ(copy.GetOriginStr(), "曲线通过原点");
    EXPECT_EQ(copy.GetWeightStr(), "1/浓度平方");
    EXPECT_TRUE(copy.BEraseEmpty);
    EXPECT_EQ(copy.GetUnit(), "μg/L");
    EXPECT_EQ(copy.QualitativeType, 1);
    EXPECT_DOUBLE_EQ(copy.WindowValue, 2.5);
    EXPECT_DOUBLE_EQ(copy.BandValue, 0.2);
}
