// Widget test: one QApplication.
// Sample sequences run from the program's frame on the simulated ASK8 and
// ASK4 (sequences A and B of the ten-port valve, the one sequence of the
// six-port valve): the injections in the simulator's frame log in table
// order, the run state in the table and the frame's run-state display, the
// next sample started on WM_SAMPLE_FINISH and the finished list saved.
#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "support/ASQtApp.h"
#include "support/ASSimRun.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <set>

namespace {
class ASFrameRun : public ASSimRun {
protected:
    void TearDown() override
    {
        frame.reset();
        if (model) {
            model->StopProxies();
            model->GetSet().GetModule()->CloseDevice();
        }
        ASSimRun::TearDown();
    }

    // The program's frame with its sequences' views, over the model's
    // device set connected to the simulated autosampler.
    template <class Model>
    void OpenFrame(const std::string& simModel)
    {
        model = std::make_unique<Model>();
        ConnectModule(model->GetSet().GetModule(), simModel);
        frame = std::make_unique<CMainFrame>(*model);
        ASSERT_TRUE(frame->Create());
        for (ZrASProxy* proxy : model->GetSequenceProxies())
            frame->AddSequenceView(model->CreateSequenceView(proxy));
        frame->show();
    }

    // The view of the tab, made the active one.
    template <class View>
    View& Activate(int tab)
    {
        QMdiSubWindow* child = frame->GetMdiArea()->subWindowList().at(tab);
        frame->GetMdiArea()->setActiveSubWindow(child);
        return *dynamic_cast<View*>(child->widget());
    }

    // Samples added with the frame's "新增" and the vial, count and time
    // typed into their cells.
    template <class View>
    void AddSamples(View& view, const std::vector<std::pair<const char*, int>>& samples)
    {
        using C = ZrASSampleColumns<std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>>;
        GridUse g{view.GetPane().GetReport()};
        for (const auto& [vial, count] : samples) {
            const int rows = g.Rows();
            frame->OnCommand(CMainFrame::ID_ADD);
            ASSERT_EQ(g.Rows(), rows + 1);
            g.Edit(rows, C::VIAL, vial);
            g.Edit(rows, C::COUNT, QString::number(count));
            g.Edit(rows, C::TIME, "1");
        }
    }

    // Starts the active sequence with "运行" and collects what its table
    // and the frame's display show until every sample finished.
    template <class View>
    void RunSequence(View& view)
    {
        using C = ZrASSampleColumns<std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>>;
        GridUse g{view.GetPane().GetReport()};
        auto finished = [&] {
            for (const auto& s : view.GetTable()->GetSamples())
                if (s->runState != ZrASSample_Finished)
                    return false;
            return true;
        };
        MessageBoxRecorder boxes;
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_TRUE(RunUntil([&] {
            frame->OnTimer();
            states.insert(frame->GetLabel(CMainFrame::ID_STATE)->text());
            vials.insert(frame->GetLabel(CMainFrame::ID_VIAL)->text());
            remains.insert(frame->GetLabel(CMainFrame::ID_REMAIN)->text());
            for (int i = 0; i < g.Rows(); ++i)
                cells.insert(g.Cell(i, C::STATE));
            return finished();
        }));
        for (int i = 0; i < g.Rows(); ++i)
            EXPECT_EQ(g.Cell(i, C::STATE), "结束");
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_EQ(boxes.texts, (std::vector<QString>{"没有可执行的任务。"}));
    }
    static bool SawEnding(const std::set<QString>& texts, const QString& tail)
    {
        for (const QString& t : texts)
            if (t.endsWith(tail))
                return true;
        return false;
    }
    void ExpectTimes()
    {
        EXPECT_TRUE(remains.count("01:00"));
        static const QRegularExpression form("^(--|\\d\\d:\\d\\d)$");
        for (const QString& t : remains)
            EXPECT_TRUE(form.match(t).hasMatch()) << t.toStdString();
        EXPECT_GE(remains.size(), 3u) << "the time counts down";
    }
    template <class Sample, class Med>
    ZrASSampleList<Sample> Saved(const ZrASDataMgr<Med>& store, int channel)
    {
        ZrASSampleList<Sample> out;
        std::string message;
        EXPECT_TRUE(ZrASLoadList(store.GetAutoListFile(channel), out, message)) << message;
        return out;
    }
    std::unique_ptr<ZrASModel> model;
    std::unique_ptr<CMainFrame> frame;
    std::set<QString> states, vials, remains, cells;
};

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
