#pragma once
// The program's frame with its sequences' sample views over the model's
// device set on the simulated autosampler, the way the program opens them;
// a sequence run from the frame's "运行" with what its table and the
// frame's run-state display showed.
#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "ASQtApp.h"
#include "ASSimRun.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <set>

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
        StartOn(simModel);
        OpenFrameOnSim<Model>(true);
    }
    // The same on the simulator already started, connected or not.
    template <class Model>
    void OpenFrameOnSim(bool connect)
    {
        model = std::make_unique<Model>();
        if (connect)
            ConnectTo(model->GetSet().GetModule());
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
        // The last finish reaches the table with the frame's message.
        EXPECT_TRUE(RunUntil([&] { return g.Rows() == 0 || g.Cell(g.Rows() - 1, C::STATE) == "结束"; }, 10, false));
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
