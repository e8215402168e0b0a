// Widget test: one QApplication.
// Sample sequences run from the program's frame on the simulated ASK8 and
// ASK4 (sequences A and B of the ten-port valve, the one sequence of the
// six-port valve): the injections in the simulator's frame log in table
// order, the run state in the table and the frame's run-state display, the
// next sample started on WM_SAMPLE_FINISH and the finished list saved.
#include "support/ASFrameRun.h"

namespace {
TEST_F(ASFrameRun, Ask8SequenceRunsItsSamplesOneAfterTheOther)
{
    ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance();
    store.NewMethod()->channel = 1;
    OpenFrame<ZrASK8Model>("ASK8");
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    auto& view = Activate<CZrAutoSamplerK8View>(0);
    EXPECT_EQ(view.windowTitle(), "序列A");
    AddSamples(view, {{"61", 2}, {"12", 1}});
    RunSequence(view);

    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{61, 1}, {61, 1}, {12, 1}}));
    for (const char* vial : {"L1(1/2)", "L1(2/2)", "R12(1/1)"})
        EXPECT_TRUE(vials.count(vial)) << vial;
    ExpectTimes();
    for (const char* text : {"运行中-等待采集", "运行中-正在采集"}) {
        EXPECT_TRUE(cells.count(text)) << text;
        EXPECT_TRUE(states.count(text)) << text;
    }
    const auto saved = Saved<ZrASK8Sample>(store, 1);
    ASSERT_EQ(saved.size(), 2u);
    for (const auto& s : saved)
        EXPECT_EQ(s->runState, ZrASSample_Finished);
}

// Both sequences of the ten-port valve, one after the other, each on its
// channel; the six-port valve's one sequence is in the frame tests.
TEST_F(ASFrameRun, Ask4SequencesAAndBRunOnTheirChannels)
{
    app.WriteFile("setinfo.ini", "[Valve]\nValve=10\n");
    ZrASK4_DataMgr& store = ZrASK4_DataMgr::GetInstance();
    store.NewMethod();
    OpenFrame<ZrASK4Model>("ASK4");
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
    struct Case {
        int tab;
        int channel;
        const char* title;
    };
    for (Case c : {Case{0, 1, "序列A"}, Case{1, 2, "序列B"}}) {
        SCOPED_TRACE(c.title);
        states.clear();
        vials.clear();
        remains.clear();
        cells.clear();
        const size_t before = Injections().size();
        auto& view = Activate<CZrAutoSamplerK4View>(c.tab);
        EXPECT_EQ(view.windowTitle(), c.title);
        AddSamples(view, {{"3", 2}, {"9", 1}});
        RunSequence(view);
        const auto all = Injections();
        ASSERT_EQ(all.size(), before + 3);
        EXPECT_EQ(std::vector(all.begin() + before, all.end()),
                  (std::vector<std::pair<int, int>>{{3, c.channel}, {3, c.channel}, {9, c.channel}}));
        for (const char* vial : {"3(1/2)", "3(2/2)", "9(1/1)"})
            EXPECT_TRUE(vials.count(vial)) << vial;
        ExpectTimes();
        EXPECT_TRUE(cells.count("运行中-正在采集"));
        EXPECT_TRUE(SawEnding(states, "]运行中-正在采集"));
        const auto saved = Saved<ZrASK4Sample>(store, c.channel);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[1]->runState, ZrASSample_Finished);
        EXPECT_EQ(saved[0]->channel, c.channel);
        // The autosampler's lock is handed back for the next sequence.
        auto* set = dynamic_cast<ZrASK4DeviceSet*>(&model->GetSet());
        ASSERT_TRUE(RunUntil([&] {
            return dynamic_cast<ZrSubDevice_ASK4*>(set->GetSubDevice())->GetState()->GetLockOwner() == 0;
        }));
    }
}
} // namespace
