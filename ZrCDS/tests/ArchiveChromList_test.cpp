// Widget test: one QApplication.
// The archive viewer's chromatogram pane over an archive filled by the
// product's own sequence export and import: the list of archived sequences
// with their chromatograms, the small chart of the chosen one, the details
// dialog of its stored data nodes; the working database stays untouched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/ArchiveDatabase.h"
#include "support/ChromTestKit.h"
#include "support/DialogScript.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "testing/kit/TableSums.h"
#include "ZrCDS/ProcessView/IC_ChromViewMoreDlg.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrCDS/ProcessView/ZrChromPane_Archive.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace fs = std::filesystem;

namespace {

// Points per second of the sampled signals; neighbouring points lie 1/300 minute apart on the
// chart.
constexpr int kHz = 5;

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The caption of the first column, which holds the sequence's name on a top row and the
// chromatogram's name on a child row.
std::string Name(CXTPReportRecord* rec)
{
    return rec->GetItem(0)->GetCaption(nullptr).toStdString();
}

// The series' points as (time, signal).
std::vector<std::pair<double, double>> Points(ZrChartSeries* series)
{
    std::vector<std::pair<double, double>> out;
    // A missing series gives an empty list, so a test for emptiness holds both for no series and
    // for a series without points.
    for (int i = 0; series != nullptr && i < series->GetPointCount(); ++i) {
        double x = 0, y = 0;
        series->GetPoint(i, x, y);
        out.emplace_back(x, y);
    }
    return out;
}

// The points a chart should hold for the values: the index becomes minutes, so at 5 Hz value 300
// lies at 300 / (5 * 60) = 1.0. The tests compare these pairs for exact equality, without a
// tolerance, so the chart has to reach the same doubles.
std::vector<std::pair<double, double>> Expected(const std::vector<double>& values, int hz)
{
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < values.size(); ++i)
        out.emplace_back(static_cast<double>(i) / (hz * 60), values[i]);
    return out;
}

// Gives each test a working database and a second one for the archive next to it. A test stores
// runs in the working one, moves sequences over with Archive, then calls OpenArchive to switch the
// process to archive mode and build the pane. The mode lives in global state, which TearDown sets
// back.
class ArchiveChromList : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        // A fatal assertion in the base only leaves the base's SetUp, so it has to be asked for
        // here before db is used.
        if (HasFatalFailure())
            return;
        archive = db.Name() + "_arc";
        ASSERT_TRUE(MakeArchiveDatabase(db, archive)) << db.LastError();
        IC_SeqArchival::GetInstance().SetScriptDir(TestDatabase::SourceDir() + "/scripts");
    }
    void TearDown() override
    {
        // The pane goes first, because its rows point at sequences and chromatograms that the
        // managers hold. The archive flags are global and would otherwise carry over into the next
        // test.
        pane.reset();
        IC_ChromatogramMgr::bArchive = false;
        ZrUserRight::SetArchived(false);
        IC_SeqArchival::GetInstance().SetScriptDir("");
        IC_SeqMgr_Archival::GetInstance().Reload();
        // Last, after the reload; "if exists" also covers a SetUp that stopped before the archive
        // was made.
        db.Exec("drop database if exists `" + archive + "`");
    }

    // Adds a sequence with a single task to the project. The task matters to StoreRun, which files
    // its chromatogram under the first task of the sequence.
    IC_Seq* MakeSeq(ZrProject* project, const std::string& name)
    {
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        // Adding must hand back the very object passed in, since the tests go on using this
        // pointer.
        EXPECT_EQ(project->AddSeq(seq), seq);
        auto* task = new IC_Task(seq);
        task->m_name = "样品";
        EXPECT_TRUE(seq->AddTask(task));
        return seq;
    }

    // A finished run of the sequence's task stored by the store: the
    // detector signal, a pressure channel of integers and an empty channel.
    std::string StoreRun(IC_Seq* seq, const std::string& name, std::time_t created,
                         const std::vector<double>& signal, const std::vector<int>& pressure)
    {
        std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(signal, kHz));
        const GUID pump = ZrTool::NewGuid();
        // An empty pressure list adds no pressure value at all, unlike the flow channel below,
        // which is present without values.
        for (int p : pressure) {
            ZrValueSmart value(p);
            c->AddCollectData(ZrMachineType_Pump, CValueSmart::Type_Int, "pressure", value, pump);
        }
        // Built by hand, because AddCollectData comes with a value and could not leave the channel
        // empty. The node is handed over as a raw pointer and not deleted here.
        auto* empty = new CValueNode;
        empty->kind = ZrMachineType_Pump;
        empty->name = "flow";
        empty->text = "[mL/min]";
        empty->valueType = CValueSmart::Type_Double;
        c->AddDataNode(empty);
        // The ids, name and time are set before AddChrom, so that they are there when the row is
        // written.
        c->SetIds(seq->GetProject()->m_guid, seq->m_guid, seq->GetTasks()[0]->m_guid);
        c->m_name = name;
        c->SetCreateTime(created);
        // Two steps, as for a real run: the chromatogram is added first, then its end is recorded.
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c.get()));
        EXPECT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(c.get()));
        // Only the GUID outlives this method; the object itself is destroyed on return, so later
        // reads have to come from the store.
        return c->m_guid;
    }

    // Carries the sequence to the archive through a file named after its GUID, which keeps two
    // sequences of one test apart. It returns void because the fatal assertions require that;
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Archive(IC_Seq* seq)
    {
        const fs::path file = fs::path(db.AppDir()) / (seq->m_guid + ".seq");
        ASSERT_TRUE(IC_SeqArchival::GetInstance().Export(file.string(), seq));
        ASSERT_TRUE(IC_SeqArchival::GetInstance().Import(file.string()));
    }

    // The archive viewer's start: archive mode, both managers read from the
    // archive database.
    void OpenArchive()
    {
        // Both switches come before the reloads, which would otherwise run in working mode, and
        // the pane is created last, when the managers are filled.
        IC_ChromatogramMgr::bArchive = true;
        ZrUserRight::SetArchived(true);
        ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        ASSERT_TRUE(IC_SeqMgr_Archival::GetInstance().Reload());
        host.resize(320, 900);
        pane = std::make_unique<ZrChromPane_Archive>();
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 320, 900), &host), 1);
        host.show();
        // The clicks in ClickChrom are aimed by row rectangles, so the window has to be on screen
        // and laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    CEditReport& Grid() { return pane->GetListPane().GetReport(); }

    // The list as nested names in the order shown, for instance {"A", {"a2", "a1"}} for one
    // sequence with two chromatograms. It reads the records and not the rows, so collapsed
    // sequences report their chromatograms too.
    Listing Shown()
    {
        Listing out;
        CXTPReportRecords* seqs = Grid().GetRecords();
        for (int i = 0; i < seqs->GetCount(); ++i) {
            out.emplace_back(Name(seqs->GetAt(i)), std::vector<std::string>());
            CXTPReportRecords* rows = seqs->GetAt(i)->GetChilds();
            for (int r = 0; r < rows->GetCount(); ++r)
                out.back().second.push_back(Name(rows->GetAt(r)));
        }
        return out;
    }

    // A user's click on the chromatogram's row (its sequence expanded first).
    IC_Chromatogram* ClickChrom(const std::string& name)
    {
        CEditReport& grid = Grid();
        // The row count is read anew on each pass, since expanding a sequence can add rows while
        // the loop runs. Rows with a parent are skipped; only sequences are expanded.
        for (int i = 0; i < grid.GetRows()->GetCount(); ++i)
            if (CXTPReportRow* seqRow = grid.GetRows()->GetAt(i); seqRow->GetParentRow() == nullptr)
                grid.setExpanded(grid.IndexOf(seqRow, 0), true);
        // Lets the grid take in the new rows before their positions are read.
        QApplication::processEvents();
        for (int i = 0; i < grid.GetRows()->GetCount(); ++i) {
            CXTPReportRow* row = grid.GetRows()->GetAt(i);
            // The cast gives null for a sequence's row, so a sequence that shares the wanted name
            // is not clicked by mistake.
            auto* rec = dynamic_cast<ZrAllChromRecord*>(row->GetRecord());
            if (rec == nullptr || rec->m_pChrom->m_name != name)
                continue;
            const QRect r = grid.visualRect(grid.IndexOf(row, 0));
            // Sent to the viewport, which receives an item view's mouse events and whose
            // coordinates visualRect uses.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QApplication::processEvents();
            return rec->m_pChrom;
        }
        // Marks the test as failed but lets it run on; a caller that uses the result has to test
        // it for null.
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }

    // The checksum of every table of the working database.
    std::vector<std::vector<std::string>> WorkingSums() { return TableSums(db, db.Name()); }

    std::string archive;
    // Declared before the pane, so it is also destroyed after it.
    QWidget host;
    std::unique_ptr<ZrChromPane_Archive> pane;
};

} // namespace

// Only the archived sequence is listed, its chromatograms newest first; a
// chosen one is drawn on the small chart with its stored signal; its details
// dialog lists the stored data nodes and draws the chosen one. Reading the
// archive, and the noise method stored on an archived chromatogram, leave
// every working table as it was.
TEST_F(ArchiveChromList, ListsTheArchiveDrawsTheChosenOneAndWritesNothingToTheWorkingDatabase)
{
    auto project = std::make_unique<ZrProject>();
    project->m_name = "项目";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project.get()));
    IC_Seq* archived = MakeSeq(project.get(), "归档序列");
    IC_Seq* workingOnly = MakeSeq(project.get(), "工作序列");
    const std::time_t t0 = 1760000000;
    // Both signals have the same length but different values, so a chart that kept the old points
    // after a switch would be noticed by value and not by count. The second lies wholly below
    // zero, as its largest value is 1/7 - 0.25.
    const std::vector<double> first = chromkit::Sample(kHz, 2, [](double t) { return 0.5 + chromkit::Gauss(t, 3, 1, 0.05); });
    std::vector<double> second(first.size());
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = 1.0 / (i + 7) - 0.25;
    // Negative, zero and the largest 32-bit integer, to show that the integer channel keeps its
    // sign and full range on its way through store, export and import.
    const std::vector<int> pressure = {1200, -3, 1250, 2147483647, 0, 1199};
    StoreRun(archived, "第一针", t0, first, {1, 2, 3});
    // Created 60 seconds after the first one, so it has to be listed above it although it was
    // stored later.
    const std::string secondGuid = StoreRun(archived, "第二针", t0 + 60, second, pressure);
    // Stored but never exported; it must not turn up in the list.
    StoreRun(workingOnly, "未归档", t0 + 120, first, {});
    ASSERT_NO_FATAL_FAILURE(Archive(archived));

    // Taken after the export and import, so the comparison at the end covers only what the viewer
    // does.
    const auto before = WorkingSums();
    ASSERT_NO_FATAL_FAILURE(OpenArchive());
    EXPECT_EQ(Shown(), (Listing{{"归档序列", {"第二针", "第一针"}}}));

    // The chosen chromatogram on the small chart, point for point.
    IC_Chromatogram* chosen = ClickChrom("第二针");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->m_guid, secondGuid);
    ZrProcessChartController& chart = pane->GetChartController();
    EXPECT_EQ(chart.GetChrom(), chosen);
    EXPECT_EQ(Points(chart.GetSeries(0)), Expected(second, kHz));
    // Going to the other chromatogram and back shows that each choice replaces the drawn points
    // and that a second visit draws them again.
    ClickChrom("第一针");
    EXPECT_EQ(Points(chart.GetSeries(0)), Expected(first, kHz));
    ClickChrom("第二针");
    EXPECT_EQ(Points(chart.GetSeries(0)), Expected(second, kHz));

    // "查看更多" on the chart opens the details of the stored data nodes.
    QMenu menu;
    chart.CreateRClickMenus(menu, QPoint());
    // Separators are left out, so the last entry is the last one a user can choose.
    QStringList items;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items.last(), QStringLiteral("查看更多"));
    bool shown = false;
    // Registered before ViewMore is called, because the checks have to run while that call has the
    // dialog open. The flag shown proves afterwards that they ran at all; without it a dialog that
    // never opened would pass unnoticed.
    OnNextDialog<IC_ChromViewMoreDlg>([&](IC_ChromViewMoreDlg& dlg) {
        shown = true;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查看"));
        // The combo box is looked up by its object name, which has to stay "5009" for this test.
        QComboBox* nodes = dlg.findChild<QComboBox*>("5009");
        ASSERT_NE(nodes, nullptr);
        QStringList entries;
        for (int i = 0; i < nodes->count(); ++i)
            entries << nodes->itemText(i);
        // An entry is the node's name followed by its text: "flow" and "[mL/min]" make the third
        // one. The order is that in which the nodes were added, and the empty channel is offered
        // as well.
        EXPECT_EQ(entries, (QStringList{QStringLiteral("detector"), QStringLiteral("pressure"),
                                        QStringLiteral("flow[mL/min]")}));
        ZrProcessChartController& details = dlg.GetChartController();
        EXPECT_TRUE(Points(details.GetSeries(0)).empty()) << "nothing chosen yet";
        nodes->setCurrentIndex(1);
        // The chart holds doubles; each 32-bit integer converts to double exactly, so the
        // comparison can stay strict. The fourth point is (3 / 300, 2147483647).
        std::vector<double> asDouble(pressure.begin(), pressure.end());
        EXPECT_EQ(Points(details.GetSeries(0)), Expected(asDouble, kHz));
        nodes->setCurrentIndex(0);
        EXPECT_EQ(Points(details.GetSeries(0)), Expected(second, kHz));
        // Chosen after a filled node, so the points of the signal must be cleared and not merely
        // left undrawn.
        nodes->setCurrentIndex(2);
        EXPECT_TRUE(Points(details.GetSeries(0)).empty()) << "an empty node, an empty chart";
        // Called through QDialog, where reject is public; it closes the dialog and lets ViewMore
        // return.
        static_cast<QDialog&>(dlg).reject();
    });
    EXPECT_TRUE(chart.ViewMore());
    EXPECT_TRUE(shown);

    // The list refilled after an import; the chart emptied.
    pane->Reload();
    EXPECT_EQ(Shown(), (Listing{{"归档序列", {"第二针", "第一针"}}}));
    // Refilling the list also drops the choice, although the same chromatograms are listed again.
    EXPECT_EQ(chart.GetChrom(), nullptr);
    EXPECT_TRUE(Points(chart.GetSeries(0)).empty());

    // The noise method chosen on an archived chromatogram goes to the archive.
    chosen->UpdateNoiseName("ASTM");
    // The table is named with its database, as the query could otherwise mean the working
    // database's table of the same name.
    EXPECT_EQ(db.Value("select NoiseName from `" + archive + "`.tb_noisedrift where ChromGuid = '" +
                       secondGuid + "'"),
              "ASTM");

    // Stays the last check, so that it covers the drawing, the dialog, the reload and the noise
    // method above.
    EXPECT_EQ(ChangedTables(before, WorkingSums()), std::vector<std::string>{});
}

// The pane's revealing of a chromatogram expands its sequence, selects its
// row and draws it; without a chromatogram the details are not offered.
// "查看更多" names each value a unit handed to the run by what it is, with
// its unit, and plots it against that unit.
TEST_F(ArchiveChromList, TheDetailsNameEachUnitsValueAndPlotItInItsUnit)
{
    std::unique_ptr<IC_Chromatogram> run(chromkit::MakeChrom({0.1, 0.2, 0.4, 0.2, 0.1}, kHz));
    // Two interfaces with two values each, so neither the machine type nor the GUID is enough to
    // tell the four channels apart; the name in the value's text has to do it.
    const GUID pump = ZrTool::NewGuid(), oven = ZrTool::NewGuid();
    struct Case {
        ZrMachineType type;
        const char* unit;
        const GUID* iface;
        const char* name;  // as the unit names its value
        const char* entry;
        const char* axis;
    };
    // Each entry joins the unit's name, the label of the value and its measure in brackets, and
    // the axis shows the measure alone: pump and "flow" give "泵流速[mL/min]" on an axis titled
    // "mL/min".
    const Case cases[] = {
        {ZrMachineType_Pump, "泵", &pump, "process", "泵压力[MPa]", "MPa"},
        {ZrMachineType_Pump, "泵", &pump, "flow", "泵流速[mL/min]", "mL/min"},
        {ZrMachineType_Temp, "温控", &oven, "col", "温控柱温[℃]", "℃"},
        {ZrMachineType_Temp, "温控", &oven, "detector", "温控池温[℃]", "℃"},
    };
    // As the run control adds them, pass after pass.
    for (int pass = 0; pass < 3; ++pass)
        for (const Case& c : cases) {
            ZrValueSmart value(1.0 + pass);
            value.text = c.name;
            run->AddCollectData(c.type, CValueSmart::Type_Double, c.unit, value, *c.iface);
        }
    run->SetIds("P", "S", "T");
    run->m_name = "run";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(run.get()));
    ASSERT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(run.get()));
    // Read back from the store, so the names and units are shown to survive saving and are not
    // taken from the object in memory.
    std::unique_ptr<IC_Chromatogram> stored = chromkit::LoadStored(run->m_guid);
    ASSERT_NE(stored, nullptr);

    // The controller works without a pane here; the details dialog needs only the chromatogram.
    ZrProcessChartController chart(stored.get(), HWND{});
    bool shown = false;
    OnNextDialog<IC_ChromViewMoreDlg>([&](IC_ChromViewMoreDlg& dlg) {
        shown = true;
        QComboBox* nodes = dlg.findChild<QComboBox*>("5009");
        ASSERT_NE(nodes, nullptr);
        QStringList entries;
        for (int i = 0; i < nodes->count(); ++i)
            entries << nodes->itemText(i);
        auto* control = dlg.findChild<ZrChartControl*>();
        ASSERT_NE(control, nullptr);
        // Fetched once and asked again after every choice, so the title has to change on this same
        // axis object.
        ZrChartAxis* y = control->GetContent()->GetDiagram()->GetAxisY(0);
        ASSERT_NE(y, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            // Looked up by text because the detector's own signal is in the list too and shifts
            // the positions. A missing entry gives -1, and the message then prints all entries.
            const int at = int(entries.indexOf(QString::fromUtf8(c.entry)));
            ASSERT_GE(at, 0) << entries.join('|').toStdString();
            nodes->setCurrentIndex(at);
            // The detector signal has 5 points, so 3 also shows that the choice left that signal.
            EXPECT_EQ(Points(dlg.GetChartController().GetSeries(0)).size(), 3u);
            EXPECT_EQ(y->GetTitle(), QString::fromUtf8(c.axis));
        }
        static_cast<QDialog&>(dlg).reject();
    });
    EXPECT_TRUE(chart.ViewMore());
    EXPECT_TRUE(shown);
}

// Covers what happens without a click on a row: revealing a chromatogram from outside, its context
// menu, double clicks with and without the view right, and the split between list and chart. Two
// archived sequences are needed to see that only the right one is opened up.
TEST_F(ArchiveChromList, OpenChromRevealsItAndTheDetailsNeedAChromatogram)
{
    auto project = std::make_unique<ZrProject>();
    project->m_name = "p";
    ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project.get()));
    IC_Seq* a = MakeSeq(project.get(), "A");
    IC_Seq* b = MakeSeq(project.get(), "B");
    const std::vector<double> signal = {0.1, 0.2, 0.4, 0.2, 0.1};
    const std::string aGuid = StoreRun(a, "a1", 1760000000, signal, {});
    const std::string guid = StoreRun(b, "b1", 1760000100, signal, {});
    ASSERT_NO_FATAL_FAILURE(Archive(a));
    ASSERT_NO_FATAL_FAILURE(Archive(b));
    ASSERT_NO_FATAL_FAILURE(OpenArchive());
    EXPECT_EQ(Shown().size(), 2u);
    // Checked before anything is chosen; the refusal depends on the chart having no chromatogram
    // yet.
    EXPECT_FALSE(pane->GetChartController().ViewMore());

    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(guid, false);
    ASSERT_NE(chrom, nullptr);
    pane->OpenChrom(chrom);
    CEditReport& grid = Grid();
    for (int i = 0; i < grid.GetRecords()->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrSeqRecord*>(grid.GetRecords()->GetAt(i));
        ASSERT_NE(rec, nullptr);
        CXTPReportRow* row = grid.GetRows()->Find(rec);
        ASSERT_NE(row, nullptr);
        // Only B, the owner of the revealed chromatogram, may be expanded; A has to stay
        // collapsed.
        EXPECT_EQ(grid.isExpanded(grid.IndexOf(row, 0)), rec->m_pSeq->m_name == "B") << rec->m_pSeq->m_name;
    }
    auto* focused = dynamic_cast<ZrAllChromRecord*>(pane->GetController().GetFocusRecord());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->m_pChrom, chrom);
    EXPECT_EQ(pane->GetChartController().GetChrom(), chrom);
    EXPECT_EQ(Points(pane->GetChartController().GetSeries(0)), Expected(signal, kHz));

    // The archive list offers the overlay only.
    QMenu menu;
    // The menu is asked for at a point inside the focused row, so it is the menu of a chromatogram
    // and not of empty space.
    const QRect rowRect = grid.visualRect(grid.IndexOf(grid.GetRows()->Find(focused), 0));
    EXPECT_TRUE(pane->GetController().CreateRClickMenus(menu, rowRect.center()));
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("谱图叠加"));

    // A double click opens an archived chromatogram even while the open one
    // has unsaved changes; a sequence row expands and collapses; without the
    // view right the chromatogram is refused.
    std::vector<IC_Chromatogram*> opened;
    pane->SetCBDblClk([&](IC_Chromatogram* c) { opened.push_back(c); });
    IC_Chromatogram* other = IC_ChromatogramMgr::GetInstance()->GetChrom(aGuid, false);
    ASSERT_NE(other, nullptr);
    // The flag is set on whichever chromatogram is open at that moment: first on chrom while other
    // is opened, then on other while chrom is double-clicked. It is cleared again each time so
    // that it does not affect later steps.
    chrom->SetUnsaved(true);
    pane->OpenChrom(other);
    chrom->SetUnsaved(false);
    other->SetUnsaved(true);
    // The point passed to the double click is empty, so the focused row decides what is opened and
    // has to be set before each call.
    grid.SetFocusedRow(grid.GetRows()->Find(focused));
    pane->GetController().OnLButtonDblClk(0, QPoint());
    other->SetUnsaved(false);
    // Exactly one entry: the double click reports chrom, while OpenChrom above switched to other
    // without calling back.
    EXPECT_EQ(opened, std::vector<IC_Chromatogram*>{chrom});
    CXTPReportRow* seqRow = grid.GetRows()->Find(focused)->GetParentRow();
    ASSERT_NE(seqRow, nullptr);
    const QModelIndex seqIndex = grid.IndexOf(seqRow, 0);
    // The state is noted instead of assumed; one double click has to flip it and the next has to
    // bring it back.
    const bool wasExpanded = grid.isExpanded(seqIndex);
    grid.SetFocusedRow(seqRow);
    pane->GetController().OnLButtonDblClk(0, QPoint());
    EXPECT_NE(grid.isExpanded(seqIndex), wasExpanded);
    pane->GetController().OnLButtonDblClk(0, QPoint());
    EXPECT_EQ(grid.isExpanded(seqIndex), wasExpanded);
    {
        // Taking the archive right away makes the same double click end in a message. The recorder
        // catches the text, and the count of opened stays at 1. The right is given back at the end
        // of the block.
        ZrUserRight::SetArchived(false);
        MessageBoxRecorder boxes;
        grid.SetFocusedRow(grid.GetRows()->Find(focused));
        pane->GetController().OnLButtonDblClk(0, QPoint());
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("没有权限进行谱图查看！")});
        EXPECT_EQ(opened.size(), 1u);
        ZrUserRight::SetArchived(true);
    }

    // The chart takes the lower 9/16 of the width.
    pane->resize(160, 200);
    QApplication::processEvents();
    EXPECT_EQ(pane->GetChartPane().geometry(), QRect(0, 110, 160, 90));
    EXPECT_EQ(pane->GetListPane().geometry(), QRect(0, 0, 160, 110));
}
