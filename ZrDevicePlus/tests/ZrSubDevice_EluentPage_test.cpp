// The eluent generator's method page: the gradient table is edited, checked
// and written back to the method part; bad tables are refused with their
// message and leave the part as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include "ZrDevicePlus/ZrColumnInfo.h"
#include "ZrDevicePlus/ui/ZrSubDevice_EluentPage.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// One line of the gradient table: its tick, the time in minutes and the concentration in mM.
struct GradRow {
    bool sel;
    double time;
    double conc;
};

class EluentPageTest : public ::testing::Test {
protected:
    // The page fills its controls from the method here, so a test sets up the method's mode and
    // rows before it calls this.
    void Open()
    {
        page.SetMethod(&method, "module", "analyse");
        page.EnsureInitDialog();
        page.show();
    }
    // Replaces the table's rows through the toolbar's "新增" and cell edits.
    void Type(const std::vector<GradRow>& rows)
    {
        ZrEluentReportController* t = page.GetReportController();
        // OnDel returns false once no row is left, which ends the loop.
        while (t->OnDel()) {
        }
        for (const GradRow& r : rows) {
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(t->OnNew());
            CXTPReportRecords* recs = t->GetEditReport()->GetRecords();
            // New rows are appended, so the last record is the one just made. Its items are the
            // tick, the time and the concentration, in that order.
            CXTPReportRecord* rec = recs->GetAt(recs->GetCount() - 1);
            rec->GetItem(0)->SetChecked(r.sel);
            static_cast<CXTPReportRecordItemNumber*>(rec->GetItem(1))->SetValue(r.time);
            static_cast<CXTPReportRecordItemNumber*>(rec->GetItem(2))->SetValue(r.conc);
        }
    }
    // Reads the method itself, not the page's table, to show what has really been written back.
    std::vector<GradRow> Stored()
    {
        std::vector<GradRow> out;
        GradParam& g = method.GetGrad();
        for (int i = 0; i < g.GetCount(); ++i)
            out.push_back({g.IsSelected(i), g.GetTime(i), g.GetConc(i)});
        return out;
    }

    // Declared before the page, which is given its address, so the page is destroyed first and
    // does not outlive the method.
    ZrMethod_Eluent method;
    ZrSubDevice_EluentPage page;
};

// Exact comparison of doubles is fine here because the values are passed through, not calculated.
// It sits in the same namespace as GradRow so that vector comparison finds it.
bool operator==(const GradRow& a, const GradRow& b)
{
    return a.sel == b.sel && a.time == b.time && a.conc == b.conc;
}

} // namespace

TEST_F(EluentPageTest, ChecksTheTableWithThePartsMessages)
{
    method.m_eluentMode = 1;
    Open();
    MessageBoxRecorder boxes;
    struct Case {
        std::vector<GradRow> rows;
        const char* message; // null: accepted
    };
    // Selected rows must stand together at the start, with strictly rising times. An unselected
    // row between selected ones is refused, but one behind them is ignored, even if its time goes
    // back from 5 to 1. A table with no row fails while one with only unselected rows passes. The
    // limits themselves are allowed, so 120 min passes and 120.1 does not; 250 breaks both time
    // limits and gets the message of the 200 min range.
    const std::vector<Case> cases = {
        {{}, "梯度不能为空"},
        {{{true, 0, 1}, {true, 5, 2}, {true, 3, 3}}, "梯度3时间必须保持递增"},
        {{{true, 0, 1}, {false, 5, 2}, {true, 8, 3}}, "梯度2必须被选择"},
        {{{true, 0, 1}, {true, 0, 2}}, "梯度2时间必须保持递增"},
        {{{true, 0, 1}, {true, 5, 130}}, "梯度2浓度 130 须在0到120mM之间"},
        {{{true, 0, 1}, {true, 250, 2}}, "梯度2时间 250 须在0到200min之间"},
        {{{true, -0.5, 1}, {true, 5, 2}}, "梯度1时间 -0.5 须在0到200min之间"},
        // Rows of an older store between two steps of the generator's registers.
        {{{true, 0, 1}, {true, 2.35, 2}}, "梯度2时间 2.35 须为0.1min的整数倍"},
        {{{true, 0, 10.25}, {true, 5, 2}}, "梯度1浓度 10.25 须为0.1mM的整数倍"},
        // No task runs longer than its injection time.
        {{{true, 0, 1}, {true, 200, 120}}, "梯度2时间 200 超过进样时间上限120min，没有任务能运行此梯度"},
        {{{true, 0, 1}, {true, 120.1, 120}}, "梯度2时间 120.1 超过进样时间上限120min，没有任务能运行此梯度"},
        {{{true, 0, 1}, {true, 120, 120}}, nullptr},
        {{{false, 0, 0}, {false, 0, 0}}, nullptr},
        {{{true, 0, 1}, {true, 5, 20}, {false, 1, 1}}, nullptr},
    };
    for (const Case& c : cases) {
        // The recorder collects over the whole test, so it is emptied to tie each message to its
        // own table.
        boxes.texts.clear();
        Type(c.rows);
        const bool ok = page.Check();
        EXPECT_EQ(ok, c.message == nullptr) << (c.message ? c.message : "ok");
        // The whole list is compared, so a bad table must stop at its first fault and show exactly
        // one box.
        if (c.message)
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)});
        else
            EXPECT_TRUE(boxes.texts.empty());
    }
}

TEST_F(EluentPageTest, WritesTheGradientBackAndDrawsIt)
{
    method.m_eluentMode = 1;
    // The rows must exist before they can be filled, so the size is set first.
    method.SetGradSize(2);
    method.GetGrad().SetSelected(0, true);
    method.GetGrad().SetRow(0, 0, 5);
    method.GetGrad().SetSelected(1, true);
    method.GetGrad().SetRow(1, 10, 30);
    Open();
    ZrEluentReportController* t = page.GetReportController();
    ASSERT_EQ(t->GetEditReport()->GetRecords()->GetCount(), 2);
    // The radio button named 3061 stands for the gradient mode and 3060 for the isocratic one. In
    // gradient mode the table is shown and the single concentration field is disabled.
    EXPECT_TRUE(page.findChild<QRadioButton*>("3061")->isChecked());
    EXPECT_FALSE(page.GetConcEdit()->isEnabled());
    EXPECT_TRUE(page.GetReportPane().isVisible());

    Type({{true, 0, 5}, {true, 8, 25}, {true, 20, 40}});
    // OnFlush redraws the chart from the edited table only; the method still has its two rows
    // until Done.
    page.OnFlush();
    const GradParam& drawn = page.GetChartController()->GetGrad();
    ASSERT_EQ(drawn.GetCount(), 3);
    EXPECT_EQ(drawn.GetConc(2), 40);
    EXPECT_EQ(Stored().size(), 2u) << "the part changes only on Done";

    ASSERT_TRUE(page.Check());
    ASSERT_TRUE(page.Done());
    EXPECT_EQ(Stored(), (std::vector<GradRow>{{true, 0, 5}, {true, 8, 25}, {true, 20, 40}}));
    EXPECT_EQ(method.m_eluentMode, 1);

    // Isocratic: the typed concentration is kept, the mode switches.
    page.findChild<QRadioButton*>("3060")->click();
    // Choosing the isocratic button swaps the controls: the concentration field opens, the table
    // hides, and the page counts as changed.
    EXPECT_TRUE(page.GetConcEdit()->isEnabled());
    EXPECT_FALSE(page.GetReportPane().isVisible());
    EXPECT_TRUE(page.IsChanged());
    page.GetConcEdit()->SetDValue(12.5);
    ASSERT_TRUE(page.Check()) << "the table is not checked in isocratic mode";
    page.Done();
    EXPECT_EQ(method.m_eluentMode, 0);
    EXPECT_NEAR(method.m_eluentConc, 12.5, 1e-6);
}

// The single concentration obeys the same rules as a gradient row: 0 to 120 mM with both ends
// allowed, in steps of 0.1.
TEST_F(EluentPageTest, IsocraticConcentrationOutsideTheGeneratorsRangeIsRefused)
{
    method.m_eluentMode = 0;
    Open();
    MessageBoxRecorder boxes;
    struct Case {
        const char* typed;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"130", "浓度 130 须在0到120mM之间"},
        {"-1", "浓度 -1 须在0到120mM之间"},
        {"10.25", "浓度 10.25 须为0.1mM的整数倍"},
        {"2.3", nullptr},
        {"120", nullptr},
        {"0", nullptr},
    };
    for (const Case& c : cases) {
        boxes.texts.clear();
        page.GetConcEdit()->clear();
        QTest::keyClicks(page.GetConcEdit(), QString::fromUtf8(c.typed));
        // Makes sure the field took every key, so that a refusal comes from Check and not from the
        // field filtering the input.
        ASSERT_EQ(page.GetConcEdit()->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(page.Check(), c.message == nullptr) << c.typed;
        if (c.message) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)});
            // A refused value is not stored, so the Done part below is skipped.
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty()) << c.typed;
        // Kept as the number typed, nothing added.
        ASSERT_TRUE(page.Done());
        // Exact on purpose: 2.3 must come back as the very double that its text gives, without an
        // error from scaling to tenths and back.
        EXPECT_EQ(method.m_eluentConc, QString::fromUtf8(c.typed).toDouble()) << c.typed;
    }
}

TEST_F(EluentPageTest, RowLimitAndColumnGradient)
{
    Open();
    MessageBoxRecorder boxes;
    ZrEluentReportController* t = page.GetReportController();
    while (t->OnDel()) {
    }
    EXPECT_FALSE(t->OnDel()) << "nothing to delete";
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(t->OnNew());
    // The 21st row is refused with a message and the table keeps its 20.
    EXPECT_FALSE(t->OnNew());
    EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8("梯度设置不能超过20个")});
    EXPECT_EQ(t->GetEditReport()->GetRecords()->GetCount(), 20);

    ZrColumnInfo column;
    column.EluentMode = 1;
    for (int i = 0; i < 12; ++i)
        column.m_vecGrad.push_back(ColumnTimeConc{static_cast<double>(i), static_cast<double>(i * 2)});
    // A column's gradient replaces the 20 rows in the table and only its first ten points are
    // taken, each one selected. Of the 12 points with times 0 to 11 the last one kept is time 9.
    // The column's mode also switches the page to gradient.
    ASSERT_TRUE(page.SyncChromColumnInfo(&column));
    GradParam g;
    t->GetGradParam(g);
    ASSERT_EQ(g.GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(g.IsSelected(i));
    EXPECT_EQ(g.GetTime(9), 9);
    EXPECT_TRUE(page.findChild<QRadioButton*>("3061")->isChecked());
    // Without a column the call reports false.
    EXPECT_FALSE(page.SyncChromColumnInfo(nullptr));
}
