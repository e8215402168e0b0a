// orvel-screenshots SCENARIO OUT_DIR: pictures of the real windows over the
// demo set-up (demo-seed made it), on the database of "db.ini" in the
// application folder ($ORVEL_APP_DIR, a private one: it gets a user and the
// simulator's ports). Writes OUT_DIR/login.png (the full-screen login),
// OUT_DIR/run-time.png (the demo instrument's run-time window during the
// second injection), OUT_DIR/main-frame.png (the sequence window once the
// first standard has run on the simulator), OUT_DIR/processing.png (that
// run's chromatogram in the processing window) and OUT_DIR/chromatogram.png
// (its chart alone). Exit status 0 when all were written.
#include <QApplication>
#include <QDockWidget>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "tools/demoseed/ZrDemoSeed.h"
#include "tools/zrsim/client/ZrSimClient.h"

namespace {

constexpr double kSpeed = 60;  // simulator and process clock

int Fail(const std::string& why)
{
    std::fprintf(stderr, "orvel-screenshots: %s\n", why.c_str());
    return 1;
}

bool Save(QWidget* w, const QString& path)
{
    const bool ok = w && w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

template <class Pred>
bool PumpFor(int seconds, Pred pred)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < seconds * 1000)
        QTest::qWait(50);
    return pred();
}

// The login window as the program opens it, grabbed once shown, then
// cancelled.
bool ShootLogin(const QString& path)
{
    bool saved = false;
    QTimer::singleShot(1000, [&] {
        QWidget* login = QApplication::activeModalWidget();
        saved = Save(login, path);
        if (login)
            login->close();
    });
    ZrUserFullScreenLoginDlg dlg(nullptr);
    dlg.DoModal();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvel-screenshots SCENARIO OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!ShootLogin(out + "/login.png"))
        return Fail("no login window");

    ZrUserInfo user;
    user.m_userName = "chemist";
    user.m_name = "Chemist";
    user.m_pwd = "Demo-Pw-42";
    user.m_roleType = ROLE_ADMIN;
    if (!ZrUserDBTool::GetInstance().AddUser(&user) || !ZrUserInfoMgr::GetInstance()->LogIn("chemist", "Demo-Pw-42"))
        return Fail("the user could not log in");

    // The demo modules of the simulator on the ports of the seeded devices.
    ZrSimProcess sim;
    if (!sim.Start(argv[1], {"--speed", "60"}))
        return Fail(sim.Error());
    ZrTick::SetScale(kSpeed);
    {
        std::ofstream ports(ZrTool::GetApplicationPath() + "/comports.ini", std::ios::trunc);
        ports << "[COM]\n";
        for (const demoseed::Module& m : demoseed::DemoModules())
            for (const ZrSimModule& s : sim.Modules())
                if (s.model == m.model)
                    ports << "COM" << m.com << "=" << s.pty << "\n";
    }

    ZrProjectMgr::GetInstance().Reload();
    auto* frame = new CMainFrame;
    if (!frame->OnCreate())
        return Fail("the main frame did not open");
    frame->resize(1400, 900);
    frame->show();
    QApplication::processEvents();
    ZrInstrument* instrument = nullptr;
    for (ZrInstrument* i : ZrInstrumentMgr::GetInstance()->GetInstruments())
        if (i->m_name == demoseed::kInstrumentName)
            instrument = i;
    IC_Seq* seq = nullptr;
    if (ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject())
        for (IC_Seq* s : project->Seqs())
            if (s->m_name == demoseed::kSeqName)
                seq = s;
    if (instrument == nullptr || seq == nullptr || seq->GetTasks().empty())
        return Fail("the demo instrument or sequence did not load");
    // The run tab, the instrument list wide enough for its names and the
    // sequence window.
    frame->SelectRibbonTab(ID_TAB_RUN);
    if (QDockWidget* pane = frame->GetPane(ID_PANE_INSTRUMENT)) {
        frame->resizeDocks({pane}, {260}, Qt::Horizontal);
        if (auto* tree = pane->findChild<QTreeWidget*>())
            tree->expandAll();
    }
    if (!instrument->ConnectDevice(false) || !instrument->StartSeq(seq))
        return Fail("the demo sequence did not start");
    frame->SelectRibbonTab(ID_TAB_INSTRUMENT);
    frame->GetDocs()->OpenInstrument(instrument);

    // The first standard's chromatogram, finished with its peaks.
    IC_Task* first = seq->GetTasks()[0];
    IC_Chromatogram* chrom = nullptr;
    const bool ran = PumpFor(180, [&] {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        for (IC_Chromatogram* c : chroms)
            if (c->GetTaskGuid() == first->m_guid && c->IsFinished() && !c->GetPeaks().empty())
                chrom = c;
        return chrom != nullptr;
    });
    // Half-way through the second injection: the live chart holds its first
    // peaks.
    QTest::qWait(static_cast<int>(6 * 60 * 1000 / kSpeed));
    bool ok = ran && Save(frame, out + "/run-time.png");
    frame->SelectRibbonTab(ID_TAB_RUN);
    frame->GetDocs()->ShowSeq(seq);
    QTest::qWait(1500);  // the frame's one-second timer shows the run state
    ok = ran && Save(frame, out + "/main-frame.png") && ok;
    if (chrom != nullptr) {
        frame->SelectRibbonTab(ID_TAB_PROCESS);
        ok = frame->GetDocs()->ShowChromProcess(chrom) != nullptr && ok;
        QTest::qWait(1000);
        ok = Save(frame, out + "/processing.png") && ok;
    }

    if (chrom != nullptr) {
        QWidget host;
        host.resize(1000, 500);
        ZrProcessChartController controller(chrom, true, nullptr);
        ZrChartPane pane;
        pane.SetController(&controller);
        pane.CreatePaneWnd(QRect(0, 0, 1000, 500), &host);
        host.setWindowTitle(QString::fromStdString(chrom->m_name));
        host.show();
        QTest::qWait(500);
        ok = Save(&host, out + "/chromatogram.png") && ok;
    }

    for (IC_Task* task : seq->GetTasks())
        if (task->State == TASK_RUNNING)
            instrument->StopRun(task, TASK_STOP);
    instrument->DisConnectDevice();
    sim.Stop();
    std::fflush(stdout);
    // The frame would ask about its running instrument on close: the
    // pictures are written, the process ends here.
    std::_Exit(ok ? 0
                  : Fail(ran ? "a picture was not written"
                             : "the first run gave no chromatogram with peaks (task state " +
                                   std::to_string(first->State) + ")"));
}
