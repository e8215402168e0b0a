// Widget test: one QApplication.
// The project's chromatogram list, its pane and search dialog, the choice
// dialogs and the batch-processing dialog, over chromatograms stored by
// the store's own calls and loaded back from the database.
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/DialogScript.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"
#include "support/ReportTestKit.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_ChromBatchDlg.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromQueryDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrRenameDlg.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/DesktopScreen.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// The program's own printer chooser (its printer dialog), kept before a test
// replaces it.
const std::function<bool(QPrinter&)> kAskPrinter = ZrPrintPdfChooser::Printer();

// Identifies a record by its first cell's caption, which serves sequence records and chromatogram
// records alike.
std::string Name(CXTPReportRecord* rec)
{
    return rec->GetItem(0)->GetCaption(nullptr).toStdString();
}

// Shared starting point of the tests: an admin login, managers loaded from the test database, and
// one current project with two empty sequences. The helpers fall in two groups. Some write through
// the program's own managers; the others read back either the grid or the database, so that a test
// can compare what is shown with what is stored.
class ChromList : public chromkit::StoreTest {
protected:
    // The base set-up and the login come first, then the managers reload, and then the project is
    // made. A reload after MakeProject would put the raw pointers kept in project, seq1 and seq2
    // at risk.
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        LogInAs(ROLE_ADMIN);
        ZrProjectMgr::GetInstance().Reload();
        // A failed assertion here ends the set-up, and GoogleTest then skips the test body. The
        // next statement clears the search conditions, which live in the manager singleton and
        // would otherwise carry over from a test that ran a query.
        ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        *IC_ChromatogramMgr::GetInstance()->GetQueryInfo() = ZrChromQueryInfo();
        project = MakeProject("项目一");
        ZrProjectMgr::GetInstance().SetCurProject(project);
        // The order of these two calls matters: 序列B is the newer sequence, so the expected
        // listings put it before 序列A.
        seq1 = MakeSeq(project, "序列A");
        seq2 = MakeSeq(project, "序列B");
    }
    // The chooser hooks are static functions that outlive a test, and tests store lambdas in them
    // that refer to local variables. They must be reset before the next test could call into
    // variables that are gone.
    void TearDown() override
    {
        ZrPrintPdfChooser::SaveFile() = nullptr;
        ZrPrintPdfChooser::Folder() = nullptr;
        // The printer hook goes back to the program's own chooser, saved at start-up, and not to
        // null like the two above, because one test runs the real printer dialog.
        ZrPrintPdfChooser::Printer() = kAskPrinter;
        ZrUserRight::SetArchived(false);
    }

    // The check is not fatal, since a function that returns a value cannot use ASSERT. The project
    // is handed to the manager and is not deleted by the fixture.
    static ZrProject* MakeProject(const std::string& name)
    {
        auto* p = new ZrProject();
        p->m_name = name;
        EXPECT_TRUE(ZrProjectMgr::GetInstance().AddProject(p));
        return p;
    }
    // AddSeq must answer the very object it was given, because the tests keep using the returned
    // pointer to build ids and expected lists.
    static IC_Seq* MakeSeq(ZrProject* p, const std::string& name)
    {
        auto* s = new IC_Seq(p);
        s->m_name = name;
        EXPECT_EQ(p->AddSeq(s), s);
        return s;
    }
    // A finished chromatogram of the sequence, inserted by the store and
    // finished by the end-of-run path (series, integration, row).
    IC_Chromatogram* Stored(IC_Seq* seq, const std::string& name, std::time_t created, int type = 0,
                            bool withPeaks = false)
    {
        // The signal is a slow linear drift, with two peaks on request. Their sizes are 10 at 1.5
        // and 2 at 3.0, far enough apart for one area threshold to keep the first and drop the
        // second.
        std::vector<double> y = chromkit::Sample(5, 5, [withPeaks](double t) {
            return 0.001 * t + (withPeaks ? chromkit::Gauss(t, 10, 1.5, 0.05) + chromkit::Gauss(t, 2, 3.0, 0.05)
                                          : 0.0);
        });
        IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
        // The empty third id means the chromatogram belongs to no task; the task dialog's test
        // fills it in.
        c->SetIds(seq->GetProject()->m_guid, seq->m_guid, "");
        c->m_name = name;
        c->SetCreateTime(created);
        c->SetSampleType(static_cast<SampleType>(type));
        // The order is manager, database row, then stop. Until DoStop has run the chromatogram
        // counts as unfinished, which is how the tests build their "running" one: they leave that
        // last step out.
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        c->DoStop();
        return c;
    }

    // Reads the operation log oldest first, so that tests can compare the whole sequence of
    // records. Login records are left out because the set-up logs in by itself.
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content from tb_useroperate where Content not like '登录%' order by ID"))
            out.push_back(row[0]);
        return out;
    }
    // Overload of the storing helper, chosen by its first argument: a sequence stores a
    // chromatogram, a guid reads one column of its row. It asks the database and not the object in
    // memory, so a change that was never saved is noticed.
    std::string Stored(const std::string& guid, const std::string& column)
    {
        return db.Value("select " + column + " from tb_chromatogram where Guid = '" + guid + "'");
    }

    // The list as sequence name: chromatogram names.
    static std::vector<std::pair<std::string, std::vector<std::string>>> Shown(CEditReport& grid)
    {
        // Walks the records and not the visible rows, so a collapsed sequence still reports its
        // chromatograms. A sequence without any appears with an empty list, which differs from a
        // sequence that is not listed at all.
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        CXTPReportRecords* seqs = grid.GetRecords();
        for (int i = 0; i < seqs->GetCount(); ++i) {
            out.emplace_back(Name(seqs->GetAt(i)), std::vector<std::string>());
            CXTPReportRecords* rows = seqs->GetAt(i)->GetChilds();
            for (int r = 0; r < rows->GetCount(); ++r)
                out.back().second.push_back(Name(rows->GetAt(r)));
        }
        return out;
    }
    // Replaces the selection with the rows of the given chromatograms. One that has no row is
    // skipped silently, so a test should expect a result that would expose a missing row.
    static void Select(CEditReport& grid, const std::vector<IC_Chromatogram*>& chroms)
    {
        grid.selectionModel()->clearSelection();
        for (IC_Chromatogram* c : chroms)
            for (int i = 0; i < grid.GetRows()->GetCount(); ++i) {
                // Sequence rows are passed over here: either their record is of another type and
                // the cast gives null, or it does not carry the wanted chromatogram.
                auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(i)->GetRecord());
                if (rec != nullptr && rec->m_pChrom == c) {
                    // The parent is opened first so that the row being selected is not hidden
                    // inside a collapsed sequence.
                    grid.setExpanded(grid.IndexOf(grid.GetRows()->GetAt(i)->GetParentRow(), 0), true);
                    // Select adds to what is already selected, which lets the loop build up a
                    // multiple selection. Rows extends the choice from the first cell to the whole
                    // row.
                    grid.selectionModel()->select(grid.IndexOf(grid.GetRows()->GetAt(i), 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
            }
    }
    // Returns null when the chromatogram has no row in the grid. The row found is good for
    // immediate use; look it up again after the list has changed.
    static CXTPReportRow* RowOf(CEditReport& grid, IC_Chromatogram* c)
    {
        for (int i = 0; i < grid.GetRows()->GetCount(); ++i)
            if (auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(i)->GetRecord());
                rec != nullptr && rec->m_pChrom == c)
                return grid.GetRows()->GetAt(i);
        return nullptr;
    }

    // Plain pointers into objects held by the managers. A test that reloads the chromatogram
    // manager should likewise keep guids, not chromatogram pointers.
    ZrProject* project = nullptr;
    IC_Seq* seq1 = nullptr;
    IC_Seq* seq2 = nullptr;
    const std::time_t t0 = 1760000000;   // 2025-10-09 08:53:20 UTC
};

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

} // namespace

// Newest sequence first, its finished chromatograms newest first; another
// project's and an unfinished chromatogram are not listed; the list follows
// a new chromatogram, a rename and a delete, and shows the same after the
// manager loads everything anew from the database.
TEST_F(ChromList, ShowsTheProjectsSequencesAndFollowsItsChromatograms)
{
    // The times are a-old at 0 s, b at 30 s and a-new at 60 s. Sequence B is still expected first
    // although a-new is the newest of all, so sequences are ordered by themselves and not by their
    // latest chromatogram.
    Stored(seq1, "a-old", t0);
    IC_Chromatogram* aNew = Stored(seq1, "a-new", t0 + 60);
    Stored(seq2, "b", t0 + 30);
    ZrProject* other = MakeProject("项目二");
    Stored(MakeSeq(other, "别的序列"), "other", t0);
    // This one has the right project and sequence and is in both the manager and the database. Its
    // missing end of run is the one thing that can keep it out of the list.
    auto* running = chromkit::MakeChrom({1, 2, 3}, 5);
    running->SetIds(project->m_guid, seq1->m_guid, "");
    running->m_name = "running";
    IC_ChromatogramMgr::GetInstance()->AppendChrom(running);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(running));

    QWidget host;
    host.resize(400, 1200);
    ZrChromPane pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 1000), &host), 1);
    QString title;
    // The title callback is set before the project, because choosing the project is what sends the
    // title.
    pane.SetCBSetTitle([&](QString& t) { title = t; });
    pane.SetCurProject(project);
    EXPECT_EQ(title, QStringLiteral("项目一"));
    CEditReport& grid = pane.GetListPane().GetReport();
    EXPECT_EQ(Shown(grid), (Listing{{"序列B", {"b"}}, {"序列A", {"a-new", "a-old"}}}));

    // Storing does not by itself tell this pane anything; the explicit OnSync below brings the new
    // chromatogram in.
    IC_Chromatogram* newest = Stored(seq1, "a-newest", t0 + 120);
    pane.GetController()->OnSync();
    EXPECT_EQ(Shown(grid), (Listing{{"序列B", {"b"}}, {"序列A", {"a-newest", "a-new", "a-old"}}}));

    {
        // The scope ends this scripted answer before the delete step installs its own, so each
        // reason is counted separately.
        ReasonAnswer reasons("改名");
        // The script has to be registered before the rename starts, because the rename dialog is
        // modal and the call does not return until it is closed.
        OnNextDialog<ZrRenameDlg>([](ZrRenameDlg& dlg) {
            dlg.GetEdit()->setText(QStringLiteral("a-renamed"));
            // Widgets are found by their dialog id used as object name; "1" is the OK button.
            dlg.findChild<QPushButton*>("1")->click();
        });
        EXPECT_TRUE(pane.GetController()->RanemChrom(RowOf(grid, aNew)));
        EXPECT_EQ(reasons.asked, 1);
    }
    EXPECT_EQ(Stored(aNew->m_guid, "Name"), "a-renamed");
    {
        MessageBoxRecorder boxes;
        ReasonAnswer reasons("删除");
        // DeleteChrom is given no row below and works from the selection, so the selection decides
        // what is removed.
        Select(grid, {newest});
        EXPECT_TRUE(pane.GetController()->DeleteChrom(nullptr));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("确定要删除吗？")});
    }
    // Deleting sets a flag and keeps the row, which is why its column can still be read here.
    EXPECT_EQ(Stored(newest->m_guid, "bDel"), "1");
    pane.QueryAll();
    const Listing after{{"序列B", {"b"}}, {"序列A", {"a-renamed", "a-old"}}};
    EXPECT_EQ(Shown(grid), after);
    // The rename record holds both the old and the new name. The exact comparison also shows that
    // storing the chromatograms and making the projects left no records of their own.
    EXPECT_EQ(Contents(), (std::vector<std::string>{"修改名称：谱图‘a-new’改为‘a-renamed’",
                                                    "删除谱图：谱图‘a-newest’"}));
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content like '修改名称%'"), "改名");

    // The guid is copied before the reload, since the manager then builds its chromatograms anew
    // and the old pointer must not be used to find it.
    const std::string renamed = aNew->m_guid;
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    // A second pane is created after the reload, so nothing it shows can come from rows filled
    // earlier.
    ZrChromPane fresh;
    ASSERT_EQ(fresh.CreatePaneWnd(QRect(0, 0, 400, 1000), &host), 1);
    fresh.SetCurProject(project);
    EXPECT_EQ(Shown(fresh.GetListPane().GetReport()), after);
    IC_Chromatogram* reloaded = IC_ChromatogramMgr::GetInstance()->GetChrom(renamed, false);
    ASSERT_NE(reloaded, nullptr);
    // The rename went through the program's own store, so the row read back must not be taken for
    // one altered from outside.
    EXPECT_FALSE(reloaded->IsFalsified());
}

// A chromatogram finished while the list is open is added under its
// sequence, newest first, and a new sequence gets its row; the rows the
// user collapsed, the selection and the focused row stay. Under an open
// menu the list waits for the menu to close. A query's list adds only
// what the query finds, as its refresh would.
TEST_F(ChromList, AddsTheChromatogramsFinishedWhileItIsOpen)
{
    IC_Chromatogram* a1 = Stored(seq1, "a1", t0);
    Stored(seq2, "b1", t0 + 10);
    QWidget host;
    host.resize(400, 1200);
    ZrChromPane pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 1000), &host), 1);
    pane.SetCurProject(project);
    CEditReport& grid = pane.GetListPane().GetReport();
    ASSERT_EQ(Shown(grid), (Listing{{"序列B", {"b1"}}, {"序列A", {"a1"}}}));
    // The index is looked up again at each call because added sequences shift the positions.
    // Position 0 is 序列B now and 序列C after the first AddNewChroms.
    auto seqIndex = [&grid](int i) { return grid.IndexOf(grid.GetRows()->Find(grid.GetRecords()->GetAt(i)), 0); };
    // Collapses 序列B, so that a later check can tell a list that was extended from one that was
    // rebuilt with everything open.
    grid.setExpanded(seqIndex(0), false);
    // Focus and selection are separate states in the grid, so both are set and both are checked
    // afterwards. The selection is set second and begins by clearing, which leaves exactly a1
    // selected.
    grid.SetFocusedRow(RowOf(grid, a1));
    Select(grid, {a1});

    // Three kinds of insertion follow: a2 goes above an existing row, b0 is older than b1 and goes
    // below it inside a collapsed sequence, and c1 needs a new sequence row.
    Stored(seq1, "a2", t0 + 60);
    Stored(seq2, "b0", t0 - 60);
    IC_Seq* seq3 = MakeSeq(project, "序列C");
    Stored(seq3, "c1", t0 + 5);
    // Present in the manager but not finished, so adding new chromatograms must pass over it just
    // as a full refresh does.
    auto* running = chromkit::MakeChrom({1, 2, 3}, 5);
    running->SetIds(project->m_guid, seq1->m_guid, "");
    running->m_name = "running";
    IC_ChromatogramMgr::GetInstance()->AppendChrom(running);
    pane.AddNewChroms();
    const Listing all{{"序列C", {"c1"}}, {"序列B", {"b1", "b0"}}, {"序列A", {"a2", "a1"}}};
    EXPECT_EQ(Shown(grid), all);
    // The new sequence arrives open, 序列B stays collapsed although it gained a row, and 序列A stays
    // open.
    EXPECT_TRUE(grid.isExpanded(seqIndex(0)));
    EXPECT_FALSE(grid.isExpanded(seqIndex(1)));
    EXPECT_TRUE(grid.isExpanded(seqIndex(2)));
    // Sequence rows stretch their first cell over all columns in the full list. The new row needs
    // this as well as the old ones, whose positions have moved.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(grid.isFirstColumnSpanned(seqIndex(i).row(), seqIndex(i).parent())) << i;
    // Checks that the insertion above a1 did not move the selection to whatever row now has its
    // old position.
    std::vector<IC_Chromatogram*> selected;
    pane.GetController()->GetSelChrom(selected);
    EXPECT_EQ(selected, std::vector<IC_Chromatogram*>{a1});
    auto* focused = dynamic_cast<ZrAllChromRecord*>(pane.GetController()->GetFocusRecord());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->m_pChrom, a1);
    // A second call without anything new must change nothing, since the pane's timer can cause
    // such calls at any time.
    pane.AddNewChroms();
    EXPECT_EQ(Shown(grid), all) << "each chromatogram is listed once";

    {
        QMenu menu(&host);
        menu.addAction(QStringLiteral("修改名称"));
        // popup returns at once, unlike exec, so the test can go on while the menu is open.
        menu.popup(QPoint(10, 10));
        // Without an active popup the next check would prove nothing, so the test stops here if
        // the menu did not open.
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        Stored(seq1, "a3", t0 + 120);
        pane.AddNewChroms();
        EXPECT_EQ(Shown(grid), all) << "the row under the menu's click stays where it was";
        menu.close();
    }
    const Listing more{{"序列C", {"c1"}}, {"序列B", {"b1", "b0"}}, {"序列A", {"a3", "a2", "a1"}}};
    // Added by the pane's timer once the menu is gone.
    EXPECT_TRUE(PumpUntil([&] { return Shown(grid) == more; }));
    // Repeats the comparison of the wait above so that a timeout prints both lists and not merely
    // "false".
    EXPECT_EQ(Shown(grid), more);

    // These conditions belong to the manager and are shared; the fixture's set-up clears them for
    // the next test.
    ZrChromQueryInfo* query = IC_ChromatogramMgr::GetInstance()->GetQueryInfo();
    query->bName = true;
    query->NameText = L"a";
    pane.Query(query);
    // In a query's list a sequence without a match is left out altogether, so 序列B and 序列C
    // disappear.
    ASSERT_EQ(Shown(grid), (Listing{{"序列A", {"a3", "a2", "a1"}}}));
    // a4 matches in a listed sequence and b2 does not match. The third, ca, matches by its second
    // letter and makes 序列C return, so the name is searched as a part and not as a beginning.
    Stored(seq1, "a4", t0 + 180);
    Stored(seq2, "b2", t0 + 180);
    Stored(seq3, "ca", t0 + 180);
    pane.AddNewChroms();
    const Listing found{{"序列C", {"ca"}}, {"序列A", {"a4", "a3", "a2", "a1"}}};
    EXPECT_EQ(Shown(grid), found);
    // Sequence rows in a query's list are not spanned, unlike those of the full list, and a row
    // added later must follow the list it joins.
    EXPECT_FALSE(grid.isFirstColumnSpanned(seqIndex(0).row(), seqIndex(0).parent()));
    // A full refresh must give the same list as the step-by-step additions; otherwise rows would
    // jump or vanish at the next refresh.
    pane.GetController()->OnSync();
    EXPECT_EQ(Shown(grid), found);
}

// Every selected chromatogram is deleted, each recorded once with the one
// reason; a cancelled question or reason deletes nothing.
TEST_F(ChromList, DeleteRemovesEverySelectedChromatogram)
{
    std::vector<IC_Chromatogram*> chroms;
    // Even numbers go to 序列B and odd ones to 序列A, so the later selection of c0, c1 and c3 reaches
    // into both sequences.
    for (int i = 0; i < 4; ++i)
        chroms.push_back(Stored(i % 2 ? seq1 : seq2, "c" + std::to_string(i), t0 + i));
    QWidget host;
    ZrAllChromReportController list;
    // Declared before the pane so that it is destroyed after it: the pane is given a pointer to
    // this controller.
    CEditReportPane pane;
    pane.SetController(&list);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 400), &host), 1);
    // No surrounding chromatogram pane exists in this test, so the list is filled by an explicit
    // refresh.
    list.ReFreshReport();
    CEditReport& grid = pane.GetReport();
    {
        // Declining the question ends the deletion before any reason is asked for.
        MessageBoxRecorder cancel(IDCANCEL);
        Select(grid, {chroms[0], chroms[1]});
        EXPECT_FALSE(list.DeleteChrom(nullptr));
    }
    {
        MessageBoxRecorder ok;
        // A null string stands for a cancelled reason dialog. The question is accepted this time,
        // and the selection made in the block above is still in place.
        ReasonAnswer none{QString()};
        EXPECT_FALSE(list.DeleteChrom(nullptr));
    }
    EXPECT_EQ(Stored(chroms[0]->m_guid, "bDel"), "0");
    EXPECT_TRUE(Contents().empty());

    MessageBoxRecorder ok;
    ReasonAnswer reasons("重复进样");
    Select(grid, {chroms[0], chroms[1], chroms[3]});
    EXPECT_TRUE(list.DeleteChrom(nullptr));
    // Three chromatograms are deleted but the user is asked once; the same reason is then written
    // to all three records.
    EXPECT_EQ(reasons.asked, 1);
    for (int i : {0, 1, 3})
        EXPECT_EQ(Stored(chroms[size_t(i)]->m_guid, "bDel"), "1") << i;
    EXPECT_EQ(Stored(chroms[2]->m_guid, "bDel"), "0");
    const std::vector<std::string> records = Contents();
    // The total and the count per name together rule out duplicates and extras without fixing the
    // order in which the selected rows are processed.
    EXPECT_EQ(records.size(), 3u);
    for (const char* name : {"c0", "c1", "c3"})
        EXPECT_EQ(std::count(records.begin(), records.end(), std::string("删除谱图：谱图‘") + name + "’"), 1)
            << name;
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Reason = '重复进样'"), "3");
    // c2 remains, and 序列A stays listed although it is now empty, as the full list keeps sequences
    // without chromatograms.
    EXPECT_EQ(Shown(grid), (Listing{{"序列B", {"c2"}}, {"序列A", {}}}));
}

// The rename check: the names of the same sequence and "'" are refused,
// a name of another sequence is taken; a cancelled reason changes nothing.
TEST_F(ChromList, RenameChecksTheSequencesNamesAndAsksTheReason)
{
    IC_Chromatogram* a = Stored(seq1, "a", t0);
    Stored(seq1, "a2", t0 + 1);
    Stored(seq2, "b", t0 + 2);
    QWidget host;
    ZrAllChromReportController list;
    CEditReportPane pane;
    pane.SetController(&list);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 400), &host), 1);
    list.ReFreshReport();
    struct Case {
        const char* name;
        const char* refusal;   // null: accepted
    };
    // The accepted name comes last because it changes the chromatogram. "b" is already used in
    // 序列B, which shows that the duplicate check stops at the sequence's border.
    const Case cases[] = {{"a2", "名称已存在"}, {"it's", "名称不能包含\"'\"字符"}, {"b", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        ReasonAnswer reasons("r");
        // Copied by value, so a refused rename can be compared with the name from before the
        // dialog opened.
        const std::string before = a->m_name;
        OnNextDialog<ZrRenameDlg>([&](ZrRenameDlg& dlg) {
            dlg.GetEdit()->setText(QString::fromStdString(c.name));
            dlg.findChild<QPushButton*>("1")->click();
            // After a refusal the dialog stays open for another try. The script must close it, or
            // the modal call below would not return.
            if (dlg.isVisible())
                static_cast<QDialog&>(dlg).reject();
        });
        const bool renamed = list.RanemChrom(RowOf(pane.GetReport(), a));
        EXPECT_EQ(renamed, c.refusal == nullptr);
        if (c.refusal != nullptr) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromStdString(c.refusal)});
            EXPECT_EQ(Stored(a->m_guid, "Name"), before);
        } else {
            EXPECT_EQ(Stored(a->m_guid, "Name"), c.name);
        }
    }
    // The new name passes the dialog's checks here, and the cancelled reason afterwards still has
    // to stop the rename.
    ReasonAnswer cancel{QString()};
    OnNextDialog<ZrRenameDlg>([](ZrRenameDlg& dlg) {
        dlg.GetEdit()->setText(QStringLiteral("zz"));
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_FALSE(list.RanemChrom(RowOf(pane.GetReport(), a)));
    EXPECT_EQ(Stored(a->m_guid, "Name"), "b");
    // One record for four attempts: the two refused names and the cancelled reason leave no trace
    // in the log.
    EXPECT_EQ(Contents(), std::vector<std::string>{"修改名称：谱图‘a’改为‘b’"});
}

// SST takes at most 50; an overlay 2 to 50; the callbacks get the selection.
TEST_F(ChromList, SuitabilityAndOverlayTakeTheirLimits)
{
    std::vector<IC_Chromatogram*> chroms;
    for (int i = 0; i < 51; ++i) {
        // These are built without a signal and set to the finished state directly, since the
        // limits depend on how many are selected and not on their data.
        auto* c = new IC_Chromatogram;
        c->SetIds(project->m_guid, seq1->m_guid, "");
        c->m_name = "n" + std::to_string(i);
        // Each is one second older than the one before, so with the newest first the grid order
        // equals the order of this vector.
        c->SetCreateTime(t0 - i);
        c->SetState(1);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        chroms.push_back(c);
    }
    QWidget host;
    ZrAllChromReportController list;
    // The callbacks note the size of the list they receive. Zero therefore means that the callback
    // was not called.
    size_t sst = 0, overlay = 0;
    list.m_cbSST = [&](std::vector<IC_Chromatogram*>& l) { sst = l.size(); };
    list.m_cbOverLap = [&](std::vector<IC_Chromatogram*>& l) { overlay = l.size(); };
    CEditReportPane pane;
    pane.SetController(&list);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 300, 400), &host), 1);
    list.ReFreshReport();
    struct Case {
        size_t selected;
        bool sstTaken, overlayTaken;
        const char* sstMessage;
        const char* overlayMessage;
    };
    // One chromatogram is enough for SST but too few for an overlay, 50 is the largest number both
    // accept, and 51 is the first that both refuse.
    const Case cases[] = {{1, true, false, nullptr, "谱图叠加最少选择2张谱图"},
                          {50, true, true, nullptr, nullptr},
                          {51, false, false, "计算SST最多选择50张谱图", "谱图叠加最多选择50张谱图"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Select(pane.GetReport(), std::vector<IC_Chromatogram*>(chroms.begin(), chroms.begin() + long(c.selected)));
        // Cleared for each case, so that a refused call cannot pass on a count left over from the
        // case before.
        sst = overlay = 0;
        MessageBoxRecorder boxes;
        EXPECT_EQ(list.BatchSST(nullptr), c.sstTaken);
        EXPECT_EQ(list.BatchOverLap(nullptr), c.overlayTaken);
        EXPECT_EQ(sst, c.sstTaken ? c.selected : 0u);
        EXPECT_EQ(overlay, c.overlayTaken ? c.selected : 0u);
        // The expected texts are collected in the order of the two calls, SST before overlay. A
        // null message adds nothing, so an accepted call must also stay silent.
        std::vector<QString> expected;
        for (const char* m : {c.sstMessage, c.overlayMessage})
            if (m != nullptr)
                expected.push_back(QString::fromStdString(m));
        EXPECT_EQ(boxes.texts, expected);
    }
}

// The search dialog's fields restrict the list; "显示所有" shows every
// chromatogram of the project again.
TEST_F(ChromList, SearchFindsByNameSampleTypeAndPeriod)
{
    // Sets the local time zone to UTC, so that calendar days taken from local time agree with
    // day0, which is computed in UTC below.
    setenv("TZ", "UTC", 1);
    tzset();
    // The four lie on consecutive days, the 9th to the 12th of October 2025, at the same time of
    // day. Names, types and days overlap just enough for each filter to pick a different set.
    Stored(seq1, "NO3 std", t0, 1);
    Stored(seq1, "NO3 sample", t0 + 86400, 0);
    Stored(seq2, "Cl sample", t0 + 2 * 86400, 0);
    Stored(seq2, "blank base", t0 + 3 * 86400, 2);
    ZrProject* other = MakeProject("项目二");
    // Its name would match the search for "NO3", so it would turn up if a search looked beyond the
    // current project.
    Stored(MakeSeq(other, "别的序列"), "NO3 other", t0);
    QWidget host;
    ZrChromPane pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 1000), &host), 1);
    pane.SetCurProject(project);
    ZrChromQueryDlg* dlg = pane.GetQueryDlg();
    ASSERT_NE(dlg, nullptr);
    // Looks the widget up at each use, by dialog id as object name; the same ids serve the loop
    // that clears the fields.
    auto box = [&](const char* id) { return dlg->findChild<QCheckBox*>(id); };
    auto click = [&](const char* id) { dlg->findChild<QPushButton*>(id)->click(); };
    CEditReport& grid = pane.GetListPane().GetReport();

    click("1003");   // "显示所有" before any query does nothing
    const Listing all{{"序列B", {"blank base", "Cl sample"}}, {"序列A", {"NO3 sample", "NO3 std"}}};
    EXPECT_EQ(Shown(grid), all);

    struct Case {
        const char* what;
        std::function<void()> set;
        Listing found;
    };
    const QDate day0 = QDateTime::fromSecsSinceEpoch(t0, Qt::UTC).date();
    // The lambdas run later, one per round, after the fields have been cleared. A checked box
    // switches its condition on, and with none checked the search finds the whole project. "today"
    // finds nothing because the stored days are fixed in the past.
    const Case cases[] = {
        {"nothing checked", [] {}, all},
        {"name", [&] { box("1111")->click(); dlg->findChild<QLineEdit*>("1092")->setText("NO3"); },
         {{"序列A", {"NO3 sample", "NO3 std"}}}},
        {"name is case-sensitive", [&] { box("1111")->click(); dlg->findChild<QLineEdit*>("1092")->setText("no3"); },
         {}},
        {"sample type", [&] { box("1112")->click(); dlg->findChild<QComboBox*>("1033")->setCurrentIndex(1); },
         {{"序列A", {"NO3 std"}}}},
        {"period, both ends inclusive",
         [&] {
             box("1044")->click();
             dlg->findChild<QRadioButton*>("1130")->click();
             // The period runs from the 10th to the 11th. "Cl sample" was created at 08:53 on the
             // 11th, so it is found only if the last day counts in full and not just up to its
             // midnight.
             dlg->findChild<QDateEdit*>("1131")->setDate(day0.addDays(1));
             dlg->findChild<QDateEdit*>("1132")->setDate(day0.addDays(2));
         },
         {{"序列B", {"Cl sample"}}, {"序列A", {"NO3 sample"}}}},
        {"today", [&] { box("1044")->click(); dlg->findChild<QRadioButton*>("1042")->click(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg->EnsureInitDialog();
        // The dialog keeps its state between rounds, so conditions left on by the last case are
        // switched off first. Clicking, unlike setting the state, also runs the handlers of a
        // click.
        for (const char* id : {"1111", "1110", "1112", "1044"})
            if (box(id)->isChecked())
                box(id)->click();
        c.set();
        click("1028");
        EXPECT_EQ(Shown(grid), c.found);
        // Results must be visible at once, so the first sequence found has to be open.
        if (!c.found.empty())
            EXPECT_TRUE(grid.isExpanded(grid.IndexOf(grid.GetRows()->Find(grid.GetRecords()->GetAt(0)), 0)));
    }
    // The last case left the list empty, so this time the button has to bring everything back.
    click("1003");
    EXPECT_EQ(Shown(grid), all);
}

// The overlay chooser: ticked chromatograms come back, 51 are refused, the
// flag flips at once (also when cancelled); the task dialog answers the
// double-clicked chromatogram of its task.
TEST_F(ChromList, ChoiceDialogsReturnWhatWasTicked)
{
    std::vector<IC_Chromatogram*> chroms;
    for (int i = 0; i < 51; ++i) {
        auto* c = new IC_Chromatogram;
        // Two of the 51 belong to the task, which gives the task dialog at the end something to
        // leave out.
        c->SetIds(project->m_guid, seq1->m_guid, i < 2 ? "task-1" : "");
        c->m_name = "n" + std::to_string(i);
        c->SetCreateTime(t0 - i);
        c->SetState(1);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        chroms.push_back(c);
    }
    auto tick = [](IC_ChromChooseDlg& dlg, size_t count) {
        CEditReport& grid = dlg.GetPane().m_report;
        // seq1, the older sequence, is listed second.
        CXTPReportRecords* rows = grid.GetRecords()->GetAt(1)->GetChilds();
        // Sets the tick of each row both ways, on below the count and off from there on. That is
        // why three ticks after 51 leave exactly three and not 51.
        for (int i = 0; i < rows->GetCount(); ++i)
            grid.ToggleCheck(grid.GetRows()->Find(rows->GetAt(i)), grid.GetColumns()->Find(0), size_t(i) < count);
    };
    bool overlay = false;
    MessageBoxRecorder boxes;
    OnNextDialog<IC_ChromProcessChooseDlg>([&](IC_ChromProcessChooseDlg& dlg) {
        auto* multi = dlg.findChild<QCheckBox*>("1109");
        EXPECT_TRUE(multi->isVisible());
        EXPECT_FALSE(multi->isChecked());
        // The flag is read in the next line while the dialog is still open, which proves that it
        // is written on the click and not when the dialog is accepted.
        multi->click();
        EXPECT_TRUE(overlay);
        // 51 is one over the limit: the message appears, the dialog stays open, and the user can
        // correct the ticks.
        tick(dlg, 51);
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(dlg.isVisible());
        tick(dlg, 3);
        dlg.findChild<QPushButton*>("1")->click();
    });
    std::vector<IC_Chromatogram*> chosen;
    EXPECT_TRUE(IC_ChromProcessChooseDlg::GetChroms(chosen, {}, overlay));
    // The result comes in list order, which equals the vector's order because the creation times
    // fall with the index.
    EXPECT_EQ(chosen, (std::vector<IC_Chromatogram*>{chroms[0], chroms[1], chroms[2]}));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("谱图叠加最多选择50个谱图")});

    // The box now starts checked because the same flag, set during the first dialog, is passed in
    // again.
    OnNextDialog<IC_ChromProcessChooseDlg>([&](IC_ChromProcessChooseDlg& dlg) {
        EXPECT_TRUE(dlg.findChild<QCheckBox*>("1109")->isChecked());
        dlg.findChild<QCheckBox*>("1109")->click();
        tick(dlg, 1);
        static_cast<QDialog&>(dlg).reject();
    });
    std::vector<IC_Chromatogram*> none;
    // Cancelling returns no chromatograms although one was ticked, yet the flag keeps the value
    // clicked in the dialog.
    EXPECT_FALSE(IC_ChromProcessChooseDlg::GetChroms(none, {}, overlay));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(overlay);

    // A chromatogram of the task in a project the manager does not hold
    // (deleted, or not the user's) is not offered.
    auto* hidden = new IC_Chromatogram;
    // It carries the right task and would be the newest, so it would stand first if the dialog
    // offered it. The unknown project id alone has to keep it out.
    hidden->SetIds("a project not shown", seq1->m_guid, "task-1");
    hidden->m_name = "hidden";
    hidden->SetCreateTime(t0 + 10);
    hidden->SetState(1);
    IC_ChromatogramMgr::GetInstance()->AppendChrom(hidden);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(hidden));
    // A bare task with its guid set is enough, because the dialog finds the chromatograms through
    // that guid.
    IC_Task task;
    task.m_guid = "task-1";
    IC_TaskChooseChromDlg taskDlg(&task);
    OnNextDialog<IC_TaskChooseChromDlg>([&](IC_TaskChooseChromDlg& dlg) {
        CEditReport& grid = dlg.GetPane().m_report;
        // This grid is flat: its top records are chromatograms, not sequences. Of all those
        // stored, n0 and n1 qualify.
        ASSERT_EQ(grid.GetRecords()->GetCount(), 2);
        EXPECT_EQ(Name(grid.GetRecords()->GetAt(0)), "n0");
        // The double-click handler is given no usable position below, so the focused row decides
        // which chromatogram is chosen.
        grid.SetFocusedRow(grid.GetRows()->GetAt(1));
        dlg.GetController()->OnLButtonDblClk(0, QPoint());
    });
    EXPECT_EQ(taskDlg.DoModal(), IDOK);
    EXPECT_EQ(taskDlg.GetChosen(), chroms[1]);
}

// Maximized and restored, each chromatogram chooser's grid takes what the
// window gains or gives back, and what lies under it (the overlay box where
// shown, 确定) stays under it, inside the window.
TEST_F(ChromList, ChoosersGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    // Many more sequences give the grid a long list, which is the demanding case for a change of
    // size.
    for (int i = 0; i < 40; ++i)
        MakeSeq(project, "序列" + std::to_string(i));
    struct Case {
        const char* chooser;
        std::function<void()> open;
        std::vector<int> below;   // ids of the widgets under the grid
    };
    const Case cases[] = {
        {"IC_ChromChooseDlg", [] {
             std::vector<IC_Chromatogram*> chosen;
             IC_ChromChooseDlg::GetChroms(chosen, {});
         }, {1}},
        {"IC_ChromProcessChooseDlg", [] {
             std::vector<IC_Chromatogram*> chosen;
             bool overlay = false;
             IC_ChromProcessChooseDlg::GetChroms(chosen, {}, overlay);
         }, {1109, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chooser);
        // Set at the end of the script. Without this flag a dialog that never opened, or a script
        // that stopped early, would let its checks pass unnoticed.
        bool scripted = false;
        // The script is registered for the base dialog and also catches the overlay chooser
        // derived from it, so the class name is checked to show which one opened.
        OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& dlg) {
            EXPECT_STREQ(dlg.metaObject()->className(), c.chooser);
            std::vector<QWidget*> below;
            // The widgets under the grid must exist and be visible before their positions mean
            // anything; the overlay box is expected in the second chooser only.
            for (int id : c.below) {
                below.push_back(dlg.GetDlgItem(id));
                ASSERT_NE(below.back(), nullptr) << id;
                EXPECT_TRUE(below.back()->isVisible()) << id;
            }
            ExpectGridFollowsTheWindow(dlg, dlg.GetPane(), below);
            scripted = true;
            static_cast<QDialog&>(dlg).reject();
        });
        c.open();
        EXPECT_TRUE(scripted);
    }
}

// Batch processing of chosen chromatograms: the display range, an
// integration with one method and a PDF per chromatogram; each integration
// is stored and comes back after a fresh load, one record per chromatogram.
TEST_F(ChromList, BatchProcessingIntegratesAndExportsEachChromatogram)
{
    IC_Chromatogram* one = Stored(seq1, "批一", t0, 0, true);
    IC_Chromatogram* two = Stored(seq1, "批二", t0 + 1, 0, true);
    // The later count of one peak proves the new integration only if there were two to begin with.
    ASSERT_EQ(one->GetPeaks().size(), 2u);
    // The method is added before the dialog is initialised, so that the dialog's method box can
    // offer it.
    IntegralInfo* method = ZrIntegralMgr::GetInstance()->AddIntegral("大峰方法");
    method->MinArea = 0.5;   // the small peak at 3 min goes
    ZrPrintTemplateMgr::GetInstance().Reload();
    QTemporaryDir dir;
    // Answers the folder question with the temporary directory, so the export runs without a
    // dialog. The lambda refers to the local dir and is taken out again in TearDown.
    ZrPrintPdfChooser::Folder() = [&](const QString&) { return dir.path(); };

    std::vector<IC_Chromatogram*> list{one};
    IC_ChromBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    // "增加谱图": two is added, one (already listed) is not added twice.
    OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& choose) {
        CEditReport& grid = choose.GetPane().m_report;
        CXTPReportRecords* rows = grid.GetRecords()->GetAt(1)->GetChilds();
        // Ticks the whole sequence, including the chromatogram already in the batch, to show that
        // it is not added a second time.
        for (int i = 0; i < rows->GetCount(); ++i)
            grid.ToggleCheck(grid.GetRows()->Find(rows->GetAt(i)), grid.GetColumns()->Find(0), true);
        choose.findChild<QPushButton*>("1")->click();
    });
    dlg.GetPane().GetToolBar().FindButton(IC_ChromBatchReportController::ID_ADD)->Execute();
    EXPECT_EQ(dlg.GetController()->GetChroms(), (std::vector<IC_Chromatogram*>{one, two}));

    MessageBoxRecorder boxes;
    // Pressed before a method is chosen: the dialog explains itself and must not ask for a reason,
    // since no answer is prepared yet.
    dlg.findChild<QPushButton*>("1002")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("请选择一个积分方法。")});
    auto* methods = dlg.findChild<QComboBox*>("1116");
    methods->setCurrentIndex(methods->findText(QStringLiteral("大峰方法")));
    {
        ReasonAnswer reasons("批量重积分");
        boxes.texts.clear();
        dlg.findChild<QPushButton*>("1002")->click();
        EXPECT_EQ(reasons.asked, 1);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("积分完毕")});
    }
    for (IC_Chromatogram* c : {one, two}) {
        EXPECT_EQ(c->GetPeaks().size(), 1u) << c->m_name;
        // One row in the database means that the new result replaced the old one. Had the peak
        // been appended to the first integration, the count would be three.
        EXPECT_EQ(db.Value("select count(*) from tb_peaks where ChromGuid = '" + c->m_guid + "'"), "1")
            << c->m_name;
    }

    // "计算" with a calibration of the big peak's compound: each
    // chromatogram is quantified and stored as quantified by it.
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "批处理校准";
    // The compound sits at 1.5, the position of the one peak that the method above has kept, so
    // both chromatograms have something to quantify.
    ZrCompoundInfo* nitrate = calibkit::Compound("NO3", 1.5, 2, {1, 2});
    nitrate->AddChrom(calibkit::Entry("std-1", 1, 1, {{1.5, 1}}));
    nitrate->AddChrom(calibkit::Entry("std-2", 2, 1, {{1.5, 2}}));
    cal->AddCompound(nitrate);
    // The dialog computes with a finished calibration, so the curve must be calculated before it
    // is chosen there.
    ASSERT_TRUE(cal->Calc());
    dlg.GetController()->m_onListChanged();   // the calibration list is read again
    auto* cals = dlg.findChild<QComboBox*>("1033");
    cals->setCurrentIndex(cals->findText(QStringLiteral("批处理校准")));
    {
        ReasonAnswer reasons("批量定量");
        boxes.texts.clear();
        dlg.findChild<QPushButton*>("1001")->click();
        EXPECT_EQ(reasons.asked, 1);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("计算完毕")});
    }
    // The link is checked from three sides: the chromatogram names its calibration, the
    // calibration lists the chromatogram as an unknown, and the database row holds the same guid.
    for (IC_Chromatogram* c : {one, two}) {
        EXPECT_EQ(c->GetCalibrateGuid(), cal->m_guid) << c->m_name;
        EXPECT_NE(cal->GetCalibrateChromUnStd(c->m_guid), nullptr) << c->m_name;
        EXPECT_EQ(Stored(c->m_guid, "CalibrateGuid"), cal->m_guid) << c->m_name;
    }

    // The four fields are highest and lowest signal, then highest and lowest time. The log text
    // further down shows them in the same order: (100.00,-5.00) and (30.00,0.00).
    dlg.findChild<CEditNumber*>("1134")->SetDValue(100);
    dlg.findChild<CEditNumber*>("1003")->SetDValue(-5);
    dlg.findChild<CEditNumber*>("1135")->SetDValue(30);
    dlg.findChild<CEditNumber*>("1005")->SetDValue(0);
    dlg.findChild<QPushButton*>("1004")->click();

    boxes.texts.clear();
    dlg.findChild<QPushButton*>("1126")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("导出成功")});
    const QStringList pdfs = QDir(dir.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2);
    // Each file must contain the name it is filed under, which would reveal two reports swapped or
    // the same one printed twice.
    for (const QString& pdf : pdfs) {
        const std::string text = reportkit::PdfText((dir.path() + "/" + pdf).toStdString());
        const std::string name = QFileInfo(pdf).completeBaseName().toStdString();
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }

    // The records follow the order of the actions and, within one action, the order of the batch.
    // The PDF export adds none to this log.
    EXPECT_EQ(Contents(), (std::vector<std::string>{
                              "批处理积分：方法‘大峰方法’ 谱图‘批一’", "批处理积分：方法‘大峰方法’ 谱图‘批二’",
                              "批处理定量计算：方法‘批处理校准’ 谱图‘批一’",
                              "批处理定量计算：方法‘批处理校准’ 谱图‘批二’",
                              "批处理设置量程：谱图‘批一’信号(100.00,-5.00),时间(30.00,0.00)",
                              "批处理设置量程：谱图‘批二’信号(100.00,-5.00),时间(30.00,0.00)"}));

    // Guids are kept because the reload below replaces the chromatograms that one and two point
    // to.
    const std::vector<std::string> guids{one->m_guid, two->m_guid};
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    for (const std::string& guid : guids) {
        IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(guid, true);
        ASSERT_NE(c, nullptr);
        // After integration, calibration and range were each saved separately, the stored data
        // must still pass the program's check for outside changes.
        EXPECT_FALSE(c->IsFalsified());
        EXPECT_EQ(c->GetPeaks().size(), 1u);
        double max = 0, min = 0, maxX = 0, minX = 0;
        c->GetRange(max, min, maxX, minX);
        EXPECT_EQ(max, 100);
        EXPECT_EQ(min, -5);
    }
}

// Batch processing where the store refuses one chromatogram's integration,
// calibration and range: that one gets no record and is named to the
// user; the other is stored and recorded.
TEST_F(ChromList, BatchProcessingRecordsOnlyWhatWasStoredAndNamesTheRest)
{
    IC_Chromatogram* one = Stored(seq1, "批一", t0, 0, true);
    IC_Chromatogram* two = Stored(seq1, "批二", t0 + 1, 0, true);
    IntegralInfo* method = ZrIntegralMgr::GetInstance()->AddIntegral("拒存方法");
    ASSERT_NE(method, nullptr);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "拒存校准";
    ZrCompoundInfo* nitrate = calibkit::Compound("NO3", 1.5, 2, {1, 2});
    nitrate->AddChrom(calibkit::Entry("std-1", 1, 1, {{1.5, 1}}));
    nitrate->AddChrom(calibkit::Entry("std-2", 2, 1, {{1.5, 2}}));
    cal->AddCompound(nitrate);
    ASSERT_TRUE(cal->Calc());
    // Body of a trigger that raises an SQL error for rows of the second chromatogram, which makes
    // the database refuse the statement. The %s is filled with the guid column, whose name differs
    // between the tables.
    const std::string refuse = " for each row begin if new.%s = '" + two->m_guid +
                               "' then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end";
    auto trigger = [&](const std::string& name, const std::string& when, const char* column) {
        char text[512];
        std::snprintf(text, sizeof text, refuse.c_str(), column);
        ASSERT_TRUE(db.Exec("create trigger " + name + " " + when + text));
    };
    // The triggers are created after both chromatograms are stored and finished; earlier they
    // would have blocked the preparation itself. Each one hits a different batch step: new peaks,
    // the update of the chromatogram's row, and the new range.
    trigger("refuse_peaks", "before insert on tb_peaks", "ChromGuid");
    trigger("refuse_calibration", "before update on tb_chromatogram", "Guid");
    trigger("refuse_range", "before insert on tb_chromatogramext", "ChromGuid");

    std::vector<IC_Chromatogram*> list{one, two};
    IC_ChromBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    auto* methods = dlg.findChild<QComboBox*>("1116");
    methods->setCurrentIndex(methods->findText(QStringLiteral("拒存方法")));
    // Makes the dialog read the calibrations again, so that the one made in this test can be found
    // by name.
    dlg.GetController()->m_onListChanged();
    auto* cals = dlg.findChild<QComboBox*>("1033");
    cals->setCurrentIndex(cals->findText(QStringLiteral("拒存校准")));
    // One recorder spans all three actions, so the order of messages across them is checked as
    // well.
    MessageBoxRecorder boxes;
    {
        ReasonAnswer reasons("批量重积分");
        dlg.findChild<QPushButton*>("1002")->click();
    }
    {
        ReasonAnswer reasons("批量定量");
        dlg.findChild<QPushButton*>("1001")->click();
    }
    dlg.findChild<CEditNumber*>("1134")->SetDValue(100);
    dlg.findChild<CEditNumber*>("1003")->SetDValue(-5);
    dlg.findChild<CEditNumber*>("1135")->SetDValue(30);
    dlg.findChild<CEditNumber*>("1005")->SetDValue(0);
    dlg.findChild<QPushButton*>("1004")->click();
    // For integration and calibration the failures are named before the closing message, which
    // comes even though one chromatogram failed. Setting the range has no closing message, so five
    // texts are expected and not six.
    EXPECT_EQ(boxes.texts, (std::vector<QString>{
                               QStringLiteral("以下谱图积分结果保存失败：\n批二"), QStringLiteral("积分完毕"),
                               QStringLiteral("以下谱图定量结果保存失败：\n批二"), QStringLiteral("计算完毕"),
                               QStringLiteral("以下谱图量程保存失败：\n批二")}));
    // The log must agree with the database: one record per action, all three for the first
    // chromatogram.
    EXPECT_EQ(Contents(), (std::vector<std::string>{
                              "批处理积分：方法‘拒存方法’ 谱图‘批一’",
                              "批处理定量计算：方法‘拒存校准’ 谱图‘批一’",
                              "批处理设置量程：谱图‘批一’信号(100.00,-5.00),时间(30.00,0.00)"}));
    EXPECT_EQ(Stored(one->m_guid, "CalibrateGuid"), cal->m_guid);
    // The database is asked here, because the object in memory could already carry the calibration
    // that was refused.
    EXPECT_NE(Stored(two->m_guid, "CalibrateGuid"), cal->m_guid);
    // The manager is shared by the whole program, so the method is taken out again. The pointer
    // must not be used after this.
    ZrIntegralMgr::GetInstance()->DelIntegral(method);
}

// The batch dialog's 打印 that prints nothing says why, for the reports and
// for the chart pictures alike: with no printer set up, where the printer
// dialog still answers its 打印, and with a printer that cannot be painted on.
TEST_F(ChromList, BatchPrintThatFailsSaysWhy)
{
    IC_Chromatogram* one = Stored(seq1, "批一", t0, 0, true);
    ZrPrintTemplateMgr::GetInstance().Reload();
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be created and painting on this printer
    // cannot begin.
    const QString unwritable = dir.path() + "/no-such-folder/printed.pdf";
    std::vector<IC_Chromatogram*> list{one};
    IC_ChromBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    struct Case {
        bool pictures;
        bool printer;  // false: the program's own printer dialog with no printer set up
        const char* said;
    };
    // Without a printer both kinds give the same text. With one that fails, the reports name the
    // chromatogram concerned and the chart pictures do not.
    const Case cases[] = {
        {false, false, "打印失败：没有可用的打印机"},
        {true, false, "打印失败：没有可用的打印机"},
        {false, true, "批一打印失败：打印机无法打印此报告"},
        {true, true, "打印失败：打印机无法打印此报告"},
    };
    MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pictures ? "pictures" : "reports") + (c.printer ? ", printer" : ", no printer"));
        // Tells whether the real printer dialog appeared, which must be so in the cases without a
        // printer and not in the others.
        bool asked = false;
        ZrPrintPdfChooser::Printer() = kAskPrinter;
        // Returning true plays a user who accepted the printer, so the failure has to come from
        // the printing that follows.
        if (c.printer)
            ZrPrintPdfChooser::Printer() = [&](QPrinter& p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(unwritable);
                return true;
            };
        else
            OnNextDialog<QPrintDialog>([&](QPrintDialog& ask) {
                // Accepting the dialog matters: a cancelled one would be the user's own choice and
                // not the failure under test.
                asked = true;
                PressAccept(ask);
            });
        dlg.findChild<QCheckBox*>("5008")->setChecked(c.pictures);
        boxes.texts.clear();
        dlg.findChild<QPushButton*>("1124")->click();
        EXPECT_EQ(asked, !c.printer);
        // The texts are joined so that the comparison demands exactly one message, and a surplus
        // one is printed in full when the check fails.
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join(" | ").toStdString(), c.said);
    }
    // Confirms that the failing printer really wrote nothing, so the messages above describe what
    // happened.
    EXPECT_FALSE(QFile::exists(unwritable));
}
