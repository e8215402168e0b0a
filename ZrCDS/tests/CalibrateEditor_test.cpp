// The calibration editor: a calibration built from standard chromatograms
// through its tables, pages and choosers, and the checks that refuse one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/CalibTestKit.h"
#include "support/DialogScript.h"
#include "testing/TestDatabase.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/DesktopScreen.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

// Gives null when the grid has no row for the record, which Edit checks before it commits.
CXTPReportRow* RowOf(CEditReport& grid, CXTPReportRecord* record)
{
    return grid.GetRows()->Find(record);
}

// Commits text to one cell through the grid, so the grid's own checks and change handling run, as
// the refusal tests need. The assertion ends only this helper; the calling test goes on after a
// missing row.
void Edit(CEditReport& grid, CXTPReportRecord* record, int column, const QString& text)
{
    CXTPReportRow* row = RowOf(grid, record);
    ASSERT_NE(row, nullptr);
    grid.CommitEdit(row, grid.GetColumns()->Find(column), text);
}

// Takes the index of a top-level record, not of a row on screen, and sets the check box in column
// 0.
void Tick(CEditReport& grid, int record, bool on)
{
    grid.ToggleCheck(RowOf(grid, grid.GetRecords()->GetAt(record)), grid.GetColumns()->Find(0), on);
}

// The OK button is found by its object name, which is the number of IDOK.
void ClickOk(QWidget& dlg)
{
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
}

// Runs the command at once. When it opens a modal dialog the call returns only after that dialog
// closes, so the script for the dialog has to be registered with OnNextDialog beforehand.
void Press(CEditReportPane& pane, int id)
{
    pane.GetToolBar().FindButton(id)->Execute();
}

// Sets the level cell of each chromatogram's row in the sequence the
// chooser lists; every chromatogram of the sequence has its row.
void ChooseLevels(IC_CalibrateChooseChromDlg& dlg, IC_Seq* seq,
                  const std::vector<IC_Chromatogram*>& chroms, const std::vector<QString>& levels)
{
    CEditReport& grid = dlg.GetPane().m_report;
    CXTPReportRecords* seqs = grid.GetRecords();
    CXTPReportRecord* seqRow = nullptr;
    // Sequence records are matched by guid; records of another type fail the cast and are passed
    // over.
    for (int i = 0; i < seqs->GetCount(); ++i)
        if (auto* r = dynamic_cast<ZrCalibrateSeqRecord*>(seqs->GetAt(i)); r && r->m_seqGuid == seq->m_guid)
            seqRow = r;
    ASSERT_NE(seqRow, nullptr);
    CXTPReportRecords* rows = seqRow->GetChilds();
    ASSERT_EQ(rows->GetCount(), static_cast<int>(chroms.size()));
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrCalibrateChromRecord*>(rows->GetAt(i));
        ASSERT_NE(rec, nullptr);
        // Finds the level by the chromatogram's position in chroms, so the rows may come in a
        // different order from the list. A chromatogram that is not in the list gives the size of
        // the list, which the next check refuses.
        const auto at = std::find(chroms.begin(), chroms.end(), rec->m_pChrom) - chroms.begin();
        ASSERT_LT(at, static_cast<long>(chroms.size()));
        // An empty level leaves the cell untouched instead of committing an empty text, so the
        // dialog can tell that nothing was edited.
        if (!levels[at].isEmpty())
            Edit(grid, rec, 4, levels[at]);
    }
}

// The page owns its own copy of the compound, as the editor gives it.
ZrCompoundInfo* PageCopy(ZrCompoundInfo* c)
{
    // A new object on each call, which the helper does not delete: the page it is passed to takes
    // it over. Edits in the page therefore do not reach the compound held by the calibration.
    auto* copy = new ZrCompoundInfo;
    copy->CopyFrom(c);
    return copy;
}

std::vector<double> Keys(ZrCalibrateTabController* tabs)
{
    return tabs->GetKeys();
}

// The first two captions are the fixed peak and compound tabs, so tests use mid(2) to get the
// compound pages alone.
QStringList Captions(ZrCalibrateTabController* tabs)
{
    QStringList out;
    QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

}  // namespace

// Follows one calibration through the whole editor: tick peaks, name compounds, choose a
// chromatogram for each level, enter concentrations, then Check, Done and Calc. The order matters,
// since ticking creates the pages that the later steps work on, and the calibration's compounds
// are read only after Done.
TEST(CalibrateEditor, BuildsACalibrationFromThreeStandardsAndShowsItAgain)
{
    TestDatabase db;   // the project and the calculated calibration are stored
    ASSERT_TRUE(db.Ok()) << db.Error();
    calibkit::Messages boxes;
    std::vector<IC_Chromatogram*> stds;
    // Both peaks grow in proportion to the standard's number: std2 has 20 at 3.0 min and 60 at 5.0
    // min. The times are the same in all three, so each compound finds its peak in every standard.
    for (int i = 1; i <= 3; ++i)
        stds.push_back(calibkit::Chrom("std" + std::to_string(i), 1, {{3.0, 10.0 * i, 1.0 * i}, {5.0, 30.0 * i, 3.0 * i}}));
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    // Set before the view is built, so the peak page has a chromatogram to take its rows from;
    // rows 0 and 1 then stand for 3.0 and 5.0 min.
    cal->ChromGuid = stds[0]->m_guid;
    IC_Seq* seq = calibkit::CurrentSeq(stds);

    int changes = 0;
    QWidget host;
    host.resize(1400, 600);
    // The callback counts the changes reported by the editor; the two ticks below must give
    // exactly two.
    CZrCalibrateView view(cal, OPEN_MODIFY, [&] { ++changes; });
    ASSERT_EQ(view.CreatePaneWnd(QRect(0, 0, 1400, 600), &host), 1);
    host.show();
    ZrCalibrateTabController* tabs = view.GetTabController();
    EXPECT_EQ(Captions(tabs), (QStringList{"选择定量计算的峰", "化合物表"}));

    // Peaks ticked in reverse order still give pages in retention order.
    CEditReport& peaks = tabs->GetPeakPane().m_report;
    Tick(peaks, 1, true);
    Tick(peaks, 0, true);
    EXPECT_EQ(Keys(tabs), (std::vector<double>{3.0, 5.0}));
    // A compound without a name is captioned with its retention time to six decimals, until the
    // compound table gives it one.
    EXPECT_EQ(Captions(tabs), (QStringList{"选择定量计算的峰", "化合物表", "3.000000", "5.000000"}));
    EXPECT_EQ(changes, 2);
    // The peak page stays the one shown: the new compound pages lie hidden under it.
    EXPECT_EQ(tabs->GetTabCtrl()->GetCurSel(), 0);
    for (QuanParameterSub_Dlg* page : tabs->GetPages())
        EXPECT_FALSE(page->isVisible());

    CEditReport& table = tabs->GetCompoundPane().m_report;
    // Column 1 is the compound's name, and committing it must rename the tab of the matching page
    // as well.
    Edit(table, table.GetRecords()->GetAt(0), 1, "氟");
    Edit(table, table.GetRecords()->GetAt(1), 1, "氯");
    EXPECT_EQ(Captions(tabs).mid(2), (QStringList{"氟", "氯"}));

    for (QuanParameterSub_Dlg* page : tabs->GetPages()) {
        // The entries of this box count from one level, so index 2 asks for three, and the level
        // tree must have three rows at once.
        page->findChild<QComboBox*>("1044")->setCurrentIndex(2);
        EXPECT_EQ(page->GetLevelTree()->GetEditReport()->GetRecords()->GetCount(), 3);
        // Registered before Press, because the chooser is modal: Press does not return until this
        // script has clicked OK.
        OnNextDialog<IC_CalibrateChooseChromDlg>([&](IC_CalibrateChooseChromDlg& dlg) {
            ChooseLevels(dlg, seq, stds, {"等级1", "等级2", "等级3"});
            ClickOk(dlg);
        });
        Press(page->GetLevelPane(), ZrCalcChromSubController::ID_CHOOSE);
        CXTPReportRecords* levels = page->GetLevelTree()->GetEditReport()->GetRecords();
        // Each level row now has one child, the chromatogram that was given that level.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(levels->GetAt(i)->GetChilds()->GetCount(), 1) << i;
    }

    // Concentrations: the first compound in its tree, both from a pasted sheet.
    QuanParameterSub_Dlg* fluoride = tabs->GetPages()[0];
    CEditReport& tree = *fluoride->GetLevelTree()->GetEditReport();
    // This typed value does not last: the paste below replaces it, so the first level is expected
    // to be 1 and not 0.5.
    Edit(tree, tree.GetRecords()->GetAt(0), 1, "0.5");
    OnNextDialog<IC_CalibrateEditConcDlg>([](IC_CalibrateEditConcDlg& dlg) {
        // Lines are compounds and tab-separated cells are levels, so one paste opened from the
        // first page fills both compounds. The last line has no line end and must count all the
        // same.
        dlg.GetController()->Paste("1\t2\t4\n10\t20\t40");
        ClickOk(dlg);
    });
    Press(fluoride->GetLevelPane(), ZrCalcChromSubController::ID_CONC);

    // Check runs before Done, and the text of the last message box is printed if it refuses.
    ASSERT_TRUE(tabs->Check()) << (boxes.texts.empty() ? "" : boxes.texts.back());
    // Brings what was entered on the pages into the calibration; the checks after this read cal
    // and no longer the pages.
    ASSERT_TRUE(tabs->Done());
    ASSERT_EQ(cal->GetCompunds().size(), 2u);
    const std::vector<std::pair<std::string, std::vector<double>>> expected{{"氟", {1, 2, 4}}, {"氯", {10, 20, 40}}};
    for (size_t i = 0; i < 2; ++i) {
        ZrCompoundInfo* c = cal->GetCompunds()[i];
        EXPECT_EQ(c->m_name, expected[i].first);
        EXPECT_EQ(c->Concents, expected[i].second);
        EXPECT_EQ(c->GetQuantitativeInfo().CarlibrateCount, 3);
        ASSERT_EQ(c->GetChroms().size(), 3u);
        for (int level = 1; level <= 3; ++level) {
            std::vector<IC_CalibrateData_Chrom*> at;
            c->GetChromsByLevel(level, at);
            ASSERT_EQ(at.size(), 1u);
            // Level n must hold the nth standard, which shows that the chooser's level cells were
            // assigned to the right chromatograms.
            EXPECT_EQ(at[0]->m_guid, stds[level - 1]->m_guid);
        }
    }
    // The calculation also stores the calibration, which is why this test needs a database.
    EXPECT_TRUE(cal->Calc()) << cal->GetLastError();

    // Shown again read-only: the same compounds, levels and concentrations.
    QWidget host2;
    // A second view on the same calibration object, so it shows what Done put there and not what
    // the first view's widgets hold.
    CZrCalibrateView again(cal, OPEN_VIEW, {});
    ASSERT_EQ(again.CreatePaneWnd(QRect(0, 0, 1400, 600), &host2), 1);
    EXPECT_EQ(Captions(again.GetTabController()).mid(2), (QStringList{"氟", "氯"}));
    for (size_t i = 0; i < 2; ++i) {
        CXTPReportRecords* levels = again.GetTabController()->GetPages()[i]->GetLevelTree()->GetEditReport()->GetRecords();
        ASSERT_EQ(levels->GetCount(), 3);
        for (int l = 0; l < 3; ++l) {
            // The cast relies on column 1 holding a number item, so the full value is compared and
            // not its rounded caption.
            EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(levels->GetAt(l)->GetItem(1))->GetValue(),
                      expected[i].second[l]);
            EXPECT_EQ(levels->GetAt(l)->GetChilds()->GetCount(), 1);
        }
    }
    // OPEN_VIEW must lock the peak grid; in OPEN_MODIFY its ticks created the pages.
    EXPECT_FALSE(again.GetTabController()->GetPeakPane().m_report.IsAllowEdit());
}

// Concentrations have to rise strictly from level to level: 0, 1, 2 passes, with zero allowed at
// level 1, while 0, 5, 5 is refused for the equal pair. Each level also needs at least one
// chromatogram.
TEST(CalibrateEditor, LevelChecksRefuseMissingStandardsAndFlatConcentrations)
{
    struct Case {
        std::vector<double> concents;
        int fit;
        bool withLevel2;
        const char* message;   // null: passes
    };
    const Case cases[] = {
        {{0, 1, 2}, 0, true, nullptr},
        {{0, 5, 5}, 0, true, "A确保等级高的浓度比等级低的浓度值大"},
        {{1, 2, 3}, 0, false, "A 等级2 至少需要选择一个谱图"},
    };
    for (const Case& c : cases) {
        // A fresh collector for each case, so a message from one refusal is not counted in the
        // next.
        calibkit::Messages boxes;
        IC_CalibrateData cal;
        ZrCompoundInfo* a = Compound("A", 4.0, 3, c.concents);
        a->GetQuantitativeInfo().CurveFitType = c.fit;
        for (int level = 1; level <= 3; ++level)
            if (level != 2 || c.withLevel2)
                a->AddChrom(Entry("e" + std::to_string(level), level, 1, {{4.0, 1.0 * level}}));
        cal.AddCompound(a);
        QWidget host;
        // The page checks its own copy; the calibration it also receives still holds the original
        // compound.
        QuanParameterSub_Dlg page(PageCopy(a), &cal, OPEN_MODIFY, &host);
        page.CreateWnd(&host);
        EXPECT_EQ(page.Check(), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], c.message);
        }
    }
    // A quadratic curve needs two levels.
    calibkit::Messages boxes;
    IC_CalibrateData cal;
    // Level 1 has no chromatogram either, yet the single message is about the number of levels, so
    // that check comes first and ends the checking.
    ZrCompoundInfo* a = Compound("A", 4.0, 1, {1});
    a->GetQuantitativeInfo().CurveFitType = 1;
    cal.AddCompound(a);
    QWidget host;
    QuanParameterSub_Dlg page(PageCopy(a), &cal, OPEN_MODIFY, &host);
    page.CreateWnd(&host);
    EXPECT_FALSE(page.Check());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"二次方程校准点数必须大于等于2"}));
}

// Levels may be given in any order of rows as long as none is skipped: 2, 1, 3 is accepted, while
// 1 and 3 without 2 is refused. A blank sample may only take level 1.
TEST(CalibrateEditor, ChooserRefusesBlanksAboveLevelOneAndMissingLevels)
{
    TestDatabase db;   // the project is stored
    ASSERT_TRUE(db.Ok()) << db.Error();
    IC_Chromatogram* s1 = calibkit::Chrom("s1", 1, {{4.0, 1}});
    // The third sample type marks a blank; the two standards around it have type 1.
    IC_Chromatogram* blank = calibkit::Chrom("空白1", 3, {{4.0, 1}});
    IC_Chromatogram* s3 = calibkit::Chrom("s3", 1, {{4.0, 3}});
    IC_Seq* seq = calibkit::CurrentSeq({s1, blank, s3});
    struct Case {
        std::vector<QString> levels;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"", "", ""}, {"尚未选择等级"}},
        {{"等级1", "等级2", "等级3"}, {"空白1为空白样品，只能作为等级1"}},
        {{"等级1", "", "等级3"}, {"尚未选择等级2"}},
        {{"等级2", "等级1", "等级3"}, {}},
    };
    for (const Case& c : cases) {
        calibkit::Messages boxes;
        IC_CalibrateChooseChromDlg dlg(seq->m_guid, 3, nullptr);
        bool open = false;
        // A refused OK leaves the dialog open, and the script then has to reject it, or DoModal
        // would not return. Whether it is still visible right after the click is what tells
        // refusal from acceptance.
        OnNextDialog<IC_CalibrateChooseChromDlg>([&](IC_CalibrateChooseChromDlg& d) {
            ChooseLevels(d, seq, {s1, blank, s3}, c.levels);
            ClickOk(d);
            open = d.isVisible();
            if (open)
                static_cast<QDialog&>(d).reject();
            EXPECT_EQ(open, !c.messages.empty());
        });
        const int result = dlg.DoModal();
        EXPECT_EQ(boxes.texts, c.messages);
        EXPECT_EQ(result == IDOK, c.messages.empty());
        LevelChroms levels;
        // The return value says whether any level was edited, not whether the choice was accepted.
        // After a refused and cancelled choice it is true while the map stays empty; with no level
        // set it is false.
        const bool edited = std::any_of(c.levels.begin(), c.levels.end(), [](const QString& l) { return !l.isEmpty(); });
        EXPECT_EQ(dlg.GetLevelChroms(levels), edited);
        if (c.messages.empty()) {
            // The map is keyed by level from 1, not by row: the blank in the second row took level
            // 1, and s1 in the first row took level 2.
            EXPECT_EQ(levels[1], (std::vector<std::string>{blank->m_guid}));
            EXPECT_EQ(levels[2], (std::vector<std::string>{s1->m_guid}));
        } else {
            EXPECT_TRUE(levels.empty());
        }
    }
}

// Maximized and restored, the grids of the concentration editor and of the
// level chooser, each opened by its button over a compound's levels, take
// what the window gains or gives back, and 确定 stays under them, inside the
// window.
TEST(CalibrateEditor, DialogsGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    TestDatabase db;   // the project and its sequences are stored
    ASSERT_TRUE(db.Ok()) << db.Error();
    IC_Seq* seq = calibkit::CurrentSeq({});
    ZrProject* project = seq->GetProject();
    // With the sequence made above this gives the chooser 41 sequences to list, and the 30
    // compounds below do the same for the concentration editor, so both grids have long contents
    // when the window grows.
    for (int i = 0; i < 40; ++i) {
        auto* more = new IC_Seq(project);
        more->m_name = "序列" + std::to_string(i + 2);
        ASSERT_EQ(project->AddSeq(more), more);
    }
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    for (int i = 0; i < 30; ++i)
        cal->AddCompound(Compound("C" + std::to_string(i), 1.0 + i, 3, {1, 2, 3}));
    QWidget host;
    CZrCalibrateView view(cal, OPEN_MODIFY, {});
    ASSERT_EQ(view.CreatePaneWnd(QRect(0, 0, 1400, 600), &host), 1);
    host.show();
    ASSERT_EQ(view.GetTabController()->GetPages().size(), 30u);
    CEditReportPane& levels = view.GetTabController()->GetPages()[0]->GetLevelPane();

    struct Case {
        const char* dialog;
        int button;
    };
    const Case cases[] = {
        {"IC_CalibrateEditConcDlg", ZrCalcChromSubController::ID_CONC},
        {"IC_CalibrateChooseChromDlg", ZrCalcChromSubController::ID_CHOOSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Set only by the script. Without it the test would pass even if the button opened no
        // dialog.
        bool scripted = false;
        // Waits for the common base class, so one script serves both dialogs; the class name then
        // confirms that the button opened the right one.
        OnNextDialog<ZrDialog>([&](ZrDialog& dlg) {
            EXPECT_STREQ(dlg.metaObject()->className(), c.dialog);
            auto* grid = dlg.findChild<CEditReportPane*>();
            ASSERT_NE(grid, nullptr);
            ExpectGridFollowsTheWindow(dlg, *grid, {dlg.GetDlgItem(1)});
            scripted = true;
            static_cast<QDialog&>(dlg).reject();
        });
        Press(levels, c.button);
        EXPECT_TRUE(scripted);
    }
}

TEST(CalibrateEditor, PasteTakesEitherLineEndAndTheLastLine)
{
    struct Case {
        const char* text;
        std::vector<double> a, b;
    };
    const Case cases[] = {
        {"1\t2\r\n3\t4\r\n", {1, 2, 0}, {3, 4, 0}},
        {"1\t2\n3\t4\n", {1, 2, 0}, {3, 4, 0}},
        {"1\t2\n3\t4", {1, 2, 0}, {3, 4, 0}},
        {"1\t\t3\n", {1, 0, 3}, {0, 0, 0}},
        {"1\t2\t3\t4\t5\n6\n7\n", {1, 2, 3}, {6, 0, 0}},
    };
    for (const Case& c : cases) {
        // The dialog works on plain pointers, so the compounds are owned here and declared before
        // it, which keeps them alive until the dialog is gone.
        std::unique_ptr<ZrCompoundInfo> a(Compound("A", 3.0, 3, {0, 0, 0}));
        std::unique_ptr<ZrCompoundInfo> b(Compound("B", 5.0, 3, {0, 0, 0}));
        IC_CalibrateEditConcDlg dlg;
        dlg.m_compounds = {a.get(), b.get()};
        // Builds the grid without showing the dialog. The compounds must be set first, since the
        // rows are made from them.
        dlg.EnsureInitDialog();
        dlg.GetController()->Paste(QString::fromUtf8(c.text));
        std::vector<ZrCompoundInfo*> list{a.get(), b.get()};
        // Writes the grid's values into the compounds and takes each one it has served out of the
        // list, so an empty list means that both were found.
        dlg.GetConc(list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(a->Concents, c.a) << c.text;
        EXPECT_EQ(b->Concents, c.b) << c.text;
    }
    // Levels beyond the ten columns still take pasted values.
    std::unique_ptr<ZrCompoundInfo> wide(Compound("W", 3.0, 12, {}));
    // Starts with no concentrations for its twelve levels, so the vector must grow to hold the
    // last pasted value.
    IC_CalibrateEditConcDlg dlg;
    dlg.m_compounds = {wide.get()};
    dlg.EnsureInitDialog();
    dlg.GetController()->Paste("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12");
    std::vector<ZrCompoundInfo*> list{wide.get()};
    dlg.GetConc(list);
    EXPECT_EQ(wide->Concents.back(), 12);
}

TEST(CalibrateEditor, PastedConcentrationsAreTakenAsWrittenOrAllRefusedWithAWord)
{
    QTemporaryDir dir;
    ZrResultColumnInfo* columns = ZrResultColumnInfo::GetInstance();
    const std::string shared = columns->GetFile();
    // The column settings are a single shared object, so the test points them to a temporary file
    // and puts the former path back at the end.
    columns->SetFile(dir.filePath("processSetInfo.ini").toStdString());
    struct Case {
        int decimals;   // of the concentration column
        const char* clip;
        std::vector<double> a, b;
        const char* box;   // the refusal, or none
    };
    const Case cases[] = {
        {3, "2.5\t\t0.125\n3\n", {2.5, 0, 0.125}, {3, 5, 6}, nullptr},
        {3, "1\t12abc\n", {1, 2, 3}, {4, 5, 6}, "等级2 \"12abc\" 不是 0 及以上的数字（至多 3 位小数）"},
        {3, "7\n2,5x\n", {1, 2, 3}, {4, 5, 6}, "等级1 \"2,5x\" 不是 0 及以上的数字（至多 3 位小数）"},
        {3, "0.1234\n", {1, 2, 3}, {4, 5, 6}, "等级1 \"0.1234\" 不是 0 及以上的数字（至多 3 位小数）"},
        {3, "0\t1\n7\t-5\n", {1, 2, 3}, {4, 5, 6}, "等级2 -5 不在 0 及以上的范围内"},
        {0, "3\t4\n", {3, 4, 3}, {4, 5, 6}, nullptr},
        {0, "3\t2.5\n", {1, 2, 3}, {4, 5, 6}, "等级2 \"2.5\" 不是 0 及以上的整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // The sixth entry holds the decimals of the concentration column. It decides both which
        // cells are accepted and how the refusal is worded: with 3 decimals 2.5 is valid, with 0 a
        // whole number is demanded.
        columns->SaveDecimals("-1,6,6,6,6," + std::to_string(c.decimals) + ",-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6");
        // Reads the file just written, so the dialog created below works with this case's
        // decimals.
        columns->ReadDecimals();
        calibkit::Messages boxes;
        std::unique_ptr<ZrCompoundInfo> a(Compound("A", 3.0, 3, {1, 2, 3}));
        std::unique_ptr<ZrCompoundInfo> b(Compound("B", 5.0, 3, {4, 5, 6}));
        IC_CalibrateEditConcDlg dlg;
        dlg.m_compounds = {a.get(), b.get()};
        dlg.EnsureInitDialog();
        // The click below needs the grid laid out on screen, because its position comes from
        // visualRect.
        dlg.show();
        auto* grid = dlg.findChild<CEditReport*>();
        ASSERT_NE(grid, nullptr);
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        // Has to exist before the right click, as it answers the context menu while that click is
        // being handled.
        MenuAnswer menu(1);
        // The click lands on the second compound at level 2, yet the values are expected from the
        // first compound at level 1 on, so the clicked cell does not shift the paste.
        const QPoint at = grid->visualRect(grid->IndexOf(grid->GetRows()->GetAt(1), 2)).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, at);
        ASSERT_EQ(menu.entries, std::vector<QString>{"从excel粘贴"});
        std::vector<ZrCompoundInfo*> list{a.get(), b.get()};
        dlg.GetConc(list);
        EXPECT_EQ(a->Concents, c.a);
        EXPECT_EQ(b->Concents, c.b);
        EXPECT_EQ(boxes.texts, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    // The temporary directory is removed when the test ends, so the shared settings must not keep
    // pointing into it.
    columns->SetFile(shared);
}

// A negative level concentration, typed into the level tree or into the
// concentration editor, or pasted there, is refused with the field, the
// value and the range; the compound keeps its concentrations, the page is
// not marked changed, and the calibration stored afterwards holds them.
TEST(CalibrateEditor, NegativeConcentrationsAreRefusedWhereTypedOrPasted)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "neg";
    cal->AddCompound(Compound("A", 3.0, 3, {0, 1, 2}));
    // Stored once before the edits, so there is a row whose concentrations a wrongly accepted
    // value would change.
    ASSERT_TRUE(cal->Save());
    QWidget host;
    host.resize(1400, 600);
    CZrCalibrateView view(cal, OPEN_MODIFY, {});
    ASSERT_EQ(view.CreatePaneWnd(QRect(0, 0, 1400, 600), &host), 1);
    host.show();
    ZrCalibrateTabController* tabs = view.GetTabController();
    ASSERT_EQ(tabs->GetPages().size(), 1u);
    QuanParameterSub_Dlg* page = tabs->GetPages()[0];
    CEditReport& tree = *page->GetLevelTree()->GetEditReport();

    calibkit::Messages boxes;
    // Row 1 is the second level and column 1 its concentration, which is 1 before the edit.
    Edit(tree, tree.GetRecords()->GetAt(1), 1, "-1");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"浓度 -1 不在 0 及以上的范围内"});
    EXPECT_FALSE(page->GetLevelTree()->m_bConcChanged);
    // The cell falls back to its former value, shown with four decimals.
    EXPECT_EQ(page->GetLevelTree()->GetEditReport()->GetRecords()->GetAt(1)->GetItem(1)->GetCaption(nullptr),
              "1.0000");

    // Emptied so that the comparison below sees only the two messages from the dialog.
    boxes.texts.clear();
    OnNextDialog<IC_CalibrateEditConcDlg>([](IC_CalibrateEditConcDlg& dlg) {
        auto* grid = dlg.findChild<CEditReport*>();
        ASSERT_NE(grid, nullptr);
        // Column n of this grid is level n, so column 3 names level 3 in the message; the paste
        // that follows fails at level 2.
        Edit(*grid, grid->GetRecords()->GetAt(0), 3, "-2");
        QApplication::clipboard()->setText("0\t-0.5\t2\n");
        MenuAnswer menu(1);
        const QPoint at = grid->visualRect(grid->IndexOf(grid->GetRows()->GetAt(0), 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, at);
        // OK is still accepted after the two refusals, as the grid holds the old, valid values
        // again.
        ClickOk(dlg);
    });
    Press(page->GetLevelPane(), ZrCalcChromSubController::ID_CONC);
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"等级3 -2 不在 0 及以上的范围内", "等级2 -0.5 不在 0 及以上的范围内"}));

    // Takes the page over into the calibration before it is saved, so a negative value left
    // anywhere in the page would reach the stored text compared below.
    tabs->Done();
    ASSERT_TRUE(cal->Save());
    EXPECT_EQ(cal->GetCompunds()[0]->Concents, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(db.Value("select Concents from tb_calibrateCompoundInfo"), "0,1,2");
}
