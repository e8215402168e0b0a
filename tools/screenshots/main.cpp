// orvel-screenshots SCENARIO OUT_DIR: pictures of the real windows over the
// demo set-up (demo-seed made it), on the database of "db.ini" in the
// application folder ($ORVEL_APP_DIR, a private one: it gets a user and the
// simulator's ports). Writes OUT_DIR/login.png (the full-screen login),
// OUT_DIR/run-time.png (the demo instrument's run-time window during the
// second injection), OUT_DIR/main-frame.png (the sequence window once the
// first standard has run on the simulator), OUT_DIR/processing.png (that
// run's chromatogram in the processing window), OUT_DIR/chromatogram.png
// (its chart alone), OUT_DIR/calibration.png (a calibration built and
// calculated in the calibration window from both standards once the
// sequence has run) and OUT_DIR/print.png (the sample's report in the
// print window). The windows a new user meets are pictured again at the two
// screen sizes 1600x1000 and 1280x800, each as OUT_DIR/<window>-<size>.png:
// first-start (the frame as it first opens, its instrument list),
// sequence (the task table while the first sample runs),
// processing-calibration (the processing window's calibration tab),
// calibration-empty (the seeded calibration, never calculated, whose curve
// is empty), audit-trail and fault-log (both windows asked for a period).
// Exit status 0 when all were written.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QLineEdit>
#include <QDockWidget>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/ZrExceptionViewDlg.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Tab/ZrTabControl.h"
#include "ZrUI/Tool/ZrQtTranslations.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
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

// Runs the script on the next shown dialog of the type, then presses its
// OK button.
template <class D, class Script>
void OnNextDialog(Script script)
{
    QTimer::singleShot(0, [script] {
        D* dlg = nullptr;
        for (int i = 0; i < 2000 && dlg == nullptr; ++i) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible())
                    dlg = d;
            if (dlg == nullptr)
                QTest::qWait(5);
        }
        if (dlg == nullptr)
            return;
        script(*dlg);
        if (auto* ok = dlg->template findChild<QPushButton*>("1"))
            QTest::mouseClick(ok, Qt::LeftButton);
        if (dlg->isVisible())
            static_cast<QDialog*>(dlg)->reject();
    });
}

// Ticks the rows of the chromatograms in the report's sequence rows (or in
// its top rows) with the level of their place in the list, or ticks them.
template <class Record, class Apply>
void ForChromRows(CEditReport& grid, Apply apply)
{
    grid.expandAll();
    for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
        CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            if (auto* rec = dynamic_cast<Record*>(rows->GetAt(i)))
                apply(rec);
    }
}

// A new calibration through the calibration window: the two standards
// chosen, every peak a compound, each compound's two levels taken from the
// standards with the scenario's amounts, then calculated under a name.
CZrChromCalculateDoc* BuildCalibration(CMainFrame* frame, const std::vector<IC_Chromatogram*>& standards,
                                       const demoseed::Scenario& scenario)
{
    auto listed = [&standards](IC_Chromatogram* c) {
        return std::find(standards.begin(), standards.end(), c) - standards.begin();
    };
    OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& dlg) {
        CEditReport& grid = dlg.GetPane().m_report;
        ForChromRows<ZrAllChromRecord2>(grid, [&](ZrAllChromRecord2* rec) {
            if (listed(rec->m_pChrom) < static_cast<long>(standards.size()))
                grid.ToggleCheck(grid.GetRows()->Find(rec), grid.GetColumns()->Find(0), true);
        });
    });
    frame->OnCommand(1706);
    CZrChromCalculateDoc* doc = frame->GetActiveCalibrateDoc();
    if (doc == nullptr || doc->GetEditor() == nullptr)
        return nullptr;
    ZrCalibrateTabController* tabs = doc->GetEditor()->GetTabController();
    CEditReport& peaks = tabs->GetPeakPane().m_report;
    for (int i = 0; i < peaks.GetRecords()->GetCount(); ++i)
        peaks.ToggleCheck(peaks.GetRows()->Find(peaks.GetRecords()->GetAt(i)), peaks.GetColumns()->Find(0), true);
    CEditReport& table = tabs->GetCompoundPane().m_report;
    for (int i = 0; i < table.GetRecords()->GetCount() && i < static_cast<int>(scenario.compounds.size()); ++i)
        table.CommitEdit(table.GetRows()->Find(table.GetRecords()->GetAt(i)), table.GetColumns()->Find(1),
                         QString::fromStdString(scenario.compounds[i].name));
    for (QuanParameterSub_Dlg* page : tabs->GetPages()) {
        if (auto* levels = page->findChild<QComboBox*>("1044"))
            levels->setCurrentIndex(static_cast<int>(standards.size()) - 1);
        OnNextDialog<IC_CalibrateChooseChromDlg>([&](IC_CalibrateChooseChromDlg& dlg) {
            CEditReport& grid = dlg.GetPane().m_report;
            ForChromRows<ZrCalibrateChromRecord>(grid, [&](ZrCalibrateChromRecord* rec) {
                const long at = listed(rec->m_pChrom);
                if (at < static_cast<long>(standards.size()))
                    grid.CommitEdit(grid.GetRows()->Find(rec), grid.GetColumns()->Find(4),
                                    QStringLiteral("等级%1").arg(at + 1));
            });
        });
        page->GetLevelPane().GetToolBar().FindButton(ZrCalcChromSubController::ID_CHOOSE)->Execute();
    }
    QString amounts;
    for (const demoseed::Compound& c : scenario.compounds) {
        QStringList row;
        for (double v : c.levels)
            row << QString::number(v);
        amounts += row.join('\t') + '\n';
    }
    if (!tabs->GetPages().empty()) {
        OnNextDialog<IC_CalibrateEditConcDlg>([amounts](IC_CalibrateEditConcDlg& dlg) {
            dlg.GetController()->Paste(amounts);
        });
        tabs->GetPages()[0]->GetLevelPane().GetToolBar().FindButton(ZrCalcChromSubController::ID_CONC)->Execute();
    }
    OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& dlg) { dlg.GetEdit()->setText(QStringLiteral("Demo curve")); });
    frame->OnCommand(1709);
    return doc->GetCalibrate() && doc->GetCalibrate()->BCalculate ? doc : nullptr;
}

// The screen sizes the windows are pictured at.
const QSize kSizes[] = {QSize(1600, 1000), QSize(1280, 800)};

QString SizeName(const QString& out, const char* name, QSize size)
{
    return QStringLiteral("%1/%2-%3x%4.png").arg(out, QString::fromLatin1(name)).arg(size.width()).arg(size.height());
}

// The frame at each size, after arrange has laid out the window to show.
template <class Arrange>
bool ShootFrameSizes(CMainFrame* frame, const QString& out, const char* name, Arrange arrange)
{
    bool ok = true;
    for (QSize size : kSizes) {
        frame->resize(size);
        QTest::qWait(300);
        arrange();
        QTest::qWait(700);
        ok = Save(frame, SizeName(out, name, size)) && ok;
    }
    return ok;
}

// A dialog over the frame at each size: asked for a period first.
template <class Dialog>
bool ShootDialogSizes(CMainFrame* frame, Dialog& dlg, const QString& out, const char* name)
{
    bool ok = true;
    if (auto* check = dlg.template findChild<QCheckBox*>(QStringLiteral("1044")); check && !check->isChecked())
        check->click();
    if (auto* period = dlg.template findChild<QRadioButton*>(QStringLiteral("1130")))
        period->click();
    if (auto* start = dlg.template findChild<QDateEdit*>(QStringLiteral("1131")))
        start->setDate(QDate::currentDate().addDays(-13));
    if (auto* end = dlg.template findChild<QDateEdit*>(QStringLiteral("1132")))
        end->setDate(QDate::currentDate());
    if (auto* query = dlg.template findChild<QPushButton*>(QStringLiteral("1028")))
        query->click();
    for (QSize size : kSizes) {
        frame->resize(size);
        QTest::qWait(500);
        ok = Save(&dlg, SizeName(out, name, size)) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvel-screenshots SCENARIO OUT_DIR\n");
        return 2;
    }
    ZrInstallQtTranslations();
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
    frame->show();
    bool ok = ShootFrameSizes(frame, out, "first-start", [] {});
    frame->resize(1400, 900);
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
    // The run tab, the instrument list opened out and the sequence window.
    frame->SelectRibbonTab(ID_TAB_RUN);
    if (QDockWidget* pane = frame->GetPane(ID_PANE_INSTRUMENT))
        if (auto* tree = pane->findChild<QTreeWidget*>())
            tree->expandAll();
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
    ok = ran && Save(frame, out + "/run-time.png") && ok;
    {
        ZrExceptionViewDlg faults(instrument, frame);
        faults.show();
        ok = ShootDialogSizes(frame, faults, out, "fault-log") && ok;
    }
    frame->SelectRibbonTab(ID_TAB_RUN);
    frame->GetDocs()->ShowSeq(seq);
    ok = ShootFrameSizes(frame, out, "sequence", [] {}) && ok;
    frame->resize(1400, 900);
    QTest::qWait(1500);  // the frame's one-second timer shows the run state
    ok = ran && Save(frame, out + "/main-frame.png") && ok;
    if (chrom != nullptr) {
        frame->SelectRibbonTab(ID_TAB_PROCESS);
        ok = frame->GetDocs()->ShowChromProcess(chrom) != nullptr && ok;
        QTest::qWait(1000);
        ok = Save(frame, out + "/processing.png") && ok;
        if (CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame()) {
            ZrTabControl* tabs = window->GetTabView()->GetTabs()->GetTabCtrl();
            ok = ShootFrameSizes(frame, out, "processing-calibration",
                                 [tabs] { tabs->SetCurSel(ZrProcessTabController::kCalibrate); }) && ok;
            tabs->SetCurSel(0);
        }
        frame->resize(1400, 900);
    }
    {
        ZrAuditTrailViewDlg trail;
        trail.CreateWnd(frame);
        ok = ShootDialogSizes(frame, trail, out, "audit-trail") && ok;
        trail.close();
    }
    frame->resize(1400, 900);

    // Both standards and the sample finished: the calibration built from
    // the standards, the sample's report.
    const auto finished = [&](IC_Task* task) -> IC_Chromatogram* {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        for (IC_Chromatogram* c : chroms)
            if (c->GetTaskGuid() == task->m_guid && c->IsFinished() && !c->GetPeaks().empty())
                return c;
        return nullptr;
    };
    std::vector<IC_Chromatogram*> done(seq->GetTasks().size(), nullptr);
    const bool all = PumpFor(180, [&] {
        for (size_t i = 0; i < done.size(); ++i)
            done[i] = finished(seq->GetTasks()[i]);
        return std::find(done.begin(), done.end(), nullptr) == done.end();
    });
    if (!all || done.size() < 3)
        return Fail("the demo sequence did not finish");
    QTest::qWait(1000);
    frame->SelectRibbonTab(ID_TAB_CALIBRATE);
    std::vector<IC_CalibrateData*> calibrations;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(calibrations);
    for (IC_CalibrateData* cal : calibrations)
        if (cal->m_name == demoseed::kCalibrationName && frame->GetDocs()->ShowCalibrate(cal) != nullptr)
            ok = ShootFrameSizes(frame, out, "calibration-empty", [] {}) && ok;
    frame->resize(1400, 900);
    // A message box the path did not expect is told and closed.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QStringList texts;
            for (QLabel* l : modal->findChildren<QLabel*>())
                texts << l->text();
            std::fprintf(stderr, "orvel-screenshots: closing %s: %s\n", modal->metaObject()->className(),
                         qPrintable(texts.join(" | ")));
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    });
    watchdog.start(5000);
    demoseed::Scenario scenario;
    std::string error;
    if (!demoseed::ReadScenario(argv[1], scenario, error))
        return Fail(error);
    const bool calculated = BuildCalibration(frame, {done[0], done[1]}, scenario) != nullptr;
    if (!calculated)
        Fail("the calibration was not calculated");
    QTest::qWait(500);
    ok = calculated && Save(frame, out + "/calibration.png") && ok;
    ok = frame->PrintChrom(done[2]) != nullptr && ok;
    QTest::qWait(1000);
    ok = Save(frame, out + "/print.png") && ok;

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
