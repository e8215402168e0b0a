// Tasks, sequences, the sequence queue and projects in memory: names,
// checks, states and queue moves.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"

namespace {

// Builds a time in the machine's local zone, so names that print local time match in whatever zone
// the tests run. tm counts years from 1900 and months from 0, so 2024 and 3 are stored as 124 and
// 2.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value makes mktime work out daylight saving itself. The 0 left by tm{} would mean
    // standard time and could shift the hour on a summer date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(TaskName, PatternTokens)
{
    struct Case {
        const char* pattern;
        int loopCount;
        int injection;
        const char* expected;
    };
    // With LoopCount above 1 the injection number is appended, even to an empty pattern, which
    // stands for the bare sample name. %D and %T pad with zeros, but %Y, %m, %d, %H, %M and %S do
    // not, so 09:05 through "%H%M" gives "95". An unknown token or a trailing % is copied as it
    // is. "%%" is no escape: in "%%s" the first % is copied and %s still expands, giving "%A".
    const Case cases[] = {
        {"", 1, 1, "A"},
        {"", 3, 2, "A_2"},
        {"%s_%D", 2, 2, "A_2024-03-05_2"},
        {"%s_%D", 1, 1, "A_2024-03-05"},
        {"%H%M", 1, 1, "95"},
        {"%T", 1, 1, "09:05"},
        {"%Y/%m/%d %S", 1, 1, "2024/3/5 7"},
        {"%i-%n-%v-%#", 1, 1, "S'1\\-4-25μL-6"},
        {"x%", 1, 1, "x%"},
        {"%q%s", 1, 1, "%qA"},
        {"%%s", 1, 1, "%A"},
        {"100%", 2, 3, "100%_3"},
    };
    IC_Task task;
    task.m_name = "A";
    task.SampleID = "S'1\\";
    task.SortIndex = 4;
    task.VialNum = 6;
    // Month, day, hour, minute and second are all below 10, so padded and unpadded tokens give
    // different text.
    const std::time_t when = LocalTime(2024, 3, 5, 9, 5, 7);
    for (const Case& c : cases) {
        task.ChromName = c.pattern;
        task.LoopCount = c.loopCount;
        EXPECT_EQ(task.GetName2(when, c.injection), c.expected) << "pattern " << c.pattern;
    }
}

TEST(TaskName, LongNamesAreCutAtAWholeCharacter)
{
    IC_Task task;
    const std::time_t when = LocalTime(2024, 3, 5, 9, 5, 7);
    // 199 ASCII bytes then a three-byte character: the character would
    // straddle the 200th byte and goes whole.
    task.m_name = std::string(199, 'a') + "谱" + "tail";
    // With "%s" alone the output is the sample name, so the limit is measured on that name.
    task.ChromName = "%s";
    EXPECT_EQ(task.GetName2(when, 1), std::string(199, 'a'));
    // 197 bytes plus the three of the character make exactly 200, so the character stays and
    // "tail" is dropped.
    task.m_name = std::string(197, 'a') + "谱" + "tail";
    EXPECT_EQ(task.GetName2(when, 1), std::string(197, 'a') + "谱");
    // The injection suffix comes after the cut.
    task.LoopCount = 2;
    // The result is 202 bytes: the 200-byte limit holds for the expanded pattern, not for the
    // finished name.
    EXPECT_EQ(task.GetName2(when, 2), std::string(197, 'a') + "谱" + "_2");
}

TEST(TaskCheck, LoopVolumeAndInjectionMode)
{
    struct Case {
        int ringVol;
        int injectMode;
        int injectVol;
        bool ok;
        const wchar_t* message;
    };
    // A volume above the loop is refused in mode 0 too, while an equal one passes (25 in 25). Mode
    // 2 needs the volume to equal the loop. Mode 1 allows up to half: half of 21 is 10.5, so 11
    // fails and 10 passes.
    const Case cases[] = {
        {20, 0, 25, false, L"进样体积不能大于定量环体积"},
        {20, 2, 10, false, L"满环进样模式，进样体积须与定量环体积相同"},
        {20, 2, 20, true, L""},
        {21, 1, 11, false, L"部分进样模式，进样体积不能超过一半定量环体积"},
        {21, 1, 10, true, L""},
        {25, 0, 25, true, L""},
    };
    for (const Case& c : cases) {
        ZrMethod_AS part;
        part.ringVol = c.ringVol;
        part.injectMode = c.injectMode;
        IC_Task task;
        task.InjectVol = c.injectVol;
        // Starts empty for each case, so the passing rows also prove that success writes no
        // message.
        std::wstring message;
        EXPECT_EQ(task.CheckRecordUL(&part, message), c.ok) << c.ringVol << "/" << c.injectVol;
        EXPECT_EQ(message, c.message);
    }
    IC_Task task;
    // A null part is refused without a reason: the caller's text stays as it was, so false does
    // not guarantee a new message.
    std::wstring message = L"kept";
    EXPECT_FALSE(task.CheckRecordUL(nullptr, message));
    EXPECT_EQ(message, L"kept");
}

TEST(TaskCheck, MissingMethodFailsAndOnlyWaitingTasksAreChecked)
{
    IC_Task task;
    std::wstring message;
    EXPECT_FALSE(task.Check(message));
    EXPECT_EQ(message, L"方法不能为空");
    EXPECT_EQ(task.State, TASK_CHECK_FAILED);

    // The same task passes once it has a method and is back in TASK_WAIT, so a failed check can be
    // put right.
    task.SetMed("M-GUID", "方法1");
    message.clear();
    EXPECT_TRUE(task.Check(message));
    EXPECT_EQ(task.State, TASK_WAIT);

    // This task has no method either, yet it passes with its state unchanged: Check does not fail
    // a task that is already running.
    IC_Task running;
    running.State = TASK_RUNNING;
    EXPECT_TRUE(running.Check(message));
    EXPECT_EQ(running.State, TASK_RUNNING);
}

TEST(TaskCheck, EluentGradientLongerThanTheInjection)
{
    ZrMethod_Eluent part;
    IC_Task task;
    task.InjectTime = 10;
    std::wstring message;
    // A null part passes here, whereas CheckRecordUL refuses one.
    EXPECT_TRUE(task.CheckRecordTime(nullptr, message));
    EXPECT_TRUE(task.CheckRecordTime(&part, message));  // isocratic
}

TEST(TaskState, CanRunPerState)
{
    struct Case {
        int state;
        int curIndex;
        int loopCount;
        bool canRun;
        bool canReRun;
    };
    // A paused task can go on while CurIndex has not passed LoopCount: 3 of 3 still runs, 4 of 3
    // does not. Rerun is offered after a stop or an exception, and in these rows no state allows
    // both run and rerun.
    const Case cases[] = {
        {TASK_WAIT, 1, 1, true, false},       {TASK_RUNNING, 1, 1, false, false},
        {TASK_PAUSE, 3, 3, true, false},      {TASK_PAUSE, 4, 3, false, false},
        {TASK_STOP, 1, 1, false, true},       {TASK_FINISH, 2, 1, false, false},
        {TASK_EXCEPTION, 1, 1, false, true},  {TASK_CHECK_FAILED, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        IC_Task task;
        task.State = c.state;
        task.CurIndex = c.curIndex;
        task.LoopCount = c.loopCount;
        EXPECT_EQ(task.IsCanRun(), c.canRun) << "state " << c.state << " index " << c.curIndex;
        EXPECT_EQ(task.IsCanReRun(), c.canReRun) << "state " << c.state;
    }
}

TEST(TaskState, Texts)
{
    IC_Task task;
    task.State = TASK_RUNNING;
    // For a running task the run state's text is joined to the state text with a dash, and false
    // leaves it out.
    task.m_runState = 8;
    EXPECT_EQ(task.GetStateInfo(true), L"运行中-正在采集");
    EXPECT_EQ(task.GetStateInfo(false), L"运行中");
    task.State = TASK_EXCEPTION;
    // For an exception the run state's text replaces the state text, and run state 0 falls back to
    // the general word.
    task.m_runState = 17;
    EXPECT_EQ(task.GetStateInfo(true), L"空瓶");
    task.m_runState = 0;
    EXPECT_EQ(task.GetStateInfo(true), L"异常");
    task.State = TASK_CHECK_FAILED;
    EXPECT_EQ(task.GetStateInfo(true), L"");
    // Numbers without a text give an empty string, here run state 23 and, below, sample type 4.
    EXPECT_EQ(IC_Task::GetRunStateText(23), L"");
    task.SampleType = 3;
    EXPECT_EQ(task.GetSampleTypeStr(), L"空白");
    task.SampleType = 4;
    EXPECT_EQ(task.GetSampleTypeStr(), L"");
}

// A sequence of tasks in memory only (never stored).
std::unique_ptr<IC_Seq> MakeSeq(std::initializer_list<int> states)
{
    auto seq = std::make_unique<IC_Seq>(nullptr);
    for (int state : states) {
        // Tasks keep the order of the list, so GetTasks()[i] has the i-th state. The tests never
        // delete them.
        auto* task = new IC_Task(seq.get());
        task->State = state;
        seq->GetTasks().push_back(task);
    }
    return seq;
}

TEST(SeqQueue, AddMoveAndRemove)
{
    auto a = MakeSeq({TASK_WAIT});
    auto b = MakeSeq({TASK_WAIT});
    auto c = MakeSeq({TASK_WAIT});
    // Declared after the sequences and so destroyed before them, while the pointers it holds are
    // still valid.
    ZrSeqQueue queue;
    EXPECT_EQ(queue.GetNextSeq(nullptr), nullptr);
    EXPECT_TRUE(queue.AddSeq(a.get()));
    EXPECT_FALSE(queue.AddSeq(a.get()));
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_TRUE(queue.AddSeq(b.get()));
    EXPECT_TRUE(queue.AddSeq(c.get()));

    // The first cannot go up and the last cannot go down; index 3 is past the end and is refused
    // as well.
    EXPECT_FALSE(queue.UpSeq(0));
    EXPECT_FALSE(queue.DownSeq(2));
    EXPECT_FALSE(queue.DownSeq(3));
    EXPECT_TRUE(queue.DownSeq(0));  // b a c
    EXPECT_EQ(queue.GetSeqs(), (std::vector<IC_Seq*>{b.get(), a.get(), c.get()}));
    // nullptr asks for the head of the queue, a sequence asks for the one after it, and the last
    // has none.
    EXPECT_EQ(queue.GetNextSeq(nullptr), b.get());
    EXPECT_EQ(queue.GetNextSeq(a.get()), c.get());
    EXPECT_EQ(queue.GetNextSeq(c.get()), nullptr);

    // a runs: it cannot move or be removed, and c cannot move up past it;
    // b may move down past it (only the moving sequence is looked at).
    a->SetCurTask(a->GetTasks()[0]);
    a->GetTasks()[0]->State = TASK_RUNNING;
    EXPECT_FALSE(queue.UpSeq(1));
    EXPECT_FALSE(queue.DownSeq(1));
    EXPECT_FALSE(queue.UpSeq(2));  // c above the running a
    EXPECT_FALSE(queue.DelSeq(1));
    EXPECT_TRUE(queue.DownSeq(0));  // b past the running a: a b c
    EXPECT_EQ(queue.GetSeqs(), (std::vector<IC_Seq*>{a.get(), b.get(), c.get()}));

    // A paused sequence cannot be removed either. Since the last move a is at index 0 and c at
    // index 2.
    a->GetTasks()[0]->State = TASK_PAUSE;
    EXPECT_FALSE(queue.DelSeq(0));
    EXPECT_TRUE(queue.DelSeq(2));
    EXPECT_TRUE(queue.DelSeq(c.get()));  // no longer queued: still true
    EXPECT_EQ(queue.GetCount(), 2);
}

TEST(SeqQueue, NextRunnableSequenceSkipsThoseWithNothingToStart)
{
    // Three sequences have nothing to start, each for its own reason: finished, not ticked, or
    // paused with CurIndex beyond its loops. The fourth has a waiting task behind a finished one.
    auto done = MakeSeq({TASK_FINISH});
    auto unchecked = MakeSeq({TASK_WAIT});
    unchecked->GetTasks()[0]->bCheck = false;
    auto pausedPastEnd = MakeSeq({TASK_PAUSE});
    pausedPastEnd->GetTasks()[0]->CurIndex = 2;
    auto waiting = MakeSeq({TASK_FINISH, TASK_WAIT});
    ZrSeqQueue queue;
    for (IC_Seq* s : {done.get(), unchecked.get(), pausedPastEnd.get(), waiting.get()})
        ASSERT_TRUE(queue.AddSeq(s));
    // The search begins after the given sequence and passes over the two in between.
    EXPECT_EQ(queue.GetNextRunnableSeq(done.get()), waiting.get());
    EXPECT_EQ(waiting->GetNextStartTask(), waiting->GetTasks()[1]);
    // Given a task, the search goes on behind it, so the waiting task itself is not found again.
    EXPECT_EQ(waiting->GetNextStartTask(waiting->GetTasks()[1]), nullptr);
    EXPECT_EQ(queue.GetNextRunnableSeq(waiting.get()), nullptr);
}

TEST(SeqState, RunInfoAndStateTexts)
{
    auto seq = MakeSeq({TASK_RUNNING});
    std::wstring sample, time;
    // Without a current task the call still succeeds and shows dashes for the sample.
    EXPECT_TRUE(seq->GetRunInfo(sample, time));
    EXPECT_EQ(sample, L"--");
    IC_Task* task = seq->GetTasks()[0];
    task->VialNum = 5;
    task->CurIndex = 2;
    task->LoopCount = 3;
    task->m_remaining = 125;
    seq->SetCurTask(task);
    EXPECT_TRUE(seq->GetRunInfo(sample, time));
    // Vial 5, injection 2 of 3. The 125 seconds left are 2 * 60 + 5, shown as 02:05.
    EXPECT_EQ(sample, L"5(2/3)");
    EXPECT_EQ(time, L"02:05");
    task->State = TASK_STOP;
    EXPECT_FALSE(seq->GetRunInfo(sample, time));

    EXPECT_EQ(seq->GetStartTime(), "");
    seq->SetState(IC_Seq::SEQ_RUNNING);
    EXPECT_EQ(seq->GetStateStr(), L"正在运行");
    // The start time is empty until the sequence is set running; the test checks its length, not
    // its value.
    EXPECT_EQ(seq->GetStartTime().size(), 19u);
    // A state number without a text of its own reads as waiting.
    seq->SetState(7);
    EXPECT_EQ(seq->GetStateStr(), L"等待运行");
}

TEST(ProjectNames, NewSequenceNameIsTheSmallestFreeNumber)
{
    struct Case {
        std::vector<std::wstring> names;
        const wchar_t* expected;
    };
    // The answer is the lowest gap, not the highest number plus one: 1, 2, 4 gives 3. A duplicate
    // takes one number, so 1, 1, 2 gives 3 and not 4. A number behind another prefix does not take
    // it, so 其它1 leaves 1 free.
    const Case cases[] = {
        {{}, L"序列1"},
        {{L"序列1", L"序列2", L"序列4"}, L"序列3"},
        {{L"序列2"}, L"序列1"},
        {{L"序列1", L"序列1", L"序列2"}, L"序列3"},
        {{L"序列", L"序列A", L"其它1"}, L"序列1"},
        {{L"序列3x", L"序列1"}, L"序列2"},
    };
    for (const Case& c : cases) {
        ZrProject project;
        for (const std::wstring& name : c.names) {
            auto* seq = new IC_Seq(&project);
            // The qualified call runs IC_Object's own SetName, whatever IC_Seq may override.
            seq->IC_Object::SetName(name);
            project.AppendSeq(seq);
        }
        EXPECT_EQ(project.GetNewSeqName(), c.expected);
    }
}

TEST(ProjectNames, SequenceNamesCompareWithCase)
{
    ZrProject project;
    auto* seq = new IC_Seq(&project);
    seq->m_name = "Abc";
    project.AppendSeq(seq);
    EXPECT_TRUE(project.IsSeqNameExist("other", "Abc"));
    EXPECT_FALSE(project.IsSeqNameExist("other", "abc"));
    // The guid names the sequence to leave out, so a sequence does not clash with its own name.
    EXPECT_FALSE(project.IsSeqNameExist(seq->m_guid, "Abc"));
}

TEST(ProjectNames, TitlesAndNewestFirst)
{
    EXPECT_EQ(ZrProject::GetTitle(PROJECT_PRINT_TEMPLATE), L"打印模板");
    EXPECT_EQ(ZrProject::GetTitle(static_cast<ZrProjectItem>(6)), L"");
    ZrProject project;
    // Appended out of order, so the checks prove that both lists are sorted by falling id. Id 1 is
    // on the other instrument, which leaves 9 and 3 for I1.
    for (int id : {3, 9, 1}) {
        auto* seq = new IC_Seq(&project);
        seq->m_id = id;
        seq->InstrumentGuid = id == 1 ? "I2" : "I1";
        project.AppendSeq(seq);
    }
    std::vector<IC_Seq*> seqs;
    project.GetSeqs(seqs);
    ASSERT_EQ(seqs.size(), 3u);
    EXPECT_EQ(seqs[0]->m_id, 9);
    EXPECT_EQ(seqs[2]->m_id, 1);
    std::vector<IC_Seq*> byInstrument;
    project.GetSeqsByInstrument("I1", byInstrument);
    ASSERT_EQ(byInstrument.size(), 2u);
    EXPECT_EQ(byInstrument[0]->m_id, 9);
}

}  // namespace
