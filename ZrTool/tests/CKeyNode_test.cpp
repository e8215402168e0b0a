/*
 * Drives a list of named, typed values through its public calls: CKeyNode chains CValue objects in
 * the order they were added, finds them by exact name and reads or writes them by type. The tests
 * pair each refusal, shown by a null pointer or false, with a look at what stayed in the list or
 * in the caller's variable. The CValue tests then check text forms, equality and copying on values
 * inside and outside a node. Each test builds its own objects, so the tests can run in any order.
 */
#include "ZrTool/ZrTool/CKeyNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows the links from the first value until null, so one comparison checks the order, the count
// and any duplicates together.
std::vector<std::string> Names(const CKeyNode& node)
{
    std::vector<std::string> names;
    for (CValue* v = node.GetFirst(); v; v = v->GetNext())
        names.push_back(v->GetName());
    return names;
}

TEST(CKeyNode, CheckAddsOnlyNewNamesClearedCheckOverwritesSameType)
{
    CKeyNode node;
    CValue* flow = node.AddValue("Flow", 1, true);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(node.AddValue("Flow", 2, true), nullptr);
    int i = 0;
    ASSERT_TRUE(node.GetValue("Flow", i));
    EXPECT_EQ(i, 1);
    // With the check off and the type equal, the stored value is changed in place: the old pointer
    // comes back and 1 becomes 2.
    EXPECT_EQ(node.AddValue("Flow", 2, false), flow);
    ASSERT_TRUE(node.GetValue("Flow", i));
    EXPECT_EQ(i, 2);

    // Another type never overwrites, whatever the check.
    EXPECT_EQ(node.AddValue("Flow", 1.5, true), nullptr);
    EXPECT_EQ(node.AddValue("Flow", 1.5, false), nullptr);
    // -1 is a marker: a refused read that still wrote to its output would replace it.
    double d = -1;
    EXPECT_FALSE(node.GetValue("Flow", d));
    EXPECT_EQ(d, -1);
    EXPECT_EQ(Names(node), (std::vector<std::string>{"Flow"}));

    ASSERT_NE(node.AddValue("Name", std::string("a"), false), nullptr);
    EXPECT_NE(node.AddValue("Name", std::string("bb"), false), nullptr);
    std::string text;
    ASSERT_TRUE(node.GetValue("Name", text));
    EXPECT_EQ(text, "bb");

    // A text literal stays a text.
    CValue* literal = node.AddValue("Unit", "mL/min", true);
    ASSERT_NE(literal, nullptr);
    // A character pointer converts to bool more readily than to std::string in overload
    // resolution, so the literal could otherwise be stored as an int.
    EXPECT_EQ(literal->GetType(), CValue::Type_String);
    EXPECT_EQ(literal->GetValueStr(), "mL/min");
}

TEST(CKeyNode, IntegerKindsAreStoredAsInt)
{
    CKeyNode node;
    node.AddValue("i", -7, true);
    node.AddValue("u", 7u, true);
    node.AddValue("ul", 8ul, true);
    node.AddValue("c", static_cast<char>(-3), true);
    node.AddValue("t", true, true);
    node.AddValue("f", false, true);
    struct Case {
        const char* name;
        int value;
    };
    const Case cases[] = {{"i", -7}, {"u", 7}, {"ul", 8}, {"c", -3}, {"t", 1}, {"f", 0}};
    for (const Case& c : cases) {
        CValue* v = node.FindValue(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->GetType(), CValue::Type_Int) << c.name;
        // 99 is no expected value, so a read that reports success without writing fails the next
        // check.
        int i = 99;
        EXPECT_TRUE(node.GetValue(c.name, i));
        EXPECT_EQ(i, c.value) << c.name;
    }
    unsigned long ul = 0;
    EXPECT_TRUE(node.GetValue("ul", ul));
    EXPECT_EQ(ul, 8ul);
    EXPECT_EQ(Names(node), (std::vector<std::string>{"i", "u", "ul", "c", "t", "f"}));
}

TEST(CKeyNode, TypedReadsAndWritesNeedTheMatchingType)
{
    CKeyNode node;
    node.AddValue("d", 0.1, true);
    node.AddValue("i", 4, true);
    node.AddValue("s", std::string("text"), true);

    float f = 0;
    ASSERT_TRUE(node.GetValue("d", f));
    // Reading into a float rounds the stored double to the nearest float, which is 0.1f; a
    // comparison with the double 0.1 would fail.
    EXPECT_EQ(f, 0.1f);

    int i = -1;
    double d = -1;
    std::string s = "untouched";
    EXPECT_FALSE(node.GetValue("d", i));  // no conversion double -> int
    EXPECT_FALSE(node.GetValue("i", d));  // nor int -> double
    EXPECT_FALSE(node.GetValue("i", s));
    EXPECT_FALSE(node.GetValue("missing", d));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(s, "untouched");

    EXPECT_TRUE(node.SetValue("d", 2.5));
    // An unsigned long may write an int entry, since integer kinds share one stored type.
    EXPECT_TRUE(node.SetValue("i", 9ul));
    EXPECT_TRUE(node.SetValue("s", std::string("other")));
    EXPECT_FALSE(node.SetValue("s", 1.0));
    EXPECT_FALSE(node.SetValue("d", std::string("x")));
    EXPECT_FALSE(node.SetValue("missing", 1.0));
    // Also proves that the refused text write above left 2.5 in place.
    EXPECT_TRUE(node.GetValue("d", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(node.GetValue("i", i));
    EXPECT_EQ(i, 9);
    EXPECT_TRUE(node.GetValue("s", s));
    EXPECT_EQ(s, "other");

    // Names are exact: case matters.
    EXPECT_EQ(node.FindValue("D"), nullptr);
    EXPECT_FALSE(node.GetValue("S", s));
}

TEST(CKeyNode, ReadyValuesAndDuplicateNames)
{
    CKeyNode node;
    node.AddValue("Flow", 1, true);
    // Must come from the heap: once the node accepts the pointer it owns the value, so the test
    // never deletes it.
    CValue* second = new CValue;
    second->SetName("Flow");
    second->SetInt(2);
    EXPECT_EQ(node.AddValue(second, false), second); // appended, a second "Flow"
    CValue* refused = new CValue;
    refused->SetName("Flow");
    // With the check on, a taken name is refused and ownership stays with the caller.
    EXPECT_EQ(node.AddValue(refused, true), nullptr);
    delete refused; // not taken

    EXPECT_EQ(Names(node), (std::vector<std::string>{"Flow", "Flow"}));
    EXPECT_TRUE(node.SetValue("Flow", 5ul)); // works on the first
    int i = 0;
    node.GetValue("Flow", i);
    EXPECT_EQ(i, 5);
    // The write of 5 stopped at the first match, so the second value of that name still holds 2.
    EXPECT_EQ(node.GetLast()->GetValueStr(), "2");
    EXPECT_EQ(node.GetLast()->GetPrev(), node.GetFirst());
    // The cast selects the overload for ready values; null is refused even with the check off.
    EXPECT_EQ(node.AddValue(static_cast<CValue*>(nullptr), false), nullptr);
}

TEST(CValue, TextFormsAndEquality)
{
    CKeyNode node;
    struct Case {
        CValue* value;
        const char* text;
    };
    // Doubles print with six decimals. The smallest int is written as a subtraction because
    // 2147483648 does not fit an int. A null text marks the value that is checked by length below.
    const Case cases[] = {
        {node.AddValue("d", 2.5, true), "2.500000"},
        {node.AddValue("i", -7, true), "-7"},
        {node.AddValue("min", -2147483647 - 1, true), "-2147483648"},
        {node.AddValue("big", 1e300, true), nullptr},
        {node.AddValue("s", std::string("abc"), true), "abc"},
        {node.AddValue("e", std::string(), true), ""},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.value, nullptr);
        if (c.text) {
            EXPECT_EQ(c.value->GetValueStr(), c.text) << c.value->GetName();
        }
    }
    // A double of 301 digits is not cut.
    EXPECT_EQ(node.FindValue("big")->GetValueStr().size(), 301u + 7u);
    EXPECT_EQ(CValue().GetValueStr(), "");

    CValue a = *node.FindValue("s");
    EXPECT_TRUE(a == *node.FindValue("s"));
    // In the list "s" is followed by "e", so a copied link would not be null here.
    EXPECT_EQ(a.GetNext(), nullptr); // links are not copied
    a.SetString("abd");
    EXPECT_FALSE(a == *node.FindValue("s"));
    CValue b = *node.FindValue("d");
    EXPECT_TRUE(b == *node.FindValue("d"));
    // The number is still 2.5; the name alone makes the two unequal.
    b.SetName("other");
    EXPECT_FALSE(b == *node.FindValue("d"));
    EXPECT_FALSE(CValue() == CValue()); // untyped values are never equal
    CValue i1, i2;
    i1.SetInt(3);
    i2.SetDouble(3.0);
    EXPECT_FALSE(i1 == i2);
}

TEST(CValue, CopiesOwnTheirText)
{
    CValue a;
    a.SetName("n");
    a.SetString("hello");
    CValue b(a);
    CValue c;
    c = a;
    // Both copies were taken before this change, so a shared text buffer would show up in b or c
    // below.
    a.SetString("changed");
    a.DeleteValue();
    EXPECT_EQ(a.GetType(), CValue::Type_None);
    EXPECT_EQ(b.GetValueStr(), "hello");
    EXPECT_EQ(c.GetValueStr(), "hello");
    // Self-assignment must keep the text: freeing the target first would destroy the source as
    // well.
    c = c;
    EXPECT_EQ(c.GetValueStr(), "hello");
    c.SetInt(4); // text freed, int now
    EXPECT_EQ(c.GetValueStr(), "4");
}

} // namespace
