// Widget test: one QApplication.
// Sample sequences started from their view on the simulated ASK8 and ASK4
// (sequences A, B and AB): the injections in the simulator's frame log in
// table order, the run state in the table and the run-state display, the
// next sample started on WM_SAMPLE_FINISH and the finished list saved.
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "support/ASQtApp.h"
#include "support/ASSimRun.h"

#include <QRegularExpression>
#include <set>

namespace {
class ASViewRun : public ASSimRun {
protected:
    // Samples added through the table with the vial, count and time typed
    // into their cells.
    template <class View>
    void AddSamples(View& view, const std::vector<std::pair<const char*, int>>& samples)
    {
        using C = ZrASSampleColumns<std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>>;
        GridUse g{view.GetPane().GetReport()};
        for (const auto& [vial, count] : samples) {
            ASSERT_TRUE(view.GetTable()->AddSample());
            const int row = g.Rows() - 1;
            g.Edit(row, C::VIAL, vial);
            g.Edit(row, C::COUNT, QString::number(count));
            g.Edit(row, C::TIME, "1");
        }
    }

    // Starts the view's sequence and answers the proxy's messages as the
    // frame does, collecting what the table and the display show.
    template <class View>
    void RunSequence(View& view)
    {
        using C = ZrASSampleColumns<std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>>;
        auto* proxy = view.GetDocument().GetProxy();
        proxy->SetWindow(log.hwnd);
        log.onMessage = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_SAMPLER_STATE && wParam == reinterpret_cast<WPARAM>(proxy))
                view.OnSamplerState();
            if (msg == WM_SAMPLE_FINISH && lParam == reinterpret_cast<LPARAM>(proxy))
                view.OnSampleFinish(reinterpret_cast<ZrASSample*>(wParam));
        };
        GridUse g{view.GetPane().GetReport()};
        auto finished = [&] {
            for (const auto& s : view.GetTable()->GetSamples())
                if (s->runState != ZrASSample_Finished)
                    return false;
            return true;
        };
        ASSERT_TRUE(view.RunNext());
        EXPECT_TRUE(RunUntil([&] {
            states.insert(view.GetStateText());
            vials.insert(view.GetVialText());
            remains.insert(view.GetRemainText());
            for (int i = 0; i < g.Rows(); ++i)
                cells.insert(g.Cell(i, C::STATE));
            return finished();
        }));
        log.onMessage = nullptr;
        for (int i = 0; i < g.Rows(); ++i)
            EXPECT_EQ(g.Cell(i, C::STATE), "结束");
        MessageBoxRecorder boxes;
        EXPECT_FALSE(view.RunNext());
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

    std::set<QString> states, vials, remains, cells;
};

TEST_F(ASViewRun, Ask8SequenceRunsItsSamplesOneAfterTheOther)
{
    set8 = Connect<ZrASK8DeviceSet>("ASK8");
    ZrASK8_DataMgr store(app.Path());
    store.NewMethod()->channel = 1;
    CZrAutoSamplerK8Doc doc;
    doc.OnOpenDocument(set8->GetProxyA());
    CZrAutoSamplerK8View view(doc, store);
    AddSamples(view, {{"61", 2}, {"12", 1}});
    RunSequence(view);

    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{61, 1}, {61, 1}, {12, 1}}));
    EXPECT_EQ(log.Count(WM_SAMPLE_FINISH), 2);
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

TEST_F(ASViewRun, Ask4SequencesABAndABRunOnTheirChannels)
{
    set4 = Connect<ZrASK4DeviceSet>("ASK4");
    ZrASK4_DataMgr store(app.Path());
    store.NewMethod();
    struct Case {
        ZrASK4Proxy* proxy;
        int channel;
        const char* title;
    };
    for (Case c : {Case{set4->GetProxyA(), 1, "序列A"}, Case{set4->GetProxyB(), 2, "序列B"},
                   Case{set4->GetProxyAB(), 0, "序列"}}) {
        SCOPED_TRACE(c.channel);
        states.clear();
        vials.clear();
        remains.clear();
        cells.clear();
        const size_t before = Injections().size();
        CZrAutoSamplerK4Doc doc;
        doc.OnOpenDocument(c.proxy);
        EXPECT_EQ(doc.GetTitle(), c.title);
        CZrAutoSamplerK4View view(doc, store);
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
        ASSERT_TRUE(RunUntil([&] {
            return dynamic_cast<ZrSubDevice_ASK4*>(set4->GetSubDevice())->GetState()->GetLockOwner() == 0;
        }));
    }
}
} // namespace
