// A day in the lab on the real main frame, the simulator's demo scenario
// and the test's own database: the analyst logs in, opens the demo
// instrument, runs three standards and two samples from the sequence
// window while the live chart draws, marks a peak by hand on a sample and
// saves it with a reason, builds the calibration from the standards and
// quantifies the samples, prints the sample's report and exports the
// sequence summary, archives the sequence, finds every step in the audit
// trail and logs out; the archive viewer then shows the sequence as the
// workstation had it.
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveImport.h"
#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/Calibration/ui/ZrPeakSelController.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentOpenDlg.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromPane_Archive.h"
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/tests/support/ArchiveDatabase.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/tests/support/DialogScript.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tab/ZrTabControl.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"
#include "testing/sim/SimFixture.h"
#include "testing/kit/Folders.h"
#include "tools/demoseed/ZrDemoSeed.h"

namespace fs = std::filesystem;

namespace {

// The simulator and the process clock run this much faster than real time.
constexpr int kSpeed = 240;

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void ClickAt(QWidget* w, QPoint at)
{
    Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

template <class Pred>
bool PumpFor(int seconds, Pred pred)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < seconds * 1000)
        QTest::qWait(10);
    return pred();
}

// What a chromatogram shows: its number of points and its peaks
// (retention time, area, height).
struct Shown {
    size_t points = 0;
    std::vector<std::vector<double>> peaks;
};

Shown ShownOf(IC_Chromatogram* chrom)
{
    Shown out;
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    out.points = points.size();
    for (ZrPeak* p : chrom->GetPeaks())
        out.peaks.push_back({p->get_retentiontime(), p->get_area(), p->get_height()});
    return out;
}

// A table of a pdftotext -layout text: its header, the first line after
// the title line with a cell that starts with caption, and the lines below
// with as many cells, up to the first line that has not.
struct LayoutTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The cell of the row whose first cell is key, in the column whose
    // header starts with caption; "" when either is missing.
    std::string Cell(const std::string& key, const std::string& caption) const
    {
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c].rfind(caption, 0) == 0)
                for (const std::vector<std::string>& row : rows)
                    if (row.front() == key)
                        return row[c];
        return {};
    }
};

LayoutTable TableUnder(const std::string& text, const std::string& title, const std::string& caption)
{
    LayoutTable table;
    const std::vector<std::string> lines = reportkit::LinesWith(text, "");
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return reportkit::Cells(l) == std::vector<std::string>{title};
    });
    for (; line != lines.end() && table.header.empty(); ++line)
        for (const std::string& cell : reportkit::Cells(*line))
            if (cell.rfind(caption, 0) == 0)
                table.header = reportkit::Cells(*line);
    for (; line != lines.end() && reportkit::Cells(*line).size() == table.header.size(); ++line)
        table.rows.push_back(reportkit::Cells(*line));
    return table;
}

// The cells of a summary column by the chromatogram name of their row, read
// from the PDF's words (pdftotext -bbox): the column captioned caption under
// the compound's group cells, its words from below the row above (the
// caption for the first row) down to the line of the row's name, joined.
// The cells are bottom-aligned, so a value wrapped in its narrow column
// ends on that line.
std::map<std::string, std::string> SummaryColumn(const std::vector<reportkit::Word>& words,
                                                 const std::string& caption, const std::string& compound,
                                                 const std::vector<std::string>& names)
{
    std::map<std::string, std::string> out;
    auto center = [](const reportkit::Word& w) { return (w.xMin + w.xMax) / 2; };
    const auto head = std::find_if(words.begin(), words.end(),
                                   [&](const reportkit::Word& w) { return w.text.rfind(caption, 0) == 0; });
    if (head == words.end())
        return out;
    // The compound's group cells stand one in each of its columns.
    std::vector<double> groups;
    for (const reportkit::Word& w : words)
        if (w.page == head->page && w.text == compound && w.yMax < head->yMin)
            groups.push_back(center(w));
    std::sort(groups.begin(), groups.end());
    double pitch = 0;
    for (size_t i = 1; i < groups.size(); ++i)
        pitch = i == 1 ? groups[i] - groups[i - 1] : std::min(pitch, groups[i] - groups[i - 1]);
    if (pitch <= 0)
        return out;
    auto inColumn = [&](const reportkit::Word& w) {
        return w.page == head->page && std::fabs(center(w) - center(*head)) < pitch / 2;
    };
    std::vector<const reportkit::Word*> rows;
    for (const reportkit::Word& w : words)
        if (w.page == head->page && w.yMin > head->yMax &&
            std::find(names.begin(), names.end(), w.text) != names.end())
            rows.push_back(&w);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->yMax < b->yMax; });
    // Further blocks of columns below repeat the names: the caption's block
    // holds each name's first line.
    std::set<std::string> seen;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](auto* w) { return !seen.insert(w->text).second; }),
               rows.end());
    double above = head->yMax;
    for (const reportkit::Word& w : words)
        if (inColumn(w) && w.text.rfind('[', 0) == 0 && !rows.empty() && w.yMax < rows.front()->yMin)
            above = std::max(above, w.yMax);
    for (const reportkit::Word* row : rows) {
        std::string cell;
        for (const reportkit::Word& w : words)
            if (inColumn(w) && w.yMax > above + 0.5 && w.yMax <= row->yMax + 0.5)
                cell += w.text;
        out[row->text] = cell;
        above = row->yMax;
    }
    return out;
}

class DayInTheLab : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("TZ", "UTC", 1);
        tzset();
        archive = db.Name() + "_arc";
        ASSERT_TRUE(MakeArchiveDatabase(db, archive)) << db.LastError();
        IC_SeqArchival::GetInstance().SetScriptDir(testkit::BinDir());
        files = fs::path(db.AppDir()) / "files";
        fs::create_directories(files);
    }
    void TearDown() override
    {
        if (instrument && seq && !viewer)
            for (IC_Task* task : seq->GetTasks())
                if (task->State == TASK_RUNNING || task->State == TASK_PAUSE)
                    instrument->StopRun(task, TASK_STOP);
        if (instrument && !viewer)
            instrument->DisConnectDevice();
        {
            MessageBoxRecorder ok(IDOK);
            viewer.reset();
            lab.reset();
            frame = nullptr;
        }
        ZrSetPopupMenuHook({});
        ZrPrintPdfChooser::SaveFile() = nullptr;
        ZrArchiveImport::SetChooser({});
        IC_ChromatogramMgr::bArchive = false;
        ZrUserRight::SetArchived(false);
        IC_SeqArchival::GetInstance().SetScriptDir("");
        IC_SeqMgr_Archival::GetInstance().Reload();
        IC_ChromatogramMgr::GetInstance()->Reload();
        LabFrameTest::TearDown();
        db.Exec("drop database if exists `" + archive + "`");
        sim.Stop();
        ZrTick::SetScale(1);
        WriteUsage();
    }

    // For the day's benchmark: the CPU seconds of this process and of the
    // programs it started and waited for, into the file it names.
    static void WriteUsage()
    {
        const char* path = std::getenv("ORVEL_DAY_USAGE");
        if (path == nullptr || HasFailure())
            return;
        auto seconds = [](int who) {
            rusage u{};
            getrusage(who, &u);
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        std::ofstream(path) << seconds(RUSAGE_SELF) << ' ' << seconds(RUSAGE_CHILDREN) << '\n';
    }

    // The demo scenario with a third standard and a second sample, written
    // beside the test's database.
    std::string DayScenario()
    {
        QFile demo(QString::fromStdString(TestDatabase::SourceDir() + "/tools/zrsim/scenarios/demo.json"));
        EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
        QJsonObject samples = root["samples"].toObject();
        samples["std3"] = QJsonObject{{"F-", 4.0}, {"Cl-", 8.0}, {"NO3-", 8.0}, {"SO4--", 12.0}};
        samples["sample2"] = QJsonObject{{"F-", 2.6}, {"Cl-", 6.2}, {"NO3-", 3.3}, {"SO4--", 9.1}};
        root["samples"] = samples;
        QJsonArray modules = root["modules"].toArray();
        for (int i = 0; i < modules.size(); ++i) {
            QJsonObject m = modules[i].toObject();
            if (m["id"].toString() == "as") {
                m["vials"] = QJsonObject{{"1", "std1"}, {"2", "std2"}, {"3", "std3"}, {"4", "sample"},
                                         {"5", "sample2"}, {"9", QJsonObject{{"empty", true}}}};
                modules[i] = m;
            }
        }
        root["modules"] = modules;
        const std::string path = db.AppDir() + "/day.json";
        std::ofstream(path) << QJsonDocument(root).toJson().toStdString();
        expected.clear();
        for (const QString& name : {QStringLiteral("sample"), QStringLiteral("sample2")}) {
            const QJsonObject amounts = samples[name].toObject();
            for (auto it = amounts.begin(); it != amounts.end(); ++it)
                expected[name.toStdString()][it.key().toStdString()] = it.value().toDouble();
        }
        return path;
    }

    // The seed program as scripts/run calls it before the workstation starts.
    void Seed(const std::string& scenario)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEL_APP_DIR", QString::fromStdString(db.AppDir()));
        program.setProcessEnvironment(env);
        program.start(QString::fromStdString(testkit::BinDir() + "/demo-seed"), {QString::fromStdString(scenario)});
        ASSERT_TRUE(program.waitForFinished(60000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    // The simulator's modules on the demo ports, the process clock scaled.
    void StartSimulator(const std::string& scenario)
    {
        ASSERT_TRUE(sim.Start(scenario, {"--speed", std::to_string(kSpeed)})) << sim.Error();
        ASSERT_TRUE(ZrTick::SetScale(kSpeed));
        std::map<int, std::string> ports;
        for (const demoseed::Module& m : demoseed::DemoModules())
            for (const ZrSimModule& s : sim.Modules())
                if (s.model == m.model)
                    ports[m.com] = s.pty;
        ASSERT_EQ(ports.size(), 3u);
        SimFixture::WritePortMap(db.AppDir(), ports);
    }

    // The login dialog answered by the user, typing. The fixture made the
    // project manager before anyone logged in, when it lists nothing; a new
    // program makes it after the login, which this reload stands for.
    static void AnswerLogin(const char* login, const char* password)
    {
        OnModal<ZrUserFullScreenLoginDlg>([login, password](ZrUserFullScreenLoginDlg* dlg) {
            ZrUserLoginDlg* pane = dlg->GetLoginPane();
            Type(pane, 1002, login);
            Type(pane, 1003, password);
            Click(pane, 1020);
            if (ZrUserInfoMgr::GetInstance()->IsLoggedIn())
                ZrProjectMgr::GetInstance().Reload();
        });
    }

    // Runs an enabled command from its control.
    void Press(int id)
    {
        frame->UpdateCommandUI();
        ASSERT_TRUE(frame->GetAction(id)->isEnabled()) << id;
        frame->GetAction(id)->trigger();
        QApplication::processEvents();
    }

    IC_Chromatogram* ChromOf(const std::string& name)
    {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        for (IC_Chromatogram* c : chroms)
            if (c->m_name == name)
                return c;
        return nullptr;
    }

    // The user's double click on the chromatogram's row of the list.
    void OpenForProcessing(IC_Chromatogram* chrom)
    {
        ZrChromPane* pane = frame->GetChromPane();
        pane->QueryAll();
        pane->OpenChrom(chrom);
        pane->GetController()->OnLButtonDblClk(0, QPoint());
        QApplication::processEvents();
    }
    CZrSplitChildFrame_Process* ProcessWindow() { return frame->GetActiveProcessFrame(); }

    QPoint AtTime(double minutes)
    {
        ZrChartControl* control = ProcessWindow()->GetChartView()->GetPane().GetChart();
        control->SafeReplot();
        ZrChartAxis* x = control->GetContent()->GetDiagram()->GetAxisX(0);
        const QRect r = control->GetPaneView()->rect();
        return QPoint(static_cast<int>(std::lround(x->ValueToPixel(minutes))), r.top() + r.height() / 2);
    }

    // The concentration of each compound of the scenario in the chromatogram,
    // by the peak nearest its retention time.
    std::map<std::string, double> Concentrations(IC_Chromatogram* chrom)
    {
        std::map<std::string, double> out;
        for (const demoseed::Compound& compound : scenario.compounds) {
            double c = 0;
            if (ZrPeak* p = PeakOf(chrom, compound); p != nullptr && chrom->GetConcent(p, c))
                out[compound.name] = c;
        }
        return out;
    }
    static ZrPeak* PeakOf(IC_Chromatogram* chrom, const demoseed::Compound& compound)
    {
        for (ZrPeak* p : chrom->GetPeaks())
            if (std::fabs(p->RetainTime - compound.rt) < 0.05)
                return p;
        return nullptr;
    }

    // A value as the result tables show the column of key.
    static std::string AsShown(const wchar_t* key, double value)
    {
        ZrResultColumnInfo* columns = ZrResultColumnInfo::GetInstance();
        for (int i = 0; i < ZrResultColumnInfo::kColumns; ++i)
            if (ZrResultColumnInfo::GetColumnKey(i) == key)
                return columns->FormatValue(value, i);
        return {};
    }
    static std::string Caption(const wchar_t* key)
    {
        return QString::fromStdWString(ZrPrintTempalteSingle::GetColumnCaption(key)).toStdString();
    }

    // The operation records but the sub-devices' as "object|content|reason".
    static std::string Step(const std::string& object, const std::string& content, const std::string& reason = "")
    {
        return object + "|" + content + "|" + reason;
    }
    std::vector<std::string> AuditTrail()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select coalesce(ClassName, ''), coalesce(Content, ''), coalesce(Reason, '')"
                                       " from tb_useroperate where OperateModule <> 3 order by ID"))
            out.push_back(Step(row[0], row[1], row[2]));
        return out;
    }

    ZrSimProcess sim;
    demoseed::Scenario scenario;
    std::map<std::string, std::map<std::string, double>> expected;  // sample, compound: amount
    std::string archive;
    fs::path files;
    std::unique_ptr<COrvelLabApp> lab;
    std::unique_ptr<COrvelArchiveApp> viewer;
    ZrInstrument* instrument = nullptr;  // the manager's
    IC_Seq* seq = nullptr;               // the project's
};

TEST_F(DayInTheLab, RunCalibrateReportArchiveAndLogOut)
{
    const std::string scenarioPath = DayScenario();
    std::string error;
    ASSERT_TRUE(demoseed::ReadScenario(scenarioPath, scenario, error)) << error;
    ASSERT_EQ(scenario.vials.size(), 5u);
    Seed(scenarioPath);
    StartSimulator(scenarioPath);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(StoreUser("analyst", "Day-Pw-42", ROLE_ADMIN, "Ana Lyst"), 0);

    // Log in: the program's own start with its login.
    AnswerLogin("analyst", "Day-Pw-42");
    lab = std::make_unique<COrvelLabApp>();
    ASSERT_TRUE(lab->InitInstance());
    frame = lab->GetMainWnd();
    ASSERT_NE(frame, nullptr);
    instrument = ZrInstrumentMgr::GetInstance()->GetInstruments().empty()
                     ? nullptr
                     : ZrInstrumentMgr::GetInstance()->GetInstruments().front();
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->m_name, demoseed::kInstrumentName);
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    ASSERT_NE(project, nullptr);
    for (IC_Seq* s : project->Seqs())
        if (s->m_name == demoseed::kSeqName)
            seq = s;
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->GetTasks().size(), 5u);

    // Open the instrument and connect: its run-time window comes.
    EXPECT_EQ(Trigger(1655, [](QDialog* dlg) {
                  static_cast<ZrInstrumentOpenDlg*>(dlg)->GetController()->CheckRow(0, true);
                  dlg->accept();
              }),
              "ZrInstrumentOpenDlg");
    ASSERT_TRUE(PumpFor(30, [&] { return instrument->IsConnected(); }));
    std::vector<std::string> devices;
    for (ZrDevice* device : instrument->GetDevices())
        devices.push_back(device->m_name);
    CZrInstrumentDoc* instrumentDoc = frame->GetDocs()->FindInstrumentDoc(instrument);
    ASSERT_NE(instrumentDoc, nullptr);
    auto* runtime = qobject_cast<CZrInstrumentRunTimeViewNew*>(instrumentDoc->GetFirstView());
    ASSERT_NE(runtime, nullptr);

    // Run the sequence from its window; the live chart draws the points
    // as they arrive.
    OpenFromTree(demoseed::kSeqName);
    ASSERT_NE(frame->GetDocs()->FindSeqTaskView(seq), nullptr);
    std::vector<std::string> tasks;
    for (IC_Task* task : seq->GetTasks())
        tasks.push_back(task->m_name);
    Press(1623);
    IC_Task* first = seq->GetTasks()[0];
    ASSERT_TRUE(PumpFor(60, [&] { return first->State == TASK_RUNNING; })) << first->State;
    ZrChartSeries* live = nullptr;
    int drawn = 0;
    ASSERT_TRUE(PumpFor(60, [&] {
        live = runtime->GetCollectController()->GetSeries(0);
        const int now = live ? live->GetPointCount() : 0;
        if (now > drawn && drawn > 0)
            return true;
        drawn = std::max(drawn, now);
        return false;
    })) << "points drawn " << drawn;
    auto over = [&] {
        for (IC_Task* task : seq->GetTasks())
            if (task->State != TASK_FINISH && task->State != TASK_EXCEPTION && task->State != TASK_STOP)
                return false;
        return !instrument->IsRunning();
    };
    ASSERT_TRUE(PumpFor(150, over));
    for (IC_Task* task : seq->GetTasks())
        EXPECT_EQ(task->State, TASK_FINISH) << task->m_name;
    for (const demoseed::Vial& vial : scenario.vials) {
        IC_Chromatogram* c = ChromOf(vial.sample);
        ASSERT_NE(c, nullptr) << vial.sample;
        EXPECT_TRUE(PumpFor(10, [&] { return c->IsFinished(); })) << vial.sample;
        EXPECT_GE(c->GetPeaks().size(), scenario.compounds.size()) << vial.sample;
    }

    // A sample in the processing window: a peak added by hand, saved with
    // a reason.
    IC_Chromatogram* sample = ChromOf("sample");
    OpenForProcessing(sample);
    ASSERT_NE(ProcessWindow(), nullptr);
    EXPECT_EQ(ProcessWindow()->GetChartView()->GetProcessDoc()->GetChrom(), sample);
    const size_t peaksBefore = sample->GetPeaks().size();
    Press(1693);
    ZrChartControl* chart = ProcessWindow()->GetChartView()->GetPane().GetChart();
    ClickAt(chart, AtTime(1.0));
    ClickAt(chart, AtTime(1.6));
    QApplication::processEvents();
    EXPECT_EQ(sample->GetPeaks().size(), peaksBefore + 1);
    EXPECT_TRUE(ProcessWindow()->GetChartView()->GetProcessDoc()->IsModified());
    const std::string reason = "a small peak before fluoride";
    {
        ReasonAnswer reasons(QString::fromStdString(reason));
        Press(ID_PROCESS_SAVE);
        EXPECT_EQ(reasons.asked, 1);
    }
    EXPECT_FALSE(ProcessWindow()->GetChartView()->GetProcessDoc()->IsModified());
    // The peak added between the two clicks, as its record names it.
    std::vector<ZrIntegralOp*> manual;
    sample->GetIntegral()->GetChromOpsManual(manual);
    ASSERT_EQ(manual.size(), 1u);
    ASSERT_EQ(manual.front()->GetType(), ChromOp_AddPositive);
    const double from = manual.front()->GetPointA().x, to = manual.front()->GetPointB().x;
    EXPECT_NEAR(from, 1.0, 0.02);
    EXPECT_NEAR(to, 1.6, 0.02);
    char times[64];
    std::snprintf(times, sizeof times, "（时间A:%.6f,时间B:%.6f）", from, to);
    const std::string addedPeak = "sample：添加正峰" + std::string(times);

    // The calibration from the standards: the three chosen in the new
    // calibration's chooser, their peaks taken as the scenario's compounds,
    // each standard at its level with its amounts, calculated and named.
    std::vector<IC_Chromatogram*> standards;
    for (const demoseed::Vial& vial : scenario.vials)
        if (vial.standard)
            standards.push_back(ChromOf(vial.sample));
    ASSERT_EQ(standards.size(), 3u);
    OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& dlg) {
        CEditReport& grid = dlg.GetPane().m_report;
        for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
            CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
            for (int i = 0; i < rows->GetCount(); ++i) {
                auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(i));
                if (rec && std::find(standards.begin(), standards.end(), rec->m_pChrom) != standards.end())
                    grid.ToggleCheck(grid.GetRows()->Find(rec), grid.GetColumns()->Find(0), true);
            }
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    Press(1706);
    CZrChromCalculateDoc* calDoc = frame->GetActiveCalibrateDoc();
    ASSERT_NE(calDoc, nullptr);
    IC_CalibrateData* cal = calDoc->GetCalibrate();
    ASSERT_NE(cal, nullptr);
    ZrCalibrateTabController* tabs = calDoc->GetEditor()->GetTabController();
    CEditReport& peaks = tabs->GetPeakPane().m_report;
    for (int i = 0; i < peaks.GetRecords()->GetCount(); ++i) {
        auto* rec = dynamic_cast<CPeakSelRecord*>(peaks.GetRecords()->GetAt(i));
        ASSERT_NE(rec, nullptr);
        for (const demoseed::Compound& compound : scenario.compounds)
            if (std::fabs(rec->m_pPeak->RetainTime - compound.rt) < 0.05)
                peaks.ToggleCheck(peaks.GetRows()->Find(rec), peaks.GetColumns()->Find(0), true);
    }
    CEditReport& compounds = tabs->GetCompoundPane().m_report;
    ASSERT_EQ(compounds.GetRecords()->GetCount(), static_cast<int>(scenario.compounds.size()));
    for (size_t i = 0; i < scenario.compounds.size(); ++i)
        compounds.CommitEdit(compounds.GetRows()->Find(compounds.GetRecords()->GetAt(static_cast<int>(i))),
                             compounds.GetColumns()->Find(1), QString::fromStdString(scenario.compounds[i].name));
    ASSERT_EQ(tabs->GetPages().size(), scenario.compounds.size());
    for (QuanParameterSub_Dlg* page : tabs->GetPages()) {
        page->findChild<QComboBox*>("1044")->setCurrentIndex(static_cast<int>(standards.size()) - 1);
        OnNextDialog<IC_CalibrateChooseChromDlg>([&](IC_CalibrateChooseChromDlg& dlg) {
            CEditReport& grid = dlg.GetPane().m_report;
            for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
                CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
                for (int i = 0; i < rows->GetCount(); ++i) {
                    auto* rec = dynamic_cast<ZrCalibrateChromRecord*>(rows->GetAt(i));
                    const auto at = std::find(standards.begin(), standards.end(), rec ? rec->m_pChrom : nullptr);
                    if (at != standards.end())
                        grid.CommitEdit(grid.GetRows()->Find(rec), grid.GetColumns()->Find(4),
                                        QStringLiteral("等级%1").arg(at - standards.begin() + 1));
                }
            }
            QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        });
        page->GetLevelPane().GetToolBar().FindButton(ZrCalcChromSubController::ID_CHOOSE)->Execute();
    }
    // The amounts of every compound at its levels, pasted as from a sheet.
    QString amounts;
    for (const demoseed::Compound& compound : scenario.compounds) {
        QStringList row;
        for (double level : compound.levels)
            row << QString::number(level);
        amounts += row.join('\t') + '\n';
    }
    OnNextDialog<IC_CalibrateEditConcDlg>([&](IC_CalibrateEditConcDlg& dlg) {
        dlg.GetController()->Paste(amounts);
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    tabs->GetPages()[0]->GetLevelPane().GetToolBar().FindButton(ZrCalcChromSubController::ID_CONC)->Execute();
    OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& dlg) {
        dlg.GetEdit()->setText(QStringLiteral("Day anions"));
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    boxes.texts.clear();
    Press(1709);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    EXPECT_TRUE(cal->BCalculate);
    EXPECT_FALSE(calDoc->IsModified());
    ASSERT_EQ(cal->GetCompunds().size(), scenario.compounds.size());
    for (ZrCompoundInfo* c : cal->GetCompunds()) {
        EXPECT_GT(c->k, 0.0) << c->m_name;
        EXPECT_GT(c->r, 0.999) << c->m_name;
    }

    // Each sample quantified from its processing window's calibration page.
    for (const char* name : {"sample", "sample2"}) {
        SCOPED_TRACE(name);
        IC_Chromatogram* c = ChromOf(name);
        OpenForProcessing(c);
        ASSERT_NE(ProcessWindow(), nullptr);
        // The calibration page, chosen by its tab.
        QTabBar* pages = ProcessWindow()->GetTabView()->GetTabs()->GetTabCtrl()->GetTabBar();
        int page = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QStringLiteral("校准方法"))
                page = i;
        ASSERT_GE(page, 0);
        QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, pages->tabRect(page).center());
        QApplication::processEvents();
        QPushButton* calc = nullptr;
        for (QPushButton* b : ProcessWindow()->GetTabView()->findChildren<QPushButton*>("1001"))
            if (b->text() == QStringLiteral("计算") && b->parentWidget()->findChild<QComboBox*>("1033"))
                calc = b;
        ASSERT_NE(calc, nullptr);
        EXPECT_TRUE(calc->isVisible());
        // The new calibration chosen in the page's list, then calculated.
        QComboBox* methods = calc->parentWidget()->findChild<QComboBox*>("1033");
        const int chosen = methods->findText(QStringLiteral("Day anions"));
        ASSERT_GE(chosen, 0);
        methods->setCurrentIndex(chosen);
        emit methods->activated(chosen);
        calc->click();
        QApplication::processEvents();
        const std::map<std::string, double> found = Concentrations(c);
        for (const auto& [compound, amount] : expected[name]) {
            ASSERT_EQ(found.count(compound), 1u) << compound;
            EXPECT_NEAR(found.at(compound), amount, 0.02 * amount) << compound;
        }
    }

    // The sample's report printed to PDF: its name, peaks and amounts.
    OpenForProcessing(sample);
    Press(1702);
    ASSERT_NE(frame->GetActivePrintView(), nullptr);
    const std::string report = (files / "sample.pdf").string();
    ZrPrintPdfChooser::SaveFile() = [&](const QString&) { return QString::fromStdString(report); };
    boxes.texts.clear();
    Press(1738);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"导出pdf成功"}));
    const std::string reportText = reportkit::PdfText(report);
    EXPECT_NE(reportText.find("sample"), std::string::npos) << reportText;
    // Each compound's row of the result table: its name, its retention
    // time and its amount in their columns, as the sample's peaks have them.
    const LayoutTable results = TableUnder(reportText, "结果表", Caption(L"name"));
    ASSERT_FALSE(results.rows.empty()) << reportText;
    const std::map<std::string, double> sampleAmounts = Concentrations(sample);
    for (const demoseed::Compound& compound : scenario.compounds) {
        SCOPED_TRACE(compound.name);
        ZrPeak* peak = PeakOf(sample, compound);
        ASSERT_NE(peak, nullptr);
        ASSERT_EQ(sampleAmounts.count(compound.name), 1u);
        EXPECT_EQ(results.Cell(compound.name, Caption(L"retentiontime")),
                  AsShown(L"retentiontime", peak->get_retentiontime()))
            << reportText;
        const std::string amount = results.Cell(compound.name, Caption(L"cententul"));
        EXPECT_EQ(amount, AsShown(L"cententul", sampleAmounts.at(compound.name))) << reportText;
        const double scenarioAmount = expected["sample"][compound.name];
        EXPECT_NEAR(std::atof(amount.c_str()), scenarioAmount, 0.02 * scenarioAmount) << reportText;
    }

    // The sequence summary exported from the processing window.
    OpenForProcessing(sample);
    const std::string summary = (files / "summary.pdf").string();
    const std::string summaryCompound = scenario.compounds.front().name;
    boxes.texts.clear();
    EXPECT_EQ(Trigger(1703,
                      [&](QDialog* dlg) {
                          auto* exportDlg = dynamic_cast<ZrChromSummaryExportDlg*>(dlg);
                          ASSERT_NE(exportDlg, nullptr);
                          exportDlg->m_choosePath = [&](const QString&) { return QString::fromStdString(summary); };
                          // One compound ticked, as the user clicks its box: its
                          // quantities beside each chromatogram's name.
                          CEditReport* grid = exportDlg->GetCompoundController()->GetEditReport();
                          for (int i = 0; i < grid->GetRecords()->GetCount(); ++i) {
                              auto* rec = dynamic_cast<CCompoundExportRecord*>(grid->GetRecords()->GetAt(i));
                              ASSERT_NE(rec, nullptr);
                              grid->ToggleCheck(grid->GetRows()->Find(rec), grid->GetColumns()->Find(0),
                                                rec->m_pCompound->m_name == summaryCompound);
                          }
                          QTest::mouseClick(dlg->findChild<QPushButton*>("1"), Qt::LeftButton);
                          if (dlg->isVisible())
                              dlg->reject();
                      }),
              "ZrChromSummaryExportDlg");
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"导出成功"}));
    const std::string summaryText = reportkit::PdfText(summary);
    EXPECT_EQ(reportkit::LinesWith(summaryText, "汇总表").size(), 1u) << summaryText;
    // Each run's row: its name and the compound's amount in its column, as
    // the run's peaks have it; the samples' as the scenario made them.
    std::vector<std::string> runs;
    for (const demoseed::Vial& vial : scenario.vials)
        runs.push_back(vial.sample);
    const std::map<std::string, std::string> summaryAmounts =
        SummaryColumn(reportkit::PdfWords(summary), Caption(L"cententul"), summaryCompound, runs);
    for (const std::string& run : runs) {
        SCOPED_TRACE(run);
        const std::map<std::string, double> amounts = Concentrations(ChromOf(run));
        ASSERT_EQ(summaryAmounts.count(run), 1u) << summaryText;
        const std::string& amount = summaryAmounts.at(run);
        if (amounts.count(summaryCompound) == 0) {
            // A standard that its run's calibration does not list among its
            // levels is not quantified: never a number.
            EXPECT_EQ(expected.count(run), 0u);
            EXPECT_EQ(amount, "NG") << summaryText;
            continue;
        }
        EXPECT_EQ(amount.rfind(AsShown(L"cententul", amounts.at(summaryCompound)), 0), 0u)
            << amount << "\n" << summaryText;
        if (expected.count(run) != 0) {
            const double scenarioAmount = expected[run][summaryCompound];
            EXPECT_NEAR(std::atof(amount.c_str()), scenarioAmount, 0.02 * scenarioAmount) << summaryText;
        }
    }

    // The sequence archived from the instrument tree's menu.
    const fs::path archived = files / "day.seq";
    {
        IC_TreeInstrumentController* tree = frame->GetTreeController();
        HTREEITEM item = tree->GetSeqItem(instrument, seq);
        ASSERT_NE(item, nullptr);
        auto* treeCtrl = frame->GetPane(ID_PANE_INSTRUMENT)->findChild<CXTPTreeCtrl*>("1011");
        treeCtrl->scrollToItem(item);
        QApplication::processEvents();
        QStringList offered;
        ZrSetPopupMenuHook([&](QMenu& menu, const QPoint&) {
            for (QAction* a : menu.actions()) {
                offered << a->text();
                if (a->text() == QStringLiteral("导出序列"))
                    return static_cast<int>(ZrMenu::IdOf(a));
            }
            return 0;
        });
        OnNextDialog<QFileDialog>([&](QFileDialog& dlg) {
            dlg.setDirectory(QString::fromStdString(files.string()));
            dlg.findChild<QLineEdit*>("fileNameEdit")->setText("day.seq");
            static_cast<QDialog&>(dlg).accept();
        });
        QTest::mousePress(treeCtrl->viewport(), Qt::RightButton, Qt::NoModifier, treeCtrl->visualItemRect(item).center());
        QTest::mouseRelease(treeCtrl->viewport(), Qt::RightButton, Qt::NoModifier, treeCtrl->visualItemRect(item).center());
        QApplication::processEvents();
        ZrSetPopupMenuHook({});
        EXPECT_TRUE(offered.contains(QStringLiteral("导出序列"))) << offered.join('|').toStdString();
    }
    ASSERT_TRUE(fs::exists(archived));
    // The runs as the working database holds them, read back anew.
    std::map<std::string, Shown> working;
    for (const demoseed::Vial& vial : scenario.vials) {
        std::unique_ptr<IC_Chromatogram> stored = chromkit::LoadStored(ChromOf(vial.sample)->m_guid);
        ASSERT_TRUE(stored && stored->InitData()) << vial.sample;
        working[vial.sample] = ShownOf(stored.get());
    }

    // Log out: the program closes as the user closes it.
    {
        MessageBoxRecorder ok(IDOK);
        EXPECT_TRUE(frame->close());
        EXPECT_FALSE(ok.texts.empty());
    }
    lab.reset();
    frame = nullptr;
    instrument = nullptr;

    // The audit trail holds every step of the day in order: the login, the
    // devices opened, each run's steps, the reintegration with its reason,
    // the calibration, each sample's quantification, the devices closed and
    // the logout. The printing, the summary and the sequence's export are not
    // audited; the set points each method download sends are the devices'
    // own records.
    std::vector<std::string> steps = {Step("Ana Lyst", "登录")};
    for (const std::string& device : devices)
        steps.push_back(Step("", "打开设备" + device));
    for (const std::string& task : tasks)
        for (const char* runStep : {"运行中-等待设备空闲", "运行中-发送方法", "运行中-正在进样", "运行中-等待采集",
                                    "运行中-开始采集", "运行中-正在采集", "运行中-当前针采集完成", "完成"})
            steps.push_back(Step("", std::string(demoseed::kSeqName) + "-" + task + " " + runStep));
    steps.push_back(Step("sample", addedPeak, reason));
    steps.push_back(Step("sample", "重新积分", reason));
    steps.push_back(Step("Day anions", "计算校准方法：Day anions"));
    for (const std::string name : {"sample", "sample2"})
        steps.push_back(Step(name, "定量计算：方法‘Day anions’ 谱图‘" + name + "’"));
    for (const std::string& device : devices)
        steps.push_back(Step("", "关闭设备" + device));
    steps.push_back(Step("Ana Lyst", "退出登录"));
    EXPECT_EQ(AuditTrail(), steps);

    // The archive viewer: its login, the import, the sequence as it was.
    AnswerLogin("analyst", "Day-Pw-42");
    viewer = std::make_unique<COrvelArchiveApp>();
    ASSERT_TRUE(viewer->InitInstance());
    CArchiveMainFrame* shown = viewer->GetMainWnd();
    ASSERT_NE(shown, nullptr);
    const QString importPath = QString::fromStdString(archived.string());
    ZrArchiveImport::SetChooser([importPath](QWidget*) { return importPath; });
    boxes.texts.clear();
    shown->GetAction(1603)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    CXTPTreeCtrl& tree = shown->GetTreePane()->m_tree;
    ASSERT_NE(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()).toStdString(), demoseed::kSeqName);
    for (const demoseed::Vial& vial : scenario.vials) {
        SCOPED_TRACE(vial.sample);
        IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(
            db.Value("select Guid from `" + archive + "`.tb_chromatogram where Name = '" + vial.sample + "'"), false);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->InitData());
        // The archive holds the runs, not the calibration: the points and
        // peaks as the workstation had them.
        const Shown there = ShownOf(c);
        const Shown& here = working[vial.sample];
        EXPECT_EQ(there.points, here.points);
        ASSERT_EQ(there.peaks.size(), here.peaks.size());
        for (size_t i = 0; i < here.peaks.size(); ++i)
            for (size_t k = 0; k < here.peaks[i].size(); ++k)
                EXPECT_NEAR(there.peaks[i][k], here.peaks[i][k], 1e-9 * std::max(1.0, std::abs(here.peaks[i][k])));
    }
    MessageBoxRecorder ok(IDOK);
    EXPECT_TRUE(shown->close());
}

}  // namespace
