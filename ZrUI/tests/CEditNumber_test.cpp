// Numeric edits checked key by key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// Members stand in the order the tables fill them, so a case may give a prefix and leave the rest
// at its default: {false, true} is integer mode and nothing else. min and max are handed on only
// when limit is set.
struct Setup {
    bool positive = false;
    bool integer = false;
    bool limit = false;
    float min = 0, max = 0;
    // Below zero SetDLen is not called and the edit keeps its own number of decimals; 0 would be
    // passed on.
    int dlen = -1;
};

template <class Edit>
void Apply(Edit& e, const Setup& s)
{
    if (s.positive)
        e.Setgt0();
    // Called for false too, while the other setters are skipped when their rule is not wanted.
    e.SetInt(s.integer);
    if (s.limit)
        e.SetLimit(s.min, s.max);
    if (s.dlen >= 0)
        e.SetDLen(s.dlen);
}

// One row of the table: the setup is applied, start is set as a whole text, typed is sent key by
// key, and expect is the text after the last key.
struct Case {
    const char* name;
    Setup setup;
    const char* start;
    const char* typed;
    const char* expect;
};

// A refused key does not stop the keys after it: "1.2.3" loses its second point and ends as 1.23.
// With 10..100 the 5 of "50" stays because a further digit can reach the range; with 10..15 a 2 is
// undone, since no number beginning with 2 lies there.
const Case kCases[] = {
    {"decimals stop at two", {false, false, false, 0, 0, 2}, "", "1.234", "1.23"},
    {"second point refused", {}, "", "1.2.3", "1.23"},
    {"point refused in integer mode", {false, true}, "", "12.5", "125"},
    {"letters and spaces refused", {}, "", "1a 2", "12"},
    {"minus on empty edit with negative range", {false, false, true, -5, 5}, "", "-4", "-4"},
    {"out of range digit undone", {false, false, true, -5, 5}, "", "-6", "-"},
    {"minus dropped when range starts at 0", {false, false, true, 0, 5}, "", "-3", "3"},
    {"minus only begins the text", {}, "12", "-", "12"},
    {"above the maximum undone", {false, false, true, 0, 100}, "", "1005", "100"},
    // A value below a positive minimum can be typed digit by digit.
    {"typing into an empty field above a positive minimum", {false, false, true, 10, 100}, "", "50", "50"},
    {"prefix that cannot reach the range undone", {false, false, true, 10, 15}, "", "2", ""},
    {"decimal prefix reaching the range", {false, false, true, 0.5f, 1.5f, 2}, "", "0.75", "0.75"},
};

} // namespace

TEST(CEditNumber, KeyFilterTable)
{
    for (const Case& c : kCases) {
        // A new edit for each row, so that rules and text of one case do not reach the next.
        CEditNumber e;
        Apply(e, c.setup);
        e.setText(c.start);
        e.setFocus();
        QTest::keyClicks(&e, c.typed);
        EXPECT_EQ(e.text(), QString(c.expect)) << c.name;
    }
}

TEST(CEditNumber, PointBetweenDigitsUndoneWhenItMakesTooManyDecimals)
{
    CEditNumber e;
    e.SetDLen(2);
    // A point behind the 1 would give 1.2345, four decimals where two are allowed.
    e.setText("12345");
    e.setCursorPosition(1);
    QTest::keyClick(&e, Qt::Key_Period);
    EXPECT_EQ(e.text(), "12345");
    EXPECT_EQ(e.cursorPosition(), 5) << "undo puts the caret at the end";
}

TEST(CEditNumber, SelectedTextIsReplacedByAMinus)
{
    CEditNumber e;
    e.setText("12");
    // With the whole text selected the minus replaces it and so begins the text; the table has the
    // same key refused behind an unselected 12.
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_Minus);
    EXPECT_EQ(e.text(), "-");
}

TEST(CEditNumber, PositiveOnlyWarnsEvenWithANegativeRange)
{
    MessageBoxRecorder boxes;
    CEditNumber e;
    e.Setgt0();
    // The range by itself would admit a minus; the positive rule goes first and says so with a
    // box.
    e.SetLimit(-10, 10);
    QTest::keyClick(&e, Qt::Key_Minus);
    EXPECT_EQ(e.text(), "");
    EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8("不能为负值")});
}

TEST(CEditNumber, PasteAndCutKeysChangeNothing)
{
    // Digits the key filter would take, so an unchanged text shows that the paste itself is
    // refused and not its content.
    QApplication::clipboard()->setText("987");
    CEditNumber e;
    e.setText("12");
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "12");
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "12");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "1") << "the refused key dropped the selection; backspace still edits";
}

TEST(CEditNumber, ValueAccessors)
{
    CEditNumber e;
    e.SetDValue(3.14159);
    EXPECT_EQ(e.text(), "3.14");
    e.SetFormat("%.4f");
    e.SetDValue(3.14159);
    EXPECT_EQ(e.text(), "3.1416");
    e.SetIValue(-42);
    EXPECT_EQ(e.GetIValue(), -42);
    // setText does not pass the key filter, so the getters can meet a text no key could make:
    // without a leading number they give 0, and "2.5x" gives the 2.5 in front.
    e.setText("abc");
    EXPECT_EQ(e.GetIValue(), 0);
    EXPECT_EQ(e.GetDValue(), 0.0);
    e.setText("2.5x");
    EXPECT_EQ(e.GetDValue(), 2.5);
}

TEST(CEditNumber, ATextOutsideTheRangeIsRefusedWhenEditingEnds)
{
    struct Step {
        const char* name;
        const char* typed;    // after "50" was typed and taken
        bool backspace;       // one backspace after the typing
        const char* expect;   // text once editing ended
    };
    const Step steps[] = {
        {"digit taken back leaves 5", "", true, "50"},
        {"prefix of a number in range", "1", false, "50"},
        {"in range stays", "", false, "50"},
    };
    // 5 and 1 are texts typing accepts as beginnings of a number, but neither lies in 10..100.
    // However the editing ends, the edit goes back to 50, the last text that was in range.
    for (const Step& s : steps) {
        for (int end = 0; end < 3; ++end) {  // Enter, focus gone, value read
            QWidget host;
            auto* e = new CEditNumber(&host);
            auto* other = new QLineEdit(&host);
            e->SetLimit(10, 100);
            host.show();
            host.activateWindow();
            // Qt sends focus events only in the active window; without the wait, moving the focus
            // to the other edit would end nothing.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            e->setFocus();
            QTest::keyClicks(e, "50");
            if (*s.typed) {
                e->selectAll();
                QTest::keyClicks(e, s.typed);
            }
            if (s.backspace)
                QTest::keyClick(e, Qt::Key_Backspace);
            if (end == 0) {
                QTest::keyClick(e, Qt::Key_Return);
            } else if (end == 1) {
                other->setFocus();
            } else {
                // Reading counts as an end of editing: the getter corrects the text first, so it
                // returns 50 and the text compared below is 50 as well.
                EXPECT_EQ(e->GetIValue(), 50) << s.name;
                EXPECT_NEAR(e->GetDValue(), 50, 1e-6) << s.name;
            }
            EXPECT_EQ(e->text(), s.expect) << s.name << ", end " << end;
        }
    }
}

TEST(CEditNumber, WithoutAnyTextInRangeTheNearerEndIsTaken)
{
    CEditNumber e;
    e.SetInt(true);
    // In integer mode the low end 10.5 is taken as 11, the first whole number inside the range.
    // The 5 is nearer to that end than to 100, and no earlier text in range exists to go back to.
    e.SetLimit(10.5f, 100);
    QTest::keyClicks(&e, "5");  // can still become 50
    EXPECT_EQ(e.text(), "5");
    EXPECT_EQ(e.GetIValue(), 11);
    e.setText("500");
    EXPECT_EQ(e.GetIValue(), 11) << "back to the last text in range";
}

TEST(CControlEditNumber, ToolBarEditUsesTheSameRules)
{
    CControlEditNumber action(10, 100, 1);
    QWidget parent;
    CControlEditNumberCtrl* e = action.CreateEditControl(&parent);
    QTest::keyClicks(e, "55.25");
    EXPECT_EQ(e->text(), "55.2");
    e->clear();
    QTest::keyClicks(e, "1001");
    EXPECT_EQ(e->text(), "100");
    // Two backspaces make 10 and then 1 out of 100. The 10 passed on the way is in range, so it
    // replaces 100 as the text to go back to.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->text(), "10") << "1 is refused when editing ends: back to the last text in range";
}

TEST(CEditMaxChar, AcceptsOneCharacterMoreThanTheMaximum)
{
    CEditMaxChar e;
    e.SetMaxChar(3);
    QTest::keyClicks(&e, "abcde");
    EXPECT_EQ(e.text(), "abcd");
}
