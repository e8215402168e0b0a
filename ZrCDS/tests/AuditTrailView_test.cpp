// Widget test: one QApplication.
// The audit-trail window: pages of stored records in record order, the
// user filter per role, the live list, and the week and month ranges.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/TestDatabase.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/tests/support/Elided.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUI/tests/support/ReportView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// The tests run the audit-trail window against a temporary database and read its grid, labels and
// combo boxes back by control id. They set the current user and store records first, then open the
// window, which begins with the live list; OnClickQuery switches it to pages of stored records.
// The current user, the instrument list, the project and chromatogram managers and the audit trail
// are shared by the whole process, so tests restore them or count relative to what is there. One
// plain test checks the start of the day, week and month ranges without a window.
class AuditTrailView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // The paging tests store their records under U1 and leave the user filter alone, so they
        // need a role that is not held to its own records.
        SetUser(ROLE_ADMIN, -1, "ADMIN-GUID");
    }
    // The current user outlives the fixture, so the role is taken away again for whatever runs
    // next.
    void TearDown() override { SetUser(ROLE_NULL, -1, ""); }

    static void SetUser(int role, int id, const std::string& guid)
    {
        // The shared user object is changed in place, with no login; the id and GUID need not
        // belong to a stored user.
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = role;
        user->m_id = id;
        user->m_guid = guid;
    }
    void Insert(const std::string& user, const std::string& content)
    {
        ZrUserOperate op;
        // One string serves as both GUID and name. ClassGuid keeps its default, so these records
        // are tied to no instrument, sequence or chromatogram; InsertOn makes those that are.
        op.UserGuid = user;
        op.UserName = user;
        op.OperateModule = MODULE_SEQ;
        op.ModuleName = ZrUserRight::GetModuleText(MODULE_SEQ);
        op.Content = content;
        op.OpTime = "2024-01-01 08:00:00";
        ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUserOperate(op));
    }
    void Open(ZrAuditTrailViewDlg& dlg)
    {
        ASSERT_TRUE(dlg.CreateWnd(nullptr));
        ASSERT_TRUE(dlg.isVisible());
    }
    static CEditReport* Grid(ZrAuditTrailViewDlg& dlg) { return dlg.GetController()->GetEditReport(); }
    static QString Cell(ZrAuditTrailViewDlg& dlg, int row, int col)
    {
        CXTPReportRecord* rec = Grid(dlg)->GetRecords()->GetAt(row);
        return rec ? rec->GetItem(col)->GetCaption(nullptr) : QString("<none>");
    }
    static QString PageText(ZrAuditTrailViewDlg& dlg)
    {
        return static_cast<QLabel*>(dlg.GetDlgItem(1034))->text();
    }
    static QPushButton* Button(ZrAuditTrailViewDlg& dlg, int id)
    {
        // The cast is unchecked, so the id has to be that of a push button.
        return static_cast<QPushButton*>(dlg.GetDlgItem(id));
    }

    TestDatabase db;
};

// 101 records split into pages of 50, 50 and 1, which gives a first page, a full middle page and a
// last page with a single record.
TEST_F(AuditTrailView, PagesFiftyRecordsInRecordOrder)
{
    // All at the same time: only the record id keeps the pages apart.
    for (int i = 1; i <= 101; ++i)
        Insert("U1", "op " + std::to_string(i));
    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    EXPECT_FALSE(dlg.GetDlgItem(1034)->isVisible()) << "no pages in the live list";

    dlg.OnClickQuery();
    EXPECT_FALSE(dlg.IsLive());
    EXPECT_EQ(PageText(dlg), QString("第1页（共3页）（50记录）"));
    // Button 1024 leads back and 1025 forward, so the first is off on page 1 and the second on
    // page 3.
    EXPECT_FALSE(Button(dlg, 1024)->isEnabled());
    EXPECT_TRUE(Button(dlg, 1025)->isEnabled());
    ASSERT_EQ(Grid(dlg)->GetRecords()->GetCount(), 50);
    EXPECT_EQ(Cell(dlg, 0, 0), QString("1"));
    EXPECT_EQ(Cell(dlg, 0, 2), QString("用户操作"));
    EXPECT_EQ(Cell(dlg, 0, 4), QString("op 1"));
    EXPECT_EQ(Cell(dlg, 49, 4), QString("op 50"));

    dlg.OnClickBtnPageDown();
    EXPECT_EQ(PageText(dlg), QString("第2页（共3页）（50记录）"));
    EXPECT_EQ(Cell(dlg, 0, 4), QString("op 51"));
    EXPECT_TRUE(Button(dlg, 1024)->isEnabled());

    dlg.OnClickBtnPageDown();
    EXPECT_EQ(PageText(dlg), QString("第3页（共3页）（1记录）"));
    ASSERT_EQ(Grid(dlg)->GetRecords()->GetCount(), 1);
    EXPECT_EQ(Cell(dlg, 0, 4), QString("op 101"));
    EXPECT_FALSE(Button(dlg, 1025)->isEnabled());
    // The handler is called directly because the disabled button would swallow a click; the
    // handler itself has to stop at page 3.
    dlg.OnClickBtnPageDown();
    EXPECT_EQ(dlg.GetCurPage(), 3) << "no page after the last";

    auto* edit = static_cast<QLineEdit*>(dlg.GetDlgItem(1035));
    edit->setText("1");
    dlg.OnClickBtnPageGoto();
    EXPECT_EQ(dlg.GetCurPage(), 1);
    EXPECT_EQ(Cell(dlg, 0, 4), QString("op 1"));
    dlg.OnClickBtnPageUp();
    EXPECT_EQ(dlg.GetCurPage(), 1) << "no page before the first";
    dlg.close();
}

TEST_F(AuditTrailView, TheGridShowsItsColumnsAndEveryRecordOfThePage)
{
    for (int i = 1; i <= 10; ++i)
        Insert("U1", "sequence s" + std::to_string(i) + " created");
    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    dlg.OnClickQuery();
    // Pending layout and paint events have to run before widths and visible rows are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(PageText(dlg), QString("第1页（共1页）（10记录）"));
    CEditReport& grid = *Grid(dlg);
    EXPECT_EQ(ReportView::ShownCaptions(grid), QString("序号,时间,类型,模块,描述").split(','));
    // Equal widths mean that the columns neither leave a gap at the right nor need sideways
    // scrolling.
    EXPECT_EQ(ReportView::ShownColumnsWidth(grid), grid.viewport()->width());
    EXPECT_EQ(ReportView::RowsInView(grid), 10);
    // The cut cells are joined into one string, so a failure prints which ones they are.
    EXPECT_EQ(ReportView::CutCells(grid).join(" | "), QString());
    EXPECT_EQ(ReportView::CutHeaders(grid).join(" | "), QString());
    // Model rows count from 0, so row 9 is the tenth record.
    EXPECT_EQ(grid.model()->index(9, 4).data().toString(), QString("sequence s10 created"));
    ReportView::Screenshot(dlg, "audit-trail.png");
    dlg.close();
}

TEST_F(AuditTrailView, ThePeriodQueryShowsItsLabelsDatesAndCellsWhole)
{
    for (int i = 1; i <= 3; ++i)
        Insert("U1", "sequence s" + std::to_string(i) + " created");
    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    // click() rather than setChecked(), so that handlers of the clicked signal run as they do for
    // a user.
    static_cast<QCheckBox*>(dlg.GetDlgItem(1044))->click();
    static_cast<QRadioButton*>(dlg.GetDlgItem(1130))->click();
    // The range from 2023-12-01 to 2026-12-28 takes in 2024-01-01, the time of every inserted
    // record, so all three rows must come back.
    static_cast<QDateEdit*>(dlg.GetDlgItem(1131))->setDate(QDate(2023, 12, 1));
    static_cast<QDateEdit*>(dlg.GetDlgItem(1132))->setDate(QDate(2026, 12, 28));
    Button(dlg, 1028)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid(dlg)->GetRows()->GetCount(), 3);
    EXPECT_EQ(Elided::Texts(&dlg).join("\n").toStdString(), "");
    // geometry() is relative to the parent widget, so the comparison with dlg.rect() suits
    // controls that sit directly in the window.
    for (int id : {1044, 1130, 1131, 1132, 1028})
        EXPECT_TRUE(dlg.rect().contains(dlg.GetDlgItem(id)->geometry())) << id;
    ReportView::Screenshot(dlg, "audit-trail-period.png");
    dlg.close();
}

// Maximized and restored, the grid takes what the window gains or gives
// back, and the paging row stays under it, inside the window.
TEST_F(AuditTrailView, TheGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    // 60 records fill the first page with 50 and leave a second one, so the paging row is in use.
    for (int i = 1; i <= 60; ++i)
        Insert("U1", "op " + std::to_string(i));
    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    dlg.OnClickQuery();
    QCoreApplication::processEvents();
    // The pane is found by its object name; it is dereferenced below, hence the fatal check.
    auto* pane = dlg.findChild<CEditReportPane*>("1059");
    ASSERT_NE(pane, nullptr);
    std::vector<QWidget*> paging;
    for (int id : {1034, 1024, 1025, 1035, 1036})
        paging.push_back(dlg.GetDlgItem(id));
    // The callback adds one check to those of the helper: the columns still fill the viewport
    // exactly.
    ExpectGridFollowsTheWindow(dlg, *pane, paging, [&] {
        EXPECT_EQ(ReportView::ShownColumnsWidth(*Grid(dlg)), Grid(dlg)->viewport()->width());
    });
    dlg.close();
}

TEST_F(AuditTrailView, OnlyAdministratorsChooseTheUserAndNamesAreBound)
{
    // The apostrophe would end a quoted SQL string if the name were pasted in. The two names
    // differ in case, which shows that the combo box lists m_userName and not m_name.
    ZrUserInfo stored;
    stored.m_userName = "o'brien";
    stored.m_name = "O'Brien";
    stored.m_roleType = ROLE_OPERATOR;
    ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&stored));
    // The GUID is read only after AddUser, so the record carries the one the stored user has.
    Insert(stored.m_guid, "own");
    Insert("OTHER", "someone else's");

    // An operator sees only the own records, the filter locked.
    SetUser(ROLE_OPERATOR, stored.m_id, stored.m_guid);
    {
        ZrAuditTrailViewDlg dlg;
        Open(dlg);
        auto* users = static_cast<QComboBox*>(dlg.GetDlgItem(5009));
        EXPECT_FALSE(users->isEnabled());
        EXPECT_EQ(users->currentText(), QString("o'brien"));
        dlg.OnClickQuery();
        // Two records are stored, but only the one under the operator's GUID may appear.
        ASSERT_EQ(Grid(dlg)->GetRecords()->GetCount(), 1);
        EXPECT_EQ(Cell(dlg, 0, 4), QString("own"));
        EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(1033))->text(), QString("用户‘o'brien’ "));
        dlg.close();
    }
    // An administrator may ask for every user's records.
    SetUser(ROLE_ADMIN, stored.m_id, stored.m_guid);
    {
        // The id and GUID are the same as before and only the role differs, so the wider result
        // comes from the role alone.
        ZrAuditTrailViewDlg dlg;
        Open(dlg);
        auto* users = static_cast<QComboBox*>(dlg.GetDlgItem(5009));
        EXPECT_TRUE(users->isEnabled());
        // Entry 0 sets no limit on the user, so the record of "OTHER" is found too.
        users->setCurrentIndex(0);
        dlg.OnClickQuery();
        EXPECT_EQ(Grid(dlg)->GetRecords()->GetCount(), 2);
        dlg.close();
    }
}

TEST_F(AuditTrailView, LiveListUntilAQueryAndBackAfterShowingAgain)
{
    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    // The trail manager may already hold entries from earlier tests, so the counts below are
    // relative to this one.
    const int before = Grid(dlg)->GetRecords()->GetCount();
    auto* entry = new ZrAuditTrail();
    entry->Content = "live one";
    ZrAuditTrailMgr::GetInstance()->AddTrail(entry);
    // The new row reaches the grid through the event loop, so the test pumps events until it shows
    // up.
    ASSERT_TRUE(PumpUntil([&] { return Grid(dlg)->GetRecords()->GetCount() == before + 1; }));
    // New entries go to the end, so the first new row has the old count as its index.
    EXPECT_EQ(Cell(dlg, before, 4), QString("live one"));

    dlg.OnClickQuery();
    const int shown = Grid(dlg)->GetRecords()->GetCount();
    auto* late = new ZrAuditTrail();
    late->Content = "while querying";
    ZrAuditTrailMgr::GetInstance()->AddTrail(late);
    // Events get two rounds, so a wrongly delivered row, even one posted during the first round,
    // has a chance to appear before the count is compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid(dlg)->GetRecords()->GetCount(), shown);

    dlg.hide();
    dlg.show();
    EXPECT_TRUE(dlg.IsLive());
    // Both entries count, including the one added while the query result was on show.
    EXPECT_EQ(Grid(dlg)->GetRecords()->GetCount(), before + 2) << "the live list holds every entry";
    dlg.close();
}

// Modes 0, 1 and 2 are day, week and month. Wednesday 2024-01-10 goes back three days to Sunday
// the 7th, a Sunday stays where it is, and Saturday 2024-01-06 goes back six days, across the
// year's end, to 2023-12-31.
TEST(AuditTrailRange, WeekBeginsOnSundayMonthOnTheFirst)
{
    struct Case { QDateTime now; int mode; QDate start; };
    const Case cases[] = {
        {QDateTime(QDate(2024, 1, 10), QTime(15, 30)), 0, QDate(2024, 1, 10)},   // Wednesday
        {QDateTime(QDate(2024, 1, 10), QTime(15, 30)), 1, QDate(2024, 1, 7)},
        {QDateTime(QDate(2024, 1, 7), QTime(9, 0)), 1, QDate(2024, 1, 7)},        // Sunday itself
        {QDateTime(QDate(2024, 1, 6), QTime(9, 0)), 1, QDate(2023, 12, 31)},      // Saturday
        {QDateTime(QDate(2024, 3, 31), QTime(23, 0)), 2, QDate(2024, 3, 1)},
    };
    for (const Case& c : cases) {
        const __int64 start = ZrAuditTrailViewDlg::RangeStart(c.mode, c.now.toSecsSinceEpoch());
        // Both sides are local times, so the start has to be midnight in the time zone of the
        // machine.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(start), QDateTime(c.start, QTime(0, 0)))
            << c.now.toString().toStdString() << " mode " << c.mode;
    }
}

} // namespace

namespace {

// An operation record on the object with the given GUID.
void InsertOn(const std::string& classGuid, const std::string& content)
{
    ZrUserOperate op;
    op.UserGuid = "U1";
    op.UserName = "U1";
    // The GUID of the object the record is about; the instrument, sequence and chromatogram
    // filters are tested through it.
    op.ClassGuid = classGuid;
    op.OperateModule = MODULE_SEQ;
    op.ModuleName = ZrUserRight::GetModuleText(MODULE_SEQ);
    op.Content = content;
    op.OpTime = "2024-01-01 08:00:00";
    ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUserOperate(op));
}

}  // namespace

TEST_F(AuditTrailView, TheInstrumentFilterListsInstrumentsAndNarrowsSequencesAndRecords)
{
    ZrInstrument a, b, gone;
    a.m_name = "IC-A";
    b.m_name = "IC-B";
    gone.m_name = "deleted";
    gone.SetDel();
    auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
    // The shared list now holds pointers to local objects, so they must leave it before this test
    // returns.
    list.insert(list.end(), {&a, &b, &gone});
    // Takes the last three entries off again on every way out, including the return of a failed
    // ASSERT. It is declared after the instruments and so runs before they are destroyed; nothing
    // else may be appended in the meantime.
    struct Restore {
        std::vector<ZrInstrument*>& list;
        ~Restore() { list.resize(list.size() - 3); }
    } restore{list};

    auto* project = new ZrProject();
    project->m_name = "audit";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project));
    // AddProject only has to store the row; the manager loads its own object in Reload, so this
    // one can go.
    delete project;
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    mgr.Reload();
    ASSERT_EQ(mgr.GetProjects().size(), 1u);
    mgr.SetCurProject(mgr.GetProjects()[0]);
    for (auto [name, instrument] : {std::pair{"on A", &a}, std::pair{"on B", &b}}) {
        auto* seq = new IC_Seq(mgr.GetCurProject());
        seq->m_name = name;
        seq->InstrumentGuid = instrument->m_guid;
        ASSERT_NE(mgr.GetCurProject()->AddSeq(seq), nullptr);
    }
    InsertOn(a.m_guid, "instrument A itself");
    // Seqs()[0] is "on A", the first one added, although the combo box lists the newest first.
    InsertOn(mgr.GetCurProject()->Seqs()[0]->m_guid, "sequence on A");
    InsertOn(b.m_guid, "instrument B");

    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    auto* instruments = static_cast<QComboBox*>(dlg.GetDlgItem(5010));
    auto* seqs = static_cast<QComboBox*>(dlg.GetDlgItem(5011));
    auto items = [](QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    };
    EXPECT_EQ(items(instruments), (QStringList{"不限", "IC-A", "IC-B"})) << "deleted instruments are left out";
    EXPECT_EQ(items(seqs), (QStringList{"不限", "on B", "on A"}));

    // The user filter is lifted because the records belong to U1, not to the current user.
    static_cast<QComboBox*>(dlg.GetDlgItem(5009))->setCurrentIndex(0);
    instruments->setCurrentIndex(1);
    // Choosing the instrument narrows the sequence list at once, before any query.
    EXPECT_EQ(items(seqs), (QStringList{"不限", "on A"}));
    dlg.OnClickQuery();
    EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(1033))->text(), QString("仪器‘IC-A’ "));
    // Of the three records, the one on IC-A and the one on its sequence match; the one on IC-B
    // does not.
    ASSERT_EQ(Grid(dlg)->GetRecords()->GetCount(), 2);
    EXPECT_EQ(Cell(dlg, 0, 4), QString("instrument A itself"));
    EXPECT_EQ(Cell(dlg, 1, 4), QString("sequence on A"));
    dlg.close();
    mgr.Reload();
}

TEST_F(AuditTrailView, TheChromatogramListKeepsChromatogramsWithoutASequence)
{
    ZrInstrument a, b;
    a.m_name = "IC-A";
    b.m_name = "IC-B";
    auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
    list.insert(list.end(), {&a, &b});
    // Takes the two local instruments off the shared list before they are destroyed, also when an
    // ASSERT returns early.
    struct Restore {
        std::vector<ZrInstrument*>& list;
        ~Restore() { list.resize(list.size() - 2); }
    } restore{list};

    auto* project = new ZrProject();
    project->m_name = "chroms";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project));
    delete project;
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    mgr.Reload();
    ASSERT_EQ(mgr.GetProjects().size(), 1u);
    mgr.SetCurProject(mgr.GetProjects()[0]);
    auto* seq = new IC_Seq(mgr.GetCurProject());
    seq->m_name = "on A";
    seq->InstrumentGuid = a.m_guid;
    ASSERT_NE(mgr.GetCurProject()->AddSeq(seq), nullptr);

    // Newest first: on A, then one without sequence, then one whose
    // sequence is gone; an unfinished one is not offered.
    struct Made { const char* name; std::string seqGuid; int state; };
    const Made made[] = {
        {"gone seq", "NO-SUCH-SEQ", 1},
        {"loose", "", 1},
        {"on A 1", seq->m_guid, 1},
        {"running", seq->m_guid, 0},
    };
    std::vector<IC_Chromatogram*> chroms;
    std::time_t t = 1700000000;
    for (const Made& m : made) {
        auto* chrom = new IC_Chromatogram;
        chrom->m_name = m.name;
        chrom->SetIds(seq->GetProject()->m_guid, m.seqGuid, "");
        chrom->SetState(m.state);
        // Each chromatogram is made 60 seconds after the one before: "gone seq" at 1700000060,
        // "loose" at 1700000120, "on A 1" at 1700000180. Newest first, the list therefore runs in
        // the reverse order of the table.
        chrom->SetCreateTime(t += 60);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        chroms.push_back(chrom);
    }
    InsertOn(chroms[1]->m_guid, "loose renamed");
    InsertOn(chroms[2]->m_guid, "on A renamed");

    ZrAuditTrailViewDlg dlg;
    Open(dlg);
    auto* instruments = static_cast<QComboBox*>(dlg.GetDlgItem(5010));
    auto* seqs = static_cast<QComboBox*>(dlg.GetDlgItem(5011));
    auto* chromCombo = static_cast<QComboBox*>(dlg.GetDlgItem(5012));
    auto items = [chromCombo] {
        QStringList out;
        for (int i = 0; i < chromCombo->count(); ++i)
            out << chromCombo->itemText(i);
        return out;
    };
    struct Case { int instrument; int seq; QStringList chroms; };
    // The numbers are combo box entries, with 0 for no limit. "loose" and "gone seq" lead to no
    // sequence and so to no instrument; they appear only while neither filter is set, and IC-B has
    // none to offer.
    const Case cases[] = {
        {0, 0, {"不限", "on A 1", "loose", "gone seq"}},
        {1, 0, {"不限", "on A 1"}},
        {2, 0, {"不限"}},
        {1, 1, {"不限", "on A 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.instrument) + "/" + std::to_string(c.seq));
        // The instrument is set before the sequence, because changing it refills the sequence
        // list.
        instruments->setCurrentIndex(c.instrument);
        seqs->setCurrentIndex(c.seq);
        EXPECT_EQ(items(), c.chroms);
    }

    static_cast<QComboBox*>(dlg.GetDlgItem(5009))->setCurrentIndex(0);
    // The last case left IC-A chosen, which hides "loose"; without the limit it is entry 2, after
    // "不限" and "on A 1".
    instruments->setCurrentIndex(0);
    chromCombo->setCurrentIndex(2);
    dlg.OnClickQuery();
    EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(1033))->text(), QString("谱图‘loose’ "));
    // Two chromatogram records were stored, and only the one carrying the GUID of "loose" may come
    // back.
    ASSERT_EQ(Grid(dlg)->GetRecords()->GetCount(), 1);
    EXPECT_EQ(Cell(dlg, 0, 4), QString("loose renamed"));
    dlg.close();
    mgr.Reload();
}
