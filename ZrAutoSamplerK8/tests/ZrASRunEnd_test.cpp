// Widget test: one QApplication.
// What a run leaves behind, on the simulated ASK8 and ASK4 through the
// program's frame with its one-second timer firing between the steps: a
// sample the table frees (clear, delete, load) is let go by the run engine
// first, the ASK4's lock is given back on every way out of a run, and a
// failed sample shows as failed and can be reset, deleted and cleared.
#include "support/ASFrameRun.h"
#include "support/ASModal.h"

#include "ZrDeviceFamily/ZrFamilyAS.h"

namespace {
class ASRunEnd : public ASFrameRun {
protected:
    // Lets the frame's one-second timer fire once, and what it showed in
    // the label then.
    QString AfterTimer(int label)
    {
        QLabel* state = frame->GetLabel(CMainFrame::ID_STATE);
        state->setText(QStringLiteral("?"));
        EXPECT_TRUE(RunUntil([&] { return state->text() != QStringLiteral("?"); }, 10, false));
        return frame->GetLabel(label)->text();
    }

    template <class View>
    auto* Sample(View& view, size_t i)
    {
        return view.GetTable()->GetSamples().at(i).get();
    }
    template <class View>
    int Rows(View& view)
    {
        return static_cast<int>(view.GetTable()->GetSamples().size());
    }
    // The run-state cell of the sample's row.
    template <class View, class S>
    QString StateCell(View& view, const S* sample)
    {
        const auto& samples = view.GetTable()->GetSamples();
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].get() == sample)
                return GridUse{view.GetPane().GetReport()}.Cell(static_cast<int>(i), ZrASSampleColumns<S>::STATE);
        return QString();
    }
    // The injection commands the autosampler took for the vial.
    int InjectionsOf(int vial)
    {
        int n = 0;
        for (const auto& [v, channel] : Injections())
            n += v == vial;
        return n;
    }
    template <class View>
    void SelectAll(View& view)
    {
        GridUse g{view.GetPane().GetReport()};
        g.grid.selectionModel()->clearSelection();
        for (int i = 0; i < g.Rows(); ++i)
            g.grid.selectionModel()->select(g.grid.IndexOf(g.Row(i), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Runs a sample to its end, then frees it with clear, delete and load
    // in turn: each time the proxy lets go of it before the table frees
    // it, and the timer that fires next reads no freed sample.
    template <class Model, class View>
    void FreedSamplesAreLetGo(const std::string& simModel, const QString& idleVial)
    {
        OpenFrame<Model>(simModel);
        auto& view = Activate<View>(0);
        ZrASProxy* proxy = view.GetProxy();
        AddSamples(view, {{"12", 1}});
        AnswerFile(QStringLiteral("kept.json"));
        frame->OnCommand(CMainFrame::ID_SAVE_LIST);
        const std::function<void()> frees[] = {
            [&] { frame->OnCommand(CMainFrame::ID_CLEAR); },
            [&] {
                SelectAll(view);
                frame->OnCommand(CMainFrame::ID_DELETE);
            },
            [&] {
                AnswerFile(QStringLiteral("kept.json"));
                frame->OnCommand(CMainFrame::ID_LOAD_LIST);
            },
        };
        const char* names[] = {"清空", "删除", "加载序列"};
        for (size_t i = 0; i < std::size(frees); ++i) {
            SCOPED_TRACE(names[i]);
            if (Rows(view) == 0 || i == 2)
                AddSamples(view, {{"12", 1}});
            RunSequence(view);
            ASSERT_NE(proxy->GetSample(), nullptr);
            AfterTimer(CMainFrame::ID_VIAL);
            MessageBoxRecorder boxes;
            frees[i]();
            EXPECT_EQ(proxy->GetSample(), nullptr);
            EXPECT_EQ(Rows(view), i == 2 ? 1 : 0);
            EXPECT_EQ(AfterTimer(CMainFrame::ID_VIAL), idleVial);
        }
    }
};

TEST_F(ASRunEnd, Ask8FreedSamplesAreLetGoBeforeTheTimerReadsThem)
{
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    // The ASK8 keeps the last vial shown.
    FreedSamplesAreLetGo<ZrASK8Model, CZrAutoSamplerK8View>("ASK8", QStringLiteral("R12(1/1)"));
}

TEST_F(ASRunEnd, Ask4FreedSamplesAreLetGoBeforeTheTimerReadsThem)
{
    ZrASK4_DataMgr::GetInstance().NewMethod();
    FreedSamplesAreLetGo<ZrASK4Model, CZrAutoSamplerK4View>("ASK4", QStringLiteral("--"));
}

// Sequence A of the ten-port valve ends its run without its start signal
// in each way; the lock it took is free at once, and sequence B then runs.
TEST_F(ASRunEnd, Ask4LockIsGivenBackOnEveryWayOutOfARun)
{
    app.WriteFile("setinfo.ini", "[Valve]\nValve=10\n");
    ZrASK4_DataMgr::GetInstance().NewMethod();
    OpenFrame<ZrASK4Model>("ASK4");
    auto& set = dynamic_cast<ZrASK4DeviceSet&>(model->GetSet());
    ZrSubDeviceState_ASK4* unitState = dynamic_cast<ZrSubDevice_ASK4*>(set.GetSubDevice())->GetState();
    struct Case {
        const char* what;
        const char* fault;
        int code;       // the failed run's code; 0: stopped with "初始化"
        bool bRunsNext; // the module still answers afterwards
        DWORD startMs;  // the wait for the start, of the process clock
    };
    // Three minutes of the process clock: three seconds.
    const Case cases[] = {
        {"the start never comes", "fault m drop-signal", ZrASRun_TimedOut, true, 3 * 60 * 1000},
        {"the injection is refused", "fault m exception=6 fail-write=1600", ZrASRun_InjectFailed, true,
         ZrASProxy::kStartTimeoutMs},
        {"初始化 while waiting for a ready autosampler", "fault m never-ready", 0, true, ZrASProxy::kStartTimeoutMs},
        {"the connection is lost", "fault m noanswer on-write=1600", ZrASRun_Disconnected, false,
         ZrASProxy::kStartTimeoutMs},
    };
    MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set.GetProxyA()->SetTimeouts(ZrASProxy::kReadyTimeoutMs, c.startMs);
        auto& a = Activate<CZrAutoSamplerK4View>(0);
        AddSamples(a, {{"3", 1}});
        ZrASK4Sample* sa = Sample(a, Rows(a) - 1);
        SimOk(c.fault);
        frame->OnCommand(CMainFrame::ID_RUN);
        if (c.code == 0) {
            ASSERT_TRUE(RunUntil([&] { return unitState->GetLockOwner() == 1 && sa->runCode == ZrASRun_WaitReady; }));
            AfterTimer(CMainFrame::ID_STATE);
            frame->OnCommand(CMainFrame::ID_INIT);
            EXPECT_EQ(sa->runState, ZrASSample_Waiting);
            // Out of the way of the next cases.
            const int rows = Rows(a);
            GridUse{a.GetPane().GetReport()}.Select({rows - 1});
            frame->OnCommand(CMainFrame::ID_DELETE);
            ASSERT_EQ(Rows(a), rows - 1);
        } else {
            ASSERT_TRUE(RunUntil([&] { return a.GetProxy()->GetContextCode() == ZrASContext_Failed; }));
            EXPECT_EQ(sa->runCode, c.code);
        }
        SimOk("clear m");
        EXPECT_EQ(unitState->GetLockOwner(), 0);
        AfterTimer(CMainFrame::ID_STATE);
        if (!c.bRunsNext)
            continue;
        auto& b = Activate<CZrAutoSamplerK4View>(1);
        AddSamples(b, {{"9", 1}});
        ZrASK4Sample* sb = Sample(b, Rows(b) - 1);
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(RunUntil([&] { return sb->runState != ZrASSample_Running; }));
        EXPECT_EQ(sb->runState, ZrASSample_Finished) << sb->runCode;
        EXPECT_TRUE(RunUntil([&] { return unitState->GetLockOwner() == 0; }));
    }
}

// The ASK8's refused injection: the sample shows as failed, the next one
// runs, and the failed one is reset with "设置为等待", deleted and cleared
// like a finished one.
TEST_F(ASRunEnd, AFailedSampleShowsAsFailedAndCanBeResetDeletedAndCleared)
{
    using C = ZrASSampleColumns<ZrASK8Sample>;
    ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance();
    store.NewMethod()->channel = 1;
    OpenFrame<ZrASK8Model>("ASK8");
    auto& view = Activate<CZrAutoSamplerK8View>(0);
    ZrASProxy* proxy = view.GetProxy();
    GridUse g{view.GetPane().GetReport()};
    MessageBoxRecorder boxes;
    auto failNext = [&](ZrASK8Sample* s) {
        SimOk("fault m exception=6 fail-write=1600");
        frame->OnCommand(CMainFrame::ID_RUN);
        ASSERT_TRUE(RunUntil([&] { return proxy->GetContextCode() == ZrASContext_Failed; }));
        SimOk("clear m");
        EXPECT_EQ(s->runState, ZrASSample_Exception);
        EXPECT_EQ(s->runCode, ZrASRun_InjectFailed);
        EXPECT_TRUE(RunUntil([&] { return StateCell(view, s) == QStringLiteral("异常-进样器进样异常"); }, 10, false))
            << StateCell(view, s).toStdString();
        AfterTimer(CMainFrame::ID_STATE);
    };

    AddSamples(view, {{"12", 1}, {"13", 1}});
    ZrASK8Sample* failed = Sample(view, 0);
    ZrASK8Sample* next = Sample(view, 1);
    failNext(failed);
    const int refused = InjectionsOf(12);
    // Kept as failed in the sequence's list.
    ZrASSampleList<ZrASK8Sample> saved;
    std::string message;
    ASSERT_TRUE(ZrASLoadList(store.GetAutoListFile(1), saved, message)) << message;
    EXPECT_EQ(saved.at(0)->runState, ZrASSample_Exception);

    // The next sample runs; the failed one is not run again.
    frame->OnCommand(CMainFrame::ID_RUN);
    ASSERT_TRUE(RunUntil([&] { return next->runState == ZrASSample_Finished; }));
    AfterTimer(CMainFrame::ID_STATE);
    EXPECT_EQ(InjectionsOf(12), refused);
    EXPECT_EQ(InjectionsOf(13), 1);

    // "设置为等待" on the failed row.
    const QPoint at = g.grid.visualRect(g.grid.IndexOf(g.Row(0), C::STATE)).center();
    {
        MenuAnswer answer(1);
        g.grid.DoRowMenu(at);
        EXPECT_EQ(answer.entries, (std::vector<QString>{"设置为等待"}));
    }
    EXPECT_EQ(failed->runState, ZrASSample_Waiting);
    EXPECT_EQ(StateCell(view, failed), "等待");

    // Failed again, then deleted.
    failNext(failed);
    boxes.texts.clear();
    g.Select({0});
    frame->OnCommand(CMainFrame::ID_DELETE);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"确定删除吗，删除后不可撤销！"}));
    ASSERT_EQ(Rows(view), 1);
    EXPECT_EQ(Sample(view, 0), next);
    AfterTimer(CMainFrame::ID_STATE);

    // A failed one among finished ones, then cleared.
    AddSamples(view, {{"14", 1}});
    failNext(Sample(view, 1));
    boxes.texts.clear();
    frame->OnCommand(CMainFrame::ID_CLEAR);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"确定清空吗，清空后不可撤销！"}));
    EXPECT_EQ(Rows(view), 0);
    AfterTimer(CMainFrame::ID_STATE);
}
} // namespace
