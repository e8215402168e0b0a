// The workstation's start-up after the login: the projects loaded, the
// main frame made as the program makes it and shown, until the instrument
// tree holds the 10 instruments and the chromatogram list the project's
// 10,000 chromatograms (each with its points and peaks stored). One cold
// start per run (the managers hold what a start loads). Counters: "cpu_s"
// (the process's CPU, goal under 2 s) and "wall_s".
#include "bench/BenchDatabase.h"
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSettings>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

constexpr int kInstruments = 10;
constexpr int kSeqsPerInstrument = 20;
constexpr int kTasksPerSeq = 10;
constexpr int kChroms = 10000;
constexpr int kHz = 10;
constexpr int kPoints = 600;  // a minute's run

ZrDBTool& Store() { return ZrDBTool::GetInstance(); }

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Ten instruments with a method and 20 sequences each in one project, and
// the project's chromatograms spread over the sequences' tasks; the user
// logged in. The instruments are dropped again, as before a start.
bool Prepare(TestServer& server)
{
    const std::string home = server.AppDir() + "/home";
    std::filesystem::create_directories(home + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home + "/config"));
    ZrDBTool::InstallLoaders();

    ZrUserInfo user;
    user.m_userName = "chemist";
    user.m_name = "Chemist";
    user.m_pwd = "Bench-Pw-42";
    user.m_roleType = ROLE_ADMIN;
    if (!ZrUserDBTool::GetInstance().AddUser(&user) || !ZrUserInfoMgr::GetInstance()->LogIn("chemist", "Bench-Pw-42"))
        return false;

    ZrProject project;
    project.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    project.m_name = "benchmark";
    if (!Store().AddProject(&project))
        return false;
    std::vector<std::pair<std::string, std::string>> tasks;  // sequence, task
    ZrInstrumentMgr* instruments = ZrInstrumentMgr::GetInstance();
    for (int i = 0; i < kInstruments; ++i) {
        auto* instrument = new ZrInstrument;
        instrument->m_name = "IC-" + std::to_string(i + 1);
        instruments->AddInstrument(instrument);
        ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
        method->m_name = "M";
        instrument->AddMed(method);
        for (int q = 0; q < kSeqsPerInstrument; ++q) {
            IC_Seq seq(&project);
            seq.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
            seq.m_name = "seq " + std::to_string(i + 1) + "." + std::to_string(q + 1);
            seq.InstrumentGuid = instrument->m_guid;
            if (!Store().AddSeq(project.m_guid, &seq))
                return false;
            for (int t = 0; t < kTasksPerSeq; ++t) {
                IC_Task task(&seq);
                task.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
                task.m_name = "sample " + std::to_string(t + 1);
                task.VialNum = t % 60 + 1;
                task.LoopCount = 1;
                task.InjectTime = 20;
                task.State = TASK_FINISH;
                if (!Store().AddTask(seq.m_guid, &task))
                    return false;
                tasks.emplace_back(seq.m_guid, task.m_guid);
            }
        }
    }
    // Each run with its points and its peaks stored, as a finished run
    // leaves them.
    const std::time_t t0 = 1760000000;
    const GUID detector = ZrTool::NewGuid();
    for (int i = 0; i < kChroms; ++i) {
        const auto& [seq, task] = tasks[size_t(i) % tasks.size()];
        IC_Chromatogram c;
        c.SetIds(project.m_guid, seq, task);
        c.m_name = "sample " + std::to_string(i);
        c.SetCreateTime(t0 + i);
        c.SetHZ(kHz);
        c.GetIntegral()->Slope = 1.0;
        for (int k = 0; k < kPoints; ++k) {
            const double z = (k % (kPoints / 3) - kPoints / 6) / 8.0;
            ZrValueSmart value(0.01 * std::sin(k * 0.37) + 5.0 * std::exp(-0.5 * z * z));
            c.AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value, detector);
        }
        c.SetState(1);
        if (!Store().AddChrom(&c) || !Store().UpdateStopInfo(&c))
            return false;
        c.PeakIntegral(false, false);
        if (c.GetPeaks().empty() || !Store().AddPeaks(c.m_guid, c.GetPeaks()))
            return false;
    }
    instruments->Release();
    return true;
}

int TreeInstruments(CMainFrame* frame)
{
    QDockWidget* pane = frame->GetPane(ID_PANE_INSTRUMENT);
    auto* tree = pane ? pane->findChild<CXTPTreeCtrl*>(QStringLiteral("1011")) : nullptr;
    if (tree == nullptr)
        return 0;
    return static_cast<int>(
        tree->findItems(QStringLiteral("^IC-\\d+$"), Qt::MatchRegularExpression | Qt::MatchRecursive).size());
}

// Chromatograms of the list pane's rows (a row per sequence, holding its
// chromatograms).
int ListedChroms(CMainFrame* frame)
{
    auto* pane = frame->findChild<ZrChromPane*>();
    if (pane == nullptr)
        return 0;
    CXTPReportRecords* rows = pane->GetListPane().GetReport().GetRecords();
    int n = 0;
    for (int i = 0; i < rows->GetCount(); ++i)
        n += rows->GetAt(i)->GetChilds()->GetCount();
    return n;
}

void BM_StartToUsableFrame(benchmark::State& state)
{
    CMainFrame* frame = nullptr;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = CpuSeconds();
        // What the login and the program do once the user is known. The
        // chromatogram list loads once in a process, at its first use; the
        // seeding's integration used it, so it loads here anew.
        ZrProjectMgr::GetInstance().Reload();
        if (!IC_ChromatogramMgr::GetInstance()->Reload()) {
            state.SkipWithError("no chromatogram list");
            break;
        }
        frame = new CMainFrame;
        if (!frame->OnCreate()) {
            state.SkipWithError("no frame");
            break;
        }
        frame->resize(1400, 900);
        frame->show();
        do
            QApplication::processEvents();
        while (TreeInstruments(frame) < kInstruments && clock.elapsed() < 60000);
        cpu += CpuSeconds() - start;
        wall += clock.nsecsElapsed() / 1e9;
        if (TreeInstruments(frame) != kInstruments || ListedChroms(frame) != kChroms) {
            const std::string shown = "the tree shows " + std::to_string(TreeInstruments(frame)) +
                                      " instruments and the list " + std::to_string(ListedChroms(frame)) +
                                      " chromatograms";
            state.SkipWithError(shown.c_str());
            break;
        }
    }
    state.counters["cpu_s"] = cpu / std::max<int64_t>(1, state.iterations());
    state.counters["wall_s"] = wall / std::max<int64_t>(1, state.iterations());
    // The frame would ask on close; it ends with the process.
    if (frame)
        frame->hide();
}
BENCHMARK(BM_StartToUsableFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return benchdb::Main(argc, argv, __FILE__, Prepare);
}
