// Widget test: one QApplication.
// A sequence's tasks shared by the user-interface thread and the threads of
// a run, meant for the ThreadSanitizer build: the sequence thread's search
// for the next task against a task inserted meanwhile, and the task grid's
// reads of a task's state against the run-state thread finishing it. The
// threads are released by a relaxed flag, which orders nothing: only the
// locks of the code under test may order their accesses.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogInAs.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

namespace {

void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

class TaskThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        LogInAs(ROLE_ADMIN);
        instrument = new ZrInstrument;
        instrument->m_name = "ic";
        ZrInstrumentMgr::GetInstance()->AddInstrument(instrument);
        method = instrument->CreateAnalyseMed();
        method->m_name = "M1";
        instrument->AddMed(method);
        ZrProjectMgr::GetInstance().Reload();
        project = new ZrProject();
        project->m_name = "p";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        seq = new IC_Seq(project);
        seq->m_name = "s";
        seq->InstrumentGuid = instrument->m_guid;
        seq->ChromMedGuid = method->m_guid;
        ASSERT_EQ(project->AddSeq(seq), seq);
    }
    void TearDown() override
    {
        pane.reset();
        table.reset();
        host.reset();
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        std::erase(list, instrument);
        delete instrument;
    }
    IC_Task* NewTask(const std::string& name)
    {
        auto* task = new IC_Task(seq);
        task->m_name = name;
        task->SetMed(method);
        return task;
    }

    TestDatabase db;
    ZrInstrument* instrument = nullptr;
    ZrMethod_Analyse* method = nullptr;
    ZrProject* project = nullptr;  // held by the project manager
    IC_Seq* seq = nullptr;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CICTaskReportControler> table;
    std::unique_ptr<CEditReportPane> pane;
};

}  // namespace

// The sequence thread looks for the next task of a sequence whose tasks
// were never loaded while the user inserts one: it finds the inserted task
// and the stored ones, each once.
TEST_F(TaskThreads, TheNextTaskIsSoughtUnderTheLockATaskIsInsertedWith)
{
    ASSERT_TRUE(seq->AddTask(NewTask("stored")));
    IC_Seq reread(project);
    reread.m_guid = seq->m_guid;
    reread.InstrumentGuid = instrument->m_guid;

    std::atomic<bool> inserted{false};
    IC_Task* found = nullptr;
    std::thread sequenceThread([&] {
        WaitFor(inserted);
        found = reread.GetNextStartTask();
    });
    auto* task = new IC_Task(&reread);
    task->m_name = "inserted";
    task->SetMed(method);
    EXPECT_TRUE(reread.InsertTask(0, task));
    inserted.store(true, std::memory_order_relaxed);
    sequenceThread.join();

    EXPECT_NE(found, nullptr);
    std::vector<std::string> names;
    for (IC_Task* t : reread.GetTasks())
        names.push_back(t->m_name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inserted", "stored"}));
}

// The run-state thread finishes a task while the grid shows its state and
// offers its commands: the grid reads the state under the task's lock.
TEST_F(TaskThreads, TheGridReadsATaskStateTheRunFinishes)
{
    ASSERT_TRUE(seq->AddTask(NewTask("t1")));
    table = std::make_unique<CICTaskReportControler>(seq);
    host = std::make_unique<QWidget>();
    host->resize(900, 500);
    pane = std::make_unique<CEditReportPane>();
    pane->SetController(table.get());
    ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 880, 480), host.get()), 1);
    IC_Task* task = seq->GetTasks().front();
    CXTPReportRow* row = pane->GetReport().GetRows()->GetAt(0);
    auto* record = dynamic_cast<CICTaskRecord*>(row->GetRecord());
    ASSERT_NE(record, nullptr);

    std::atomic<bool> finished{false};
    std::thread runState([&] {
        task->Finish();
        finished.store(true, std::memory_order_relaxed);
    });
    WaitFor(finished);
    record->UpdateStateItem();
    EXPECT_FALSE(CICTaskReportControler::IsTaskEditable(task));
    runState.join();
    EXPECT_EQ(record->GetItem(CICTaskRecord::COL_STATE)->GetCaption(table->GetColumn(CICTaskRecord::COL_STATE)),
              QString("完成"));
}
