// Property grids: the pane routes the grid's notifications to its
// controller; the custom item kinds edit their values and report them.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <functional>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "ZrUI/PropertyGrid/CCustomItems.h"
#include "ZrUI/PropertyGrid/CSheetGridPane.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// Fills the grid with one category of items of different kinds, and keeps the notifications the
// pane passes on in one list per kind, in order of arrival. FillSheetGrid assigns the item
// pointers anew at each fill, so a test has to read name, button and the rest again after ReFlush
// instead of keeping an old pointer.
class Controller : public CSheetGridController {
public:
    void FillSheetGrid() override
    {
        ++fills;
        CXTPPropertyGridItem* cat = m_pGrid->AddCategory("通讯");
        name = cat->AddChildItem(new CXTPPropertyGridItem("名称", "泵"));
        choice = cat->AddChildItem(new CXTPPropertyGridItem("速率", "9600"));
        // The flag puts the drop-down button on the row; the constraints are the entries its menu
        // offers, in the order added.
        choice->SetFlags(xtpGridItemHasComboButton);
        choice->GetConstraints()->AddConstraint("9600");
        choice->GetConstraints()->AddConstraint("19200");
        button = static_cast<CCustomItemButton*>(cat->AddChildItem(new CCustomItemButton("连接", TRUE, FALSE)));
        check = static_cast<CCustomItemCheckBox*>(cat->AddChildItem(new CCustomItemCheckBox("启用")));
        spin = static_cast<CCustomItemSpin*>(cat->AddChildItem(new CCustomItemSpin("次数")));
        slider = static_cast<CCustomItemSlider*>(cat->AddChildItem(new CCustomItemSlider("亮度")));
        upper = static_cast<CCustomItemUpperCase*>(cat->AddChildItem(new CCustomItemUpperCase("代码")));
        // The two points are corners, so the sides are exactly 1, 2, 3 and 4. The form with width
        // and height would make right() x + width - 1.
        rect = static_cast<CCustomItemChilds*>(
            cat->AddChildItem(new CCustomItemChilds("边距", QRect(QPoint(1, 2), QPoint(3, 4)))));
        edit = cat->AddChildItem(new CCustomItemEdit("备注", "无"));
        menu = cat->AddChildItem(new CCustomItemMenu("菜单"));
    }
    void GridNodify_ItemValueChanged(CXTPPropertyGridItem* item) override { changed.push_back(item); }
    void GridNodify_ItemSelectionChanged(CXTPPropertyGridItem* item) override { selected.push_back(item); }
    void GridNodify_ItemEditChanged(CXTPPropertyGridInplaceEdit* e) override { edits.push_back(e); }
    void GridNodify_ItemInplaceButtonDown(CXTPPropertyGridInplaceButton* b) override { buttons.push_back(b); }

    int fills = 0;
    CXTPPropertyGridItem *name = nullptr, *choice = nullptr, *edit = nullptr, *menu = nullptr;
    CCustomItemButton* button = nullptr;
    CCustomItemCheckBox* check = nullptr;
    CCustomItemSpin* spin = nullptr;
    CCustomItemSlider* slider = nullptr;
    CCustomItemUpperCase* upper = nullptr;
    CCustomItemChilds* rect = nullptr;
    std::vector<CXTPPropertyGridItem*> changed, selected;
    std::vector<CXTPPropertyGridInplaceEdit*> edits;
    std::vector<CXTPPropertyGridInplaceButton*> buttons;
};

class SheetGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(420, 600);
        // The controller is set before the window is created, because creating it calls
        // FillSheetGrid. The wait for exposure matters to the tests that click, measure rows or
        // grab images.
        pane.SetController(&ctrl);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 580), &host), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QApplication::processEvents();
    }
    QWidget* View() { return pane.m_grid.GetGridView(); }

    // Members are destroyed in reverse order: ctrl, then pane, then host. A pane created under
    // host is thus gone before host deletes the children it still has; declared the other way
    // round, host would delete a pane that is a member.
    QWidget host;
    CSheetGridPane pane;
    Controller ctrl;
};

} // namespace

TEST_F(SheetGridTest, PaneSetsTheLookAndFillsOnce)
{
    EXPECT_EQ(ctrl.fills, 1);
    EXPECT_TRUE(pane.m_grid.GetVariableItemsHeight());
    EXPECT_EQ(pane.m_grid.GetTheme(), 1);
    EXPECT_TRUE(pane.m_grid.GetShowInplaceButtonsAlways());
    EXPECT_EQ(pane.m_grid.GetBorderStyle(), 0);
    EXPECT_EQ(pane.m_grid.objectName(), "1012");
    ctrl.ReFlush();
    EXPECT_EQ(ctrl.fills, 2);
    EXPECT_EQ(pane.m_grid.GetCategoryCount(), 1) << "emptied before the refill";
    EXPECT_EQ(pane.OnGridNotify(7, 0), 0);
}

TEST_F(SheetGridTest, TypedValueIsCommittedAndNotified)
{
    ctrl.name->Select();
    ASSERT_FALSE(ctrl.selected.empty());
    EXPECT_EQ(ctrl.selected.back(), ctrl.name);
    auto* edit = View()->findChild<QLineEdit*>("InplaceEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    // Typing replaces a selection; without it the keys would be inserted into the old text and the
    // value would not be plain "P2".
    edit->selectAll();
    QTest::keyClicks(edit, "P2");
    EXPECT_FALSE(ctrl.edits.empty()) << "each typed change is told as an edit change";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ctrl.name->GetValue(), "P2");
    ASSERT_EQ(ctrl.changed.size(), 1u);
    EXPECT_EQ(ctrl.changed[0], ctrl.name);
}

TEST_F(SheetGridTest, DropDownButtonOffersTheChoices)
{
    // Made before the click, since the menu runs inside it and must find its answer waiting. The
    // number counts from 1: 2 picks the second entry, "19200".
    MenuAnswer menu(2);
    ctrl.choice->Select();
    auto* button = View()->findChild<QToolButton*>("InplaceButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ctrl.buttons.size(), 1u) << "the button press is told first";
    EXPECT_EQ(menu.entries, (std::vector<QString>{"9600", "19200"}));
    EXPECT_EQ(ctrl.choice->GetValue(), "19200");
    EXPECT_EQ(ctrl.changed.back(), ctrl.choice);
}

TEST_F(SheetGridTest, ButtonsShowOnEveryRowWhenShownAlways)
{
    ctrl.name->Select();   // the drop-down row is not the selected one
    QApplication::processEvents();
    const QRect value = ctrl.choice->GetValueRect();
    // The square takes the right end of the value cell, as wide as the row is high. QRect::right()
    // is the last pixel inside, hence the + 1: with right 399 and height 20 it spans 380 to 399.
    const QRect square(value.right() - value.height() + 1, value.top(), value.height(), value.height());
    auto shot = [&] {
        View()->repaint();
        return View()->grab().toImage().copy(square);
    };
    const QImage always = shot();
    if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
        View()->grab().save(QString::fromLocal8Bit(dir) + "/property-grid.png");
    pane.m_grid.SetShowInplaceButtonsAlways(false);
    const QImage selectedOnly = shot();
    EXPECT_NE(always, selectedOnly) << "the button's look is drawn on the unselected row";
    // Rows without a button stay as they were.
    pane.m_grid.SetShowInplaceButtonsAlways(true);
    const QRect nameValue = ctrl.name->GetValueRect();
    const QImage a = View()->grab().toImage().copy(nameValue);
    pane.m_grid.SetShowInplaceButtonsAlways(false);
    View()->repaint();
    EXPECT_EQ(View()->grab().toImage().copy(nameValue), a);
}

TEST_F(SheetGridTest, FullRowButtonTogglesItsValue)
{
    EXPECT_EQ(ctrl.button->GetCaption(), QString()) << "full row: the item's caption is empty";
    PumpUntil([&] { return ctrl.button->m_wndButton.isVisible(); });
    CInplaceButton& b = ctrl.button->m_wndButton;
    ASSERT_TRUE(b.isVisible());
    EXPECT_EQ(b.text(), "连接");
    const QRect row = ctrl.button->GetItemRect();
    // The left edge moves in by 14 pixels per indent step, so 14 pixels at an indent of 1; the
    // right edge stays that of the row.
    EXPECT_EQ(b.geometry().left(), row.left() + 14 * ctrl.button->GetIndent());
    EXPECT_EQ(b.geometry().right(), row.right());
    // IsValueChanged here is true while the button holds FALSE and turns false once the click
    // makes the value TRUE.
    EXPECT_TRUE(ctrl.button->IsValueChanged());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(ctrl.button->GetBool());
    EXPECT_TRUE(b.isChecked());
    EXPECT_FALSE(ctrl.button->IsValueChanged());
    EXPECT_EQ(ctrl.changed.back(), ctrl.button);
    ctrl.button->SetReadOnly(TRUE);
    EXPECT_FALSE(b.isEnabled());
}

TEST_F(SheetGridTest, CheckBoxExistsOnlyWhileSelected)
{
    ctrl.check->Select();
    // The check window is made by Select and given up when another item is selected. box must not
    // be used after that, and the value has to live in the item.
    CInplaceCheckBox* box = ctrl.check->GetCheckWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->width(), 15);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(7, box->height() / 2));
    EXPECT_TRUE(ctrl.check->GetBool());
    EXPECT_EQ(ctrl.changed.back(), ctrl.check);
    ctrl.name->Select();
    EXPECT_EQ(ctrl.check->GetCheckWindow(), nullptr);
    EXPECT_TRUE(ctrl.check->GetBool());
}

TEST_F(SheetGridTest, SpinStaysWithinZeroToHundred)
{
    ctrl.spin->Select();
    QToolButton* up = ctrl.spin->m_wndSpin.findChild<QToolButton*>("SpinUp");
    QToolButton* down = ctrl.spin->m_wndSpin.findChild<QToolButton*>("SpinDown");
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(ctrl.spin->m_wndSpin.isVisible());
    // The number starts at 0, so the down arrow has nowhere to go. From 99 the first click up
    // gives 100 and the second leaves it there.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(ctrl.spin->GetNumber(), 0);
    ctrl.spin->SetNumber(99);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(ctrl.spin->GetNumber(), 100);
    EXPECT_EQ(ctrl.spin->GetValue(), "100");
    ctrl.name->Select();
    EXPECT_FALSE(ctrl.spin->m_wndSpin.isVisible());
}

// A text that is not a whole number, typed into a number item, is refused
// with a box naming the item and the text, whether Enter, an arrow or a
// button ends the edit: the item keeps its number, the edit shows it again,
// nothing is reported and the arrow or button goes no further.
TEST_F(SheetGridTest, NumberItemsRefuseATypedTextThatIsNoWholeNumber)
{
    MessageBoxRecorder boxes;
    // ASSERT macros return without a value and cannot stand in a lambda that returns the edit, so
    // a missing edit is told by EXPECT and by the null result, which callers check.
    auto typeInto = [&](CXTPPropertyGridItem* item, const char* text) {
        item->Select();
        auto* edit = View()->findChild<QLineEdit*>("InplaceEdit");
        EXPECT_TRUE(edit && edit->isVisible());
        if (!edit)
            return static_cast<QLineEdit*>(nullptr);
        edit->selectAll();
        // Deletes the old text by a key of its own, because typing an empty string sends no keys:
        // the "" case would otherwise leave "7" in the edit.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
        return edit;
    };
    QToolButton* up = ctrl.spin->m_wndSpin.findChild<QToolButton*>("SpinUp");
    ASSERT_NE(up, nullptr);
    PumpUntil([&] { return ctrl.button->m_wndButton.isVisible(); });
    // 7 is the number that must survive each refusal. An arrow that still acted would make it 8.
    ctrl.spin->SetNumber(7);
    struct Case {
        const char* typed;
        std::function<void(QLineEdit*)> end;
        const char* box;
    };
    // The three ways to end an edit. Enter goes to the edit; the arrow and the button take a click
    // while the edit still holds uncommitted text, so the refusal has to stop the click's own
    // action as well.
    const auto enter = [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); };
    const auto arrow = [&](QLineEdit*) { QTest::mouseClick(up, Qt::LeftButton); };
    const auto button = [&](QLineEdit*) { QTest::mouseClick(&ctrl.button->m_wndButton, Qt::LeftButton); };
    // An empty text is refused and not taken for 0. Twenty nines are all digits, but too large
    // even for 64 bits, and are refused with the same words.
    const Case cases[] = {
        {"7a", enter, "次数 \"7a\" 不是整数"},
        {"1.5", enter, "次数 \"1.5\" 不是整数"},
        {"", enter, "次数 \"\" 不是整数"},
        {"99999999999999999999", enter, "次数 \"99999999999999999999\" 不是整数"},
        {"x", arrow, "次数 \"x\" 不是整数"},
        {"5x", button, "次数 \"5x\" 不是整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.texts.clear();
        ctrl.changed.clear();
        QLineEdit* edit = typeInto(ctrl.spin, c.typed);
        ASSERT_NE(edit, nullptr);
        c.end(edit);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
        EXPECT_EQ(ctrl.spin->GetNumber(), 7);
        EXPECT_EQ(ctrl.spin->GetValue(), "7");
        EXPECT_EQ(edit->text(), "7");
        EXPECT_TRUE(ctrl.changed.empty());
        EXPECT_FALSE(ctrl.button->GetBool());
    }
    // A rectangle's side is a number item too.
    boxes.texts.clear();
    QLineEdit* edit = typeInto(ctrl.rect->m_pItemLeft, "1;");
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(boxes.texts, std::vector<QString>{"Left \"1;\" 不是整数"});
    EXPECT_EQ(ctrl.rect->GetValue(), "1; 2; 3; 4");
    // A whole number is taken, and the button then acts.
    boxes.texts.clear();
    ctrl.changed.clear();
    edit = typeInto(ctrl.spin, "42");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(&ctrl.button->m_wndButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(ctrl.spin->GetNumber(), 42);
    // The order counts: the click first commits the typed 42 and reports the spin item, and then
    // toggles and reports the button.
    EXPECT_EQ(ctrl.changed, (std::vector<CXTPPropertyGridItem*>{ctrl.spin, ctrl.button}));
    EXPECT_TRUE(ctrl.button->GetBool());
}

TEST_F(SheetGridTest, SliderPositionBecomesTheNumber)
{
    ctrl.slider->Select();
    ASSERT_NE(ctrl.slider->GetSlider(), nullptr);
    ctrl.slider->GetSlider()->setFocus();
    QTest::keyClick(ctrl.slider->GetSlider(), Qt::Key_End);
    EXPECT_EQ(ctrl.slider->GetNumber(), 100);
    EXPECT_EQ(ctrl.changed.back(), ctrl.slider);
}

TEST_F(SheetGridTest, UpperCaseEditTypesCapitals)
{
    ctrl.upper->Select();
    QLineEdit& e = ctrl.upper->m_wndEdit;
    ASSERT_TRUE(e.isVisible());
    QTest::keyClicks(&e, "ab1c");
    EXPECT_EQ(e.text(), "AB1C");
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(ctrl.upper->GetValue(), "AB1C");
}

TEST_F(SheetGridTest, RectangleChildrenEditTheSides)
{
    ASSERT_NE(ctrl.rect->m_pItemLeft, nullptr);
    EXPECT_EQ(ctrl.rect->GetValue(), "1; 2; 3; 4");
    EXPECT_EQ(ctrl.rect->m_pItemTop->GetNumber(), 2);
    // A non-zero start makes the reset visible: changing one side alone takes m_pItemAll from 9
    // back to 0. Later, 7 given to m_pItemAll goes to all four sides.
    ctrl.rect->m_pItemAll->SetNumber(9);
    ctrl.rect->m_pItemLeft->OnValueChanged("5");
    EXPECT_EQ(ctrl.rect->GetValue(), "5; 2; 3; 4");
    EXPECT_EQ(ctrl.rect->m_pItemAll->GetNumber(), 0);
    EXPECT_EQ(ctrl.changed.back(), ctrl.rect);
    ctrl.rect->m_pItemAll->OnValueChanged("7");
    EXPECT_EQ(ctrl.rect->GetValue(), "7; 7; 7; 7");
    ctrl.rect->SetValue("0; 0; 0; 0");
    EXPECT_EQ(ctrl.rect->m_pItemRight->GetNumber(), 7) << "the text is not parsed into the rectangle";
}

TEST_F(SheetGridTest, EditEntryAndMenuItem)
{
    MessageBoxRecorder boxes;
    // This entry opens a box instead of becoming the value, so the item keeps its old text.
    ctrl.edit->OnValueChanged("<Edit...>");
    EXPECT_EQ(boxes.texts, std::vector<QString>{"Show Edit Dialog Box"});
    EXPECT_EQ(ctrl.edit->GetValue(), "无");
    MenuAnswer menu(3);
    ctrl.menu->OnInplaceButtonDown(nullptr);
    EXPECT_EQ(menu.entries, (std::vector<QString>{"Choose 1", "Choose 2", "Choose 3"}));
    EXPECT_EQ(ctrl.menu->GetValue(), "Choose 3");
}

TEST(CCustomItemColor, TextFormOfColours)
{
    // A COLORREF keeps red in its lowest byte while the text starts with red. RGB(255, 128, 0) is
    // the number 0x0080FF, yet its text is "FF8000"; printing the number as hex would swap red and
    // blue. Each part takes two digits, so 1 becomes "01".
    struct Case { COLORREF c; const char* text; };
    for (const Case& k : {Case{RGB(1, 2, 3), "010203"}, Case{RGB(255, 128, 0), "FF8000"},
                          Case{RGB(0, 0, 0), "000000"}}) {
        EXPECT_EQ(CCustomItemColor::RGBToString(k.c), k.text);
        EXPECT_EQ(CCustomItemColor::StringToRGB(k.text), k.c) << k.text;
    }
    CCustomItemColor item("颜色", RGB(10, 20, 30));
    EXPECT_EQ(item.GetValue(), "0A141E");
    item.SetValue("FF8000");
    EXPECT_EQ(item.GetColor(), RGB(255, 128, 0));
}

TEST(CSheetGridController, ReFlushWithoutAWindowDoesNothing)
{
    struct C : CSheetGridController {
        int fills = 0;
        void FillSheetGrid() override { ++fills; }
    } c;
    // No pane at the first call, a pane without a window at the second; FillSheetGrid is reached
    // in neither.
    c.ReFlush();
    CSheetGridPane pane;
    pane.SetController(&c);
    c.ReFlush();
    EXPECT_EQ(c.fills, 0);
}

TEST(CSheetGridPane, ControllerMayRefillTheGridFromAValueChange)
{
    // A controller that rebuilds its items whenever a value changes, as the
    // settings grids do when one choice decides which items exist.
    struct Refilling : Controller {
        void GridNodify_ItemValueChanged(CXTPPropertyGridItem* item) override
        {
            Controller::GridNodify_ItemValueChanged(item);
            // The value is copied before ReFlush because the refill empties the grid, and item
            // must not be touched afterwards. values holds strings, so the checks do not depend on
            // items that are gone.
            values.push_back(item->GetValue());
            ReFlush();
        }
        std::vector<QString> values;
    } ctl;
    QWidget host;
    host.resize(420, 600);
    CSheetGridPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 580), &host), 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* view = pane.m_grid.GetGridView();

    // Enter commits the typed value.
    ctl.name->Select();
    auto* edit = view->findChild<QLineEdit*>("InplaceEdit");
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "P2");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(ctl.values.size(), 1u);
    EXPECT_EQ(ctl.values[0], "P2");
    // One fill from creating the window, one from the change.
    EXPECT_EQ(ctl.fills, 2);

    // Clicking another row commits the typed value first.
    ctl.name->Select();
    edit = view->findChild<QLineEdit*>("InplaceEdit");
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "P3");
    // The row's position is read before the click, because the click commits "P3" and the refill
    // replaces the items. The handling of the click must not hold on to the item it hit before the
    // commit.
    const QRect other = ctl.edit->GetItemRect();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, other.center().y()));
    QApplication::processEvents();
    ASSERT_EQ(ctl.values.size(), 2u);
    EXPECT_EQ(ctl.values[1], "P3");
    EXPECT_EQ(ctl.fills, 3);
    EXPECT_EQ(pane.m_grid.GetCategoryCount(), 1);

    // Moving to the next row by key commits the typed value first.
    ctl.name->Select();
    edit = view->findChild<QLineEdit*>("InplaceEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "P4");
    QTest::keyClick(edit, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(ctl.values.size(), 3u);
    EXPECT_EQ(ctl.values[2], "P4");
    EXPECT_EQ(ctl.fills, 4);

    // A full-row button refilling the grid from its own click.
    PumpUntil([&] { return ctl.button->m_wndButton.isVisible(); });
    // The refill replaces the button item while the click on its own button is still being
    // handled, so nothing in that handler may rely on the item being in the grid afterwards.
    QTest::mouseClick(&ctl.button->m_wndButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ctl.fills, 5);
    EXPECT_EQ(pane.m_grid.GetCategoryCount(), 1);

    // The new items work as before.
    ctl.name->Select();
    edit = view->findChild<QLineEdit*>("InplaceEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    // The refill builds the items from fixed values, so the name is "泵" again and not the last
    // typed "P4".
    EXPECT_EQ(edit->text(), "泵");
}
