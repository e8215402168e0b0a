/*
 * Checks the value types that nodes carry: a variant that tags its content with a type and byte
 * size, a subclass with an extra text member, and a node with an equality test. The tests build
 * values, copy, assign or move them, then change one object and read the others to show that no
 * text is shared.
 */
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrValueSmart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(CValueSmart, TypesAndSizes)
{
    struct Case {
        CValueSmart value;
        CValueSmart::Type type;
        int size;
    };
    // String sizes count the terminating zero: "flow" gives 4 + 1 = 5 and the empty string 1, so
    // an empty text still differs from Type_None with size 0.
    const Case cases[] = {
        {CValueSmart(), CValueSmart::Type_None, 0},
        {CValueSmart(7), CValueSmart::Type_Int, 4},
        {CValueSmart(2.5), CValueSmart::Type_Double, 8},
        {CValueSmart(std::string("flow")), CValueSmart::Type_String, 5},
        {CValueSmart(std::string()), CValueSmart::Type_String, 1},
        {CValueSmart(std::uint64_t(1) << 40), CValueSmart::Type_UInt64, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.type, c.type);
        EXPECT_EQ(c.value.size, c.size) << c.type;
    }
    // These indexes follow the order of the table above, so a row inserted before them shifts what
    // they read.
    EXPECT_EQ(cases[1].value.value.intValue, 7);
    EXPECT_EQ(cases[2].value.value.doubleValue, 2.5);
    EXPECT_STREQ(cases[3].value.value.textValue, "flow");
    EXPECT_EQ(cases[5].value.value.uint64Value, std::uint64_t(1) << 40);
}

TEST(CValueSmart, CopiesHoldTheirOwnText)
{
    CValueSmart original(std::string("abc"));
    CValueSmart copy(original);
    CValueSmart assigned;
    assigned = original;
    // Not one shared allocation: changing the original leaves the copies.
    ASSERT_NE(copy.value.textValue, original.value.textValue);
    ASSERT_NE(assigned.value.textValue, original.value.textValue);
    // Writes into the original's buffer; with a shared buffer the copies would read "Xbc".
    original.value.textValue[0] = 'X';
    EXPECT_EQ(copy.GetText(), "abc");
    EXPECT_EQ(assigned.GetText(), "abc");

    // Text replaced by a number and back; self-assignment keeps the text.
    assigned = CValueSmart(3);
    EXPECT_EQ(assigned.type, CValueSmart::Type_Int);
    EXPECT_EQ(assigned.GetText(), "");
    assigned = copy;
    // Still the same object on both sides: an assignment that freed its text before copying would
    // lose "abc" here.
    assigned = *&assigned;
    EXPECT_EQ(assigned.GetText(), "abc");

    CValueSmart moved(std::move(copy));
    EXPECT_EQ(moved.GetText(), "abc");
    // A move resets its source to Type_None, so the text has one owner afterwards.
    EXPECT_EQ(copy.type, CValueSmart::Type_None);
}

TEST(ZrValueSmart, KeepsItsOwnTextBesideTheVariant)
{
    ZrValueSmart v(std::string("12.5"));
    EXPECT_EQ(v.type, CValueSmart::Type_String);
    EXPECT_EQ(v.GetText(), "12.5");
    // The constructor fills only the variant; text stays empty until assigned, which is why the
    // two can differ below.
    EXPECT_TRUE(v.text.empty());
    v.text = "flow";

    std::vector<ZrValueSmart> values;
    for (int i = 0; i < 100; ++i) // reallocations copy or move every element
        values.push_back(v);
    values.push_back(ZrValueSmart(4.5));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(values[i].GetText(), "12.5");
        EXPECT_EQ(values[i].text, "flow");
    }
    EXPECT_EQ(values.back().value.doubleValue, 4.5);

    ZrValueSmart moved = std::move(values.front());
    EXPECT_EQ(moved.text, "flow");
    EXPECT_EQ(moved.GetText(), "12.5");
}

TEST(CValueNode, EqualTypeComparesKindNameTextAndValueType)
{
    CValueNode a;
    a.kind = 18;
    a.name = "Detector";
    a.text = "detector";
    a.guid = "A";
    a.valueType = CValueSmart::Type_Double;
    a.number = 1;
    a.values.push_back(ZrValueSmart(1.0));

    // Differs from a in guid, number and values, none of which takes part in the comparison.
    CValueNode b = a;
    b.guid = "B";
    b.number = 2;
    b.values.clear();
    EXPECT_TRUE(a.IsEqualType(&b));

    CValueNode c = a;
    c.text = "other";
    EXPECT_FALSE(a.IsEqualType(&c));
    // Starting again from a leaves a single field different, so each refusal has one cause.
    c = a;
    c.valueType = CValueSmart::Type_Int;
    EXPECT_FALSE(a.IsEqualType(&c));
    c = a;
    c.kind = 17;
    EXPECT_FALSE(a.IsEqualType(&c));
    EXPECT_FALSE(a.IsEqualType(nullptr));
    EXPECT_EQ(b.values.size(), 0u);
    // Copied from a after b.values was cleared: the one value left shows that b had its own list.
    EXPECT_EQ(c.values.size(), 1u);
}

} // namespace
