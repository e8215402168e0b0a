// Widget test: one QApplication.
// The queue window of an instrument: it follows a real run on the
// simulator (states, start times, stop), and its add, remove and move
// commands keep the grid and the instrument's queue in step.
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/ProjectView/ZrSeqQueueAddDlg.h"
#include "ZrCDS/ProjectView/ZrSeqQueueDlg.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/DialogScript.h"
#include "support/InstrumentOnSim.h"

namespace {

// Works an instrument's queue window through its buttons and compares the grid with the
// instrument's own queue. The first fixture connects an instrument to the simulator and follows
// two sequences through start, stop and finish, pumping messages because rows change after the
// clicks return. The second does without a device: it fills a project in a test database, adds,
// removes and moves sequences, and posts run messages by hand. Both find buttons by numeric id and
// destroy the window before the instrument and sequences it shows.
const char* const kWiring =
    R"("wiring":[{"from":"as.signalA","to":"vq.detector","kind":"start_buffer"}],)"
    R"("compounds":[{"name":"Cl-","rt_min":0.5,"sigma_min":0.02,"tau_min":0.01,"response":0.6}],)"
    R"("samples":{"s":{"Cl-":2.0}})";

// The grid's rows as "name|state|start set".
std::vector<std::string> Rows(ZrSeqQueueDlg& dlg)
{
    std::vector<std::string> out;
    CXTPReportRecords* records = dlg.GetController()->GetEditReport()->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        CXTPReportRecord* r = records->GetAt(i);
        auto text = [r](int item) { return static_cast<CXTPReportRecordItemText*>(r->GetItem(item))->GetValue(); };
        out.push_back((text(0) + "|" + text(1) + "|" + (text(2).isEmpty() ? "-" : "t")).toStdString());
    }
    return out;
}

// The object name of a button is its id in decimal. The lookup is not checked, so the id must
// exist in this window. A button that opens a modal dialog keeps click from returning until that
// dialog closes.
void Click(ZrSeqQueueDlg& dlg, int id)
{
    dlg.findChild<QPushButton*>(QString::number(id))->click();
}

void FocusRow(ZrSeqQueueDlg& dlg, int index)
{
    ZrSeqQueueReportController* c = dlg.GetController();
    c->SetFocusRecord(c->GetEditReport()->GetRecords()->GetAt(index));
}

class SeqQueueRun : public InstrumentOnSim {
protected:
    // The window goes first because it shows the instrument's queue. Runs end before the base
    // class takes the instrument down, and the sequences are freed after that, since the queue
    // holds plain pointers to them.
    void TearDown() override
    {
        window.reset();
        // A running task is ended as stopped; a task in another state is handed back its own
        // state, so a finished one stays finished.
        if (instrument)
            for (auto& seq : seqs)
                for (IC_Task* task : seq->GetTasks())
                    instrument->StopRun(task, task->GetState() == TASK_RUNNING ? TASK_STOP : task->GetState());
        InstrumentOnSim::TearDown();
        seqs.clear();
        ZrTick::SetScale(1);
    }

    // The fixture owns the sequence and the caller gets a plain pointer, good until TearDown
    // clears seqs. Growth of the vector moves the owning pointers, not the sequences. Its one task
    // lasts one minute.
    IC_Seq* NewSeq(const std::string& name, ZrMethod_Analyse* method)
    {
        seqs.push_back(std::make_unique<IC_Seq>(nullptr));
        IC_Seq* seq = seqs.back().get();
        seq->m_name = name;
        auto* task = new IC_Task(seq);
        task->m_name = name + "-T";
        task->SetMed(method);
        task->InjectTime = 1;
        task->LoopCount = 1;
        task->VialNum = 1;
        seq->AddTask(task);
        return seq;
    }

    std::vector<std::unique_ptr<IC_Seq>> seqs;
    std::unique_ptr<ZrSeqQueueDlg> window;
};

}  // namespace

TEST_F(SeqQueueRun, FollowsARunAndItsStopThenStartsTheNextSequence)
{
    // Simulator and tick scale get the same factor. At 60 the ten minutes of A would take ten
    // seconds, and the one minute of B one second.
    Build({{"vq", "VQ7"}, {"as", "ASK3"}}, kWiring, {"--speed", "60"});
    ASSERT_TRUE(ZrTick::SetScale(60));
    ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
    ASSERT_TRUE(instrument->ConnectDevice(false));
    ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
    method->m_name = "M";
    instrument->AddMed(method);
    // The sample runs ten minutes: long enough to be stopped.
    IC_Seq* first = NewSeq("A", method);
    first->GetTasks()[0]->InjectTime = 10;
    IC_Seq* second = NewSeq("B", method);
    ASSERT_TRUE(instrument->GetSeqQueue()->AddSeq(first));
    ASSERT_TRUE(instrument->GetSeqQueue()->AddSeq(second));

    // Both sequences are queued before the window exists, so its first rows must come from reading
    // the queue, not from add messages.
    window = std::make_unique<ZrSeqQueueDlg>(instrument.get());
    window->CreateWnd(nullptr);
    EXPECT_EQ(instrument->m_hQueueWnd, ZrWndBinding::HwndOf(window.get()));
    EXPECT_EQ(Rows(*window), (std::vector<std::string>{"A|等待运行|-", "B|等待运行|-"}));

    // A double click starts one run: the second click comes while the run
    // is still starting.
    Click(*window, 1030);
    Click(*window, 1030);
    // The test has pumped nothing yet, so the click itself must have set the run sequence, and the
    // second click must have left it at A.
    EXPECT_EQ(instrument->GetRunSeq(), first);
    ASSERT_TRUE(PumpUntil([&] { return Rows(*window)[0] == "A|正在运行|t"; })) << Rows(*window)[0];
    EXPECT_EQ(Rows(*window)[1], "B|等待运行|-");

    // A second start while it runs, and removing or moving the running
    // sequence, change nothing and say nothing.
    int boxes = 0;
    ZrSetMessageBoxHook([&](const QString&, const QString&, UINT) { ++boxes; return IDOK; });
    Click(*window, 1030);
    FocusRow(*window, 0);
    Click(*window, 1041);
    // Moving B up would push the running A out of the first row, so this is refused like a move of
    // A itself.
    FocusRow(*window, 1);
    Click(*window, 1038);
    ZrSetMessageBoxHook({});
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(instrument->GetSeqQueue()->GetSeqs(), (std::vector<IC_Seq*>{first, second}));
    EXPECT_EQ(Rows(*window).size(), 2u);
    EXPECT_EQ(instrument->GetRunSeq(), first);

    Click(*window, 1025);
    ASSERT_TRUE(PumpUntil([&] { return Rows(*window)[0] == "A|终止|t"; })) << Rows(*window)[0];
    EXPECT_EQ(first->GetTasks()[0]->GetState(), TASK_STOP);
    // The row and the instrument's running flag are awaited separately: the next start needs the
    // flag cleared, because a start during a run does nothing.
    ASSERT_TRUE(PumpUntil([&] { return !instrument->IsRunning(); }));

    // The stopped sequence has nothing left to start: the next one runs.
    Click(*window, 1030);
    ASSERT_TRUE(PumpUntil([&] { return Rows(*window)[1] == "B|完成|t"; })) << Rows(*window)[1];
    EXPECT_EQ(second->GetTasks()[0]->GetState(), TASK_FINISH);
    EXPECT_EQ(Rows(*window)[0], "A|终止|t");
}

namespace {

class SeqQueueCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        instrument.m_guid = "INSTR-Q";
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = ROLE_ADMIN;
        user->m_guid = "QUEUE-ADMIN";
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
        // This object serves to write the project's row. Reload then builds the manager's own
        // project from the database, and the sequences must be added to that one, as the local is
        // deleted.
        auto* project = new ZrProject();
        project->m_name = "queue project";
        ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project));
        delete project;
        ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
        mgr.Reload();
        ASSERT_EQ(mgr.GetProjects().size(), 1u);
        mgr.SetCurProject(mgr.GetProjects()[0]);
        for (const char* name : {"S1", "S2", "S3"}) {
            auto* seq = new IC_Seq(mgr.GetCurProject());
            seq->m_name = name;
            seq->InstrumentGuid = instrument.m_guid;
            ASSERT_NE(mgr.GetCurProject()->AddSeq(seq), nullptr);
            byName[name] = seq;
        }
        auto* other = new IC_Seq(mgr.GetCurProject());
        other->m_name = "elsewhere";
        other->InstrumentGuid = "OTHER";
        ASSERT_NE(mgr.GetCurProject()->AddSeq(other), nullptr);
        window = std::make_unique<ZrSeqQueueDlg>(&instrument);
        window->CreateWnd(nullptr);
    }
    // The window is destroyed before Reload, while the sequences in its rows still exist. The hook
    // captures this fixture and the user object outlives it, so both are reset for the next test.
    void TearDown() override
    {
        window.reset();
        ZrSetMessageBoxHook({});
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = ROLE_NULL;
        user->m_guid.clear();
        ZrProjectMgr::GetInstance().Reload();
    }
    // Adds the sequence through the add dialog (null: OK without a row).
    void AddThroughDialog(const char* name)
    {
        // The script is registered before the click, because the click stays inside the modal
        // dialog until the script closes it.
        OnNextDialog<ZrSeqQueueAddDlg>([this, name](ZrSeqQueueAddDlg& dlg) {
            CXTPReportRecords* records = dlg.GetController()->GetEditReport()->GetRecords();
            std::vector<std::string> listed;
            for (int i = 0; i < records->GetCount(); ++i)
                listed.push_back(static_cast<IC_SeqRecord*>(records->GetAt(i))->m_pSeq->m_name);
            // The same three names are expected on each call, so a sequence already queued stays
            // on the list; a duplicate is turned away after it is chosen.
            EXPECT_EQ(listed, (std::vector<std::string>{"S3", "S2", "S1"})) << "this instrument's, newest first";
            for (int i = 0; name && i < records->GetCount(); ++i)
                if (static_cast<IC_SeqRecord*>(records->GetAt(i))->m_pSeq->m_name == name)
                    dlg.GetController()->SetFocusRecord(records->GetAt(i));
            // A double click confirms the focused record. Without a name the script focuses none,
            // and accept is called through QDialog, where it is public.
            if (name)
                dlg.GetController()->OnLButtonDblClk(0, QPoint());
            else
                static_cast<QDialog&>(dlg).accept();
        });
        Click(*window, 1036);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const std::string& row : Rows(*window))
            out.push_back(row.substr(0, row.find('|')));
        return out;
    }
    std::vector<std::string> QueueNames()
    {
        std::vector<std::string> out;
        for (IC_Seq* seq : instrument.GetSeqQueue()->GetSeqs())
            out.push_back(seq->m_name);
        return out;
    }

    TestDatabase db;
    ZrInstrument instrument;
    std::unique_ptr<ZrSeqQueueDlg> window;
    std::map<std::string, IC_Seq*> byName;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(SeqQueueCommands, AddRemoveAndMoveKeepGridAndQueueInStep)
{
    AddThroughDialog(nullptr);
    EXPECT_TRUE(Names().empty()) << "OK without a row adds nothing";
    AddThroughDialog("S1");
    AddThroughDialog("S2");
    AddThroughDialog("S1");
    AddThroughDialog("S3");
    EXPECT_EQ(Names(), (std::vector<std::string>{"S1", "S2", "S3"})) << "a queued sequence is not added again";
    EXPECT_EQ(QueueNames(), Names());

    struct Step { int button; int row; std::vector<std::string> after; };
    // The steps build on one another: moving row 0 down turns S1 S2 S3 into S2 S1 S3, moving row 2
    // up gives S2 S3 S1, and removing row 1 leaves S2 S1.
    const Step steps[] = {
        {1038, 0, {"S1", "S2", "S3"}},  // up on the first row
        {1039, 2, {"S1", "S2", "S3"}},  // down on the last row
        {1039, 0, {"S2", "S1", "S3"}},
        {1038, 2, {"S2", "S3", "S1"}},
        {1041, 1, {"S2", "S1"}},
    };
    for (const Step& s : steps) {
        FocusRow(*window, s.row);
        Click(*window, s.button);
        SCOPED_TRACE(s.button);
        EXPECT_EQ(Names(), s.after);
        EXPECT_EQ(QueueNames(), s.after);
    }
    EXPECT_TRUE(boxes.empty());
    // The moved row keeps the focus.
    FocusRow(*window, 0);
    // S2 goes from row 0 to row 1 and must still be focused there, so that pressing again would
    // act on the same sequence.
    Click(*window, 1039);
    EXPECT_EQ(window->GetController()->GetFocusRecord(), window->GetController()->GetEditReport()->GetRecords()->GetAt(1));

    for (int id : {1041, 1038, 1039}) {
        // The focus is cleared before each press. Three presses without a row give three boxes and
        // leave the order as the last move made it.
        window->GetController()->GetEditReport()->setCurrentIndex(QModelIndex());
        Click(*window, id);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(boxes, (std::vector<std::string>(3, "请选中行")));
}

TEST_F(SeqQueueCommands, RunMessagesRefreshTheirRowAndIgnoreOthers)
{
    AddThroughDialog("S2");
    const HWND hwnd = ZrWndBinding::HwndOf(window.get());
    IC_Seq* s2 = byName["S2"];
    // The message carries just a pointer to the sequence, so the state must be set before the
    // window handles it and redraws the row.
    s2->SetState(IC_Seq::SEQ_RUNNING);
    // S1 is not queued. Its message is posted ahead of the one for S2, so once the row of S2 has
    // changed, S1's has been handled too, and a single row shows that it added nothing.
    PostMessage(hwnd, WM_TASK_START, reinterpret_cast<WPARAM>(byName["S1"]), 0);
    PostMessage(hwnd, WM_TASK_START, reinterpret_cast<WPARAM>(s2), 0);
    ASSERT_TRUE(PumpUntil([&] { return Rows(*window)[0] == "S2|正在运行|t"; }));
    EXPECT_EQ(Rows(*window).size(), 1u);

    // The instrument's own queue changes are taken over whole.
    instrument.GetSeqQueue()->AddSeq(byName["S3"]);
    // Both parameters are 0, so the message names no sequence and the window has to read the queue
    // again to find S3.
    PostMessage(hwnd, WM_SEQ_QUEUE_ADD, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Names().size() == 2; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"S2", "S3"}));

    // Start with only finished sequences queued does nothing.
    s2->GetTasks();
    byName["S3"]->GetTasks();
    Click(*window, 1030);
    EXPECT_EQ(instrument.GetRunSeq(), nullptr);
}
