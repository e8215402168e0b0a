// Widget test: one QApplication.
// The archive viewer on its real frame over a working and an archive
// database: sequences exported by the data system's own export and imported
// through the viewer's import command appear in its lists with their
// chromatograms, sequence windows belong to instruments, the import refuses
// what is no archive and leaves nothing half imported, runs behind a
// progress dialog while the window answers, and the viewer writes nothing
// to the working database but its logout.
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvelArchive/ZrArchiveFrame/ZrArchiveDocs.h"
#include "OrvelArchive/tests/support/ArchiveViewerTest.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/ZrTabControl.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/ZrChromPane_Archive.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrCDS/ProcessView/ZrProcessNoiseDriftWnd.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/ProjectView/IC_TreeSeqController_Archival.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrDBTool/db/ZrEvent_DBException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/tests/support/Elided.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"
#include "testing/kit/Folders.h"

namespace {

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;
using Table = std::vector<std::vector<std::string>>;

// What a chromatogram shows: its points, its peaks (retention time, area,
// height) and the texts of its result table.
struct Shown {
    std::vector<std::pair<double, double>> points;
    std::vector<std::vector<double>> peaks;
    Table results;
    bool operator==(const Shown&) const = default;
};

Table ResultTexts(ZrChromResultReportController* results)
{
    Table out;
    CXTPReportRecords* records = results->GetEditReport()->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        out.emplace_back();
        for (int c = 0; c < records->GetAt(i)->GetItemCount(); ++c)
            out.back().push_back(records->GetAt(i)->GetItem(c)->GetCaption(nullptr).toStdString());
    }
    return out;
}

Shown ShownOf(IC_Chromatogram* chrom, ZrChromResultReportController* results)
{
    Shown out;
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    for (const ZrPoint& p : points)
        out.points.emplace_back(p.x, p.y);
    for (ZrPeak* peak : chrom->GetPeaks())
        out.peaks.push_back({peak->get_retentiontime(), peak->get_area(), peak->get_height()});
    out.results = ResultTexts(results);
    return out;
}

// The stored values read back within a part in a billion.
void ExpectSamePeaks(const std::vector<std::vector<double>>& shown, const std::vector<std::vector<double>>& working)
{
    ASSERT_EQ(shown.size(), working.size());
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t k = 0; k < shown[i].size(); ++k)
            EXPECT_NEAR(shown[i][k], working[i][k], 1e-9 * std::max(1.0, std::abs(working[i][k]))) << i << "," << k;
}

// Three peaks over a slow rise, eight minutes.
std::vector<double> ThreePeaks()
{
    return chromkit::Sample(ArchiveViewerTest::kHz, 8, [](double t) {
        return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.06) + chromkit::Gauss(t, 6, 3.0, 0.06) +
               chromkit::Gauss(t, 4, 5.0, 0.06);
    });
}

std::vector<double> Signal(double height)
{
    return chromkit::Sample(ArchiveViewerTest::kHz, 1, [height](double t) { return 0.2 + chromkit::Gauss(t, height, 0.5, 0.03); });
}

class ArchiveViewer : public ArchiveViewerTest {
protected:
    std::vector<std::string> TreeItems()
    {
        std::vector<std::string> out;
        CXTPTreeCtrl& tree = frame->GetTreePane()->m_tree;
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            out.push_back(tree.GetItemText(item).toStdString());
        return out;
    }
    // A user's double click on the tree's sequence of that name.
    void OpenFromTree(const std::string& name)
    {
        CXTPTreeCtrl& tree = frame->GetTreePane()->m_tree;
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item).toStdString() == name) {
                frame->GetTreeController()->OnLButtonDblClk(0, tree.visualItemRect(item).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no sequence " << name << " in the tree";
    }
    Listing ChromList()
    {
        Listing out;
        CXTPReportRecords* seqs = frame->GetChromPane()->GetListPane().GetReport().GetRecords();
        for (int i = 0; i < seqs->GetCount(); ++i) {
            out.emplace_back(seqs->GetAt(i)->GetItem(0)->GetCaption(nullptr).toStdString(), std::vector<std::string>());
            CXTPReportRecords* rows = seqs->GetAt(i)->GetChilds();
            for (int r = 0; r < rows->GetCount(); ++r)
                out.back().second.push_back(rows->GetAt(r)->GetItem(0)->GetCaption(nullptr).toStdString());
        }
        return out;
    }
    QStringList WindowTitles()
    {
        QStringList out;
        for (QMdiSubWindow* w : frame->GetMdiClient()->subWindowList())
            out << w->windowTitle();
        return out;
    }
    std::vector<std::string> TaskNames(QMdiSubWindow* w)
    {
        std::vector<std::string> out;
        auto* view = qobject_cast<CZrSeqTaskReportView*>(w->widget());
        CXTPReportRows* rows = view->GetPane().GetReport().GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            if (auto* rec = dynamic_cast<CICTaskRecord*>(rows->GetAt(i)->GetRecord()))
                out.push_back(rec->GetTask()->m_name);
        return out;
    }
    bool Visible(int pane) { return frame->GetPane(pane)->isVisible(); }
    CZrSplitChildFrame_Process* ProcessWindow() { return frame->GetDocs()->GetProcessFrame(); }
    CZrChromProcessDoc* ProcessDoc() { return frame->GetDocs()->GetProcessDoc(); }
    ZrProcessTabController* ProcessTabs() { return ProcessWindow()->GetTabView()->GetTabs(); }
    // The user's double click on the chromatogram's row of the list.
    void OpenFromList(IC_Chromatogram* chrom)
    {
        frame->GetChromPane()->OpenChrom(chrom);
        frame->GetChromPane()->GetController().OnLButtonDblClk(0, QPoint());
        QApplication::processEvents();
    }
    // The working database's chromatogram as its processing window shows it.
    Shown WorkingShown(const std::string& name)
    {
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(
            db.Value("select Guid from tb_chromatogram where Name = '" + name + "'"), false);
        EXPECT_NE(chrom, nullptr) << name;
        if (chrom == nullptr)
            return {};
        EXPECT_TRUE(chrom->InitData());
        ZrChromResultReportController results(chrom);
        CEditReportPane pane;
        pane.SetController(&results);
        pane.CreatePaneWnd(QRect(), nullptr);
        results.ReFreshReport();
        Shown out = ShownOf(chrom, &results);
        pane.SetController(nullptr);
        results.SetReport(nullptr);
        return out;
    }
    std::string Count(const std::string& table) { return db.Value("select count(*) from `" + archive + "`." + table); }
    // The import command on the file while something holds it up: should
    // the window's thread stand still, letGo runs on another thread after
    // 20 s (under lock) so that the import ends all the same.
    void ImportHeldUp(const fs::path& file, std::mutex& lock, const std::function<void()>& letGo)
    {
        std::condition_variable done;
        bool imported = false;
        std::thread watchdog([&] {
            std::unique_lock held(lock);
            if (!done.wait_for(held, std::chrono::seconds(20), [&] { return imported; }))
                letGo();
        });
        ImportThroughCommand(file);
        {
            std::lock_guard held(lock);
            imported = true;
        }
        done.notify_all();
        watchdog.join();
    }
};

}  // namespace

TEST_F(ArchiveViewer, AskForALoginFirstAndRefuseASecondCopy)
{
    ASSERT_GT(StoreUser("viewer", "View-Pw-42", ROLE_OPERATOR), 0);
    // Given up: no frame, no archive mode.
    OnModal<ZrUserFullScreenLoginDlg>([](ZrUserFullScreenLoginDlg* dlg) { dlg->close(); });
    {
        COrvelArchiveApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        EXPECT_EQ(app.ExitCode(), 0);
    }
    EXPECT_FALSE(ZrUserRight::m_bArchive);
    EXPECT_FALSE(IC_ChromatogramMgr::bArchive);

    // Logged in: the frame, in archive mode, where only looking is allowed.
    OnModal<ZrUserFullScreenLoginDlg>([](ZrUserFullScreenLoginDlg* dlg) {
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        Type(pane, 1002, "viewer");
        Type(pane, 1003, "View-Pw-42");
        Click(pane, 1020);
    });
    COrvelArchiveApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(app.GetMainWnd()->isVisible());
    EXPECT_TRUE(ZrUserInfoMgr::GetInstance()->IsLoggedIn());
    EXPECT_TRUE(IC_ChromatogramMgr::bArchive);
    EXPECT_TRUE(ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_VIEW));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY));
    EXPECT_FALSE(ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_DELETE));

    // A second copy of the viewer tells the user; the workstation's lock
    // is another one.
    {
        boxes.texts.clear();
        COrvelArchiveApp second;
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("该程序已经运行")});
    }
    EXPECT_TRUE(ZrSingleInstance("OrvelLab.exe").IsFirst());
    MessageBoxRecorder ok(IDOK);
    EXPECT_TRUE(app.GetMainWnd()->close());
}

// The whole of a viewer's session runs between two checksums of every
// working table: frame, imports, both lists, sequence windows, the audit
// trail, a noise method stored on an archived chromatogram, and closing.
TEST_F(ArchiveViewer, ImportedSequencesAppearWithTheirChromatogramsAndTheWorkingDatabaseStaysAsItWas)
{
    IC_Seq* first = MakeSeq("序列一", "I1", {{"谱图 1a", Signal(3)}, {"谱图 1b", Signal(5)}});
    IC_Seq* second = MakeSeq("序列二", "I1", {{"谱图 2a", Signal(2)}});
    IC_Seq* third = MakeSeq("序列三", "I2", {{"谱图 3a", Signal(4)}});
    const fs::path fileOne = Export(first, "one.seq");
    const fs::path fileTwo = Export(second, "two.seq");
    const fs::path fileThree = Export(third, "three.seq");
    IC_Seq* fourth = MakeSeq("序列四", "I3", {{"谱图 4a", ThreePeaks()}}, true);
    const fs::path fileFour = Export(fourth, "four.seq");
    const Shown working = WorkingShown("谱图 4a");
    ASSERT_EQ(working.peaks.size(), 3u);
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);

    const auto before = TableSums(db, db.Name());
    OpenViewer();
    ZrRibbon* ribbon = frame->GetRibbon();
    EXPECT_EQ(ribbon->TabIds(), std::vector<int>{100});
    EXPECT_EQ(ribbon->GroupCaptions(100), (QStringList{"视图", "数据", "审计追踪"}));
    for (int id : {1601, 1602, 1603, 1604})
        ASSERT_NE(frame->GetAction(id), nullptr) << id;
    EXPECT_EQ(frame->GetAction(1603)->text(), QString("导入"));
    EXPECT_EQ(frame->GetPane(3211)->windowTitle(), QString("序列列表"));
    EXPECT_EQ(frame->GetPane(3212)->windowTitle(), QString("谱图列表"));
    EXPECT_TRUE(Visible(3211)) << "the program starts with the sequence list";
    EXPECT_FALSE(Visible(3212));
    EXPECT_TRUE(TreeItems().empty());
    EXPECT_TRUE(ChromList().empty());

    // The first import: the sequence in the tree, its chromatograms in the list.
    ImportThroughCommand(fileOne);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    EXPECT_EQ(TreeItems(), std::vector<std::string>{"序列一"});
    EXPECT_EQ(ChromList(), (Listing{{"序列一", {"谱图 1b", "谱图 1a"}}}));
    frame->OnCommand(1601);
    EXPECT_TRUE(Visible(3212));
    EXPECT_FALSE(Visible(3211));

    // Opening it shows its task table in its instrument's window, with the
    // sequence list.
    OpenFromTree("序列一");
    EXPECT_EQ(WindowTitles(), QStringList{"序列一"});
    EXPECT_TRUE(Visible(3211));
    EXPECT_FALSE(Visible(3212));
    ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(TaskNames(frame->GetMdiClient()->subWindowList()[0]), std::vector<std::string>{"样品 序列一"});
    frame->OnCommand(1604);
    ASSERT_NE(frame->GetAuditTrailView(), nullptr);
    EXPECT_TRUE(frame->GetAuditTrailView()->isVisible());

    // An import closes every window and drops the audit trail view.
    ImportThroughCommand(fileTwo);
    ImportThroughCommand(fileThree);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(WindowTitles().isEmpty());
    EXPECT_EQ(frame->GetAuditTrailView(), nullptr);
    EXPECT_EQ(TreeItems(), (std::vector<std::string>{"序列三", "序列二", "序列一"}));
    Listing listed = ChromList();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (Listing{{"序列一", {"谱图 1b", "谱图 1a"}}, {"序列三", {"谱图 3a"}}, {"序列二", {"谱图 2a"}}}));

    // One window per instrument: two sequences of one instrument share it,
    // the other instrument's sequence gets its own.
    OpenFromTree("序列一");
    OpenFromTree("序列二");
    EXPECT_EQ(WindowTitles(), QStringList{"序列二"});
    EXPECT_EQ(TaskNames(frame->GetMdiClient()->subWindowList()[0]), std::vector<std::string>{"样品 序列二"});
    OpenFromTree("序列三");
    EXPECT_EQ(WindowTitles(), (QStringList{"序列二", "序列三"}));
    IC_Seq* archived = IC_SeqMgr_Archival::GetInstance().GetSeq(second->m_guid);
    ASSERT_NE(archived, nullptr);
    ASSERT_NE(frame->GetDocs()->FindSeqTaskView(archived), nullptr);
    EXPECT_EQ(frame->GetDocs()->FindSeqTaskView(archived)->GetSeq(), archived);
    EXPECT_FALSE(frame->GetDocs()->FindSeqDoc(archived)->IsModified());

    // A press on a sequence window's tab activates it and brings the
    // sequence list.
    frame->OnCommand(1601);
    {
        QTabBar* tabs = frame->GetMdiClient()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 2);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
        QApplication::processEvents();
    }
    EXPECT_EQ(frame->GetMdiClient()->currentSubWindow(), frame->GetMdiClient()->subWindowList()[0]);
    EXPECT_TRUE(Visible(3211));
    EXPECT_FALSE(Visible(3212));

    // Importing the same sequence again asks; Cancel keeps the archived copy
    // and every window.
    {
        MessageBoxRecorder cancel(IDCANCEL);
        ImportThroughCommand(fileThree);
        EXPECT_EQ(cancel.texts, std::vector<QString>{QStringLiteral("序列已存在，是否覆盖?")});
    }
    EXPECT_EQ(WindowTitles().size(), 2);
    EXPECT_EQ(Count("tb_chromatogram"), "4");

    // A noise method chosen on an archived chromatogram goes to the archive.
    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(
        db.Value("select Guid from `" + archive + "`.tb_chromatogram where Name = '谱图 3a'"), false);
    ASSERT_NE(chrom, nullptr);
    ASSERT_EQ(Count("tb_noisedrift where NoiseName = 'ASTM'"), "0");
    ASSERT_EQ(db.Value("select count(*) from `" + archive + "`.tb_noisedrift where ChromGuid = '" + chrom->m_guid + "'"),
              "1");
    chrom->UpdateNoiseName("ASTM");
    EXPECT_EQ(Count("tb_noisedrift where NoiseName = 'ASTM'"), "1");

    // The processing pages only look: the noise page refuses every change
    // and stores nothing in either database.
    {
        const std::string noise = "tb_noisedrift where ChromGuid = '" + chrom->m_guid + "'";
        const std::string stored = db.Value("select concat_ws(',', NoiseName, NoiseStartIndex, NoiseEndIndex, NoiseP2P) from `" +
                                            archive + "`." + noise);
        ZrProcessNoiseDriftWnd page(chrom, nullptr);
        page.CreateWnd(nullptr);
        boxes.texts.clear();
        page.ReflushNoiseDrift(2, 40, true);
        page.findChild<QCheckBox*>("1046")->click();
        EXPECT_EQ(boxes.texts, (std::vector<QString>(2, QStringLiteral("没有权限进行谱图修改！"))));
        EXPECT_EQ(db.Value("select concat_ws(',', NoiseName, NoiseStartIndex, NoiseEndIndex, NoiseP2P) from `" + archive +
                           "`." + noise),
                  stored);
    }

    // A run imported with its integration opens for processing from the
    // list with the points, peaks and results of the working database, on
    // the result table, with the chromatogram list.
    QApplication::processEvents();
    boxes.texts.clear();
    ImportThroughCommand(fileFour);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    auto stored = [this](const std::string& name) {
        return IC_ChromatogramMgr::GetInstance()->GetChrom(
            db.Value("select Guid from `" + archive + "`.tb_chromatogram where Name = '" + name + "'"), false);
    };
    IC_Chromatogram* run = stored("谱图 4a");
    IC_Chromatogram* other = stored("谱图 2a");
    ASSERT_NE(run, nullptr);
    ASSERT_NE(other, nullptr);
    frame->OnCommand(1602);
    OpenFromList(run);
    ASSERT_NE(ProcessWindow(), nullptr);
    EXPECT_EQ(ProcessDoc()->GetChrom(), run);
    EXPECT_EQ(ProcessDoc()->GetTitle(), QStringLiteral("谱图 4a"));
    EXPECT_TRUE(Visible(3212));
    EXPECT_FALSE(Visible(3211));
    EXPECT_EQ(ProcessTabs()->GetTabCtrl()->GetItemCount(), 9);
    EXPECT_EQ(ProcessTabs()->GetTabCtrl()->GetCurSel(), 1);
    EXPECT_EQ(ProcessWindow()->GetChartView()->GetChart()->ZrProcessChartController::GetChrom(), run);
    {
        const Shown shown = ShownOf(run, ProcessTabs()->GetResults());
        EXPECT_EQ(shown.points, working.points);
        ExpectSamePeaks(shown.peaks, working.peaks);
        EXPECT_EQ(shown.results, working.results);
    }

    // Another one re-targets the one processing window; a task of the run
    // brings the run back and reveals it in the list.
    OpenFromList(other);
    EXPECT_EQ(ProcessDoc()->GetChrom(), other);
    EXPECT_EQ(ProcessDoc()->GetTitle(), QStringLiteral("谱图 2a"));
    IC_Seq* runSeq = IC_SeqMgr_Archival::GetInstance().GetSeq(fourth->m_guid);
    ASSERT_NE(runSeq, nullptr);
    frame->OnCommand(1602);
    PostMessage(frame->GetSafeHwnd(), WM_TASK_OPEN_CHROM, reinterpret_cast<WPARAM>(runSeq->GetTasks().front()), 0);
    QApplication::processEvents();
    EXPECT_EQ(ProcessDoc()->GetChrom(), run);
    EXPECT_EQ(ProcessDoc()->GetTitle(), QStringLiteral("谱图 4a"));
    EXPECT_TRUE(Visible(3212));
    EXPECT_FALSE(Visible(3211));
    EXPECT_EQ(frame->GetChromPane()->GetController().GetOpenChrom(), run);
    {
        const Shown shown = ShownOf(run, ProcessTabs()->GetResults());
        EXPECT_EQ(shown.points, working.points);
        ExpectSamePeaks(shown.peaks, working.peaks);
        EXPECT_EQ(shown.results, working.results);
    }
    int processWindows = 0;
    for (QMdiSubWindow* w : frame->GetMdiClient()->subWindowList())
        processWindows += qobject_cast<CZrSplitChildFrame_Process*>(w->widget()) != nullptr;
    EXPECT_EQ(processWindows, 1);

    // Overlaid chromatograms in the same window; opening one from the list
    // leaves the overlay.
    {
        std::vector<IC_Chromatogram*> both{run, other};
        frame->OnBatchOverlap(both);
        EXPECT_EQ(ProcessDoc()->GetChrom(), run);
        EXPECT_TRUE(ProcessDoc()->m_bOverlap);
        EXPECT_EQ(ProcessDoc()->m_overlap, both);
        OpenFromList(run);
        EXPECT_FALSE(ProcessDoc()->m_bOverlap);
        EXPECT_EQ(ProcessDoc()->GetChrom(), run);
    }

    // A press on the processing window's tab brings the chromatogram list.
    OpenFromTree("序列四");
    EXPECT_TRUE(Visible(3211));
    {
        QTabBar* tabs = frame->GetMdiClient()->findChild<QTabBar*>();
        const int index = static_cast<int>(frame->GetMdiClient()->subWindowList().indexOf(ProcessDoc()->GetFrames().front()));
        ASSERT_GE(index, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
    EXPECT_EQ(frame->GetDocs()->GetProcessFrame(), ProcessWindow());
    EXPECT_EQ(frame->GetMdiClient()->currentSubWindow(), ProcessDoc()->GetFrames().front());
    EXPECT_TRUE(Visible(3212));
    EXPECT_FALSE(Visible(3211));

    // Nothing is marked or stored: a change on the chart, a save, closing.
    {
        const auto archiveBefore = TableSums(db, archive);
        boxes.texts.clear();
        ProcessWindow()->GetChartView()->GetChart()->m_fnReFlush();
        QApplication::processEvents();
        EXPECT_FALSE(ProcessDoc()->IsModified());
        EXPECT_EQ(ProcessDoc()->GetTitle(), QStringLiteral("谱图 4a"));
        EXPECT_FALSE(ProcessDoc()->DoFileSave());
        EXPECT_TRUE(ProcessDoc()->GetFrames().front()->close());
        QApplication::processEvents();
        EXPECT_EQ(frame->GetDocs()->GetProcessDoc(), nullptr);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(ChangedTables(archiveBefore, TableSums(db, archive)), std::vector<std::string>{});
    }

    // Closing asks once and records the logout, the one row the session
    // writes to the working database.
    boxes.texts.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("确定关闭程序？")});
    delete frame;
    frame = nullptr;
    const auto after = TableSums(db, db.Name());
    EXPECT_EQ(ChangedTables(before, after), std::vector<std::string>{db.Name() + ".tb_useroperate"});
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '退出登录'"), "1");
}

// File names that a shell would read otherwise, files that are no archive,
// and an archive that breaks in the middle: each imports whole or is
// refused with a message and leaves the archive database as it was.
TEST_F(ArchiveViewer, TheImportTakesAnyFileNameAsOnePathAndRefusesWhatIsNoArchive)
{
    IC_Seq* seq = MakeSeq("序列", "I1", {{"谱图", Signal(3)}});
    const fs::path exported = Export(seq, "source.seq");
    std::string archiveText;
    {
        std::ifstream in(exported);
        archiveText.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(archiveText.empty());
    // A document whose peaks table has a row that fits no column list,
    // after every other table would have been loaded.
    QJsonObject broken = QJsonDocument::fromJson(QByteArray::fromStdString(archiveText)).object();
    {
        QJsonObject tables = broken["tables"].toObject();
        QJsonObject peaks = tables["tb_export_noisedrift"].toObject();
        QJsonArray rows = peaks["rows"].toArray();
        rows.append(QJsonArray{1});
        peaks["rows"] = rows;
        tables["tb_export_noisedrift"] = peaks;
        broken["tables"] = tables;
    }
    const std::string brokenText = QJsonDocument(broken).toJson().toStdString();

    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    const auto workingBefore = TableSums(db, db.Name());
    OpenViewer();
    const fs::path cwd = fs::current_path();
    fs::current_path(files);

    enum Content { ARCHIVE, TEXT, BROKEN, HALF, NONE, FOLDER };
    struct Case {
        const char* name;
        Content content;
        const char* message;  // the start of the message; null: imported
    };
    const Case cases[] = {
        {"notes.txt", ARCHIVE, "请选择序列归档文件(*.seq)"},
        {"missing.seq", NONE, "文件不存在或无法读取"},
        {"folder.seq", FOLDER, "文件不存在或无法读取"},
        {"plain text.seq", TEXT, "导入失败：文件不是序列归档文件"},
        {"half.seq", HALF, "导入失败：文件不是序列归档文件"},
        {"broken rows.seq", BROKEN, "导入失败：文件不是序列归档文件"},
        {"x.seq; touch pwned.seq", TEXT, "导入失败：文件不是序列归档文件"},
        {"plain.seq", ARCHIVE, nullptr},
        {"with  two spaces .seq", ARCHIVE, nullptr},
        {"it's \"quoted\".SEQ", ARCHIVE, nullptr},
        {"a;b; touch pwned; .seq", ARCHIVE, nullptr},
        {"$(touch pwned) `touch pwned` & | > x.seq", ARCHIVE, nullptr},
        {"-rf.seq", ARCHIVE, nullptr},
        {"归档 序列.seq", ARCHIVE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = files / c.name;
        switch (c.content) {
        case ARCHIVE: std::ofstream(file) << archiveText; break;
        case TEXT: std::ofstream(file) << "not an archive; rm -rf /\n"; break;
        case BROKEN: std::ofstream(file) << brokenText; break;
        case HALF: std::ofstream(file) << archiveText.substr(0, archiveText.size() / 2); break;
        case FOLDER: fs::create_directories(file); break;
        case NONE: break;
        }
        const auto archiveBefore = TableSums(db, archive);
        // The second and later imports replace the archived copy.
        const bool again = Count("tb_Seq") != "0";
        boxes.texts.clear();
        ImportThroughCommand(file);
        if (c.message != nullptr) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_TRUE(boxes.texts[0].startsWith(QString::fromUtf8(c.message))) << boxes.texts[0].toStdString();
            EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(file.string())));
            EXPECT_EQ(ChangedTables(archiveBefore, TableSums(db, archive)), std::vector<std::string>{});
            EXPECT_TRUE(TreeItems().empty());
        } else {
            EXPECT_EQ(boxes.texts, again ? std::vector<QString>{QStringLiteral("序列已存在，是否覆盖?")}
                                         : std::vector<QString>{});
            EXPECT_EQ(TreeItems(), std::vector<std::string>{"序列"});
            EXPECT_EQ(ChromList(), (Listing{{"序列", {"谱图"}}}));
            EXPECT_EQ(Count("tb_chromatogram"), "1");
        }
        EXPECT_FALSE(fs::exists(files / "pwned"));
        EXPECT_FALSE(fs::exists(db.AppDir() + "/pwned"));
        EXPECT_FALSE(fs::exists(fs::path(testkit::BinDir()) / "pwned"));
    }
    fs::current_path(cwd);
    delete frame;
    frame = nullptr;
    EXPECT_EQ(ChangedTables(workingBefore, TableSums(db, db.Name())), std::vector<std::string>{});
}

// A failed statement and a falsified chromatogram reported on another
// thread reach the user as messages of the frame's thread; once the frame
// is gone such reports reach nobody.
TEST_F(ArchiveViewer, ReportsOfOtherThreadsAreShownOnTheFramesThread)
{
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    auto report = [](ZrEvent* event) {
        std::thread worker([event] { ZrEventDispatcher::GetInstance().DispatchEvent(event); });
        worker.join();
    };
    ZrEvent_DBException failed("Lost connection to server");
    ZrEvent_Falsify falsified("谱图‘A’的数据被篡改");
    boxes.texts.clear();
    report(&failed);
    report(&falsified);
    EXPECT_TRUE(boxes.texts.empty()) << "nothing is shown on the reporting thread";
    ASSERT_TRUE(PumpUntil([&] { return boxes.texts.size() == 2; }));
    EXPECT_EQ(boxes.texts[0], QStringLiteral("严重错误，数据库异常，请联系技术人员\r\nLost connection to server"));
    EXPECT_EQ(boxes.texts[1], QStringLiteral("谱图‘A’的数据被篡改"));

    report(&failed);
    delete frame;
    frame = nullptr;
    report(&failed);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 2u);
}

namespace {

// The archive's chromatogram of that name.
IC_Chromatogram* Archived(TestDatabase& db, const std::string& archive, const std::string& name)
{
    return IC_ChromatogramMgr::GetInstance()->GetChrom(
        db.Value("select Guid from `" + archive + "`.tb_chromatogram where Name = '" + name + "'"), false);
}

// The chromatograms of the summary table's rows.
std::vector<IC_Chromatogram*> SummaryChroms(ZrProcessSummaryWnd* summary)
{
    std::vector<IC_Chromatogram*> out;
    CXTPReportRecords* records = summary->GetSummaryPane().m_report.GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* rec = dynamic_cast<ZrChromSummaryRecord*>(records->GetAt(i)))
            out.push_back(rec->GetChrom());
    return out;
}

}  // namespace

// The viewer in a process that never made the workstation's frame: the
// task table and the processing panes post to the viewer's own frame, so a
// double click on a task opens its chromatogram and the summary fills.
TEST_F(ArchiveViewer, WithoutTheWorkstationADoubleClickedTaskOpensItsChromatogramAndTheSummaryFills)
{
    ASSERT_EQ(ZrProjectMgr::GetInstance().GetMainWnd(), nullptr) << "no workstation frame in this process";
    IC_Seq* seq = MakeSeq("序列", "I1", {{"谱图 a", Signal(3)}, {"谱图 b", Signal(5)}});
    const fs::path file = Export(seq, "seq.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    ImportThroughCommand(file);
    ASSERT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    IC_Chromatogram* chosen = Archived(db, archive, "谱图 b");
    ASSERT_NE(chosen, nullptr);

    OpenFromTree("序列");
    ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    auto* view = qobject_cast<CZrSeqTaskReportView*>(frame->GetMdiClient()->subWindowList()[0]->widget());
    ASSERT_NE(view, nullptr);
    CEditReport& tasks = view->GetPane().GetReport();
    ASSERT_EQ(tasks.GetRows()->GetCount(), 1);
    // The task ran twice: the viewer asks which run; the user double-clicks one.
    bool asked = false;
    OnModal<IC_TaskChooseChromDlg>([&asked, chosen](IC_TaskChooseChromDlg* dlg) {
        asked = true;
        CEditReport& grid = dlg->GetPane().m_report;
        for (int r = 0; r < grid.GetRows()->GetCount(); ++r) {
            CXTPReportRow* row = grid.GetRows()->GetAt(r);
            auto* rec = dynamic_cast<ZrTaskChromRecord*>(row->GetRecord());
            if (rec && rec->m_pChrom == chosen) {
                const QRect at = grid.visualRect(grid.IndexOf(row, 0));
                QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
                return;
            }
        }
        ADD_FAILURE() << "the run is not offered";
        static_cast<QDialog*>(dlg)->reject();
    });
    const QRect at = tasks.visualRect(tasks.IndexOf(tasks.GetRows()->GetAt(0), 0));
    QTest::mouseDClick(tasks.viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    ASSERT_TRUE(PumpUntil([&] { return ProcessDoc() != nullptr; })) << "the double click opened nothing";
    EXPECT_TRUE(asked);
    EXPECT_EQ(ProcessDoc()->GetChrom(), chosen);
    EXPECT_EQ(frame->GetChromPane()->GetController().GetOpenChrom(), chosen);

    // The summary lists every run of the sequence.
    ZrProcessSummaryWnd* summary = ProcessTabs()->GetSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return SummaryChroms(summary).size() == 2; }))
        << SummaryChroms(summary).size() << " rows";
    std::vector<IC_Chromatogram*> rows = SummaryChroms(summary);
    std::sort(rows.begin(), rows.end());
    std::vector<IC_Chromatogram*> runs{Archived(db, archive, "谱图 a"), chosen};
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(rows, runs);
}

// The list's "谱图叠加" in the viewer over a chromatogram whose details
// cannot be read: it is named with the reason and left out; the one read
// before is overlaid alone.
TEST_F(ArchiveViewer, TheOverlayNamesAndLeavesOutAChromatogramWhoseDetailsCannotBeRead)
{
    IC_Seq* one = MakeSeq("序列一", "I1", {{"谱图 a", Signal(3)}});
    IC_Seq* two = MakeSeq("序列二", "I1", {{"谱图 b", Signal(5)}});
    const fs::path fileOne = Export(one, "one.seq");
    const fs::path fileTwo = Export(two, "two.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    ImportThroughCommand(fileOne);
    ImportThroughCommand(fileTwo);
    ASSERT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    IC_Chromatogram* a = Archived(db, archive, "谱图 a");
    IC_Chromatogram* b = Archived(db, archive, "谱图 b");
    ASSERT_TRUE(a && b);
    frame->OnCommand(1601);
    OpenFromList(a);
    ASSERT_NE(ProcessDoc(), nullptr);
    ASSERT_FALSE(b->IsDetailsLoaded());

    // Both selected in the list by clicks, then its menu's "谱图叠加", while
    // the archive's series cannot be read.
    ASSERT_TRUE(db.Exec("rename table `" + archive + "`.tb_chromdatas to `" + archive + "`.away_table"));
    CEditReport& grid = frame->GetChromPane()->GetListPane().GetReport();
    grid.expandAll();
    QApplication::processEvents();
    auto rectOf = [&grid](IC_Chromatogram* c) {
        for (int r = 0; r < grid.GetRows()->GetCount(); ++r)
            if (auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(r)->GetRecord()); rec && rec->m_pChrom == c)
                return grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(r), 0));
        return QRect();
    };
    const QRect atA = rectOf(a);
    const QRect atB = rectOf(b);
    ASSERT_FALSE(atA.isEmpty() || atB.isEmpty());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, atA.center());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, atB.center());
    const ZrPopupMenuHook before = ZrSetPopupMenuHook([](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.actions())
            if (action->text() == QStringLiteral("谱图叠加"))
                return static_cast<int>(ZrMenu::IdOf(action));
        return 0;
    });
    boxes.texts.clear();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, atB.center());
    QApplication::processEvents();
    ASSERT_TRUE(db.Exec("rename table `" + archive + "`.away_table to `" + archive + "`.tb_chromdatas"));
    ZrSetPopupMenuHook(before);

    EXPECT_EQ(boxes.texts,
              std::vector<QString>{QStringLiteral("谱图“谱图 b”的数据读取失败（获取谱图数据失败），无法打开")});
    ASSERT_NE(ProcessDoc(), nullptr);
    EXPECT_EQ(ProcessDoc()->GetChrom(), a);
    EXPECT_TRUE(ProcessDoc()->m_bOverlap);
    EXPECT_EQ(ProcessDoc()->m_overlap, std::vector<IC_Chromatogram*>{a});
    EXPECT_FALSE(b->IsDetailsLoaded());
    EXPECT_TRUE(b->GetNodes().empty());
}

// An import reads the archive again and frees the old lists: neither the
// list's open chromatogram nor a summary still loading reads one of them
// afterwards (the sanitized build reports any such read), and the new
// list opens and sums up its own chromatograms.
TEST_F(ArchiveViewer, AfterAReloadNothingReadsAFreedChromatogram)
{
    std::vector<std::pair<std::string, std::vector<double>>> runs;
    for (int i = 0; i < 12; ++i)
        runs.emplace_back("谱图 " + std::to_string(i), ThreePeaks());
    IC_Seq* seq = MakeSeq("序列", "I1", runs);
    const fs::path file = Export(seq, "seq.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    ImportThroughCommand(file);
    ASSERT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    const Listing listed = ChromList();
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].second.size(), 12u);

    // A chromatogram open from the list, its summary loading the others.
    frame->OnCommand(1601);
    IC_Chromatogram* old = Archived(db, archive, "谱图 0");
    ASSERT_NE(old, nullptr);
    OpenFromList(old);
    ASSERT_NE(ProcessDoc(), nullptr);
    ASSERT_NE(ProcessTabs()->GetSummary(), nullptr);

    // The same archive again, replacing the copy.
    {
        MessageBoxRecorder ok(IDOK);
        ImportThroughCommand(file);
        EXPECT_EQ(ok.texts, std::vector<QString>{QStringLiteral("序列已存在，是否覆盖?")});
    }
    EXPECT_EQ(frame->GetDocs()->GetProcessDoc(), nullptr);
    EXPECT_EQ(frame->GetChromPane()->GetController().GetOpenChrom(), nullptr);
    EXPECT_EQ(ChromList(), listed);
    // The list's refresh reveals what is open: nothing of the old list.
    frame->GetChromPane()->GetListPane().GetToolBar().FindButton(ZrAllChromReportController::ID_SYNC)->Execute();
    QApplication::processEvents();
    EXPECT_EQ(frame->GetChromPane()->GetController().GetOpenChrom(), nullptr);
    EXPECT_EQ(ChromList(), listed);

    IC_Chromatogram* again = Archived(db, archive, "谱图 0");
    ASSERT_NE(again, nullptr);
    OpenFromList(again);
    ASSERT_NE(ProcessDoc(), nullptr);
    EXPECT_EQ(ProcessDoc()->GetChrom(), again);
    ZrProcessSummaryWnd* summary = ProcessTabs()->GetSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return SummaryChroms(summary).size() == 12; }))
        << SummaryChroms(summary).size() << " rows";
    for (IC_Chromatogram* chrom : SummaryChroms(summary))
        EXPECT_TRUE(IC_ChromatogramMgr::GetInstance()->FindChrom(chrom));
}

// The import program and the reading of the archive run off the window's
// thread: while the program runs, a progress dialog shows and a timer of
// the window goes on firing.
TEST_F(ArchiveViewer, AnImportRunsBehindAProgressDialogWhileTheWindowAnswers)
{
    IC_Seq* seq = MakeSeq("序列", "I1", {{"谱图", Signal(3)}});
    const fs::path file = Export(seq, "seq.seq");
    // An import program that waits at a gate, then runs the real one.
    const fs::path scripts = files / "scripts";
    fs::create_directories(scripts);
    const fs::path gate = scripts / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    {
        std::ofstream out(scripts / "seq-import");
        out << "#!/bin/sh\nread line < '" << gate.string() << "'\nexec '" << testkit::BinDir()
            << "/seq-import' \"$@\"\n";
    }
    fs::permissions(scripts / "seq-import", fs::perms::owner_all);
    IC_SeqArchival::GetInstance().SetScriptDir(scripts.string());
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();

    // Opens the gate once the program waits at it.
    auto openGate = [&gate](int flags) {
        const int fd = open(gate.c_str(), O_WRONLY | flags);
        if (fd < 0)
            return false;
        const bool written = write(fd, "\n", 1) == 1;
        close(fd);
        return written;
    };
    std::atomic<bool> opened{false};
    int ticks = 0;  // with the progress dialog shown
    QString label;
    QTimer timer(frame);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* progress = frame->findChild<QProgressDialog*>(QStringLiteral("ArchiveProgress"));
        if (progress == nullptr || !progress->isVisible() || opened)
            return;
        label = progress->labelText();
        if (++ticks >= 5 && openGate(O_NONBLOCK))
            opened = true;
    });
    timer.start();
    // Were the window's thread held up, the gate opens after a while all the
    // same and the import ends.
    std::mutex lock;
    ImportHeldUp(file, lock, [&] {
        if (!opened)
            openGate(0);
    });
    timer.stop();

    EXPECT_TRUE(opened) << "the window's timer stood still while the import program ran";
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(label, QStringLiteral("正在读入归档文件…"));
    EXPECT_EQ(frame->findChild<QProgressDialog*>(QStringLiteral("ArchiveProgress")), nullptr);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    EXPECT_EQ(TreeItems(), std::vector<std::string>{"序列"});
    EXPECT_EQ(ChromList(), (Listing{{"序列", {"谱图"}}}));
}

// After the import the archive is read again off the window's thread too:
// while the reading waits for the database (its tables held by another
// session, as a large archive keeps it busy), the progress dialog shows and
// a timer of the window goes on firing.
TEST_F(ArchiveViewer, TheArchiveIsReadAgainBehindAProgressDialogWhileTheWindowAnswers)
{
    IC_Seq* seq = MakeSeq("序列", "I1", {{"谱图", Signal(3)}});
    const fs::path file = Export(seq, "seq.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();

    // The import is stored when the viewer empties its tree to read the
    // archive again: from then on the tables it reads wait for this session.
    std::mutex lock;
    bool locked = false;
    bool released = false;
    bool releasedByTimer = false;
    QMetaObject::Connection emptied =
        QObject::connect(frame->GetTreePane()->GetTreeCtrl().model(), &QAbstractItemModel::modelReset, [&] {
            std::lock_guard held(lock);
            if (locked)
                return;
            locked = db.Exec("lock tables `" + archive + "`.tb_seq write, `" + archive + "`.tb_projecttemplate write, `" +
                             archive + "`.tb_chromatogram write");
            EXPECT_TRUE(locked) << db.LastError();
        });
    auto release = [&] {
        if (!locked || released)
            return false;
        released = db.Exec("unlock tables");
        return released;
    };
    int ticks = 0;  // with the tables held and the progress dialog shown
    QString label;
    QTimer timer(frame);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* progress = frame->findChild<QProgressDialog*>(QStringLiteral("ArchiveProgress"));
        std::lock_guard held(lock);
        if (progress == nullptr || !progress->isVisible() || !locked || released)
            return;
        label = progress->labelText();
        if (++ticks >= 5)
            releasedByTimer = release();
    });
    timer.start();
    // Were the window's thread held up, the tables are let go after a while
    // all the same and the reading ends.
    ImportHeldUp(file, lock, release);
    timer.stop();
    QObject::disconnect(emptied);
    {
        std::lock_guard held(lock);
        release();
    }

    EXPECT_TRUE(locked) << "the tree was not emptied before the archive was read";
    EXPECT_TRUE(releasedByTimer) << "the window's timer stood still while the archive was read";
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(label, QStringLiteral("正在读取归档…"));
    EXPECT_EQ(frame->findChild<QProgressDialog*>(QStringLiteral("ArchiveProgress")), nullptr);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    EXPECT_EQ(TreeItems(), std::vector<std::string>{"序列"});
    EXPECT_EQ(ChromList(), (Listing{{"序列", {"谱图"}}}));
}

// At the screen sizes of a desktop the sequence and chromatogram panes open
// as wide as their titles and the names in their lists, and no wider than a
// third of the window.
TEST_F(ArchiveViewer, ThePanesShowTheirTitlesAndNamesWhole)
{
    IC_Seq* seq = MakeSeq("序列一 标准与样品", "I1", {{"标准样品-2026-01", Signal(3)}, {"未知样品-2026-02", Signal(5)}});
    const fs::path file = Export(seq, "one.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
        OpenViewer();
        frame->resize(size);
        QApplication::processEvents();
        if (TreeItems().empty())
            ImportThroughCommand(file);
        ASSERT_EQ(TreeItems(), std::vector<std::string>{"序列一 标准与样品"});
        // The sequence list, then the chromatogram list, as the ribbon shows them.
        for (int command : {1602, 1601}) {
            SCOPED_TRACE(command);
            frame->GetAction(command)->trigger();
            QApplication::processEvents();
            QDockWidget* pane = frame->GetPane(command == 1601 ? 3212 : 3211);
            ASSERT_TRUE(pane->isVisible());
            if (command == 1601) {
                CEditReport& list = frame->GetChromPane()->GetListPane().GetReport();
                list.expandAll();
                QApplication::processEvents();
                ASSERT_EQ(ChromList(), (Listing{{"序列一 标准与样品", {"未知样品-2026-02", "标准样品-2026-01"}}}));
            }
            EXPECT_EQ(Elided::Texts(pane).join(" | ").toStdString(), "");
            EXPECT_LE(pane->width(), size.width() / 3);
        }
    }
}

// A reading of the archive after the import that fails (here: its
// chromatogram table away meanwhile) is told.
TEST_F(ArchiveViewer, AFailedReadingOfTheArchiveAfterTheImportIsTold)
{
    IC_Seq* seq = MakeSeq("序列", "I1", {{"谱图", Signal(3)}});
    const fs::path file = Export(seq, "seq.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    bool away = false;
    QMetaObject::Connection emptied =
        QObject::connect(frame->GetTreePane()->GetTreeCtrl().model(), &QAbstractItemModel::modelReset, [&] {
            if (!away)
                away = db.Exec("rename table `" + archive + "`.tb_chromatogram to `" + archive + "`.away_table");
        });
    ImportThroughCommand(file);
    QObject::disconnect(emptied);
    ASSERT_TRUE(away) << db.LastError();
    ASSERT_TRUE(db.Exec("rename table `" + archive + "`.away_table to `" + archive + "`.tb_chromatogram"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("归档读取失败，序列或谱图列表可能不全")});
}

// Opened on an empty archive, the sequence list is as narrow as its title;
// the first import lists names that need more room, and the list gets it
// at once, without the user choosing the pane again or a restart.
TEST_F(ArchiveViewer, TheFirstImportWidensTheSequenceListToItsNames)
{
    IC_Seq* seq = MakeSeq("Demo", "I1", {{"Demo 1", Signal(3)}});
    const fs::path file = Export(seq, "demo.seq");
    LoginAs("viewer", "View-Pw-42", ROLE_OPERATOR);
    OpenViewer();
    frame->resize(1280, 800);
    QApplication::processEvents();
    ASSERT_TRUE(TreeItems().empty());
    QDockWidget* pane = frame->GetPane(3211);
    ASSERT_TRUE(pane->isVisible());
    const int emptyWidth = pane->width();

    ImportThroughCommand(file);
    ASSERT_EQ(TreeItems(), std::vector<std::string>{"Demo"});
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(Elided::Texts(pane).join(" | ").toStdString(), "") << "was " << emptyWidth << " wide";
    EXPECT_LE(pane->width(), 1280 / 3);
}
