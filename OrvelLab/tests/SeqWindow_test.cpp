// The sequence window on the real main frame: opened from the instrument
// tree with the sequence's task table, re-targeted to the next sequence,
// titled from its sequence with a mark for changes that is asked about
// before the window closes, and the run-state labels of the frame that
// follow the sequence of the active window.
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"

namespace {

class SeqWindow : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        LogInRole(ROLE_ADMIN, "lab-admin");
        // Stored, then loaded by the frame as at a start.
        auto* stored = new ZrInstrument;
        stored->m_name = "IC-1";
        ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
        const std::string instrument = stored->m_guid;
        ClearInstruments();
        project = new ZrProject();
        project->m_name = "Water";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        ZrProjectMgr::GetInstance().SetCurProject(project);
        seqA = AddSeq("S-A", instrument, IC_Seq::SEQ_PASSIVE, 3);
        seqB = AddSeq("S-B", instrument, IC_Seq::SEQ_ACTIVE, 2);
        OpenFrame();
    }

    IC_Seq* AddSeq(const char* name, const std::string& instrument, int mode, int tasks)
    {
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        seq->InstrumentGuid = instrument;
        seq->Mode = mode;
        EXPECT_EQ(project->AddSeq(seq), seq);
        for (int i = 0; i < tasks; ++i) {
            auto* task = new IC_Task(seq);
            task->m_name = std::string(name) + "-t" + std::to_string(i + 1);
            task->VialNum = 7 + i;
            EXPECT_TRUE(seq->AddTask(task));
        }
        return seq;
    }

    QList<QMdiSubWindow*> Windows() { return frame->GetMdiClient()->subWindowList(); }
    CZrSeqTaskReportView* View(QMdiSubWindow* w) { return qobject_cast<CZrSeqTaskReportView*>(w->widget()); }
    int Rows(QMdiSubWindow* w) { return View(w)->GetPane().GetReport().GetRows()->GetCount(); }
    QString TaskName(QMdiSubWindow* w, int row)
    {
        auto* record = dynamic_cast<CICTaskRecord*>(View(w)->GetPane().GetReport().GetRows()->GetAt(row)->GetRecord());
        return record ? QString::fromStdString(record->GetTask()->m_name) : QString();
    }
    QString ModeBox()
    {
        return qobject_cast<QComboBox*>(frame->GetRibbon()->GetControl(ID_TAB_RUN, 13, 1))->currentText();
    }
    QString RunLabel(int position)
    {
        return qobject_cast<QLabel*>(frame->GetRibbon()->GetControl(ID_TAB_RUN, 14, position))->text();
    }
    ZrLabDocs* Docs() { return frame->GetDocs(); }

    ZrProject* project = nullptr;  // held by the project manager
    IC_Seq* seqA = nullptr;
    IC_Seq* seqB = nullptr;
};

TEST_F(SeqWindow, OpeningFromTheTreeShowsTheTaskTableAndTheNextSequenceReusesTheWindow)
{
    frame->SelectRibbonTab(ID_TAB_SYSTEM);
    OpenFromTree("S-A");
    ASSERT_EQ(Windows().size(), 1);
    QMdiSubWindow* window = Windows()[0];
    EXPECT_EQ(frame->GetMdiClient()->currentSubWindow(), window);
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_RUN);
    EXPECT_EQ(window->windowTitle(), QString("IC-1-S-A"));
    ASSERT_NE(View(window), nullptr);
    ASSERT_EQ(Rows(window), 3);
    EXPECT_EQ(TaskName(window, 2), QString("S-A-t3"));
    CZrICSeqDoc* doc = Docs()->FindSeqDoc(seqA);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetInstrument(), seqA->GetInstrument());
    EXPECT_EQ(Docs()->FindSeqTaskView(seqA), View(window));
    std::vector<CZrSeqTaskReportView*> views;
    Docs()->GetSeqTaskViews(seqA->GetInstrument(), views);
    EXPECT_EQ(views, std::vector<CZrSeqTaskReportView*>{View(window)});
    EXPECT_EQ(ModeBox(), QString("被动"));
    EXPECT_NE(frame->GetTreeController()->GetCurSeqItem(), nullptr) << "the tree marks the open sequence";

    // The second sequence: the same window and document, shown again.
    OpenFromTree("S-B");
    ASSERT_EQ(Windows().size(), 1) << "one sequence window";
    EXPECT_EQ(Windows()[0], window);
    EXPECT_EQ(Docs()->FindSeqDoc(seqB), doc);
    EXPECT_EQ(Docs()->FindSeqDoc(seqA), nullptr);
    EXPECT_EQ(window->windowTitle(), QString("IC-1-S-B"));
    ASSERT_EQ(Rows(window), 2);
    EXPECT_EQ(TaskName(window, 0), QString("S-B-t1"));
    EXPECT_EQ(ModeBox(), QString("主动"));

    // Opening it again keeps the one window.
    OpenFromTree("S-B");
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_EQ(Rows(window), 2);

    // Without a sequence: the instrument, "-" and "无序列", an empty table.
    doc->SetObject(nullptr);
    EXPECT_EQ(window->windowTitle(), QString("IC-1-无序列"));
    EXPECT_EQ(Rows(window), 0);
    // Opening with no object keeps the one it has.
    doc->SetObject(seqA);
    doc->OnOpenDocument(nullptr);
    EXPECT_EQ(doc->GetSeq(), seqA);
}

TEST_F(SeqWindow, TheTitleMarksAChangeAndClosingAsksAboutIt)
{
    OpenFromTree("S-A");
    ASSERT_EQ(Windows().size(), 1);
    QMdiSubWindow* window = Windows()[0];
    CZrICSeqDoc* doc = Docs()->FindSeqDoc(seqA);
    ASSERT_NE(doc, nullptr);

    doc->SetModified();
    doc->SetModified();
    EXPECT_EQ(doc->GetTitle(), QString("IC-1-S-A *"));
    EXPECT_EQ(window->windowTitle(), QString("IC-1-S-A *")) << "one mark, on the tab too";
    doc->SetTitle("a*b");
    doc->SetModified();
    EXPECT_EQ(doc->GetTitle(), QString("a*b")) << "a title with a star gets no second one";
    doc->UpdateTitle();

    {
        MessageBoxRecorder cancel(IDCANCEL);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(cancel.texts.size(), 1u);
        EXPECT_TRUE(cancel.texts[0].contains("IC-1-S-A")) << cancel.texts[0].toStdString();
    }
    QApplication::processEvents();
    EXPECT_EQ(Windows().size(), 1) << "Cancel keeps the window";
    EXPECT_EQ(Docs()->FindSeqDoc(seqA), doc);
    EXPECT_TRUE(doc->IsModified());

    {
        MessageBoxRecorder no(IDNO);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(no.texts.size(), 1u);
    }
    EXPECT_EQ(Docs()->FindSeqDoc(seqA), nullptr) << "the document goes with its window";
    EXPECT_EQ(frame->GetTreeController()->GetCurSeqItem(), nullptr) << "the tree forgets the sequence";
    ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));

    // Yes keeps the changes and closes; an unchanged window closes unasked.
    OpenFromTree("S-B");
    ASSERT_EQ(Windows().size(), 1);
    doc = Docs()->FindSeqDoc(seqB);
    ASSERT_NE(doc, nullptr);
    doc->SetModified();
    {
        MessageBoxRecorder yes(IDYES);
        EXPECT_TRUE(Windows()[0]->close());
        EXPECT_EQ(yes.texts.size(), 1u);
    }
    ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
    OpenFromTree("S-B");
    ASSERT_EQ(Windows().size(), 1);
    {
        MessageBoxRecorder asked(IDCANCEL);
        EXPECT_TRUE(Windows()[0]->close());
        EXPECT_TRUE(asked.texts.empty());
    }
    ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
    EXPECT_EQ(Docs()->FindSeqDoc(seqB), nullptr);
}

TEST_F(SeqWindow, SwitchingTheProjectClosesTheSequenceWindowWithoutAsking)
{
    auto* other = new ZrProject();
    other->m_name = "Air";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(other));
    OpenFromTree("S-A");
    ASSERT_EQ(Windows().size(), 1);
    Docs()->FindSeqDoc(seqA)->SetModified();

    MessageBoxRecorder asked(IDCANCEL);
    SwitchProjectTo(other);
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), other);
    EXPECT_EQ(Docs()->FindSeqDoc(seqA), nullptr);
    EXPECT_EQ(frame->GetTreeController()->GetCurSeqItem(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
}

TEST_F(SeqWindow, TheRunStateLabelsFollowTheSequenceOfTheActiveWindow)
{
    OpenFromTree("S-A");
    ASSERT_EQ(Windows().size(), 1);
    // Filled by the frame's one-second timer: a sequence with no current
    // task has no state text, and "--" for its vial and time.
    EXPECT_TRUE(PumpUntil([&] { return RunLabel(1).isEmpty(); })) << RunLabel(1).toStdString();
    EXPECT_EQ(RunLabel(3), QString("--"));
    EXPECT_EQ(RunLabel(5), QString("--"));

    // The second task starts: its state, vial and remaining time appear
    // with the next tick of the frame's one-second timer.
    IC_Task* task = seqA->GetTasks()[1];
    task->InjectTime = 5;
    seqA->SetCurTask(task);
    task->StartRun();
    EXPECT_TRUE(PumpUntil([&] { return RunLabel(1) == QString("运行中"); })) << RunLabel(1).toStdString();
    EXPECT_EQ(RunLabel(3), QString("8(1/1)"));
    EXPECT_EQ(RunLabel(5), QString("05:00"));

    // Stopped: the state follows, the vial and time stay as they were.
    task->SetTaskState(TASK_STOP);
    EXPECT_TRUE(PumpUntil([&] { return RunLabel(1) == QString("终止"); })) << RunLabel(1).toStdString();
    EXPECT_EQ(RunLabel(3), QString("8(1/1)"));

    // The window shows another sequence: the labels follow it.
    IC_Task* other = seqB->GetTasks()[0];
    other->InjectTime = 2;
    seqB->SetCurTask(other);
    other->StartRun();
    other->SetTaskState(TASK_PAUSE);
    OpenFromTree("S-B");
    EXPECT_TRUE(PumpUntil([&] { return RunLabel(1) == QString("暂停"); })) << RunLabel(1).toStdString();
    EXPECT_EQ(RunLabel(3), QString("7(1/1)"));
    EXPECT_EQ(RunLabel(5), QString("02:00"));

    // No sequence window active: the labels stay.
    Windows()[0]->close();
    ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
    other->SetTaskState(TASK_WAIT);
    QTest::qWait(1200);
    EXPECT_EQ(RunLabel(1), QString("暂停"));
}

// Each chromatogram an injection stores is named in its task's "谱图名称"
// cell as it is stored, unless the task has a name template, which the cell
// keeps showing; the cell's editor starts with the template.
TEST_F(SeqWindow, TheChromatogramNameCellNamesEachStoredChromatogram)
{
    OpenFromTree("S-A");
    ASSERT_EQ(Windows().size(), 1);
    CEditReport& grid = View(Windows()[0])->GetPane().GetReport();
    auto cell = [&grid](int row) {
        return grid.model()->data(grid.IndexOf(grid.GetRows()->GetAt(row), CICTaskRecord::COL_CHROMNAME)).toString();
    };
    IC_Task* plain = seqA->GetTasks()[0];
    IC_Task* templated = seqA->GetTasks()[1];
    templated->ChromName = "%s-%i";
    View(Windows()[0])->GetTaskController()->UpdateChromNames();
    EXPECT_EQ(cell(0), "");
    EXPECT_EQ(cell(1), "%s-%i");

    plain->LoopCount = 2;
    for (int injection : {1, 2}) {
        plain->CurIndex = injection;
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->CreateChromatogram(plain);
        ASSERT_NE(chrom, nullptr);
        const QString name = QString::fromStdString(chrom->m_name);
        EXPECT_EQ(name, QString("S-A-t1_%1").arg(injection));
        EXPECT_EQ(cell(0), injection == 1 ? QString() : QString("S-A-t1_1")) << "not before it is stored";
        // The templated task's chromatogram is stored first: its notice is
        // handled by the time the plain one shows.
        if (injection == 2)
            IC_ChromatogramMgr::GetInstance()->CreateChromatogram(templated)->DoStop();
        chrom->DoStop();
        EXPECT_TRUE(PumpUntil([&] { return cell(0) == name; })) << cell(0).toStdString();
    }
    EXPECT_EQ(cell(1), "%s-%i");
    EXPECT_EQ(grid.model()->data(grid.IndexOf(grid.GetRows()->GetAt(0), CICTaskRecord::COL_CHROMNAME), Qt::EditRole)
                  .toString(),
              "")
        << "the editor starts with the (empty) template";
}

// A ribbon tab of a window kind brings the first window of that kind to the
// front, unless one of that kind is in front already; the system tab
// changes nothing.
TEST_F(SeqWindow, ARibbonTabBringsItsKindOfWindowToTheFront)
{
    OpenFromTree("S-A");
    CZrICDoc* seqDoc = Docs()->FindSeqDoc(seqA);
    ASSERT_NE(seqDoc, nullptr);
    ZrInstrument* instrument = seqA->GetInstrument();
    ASSERT_NE(Docs()->OpenInstrument(instrument), nullptr);
    CZrICDoc* instrumentDoc = Docs()->FindInstrumentDoc(instrument);
    ASSERT_NE(instrumentDoc, nullptr);
    Docs()->ActivateDoc(instrumentDoc);
    const struct {
        int tab;
        CZrICDoc* active;
    } rows[] = {
        {ID_TAB_SYSTEM, instrumentDoc},
        {ID_TAB_RUN, seqDoc},
        {ID_TAB_INSTRUMENT, instrumentDoc},
        {ID_TAB_SYSTEM, instrumentDoc},
        {ID_TAB_PROCESS, instrumentDoc},
        {ID_TAB_RUN, seqDoc},
    };
    for (const auto& row : rows) {
        frame->SelectRibbonTab(row.tab);
        QApplication::processEvents();
        EXPECT_EQ(Docs()->GetActiveDoc(), row.active) << "tab " << row.tab;
    }
    // A window opened by a command keeps the front when its tab follows.
    frame->SelectRibbonTab(ID_TAB_SYSTEM);
    Docs()->ActivateDoc(instrumentDoc);
    OpenFromTree("S-B");
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_RUN);
    EXPECT_EQ(Docs()->GetActiveDoc(), seqDoc);
}

}  // namespace
