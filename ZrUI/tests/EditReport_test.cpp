// The report grid framework: columns from descriptions, every cell kind,
// edits by keyboard and mouse with their notifications, menus, copy text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Report/CRecord_WebRecord.h"
#include "ZrUI/Report/CMonthCalCtrlEx.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ReportView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// The open in-place editor of that kind: a closed one may still await deletion.
template <class W>
W* OpenEditor(QWidget* viewport, const char* name)
{
    // Editors are children of the viewport and found by type and object name. Of several the last
    // visible one is taken; null means that no editor of that kind is open, which callers check.
    W* found = nullptr;
    for (W* w : viewport->findChildren<W*>(name))
        found = w->isVisible() ? w : found;
    return found;
}

// Columns: 0 name (text, max 5), 1 count (int 0..100), 2 ratio (double
// 0.5..1.5), 3 kind (choice), 4 on (check box), 5 day (date), 6 state.
struct Row {
    QString name;
    int count;
    double ratio;
    int kind;
    bool on;
    QDate day;
};

// Ties one grid record to one Row. The pointer goes into the controller's vector, so rows must not
// be reassigned or grown while the grid holds records made from it.
class TestRecord : public CEditRecord {
public:
    explicit TestRecord(Row* row) : m_row(row) {}
    // Asked for the text of a cell that AddItemObj makes from a description. Of this table's cells
    // only the check box is made that way; "1" ticks it.
    QString GetFieldText(const QString& field) override
    {
        if (field == "on")
            return m_row->on ? "1" : "0";
        if (field == "name")
            return m_row->name;
        return QString();
    }
    // The way back from the cells to the Row. The casts are unchecked, so each index must have the
    // cell type FillReport puts there. The day and the state are not copied back.
    void Update2Data() override
    {
        m_row->name = static_cast<CXTPReportRecordItemText*>(GetItem(0))->GetValue();
        m_row->count = static_cast<int>(static_cast<CXTPReportRecordItemNumber*>(GetItem(1))->GetValue());
        m_row->ratio = static_cast<CXTPReportRecordItemNumber*>(GetItem(2))->GetValue();
        m_row->kind = static_cast<CComboReportItem*>(GetItem(3))->m_nValue;
        m_row->on = GetItem(4)->IsChecked();
    }
    Row* m_row;
};

// Fills the grid from rows and writes down each notification it gets, so tests can check which
// came, in what order, and for which column or row.
class TestController : public CEditReportController {
public:
    bool InitReport() override
    {
        CEditReportController::InitReport();
        CreateOneCol(0, CRecordItemInfo(0, 0, "name", "名称", "", 90, true, true, -1, true, true, false, 0));
        CreateOneCol(1, CRecordItemInfo(0, 1, "count", "数量", "Number", 60, true, true, -1, true, true, false, 0));
        CreateOneCol(2, CRecordItemInfo(0, 2, "ratio", "比例", "Number", 60, true, true, -1, true, true, false, 0));
        CXTPReportColumn* kind = CreateComboColumn(3, "类型", 70);
        // A constraint pairs the text shown with a data value: a cell holding 10 shows "标样", and
        // choosing another entry stores that entry's number.
        kind->GetEditOptions()->AddConstraint("标样", 10);
        kind->GetEditOptions()->AddConstraint("样品", 20);
        kind->GetEditOptions()->AddConstraint("空白", 30);
        CreateOneCol(4, CRecordItemInfo(0, 4, "on", "启用", "CheckBox", 40, true, true, -1, true, true, false, 0));
        CXTPReportColumn* day =
            CreateOneCol(5, CRecordItemInfo(0, 5, "day", "日期", "", 90, true, true, -1, true, true, false, 0));
        // Gives the cell's editor the button that the calendar test clicks.
        day->GetEditOptions()->AddExpandButton();
        // The first of the flags is false here, which makes this column refuse editing while the
        // others accept it.
        CreateOneCol(6, CRecordItemInfo(0, 6, "state", "状态", "", 60, false, true, -1, true, true, false, 0));
        return true;
    }
    bool FillReport() override
    {
        // By reference: the records keep the address of the element, and a copy would be gone
        // after its pass.
        for (Row& r : rows) {
            auto* rec = new TestRecord(&r);
            rec->SetReportController(this);
            auto* name = new CRecordItemWithString(r.name);
            name->SetMaxLen(5);
            // A column finds its cell by item index, so the cells must be added in the order of
            // columns 0 to 6.
            rec->AddItem(name);
            auto* count = new CXTPReportRecordItemInt(r.count);
            count->SetLimit(0, 100);
            rec->AddItem(count);
            auto* ratio = new CXTPReportRecordItemDouble(r.ratio, L"%.2f");
            ratio->SetLimit(0.5, 1.5);
            rec->AddItem(ratio);
            auto* kind = new CComboReportItem(r.kind);
            kind->SetCallBack([this] { ++kindChanged; });
            rec->AddItem(kind);
            // Spelled in lower case here and "CheckBox" in the column's description; the kind of a
            // cell is read without regard to case.
            rec->AddItemObj(CRecordItemInfo(0, 4, "on", "启用", "checkbox", 40, true, true, -1, true, true, false, 0));
            // A day that is not valid becomes a date-time that is not valid, which the cell shows
            // as empty text.
            rec->AddItem(new CXTPReportRecordItemDateTime(r.day.isValid() ? QDateTime(r.day, QTime(0, 0))
                                                                          : QDateTime()));
            auto* state = new CXTPReportRecordItemText_test;
            state->SetValue("就绪");
            rec->AddItem(state);
            GetEditReport()->AddRecord(rec);
        }
        return true;
    }
    bool IsDateIndex(int itemIndex) override { return itemIndex == 5; }
    void OnItemValueChanged(NMHDR* nm, LRESULT*) override
    {
        // NMHDR is the head of the larger structure, hence the cast. The column may be null and is
        // then written down as -1.
        auto* n = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
        valueChanged.push_back(n->pColumn ? n->pColumn->GetItemIndex() : -1);
    }
    void OnReportCheckItem(NMHDR* nm) override
    {
        auto* n = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
        checked.push_back(n->pRow ? n->pRow->GetIndex() : -1);
    }
    void OnReportSelChanged(int row) override { selChanged.push_back(row); }
    void OnLButtonDblClk(UINT, QPoint) override { ++dblClicks; }
    bool CreateRClickMenus(QMenu& menu, QPoint point) override
    {
        // The base class decides first whether a menu is due at all; when it refuses, nothing is
        // added and no menu opens.
        if (!CEditReportController::CreateRClickMenus(menu, point))
            return false;
        // Entries get the ids 1, 2, 3 in the order they are added. Each function stores the same
        // number with the row it was given, so a test can tell which one ran.
        AppendMenuItem(menu, "复制", [this](CXTPReportRow* r) { menuRows.push_back({1, r}); return true; });
        AppendMenuItem(menu, "删除", [this](CXTPReportRow* r) { menuRows.push_back({2, r}); return true; });
        AppendMenuItemCheck(menu, "分组", true, [this](CXTPReportRow* r) { menuRows.push_back({3, r}); return true; });
        return true;
    }
    bool CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn*) override
    {
        // A plain entry stores -1 and a numbered one the number it is called with, so the two
        // kinds can be told apart afterwards.
        AppendColumnMenuItem(menu, "隐藏", [this](CXTPReportColumn* c) { colMenu.push_back({-1, c}); return true; });
        AppendColumnMenuItem2(menu, "宽度", false,
                              [this](int n, CXTPReportColumn* c) { colMenu.push_back({n, c}); return true; });
        return true;
    }

    std::vector<Row> rows;
    std::vector<int> valueChanged, checked, selChanged;
    int dblClicks = 0, kindChanged = 0;
    std::vector<std::pair<int, CXTPReportRow*>> menuRows;
    std::vector<std::pair<int, CXTPReportColumn*>> colMenu;
};

// Each test gets a shown window with a pane of three rows, whose editors, mouse positions and
// notifications can be checked. Helpers name cells either by the row as shown or by the record as
// stored; the two agree until the grid is sorted, grouped or filtered.
class EditReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the pane is created, since creating it fills the grid from these rows.
        ctrl.rows = {{"甲", 5, 1.0, 10, true, QDate(2024, 3, 1)},
                     {"乙", 7, 0.75, 20, false, QDate()},
                     {"丙", 9, 1.25, 30, false, QDate(2024, 5, 6)}};
        host.resize(700, 300);
        pane.SetController(&ctrl);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 680, 280), &host), 1);
        host.show();
        // Cell rectangles and mouse clicks need a window that has really been laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        grid = &pane.m_report;
    }
    // row counts the rows as shown and pos the columns; the rectangle is in the viewport's
    // coordinates, as the mouse functions expect it.
    QRect CellRect(int row, int pos)
    {
        return grid->visualRect(grid->IndexOf(grid->GetRows()->GetAt(row), pos));
    }
    // row counts records in their stored order, which sorting does not change, unlike the rows
    // CellRect uses.
    CXTPReportRecordItem* Item(int row, int col) { return grid->GetRecords()->GetAt(row)->GetItem(col); }
    // F2 opens the editor of the current cell. The result is null where the cell takes no editing,
    // which the read-only test relies on.
    QLineEdit* OpenLineEditor(int row, int pos)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(row), pos));
        QTest::keyClick(grid, Qt::Key_F2);
        return OpenEditor<QLineEdit>(grid->viewport(), "InplaceEdit");
    }
    // Replaces the whole text of a cell and commits it with Return. A failing assertion in here
    // ends the helper but not the test that called it.
    void TypeAndCommit(int row, int pos, const QString& text)
    {
        QLineEdit* e = OpenLineEditor(row, pos);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        // The editor may close only after the key was handled, so events run until the grid says
        // that the edit is over.
        PumpUntil([&] { return !grid->IsEditing(); });
    }

    QWidget host;
    CEditReportPane pane;
    TestController ctrl;
    CEditReport* grid = nullptr;
};

} // namespace

TEST_F(EditReportTest, FillsColumnsAndCellsFromDescriptions)
{
    ASSERT_EQ(grid->GetColumns()->GetCount(), 7);
    EXPECT_EQ(grid->GetColumns()->GetAt(0)->GetCaption(), "名称");
    EXPECT_EQ(grid->GetColumns()->GetAt(0)->GetWidth(), 90);
    EXPECT_FALSE(grid->GetColumns()->GetAt(6)->IsEditable());
    ASSERT_EQ(grid->GetRows()->GetCount(), 3);
    struct Cell { int row, col; const char* text; };
    // Checks what a view would show: 1.0 comes out as "1.00" by its format, the choice value 10 as
    // its text, and a missing day as empty text.
    const Cell cells[] = {{0, 0, "甲"}, {0, 1, "5"}, {0, 2, "1.00"}, {0, 3, "标样"}, {1, 3, "样品"},
                          {0, 5, "2024/3/1"}, {1, 5, ""}, {2, 6, "就绪"}};
    for (const Cell& c : cells)
        EXPECT_EQ(grid->model()->data(grid->IndexOf(grid->GetRows()->GetAt(c.row), c.col)).toString(),
                  QString::fromUtf8(c.text)) << c.row << "," << c.col;
    EXPECT_TRUE(Item(0, 4)->IsChecked()) << "kind written in lower case still makes a check box";
    EXPECT_FALSE(Item(1, 4)->IsChecked());
    EXPECT_EQ(grid->objectName(), "1009");
}

TEST_F(EditReportTest, AddItemObjMakesTheCellOfItsKind)
{
    struct Case { const char* kind; const char* text; bool checkbox; bool number; double value; };
    // Only "1" ticks a check box; "true" leaves it clear. A number cell reads text that is no
    // number as 0, and the kinds Combo and Group give a plain text cell.
    const Case cases[] = {{"CheckBox", "1", true, false, 0}, {"CHECKBOX", "true", true, false, 0},
                          {"Number", "2.5", false, true, 2.5}, {"number", "abc", false, true, 0},
                          {"Combo", "x", false, false, 0}, {"Group", "y", false, false, 0}};
    for (const Case& c : cases) {
        // Answers each field with the case's own text, so that text is what the new cell is built
        // from.
        struct R : CEditRecord {
            QString t;
            QString GetFieldText(const QString&) override { return t; }
        } rec;
        rec.t = c.text;
        CXTPReportRecordItem* item = rec.AddItemObj(CRecordItemInfo(0, 0, "f", "F", c.kind, 10, true, true,
                                                                    -1, true, true, false, 0));
        EXPECT_EQ(item->GetHasCheckbox(), c.checkbox) << c.kind;
        if (c.checkbox) {
            EXPECT_EQ(item->IsChecked(), QString(c.text) == "1") << c.kind << c.text;
        }
        // The kind of cell is told by its class: null means it is no number cell.
        auto* num = dynamic_cast<CXTPReportRecordItemNumber*>(item);
        EXPECT_EQ(num != nullptr, c.number) << c.kind;
        if (num) {
            EXPECT_NEAR(num->GetValue(), c.value, 1e-12) << c.text;
        }
        if (!c.checkbox && !c.number) {
            EXPECT_EQ(item->GetCaption(nullptr), QString(c.text));
        }
    }
}

TEST_F(EditReportTest, KeyboardEditsRespectEachCellsRulesAndNotify)
{
    MessageBoxRecorder boxes;
    TypeAndCommit(0, 0, "abcdefgh");
    EXPECT_EQ(static_cast<CXTPReportRecordItemText*>(Item(0, 0))->GetValue(), "abcde") << "max length 5";
    // The editor lets 150 be typed; the range is checked at the commit, which keeps the 5 and
    // shows a box.
    TypeAndCommit(0, 1, "150");
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 5) << "out of 0..100";
    TypeAndCommit(0, 1, "1-.5");
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 5) << "no whole number";
    TypeAndCommit(0, 1, "100");
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 100);
    struct D { const char* text; double expect; };
    // The order matters: 1.51 is refused, so the 0.5 stored before it must still be there. Both
    // ends of the range, 0.5 and 1.5, are accepted.
    for (const D& d : {D{"0.5", 0.5}, D{"1.51", 0.5}, D{"1.5", 1.5}}) {
        TypeAndCommit(1, 2, d.text);
        EXPECT_DOUBLE_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(1, 2))->GetValue(), d.expect) << d.text;
    }
    EXPECT_EQ(grid->model()->data(grid->IndexOf(grid->GetRows()->GetAt(1), 2)).toString(), "1.50");
    // One box for each refused edit: 150, "1-.5" and 1.51. The letters beyond the name's length
    // are dropped without one.
    EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()),
              QStringList({"数量 150 不在 0-100 内", "数量 \"1-.5\" 不是 0-100 内的整数", "比例 1.51 不在 0.5-1.5 内"}));
    // Four edits were stored: the name, the count of 100 and the ratios 0.5 and 1.5, reported by
    // their column.
    EXPECT_EQ(ctrl.valueChanged, (std::vector<int>{0, 1, 2, 2})) << "refused edits are not reported";

    // Until this call the new values are in the cells alone; it has each record write its own into
    // its Row.
    ctrl.Update2Data();
    EXPECT_EQ(ctrl.rows[0].name, "abcde");
    EXPECT_EQ(ctrl.rows[0].count, 100);
    EXPECT_DOUBLE_EQ(ctrl.rows[1].ratio, 1.5);
}

// Keys typed into a number cell's editor after Ctrl+A, or a text set whole
// into it, then Enter: the number the text reads is the value stored and
// shown, or the cell keeps its value and says so with the text and the
// range. A refused key changes nothing, its selection included. Decimals
// are read with a point also where the C library's locale writes a comma.
TEST_F(EditReportTest, ANumberTypedIsStoredAsTypedOrRefusedWithAWord)
{
    // Puts the locale back when the test ends, also when an assertion leaves it early. The name is
    // copied into a string, because a later setlocale may overwrite the buffer it came from.
    const struct Locale {
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Locale() { std::setlocale(LC_ALL, saved.c_str()); }
    } locale;
    // Set for the whole process; in this locale the C library writes 1.5 as 1,5, which the cells
    // must neither show nor accept.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
    struct Case {
        int row, pos;        // row 0 count: whole, 0..100; row 1 ratio: 0.5..1.5, shown "%.2f"
        bool keys;           // typed key by key, else set whole
        const char* text;
        const char* editing; // the editor's text before Enter
        bool selected;       // and all of it still selected
        const char* shown;   // the cell afterwards
        double stored;
        const char* box;
    };
    // The cases share two cells and run in order, so a refused text falls back to what the last
    // accepted one stored: 42, then 5, then 100. Letters are stopped at the key in the count's
    // editor, but get into the ratio's and are refused on Enter. In "a5" the refused letter leaves
    // the selection, so the 5 replaces the old text.
    const Case cases[] = {
        {0, 1, true, "42", "42", false, "42", 42, ""},
        {0, 1, true, "abc", "42", true, "42", 42, ""},
        {0, 1, true, "a5", "5", false, "5", 5, ""},
        {0, 1, true, "25.7", "25.7", false, "5", 5, "数量 \"25.7\" 不是 0-100 内的整数"},
        {0, 1, true, "-5", "-5", false, "5", 5, "数量 -5 不在 0-100 内"},
        {0, 1, true, "", "", false, "5", 5, "数量 \"\" 不是 0-100 内的整数"},
        {0, 1, false, "12x3", "12x3", false, "5", 5, "数量 \"12x3\" 不是 0-100 内的整数"},
        {0, 1, false, "1e3", "1e3", false, "5", 5, "数量 \"1e3\" 不是 0-100 内的整数"},
        {0, 1, false, "25.7", "25.7", false, "5", 5, "数量 \"25.7\" 不是 0-100 内的整数"},
        {0, 1, false, "101", "101", false, "5", 5, "数量 101 不在 0-100 内"},
        {0, 1, false, "100", "100", false, "100", 100, ""},
        {1, 2, true, "1.25", "1.25", false, "1.25", 1.25, ""},
        {1, 2, true, "1.255", "1.255", false, "1.25", 1.25, "比例 \"1.255\" 不是 0.5-1.5 内的数字（至多 2 位小数）"},
        {1, 2, true, "abc", "abc", false, "1.25", 1.25, "比例 \"abc\" 不是 0.5-1.5 内的数字（至多 2 位小数）"},
        {1, 2, false, "1,5", "1,5", false, "1.25", 1.25, "比例 \"1,5\" 不是 0.5-1.5 内的数字（至多 2 位小数）"},
        {1, 2, false, "0.5", "0.5", false, "0.50", 0.5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys ? "typed " : "set ") + c.text);
        MessageBoxRecorder boxes;
        QLineEdit* e = CellTyping::OpenCellEditor(*grid, c.row, c.pos);
        ASSERT_NE(e, nullptr);
        CellTyping::Enter(*e, QString::fromUtf8(c.text), c.keys);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.editing));
        // Tells a refused key from one that was taken: the old text must still be selected as a
        // whole, so that the next key replaces it.
        EXPECT_EQ(e->hasSelectedText() && e->selectedText() == e->text(), c.selected);
        QTest::keyClick(e, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
        EXPECT_EQ(grid->model()->data(grid->IndexOf(grid->GetRows()->GetAt(c.row), c.pos)).toString(),
                  QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(c.row, c.pos))->GetValue(), c.stored);
        // Joined into one text, so no box compares as empty and a second box would show as an
        // extra line.
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(c.box));
    }
}

// Keys typed into a number cell's editor, which is left open, and then an
// action that reads the grid (EndEdit): a text the cell takes is stored and
// reported as leaving the cell does, and the action goes on; a text it
// refuses is said with its box, the cell keeps its value and its editor is
// open again with the text, and the action does not go on.
TEST_F(EditReportTest, AnActionTakesOrRefusesTheTextLeftInAnOpenEditor)
{
    struct Case {
        int row, pos;
        const char* text;
        bool taken;
        const char* shown;  // the cell afterwards
        const char* box;
    };
    // Again in order on the same cells: the 42 stored first is what the two refused counts leave
    // in place, and 0.75 is still the ratio the grid was filled with.
    const Case cases[] = {
        {0, 1, "42", true, "42", ""},
        {0, 1, "25.7", false, "42", "数量 \"25.7\" 不是 0-100 内的整数"},
        {0, 1, "-5", false, "42", "数量 -5 不在 0-100 内"},
        {1, 2, "1.255", false, "0.75", "比例 \"1.255\" 不是 0.5-1.5 内的数字（至多 2 位小数）"},
        {1, 2, "1.5", true, "1.50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxRecorder boxes;
        // The list of changes is not cleared between the cases, so the number before is kept and
        // compared.
        const size_t reported = ctrl.valueChanged.size();
        QLineEdit* e = CellTyping::OpenCellEditor(*grid, c.row, c.pos);
        ASSERT_NE(e, nullptr);
        CellTyping::Enter(*e, QString::fromUtf8(c.text), true);
        // Returns whether the action may go on: true when the text was stored, false when it was
        // refused.
        EXPECT_EQ(grid->EndEdit(), c.taken);
        EXPECT_EQ(grid->model()->data(grid->IndexOf(grid->GetRows()->GetAt(c.row), c.pos)).toString(),
                  QString::fromUtf8(c.shown));
        EXPECT_EQ(ctrl.valueChanged.size(), reported + (c.taken ? 1 : 0));
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(c.box));
        EXPECT_EQ(grid->IsEditing(), !c.taken);
        if (c.taken)
            continue;
        // Looked up again instead of using e, since the reopened editor need not be the object
        // that was refused.
        QLineEdit* again = CellTyping::OpenLineEditor(*grid);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(again->selectedText(), again->text()) << "ready to be typed over";
        EXPECT_EQ(grid->currentIndex(), grid->IndexOf(grid->GetRows()->GetAt(c.row), c.pos));
        // Escape drops the refused text, so the next case starts without an open editor.
        QTest::keyClick(again, Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
    }
    ctrl.Update2Data();
    EXPECT_EQ(ctrl.rows[0].count, 42);
    EXPECT_DOUBLE_EQ(ctrl.rows[1].ratio, 1.5);
}

// A refused text's box shows only once its editor is closed, however the
// edit ends: Return (Qt's own commit) or Tab. The box is read while the
// event loop runs on and the grid is rebuilt meanwhile, as a timer's
// refresh does: nothing frees the editor under Qt's handling of it.
TEST_F(EditReportTest, ARefusalIsSaidAfterItsEditorClosedAndARebuildMeanwhileFreesNothingInUse)
{
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> end;
    };
    const Case cases[] = {
        {"Return", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"Tab", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }},
    };
    // Tab moves between cells only when cells can have the focus; without it the Tab case would
    // not end the edit.
    grid->FocusSubItems(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first function is asked while a box shows and its answers are kept in seen; the
        // second stands for the timer and rebuilds the grid at that moment.
        ReadBoxes boxes([this] { return grid->IsEditing(); }, [this] { grid->Populate(); });
        QLineEdit* e = CellTyping::OpenCellEditor(*grid, 0, 1);
        ASSERT_NE(e, nullptr);
        CellTyping::Enter(*e, QStringLiteral("25.7"), true);
        // The editor may be closed and freed in here, so e is not touched afterwards.
        c.end(e);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty() && !grid->IsEditing(); }));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("数量 \"25.7\" 不是 0-100 内的整数")});
        // Exactly one answer also means exactly one box.
        EXPECT_EQ(boxes.seen, std::vector<bool>{false}) << "no editor open while the box shows";
        EXPECT_EQ(grid->model()->data(grid->IndexOf(grid->GetRows()->GetAt(0), 1)).toString(), "5");
        EXPECT_EQ(grid->currentIndex().column(), 1) << "the refused cell keeps the focus";
        EXPECT_TRUE(ctrl.valueChanged.empty());
    }
    // After two refusals with a rebuild in between, a good number must still go in.
    TypeAndCommit(0, 1, "60");
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 60);
}

// Keys typed into a cell's editor, left open, then the grid rebuilt as a
// refresh or a run's message rebuilds it: another row changed, a row added
// above, sorted, grouped, the pane resized, the focus moved by the window,
// a row removed. The same editor stays open on its record and column with
// its text, cursor and selection, over its cell, and nothing is stored;
// the keys typed after and Return store the whole text into its record.
TEST_F(EditReportTest, ARebuildKeepsTheOpenEditorWithItsTextCursorAndSelection)
{
    QLineEdit* e = CellTyping::OpenCellEditor(*grid, 1, 1);   // 乙's count, 7
    ASSERT_NE(e, nullptr);
    CellTyping::Enter(*e, QStringLiteral("45"), true);
    // Selects the 5 backwards, which leaves the text "45", the cursor at 1 and "5" selected. The 2
    // typed at the end replaces the selection and makes 42; had a rebuild lost it, the result
    // would be another number.
    QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(e->selectedText(), "5");
    // The record is held instead of a row number, since adding, sorting and grouping move its row.
    CXTPReportRecord* edited = grid->GetRecords()->GetAt(1);
    // Goes into the grid in the third step, is focused in a later one and taken out in the last,
    // so these steps cannot change places.
    auto* added = new CXTPReportRecord;
    // One cell for each column, so that each column finds an item at its index in the new record.
    for (int i = 0; i < grid->GetColumns()->GetCount(); ++i)
        added->AddItem(new CXTPReportRecordItemText(QStringLiteral("新")));
    // The steps build on each other: the sort stays on while the grid is grouped. AutoGrouping is
    // a switch, so its second call ungroups.
    const struct {
        const char* name;
        std::function<void()> rebuild;
    } rebuilds[] = {
        {"a rebuild", [&] { grid->Populate(); }},
        {"another row changed",
         [&] {
             static_cast<CXTPReportRecordItemText*>(Item(0, 6))->SetValue(QStringLiteral("运行"));
             grid->Populate();
         }},
        {"a row added above",
         [&] {
             grid->GetRecords()->InsertAt(0, added);
             grid->Populate();
         }},
        {"sorted", [&] {
             grid->SetSortColumn(grid->GetColumns()->GetAt(2), false);
             grid->Populate();
         }},
        {"grouped", [&] { grid->AutoGrouping(); }},
        {"no longer grouped", [&] { grid->AutoGrouping(); }},
        {"the pane resized", [&] { pane.resize(pane.width() - 40, pane.height() - 20); }},
        {"the focus moved by the window", [&] { ctrl.SetFocusRecord(added); }},
        {"a row removed",
         [&] {
             grid->GetRecords()->RemoveRecord(added);
             grid->Populate();
         }},
    };
    for (const auto& r : rebuilds) {
        SCOPED_TRACE(r.name);
        r.rebuild();
        EXPECT_TRUE(grid->IsEditing());
        EXPECT_EQ(CellTyping::OpenLineEditor(*grid), e) << "the same editor";
        EXPECT_EQ(host.focusWidget(), e);
        EXPECT_EQ(e->text(), "45");
        EXPECT_EQ(e->cursorPosition(), 1);
        EXPECT_EQ(e->selectedText(), "5");
        // The row is looked up after each rebuild, because a row pointer from before it may no
        // longer belong to the grid.
        CXTPReportRow* row = grid->GetRows()->Find(edited);
        ASSERT_NE(row, nullptr);
        // Also holds after the window moved the focus to the added record: while an editor is
        // open, its cell stays the current one.
        EXPECT_EQ(grid->currentIndex(), grid->IndexOf(row, 1));
        EXPECT_EQ(e->geometry(), grid->visualRect(grid->IndexOf(row, 1))) << "over its cell";
        // Still 7: a rebuild neither stores the open text nor reports a change.
        EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(edited->GetItem(1))->GetValue(), 7);
        EXPECT_TRUE(ctrl.valueChanged.empty());
    }
    QTest::keyClicks(e, "2");
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(edited->GetItem(1))->GetValue(), 42);
    EXPECT_EQ(ctrl.valueChanged, std::vector<int>{1});
    ctrl.Update2Data();
    EXPECT_EQ(ctrl.rows[1].count, 42);
    // The neighbour keeps its 5, so the text went to the record it was typed for and not to
    // whatever row stood at the old place.
    EXPECT_EQ(ctrl.rows[0].count, 5);
}

// A cell's editor left open whose record goes: the grid emptied for a
// refill (a window's refresh), the record removed, or hidden. The edit ends
// and its text is stored nowhere: a text the user changed is said to be
// lost once the event loop is back, an editor opened and left as it was
// ends quietly.
TEST_F(EditReportTest, AnEditorWhoseRecordGoesEndsWithoutStoringItsText)
{
    // The three ways take the record from under the editor differently: new records in place of
    // the old, one record less, or the record still there but without a row.
    const struct {
        const char* name;
        std::function<void()> go;
    } cases[] = {
        {"the grid refilled", [&] { ctrl.ReFreshReport(); }},
        {"the record removed",
         [&] {
             grid->GetRecords()->RemoveAt(1);
             grid->Populate();
         }},
        {"the record hidden",
         [&] {
             grid->GetRecords()->GetAt(1)->SetVisible(false);
             grid->Populate();
         }},
    };
    for (const auto& c : cases)
        for (bool typed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (typed ? ", typed" : ", as it was"));
            // Restores the three records, as the case before may have removed or hidden one. The
            // data it fills from is never changed here.
            ctrl.ReFreshReport();
            MessageBoxRecorder boxes;
            QLineEdit* e = CellTyping::OpenCellEditor(*grid, 1, 1);
            ASSERT_NE(e, nullptr);
            if (typed)
                CellTyping::Enter(*e, QStringLiteral("4"), true);
            // Ends the edit, so e must not be used from here on.
            c.go();
            EXPECT_FALSE(grid->IsEditing());
            EXPECT_EQ(host.focusWidget(), grid) << "the focus back on the grid";
            EXPECT_TRUE(boxes.texts.empty()) << "not while the grid is rebuilt";
            // A zero timer set now comes after the box's.
            bool after = false;
            QTimer::singleShot(0, [&] { after = true; });
            ASSERT_TRUE(PumpUntil([&] { return after; }));
            // With a changed text the box names the column and the text lost; without one no box
            // comes.
            EXPECT_EQ(boxes.texts, typed ? std::vector<QString>{"表格已刷新，数量 \"4\" 未保存，请重新输入"}
                                         : std::vector<QString>{});
            EXPECT_TRUE(ctrl.valueChanged.empty());
            // Writes back the records that are left. The 7 shows that the 4 did not reach the data
            // by this way either.
            ctrl.Update2Data();
            EXPECT_EQ(ctrl.rows[1].count, 7);
        }
}

// A text the cell refuses, its editor left by a click on another widget
// of the window (the press takes the focus): the box waits until the click
// is done, then the cell's editor is open again with the text. A command
// the click ran meanwhile (EndEdit) says it then and does not go on.
TEST_F(EditReportTest, ATextRefusedAsTheFocusLeavesIsSaidAfterTheClickAndItsEditorOpensAgain)
{
    QLineEdit other(&host);
    // Lies below the pane, which ends at 280, and inside the host's height of 300, so a click on
    // it does not touch the grid.
    other.setGeometry(0, 285, 100, 14);
    other.show();
    for (bool command : {false, true}) {
        SCOPED_TRACE(command ? "a command on the click" : "a plain click");
        MessageBoxRecorder boxes;
        bool went = false;
        QLineEdit* e = CellTyping::OpenCellEditor(*grid, 0, 1);
        ASSERT_NE(e, nullptr);
        CellTyping::Enter(*e, QStringLiteral("25.7"), true);
        // Sent to the window and not to the widget, so that Qt itself finds the widget under the
        // mouse and moves the focus as it does for a user's click.
        QTest::mousePress(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, other.geometry().center());
        EXPECT_EQ(host.focusWidget(), &other);
        bool looped = false;   // a zero timer set now comes after one the box would have
        QTimer::singleShot(0, [&] { looped = true; });
        ASSERT_TRUE(PumpUntil([&] { return looped; }));
        EXPECT_TRUE(boxes.texts.empty()) << "not while the button is held";
        QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, other.geometry().center());
        if (command)
            went = grid->EndEdit();
        ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty() && grid->IsEditing(); }));
        // Without the command went is simply left at false; the check has meaning for the pass
        // that called EndEdit.
        EXPECT_FALSE(went);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("数量 \"25.7\" 不是 0-100 内的整数")});
        QLineEdit* again = CellTyping::OpenLineEditor(*grid);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), "25.7");
        EXPECT_EQ(grid->currentIndex(), grid->IndexOf(grid->GetRows()->GetAt(0), 1));
        EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 5);
        // Closes the reopened editor without storing, so the second pass begins like the first.
        QTest::keyClick(again, Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
    }
    EXPECT_TRUE(ctrl.valueChanged.empty());
}

// Keys typed into a cell's editor, then the focus taken by another window
// (another program, a box from elsewhere): the editor stays open with its
// text and nothing is stored; back in the window, the user goes on typing
// in it.
TEST_F(EditReportTest, AnotherWindowTakingTheFocusLeavesTheEditorOpen)
{
    QLineEdit* e = CellTyping::OpenCellEditor(*grid, 0, 1);
    ASSERT_NE(e, nullptr);
    CellTyping::Enter(*e, QStringLiteral("4"), true);
    host.activateWindow();
    // The application's focus widget is set only while its window is active, so this waits for the
    // window as well.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == e; }));
    QWidget other;
    other.show();
    other.activateWindow();
    // Waits until the other window really is active; before that the grid would not yet have lost
    // the focus.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; }));
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(CellTyping::OpenLineEditor(*grid), e);
    EXPECT_EQ(e->text(), "4");
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 5);
    host.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == e; }));
    // Typed behind the 4 already there, which makes 42, so both the old text and the cursor have
    // survived.
    QTest::keyClicks(e, "2");
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
    EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(Item(0, 1))->GetValue(), 42);
}

TEST_F(EditReportTest, ChoiceCellStoresTheDataValueAndRunsItsCallback)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(0), 3));
    QTest::keyClick(grid, Qt::Key_F2);
    // A choice cell opens a combo box under another object name than the text cells use.
    auto* combo = OpenEditor<QComboBox>(grid->viewport(), "InplaceList");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "标样");
    // Entry 2 is "空白" with the data value 30. Changing the box alone stores nothing yet; Return
    // does.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    PumpUntil([&] { return !grid->IsEditing(); });
    EXPECT_EQ(static_cast<CComboReportItem*>(Item(0, 3))->m_nValue, 30);
    EXPECT_EQ(ctrl.kindChanged, 1);
    // Looks for the cell's text among the choices of column 3. The name "甲" is none of them, so
    // the data value is 0 and the index -1.
    EXPECT_EQ(ctrl.GetCmbCurSelData(Item(0, 0), 3), 0) << "no choice has the text of the name";
    EXPECT_EQ(ctrl.GetCmbCurSel(Item(0, 0), 3), -1);
}

TEST_F(EditReportTest, MouseTogglesCheckBoxesAndReportsClicksAndSelection)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(1, 0).center());
    const QRect cell = CellRect(1, 4);
    // The box covers a part of its cell only, so the style is asked for its rectangle with the
    // same options a drawn cell has; a click elsewhere in the cell could miss it.
    QStyleOptionViewItem opt;
    opt.initFrom(grid);
    opt.rect = cell;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_TRUE(Item(1, 4)->IsChecked());
    ASSERT_EQ(ctrl.checked.size(), 1u);
    EXPECT_EQ(ctrl.checked[0], 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_FALSE(ctrl.selChanged.empty());
    EXPECT_EQ(ctrl.selChanged.back(), 1);

    // Column 6 takes no editing, so the double click opens no editor and just reaches the
    // controller and moves the focus.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(2, 6).center());
    EXPECT_EQ(ctrl.dblClicks, 1);
    EXPECT_EQ(ctrl.GetFocusRecord(), grid->GetRecords()->GetAt(2));
}

// A box takes a tick from a click on it and from the space bar on its row
// (whichever cell has the focus), also where neither its cell nor its
// column takes text, and the controller hears of each; a grid or a row that
// takes no changes keeps its boxes as they are.
TEST_F(EditReportTest, BoxesTickByClickAndSpaceWhereGridAndRowTakeChanges)
{
    // Turns off both places that could allow text, the column and each cell, so a tick cannot be
    // due to either.
    grid->GetColumns()->GetAt(4)->SetEditable(false);
    for (int r = 0; r < 3; ++r)
        Item(r, 4)->SetEditable(false);
    auto box = [&](int row) {
        return ReportView::CheckBoxRect(*grid, grid->IndexOf(grid->GetRows()->GetAt(row), 4)).center();
    };
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, box(1));
    EXPECT_TRUE(Item(1, 4)->IsChecked());
    // Puts the focus on the state cell of row 2; the space bar then flips the box in column 4 of
    // that row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(2, 6).center());
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(Item(2, 4)->IsChecked());
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(Item(2, 4)->IsChecked());
    grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(1), 4));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(Item(1, 4)->IsChecked()) << "the focused box itself flips once";
    // In the order of the steps: the click on row 1, the space bar twice on row 2 and once on row
    // 1.
    EXPECT_EQ(ctrl.checked, (std::vector<int>{1, 2, 2, 1}));

    struct Case {
        const char* what;
        bool gridTakes, rowTakes;
    };
    // Each case closes one of the two conditions and leaves the other open, so each has to suffice
    // on its own.
    for (const Case& c : {Case{"read-only grid", false, true}, Case{"read-only row", true, false}}) {
        grid->AllowEdit(c.gridTakes);
        grid->GetRecords()->GetAt(0)->SetEditable(c.rowTakes);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, box(0));
        QTest::keyClick(grid, Qt::Key_Space);
        // Row 0 starts ticked, so a box still ticked was left alone by both the click and the key.
        EXPECT_TRUE(Item(0, 4)->IsChecked()) << c.what;
    }
    // Still the four reports from above; the refused attempts added none.
    EXPECT_EQ(ctrl.checked.size(), 4u);
}

TEST_F(EditReportTest, AutoSizeColumnsShareTheGridWidthInProportion)
{
    // Given widths 90, 60, 60, 70, 40, 90, 60: 470 in all.
    const int given[] = {90, 60, 60, 70, 40, 90, 60};
    for (int width : {680, 900}) {
        pane.resize(width, 280);
        QApplication::processEvents();
        // The widths are shares of the viewport and not of the pane, which also holds the frame.
        const int room = grid->viewport()->width();
        EXPECT_EQ(ReportView::ShownColumnsWidth(*grid), room) << "at " << width;
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(grid->header()->sectionSize(i), room * given[i] / 470.0, 1.0) << i << " at " << width;
        EXPECT_EQ(grid->GetColumns()->GetAt(0)->GetWidth(), 90) << "the given width stays the column's share";
    }
    // Narrow: a column whose share would cut its cells keeps what they need.
    pane.resize(330, 280);
    QApplication::processEvents();
    EXPECT_EQ(ReportView::ShownColumnsWidth(*grid), grid->viewport()->width());
    EXPECT_EQ(ReportView::CutCells(*grid).join(" | "), QString());
    ReportView::Screenshot(*grid, "report-grid-narrow.png");
    pane.resize(680, 280);
    QApplication::processEvents();
    EXPECT_EQ(ReportView::CutCells(*grid).join(" | "), QString());
    EXPECT_EQ(ReportView::CutHeaders(*grid).join(" | "), QString());
    EXPECT_EQ(ReportView::RowsInView(*grid), 3);
    ReportView::Screenshot(*grid, "report-grid-auto-size.png");

    // A fixed column keeps its width; the others share what is left.
    grid->GetColumns()->GetAt(6)->SetAutoSize(false);
    // The flag alone does not move the sections; this call lays the columns out again.
    grid->UpdateColumnVisibility();
    const int room = grid->viewport()->width();
    EXPECT_EQ(grid->header()->sectionSize(6), 60);
    EXPECT_EQ(ReportView::ShownColumnsWidth(*grid), room);
    // Without the 60 fixed pixels the given widths add up to 470 - 60 = 410, and the room shared
    // is smaller by the same 60.
    EXPECT_NEAR(grid->header()->sectionSize(0), (room - 60) * 90 / 410.0, 1.0);

    // A column the user widens keeps its larger share at another width.
    grid->header()->resizeSection(0, grid->header()->sectionSize(0) * 2);
    pane.resize(900, 280);
    QApplication::processEvents();
    const int wide = grid->viewport()->width();
    EXPECT_EQ(ReportView::ShownColumnsWidth(*grid), wide);
    EXPECT_NEAR(double(grid->header()->sectionSize(0)) / grid->header()->sectionSize(5), 2.0, 0.05);
    EXPECT_EQ(grid->header()->sectionSize(6), 60);
}

TEST_F(EditReportTest, AGridChangedWhileHiddenSizesItsColumnsWhenShown)
{
    // Hidden, as on a tab page behind another: a column goes and the pane
    // narrows; the widths follow once the grid shows again.
    pane.hide();
    grid->GetColumns()->GetAt(6)->SetVisible(false);
    pane.resize(600, 280);
    grid->Populate();
    pane.show();
    QApplication::processEvents();
    // Measured after the pane is shown again, since the width set while it was hidden decides the
    // shares.
    const int room = grid->viewport()->width();
    EXPECT_EQ(ReportView::ShownColumnsWidth(*grid), room);
    // The six columns left add up to 470 - 60 = 410.
    const int given[] = {90, 60, 60, 70, 40, 90};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(grid->header()->sectionSize(i), room * given[i] / 410.0, 1.0) << i;
    EXPECT_EQ(ReportView::CutCells(*grid).join(" | "), QString());
}

TEST_F(EditReportTest, GridLinesFollowTheGridStyle)
{
    // Rows of light grey pixels: the horizontal lines between the rows.
    auto lineRows = [&](const char* name) {
        grid->viewport()->update();
        const QImage shot = grid->viewport()->grab().toImage();
        // The picture is written to disk only when the variable names a directory; the count below
        // does not need it.
        if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
            shot.save(QString::fromLocal8Bit(dir) + "/" + name);
        int rows = 0;
        for (int y = 0; y < shot.height(); ++y) {
            int grey = 0;
            for (int x = 0; x < shot.width(); ++x)
                grey += shot.pixel(x, y) == QColor(192, 192, 192).rgb();
            // More than half of a pixel row must have the line's colour, so single grey pixels
            // from letters or box edges are not taken for a line.
            rows += grey > shot.width() / 2;
        }
        return rows;
    };
    EXPECT_GE(lineRows("report-grid.png"), 3) << "one line under each of the three rows";
    ctrl.SetNoGridLine();
    EXPECT_EQ(lineRows("report-grid-no-lines.png"), 0);
}

TEST_F(EditReportTest, ReadOnlyControllerRefusesEveryEdit)
{
    ctrl.m_bReadOnly = true;
    // The flag is read when the columns are made, so it takes a refresh to reach columns that
    // already exist.
    ctrl.ReFreshReport();
    for (int i : {0, 1, 2, 4, 5, 6})   // the columns made from descriptions
        EXPECT_FALSE(grid->GetColumns()->GetAt(i)->IsEditable()) << i;
    EXPECT_FALSE(grid->IsAllowEdit());
    EXPECT_EQ(OpenLineEditor(0, 0), nullptr);
    // Ready to choose entry 1, so a menu that did open would be answered and counted in shown.
    MenuAnswer menu(1);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, CellRect(0, 0).center());
    EXPECT_EQ(menu.shown, 0) << "no row menu when editing is not allowed";
}

TEST_F(EditReportTest, RowMenuNumbersEntriesAndRunsTheChosenOneWithTheClickedRow)
{
    // Answers the menu in the user's place with the entry of id 2, and keeps the ids and check
    // marks it saw.
    MenuAnswer menu(2);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, CellRect(1, 1).center());
    ASSERT_EQ(menu.shown, 1);
    EXPECT_EQ(menu.ids, (std::vector<UINT>{1, 2, 3}));
    EXPECT_EQ(menu.checked, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(ctrl.menuRows.size(), 1u);
    EXPECT_EQ(ctrl.menuRows[0].first, 2);
    // The function gets the row that was clicked, not the one that had the focus before.
    EXPECT_EQ(ctrl.menuRows[0].second, grid->GetRows()->GetAt(1));

    // Below the last row the default decision shows no menu.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(10, grid->viewport()->height() - 3));
    EXPECT_EQ(menu.shown, 1);

    // 0 is the answer of a menu closed without a choice; no entry has that id.
    EXPECT_FALSE(ctrl.DoRClickMenuFunc(0, nullptr)) << "a dismissed menu runs nothing";
    QMenu m;
    // Added under an id of its own with an empty function. Calling an empty std::function throws,
    // so it must be recognised and skipped, while the id still counts as handled.
    ctrl.AppendMenuItem(m, "空", 77, CEditReportController::RowFunc());
    EXPECT_TRUE(ctrl.DoRClickMenuFunc(77, nullptr)) << "an empty function still counts as found";
}

TEST_F(EditReportTest, HeaderMenuTriesNumberedEntriesFirst)
{
    struct Case { int command; int number; };
    // Command 2 belongs to the numbered entry, which is called with 1; command 1 belongs to the
    // plain one, which stores -1. Each must run exactly one function.
    for (const Case& c : {Case{2, 1}, Case{1, -1}}) {
        ctrl.colMenu.clear();
        MenuAnswer menu(c.command);
        QHeaderView* header = grid->header();
        // Five pixels inside the third section and halfway down, so the column under the mouse is
        // column 2.
        const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
        // The menu event carries both positions: the local one tells the column, the global one a
        // place on the screen.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &ev);
        ASSERT_EQ(menu.shown, 1);
        ASSERT_EQ(ctrl.colMenu.size(), 1u) << c.command;
        EXPECT_EQ(ctrl.colMenu[0].first, c.number);
        EXPECT_EQ(ctrl.colMenu[0].second, grid->GetColumns()->GetAt(2));
    }
}

TEST_F(EditReportTest, CopyTextListsVisibleColumnsOfEveryRecord)
{
    struct Case { int hide; const char* text; };
    // One line of captions, then one per record, with tabs between the columns and CR LF at each
    // end. Choice and check box cells leave their place empty, so two tabs follow each other. A
    // hidden column is left out together with its tab.
    const Case cases[] = {
        {-1, "名称\t数量\t比例\t类型\t启用\t日期\t状态\r\n甲\t5\t1.00\t\t\t2024/3/1\t就绪\r\n"
             "乙\t7\t0.75\t\t\t\t就绪\r\n丙\t9\t1.25\t\t\t2024/5/6\t就绪\r\n"},
        {0, "数量\t比例\t类型\t启用\t日期\t状态\r\n5\t1.00\t\t\t2024/3/1\t就绪\r\n"
            "7\t0.75\t\t\t\t就绪\r\n9\t1.25\t\t\t2024/5/6\t就绪\r\n"},
        {6, "名称\t数量\t比例\t类型\t启用\t日期\r\n甲\t5\t1.00\t\t\t2024/3/1\r\n"
            "乙\t7\t0.75\t\t\t\r\n丙\t9\t1.25\t\t\t2024/5/6\r\n"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < grid->GetColumns()->GetCount(); ++i)
            grid->GetColumns()->GetAt(i)->SetVisible(i != c.hide);
        EXPECT_EQ(ctrl.Get2ClipStr(), QString::fromUtf8(c.text)) << c.hide;
    }
    ctrl.ToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), ctrl.Get2ClipStr());
    grid->GetRecords()->RemoveAll();
    grid->Populate();
    // The last case left column 6 hidden, hence no "状态" here. Without records the caption line
    // still comes.
    EXPECT_EQ(ctrl.Get2ClipStr(), QString::fromUtf8("名称\t数量\t比例\t类型\t启用\t日期\r\n"));
}

TEST_F(EditReportTest, CopyAcceleratorWithoutOwnCopyGoesToThePanesParent)
{
    // The host handles the copy command the pane passes up.
    int copies = 0;
    // The host's binding is made on this first use. The command id is in the low word of the first
    // parameter, so other commands arriving here are not counted.
    ZrWndBinding::Of(&host)->SetHandler(WM_COMMAND, [&](WPARAM w, LPARAM) -> LRESULT {
        copies += ZrLoWord(w) == ID_EDIT_COPY;
        return 0;
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // The command may arrive as a posted message after the key was handled, so events are run
    // until it has come.
    EXPECT_TRUE(PumpUntil([&] { return copies == 1; }));
}

TEST_F(EditReportTest, TabMovesToTheNextCellAndOpensItsEditorWhenCellFocusIsOn)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(0), 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 0) << "cell focus off: Tab does nothing";
    // The same key on the same cell now moves one column on, so the setting alone makes the
    // difference.
    grid->FocusSubItems(true);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_TRUE(grid->IsEditing());
}

TEST_F(EditReportTest, DateButtonOpensTheCalendarAndWritesTheChosenDay)
{
    struct Case { int row; Qt::Key key; QString expect; };
    const QString today = QDate::currentDate().toString("yyyy/M/d");
    // Escape keeps the day; Return on an empty cell writes today, where the calendar opens; Return
    // on a filled cell writes the day it already has.
    const Case cases[] = {{0, Qt::Key_Escape, "2024/3/1"}, {1, Qt::Key_Return, today},
                          {2, Qt::Key_Return, "2024/5/6"}};
    for (const Case& c : cases) {
        grid->setFocus();
        grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(c.row), 5));
        QTest::keyClick(grid, Qt::Key_F2);
        auto* button = OpenEditor<QToolButton>(grid->viewport(), "InplaceButton");
        ASSERT_NE(button, nullptr);
        // The calendar closes the cell's editor; its button must outlive its own click.
        bool clicking = false, goneWhileClicking = false;
        // Ends the connection with this pass: a button that lives on is
        // destroyed after these flags are gone.
        QObject pass;
        // Notes only a destruction that happens during the click; being freed later is how a
        // closed editor ends.
        QObject::connect(button, &QObject::destroyed, &pass,
                         [&] { goneWhileClicking = goneWhileClicking || clicking; });
        QDate shown;
        bool answered = false;
        // Stands for the user in the calendar, which may run its own event loop inside the click.
        // It looks again each millisecond until a calendar is open, then notes the day shown and
        // presses the key. After answering it sets no further timer, so none is left that refers
        // to this pass's variables.
        std::function<void()> answer = [&] {
            if (CMonthCalCtrlEx* cal = CMonthCalCtrlEx::Current()) {
                shown = cal->selectedDate();
                answered = true;
                QTest::keyClick(cal, c.key);
            } else if (!answered) {
                QTimer::singleShot(1, answer);
            }
        };
        QTimer::singleShot(0, answer);
        clicking = true;
        // May return only after the calendar has been answered, so the timer had to be started
        // before it.
        QTest::mouseClick(button, Qt::LeftButton);
        clicking = false;
        EXPECT_FALSE(goneWhileClicking) << c.row;
        // Waits both for the answer and for the calendar to be gone before the cell is read.
        ASSERT_TRUE(PumpUntil([&] { return answered && !CMonthCalCtrlEx::Current(); })) << c.row;
        EXPECT_EQ(shown.toString("yyyy/M/d"), c.row == 1 ? today : QString(c.expect)) << c.row;
        EXPECT_EQ(Item(c.row, 5)->GetCaption(nullptr), c.expect) << c.row;
        PumpUntil([&] { return !grid->IsEditing(); });
    }
}

TEST_F(EditReportTest, GroupingTogglesByTheOrderColumnAndHeightCountsRows)
{
    const int h = ctrl.GetHeight();
    // The three rows are equally high here, so three times the first one's height is enough.
    EXPECT_EQ(h, grid->GetHeaderHeight() + 3 * grid->GetRowHeight(grid->GetRows()->GetAt(0)));
    grid->AutoGrouping();
    EXPECT_EQ(grid->GetGroupColumn(), grid->GetColumns()->GetAt(0));
    // The names differ, so each row forms a group of its own: three group rows and three data
    // rows.
    EXPECT_EQ(grid->GetRows()->GetCount(), 6) << "three groups of one row";
    EXPECT_TRUE(grid->GetRows()->GetAt(0)->IsGroupRow());
    grid->AutoGrouping();
    EXPECT_EQ(grid->GetRows()->GetCount(), 3);
    auto* rec = grid->AddOneEmptyRecord();
    // The empty record has one cell for each column.
    EXPECT_EQ(rec->GetItemCount(), 7);
    EXPECT_EQ(grid->GetRows()->GetCount(), 3) << "not shown before Populate";
    grid->GetRecords()->RemoveRecord(rec);
}

TEST_F(EditReportTest, FocusRecordFollowsSortingAndUnknownRecordsChangeNothing)
{
    // Sorted by the count downwards: 9, 7, 5. The first record therefore shows as the last row,
    // index 2.
    grid->SetSortColumn(grid->GetColumns()->GetAt(1), false);
    grid->Populate();
    EXPECT_EQ(grid->GetRows()->GetAt(0)->GetRecord(), grid->GetRecords()->GetAt(2));
    ctrl.SetFocusRecord(grid->GetRecords()->GetAt(0));
    EXPECT_EQ(grid->GetFocusedRow()->GetIndex(), 2);
    // Has never been in the grid, so there is no row to go to and the focus stays where it was.
    CXTPReportRecord stray;
    ctrl.SetFocusRecord(&stray);
    EXPECT_EQ(ctrl.GetFocusRecord(), grid->GetRecords()->GetAt(0));
}

TEST(EditReportController, ConfiguredColumnsAreOwnedByEachCopy)
{
    CEditReportController a;
    // The list holds plain pointers that the controller owns, so a copy needs descriptions of its
    // own.
    a.m_configColumns.push_back(new CRecordItemInfo(0, 0, "k", "K", "Group", 50, true, true, -1, true, true, false, 0));
    auto* b = new CEditReportController(a);
    ASSERT_EQ(b->m_configColumns.size(), 1u);
    // Different pointers, not just equal content: with shared ones, deleting b would free what a
    // still uses.
    EXPECT_NE(b->m_configColumns[0], a.m_configColumns[0]);
    EXPECT_EQ(b->m_configColumns[0]->m_strCaption, "K");
    delete b;
    EXPECT_EQ(a.m_configColumns[0]->m_strCaption, "K") << "the original's descriptions survive the copy";
    CEditReportController c;
    // Assignment has to copy the descriptions just as the copy constructor does.
    c = a;
    EXPECT_NE(c.m_configColumns[0], a.m_configColumns[0]);
}

TEST(EditReportController, ConfiguredColumnsHideGroupsAndWrapText)
{
    struct Ctl : CEditReportController {
        // The number is the item index of the first configured column; the next ones count on from
        // it, giving 3 and 4 although both descriptions say 0.
        bool InitReport() override { return InitConfigReport(3); }
    } ctl;
    // The kind "Group" makes a column that exists but is not shown.
    ctl.m_configColumns.push_back(new CRecordItemInfo(0, 0, "g", "组", "Group", 50, true, true, -1, true, true, false, 0));
    // The last true flag asks for wrapped text: this column gets DT_WORDBREAK, and the grid gives
    // up its fixed row height so that rows can grow.
    ctl.m_configColumns.push_back(new CRecordItemInfo(0, 0, "w", "注", "", 80, true, true, -1, true, true, true, 0));
    QWidget host;
    CEditReportPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    CXTPReportColumns* cols = pane.m_report.GetColumns();
    ASSERT_EQ(cols->GetCount(), 2);
    EXPECT_EQ(cols->GetAt(0)->GetItemIndex(), 3);
    EXPECT_EQ(cols->GetAt(1)->GetItemIndex(), 4);
    EXPECT_FALSE(cols->GetAt(0)->IsVisible());
    EXPECT_TRUE(cols->GetAt(1)->IsVisible());
    // One wrapping column is enough to change this for the whole grid.
    EXPECT_FALSE(pane.m_report.GetPaintManager()->m_bFixedRowHeight);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cols->GetAt(i)->GetEditOptions()->m_dwEditStyle, 0x1044u) << i;
    EXPECT_TRUE(cols->GetAt(1)->GetAlignment() & DT_WORDBREAK);
    EXPECT_FALSE(cols->GetAt(0)->GetAlignment() & DT_WORDBREAK);
}

TEST(CEditReportPane, ToolBarButtonsRunTheirFunctionsAndSitAboveTheGrid)
{
    struct Ctl : CEditReportController {
        int clicks = 0;
        bool InitReport() override
        {
            CEditReportController::InitReport();
            // Spelled in lower case on purpose, beside the exact "Combo" of the next column; the
            // last two checks compare them.
            CreateOneCol(0, CRecordItemInfo(0, 0, "a", "A", "combo", 50, true, true, -1, true, true, false, 0));
            CreateOneCol(1, CRecordItemInfo(0, 1, "b", "B", "Combo", 50, true, true, -1, true, true, false, 0));
            return true;
        }
        bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override
        {
            bar.CreateToolBar(0x50010010, parent);
            auto* add = new CXTPToolBar_CustumButton;
            add->SetClickCallBack([this] { ++clicks; });
            // The id also becomes the button's object name, by which the test finds it below.
            bar.AddButton(add, 32771, "添加");
            return true;
        }
    } ctl;
    QWidget host;
    CEditReportPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    host.show();
    ASSERT_TRUE(pane.m_toolBar.IsCreated());
    EXPECT_EQ(pane.m_toolBar.objectName(), "59392");
    // Measured instead of given: the bar decides its own height, and the grid gets the 200 - h
    // that remain.
    const int h = pane.m_toolBar.height();
    EXPECT_GT(h, 0);
    EXPECT_EQ(pane.m_toolBar.geometry(), QRect(0, 0, 300, h));
    EXPECT_EQ(pane.m_report.geometry(), QRect(0, h, 300, 200 - h));
    // Bar and grid must be laid out again with the pane: the width follows, and the bar keeps its
    // height.
    pane.resize(400, 300);
    EXPECT_EQ(pane.m_report.geometry(), QRect(0, h, 400, 300 - h));
    QWidget* button = pane.m_toolBar.findChild<QWidget*>("32771");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ctl.clicks, 1);
    // Reaches the tool bar as well as the grid, so its buttons cannot be pressed either.
    ctl.AllowEdit(false);
    EXPECT_FALSE(pane.m_toolBar.isEnabled());

    // "Combo" spelled exactly makes a choice column; other spellings a plain one.
    EXPECT_FALSE(pane.m_report.GetColumns()->GetAt(0)->GetEditOptions()->m_bComboButton);
    EXPECT_TRUE(pane.m_report.GetColumns()->GetAt(1)->GetEditOptions()->m_bComboButton);
}

TEST(CEditReportPane, WithoutAToolBarTheGridFillsThePane)
{
    CEditReportController ctl;
    QWidget host;
    CEditReportPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    // The plain controller makes no tool bar, so the grid starts at the top of the pane.
    EXPECT_FALSE(pane.m_toolBar.IsCreated());
    EXPECT_EQ(pane.m_report.geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(ctl.GetHeight(), pane.m_report.GetHeaderHeight()) << "an empty grid: the header alone";
    ctl.AllowEdit(false);   // no tool bar window: only the records change
    CEditReportController loose;
    loose.ReFreshReport();   // not attached: nothing happens
}

// A controller let go by its pane (another set, none set, or the pane gone)
// keeps nothing of the pane, so it may outlive the grid in any owner's
// member order: its later calls and its destructor reach no freed grid.
TEST(CEditReportPane, AControllerLetGoHoldsNothingOfThePane)
{
    enum class LetGo { ByNone, ByAnother, ByThePanesEnd };
    for (LetGo how : {LetGo::ByNone, LetGo::ByAnother, LetGo::ByThePanesEnd}) {
        SCOPED_TRACE(static_cast<int>(how));
        CEditReportController other;
        // Held by pointer so that it can be destroyed at a chosen moment, after the pane is gone.
        auto ctl = std::make_unique<CEditReportController>();
        {
            QWidget host;
            auto pane = std::make_unique<CEditReportPane>();
            pane->SetController(ctl.get());
            ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
            ASSERT_EQ(ctl->GetEditReport(), &pane->m_report);
            // For the third way the controller is still attached here and is let go by the pane's
            // own end.
            if (how != LetGo::ByThePanesEnd) {
                pane->SetController(how == LetGo::ByAnother ? &other : nullptr);
                EXPECT_EQ(ctl->GetEditReport(), nullptr);
                EXPECT_EQ(ctl->m_pToolBarWnd, nullptr);
                // The grid must forget the controller too, not just the controller the grid, or
                // its next notification would go to the old one.
                EXPECT_NE(pane->m_report.GetController(), ctl.get());
            }
            // The pane ends before its host and while both controllers still live.
            pane.reset();
        }
        EXPECT_EQ(ctl->GetEditReport(), nullptr);
        EXPECT_EQ(ctl->m_pToolBarWnd, nullptr);
        EXPECT_EQ(other.GetEditReport(), nullptr);
        // Called with no grid and no tool bar left; both calls must find that out and do nothing.
        ctl->AllowEdit(false);
        ctl->ReFreshReport();
        ctl.reset();
    }
}

TEST(CEditReport, ItemMetricsHookColoursCellsAndHighlightedCellsKeepTheirColour)
{
    struct Ctl : CEditReportController {
        bool InitReport() override
        {
            CEditReportController::InitReport();
            CreateOneCol(0, CRecordItemInfo(0, 0, "s", "状态", "", 80, false, true, -1, true, true, false, 0));
            return true;
        }
        bool FillReport() override
        {
            for (int i = 0; i < 2; ++i) {
                auto* rec = new CEditRecord;
                auto* cell = new CXTPReportRecordItemText_test;
                cell->SetValue(i ? "运行" : "停止");
                cell->SetBackgroundColor(QColor(0, 200, 0));
                // Both cells are green, but only the second is marked as highlighted, which makes
                // its row keep the colour.
                cell->m_bHighlight = i == 1;
                rec->AddItem(cell);
                GetEditReport()->AddRecord(rec);
            }
            return true;
        }
        void OnReportGetItemMetrics(NMHDR* nm, LRESULT*) override
        {
            auto* m = reinterpret_cast<XTP_NM_REPORTITEMMETRICS*>(nm);
            // Colours the text of the first row alone. For the second the model then returns no
            // colour at all and leaves the choice to the view.
            if (m->pDrawArgs->pRow->GetIndex() == 0)
                m->pItemMetrics->clrForeground = QColor(255, 0, 0);
        }
    } ctl;
    QWidget host;
    CEditReportPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 200, 100), &host), 1);
    CEditReport& grid = pane.m_report;
    // Read through the model's roles, the way the view gets the colours when it draws a cell.
    const QModelIndex first = grid.IndexOf(grid.GetRows()->GetAt(0), 0);
    const QModelIndex second = grid.IndexOf(grid.GetRows()->GetAt(1), 0);
    EXPECT_EQ(first.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_FALSE(second.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(second.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 200, 0));
    CXTPReportRow* row0 = grid.GetRows()->GetAt(0);
    CXTPReportRow* row1 = grid.GetRows()->GetAt(1);
    EXPECT_NE(dynamic_cast<CXTPReportRow_Batch_Test*>(row0), nullptr) << "the grid's own row type";
    // Concerns the cell's own background: a plain cell gives it up, a highlighted one holds on to
    // it.
    EXPECT_FALSE(row0->KeepsItemBackground(grid.GetRecords()->GetAt(0)->GetItem(0)));
    EXPECT_TRUE(row1->KeepsItemBackground(grid.GetRecords()->GetAt(1)->GetItem(0)));
}

TEST_F(EditReportTest, ControllerMayRebuildTheGridFromAChangeNotification)
{
    struct Rebuilding : TestController {
        void OnItemValueChanged(NMHDR* nm, LRESULT* r) override
        {
            // The order matters. The notification points at a row and a cell that the rebuild
            // replaces, so it is written down first. Then the new value goes from the cells into
            // rows, because the refresh fills the cells from there and would otherwise bring back
            // the old one.
            TestController::OnItemValueChanged(nm, r);
            Update2Data();
            ReFreshReport();
        }
    };
    Rebuilding ctl;
    // Its own copy of the rows, as records point into the vector of the controller that filled
    // them.
    ctl.rows = ctrl.rows;
    QWidget host2;
    CEditReportPane pane2;
    pane2.SetController(&ctl);
    ASSERT_EQ(pane2.CreatePaneWnd(QRect(0, 0, 600, 200), &host2), 1);
    host2.show();
    CEditReport& g = pane2.m_report;
    g.setFocus();
    g.setCurrentIndex(g.IndexOf(g.GetRows()->GetAt(1), 1));
    QTest::keyClick(&g, Qt::Key_F2);
    auto* e = OpenEditor<QLineEdit>(g.viewport(), "InplaceEdit");
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, "42");
    QTest::keyClick(e, Qt::Key_Return);
    PumpUntil([&] { return !ctl.valueChanged.empty(); });
    // Lets what was put off during the rebuild run before the grid is checked.
    QApplication::processEvents();
    EXPECT_EQ(ctl.rows[1].count, 42);
    EXPECT_EQ(g.GetRows()->GetCount(), 3);
    // The new cell shows 42, so the value has gone from the old cell into the data and back.
    EXPECT_EQ(g.model()->data(g.IndexOf(g.GetRows()->GetAt(1), 1)).toString(), "42");
}

// A controller whose commit on leaving an edited row rebuilds the grid (as
// an event that refills it does): sorted by a header, the rebuild keeps the
// sort under its arrow, and the clicked row is the selected one, with no
// editor opened by the click.
TEST_F(EditReportTest, ARebuildOnLeavingARowKeepsTheSortAndTheClickedRow)
{
    struct Rebuilding : TestController {
        void OnReportSelChanged(int row) override
        {
            TestController::OnReportSelChanged(row);
            // The flag is cleared before the refresh starts, so selection changes caused by the
            // rebuild itself do not start another one.
            if (std::exchange(pending, false))
                ReFreshReport();
        }
        bool pending = false;
    };
    Rebuilding ctl;
    ctl.rows = ctrl.rows;
    QWidget host2;
    host2.resize(700, 300);
    CEditReportPane pane2;
    pane2.SetController(&ctl);
    ASSERT_EQ(pane2.CreatePaneWnd(QRect(0, 0, 680, 280), &host2), 1);
    host2.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host2));
    CEditReport& g = pane2.m_report;
    // Reads the names in the order shown, which tells the sort without asking for it.
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < g.GetRows()->GetCount(); ++r)
            out << g.model()->data(g.IndexOf(g.GetRows()->GetAt(r), 0)).toString();
        return out;
    };
    QHeaderView* header = g.header();
    // A click in the middle of the third header sorts by the ratio upwards: 0.75, 1.00, 1.25.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    const QStringList sorted = names();
    ASSERT_EQ(sorted, (QStringList{"乙", "甲", "丙"})) << "by the ratio";
    // Neighbouring numbers differ, so each click lands on a row that was not selected just before,
    // and the selection change that triggers the rebuild does come.
    for (int r : {2, 0, 1, 2}) {
        const QPoint at = g.visualRect(g.IndexOf(g.GetRows()->GetAt(r), 1)).center();
        // The row is remembered by its name, because the rebuild during the click replaces the row
        // objects.
        const QString under = g.model()->data(g.IndexOf(g.HitTest(at), 0)).toString();
        ctl.pending = true;
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(ctl.pending) << "rebuilt";
        // A single click: no editor, also not one the double-click interval
        // would open on a row pressed while selected.
        EXPECT_FALSE(QTest::qWaitFor([&] { return g.IsEditing(); }, 3 * QApplication::doubleClickInterval()))
            << under.toStdString();
        EXPECT_EQ(names(), sorted);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), 2);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // One row selected, and the one clicked: a rebuild must neither lose the selection nor
        // leave a second one.
        const std::vector<CXTPReportRow*> selected = g.GetSelectedRows();
        ASSERT_EQ(selected.size(), 1u) << under.toStdString();
        EXPECT_EQ(g.model()->data(g.IndexOf(selected[0], 0)).toString(), under);
        EXPECT_EQ(g.GetFocusedRow(), selected[0]);
    }
    // No sort: no arrow.
    g.SetSortColumn(nullptr, true);
    ctl.ReFreshReport();
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(names(), (QStringList{"甲", "乙", "丙"}));
}

TEST_F(EditReportTest, DoubleClickOpensTheEditorAndClickingElsewhereCommits)
{
    // press, release, double click, release: what a double click delivers
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(2, 0).center());
    // The first click alone selects the row; the second press is what opens the editor.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(2, 0).center());
    auto* e = OpenEditor<QLineEdit>(grid->viewport(), "InplaceEdit");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isVisible());
    e->selectAll();
    QTest::keyClicks(e, "xyz");
    // Goes to a cell that takes no editing, so the click ends the open edit without starting
    // another one.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(0, 6).center());
    PumpUntil([&] { return !grid->IsEditing(); });
    EXPECT_EQ(static_cast<CXTPReportRecordItemText*>(Item(2, 0))->GetValue(), "xyz");
    EXPECT_FALSE(ctrl.valueChanged.empty());
    EXPECT_EQ(ctrl.GetFocusRecord(), grid->GetRecords()->GetAt(0));
}

TEST(CEditReportPane, ChoiceAndCheckCallbacksMayRebuildTheGrid)
{
    // A controller that rebuilds its rows from a choice's callback and from a
    // check notification, as tables do whose columns depend on a choice.
    struct Rebuilding : TestController {
        bool FillReport() override
        {
            // The base fills the grid first and sets its own callbacks; the loop then replaces
            // those of the choice cells.
            TestController::FillReport();
            CXTPReportRecords* recs = GetEditReport()->GetRecords();
            for (int i = 0; i < recs->GetCount(); ++i) {
                auto* kind = static_cast<CComboReportItem*>(recs->GetAt(i)->GetItem(3));
                kind->SetCallBack([this, kind] {
                    ++kindChanged;
                    // Read from the cell before the refresh, which replaces that cell and with it
                    // the function running here; nothing of the old cell is used afterwards. It
                    // writes to the first row, so it suits a change made there.
                    rows[0].kind = kind->m_nValue;
                    ReFreshReport();
                });
            }
            return true;
        }
        void OnReportCheckItem(NMHDR* nm) override
        {
            TestController::OnReportCheckItem(nm);
            // As with a changed value: the tick has to be in rows before the refresh fills the
            // cells from them.
            Update2Data();
            ReFreshReport();
        }
        void OnItemValueChanged(NMHDR* nm, LRESULT* r) override
        {
            auto* n = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
            // Only compares the pointer with the grid's rows, so the check itself would not read a
            // row that is already gone.
            bool shown = false;
            for (int i = 0; i < GetEditReport()->GetRows()->GetCount(); ++i)
                shown = shown || GetEditReport()->GetRows()->GetAt(i) == n->pRow;
            EXPECT_TRUE(shown) << "the notified row is a row of the grid";
            TestController::OnItemValueChanged(nm, r);
        }
    } ctl;
    ctl.rows = {{"甲", 5, 1.0, 10, true, QDate(2024, 3, 1)}, {"乙", 7, 0.75, 20, false, QDate()}};
    QWidget host;
    host.resize(700, 300);
    CEditReportPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 680, 280), &host), 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    CEditReport& g = pane.m_report;

    g.setFocus();
    g.setCurrentIndex(g.IndexOf(g.GetRows()->GetAt(0), 3));
    QTest::keyClick(&g, Qt::Key_F2);
    auto* combo = OpenEditor<QComboBox>(g.viewport(), "InplaceList");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(2);
    // Runs the callback, which rebuilds the grid while the edit is still being finished.
    QTest::keyClick(combo, Qt::Key_Return);
    PumpUntil([&] { return !g.IsEditing(); });
    QApplication::processEvents();
    EXPECT_EQ(ctl.kindChanged, 1);
    EXPECT_EQ(ctl.rows[0].kind, 30);
    EXPECT_TRUE(ctl.valueChanged.empty()) << "no change is told of a row the callback has rebuilt";
    ASSERT_EQ(g.GetRows()->GetCount(), 2);
    // The data value 30 shows as its text again, in a row made after the choice.
    EXPECT_EQ(g.model()->data(g.IndexOf(g.GetRows()->GetAt(0), 3)).toString(), "空白");

    const QRect cell = g.visualRect(g.IndexOf(g.GetRows()->GetAt(1), 4));
    QStyleOptionViewItem opt;
    opt.initFrom(&g);
    opt.rect = cell;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = g.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &g);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QApplication::processEvents();
    // The rebuild sets the box again from the data, and that must not be reported as a second
    // tick.
    ASSERT_EQ(ctl.checked.size(), 1u);
    EXPECT_TRUE(ctl.rows[1].on);
    ASSERT_EQ(g.GetRows()->GetCount(), 2);
    EXPECT_TRUE(g.GetRecords()->GetAt(1)->GetItem(4)->IsChecked());
}

TEST(CRecord_WebRecord, RowReadsItsCellsFromItsObject)
{
    struct Template {
        QString name;
        bool shared;
    };
    struct TemplateRecord : CRecord_WebRecord<Template> {
        using CRecord_WebRecord::CRecord_WebRecord;
        // Gives each cell its text from the object behind the row: the name as it is, and the flag
        // as "1" or "0", the form a check box cell reads.
        QString GetFieldText(const QString& key) override
        {
            return key == "name" ? m_pObj->name : (m_pObj->shared ? "1" : "0");
        }
    };
    // The record keeps a pointer to the object, so the object is declared first and lives longer.
    Template t{"报告模板", true};
    TemplateRecord rec(&t);
    EXPECT_EQ(rec.GetObj(), &t);
    // The cell is built from the text GetFieldText returns for the field named in the description,
    // so the object must be set before the first cell is added.
    rec.AddItemObj(CRecordItemInfo(0, 0, "name", "名称", "", 90, false, true, -1, true, true, false, 0));
    rec.AddItemObj(CRecordItemInfo(0, 1, "shared", "共享", "CheckBox", 40, false, true, -1, true, true, false, 0));
    ASSERT_EQ(rec.GetItemCount(), 2);
    EXPECT_EQ(rec.GetItem(0)->GetCaption(nullptr), "报告模板");
    EXPECT_TRUE(rec.GetItem(1)->IsChecked());
}
