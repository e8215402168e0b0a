// The chromatogram processing window on the real main frame: opened from
// the chromatogram list and from a task, the chart above its nine tabs,
// manual integration by clicks with undo and redo, the save with its
// reason (a value left in a cell's open editor taken or refused first),
// discarding on close, the display commands, the pointer readout
// and the processing tab's commands by state and rights; the list's overlay
// and suitability test, and the MDI tabs that bring the ribbon tab of their
// window's kind.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrUI/tests/support/Elided.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_Calibrate_ProcessWnd.h"
#include "ZrCDS/Calibration/ui/IC_SSTChooseDlg.h"
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/IC_IntegralChooseDlg.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ProcessView/ZrNoiseDriftMessages.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ui/ZrChromOpReportController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/CalibTestKit.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/RecourceChange/ZrResourceModule.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "testing/kit/WaitFor.h"

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint at)
{
    Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Peaks as text: apex time and area of each, in order.
std::string PeakTable(IC_Chromatogram* c)
{
    std::vector<ZrPeak*> peaks;
    c->GetAllPeaks(peaks);
    std::string out;
    char line[96];
    for (ZrPeak* p : peaks) {
        std::snprintf(line, sizeof line, "%.4f:%.4f:%d;", p->get_retentiontime(), p->Area, p->HorzType);
        out += line;
    }
    return out;
}

// Peaks as their outline: start, apex and end time of each, how it ends
// (E an end, V a valley), R for a rider, P for a peak others ride on and
// - for a negative peak.
std::string Outline(IC_Chromatogram* c)
{
    std::vector<ZrPeak*> peaks;
    c->GetAllPeaks(peaks);
    std::string out;
    char line[64];
    for (ZrPeak* p : peaks) {
        ZrFPoint s, e;
        p->GetFPoint(ZrFPoint::Start, s);
        p->GetEndPoint(e);
        std::snprintf(line, sizeof line, "%s%.2f-%.2f-%.2f%c%s%s", out.empty() ? "" : " ", s.x,
                      p->get_retentiontime(), e.x, e.type == ZrFPoint::Valley ? 'V' : 'E',
                      p->IsRidingChild() ? "R" : p->IsRidingParent() ? "P" : "", p->IsNegativePeak() ? "-" : "");
        out += line;
    }
    return out;
}

// Answers every context menu with its entry of that text and records the
// entries offered.
class MenuPick {
public:
    explicit MenuPick(const QString& text)
    {
        m_prev = ZrSetPopupMenuHook([this, text](QMenu& menu, const QPoint&) {
            offered.clear();
            int chosen = 0;
            for (QAction* a : menu.actions()) {
                if (a->isSeparator())
                    continue;
                offered << a->text();
                if (a->text() == text)
                    chosen = static_cast<int>(ZrMenu::IdOf(a));
            }
            return chosen;
        });
    }
    ~MenuPick() { ZrSetPopupMenuHook(m_prev); }
    QStringList offered;

private:
    ZrPopupMenuHook m_prev;
};

class ChromProcess : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        ZrDBTool::InstallLoaders();
        LogInRole(ROLE_ADMIN, "lab-admin");
        ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        project = new ZrProject();
        project->m_name = "项目一";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        ZrProjectMgr::GetInstance().SetCurProject(project);
        seq = new IC_Seq(project);
        seq->m_name = "序列A";
        ASSERT_EQ(project->AddSeq(seq), seq);
        task = new IC_Task(seq);
        ASSERT_TRUE(seq->AddTask(task));
        chrom = Stored("IC-001");
        chromGuid = chrom->m_guid;
        OpenFrame();
    }

    // A finished run of three peaks (or of the signal given), stored by the
    // store's own calls and integrated by the end-of-run path.
    IC_Chromatogram* Stored(const std::string& name, IC_Task* of = nullptr, double (*shape)(double) = nullptr)
    {
        std::function<double(double)> signal = shape;
        if (!signal)
            signal = [](double t) {
                return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.06) + chromkit::Gauss(t, 6, 3.0, 0.06) +
                       chromkit::Gauss(t, 4, 5.0, 0.06);
            };
        std::vector<double> y = chromkit::Sample(5, 8, signal);
        IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
        IC_Task* t = of ? of : task;
        c->SetIds(t->GetProjectGuid(), t->GetSeq()->m_guid, t->m_guid);
        c->m_name = name;
        c->SetCreateTime(1700000000);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        c->DoStop();
        return c;
    }

    // A run whose integration the server refused at its end: stopped and
    // stored, it is kept for the store retry, which owes its integration.
    IC_Chromatogram* KeptIntegration(const std::string& name)
    {
        EXPECT_TRUE(db.Exec("create trigger refuse_peaks before insert on tb_peaks for each row "
                            "signal sqlstate '45000' set message_text = 'refused by the test'"));
        IC_Chromatogram* c = Stored(name);
        EXPECT_TRUE(db.Exec("drop trigger refuse_peaks"));
        EXPECT_EQ(IC_ChromatogramMgr::GetInstance()->GetPendingCount(), 1u);
        return c;
    }

    // Double click on the chromatogram's row of the list pane.
    void OpenFromList(IC_Chromatogram* c)
    {
        ZrChromPane* pane = frame->GetChromPane();
        ASSERT_NE(pane, nullptr);
        pane->QueryAll();
        pane->OpenChrom(c);
        pane->GetController()->OnLButtonDblClk(0, QPoint());
        QApplication::processEvents();
    }

    // The chromatograms selected in the list pane by clicks, the first
    // plainly, the others with Ctrl, then the menu of a right click on the
    // last one answered with the entry of that text; the entries offered.
    QStringList ListMenu(const std::vector<IC_Chromatogram*>& chroms, const QString& entry)
    {
        frame->GetAction(1749)->trigger();  // "谱图列表"
        ZrChromPane* pane = frame->GetChromPane();
        pane->QueryAll();
        CEditReport& grid = pane->GetListPane().GetReport();
        grid.expandAll();
        QApplication::processEvents();
        QRect at;
        for (size_t i = 0; i < chroms.size(); ++i) {
            at = RowRect(chroms[i]);
            EXPECT_FALSE(at.isEmpty()) << chroms[i]->m_name;
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              at.center());
        }
        MenuPick pick(entry);
        QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, at.center());
        QApplication::processEvents();
        return pick.offered;
    }

    // Where the chromatogram's row of the list pane lies in its grid.
    QRect RowRect(IC_Chromatogram* c)
    {
        CEditReport& grid = frame->GetChromPane()->GetListPane().GetReport();
        for (int r = 0; r < grid.GetRows()->GetCount(); ++r)
            if (auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(r)->GetRecord());
                rec && rec->m_pChrom == c)
                return grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(r), 0));
        return QRect();
    }

    // The user's double click on the chromatogram's row of the list pane.
    void DoubleClickRow(IC_Chromatogram* c)
    {
        frame->GetAction(1749)->trigger();  // "谱图列表"
        CEditReport& grid = frame->GetChromPane()->GetListPane().GetReport();
        grid.expandAll();
        QApplication::processEvents();
        const QRect at = RowRect(c);
        ASSERT_FALSE(at.isEmpty()) << c->m_name;
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        QApplication::processEvents();
    }

    // The chromatograms of the list pane in the order of its rows.
    std::vector<IC_Chromatogram*> Listed()
    {
        ZrChromPane* pane = frame->GetChromPane();
        pane->QueryAll();
        CEditReport& grid = pane->GetListPane().GetReport();
        grid.expandAll();
        std::vector<IC_Chromatogram*> out;
        for (int r = 0; r < grid.GetRows()->GetCount(); ++r)
            if (auto* rec = dynamic_cast<ZrAllChromRecord*>(grid.GetRows()->GetAt(r)->GetRecord()))
                out.push_back(rec->m_pChrom);
        return out;
    }

    // A calculated calibration of the compound at 1.5 min from one
    // standard; the chromatograms quantified by it as at the end of a run.
    IC_CalibrateData* Quantify(const std::vector<IC_Chromatogram*>& chroms)
    {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = "校准A";
        ZrCompoundInfo* compound = calibkit::Compound("F", 1.5, 1, {1});
        compound->AddChrom(calibkit::Entry("std-1", 1, 1, {{1.5, 3}}));
        cal->AddCompound(compound);
        EXPECT_TRUE(cal->Calc()) << cal->GetLastError();
        for (IC_Chromatogram* c : chroms) {
            c->SetCalibrateGuid(cal->m_guid);
            c->DoCalibrate(true);
        }
        return cal;
    }

    // A suitability test of the chromatograms, quantified first, made and
    // named through the list's "SST" as the user makes one.
    ZrSST* MakeTest(const std::vector<IC_Chromatogram*>& chroms, const char* name)
    {
        Quantify(chroms);
        OnModal<ZrSSTName_Dlg>([name](ZrSSTName_Dlg* dlg) {
            dlg->GetEdit()->setText(QString::fromUtf8(name));
            Click(dlg, 1);
        });
        ListMenu(chroms, "SST");
        std::vector<ZrSST*>& tests = ZrSSTManager::GetInstance()->GetSSTs();
        return tests.empty() ? nullptr : tests.back();
    }

    // The frame anew with one instrument stored before it loads them, as at
    // a start.
    ZrInstrument* FrameWithStoredInstrument()
    {
        delete frame;
        frame = nullptr;
        auto* stored = new ZrInstrument;
        stored->m_name = "IC-1";
        ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
        ClearInstruments();
        OpenFrame();
        std::vector<ZrInstrument*>& all = ZrInstrumentMgr::GetInstance()->GetInstruments();
        return all.size() == 1 ? all.front() : nullptr;
    }

    CZrSplitChildFrame_Process* Window() { return frame->GetActiveProcessFrame(); }
    CZrChromProcessDoc* Doc() { return Window() ? Window()->GetChartView()->GetProcessDoc() : nullptr; }
    ZrMultiChromProcessChartController* Chart() { return Window()->GetChartView()->GetChart(); }
    ZrChartControl* Control() { return Window()->GetChartView()->GetPane().GetChart(); }

    QPoint AtTime(double minutes)
    {
        ZrChartControl* control = Control();
        control->SafeReplot();
        ZrChartAxis* x = control->GetContent()->GetDiagram()->GetAxisX(0);
        const QRect r = control->GetPaneView()->rect();
        return QPoint(static_cast<int>(std::lround(x->ValueToPixel(minutes))), r.top() + r.height() / 2);
    }

    // The stored chromatogram (by default the first one) as read after a
    // restart: its row, then its details.
    std::unique_ptr<IC_Chromatogram> Reopened(const std::string& guid = {})
    {
        // By the guid kept aside: a reload of the manager frees `chrom`.
        std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid.empty() ? chromGuid : guid);
        if (c)
            EXPECT_TRUE(c->InitData());
        return c;
    }

    int Audits(const std::string& content)
    {
        return std::stoi(db.Value("select count(*) from tb_useroperate where Content = '" + content + "'"));
    }

    // A key on the chart, its window active as the user's would be.
    void Key(int key, Qt::KeyboardModifiers modifiers)
    {
        frame->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(Control(), static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }

    // The active window's integration page, chosen by its tab.
    IntegralParameter_DlgProcess* IntegralPage()
    {
        ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
        QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->tabRect(ZrProcessTabController::kIntegral).center());
        QApplication::processEvents();
        return tabs->GetIntegral();
    }

    // A click on a button of the operation table's toolbar.
    void ClickTableButton(IntegralParameter_DlgProcess* page, int id)
    {
        CXTPToolBar& bar = page->GetTablePane().GetToolBar();
        QWidget* button = bar.widgetForAction(bar.FindButton(id)->GetAction());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    QPoint CellAt(CEditReport& grid, int row, int column)
    {
        return grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(row), column)).center();
    }

    // The open editor of a cell of the table, null when none is open.
    static QLineEdit* CellEditor(CEditReport& grid)
    {
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>("InplaceEdit"))
            edit = e->isVisible() ? e : edit;
        return edit;
    }

    // The text typed into a cell of the table, opened by a double click, and
    // entered with Return; the row keeps the focus. Not entered, the
    // editor stays open.
    void TypeInto(CEditReport& grid, int row, int column, const char* text, bool enter = true)
    {
        // press, release, double click: what a double click delivers
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, row, column));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, row, column));
        QLineEdit* edit = CellEditor(grid);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }

    // The chromatogram opened alone by the processing tab's 打开: the
    // list's own open chromatogram stays as it was.
    void OpenByChooser(IC_Chromatogram* c)
    {
        Trigger(ID_PROCESS_OPEN, [c](QDialog* shown) {
            auto* dlg = static_cast<IC_ChromProcessChooseDlg*>(shown);
            CEditReport& grid = dlg->GetPane().m_report;
            for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
                CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
                for (int i = 0; i < rows->GetCount(); ++i)
                    if (auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(i)))
                        grid.ToggleCheck(grid.GetRows()->Find(rec), grid.GetColumns()->Find(0), rec->m_pChrom == c);
            }
            dlg->findChild<QPushButton*>("1")->click();
        });
    }

    // The chromatogram opened alone by 打开, an integration window added in
    // its operation table with 时间B 1.5 (the window's row 4) and saved;
    // the table's grid.
    void OpenWithSavedWindow(IC_Chromatogram* c, CEditReport*& table)
    {
        OpenByChooser(c);
        ASSERT_EQ(Doc()->GetChrom(), c);
        IntegralParameter_DlgProcess* page = IntegralPage();
        CEditReport& grid = page->GetTablePane().GetReport();
        ClickTableButton(page, 111);  // "新增区间操作"
        TypeInto(grid, 4, 2, "1.5");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, 0, 0));
        {
            ReasonAnswer reasons;
            frame->OnCommand(ID_PROCESS_SAVE);
            ASSERT_EQ(reasons.asked, 1);
        }
        ASSERT_FALSE(Doc()->IsModified());
        table = &grid;
    }

    // keep (a save, a close...) run with 时间A of the window's row changed
    // to 0.5, its boxes answered in turn and the reason "窗口起点" given:
    // after the trail of before, the change is recorded, then the save
    // under the reason, and the store holds 0.5.
    void ExpectWindowStartKept(IC_Chromatogram* c, const std::vector<std::string>& before,
                               const std::function<void()>& keep, const std::vector<int>& answers)
    {
        const std::string guid = c->m_guid;
        const std::string name = c->m_name;
        {
            ReasonAnswer reasons(QStringLiteral("窗口起点"));
            BoxAnswers boxes(answers);
            keep();
            QApplication::processEvents();
            EXPECT_EQ(reasons.asked, 1);
            EXPECT_EQ(boxes.texts.size(), answers.size());
        }
        std::vector<std::string> after = Trail(guid);
        ASSERT_GE(after.size(), before.size());
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(after, (std::vector<std::string>{name + "改变操作\"积分区间\":时间A从\"0.000000\"改为\"0.500000\"",
                                                   "重新积分"}));
        EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content = '重新积分' and ClassGuid = '" + guid
                           + "' order by ID desc limit 1"),
                  "窗口起点");
        EXPECT_EQ(db.Value("select StartOpX from tb_chromintegralop where ChromGuid = '" + guid + "'"), "0.5");
    }

    // The contents of the chromatogram's audit records, in order.
    std::vector<std::string> Trail(const std::string& guid)
    {
        std::vector<std::string> contents;
        for (const auto& row : db.Rows("select Content from tb_useroperate where ClassGuid = '" + guid
                                       + "' order by ID"))
            contents.push_back(row[0]);
        return contents;
    }

    // The active window closed and its changes thrown away with 否.
    void CloseDiscarding()
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(no.texts.size(), 1u);
    }

    // A manual operation picked on the processing tab and placed by clicks
    // on the chart; a part of the outline of the peaks it leaves (Outline),
    // null where any change will do.
    struct ManualOp {
        const char* name;
        int command;
        double first, second;  // second 0: one click
        const char* shows = nullptr;
    };

    // Each operation in turn on the active window's chromatogram changes
    // the peaks in memory only, marks the document, and undoes and redoes
    // by keys; each stays applied for the next.
    void ApplyByClicks(const std::vector<ManualOp>& ops)
    {
        IC_Chromatogram* c = Doc()->GetChrom();
        const std::string stored = PeakTable(c);
        const std::string shapesSql = "select group_concat(HorzType) from tb_peakShape where ChromGuid = '" + c->m_guid + "'";
        const std::string storedShapes = db.Value(shapesSql);
        for (const ManualOp& k : ops) {
            SCOPED_TRACE(k.name);
            const std::string before = PeakTable(c);
            frame->UpdateCommandUI();
            ASSERT_TRUE(frame->GetAction(k.command)->isEnabled());
            frame->GetAction(k.command)->trigger();
            ASSERT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr);
            Click(Control(), AtTime(k.first));
            if (k.second != 0)
                Click(Control(), AtTime(k.second));
            QApplication::processEvents();
            EXPECT_EQ(Window()->GetChartView()->GetCurrentCommand(), nullptr) << "the finished command ends";
            const std::string after = PeakTable(c);
            EXPECT_NE(after, before);
            if (k.shows)
                EXPECT_NE(Outline(c).find(k.shows), std::string::npos) << Outline(c);
            // Only the save stores: the chromatogram is marked and nothing
            // of the stored integration changed.
            EXPECT_TRUE(Doc()->IsModified());
            EXPECT_TRUE(c->IsUnsaved());
            EXPECT_TRUE(Doc()->GetTitle().endsWith(QStringLiteral(" *")));
            EXPECT_EQ(PeakTable(Reopened(c->m_guid).get()), stored);
            EXPECT_EQ(db.Value(shapesSql), storedShapes);

            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(PeakTable(c), before);
            Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(PeakTable(c), after);
        }
    }

    ZrProject* project = nullptr;
    IC_Seq* seq = nullptr;
    IC_Task* task = nullptr;
    IC_Chromatogram* chrom = nullptr;
    std::string chromGuid;
};

TEST_F(ChromProcess, OpensFromTheListAndFromATaskWithTheChartAboveNineTabs)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Doc()->GetChrom(), chrom);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("IC-001"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_PROCESS);
    EXPECT_EQ(Chart()->ZrProcessChartController::GetChrom(), chrom);
    ZrTabControl* tabs = Window()->GetTabView()->GetTabs()->GetTabCtrl();
    const QStringList expected = {"汇总表", "结果表", "积分参数", "校准方法", "分析方法",
                                  "SST",    "噪声&&漂移", "操作列表", "序列"};
    QStringList captions;
    for (int i = 0; i < tabs->GetItemCount(); ++i)
        captions << tabs->GetItemCaption(i);
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetPosition(), xtpTabPositionBottom);
    // The chart lies above the tabs.
    EXPECT_LT(Window()->GetChartView()->geometry().top(), Window()->GetTabView()->geometry().top());

    // A second chromatogram of the task: the task asks which one; with one
    // the window is re-targeted to it at once.
    auto* otherTask = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(otherTask));
    IC_Chromatogram* other = Stored("IC-002", otherTask);
    frame->SelectRibbonTab(ID_TAB_SYSTEM);
    PostMessage(frame->GetSafeHwnd(), WM_TASK_OPEN_CHROM, reinterpret_cast<WPARAM>(otherTask), 0);
    QApplication::processEvents();
    EXPECT_EQ(Doc()->GetChrom(), other);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("IC-002"));
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_PROCESS);
    EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(Window()->GetTabView()->GetTabs()->GetChrom(), other);
    EXPECT_EQ(frame->GetChromPane()->GetController()->GetOpenChrom(), other);
}

// The pages behind the tabs are made when their tab is first chosen, with
// what the chromatogram holds by then: an operation made before its list
// was shown is listed (and marked the window changed), and each page shows
// alone over the tabs' client area.
TEST_F(ChromProcess, EveryTabShowsItsPageWithTheStateWhenItIsFirstChosen)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    QApplication::processEvents();
    EXPECT_TRUE(Doc()->IsModified());
    ZrTabControl* tabs = Window()->GetTabView()->GetTabs()->GetTabCtrl();
    QTabBar* bar = tabs->GetTabBar();
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        QApplication::processEvents();
        ASSERT_EQ(tabs->GetCurSel(), i);
        QWidget* page = tabs->GetItemWindow(i);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->geometry(), tabs->GetClientRect());
        for (int j = 0; j < bar->count(); ++j) {
            if (j != i && tabs->GetItemWindow(j))
                EXPECT_FALSE(tabs->GetItemWindow(j)->isVisible()) << j;
        }
    }
    std::vector<IC_ChromOp*> made;
    chrom->GetChromOpMgr()->GetChromOps(made);
    ASSERT_EQ(made.size(), 1u);
    CEditReport* ops = Window()->GetTabView()->GetTabs()->GetOps()->GetEditReport();
    ASSERT_EQ(ops->GetRecords()->GetCount(), 1);
    EXPECT_EQ(ops->GetRecords()->GetAt(0)->GetItem(1)->GetCaption(nullptr),
              QString::fromStdWString(made[0]->GetName()));
}

// The calibration page's row (the calibration choice, "计算" and "作为未知样
// 计算") lies above its view, whole, at both screen sizes.
TEST_F(ChromProcess, TheCalibrationPageShowsItsRowOfControlsAboveTheView)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    ZrTabControl* tabs = Window()->GetTabView()->GetTabs()->GetTabCtrl();
    QTabBar* bar = tabs->GetTabBar();
    for (QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        frame->resize(size);
        QApplication::processEvents();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(ZrProcessTabController::kCalibrate).center());
        QApplication::processEvents();
        auto* page = qobject_cast<IC_Calibrate_ProcessWnd*>(tabs->GetItemWindow(ZrProcessTabController::kCalibrate));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        ASSERT_NE(page->GetView(), nullptr);
        for (const char* id : {"1033", "1024", "1001", "5008"}) {
            QWidget* control = page->findChild<QWidget*>(id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(control->isVisible()) << id;
            EXPECT_LE(control->geometry().bottom(), page->GetView()->geometry().top()) << id;
            EXPECT_TRUE(page->rect().contains(control->geometry())) << id;
            EXPECT_EQ(Elided::Texts(control).join(" | ").toStdString(), "") << id;
        }
        const std::string name = "processing-calibration-" + std::to_string(size.width()) + ".png";
        ReportView::Screenshot(*frame, name.c_str());
    }
}

TEST_F(ChromProcess, ManualOperationsByClicksChangeThePeaksUntilSavedAndUndoRedo)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    ApplyByClicks({
        {"delete peak", 1680, 1.2, 1.8},
        {"horizontal forward", 1683, 2.6, 3.5},
        {"horizontal backward", 1684, 2.6, 3.5},
        {"add positive peak", 1693, 3.9, 4.3},
        {"peak start", 1690, 4.85, 0},
        {"peak end", 1691, 5.2, 0},
    });
}

// The operations on fused peaks: a pair split at its valley and joined
// again by a perpendicular drop, skimmed by a tangent from either side and
// given a new boundary; a dip added as a negative peak.
TEST_F(ChromProcess, SplitsSkimsJoinsAndNegativePeaksByClicks)
{
    using chromkit::Gauss;
    IC_Chromatogram* fused = Stored("IC-002", nullptr, [](double t) {
        return 0.001 * t + Gauss(t, 8, 1.0, 0.06) + Gauss(t, 6, 1.25, 0.06)  // split and joined
               + Gauss(t, 10, 2.2, 0.1) + Gauss(t, 2, 2.45, 0.04)             // a rider on the tail
               + Gauss(t, 2, 3.35, 0.04) + Gauss(t, 10, 3.6, 0.1)             // a rider on the front
               + Gauss(t, 8, 4.5, 0.06) + Gauss(t, 6, 4.75, 0.06)             // a boundary moved
               - Gauss(t, 3, 7.3, 0.06);                                      // a dip
    });
    OpenFromList(fused);
    ASSERT_NE(Window(), nullptr);
    // As integrated: each pair one group, meeting in a valley.
    const std::string integrated = Outline(fused);
    for (const char* valley : {"-1.00-1.13V 1.13-1.25-", "-2.20-2.40V 2.40-2.44-", "-3.36-3.40V 3.40-3.60-",
                               "-4.50-4.63V 4.63-4.75-"})
        ASSERT_NE(integrated.find(valley), std::string::npos) << integrated;
    ApplyByClicks({
        {"valley separation", 1681, 0.85, 1.4, "-1.00-1.13E 1.13-1.25-"},
        {"vertical separation", 1682, 0.85, 1.4, "-1.00-1.13V 1.13-1.25-"},
        {"backward tangent", 1686, 2.1, 2.55, "-2.20-2.72EP 2.40-2.44-"},
        {"forward tangent", 1685, 3.25, 3.7, "-3.36-3.40ER 3.12-3.60-4.12EP"},
        {"separation point", 1692, 4.7, 0, "-4.50-4.70V 4.70-4.75-"},
        {"add negative peak", 1694, 7.1, 7.5, "-7.30-7.50E-"},
    });
}

// A perpendicular drop over two baseline-resolved peaks joins them in a
// valley; the save keeps it, and the stored chromatogram read anew and
// integrated again gives the same group.
TEST_F(ChromProcess, PerpendicularDropJoinsSeparatePeaksThroughSaveAndReintegration)
{
    using chromkit::Gauss;
    IC_Chromatogram* apart = Stored("IC-002", nullptr, [](double t) {
        return 0.001 * t + Gauss(t, 10, 1.5, 0.06) + Gauss(t, 4, 5.4, 0.06) + Gauss(t, 5, 6.4, 0.06);
    });
    const std::string guid = apart->m_guid;
    OpenFromList(apart);
    ASSERT_NE(Window(), nullptr);
    const std::string separate = Outline(apart);
    ASSERT_NE(separate.find("-5.40-5.71E 6.11-6.40-6.72E"), std::string::npos) << separate;
    const std::string areas = PeakTable(apart);
    frame->OnCommand(1682);  // "垂直分离"
    Click(Control(), AtTime(5.2));
    Click(Control(), AtTime(6.6));
    QApplication::processEvents();
    // On a straight baseline the areas stay nearly the same; the pair now
    // meets in a valley where the first peak ended.
    const std::string joined = Outline(apart);
    EXPECT_NE(joined.find("-5.40-5.71V 5.71-6.40-6.72E"), std::string::npos) << joined;
    EXPECT_TRUE(Doc()->IsModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Outline(apart), separate);
    EXPECT_EQ(PeakTable(apart), areas);
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(Outline(apart), joined);
    const std::string table = PeakTable(apart);
    {
        ReasonAnswer reasons(QStringLiteral("one group"));
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    ASSERT_FALSE(Doc()->IsModified());
    Doc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    std::unique_ptr<IC_Chromatogram> back = Reopened(guid);
    ASSERT_TRUE(back);
    EXPECT_EQ(Outline(back.get()), joined);
    EXPECT_EQ(PeakTable(back.get()), table);
    back->PeakIntegral(false, false);
    EXPECT_EQ(Outline(back.get()), joined);
    EXPECT_EQ(PeakTable(back.get()), table);
    int groups = 0;
    for (ZrPeakShape* shape : back->GetPeakShapes())
        groups += shape->GetType() != 1;
    EXPECT_EQ(groups, 1);
}

TEST_F(ChromProcess, SaveAsksAReasonStoresAndTheReopenedChromatogramHasTheNewPeaks)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    // Nothing changed: nothing asked, stored or audited.
    {
        ReasonAnswer reasons;
        frame->OnCommand(ID_PROCESS_SAVE);
        EXPECT_EQ(reasons.asked, 0);
    }
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    const std::string changed = PeakTable(chrom);
    {
        ReasonAnswer cancel(QString{});
        frame->OnCommand(ID_PROCESS_SAVE);
        EXPECT_EQ(cancel.asked, 1);
    }
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_TRUE(Doc()->GetTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(Audits("重新积分"), 0);
    {
        ReasonAnswer reasons(QStringLiteral("wrong baseline"));
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(reasons.asked, 1);
    }
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(chrom->IsUnsaved());
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("IC-001"));
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content = '重新积分'"), "wrong baseline");

    // After a restart: fresh managers read the new peaks with a valid code.
    Doc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    std::unique_ptr<IC_Chromatogram> back = Reopened();
    ASSERT_TRUE(back);
    EXPECT_EQ(PeakTable(back.get()), changed);
    EXPECT_FALSE(back->IsFalsified());
}

// Manual operations wait in the operation list until the save: nothing of
// them, rows or audit lines, is stored before; the save writes them in the
// order made with its reason; an operation undone before it never reaches
// the store; a restart finds the operations in force with their peaks.
TEST_F(ChromProcess, ManualOperationsReachTheStoreOnlyThroughTheSaveWithItsReason)
{
    ZrDBTool::InstallOpStore();
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    const std::string guid = "'" + chrom->m_guid + "'";
    auto rows = [&](const std::string& table) {
        return db.Value("select count(*) from " + table + " where ChromGuid = " + guid);
    };
    auto opAudits = [&] {
        return db.Value("select count(*) from tb_useroperate where Content like 'IC-001：%'");
    };
    auto apply = [&](int command, double first, double second) {
        frame->OnCommand(command);
        Click(Control(), AtTime(first));
        Click(Control(), AtTime(second));
        QApplication::processEvents();
    };
    apply(1680, 1.2, 1.8);
    apply(1683, 2.6, 3.5);
    const std::string kept = PeakTable(chrom);
    apply(1684, 3.9, 4.6);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(PeakTable(chrom), kept);
    std::vector<IC_ChromOp*> inForce;
    chrom->GetChromOpMgr()->GetChromOps(inForce);
    ASSERT_EQ(inForce.size(), 2u) << "the undo steps the operation list with the chart";
    const std::string firstGuid = inForce[0]->m_guid, secondGuid = inForce[1]->m_guid;
    EXPECT_EQ(rows("tb_ChromOp"), "0");
    EXPECT_EQ(rows("tb_ChromOp_Log"), "0");
    EXPECT_EQ(opAudits(), "0");

    {
        ReasonAnswer reasons(QStringLiteral("split wrong"));
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(db.Value("select group_concat(OpType order by ID) from tb_ChromOp where ChromGuid = " + guid),
              std::to_string(ChromOp_DelPeak) + "," + std::to_string(ChromOp_HorzForward));
    EXPECT_EQ(rows("tb_ChromOp_Log"), "2");
    // Each operation taken has its line, all with the save's reason, in the
    // order taken.
    EXPECT_EQ(opAudits(), "3");
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like 'IC-001：%' and Reason = 'split wrong'"),
              "3");
    EXPECT_EQ(db.Value("select group_concat(Content order by ID separator '|') from tb_useroperate where Content "
                       "like 'IC-001：%'")
                  .find(ZrIntegralOp::GetTypeName(ChromOp_DelPeak)),
              std::string("IC-001：").size());

    Doc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    std::unique_ptr<IC_Chromatogram> back = Reopened();
    ASSERT_TRUE(back);
    EXPECT_EQ(PeakTable(back.get()), kept);
    ASSERT_NE(back->GetChromOpMgr(), nullptr);
    std::vector<IC_ChromOp*> loaded;
    back->GetChromOpMgr()->GetChromOps(loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->m_guid, firstGuid);
    EXPECT_EQ(loaded[1]->m_guid, secondGuid);
    IC_ChromOpMgr::SetStore({});
}

// A store that fails keeps the changes marked, says so and audits nothing.
TEST_F(ChromProcess, AFailedStoreKeepsTheDocumentModifiedAndWritesNoAuditRecord)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    chrom->MarkDamaged("signal");
    MessageBoxRecorder boxes;
    ReasonAnswer reasons;
    frame->OnCommand(ID_PROCESS_SAVE);
    EXPECT_EQ(reasons.asked, 1);
    QStringList texts(boxes.texts.begin(), boxes.texts.end());
    EXPECT_EQ(texts.filter(QStringLiteral("保存失败")).size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_TRUE(chrom->IsUnsaved());
    EXPECT_EQ(Audits("重新积分"), 0);
}

TEST_F(ChromProcess, ClosingWithoutSavingDiscardsTheChanges)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    const std::string stored = PeakTable(chrom);
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    ASSERT_NE(PeakTable(chrom), stored);
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        EXPECT_EQ(no.texts.size(), 1u);
    }
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_FALSE(chrom->IsUnsaved());
    chrom->InitData();
    EXPECT_EQ(PeakTable(chrom), stored);
    EXPECT_EQ(Audits("重新积分"), 0);
    // The operation and its audit line went with the changes.
    std::vector<IC_ChromOp*> ops;
    chrom->GetChromOpMgr()->GetChromOps(ops);
    EXPECT_TRUE(ops.empty());
    EXPECT_FALSE(chrom->GetChromOpMgr()->HasPending());
    EXPECT_EQ(db.Value("select count(*) from tb_ChromOp_Log where ChromGuid = '" + chrom->m_guid + "'"), "0");
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like 'IC-001：%'"), "0");
}

// Parameter changes are audited as they are made; thrown away with 否 the
// trail says so beside them, with what the chromatogram holds again, and
// the chromatogram shows the stored modified time. Saved, they stand under
// the save's reason with no discard after them.
TEST_F(ChromProcess, DiscardedParameterChangesAreAuditedAsGivenBackWithTheStoredTime)
{
    const std::string timeSql = "select LastModifyTime from tb_chromatogram where Guid = '" + chromGuid + "'";
    auto edit = [&](std::vector<std::pair<int, const char*>> cells) {
        ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
        tabs->SetCurSel(2);
        IntegralParameter_DlgProcess* page = tabs->GetIntegral();
        ASSERT_NE(page, nullptr);
        CEditReport& grid = page->GetTablePane().GetReport();
        auto row = [&grid](int i) { return grid.GetRows()->GetAt(i); };
        // Rows 1 and 2: minimum height and area; each committed when the
        // focus leaves it.
        for (const auto& [r, text] : cells) {
            grid.SetFocusedRow(row(r));
            grid.CommitEdit(row(r), grid.GetColumns()->GetAt(3), QString::fromLatin1(text));
        }
        grid.SetFocusedRow(row(0));
        QApplication::processEvents();
        ASSERT_TRUE(Doc()->IsModified());
    };
    auto audits = [&] {
        return db.Rows("select Content, OldValue, NewValue, Reason from tb_useroperate where Content like "
                       "'IC-001%' order by ID");
    };
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    const std::string stored = db.Value(timeSql);
    // The edit's integration falls in a later second than the stored one.
    QTest::qWait(1100);
    edit({{2, "1.3"}, {1, "5"}});
    ASSERT_NE(chrom->GetLastModifyTimeStr(), stored);
    const std::string edited = chrom->GetLastModifyTimeStr();
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(no.texts.size(), 1u);
    }
    std::vector<std::vector<std::string>> rows = audits();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "IC-001改变操作\"最小峰面积\":值从\"0.050000\"改为\"1.300000\"");
    EXPECT_EQ(rows[1][0], "IC-001改变操作\"最小峰高\":值从\"0.000000\"改为\"5.000000\"");
    EXPECT_EQ(rows[2][0], "IC-001放弃修改，恢复已保存的积分结果");
    EXPECT_EQ(rows[2][1], "最小峰高:5.000000;最小峰面积:1.300000;最后修改时间:" + edited + ";");
    EXPECT_EQ(rows[2][2], "最小峰高:0.000000;最小峰面积:0.050000;最后修改时间:" + stored + ";");
    // What the choosers list is what the store holds.
    EXPECT_EQ(chrom->GetLastModifyTimeStr(), stored);
    EXPECT_EQ(db.Value(timeSql), stored);
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->MinArea, 0.05);
    EXPECT_DOUBLE_EQ(chrom->GetIntegral()->MinHeight, 0.0);

    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    edit({{2, "1.3"}});
    {
        ReasonAnswer reasons(QStringLiteral("small peaks are noise"));
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    ASSERT_FALSE(Doc()->IsModified());
    rows = audits();
    std::string trail;
    for (const auto& r : rows)
        trail += r[0] + "|";
    ASSERT_EQ(rows.size(), 4u) << trail;
    EXPECT_EQ(rows[3][0], "IC-001改变操作\"最小峰面积\":值从\"0.050000\"改为\"1.300000\"");
    EXPECT_EQ(Audits("重新积分"), 1);
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content = '重新积分'"), "small peaks are noise");
    EXPECT_EQ(db.Value(timeSql), chrom->GetLastModifyTimeStr());
}

// An integration window added in the operation table, a time typed into
// its row and entered, the row still focused, then Ctrl+Z on the chart: the
// undo takes the window out and the table's refresh, committing the typed
// time, does not put it back; Ctrl+Y brings it back once with that time.
// Thrown away with 否, the method holds the stored operations again.
TEST_F(ChromProcess, AnOperationUndoneOnTheChartWithATimeTypedInItsRowStaysUndone)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    const std::string stored = PeakTable(chrom);
    IntegralParameter_DlgProcess* page = IntegralPage();
    ASSERT_NE(page, nullptr);
    CEditReport& grid = page->GetTablePane().GetReport();
    IntegralInfo* method = chrom->GetIntegral();
    ClickTableButton(page, 111);  // "新增区间操作"
    ASSERT_EQ(grid.GetRows()->GetCount(), 5);
    TypeInto(grid, 4, 2, "1.5");
    ASSERT_EQ(method->GetOps().size(), 1u);
    ZrIntegralOp* window = method->GetOps()[0];
    ASSERT_DOUBLE_EQ(window->GetPointB().x, 1.5);
    ASSERT_EQ(grid.GetFocusedRow(), grid.GetRows()->GetAt(4));

    // The chart takes the focus, and the keys.
    QTest::mouseClick(Control(), Qt::LeftButton, Qt::NoModifier, AtTime(6.0));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Control());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(method->GetOps().empty()) << "the undo stays undone";
    EXPECT_EQ(grid.GetRows()->GetCount(), 4);
    EXPECT_EQ(method->GetRedoCount(), 1u);
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(method->GetOps(), std::vector<ZrIntegralOp*>{window});
    EXPECT_DOUBLE_EQ(window->GetPointB().x, 1.5);
    EXPECT_EQ(grid.GetRows()->GetCount(), 5);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(method->GetOps().empty());

    CloseDiscarding();
    EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_TRUE(chrom->GetIntegral()->GetOps().empty());
    EXPECT_EQ(PeakTable(chrom), stored);
}

// A time typed into an added integration window's row and entered, the
// row still focused, then another chromatogram double-clicked in the list
// takes the window and the changes are thrown away (否): the discard frees
// the operation, and the typed time goes with it. No change of it is
// recorded or kept, and the table shows the new chromatogram's method.
TEST_F(ChromProcess, AnEditLeftInTheOperationTableGoesWithTheOperationsADiscardFrees)
{
    IC_Chromatogram* edited = Stored("IC-002");
    // Opened by 打开: the list's own open chromatogram is not the edited one.
    OpenByChooser(edited);
    ASSERT_EQ(Doc()->GetChrom(), edited);
    IntegralParameter_DlgProcess* page = IntegralPage();
    CEditReport& grid = page->GetTablePane().GetReport();
    ClickTableButton(page, 111);  // "新增区间操作"
    TypeInto(grid, 4, 2, "1.5");
    ASSERT_EQ(grid.GetFocusedRow(), grid.GetRows()->GetAt(4));
    {
        MessageBoxRecorder no(IDNO);
        DoubleClickRow(chrom);
        EXPECT_EQ(no.texts, std::vector<QString>{QStringLiteral("是否保存对“IC-002”的更改？")});
    }
    ASSERT_EQ(Doc()->GetChrom(), chrom);
    EXPECT_TRUE(edited->GetIntegral()->GetOps().empty());
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like 'IC-002改变操作%'"), "0");
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = 'IC-002放弃修改，恢复已保存的积分结果'"),
              "1");
    ASSERT_EQ(page->GetTable()->GetIntegral(), chrom->GetIntegral());
    EXPECT_EQ(grid.GetRows()->GetCount(), 4);
}

// A stored integration window's time A typed and entered, the row still
// focused, then kept: by 保存, or by 是 at the window's question on
// closing, on another chromatogram taking it, on a project switch and on
// quitting. The change is recorded before the save's "重新积分" and stored
// with the modified time of its integration; nothing is recorded after.
TEST_F(ChromProcess, ATimeLeftTypedInItsRowIsRecordedBeforeTheSaveThatStoresIt)
{
    auto* second = new ZrProject();
    second->m_name = "项目二";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(second));
    struct Case {
        const char* name;
        std::function<void()> keep;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"保存", [&] { frame->OnCommand(ID_PROCESS_SAVE); }, {}},
        {"closing the window", [&] { frame->GetMdiClient()->currentSubWindow()->close(); }, {IDYES}},
        {"another chromatogram from the list", [&] { DoubleClickRow(chrom); }, {IDYES}},
        {"a project switch",
         [&] {
             SwitchProjectTo(second);
             QApplication::processEvents();
             ASSERT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), second);
             SwitchProjectTo(project);
         },
         {IDYES}},
        {"quitting", [&] { EXPECT_TRUE(frame->close()); }, {IDOK, IDYES}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* c = Stored("IC-S" + std::to_string(++n));
        const std::string guid = c->m_guid;
        CEditReport* table = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenWithSavedWindow(c, table));
        CEditReport& grid = *table;
        const std::string timeSql = "select LastModifyTime from tb_chromatogram where Guid = '" + guid + "'";
        const std::string stored = db.Value(timeSql);
        const std::vector<std::string> before = Trail(guid);
        // The change falls in a later second than the stored time.
        const std::time_t storedAt = c->GetLastModifyTime();
        ASSERT_TRUE(WaitFor([&] { return std::time(nullptr) > storedAt; }));

        TypeInto(grid, 4, 1, "0.5");
        ASSERT_EQ(grid.GetFocusedRow(), grid.GetRows()->GetAt(4));
        ExpectWindowStartKept(c, before, k.keep, k.answers);
        EXPECT_NE(db.Value(timeSql), stored);
        EXPECT_EQ(db.Value(timeSql), c->GetLastModifyTimeStr());
        if (Window() != nullptr && Doc()->GetChrom() == c) {
            // Leaving the row now records and marks nothing.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, 0, 0));
            QApplication::processEvents();
            EXPECT_EQ(Trail(guid).size(), before.size() + 2);
            EXPECT_FALSE(Doc()->IsModified());
            EXPECT_EQ(Doc()->GetTitle(), QString::fromStdString(c->m_name));
        }
    }
}

// A time typed into a row of the operation table, its editor left open
// (no Return), then 保存, the window's close, a project switch or quitting:
// a text the cell refuses is said and the action does not go on (nothing
// asked or stored, the editor open again with the text); the time mended,
// the action takes it as a change like any other: recorded, asked about
// and stored under the save's reason. The chromatogram is then in the list
// after 刷新, in 打开's chooser and in its task's chooser.
TEST_F(ChromProcess, ATimeLeftInAnOpenEditorOfTheOperationTableIsTakenOrRefusedByTheSaveAndTheClose)
{
    auto* second = new ZrProject();
    second->m_name = "项目二";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(second));
    struct Case {
        const char* name;
        std::function<void()> refused, keep;
        std::vector<int> answers;
        bool quits;
    };
    const std::function<void()> save = [&] { frame->OnCommand(ID_PROCESS_SAVE); };
    const std::function<void()> closeWindow = [&] { frame->GetMdiClient()->currentSubWindow()->close(); };
    const std::function<void()> quit = [&] { frame->close(); };
    const Case cases[] = {
        {"保存", save, save, {}, false},
        {"closing the window", closeWindow, closeWindow, {IDYES}, false},
        {"a project switch",
         [&] { EXPECT_EQ(Trigger(ID_PROJECT_OPEN), QString()) << "no project asked for"; },
         [&] {
             SwitchProjectTo(second);
             QApplication::processEvents();
             ASSERT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), second);
             SwitchProjectTo(project);
         },
         {IDYES}, false},
        {"quitting", quit, quit, {IDOK, IDYES}, true},
    };
    // The chromatograms a chooser's grid offers, its groups' rows included.
    auto offered = [](CEditReport& grid, auto* kind) {
        using Record = std::remove_pointer_t<decltype(kind)>;
        std::vector<IC_Chromatogram*> out;
        std::function<void(CXTPReportRecords*)> walk = [&](CXTPReportRecords* rows) {
            for (int i = 0; rows && i < rows->GetCount(); ++i) {
                if (auto* r = dynamic_cast<Record*>(rows->GetAt(i)))
                    out.push_back(r->m_pChrom);
                if (rows->GetAt(i)->HasChildren())
                    walk(rows->GetAt(i)->GetChilds());
            }
        };
        walk(grid.GetRecords());
        return out;
    };
    auto has = [](const std::vector<IC_Chromatogram*>& chroms, IC_Chromatogram* c) {
        return std::find(chroms.begin(), chroms.end(), c) != chroms.end();
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* c = Stored("IC-E" + std::to_string(++n));
        const std::string guid = c->m_guid;
        CEditReport* table = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenWithSavedWindow(c, table));
        CEditReport& grid = *table;
        const std::vector<std::string> before = Trail(guid);
        const std::string startSql = "select StartOpX from tb_chromintegralop where ChromGuid = '" + guid + "'";
        ASSERT_EQ(db.Value(startSql), "0");

        TypeInto(grid, 4, 1, "0.5x", false);
        {
            ReasonAnswer reasons(QStringLiteral("窗口起点"));
            MessageBoxRecorder answers;
            k.refused();
            QApplication::processEvents();
            EXPECT_EQ(reasons.asked, 0);
            EXPECT_EQ(answers.texts, std::vector<QString>{QStringLiteral("时间A \"0.5x\" 不是数字（至多 6 位小数）")});
        }
        ASSERT_NE(Window(), nullptr) << "the window stays";
        EXPECT_EQ(Doc()->GetChrom(), c);
        EXPECT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), project);
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Trail(guid), before);
        QLineEdit* again = CellEditor(grid);
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), "0.5x");

        again->selectAll();
        QTest::keyClicks(again, "0.5");
        ExpectWindowStartKept(c, before, k.keep, k.answers);
        EXPECT_FALSE(c->IsUnsaved());
        EXPECT_TRUE(c->IsVisible());
        if (k.quits)
            continue;
        // The run is listed wherever a chromatogram is chosen.
        frame->GetAction(1749)->trigger();  // "谱图列表"
        ZrChromPane* pane = frame->GetChromPane();
        pane->GetListPane().GetToolBar().FindButton(ZrAllChromReportController::ID_SYNC)->Execute();  // "刷新"
        QApplication::processEvents();
        EXPECT_TRUE(has(offered(pane->GetListPane().GetReport(), static_cast<ZrAllChromRecord*>(nullptr)), c));
        std::vector<IC_Chromatogram*> chooser;
        Trigger(ID_PROCESS_OPEN, [&](QDialog* shown) {
            chooser = offered(static_cast<IC_ChromProcessChooseDlg*>(shown)->GetPane().m_report,
                              static_cast<ZrAllChromRecord2*>(nullptr));
            shown->reject();
        });
        EXPECT_TRUE(has(chooser, c)) << "打开's chooser";
        std::vector<IC_Chromatogram*> tasks;
        OnModal<IC_TaskChooseChromDlg>([&](IC_TaskChooseChromDlg* dlg) {
            tasks = offered(dlg->GetPane().m_report, static_cast<ZrTaskChromRecord*>(nullptr));
            static_cast<QDialog*>(dlg)->reject();
        });
        PostMessage(frame->GetSafeHwnd(), WM_TASK_OPEN_CHROM, reinterpret_cast<WPARAM>(task), 0);
        QApplication::processEvents();
        EXPECT_TRUE(has(tasks, c)) << "the task's chooser";
    }
}

// 内标量 typed into the result table's cell of an internal standard, its
// editor left open (no Return), then the window's close or quitting: a
// text the cell refuses is said and nothing closes, the editor open again
// with the text; mended, the close asks its reason first and the peak's
// store and the change record hold it.
TEST_F(ChromProcess, AnIstdVolumeLeftInAnOpenEditorIsTakenOrRefusedByTheClose)
{
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "内标";
    ZrCompoundInfo* standard = calibkit::Compound("F-", 1.5, 1, {1});
    standard->TargetType = TARGET_ISTD;
    standard->AddChrom(calibkit::Entry("std-F-", 1, 1, {{1.5, 3, 0.0, "", 0.0}}));
    cal->AddCompound(standard);
    ZrCompoundInfo* chloride = calibkit::Compound("Cl-", 3.0, 1, {1});
    chloride->AddChrom(calibkit::Entry("std-F-", 1, 1, {{3.0, 2, 0.0, "", 0.0}}));
    cal->AddCompound(chloride);
    ASSERT_TRUE(cal->Calc()) << cal->GetLastError();
    struct Case {
        const char* name;
        std::function<bool()> close;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"closing the window", [&] { return frame->GetMdiClient()->currentSubWindow()->close(); }, {}},
        {"quitting", [&] { return frame->close(); }, {IDOK}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* c = Stored("IC-I" + std::to_string(++n));
        c->SetCalibrateGuid(cal->m_guid);
        c->DoCalibrate(true);
        OpenFromList(c);
        ASSERT_NE(Window(), nullptr);
        ZrChromResultReportController* results = Window()->GetTabView()->GetTabs()->GetResults();
        CEditReport& grid = *results->GetEditReport();
        // The column shown as its header menu shows it; the choice is kept.
        CXTPReportColumn* column = grid.GetColumns()->Find(ZrChromResultReportController::kIstdVolColumn);
        if (!column->IsVisible())
            results->SetColVisible(ZrChromResultReportController::kIstdVolColumn, column);
        ASSERT_TRUE(grid.GetRows()->GetAt(0)->GetRecord()->GetItem(18)->IsEditable()) << "the standard's row";
        ZrPeak* peak = c->GetPeak(1.5);
        ASSERT_NE(peak, nullptr);
        const double retention = peak->RetainTime;
        const std::string volumeSql = "select ISTDVol from tb_peaks where ChromGuid = '" + c->m_guid
                                      + "' and abs(RetainTime - " + std::to_string(retention) + ") < 1e-6";
        const std::string recordSql = "select OldValue, NewValue, Reason from tb_useroperate where ClassGuid = '"
                                      + c->m_guid + "' and Content like '%修改内标量%'";

        QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, 18);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QStringLiteral("2.5y"), true);
        {
            ReasonAnswer reasons(QStringLiteral("内标加量"));
            MessageBoxRecorder boxes;
            EXPECT_FALSE(k.close());
            QApplication::processEvents();
            EXPECT_EQ(reasons.asked, 0);
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("内标量 \"2.5y\" 不是 0 及以上的数字（至多 6 位小数）")});
        }
        ASSERT_NE(Window(), nullptr) << "the window stays";
        QLineEdit* again = CellTyping::OpenLineEditor(grid);
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), "2.5y");
        EXPECT_TRUE(db.Rows(recordSql).empty());

        CellTyping::Enter(*again, QStringLiteral("2.5"), true);
        {
            ReasonAnswer reasons(QStringLiteral("内标加量"));
            BoxAnswers boxes(k.answers);
            EXPECT_TRUE(k.close());
            QApplication::processEvents();
            EXPECT_EQ(reasons.asked, 1);
            EXPECT_EQ(boxes.texts.size(), k.answers.size());
        }
        EXPECT_DOUBLE_EQ(std::stod(db.Value(volumeSql)), 2.5);
        const auto records = db.Rows(recordSql);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0][1], "2.500000");
        EXPECT_EQ(records[0][2], "内标加量");
        EXPECT_DOUBLE_EQ(c->GetPeak(retention)->ISTDVol, 2.5);
    }
}

// A minimum value typed into its row of the operation table and entered
// changes the window at once, as a value typed into any other row does,
// however the row is left: kept focused, the chart clicked or another row
// clicked. Its close asks; 是 stores the value with its change record and
// the save's reason, 否 keeps the stored value and records no change.
TEST_F(ChromProcess, AMinimumTypedIntoItsRowIsAskedAboutAtTheClose)
{
    enum Leave { kStay, kChart, kRow };
    const char* const left[] = {"kept focused", "the chart clicked", "another row clicked"};
    struct Case {
        int row;
        const char* column;
        const char* name;
        const char* typed;
        Leave leave;
        int answer;
    };
    const Case cases[] = {
        {0, "Width", "最小峰宽", "0.25", kStay, IDYES},
        {1, "MinHeight", "最小峰高", "0.75", kChart, IDYES},
        {3, "Slope", "最小斜率", "0.125", kRow, IDYES},
        {2, "MinArea", "最小峰面积", "1.3", kChart, IDNO},
        {2, "MinArea", "最小峰面积", "1.7", kRow, IDNO},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + ", " + left[k.leave] + (k.answer == IDYES ? ", 是" : ", 否"));
        IC_Chromatogram* c = Stored("IC-M" + std::to_string(++n));
        const std::string guid = c->m_guid;
        const std::string valueSql =
            "select " + std::string(k.column) + " from tb_chromintegralNew where ChromGuid = '" + guid + "'";
        const std::string changes =
            "select count(*) from tb_useroperate where Content like '" + c->m_name + "改变操作%'";
        const std::string before = db.Value(valueSql);
        OpenFromList(c);
        ASSERT_EQ(Doc()->GetChrom(), c);
        IntegralParameter_DlgProcess* page = IntegralPage();
        CEditReport& grid = page->GetTablePane().GetReport();
        ASSERT_EQ(grid.GetRows()->GetCount(), 4) << "only the minimum rows";
        TypeInto(grid, k.row, 3, k.typed);
        if (k.leave == kChart)
            QTest::mouseClick(Control(), Qt::LeftButton, Qt::NoModifier, AtTime(6.0));
        else if (k.leave == kRow)
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, (k.row + 1) % 4, 0));
        QApplication::processEvents();
        EXPECT_TRUE(Doc()->IsModified());
        {
            ReasonAnswer reasons(QStringLiteral("最小值"));
            MessageBoxRecorder answer(k.answer);
            frame->GetMdiClient()->currentSubWindow()->close();
            QApplication::processEvents();
            EXPECT_EQ(answer.texts, std::vector<QString>{QString::fromStdString("是否保存对“" + c->m_name + "”的更改？")});
            EXPECT_EQ(reasons.asked, k.answer == IDYES ? 1 : 0);
        }
        ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
        EXPECT_FALSE(c->IsUnsaved());
        if (k.answer == IDNO) {
            EXPECT_EQ(db.Value(valueSql), before);
            EXPECT_EQ(db.Value(changes), k.leave == kRow ? "1" : "0") << "a row left records its change";
            EXPECT_EQ(Audits(c->m_name + "放弃修改，恢复已保存的积分结果"), 1);
            continue;
        }
        EXPECT_EQ(db.Value(valueSql), k.typed);
        const auto trail = db.Rows("select Content, Reason from tb_useroperate where ClassGuid = '" + guid +
                                   "' order by ID");
        ASSERT_GE(trail.size(), 2u);
        EXPECT_EQ(trail[trail.size() - 2][0],
                  c->m_name + "改变操作\"" + k.name + "\":值从\"" +
                      QString::asprintf("%.6lf", std::stod(before)).toStdString() + "\"改为\"" +
                      QString::asprintf("%.6lf", std::stod(k.typed)).toStdString() + "\"");
        EXPECT_EQ(trail.back(), (std::vector<std::string>{"重新积分", "最小值"}));
    }
}

// The discard's audit record names, beside the minimum values, the
// operations it took back as they were and those the chromatogram holds
// again: a window added in the table, a stored window given another time,
// a peak deleted on the chart.
TEST_F(ChromProcess, TheDiscardRecordNamesTheOperationsItTookBack)
{
    struct Case {
        const char* name;
        bool storedWindow;  // a window saved before the change
        std::function<void(CEditReport&)> change;
        std::string taken, restored;  // the operations in the old and new values
    };
    std::vector<Case> cases = {
        {"a window added", false,
         [this](CEditReport& grid) {
             ClickTableButton(IntegralPage(), 111);
             TypeInto(grid, 4, 2, "1.5");
         },
         "积分区间（时间A:0.000000,时间B:1.500000）;", ""},
        {"a stored window given another time", true,
         [this](CEditReport& grid) { TypeInto(grid, 4, 2, "2.5"); },
         "积分区间（时间A:0.000000,时间B:2.500000）;", "积分区间（时间A:0.000000,时间B:1.500000）;"},
        {"a peak deleted on the chart", false,
         [this](CEditReport&) {
             frame->OnCommand(1680);
             Click(Control(), AtTime(1.2));
             Click(Control(), AtTime(1.8));
             QApplication::processEvents();
         },
         "", ""},
    };
    int n = 0;
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* c = Stored("IC-D" + std::to_string(++n));
        OpenFromList(c);
        ASSERT_EQ(Doc()->GetChrom(), c);
        CEditReport& grid = IntegralPage()->GetTablePane().GetReport();
        if (k.storedWindow) {
            ClickTableButton(IntegralPage(), 111);
            TypeInto(grid, 4, 2, "1.5");
            ReasonAnswer reasons;
            frame->OnCommand(ID_PROCESS_SAVE);
            ASSERT_EQ(reasons.asked, 1);
            ASSERT_FALSE(Doc()->IsModified());
        }
        k.change(grid);
        // The row left: its change committed.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellAt(grid, 0, 0));
        QApplication::processEvents();
        ASSERT_TRUE(Doc()->IsModified());
        if (k.taken.empty()) {
            // The chart's operation at the times of the points it snapped to.
            std::vector<ZrIntegralOp*> manual;
            c->GetIntegral()->GetChromOpsManual(manual);
            ASSERT_EQ(manual.size(), 1u);
            k.taken = QString::asprintf("删除峰（时间A:%.6lf,时间B:%.6lf）;", manual[0]->GetPointA().x,
                                        manual[0]->GetPointB().x)
                          .toStdString();
        }
        CloseDiscarding();
        const std::vector<std::vector<std::string>> rows =
            db.Rows("select OldValue, NewValue from tb_useroperate where Content = '" + c->m_name
                    + "放弃修改，恢复已保存的积分结果'");
        ASSERT_EQ(rows.size(), 1u);
        // The modified time goes last; it may or may not have changed.
        auto ops = [](std::string v) { return v.substr(0, v.find("最后修改时间:")); };
        EXPECT_EQ(ops(rows[0][0]), k.taken);
        EXPECT_EQ(ops(rows[0][1]), k.restored);
    }
}

TEST_F(ChromProcess, DisplayCommandsLabelsFullRangeAndNoiseRange)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    struct Label {
        int id;
        bool (*shown)(ZrMultiChromProcessChartController*);
    };
    const Label labels[] = {
        {ID_LABEL_NAME, [](ZrMultiChromProcessChartController* c) { return c->m_bShowName; }},
        {ID_LABEL_RETAIN_TIME, [](ZrMultiChromProcessChartController* c) { return c->m_bShowRetainTime; }},
        {ID_LABEL_INDEX, [](ZrMultiChromProcessChartController* c) { return c->m_bShowIndex; }},
        {ID_LABEL_SHOW_ALL, [](ZrMultiChromProcessChartController* c) { return c->IsShowAll(); }},
        {ID_LABEL_LEGEND, [](ZrMultiChromProcessChartController* c) { return c->m_bLegendVisible; }},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.id);
        const bool was = l.shown(Chart());
        frame->OnCommand(l.id);
        frame->UpdateCommandUI();
        EXPECT_EQ(l.shown(Chart()), !was);
        EXPECT_EQ(frame->GetAction(l.id)->isChecked(), !was);
    }
    frame->OnCommand(ID_FULL_RANGE);
    EXPECT_EQ(Audits("谱图‘IC-001’满屏量程"), 1);

    // The noise pane's range: the pick starts on the chart, two clicks end
    // it, and the pane stores it with a reason.
    ReasonAnswer reasons;
    SendMessage(frame->GetSafeHwnd(), WM_PICK_NOISE_RANGE, 0, 0);
    ASSERT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    Click(Control(), AtTime(6.0));
    Click(Control(), AtTime(7.0));
    QApplication::processEvents();
    EXPECT_EQ(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_NEAR(chrom->GetNoiseDrift().NoiseStartIndex, 6.0 * 300, 10);

    // Esc ends a pending pick without a range.
    SendMessage(frame->GetSafeHwnd(), WM_PICK_DRIFT_RANGE, 0, 0);
    ASSERT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(Window()->GetChartView()->GetCurrentCommand(), nullptr);
}

// The integration-parameter page picks its ranges on the chart: the
// threshold of a quiet stretch becomes the minimum peak height, a
// timed-integration range a new integration window; both are changes of
// the document that the save stores and a restart reads back.
TEST_F(ChromProcess, TheIntegrationPageTakesThresholdAndIntegrationRangesPickedOnTheChart)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
    tabs->SetCurSel(2);
    IntegralParameter_DlgProcess* page = tabs->GetIntegral();
    ASSERT_NE(page, nullptr);
    auto pick = [&](const char* button, double from, double to) {
        QPushButton* entry = page->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->click();
        ASSERT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr) << "the pick waits on the chart";
        Click(Control(), AtTime(from));
        Click(Control(), AtTime(to));
        QApplication::processEvents();
        EXPECT_EQ(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    };
    const int ppm = 300;
    const double expected = chrom->GetThreshold(6 * ppm, 7 * ppm + 1);
    ASSERT_GT(expected, 0.0);
    // Picked from right to left: the earlier point is the start.
    pick("1030", 7.0, 6.0);
    EXPECT_NEAR(chrom->GetIntegral()->MinHeight, expected, expected * 0.02);
    EXPECT_EQ(page->GetTable()->GetMinOp(ChromOp_MinHeight)->GetValue(), chrom->GetIntegral()->MinHeight);
    EXPECT_TRUE(Doc()->IsModified());
    const double threshold = chrom->GetIntegral()->MinHeight;

    std::vector<ZrIntegralOp*> windows;
    chrom->GetIntegral()->GetChromOpsRange(windows);
    const size_t before = windows.size();
    pick("1031", 1.0, 2.0);
    windows.clear();
    chrom->GetIntegral()->GetChromOpsRange(windows);
    ASSERT_EQ(windows.size(), before + 1);
    EXPECT_NEAR(windows.back()->GetPointA().x, 1.0, 0.02);
    EXPECT_NEAR(windows.back()->GetPointB().x, 2.0, 0.02);
    EXPECT_NE(page->GetTable()->GetRecord(windows.back()), nullptr) << "the table shows the new window";

    {
        ReasonAnswer reasons(QStringLiteral("picked ranges"));
        frame->OnCommand(ID_PROCESS_SAVE);
        EXPECT_EQ(reasons.asked, 1);
    }
    EXPECT_FALSE(Doc()->IsModified());
    Doc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    std::unique_ptr<IC_Chromatogram> back = Reopened();
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->GetIntegral()->MinHeight, threshold, 1e-6);
    std::vector<ZrIntegralOp*> stored;
    back->GetIntegral()->GetChromOpsRange(stored);
    ASSERT_EQ(stored.size(), before + 1);
    EXPECT_NEAR(stored.back()->GetPointA().x, 1.0, 0.02);
    EXPECT_NEAR(stored.back()->GetPointB().x, 2.0, 0.02);
}

// The readout beside the status bar shows the chromatogram's own unit.
TEST_F(ChromProcess, ThePointerReadoutUsesTheChromatogramsUnit)
{
    chrom->SetUnit(2, "mV");
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    Send(Control(), QEvent::MouseMove, AtTime(2.0), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(frame->GetReadout()->isVisibleTo(frame));
    const QString text = frame->GetReadout()->text();
    EXPECT_TRUE(text.contains(QStringLiteral(" min  "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" mV</Run>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("μS/cm"))) << text.toStdString();

    // Off the chart's pane the readout hides; its text still follows the
    // pointer, and shows again back on the pane.
    Send(Control(), QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(frame->GetReadout()->isVisibleTo(frame));
    EXPECT_NE(frame->GetReadout()->text(), text);
    Send(Control(), QEvent::MouseMove, AtTime(2.0), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(frame->GetReadout()->isVisibleTo(frame));
    EXPECT_EQ(frame->GetReadout()->text(), text);
}

// "满屏时间" shows the whole time axis of the active chart again and keeps
// the signal's zoom: on the processing chart after a drag, on the live
// chart of an instrument window; "满屏量程" there the whole signal.
TEST_F(ChromProcess, FullTimeAndRangeShowTheWholeAxisOfTheActiveChart)
{
    ZrInstrument* instrument = FrameWithStoredInstrument();
    ASSERT_NE(instrument, nullptr);
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    ZrChartDiagram* diagram = Control()->GetContent()->GetDiagram();
    ZrChartAxis* x = diagram->GetAxisX(0);
    ZrChartAxis* y = diagram->GetAxisY(0);
    const double xMin = x->GetViewMinValue(), xMax = x->GetViewMaxValue();
    // A drag over a part of the chart zooms both axes.
    const QRect pane = Control()->GetPaneView()->rect();
    QPoint from = AtTime(2.0), to = AtTime(4.0);
    from.setY(pane.top() + pane.height() / 4);
    to.setY(pane.top() + pane.height() * 3 / 4);
    Send(Control(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(Control(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(Control(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    ASSERT_NEAR(x->GetViewMinValue(), 2.0, 0.05);
    ASSERT_NEAR(x->GetViewMaxValue(), 4.0, 0.05);
    const double yMin = y->GetViewMinValue(), yMax = y->GetViewMaxValue();
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->GetAction(ID_FULL_TIME)->isEnabled());
    frame->GetAction(ID_FULL_TIME)->trigger();
    EXPECT_DOUBLE_EQ(x->GetViewMinValue(), xMin);
    EXPECT_DOUBLE_EQ(x->GetViewMaxValue(), xMax);
    EXPECT_DOUBLE_EQ(y->GetViewMinValue(), yMin);
    EXPECT_DOUBLE_EQ(y->GetViewMaxValue(), yMax);

    // The instrument window's live chart, narrowed on both axes.
    auto* doc = dynamic_cast<CZrInstrumentDoc*>(frame->GetDocs()->OpenInstrument(instrument));
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    auto* view = qobject_cast<CZrInstrumentRunTimeViewNew*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ZrCollectChartController* live = view->GetCollectController();
    live->ReSetX(0.5, 1.0);
    live->ReSetY(0.0, 0.1);
    struct Case {
        int command;
        bool autoX, autoY;
    };
    const Case cases[] = {{ID_FULL_TIME, true, false}, {ID_FULL_RANGE, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        frame->UpdateCommandUI();
        ASSERT_TRUE(frame->GetAction(k.command)->isEnabled());
        frame->GetAction(k.command)->trigger();
        EXPECT_EQ(live->m_bAutoX, k.autoX);
        EXPECT_EQ(live->m_bAutoY, k.autoY);
    }
}

// A range pick ends when the focus leaves the chart for another pane of
// its window, with nothing picked; a click into the chart keeps it. After
// the window took another chromatogram, undo and redo on the chart step
// that one's operation list.
TEST_F(ChromProcess, FocusLeavingTheChartEndsAPickAndUndoFollowsTheShownChromatogram)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    frame->activateWindow();
    QApplication::processEvents();
    ReasonAnswer reasons;
    const int noiseStart = chrom->GetNoiseDrift().NoiseStartIndex;
    SendMessage(frame->GetSafeHwnd(), WM_PICK_NOISE_RANGE, 0, 0);
    ASSERT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    Send(Control(), QEvent::MouseMove, AtTime(6.0), Qt::NoButton, Qt::NoButton);
    QTest::mouseClick(Control(), Qt::LeftButton, Qt::NoModifier, AtTime(6.0));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), Control());
    EXPECT_NE(Window()->GetChartView()->GetCurrentCommand(), nullptr) << "a click into the chart keeps the pick";
    CEditReport* results = Window()->GetTabView()->GetTabs()->GetResults()->GetEditReport();
    QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), Control());
    EXPECT_EQ(Window()->GetChartView()->GetCurrentCommand(), nullptr);
    Click(Control(), AtTime(7.0));
    QApplication::processEvents();
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_EQ(chrom->GetNoiseDrift().NoiseStartIndex, noiseStart);

    IC_Chromatogram* other = Stored("IC-002");
    OpenFromList(other);
    ASSERT_EQ(Doc()->GetChrom(), other);
    CEditReport* ops = Window()->GetTabView()->GetTabs()->GetOps()->GetEditReport();
    auto rows = [ops] { return ops->GetRecords()->GetCount(); };
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    // Checked before the posted refresh of the panes: the operation
    // listener steps the list.
    EXPECT_EQ(rows(), 1);
    QApplication::processEvents();
    frame->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(Control(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows(), 0);
    QTest::keyClick(Control(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(rows(), 1);
    QApplication::processEvents();
    EXPECT_EQ(rows(), 1);
    // The first chromatogram took no part.
    EXPECT_FALSE(chrom->IsUnsaved());
    if (IC_ChromOpMgr* mine = chrom->GetChromOpMgr()) {
        std::vector<IC_ChromOp*> first;
        mine->GetChromOps(first);
        EXPECT_TRUE(first.empty());
    }
}

// A task with several chromatograms asks which one to open: the one
// double-clicked opens with its details, the processing tab and its row
// in the list; cancelled, everything stays as it was.
TEST_F(ChromProcess, ATaskWithSeveralChromatogramsAsksWhichOneToOpen)
{
    const std::string second = Stored("IC-002")->m_guid;
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    IC_Chromatogram* one = mgr->GetChrom(chromGuid, false);
    IC_Chromatogram* two = mgr->GetChrom(second, false);
    ASSERT_TRUE(one && two);
    OpenFromList(one);
    ASSERT_NE(Doc(), nullptr);

    struct Case {
        const char* what;
        IC_Chromatogram* chosen;  // null: cancelled
    };
    const Case cases[] = {{"cancelled", nullptr}, {"chosen", two}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        frame->SelectRibbonTab(ID_TAB_SYSTEM);
        QStringList offered;
        OnModal<IC_TaskChooseChromDlg>([&offered, chosen = k.chosen](IC_TaskChooseChromDlg* dlg) {
            CEditReport& grid = dlg->GetPane().m_report;
            QRect at;
            for (int r = 0; r < grid.GetRows()->GetCount(); ++r) {
                CXTPReportRow* row = grid.GetRows()->GetAt(r);
                auto* rec = dynamic_cast<ZrTaskChromRecord*>(row->GetRecord());
                ASSERT_NE(rec, nullptr);
                offered << QString::fromStdString(rec->m_pChrom->m_name);
                if (rec->m_pChrom == chosen)
                    at = grid.visualRect(grid.IndexOf(row, 0));
            }
            if (at.isEmpty())
                static_cast<QDialog*>(dlg)->reject();
            else
                QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        });
        PostMessage(frame->GetSafeHwnd(), WM_TASK_OPEN_CHROM, reinterpret_cast<WPARAM>(task), 0);
        QApplication::processEvents();
        offered.sort();
        EXPECT_EQ(offered, (QStringList{"IC-001", "IC-002"}));
        IC_Chromatogram* shown = k.chosen ? k.chosen : one;
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->GetChrom(), shown);
        EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
        EXPECT_TRUE(shown->IsDetailsLoaded());
        EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), k.chosen ? ID_TAB_PROCESS : ID_TAB_SYSTEM);
        EXPECT_EQ(frame->GetChromPane()->GetController()->GetOpenChrom(), shown);
    }
}

// "打开SST" opens the chromatogram of the chosen test that still belongs
// to it, its details loaded; cancelled, nothing opens.
TEST_F(ChromProcess, OpenSSTOpensTheChosenTestsUsableChromatogram)
{
    ZrSST* sst = MakeTest({chrom, Stored("IC-002")}, "日常SST");
    ASSERT_NE(sst, nullptr);
    ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty()) << "made with no window active, none opens";
    // As after a start: the rows read, the details not yet.
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    frame->GetChromPane()->QueryAll();
    const std::map<std::string, std::string>& members = sst->GetChromCalibrate();
    ASSERT_EQ(members.size(), 2u);
    IC_Chromatogram* left = mgr->GetChrom(members.begin()->first, false);
    IC_Chromatogram* usable = mgr->GetChrom(std::next(members.begin())->first, false);
    ASSERT_TRUE(left && usable);
    // The first of them by GUID has left the test since.
    left->SetSSTGuid("");
    ASSERT_FALSE(usable->IsDetailsLoaded());

    struct Case {
        const char* what;
        bool chosen;
    };
    const Case cases[] = {{"cancelled", false}, {"chosen", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        frame->SelectRibbonTab(ID_TAB_SYSTEM);
        const QString seen = Trigger(ID_PROCESS_OPEN_SST, [&](QDialog* shown) {
            EXPECT_EQ(ZrResourceModule::GetCurrent(), ZrResourceModule::GetModuleHandle(QStringLiteral("ZrCDS.dll")));
            if (!k.chosen) {
                shown->reject();
                return;
            }
            auto* dlg = static_cast<IC_SSTChooseDlg*>(shown);
            CEditReport& grid = dlg->GetSSTPane().m_report;
            CXTPReportRow* row = grid.GetRows()->Find(dlg->GetSSTController()->RecordOf(sst));
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid.visualRect(grid.IndexOf(row, 0)).center());
            dlg->findChild<QPushButton*>("1")->click();
        });
        EXPECT_EQ(seen, QStringLiteral("IC_SSTChooseDlg"));
        if (!k.chosen) {
            EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
            EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_SYSTEM);
            continue;
        }
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->GetChrom(), usable);
        EXPECT_TRUE(usable->IsDetailsLoaded());
        EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_PROCESS);
    }
}

// 8634 shows a test's chromatogram: the active processing window showing
// one of them is only refreshed, its SST tab then listing the test;
// otherwise the test's first chromatogram by GUID is shown; nothing
// without an active window or without a test that lists chromatograms.
TEST_F(ChromProcess, ShowingATestsChromatogramRefreshesOrRetargetsTheWindow)
{
    IC_Chromatogram* b = Stored("IC-002");
    IC_Chromatogram* raw = Stored("IC-003");
    IC_Chromatogram* first = chrom->m_guid < b->m_guid ? chrom : b;
    IC_Chromatogram* second = first == chrom ? b : chrom;
    auto compounds = [this] {
        ZrProcessSSTWnd* page = Window()->GetTabView()->GetTabs()->GetSST();
        return page->GetCompoundController()->GetEditReport()->GetRecords()->GetCount();
    };
    // Made while the window shows its second chromatogram.
    OpenFromList(second);
    ASSERT_EQ(compounds(), 0);
    ZrSST* sst = MakeTest({chrom, b}, "日常SST");
    ASSERT_NE(sst, nullptr);
    EXPECT_EQ(Doc()->GetChrom(), second);
    EXPECT_EQ(compounds(), 1);

    ZrSST none;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        ZrSST* test;
        IC_Chromatogram* shown;  // by the active window
        int windows;
    };
    const Case cases[] = {
        {"a member shown", [] {}, sst, second, 1},
        {"another shown", [&] { OpenFromList(raw); }, sst, first, 1},
        {"no test", [&] { OpenFromList(raw); }, nullptr, raw, 1},
        {"a test without chromatograms", [] {}, &none, raw, 1},
        {"a sequence window active", [&] { frame->GetDocs()->ShowSeq(seq); }, sst, first, 2},
        {"no window", [&] { frame->GetMdiClient()->closeAllSubWindows(); }, sst, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.arrange();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PostMessage(frame->GetSafeHwnd(), WM_SST_SHOW_CHROM, reinterpret_cast<WPARAM>(k.test), 0);
        QApplication::processEvents();
        EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), k.windows);
        if (k.shown != nullptr) {
            ASSERT_NE(Doc(), nullptr);
            EXPECT_EQ(Doc()->GetChrom(), k.shown);
        }
    }
}

// "满屏量程" whose store the server refuses: told, the chart keeps showing
// the stored range, and no change is recorded.
TEST_F(ChromProcess, ARefusedFullRangeIsToldAndTheChartShowsTheStoredRange)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    Chart()->DoSetRange(1.0, 2.0, 0, 0);
    const double ratio = std::max(chrom->GetYShowRadio(), 1);
    ZrChartAxis* y = Control()->GetContent()->GetDiagram()->GetAxisY(0);
    ASSERT_NEAR(y->GetViewMaxValue(), 2.0 * ratio, 1e-9);
    ASSERT_TRUE(db.Exec("create trigger refuse_ranges before update on tb_chromatogramext for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    MessageBoxRecorder boxes;
    frame->OnCommand(ID_FULL_RANGE);
    ASSERT_TRUE(db.Exec("drop trigger refuse_ranges"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("显示量程保存失败")});
    double max = 0, min = 0, maxX = 0, minX = 0;
    chrom->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 2.0);
    EXPECT_EQ(min, 1.0);
    EXPECT_NEAR(y->GetViewMinValue(), 1.0 * ratio, 1e-9);
    EXPECT_NEAR(y->GetViewMaxValue(), 2.0 * ratio, 1e-9);
    EXPECT_EQ(Audits("谱图‘IC-001’满屏量程"), 0);
}

// A test's chromatogram shown by 8634 opens as any other: one whose details
// cannot be read is named with the reason, and the active window keeps its
// own chromatogram.
TEST_F(ChromProcess, ShowingATestsChromatogramThatCannotBeReadSaysWhyAndOpensNothing)
{
    IC_Chromatogram* b = Stored("IC-002");
    const std::string raw = Stored("IC-003")->m_guid;
    const std::string first = std::min(chromGuid, b->m_guid);
    ZrSST* sst = MakeTest({chrom, b}, "日常SST");
    ASSERT_NE(sst, nullptr);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    IC_Chromatogram* shown = mgr->GetChrom(raw, false);
    IC_Chromatogram* member = mgr->GetChrom(first, false);
    ASSERT_TRUE(shown && member);
    OpenFromList(shown);
    ASSERT_NE(Doc(), nullptr);
    ASSERT_FALSE(member->IsDetailsLoaded());

    ASSERT_TRUE(db.Exec("rename table tb_chromdatas to away_table"));
    MessageBoxRecorder boxes;
    PostMessage(frame->GetSafeHwnd(), WM_SST_SHOW_CHROM, reinterpret_cast<WPARAM>(sst), 0);
    QApplication::processEvents();
    ASSERT_TRUE(db.Exec("rename table away_table to tb_chromdatas"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("谱图“%1”的数据读取失败（获取谱图数据失败），无法打开")
                                                    .arg(QString::fromStdString(member->m_name))});
    ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(Doc()->GetChrom(), shown);
    EXPECT_EQ(Chart()->ZrProcessChartController::GetChrom(), shown);
}

// The chart shows the signal at its own scale: the Y axis spans the
// signal with a margin of grid steps, not a pixel position taken as a
// value.
TEST_F(ChromProcess, TheChartFitsTheSignal)
{
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    QApplication::processEvents();
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    ASSERT_FALSE(points.empty());
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                              [](const ZrPoint& a, const ZrPoint& b) { return a.y < b.y; });
    ZrChartAxis* y = Control()->GetContent()->GetDiagram()->GetAxisY(0);
    EXPECT_LE(y->GetViewMinValue(), lo->y);
    EXPECT_GE(y->GetViewMaxValue(), hi->y);
    EXPECT_LT(y->GetViewMaxValue() - y->GetViewMinValue(), 4 * (hi->y - lo->y));
}

// The processing tab's commands by the active window and the user's rights.
TEST_F(ChromProcess, PrintShowsTheProcessedChromatogramInThePrintWindow)
{
    OpenFromList(chrom);
    ASSERT_NE(Doc(), nullptr);
    frame->UpdateCommandUI();
    frame->GetAction(1702)->trigger();
    QApplication::processEvents();
    ASSERT_NE(frame->GetActivePrintView(), nullptr);
    auto* print = dynamic_cast<CZrChromPrintDoc*>(frame->GetDocs()->GetActiveDoc());
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->GetChrom(), chrom);
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_REPORT);

    // The processing tab brings the processing window back to the front.
    frame->SelectRibbonTab(ID_TAB_PROCESS);
    QApplication::processEvents();
    EXPECT_NE(Window(), nullptr);
    EXPECT_EQ(frame->GetDocs()->GetActiveDoc(), Doc());
}

// Switching the project through the frame's command lists the new
// project's chromatograms under its name; the preview below the list
// shows the chromatogram clicked in it and is emptied by the switch.
TEST_F(ChromProcess, TheChromatogramListFollowsAProjectSwitch)
{
    auto listed = [this] {
        std::vector<std::string> names;
        CXTPReportRecords* rows = frame->GetChromPane()->GetController()->GetEditReport()->GetRecords();
        for (int i = 0; i < rows->GetCount(); ++i) {
            CXTPReportRecords* chroms = rows->GetAt(i)->GetChilds();
            for (int j = 0; chroms && j < chroms->GetCount(); ++j)
                if (auto* row = dynamic_cast<ZrAllChromRecord*>(chroms->GetAt(j)))
                    names.push_back(row->m_pChrom->m_name);
        }
        return names;
    };
    QDockWidget* dock = frame->GetPane(ID_PANE_CHROM);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(listed(), std::vector<std::string>{"IC-001"});
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("谱图列表[项目:项目一]"));

    // The preview: 9/16 of the pane's width at its bottom, a chart of the
    // chromatogram clicked in the list.
    frame->GetAction(1749)->trigger();  // "谱图列表"
    ZrChromPane* pane = frame->GetChromPane();
    CEditReport& grid = pane->GetListPane().GetReport();
    grid.expandAll();
    QApplication::processEvents();
    ZrChartPane& preview = pane->GetPreviewPane();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.geometry(), QRect(0, pane->height() - pane->width() * 9 / 16, pane->width(),
                                        pane->width() * 9 / 16));
    auto points = [&preview] {
        int n = 0;
        ZrChartSeriesCollection* series = preview.GetChart()->GetContent()->GetSeries();
        for (int i = 0; i < series->GetCount(); ++i)
            n += series->GetAt(i)->GetPointCount();
        return n;
    };
    EXPECT_EQ(points(), 0);
    ASSERT_EQ(grid.GetRows()->GetCount(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(1), 0)).center());
    EXPECT_EQ(pane->GetPreviewChrom(), chrom);
    EXPECT_GT(points(), 0);

    auto* other = new ZrProject();
    other->m_name = "项目二";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(other));
    auto* otherSeq = new IC_Seq(other);
    otherSeq->m_name = "序列B";
    ASSERT_EQ(other->AddSeq(otherSeq), otherSeq);
    auto* otherTask = new IC_Task(otherSeq);
    ASSERT_TRUE(otherSeq->AddTask(otherTask));
    Stored("IC-B1", otherTask);

    SwitchProjectTo(other);
    QApplication::processEvents();
    ASSERT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), other);
    EXPECT_EQ(listed(), std::vector<std::string>{"IC-B1"});
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("谱图列表[项目:项目二]"));
    EXPECT_EQ(pane->GetPreviewChrom(), nullptr);
    EXPECT_EQ(points(), 0);
}

// The program itself installs the store its chromatograms read their
// details and operations from (not only the test kit).
TEST_F(ChromProcess, TheFrameInstallsTheStoreChromatogramsReadFrom)
{
    delete frame;
    frame = nullptr;
    IC_Chromatogram::SetDetailLoaders({}, {});
    IC_ChromOpMgr::SetStore({});
    OpenFrame();
    std::unique_ptr<IC_Chromatogram> stored = chromkit::LoadStored(chrom->m_guid);
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->InitData());
    std::vector<ZrPoint> storedPoints, points;
    stored->GetPoints(storedPoints);
    chrom->GetPoints(points);
    EXPECT_EQ(storedPoints.size(), points.size());
    EXPECT_FALSE(storedPoints.empty());
}

TEST_F(ChromProcess, ProcessingCommandsAreEnabledByStateAndRights)
{
    const int commands[] = {1674, 1675, 1676, 1680, 1686, 1693, 1697, 1701, 1702, 1703};
    auto run = [&](const char* state) {
        SCOPED_TRACE(state);
        frame->UpdateCommandUI();
        std::vector<int> on;
        for (int id : commands)
            if (frame->GetAction(id)->isEnabled())
                on.push_back(id);
        return on;
    };
    // No window: every command as its right allows.
    EXPECT_EQ(run("none"), (std::vector<int>{1674, 1675, 1676, 1680, 1686, 1693, 1697, 1701, 1702, 1703}));
    OpenFromList(chrom);
    EXPECT_EQ(run("processing"), (std::vector<int>{1674, 1675, 1676, 1680, 1686, 1693, 1697, 1701, 1702, 1703}));
    // Another kind of window active.
    frame->GetDocs()->ShowSeq(seq);
    QApplication::processEvents();
    EXPECT_EQ(run("sequence"), (std::vector<int>{1674, 1676}));

    // A user who may only view chromatograms.
    delete frame;
    frame = nullptr;
    LogInRole(ROLE_VISITOR, "visitor");
    ASSERT_TRUE(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_VIEW));
    ASSERT_FALSE(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY));
    const bool print = ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE);
    OpenFrame();
    std::vector<int> expected = {1674, 1676, 1697, 1701};
    if (print)
        expected.insert(expected.end(), {1702, 1703});
    EXPECT_EQ(run("viewer"), expected);
}

// The list's "谱图叠加" opens the selected chromatograms overlaid, their
// details loaded: led by the active processing window's own chromatogram
// when it is one of them, otherwise by the first selected.
TEST_F(ChromProcess, TheListsOverlayOpensTheSelectionLedByTheActiveWindowsOwn)
{
    const std::string second = Stored("IC-002")->m_guid;
    const std::string third = Stored("IC-003")->m_guid;
    // As after a start: the rows read, the details not yet.
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    for (const std::string& guid : {chromGuid, second, third})
        ASSERT_FALSE(mgr->GetChrom(guid, false)->IsDetailsLoaded());
    // Selected in the order of the rows, the list hands them on so.
    const std::vector<IC_Chromatogram*> row = Listed();
    ASSERT_EQ(row.size(), 3u);

    struct Case {
        const char* what;
        IC_Chromatogram* open;  // in the processing window first, or none
        std::vector<IC_Chromatogram*> selected;
        IC_Chromatogram* lead;
    };
    const Case cases[] = {
        {"no window: the first selected leads", nullptr, {row[1], row[2]}, row[1]},
        {"the active window's own leads", row[1], {row[0], row[1]}, row[1]},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.open)
            OpenFromList(k.open);
        frame->SelectRibbonTab(ID_TAB_SYSTEM);
        EXPECT_EQ(ListMenu(k.selected, "谱图叠加"), (QStringList{"批处理", "SST", "谱图叠加", "修改名称", "删除谱图"}));
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->GetChrom(), k.lead);
        EXPECT_TRUE(Doc()->m_bOverlap);
        EXPECT_EQ(Doc()->m_overlap, k.selected);
        for (IC_Chromatogram* x : k.selected)
            EXPECT_TRUE(x->IsDetailsLoaded()) << x->m_name;
        // The chart draws them in the order chosen.
        EXPECT_EQ(Chart()->GetChrom(0), k.selected[0]);
        EXPECT_EQ(Chart()->GetChrom(1), k.selected[1]);
        EXPECT_EQ(Chart()->GetChrom(2), nullptr);
        EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_PROCESS);
        EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
    }

    // The open command's overlay takes the same road: the active window's
    // own chromatogram leads, not the first one chosen.
    OpenFromList(row[2]);
    ASSERT_FALSE(Doc()->m_bOverlap);
    frame->SelectRibbonTab(ID_TAB_SYSTEM);
    Trigger(ID_PROCESS_OPEN, [&](QDialog* shown) {
        auto* dlg = static_cast<IC_ChromProcessChooseDlg*>(shown);
        dlg->findChild<QCheckBox*>("1109")->click();
        CEditReport& grid = dlg->GetPane().m_report;
        for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
            CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
            for (int i = 0; i < rows->GetCount(); ++i)
                if (auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(i)); rec && rec->m_pChrom == row[0])
                    grid.ToggleCheck(grid.GetRows()->Find(rec), grid.GetColumns()->Find(0), true);
        }
        dlg->findChild<QPushButton*>("1")->click();
    });
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetChrom(), row[2]);
    EXPECT_TRUE(Doc()->m_bOverlap);
    EXPECT_EQ(std::set<IC_Chromatogram*>(Doc()->m_overlap.begin(), Doc()->m_overlap.end()),
              (std::set<IC_Chromatogram*>{row[0], row[2]}));
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_PROCESS);
}

// The list's "SST" makes a suitability test, named by the user, of the
// selected chromatograms that a calculated calibration quantified: stored
// with them, each of them naming it, recorded, and its first chromatogram
// shown in the processing window.
TEST_F(ChromProcess, TheListsSSTMakesANamedTestOfTheQuantifiedSelection)
{
    IC_Chromatogram* a = chrom;
    IC_Chromatogram* b = Stored("IC-002");
    IC_Chromatogram* raw = Stored("IC-003");
    IC_CalibrateData* cal = Quantify({a, b});
    ZrSSTManager* tests = ZrSSTManager::GetInstance();
    ASSERT_TRUE(tests->GetSSTs().empty());
    OpenFromList(raw);

    struct Case {
        const char* what;
        std::vector<IC_Chromatogram*> selected;
        bool asked;          // the name dialog came
        const char* name;    // typed into it, nullptr: cancelled
        std::vector<QString> boxes;
    };
    const Case cases[] = {
        {"nothing quantified", {raw}, false, nullptr, {"选择谱图，尚未进行校准运算，不可进行SST运算"}},
        {"name cancelled", {a, raw, b}, true, nullptr, {}},
        {"named", {a, raw, b}, true, "日常SST", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bool asked = false;
        if (k.asked)
            OnModal<ZrSSTName_Dlg>([&asked, name = k.name](ZrSSTName_Dlg* dlg) {
                asked = true;
                if (name == nullptr) {
                    static_cast<QDialog*>(dlg)->reject();
                    return;
                }
                dlg->GetEdit()->setText(QString::fromUtf8(name));
                Click(dlg, 1);
            });
        boxes.texts.clear();
        ListMenu(k.selected, "SST");
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(boxes.texts, k.boxes);
        if (k.name == nullptr) {
            EXPECT_TRUE(tests->GetSSTs().empty());
            EXPECT_EQ(Doc()->GetChrom(), raw);
        }
    }

    ASSERT_EQ(tests->GetSSTs().size(), 1u);
    ZrSST* sst = tests->GetSSTs().front();
    EXPECT_EQ(sst->m_name, "日常SST");
    const std::map<std::string, std::string> members{{a->m_guid, cal->m_guid}, {b->m_guid, cal->m_guid}};
    EXPECT_EQ(sst->GetChromCalibrate(), members);
    ASSERT_NE(sst->GetResult(0), nullptr);
    EXPECT_EQ(sst->GetResult(0)->CompoundName, "F");
    EXPECT_EQ(sst->GetResult(0)->ChromGuids.size(), 2u);
    // As read after a restart: the test with its chromatograms, and each
    // of them naming it.
    std::vector<ZrSST*> stored;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetSSTs(stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->m_guid, sst->m_guid);
    EXPECT_EQ(stored[0]->m_name, "日常SST");
    EXPECT_EQ(stored[0]->GetChromCalibrate(), members);
    for (ZrSST* s : stored)
        delete s;
    for (IC_Chromatogram* c : {a, b, raw}) {
        std::unique_ptr<IC_Chromatogram> again = chromkit::LoadStored(c->m_guid);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetSSTGuid(), c == raw ? std::string() : sst->m_guid) << c->m_name;
    }
    EXPECT_EQ(Audits("创建SST‘日常SST’"), 1);
    // The processing window shows the test's first chromatogram by GUID.
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetChrom()->m_guid, members.begin()->first);
}

// The list's SST where one chosen chromatogram's row refuses the test: that
// one stays out of it and is named, the others make the test.
TEST_F(ChromProcess, TheListsSSTLeavesOutAndNamesAChromatogramWhoseRowRefusedIt)
{
    IC_Chromatogram* a = chrom;
    IC_Chromatogram* b = Stored("IC-002");
    IC_CalibrateData* cal = Quantify({a, b});
    OpenFromList(a);
    ASSERT_TRUE(db.Exec("create trigger refuse_b before update on tb_chromatogram for each row begin if new.Guid = '" +
                        b->m_guid + "' then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end"));
    OnModal<ZrSSTName_Dlg>([](ZrSSTName_Dlg* dlg) {
        dlg->GetEdit()->setText(QStringLiteral("拒存SST"));
        Click(dlg, 1);
    });
    boxes.texts.clear();
    ListMenu({a, b}, "SST");
    ASSERT_TRUE(db.Exec("drop trigger refuse_b"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("以下谱图SST保存失败：\nIC-002")});
    ZrSST* sst = nullptr;
    for (ZrSST* s : ZrSSTManager::GetInstance()->GetSSTs())
        if (s->m_name == "拒存SST")
            sst = s;
    ASSERT_NE(sst, nullptr);
    EXPECT_EQ(sst->GetChromCalibrate(), (std::map<std::string, std::string>{{a->m_guid, cal->m_guid}}));
    EXPECT_EQ(b->GetSSTGuid(), "");
    EXPECT_EQ(chromkit::LoadStored(b->m_guid)->GetSSTGuid(), "");
    EXPECT_EQ(chromkit::LoadStored(a->m_guid)->GetSSTGuid(), sst->m_guid);
}

// The list's choose callback loads a chromatogram's details only while a
// calibration window is active.
TEST_F(ChromProcess, ChoosingFromTheListLoadsTheDetailsForTheCalibrationWindowOnly)
{
    // Of another sequence: the processing window's summary loads the
    // details of every chromatogram of its own.
    auto* otherSeq = new IC_Seq(project);
    otherSeq->m_name = "序列B";
    ASSERT_EQ(project->AddSeq(otherSeq), otherSeq);
    auto* otherTask = new IC_Task(otherSeq);
    ASSERT_TRUE(otherSeq->AddTask(otherTask));
    const std::string other = Stored("IC-B1", otherTask)->m_guid;
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    IC_Chromatogram* chosen = mgr->GetChrom(chromGuid, false);
    IC_Chromatogram* shown = mgr->GetChrom(other, false);
    ASSERT_TRUE(chosen && shown);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->ChromGuid = other;
    const std::function<void(IC_Chromatogram*)>& choose = frame->GetChromPane()->GetController()->m_cbChoose;
    ASSERT_TRUE(choose);

    struct Case {
        const char* what;
        std::function<void()> open;
        bool loaded;
    };
    const Case cases[] = {
        {"no window", [] {}, false},
        {"processing window", [&] { OpenFromList(shown); }, false},
        {"calibration window", [&] { frame->GetDocs()->ShowCalibrate(cal); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.open();
        QApplication::processEvents();
        ASSERT_FALSE(chosen->IsDetailsLoaded());
        choose(chosen);
        EXPECT_EQ(chosen->IsDetailsLoaded(), k.loaded);
    }
}

// A press on an MDI tab activates its window; a left press brings the
// ribbon tab of the window's kind (the sequence's with its mode in the
// mode box), a right press nothing more.
TEST_F(ChromProcess, PressingAnMdiTabBringsTheRibbonTabOfItsWindowsKind)
{
    ZrInstrument* stored = FrameWithStoredInstrument();
    ASSERT_NE(stored, nullptr);
    ZrLabDocs* docs = frame->GetDocs();
    OpenFromList(chrom);
    CZrICDoc* processing = Doc();
    seq->Mode = IC_Seq::SEQ_PASSIVE;
    CZrICDoc* sequence = docs->ShowSeq(seq);
    CZrICDoc* instrument = docs->OpenInstrument(stored);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->ChromGuid = chromGuid;
    CZrICDoc* calibration = docs->ShowCalibrate(cal);
    CZrICDoc* print = frame->PrintChrom(chrom);
    ASSERT_TRUE(processing && sequence && instrument && calibration && print);
    QApplication::processEvents();
    QTabBar* tabs = frame->GetMdiClient()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 5);
    auto* mode = qobject_cast<QComboBox*>(frame->GetRibbon()->GetControl(ID_TAB_RUN, 13, 1));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->currentText(), QStringLiteral("主动"));

    // The tabs stand in the order the windows were opened.
    struct Case {
        int tab;
        Qt::MouseButton button;
        CZrICDoc* active;
        int ribbon;
    };
    const Case cases[] = {
        {1, Qt::LeftButton, sequence, ID_TAB_RUN},     {0, Qt::RightButton, processing, ID_TAB_SYSTEM},
        {2, Qt::LeftButton, instrument, ID_TAB_INSTRUMENT}, {3, Qt::LeftButton, calibration, ID_TAB_CALIBRATE},
        {4, Qt::RightButton, print, ID_TAB_SYSTEM},    {4, Qt::LeftButton, print, ID_TAB_REPORT},
        {0, Qt::LeftButton, processing, ID_TAB_PROCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << (c.button == Qt::LeftButton ? " left" : " right"));
        frame->SelectRibbonTab(ID_TAB_SYSTEM);
        QTest::mouseClick(tabs, c.button, Qt::NoModifier, tabs->tabRect(c.tab).center());
        QApplication::processEvents();
        EXPECT_EQ(docs->GetActiveDoc(), c.active);
        EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), c.ribbon);
        if (c.ribbon == ID_TAB_RUN)
            EXPECT_EQ(mode->currentText(), QStringLiteral("被动"));
    }
}

}  // namespace

// A chromatogram whose details cannot be read opens nothing: the user is
// told why, and an open processing window keeps its own chromatogram.
TEST_F(ChromProcess, AChromatogramWhoseDetailsCannotBeReadSaysWhyAndOpensNothing)
{
    auto* otherTask = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(otherTask));
    const std::string other = Stored("IC-002", otherTask)->m_guid;
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    IC_Chromatogram* good = mgr->GetChrom(chromGuid, false);
    IC_Chromatogram* broken = mgr->GetChrom(other, false);
    ASSERT_TRUE(good && broken);

    struct Case {
        const char* table;   // away while the chromatogram opens
        const char* reason;
    };
    const Case cases[] = {
        {"tb_chromdatas", "获取谱图数据失败"},
        {"tb_peakFPoint", "获取普峰数据失败"},
        {"tb_chromatogramext", "获取tb_chromatogramext数据失败"},
    };
    for (bool windowOpen : {true, false}) {
        if (windowOpen) {
            OpenFromList(good);
            ASSERT_NE(Window(), nullptr);
        }
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.table) + (windowOpen ? " with a window open" : " without a window"));
            ASSERT_FALSE(broken->IsDetailsLoaded());
            ASSERT_TRUE(db.Exec(std::string("rename table ") + k.table + " to away_table"));
            MessageBoxRecorder boxes;
            OpenFromList(broken);
            ASSERT_TRUE(db.Exec(std::string("rename table away_table to ") + k.table));
            const QString told = QStringLiteral("谱图“IC-002”的数据读取失败（%1），无法打开").arg(QString::fromUtf8(k.reason));
            EXPECT_EQ(std::count(boxes.texts.begin(), boxes.texts.end(), told), 1);
            if (windowOpen) {
                ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
                EXPECT_EQ(Doc()->GetChrom(), good);
                EXPECT_EQ(Chart()->ZrProcessChartController::GetChrom(), good);
            } else {
                EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
            }
        }
        if (windowOpen) {
            Doc()->OnCloseDocument();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
        }
    }
}

namespace {

// A stored part the detail load could not read, and the part's name.
struct LoadGap {
    const char* table;
    const char* part;
    const char* name;  // of the case
};

class ChromProcessLoadGap : public ChromProcess, public ::testing::WithParamInterface<LoadGap> {};

}  // namespace

// A chromatogram opened while one of its stored parts could not be read
// refuses to save over it, and the box names the part.
TEST_P(ChromProcessLoadGap, TheSaveFailureNamesThePartTheLoadMissed)
{
    const LoadGap& k = GetParam();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    IC_Chromatogram* c = mgr->GetChrom(chromGuid, false);
    ASSERT_TRUE(c != nullptr && !c->IsDetailsLoaded());
    ASSERT_TRUE(db.Exec(std::string("rename table ") + k.table + " to away_table"));
    OpenFromList(c);
    ASSERT_TRUE(db.Exec(std::string("rename table away_table to ") + k.table));
    ASSERT_NE(Window(), nullptr);
    ASSERT_EQ(Doc()->GetChrom(), c);
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    ASSERT_TRUE(c->IsUnsaved());
    MessageBoxRecorder boxes;
    ReasonAnswer reasons;
    frame->OnCommand(ID_PROCESS_SAVE);
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("谱图“IC-001”的%1数据未能读出，积分结果保存失败，修改仍未保存！")
                                                    .arg(QString::fromUtf8(k.part))});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Audits("重新积分"), 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, ChromProcessLoadGap,
                         ::testing::Values(LoadGap{"tb_peakridings", "骑峰", "Riders"},
                                           LoadGap{"tb_chromintegralNew", "积分方法", "IntegrationMethod"}),
                         [](const ::testing::TestParamInfo<LoadGap>& info) { return std::string(info.param.name); });

// A save whose row refuses the chromatogram's calibration GUID is a failed
// save: told, the window keeps its changes and nothing is recorded; the
// chromatogram keeps the calibration its row holds.
TEST_F(ChromProcess, ASaveWhoseRowRefusedTheCalibrationIsToldAndKeepsTheChanges)
{
    IC_CalibrateData* cal = Quantify({chrom});
    ASSERT_EQ(chrom->GetCalibrateGuid(), cal->m_guid);
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    // The integration's time differs from the stored one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    frame->OnCommand(1680);
    Click(Control(), AtTime(1.2));
    Click(Control(), AtTime(1.8));
    ASSERT_TRUE(chrom->IsUnsaved());
    // Refused: the row's write that changes neither its time nor its
    // calibration, the calibration GUID written again by the save.
    ASSERT_TRUE(db.Exec("create trigger refuse_calibration before update on tb_chromatogram for each row begin "
                        "if new.Guid = '" + chromGuid + "' and new.LastModifyTime <=> old.LastModifyTime "
                        "and new.CalibrateGuid <=> old.CalibrateGuid then signal sqlstate '45000' "
                        "set message_text = 'refused by the test'; end if; end"));
    MessageBoxRecorder boxes;
    ReasonAnswer reasons;
    frame->OnCommand(ID_PROCESS_SAVE);
    ASSERT_TRUE(db.Exec("drop trigger refuse_calibration"));
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("谱图“IC-001”的积分结果保存失败，修改仍未保存！")});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_TRUE(chrom->IsUnsaved());
    EXPECT_EQ(Audits("重新积分"), 0);
    EXPECT_EQ(chrom->GetCalibrateGuid(),
              db.Value("select CalibrateGuid from tb_chromatogram where Guid = '" + chromGuid + "'"));
}

namespace {

// What a chromatogram holds after its details load: each series (name,
// kind and its values), the display points, the peaks with their areas
// and outlines.
struct Details {
    std::vector<std::string> series;
    std::vector<std::pair<double, double>> points;
    std::string peaks;
    std::string outline;
};

Details DetailsOf(IC_Chromatogram* c)
{
    Details d;
    for (CValueNode* node : c->GetNodes()) {
        std::vector<ZrValueSmart> values;
        c->CopyNodeValues(node, values);
        std::string text = node->name + "/" + std::to_string(node->kind) + ":";
        char value[32];
        for (const ZrValueSmart& v : values) {
            if (v.type == CValueSmart::Type_Double)
                std::snprintf(value, sizeof value, "%.17g,", v.value.doubleValue);
            else if (v.type == CValueSmart::Type_Int)
                std::snprintf(value, sizeof value, "%d,", v.value.intValue);
            else
                std::snprintf(value, sizeof value, "%llu,", static_cast<unsigned long long>(v.value.uint64Value));
            text += value;
        }
        d.series.push_back(text);
    }
    std::vector<ZrPoint> points;
    c->GetPoints(points);
    for (const ZrPoint& p : points)
        d.points.emplace_back(p.x, p.y);
    d.peaks = PeakTable(c);
    d.outline = Outline(c);
    return d;
}

}  // namespace

// A detail load that fails part way leaves the chromatogram as it was
// before it, however often it fails: once the store answers again, the
// chromatogram opened from the list holds each series once, every point
// and every peak as a fresh load of the store gives them.
TEST_F(ChromProcess, AFailedDetailLoadLeavesNothingBehindAndTheNextOpenEqualsAFreshLoad)
{
    auto* otherTask = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(otherTask));
    const std::string other = Stored("IC-002", otherTask)->m_guid;
    const std::unique_ptr<IC_Chromatogram> fresh = Reopened(other);
    ASSERT_NE(fresh, nullptr);
    const Details expected = DetailsOf(fresh.get());
    ASSERT_EQ(expected.series.size(), 1u);
    ASSERT_FALSE(expected.points.empty());
    ASSERT_FALSE(expected.peaks.empty());

    // Away while the chromatogram opens: the series, the peaks, the peak
    // shapes (read after the peaks), the display range (read last).
    const char* const tables[] = {"tb_chromdatas", "tb_peakFPoint", "tb_peakShape", "tb_chromatogramext"};
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(mgr->Reload());
        IC_Chromatogram* c = mgr->GetChrom(other, false);
        ASSERT_NE(c, nullptr);
        ASSERT_FALSE(c->IsDetailsLoaded());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(db.Exec(std::string("rename table ") + table + " to away_table"));
            MessageBoxRecorder boxes;
            OpenFromList(c);
            ASSERT_TRUE(db.Exec(std::string("rename table away_table to ") + table));
            // One reason (a read the server refused may add its own box).
            EXPECT_EQ(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                                    [](const QString& t) { return t.endsWith(QStringLiteral("无法打开")); }),
                      1);
            EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
            EXPECT_FALSE(c->IsDetailsLoaded());
            EXPECT_TRUE(c->GetNodes().empty());
            EXPECT_TRUE(c->GetPeaks().empty());
        }
        MessageBoxRecorder none;
        OpenFromList(c);
        EXPECT_TRUE(none.texts.empty());
        ASSERT_NE(Window(), nullptr);
        EXPECT_EQ(Doc()->GetChrom(), c);
        const Details loaded = DetailsOf(c);
        EXPECT_EQ(loaded.series, expected.series);
        EXPECT_TRUE(loaded.points == expected.points) << loaded.points.size() << " points, " << expected.points.size()
                                                      << " in a fresh load";
        EXPECT_EQ(loaded.peaks, expected.peaks);
        EXPECT_EQ(loaded.outline, expected.outline);
        Doc()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    }
}

// The list's "谱图叠加" over chromatograms of which some cannot be read:
// each of those is named with the reason and left out, the others are
// overlaid; with none left nothing opens.
TEST_F(ChromProcess, TheOverlayNamesAndLeavesOutAChromatogramWhoseDetailsCannotBeRead)
{
    const std::string second = Stored("IC-002")->m_guid;
    const std::string third = Stored("IC-003")->m_guid;
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    const std::vector<IC_Chromatogram*> row = Listed();
    ASSERT_EQ(row.size(), 3u);
    auto told = [](IC_Chromatogram* c) {
        return QStringLiteral("谱图“%1”的数据读取失败（获取谱图数据失败），无法打开").arg(QString::fromStdString(c->m_name));
    };

    // None of the two can be read: two reasons, no window.
    {
        ASSERT_TRUE(db.Exec("rename table tb_chromdatas to away_table"));
        MessageBoxRecorder boxes;
        ListMenu({row[1], row[2]}, "谱图叠加");
        ASSERT_TRUE(db.Exec("rename table away_table to tb_chromdatas"));
        EXPECT_EQ(boxes.texts, (std::vector<QString>{told(row[1]), told(row[2])}));
        EXPECT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    }
    // One of them read before: it alone is overlaid.
    OpenFromList(row[0]);
    ASSERT_NE(Doc(), nullptr);
    {
        ASSERT_TRUE(db.Exec("rename table tb_chromdatas to away_table"));
        MessageBoxRecorder boxes;
        ListMenu({row[0], row[1]}, "谱图叠加");
        ASSERT_TRUE(db.Exec("rename table away_table to tb_chromdatas"));
        EXPECT_EQ(boxes.texts, (std::vector<QString>{told(row[1])}));
        ASSERT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);
        EXPECT_EQ(Doc()->GetChrom(), row[0]);
        EXPECT_TRUE(Doc()->m_bOverlap);
        EXPECT_EQ(Doc()->m_overlap, (std::vector<IC_Chromatogram*>{row[0]}));
        EXPECT_EQ(Chart()->GetChrom(0), row[0]);
        EXPECT_EQ(Chart()->GetChrom(1), nullptr);
        EXPECT_FALSE(row[1]->IsDetailsLoaded());
    }
    // Readable again, both are overlaid.
    {
        MessageBoxRecorder boxes;
        ListMenu({row[0], row[1]}, "谱图叠加");
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(Doc()->m_overlap, (std::vector<IC_Chromatogram*>{row[0], row[1]}));
        EXPECT_EQ(Chart()->GetChrom(1), row[1]);
    }
}

// A chromatogram whose end-of-run store the server refused waits in memory
// for a later store. Changes to it thrown away by "否" give back the
// integration of its run and its modified time, and that, not the changes,
// is what its file holds and the store takes once the server accepts it.
TEST_F(ChromProcess, DiscardedChangesToAChromatogramWaitingForTheStoreGiveBackTheRunsIntegration)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    IC_Chromatogram* kept = Stored("IC-K");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    const std::string run = Outline(kept);
    const std::string runPeaks = PeakTable(kept);
    ASSERT_EQ(kept->GetPeaks().size(), 3u) << run;
    // The modified time the kept file holds ("modified <length>\n<time>\n").
    auto fileTime = [kept] {
        std::ifstream in(IC_ChromatogramMgr::GetKeptFolder() + "/" + kept->m_guid + ".chrom", std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        const std::string text = content.str();
        const size_t key = text.find("\nmodified ");
        const size_t at = key == std::string::npos ? key : text.find('\n', key + 1);
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    const std::time_t keptTime = kept->GetLastModifyTime();
    const std::string keptText = kept->GetLastModifyTimeStr();
    ASSERT_EQ(fileTime(), std::to_string(keptTime));
    // The edit falls in a later second than the run's end.
    QTest::qWait(1100);

    OpenFromList(kept);
    ASSERT_NE(Window(), nullptr);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    frame->OnCommand(1680);  // the peak at 3 min deleted
    Click(Control(), AtTime(2.6));
    Click(Control(), AtTime(3.4));
    QApplication::processEvents();
    ASSERT_TRUE(Doc()->IsModified());
    ASSERT_EQ(kept->GetPeaks().size(), 2u) << Outline(kept);
    ASSERT_NE(kept->GetLastModifyTime(), keptTime);
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(no.texts.size(), 1u);
    }
    ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    EXPECT_EQ(Outline(kept), run);
    EXPECT_EQ(PeakTable(kept), runPeaks);
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    // What the choosers list and a restart would read.
    EXPECT_EQ(kept->GetLastModifyTimeStr(), keptText);
    EXPECT_EQ(fileTime(), std::to_string(keptTime));

    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    const std::unique_ptr<IC_Chromatogram> stored = Reopened(kept->m_guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Outline(stored.get()), run);
    EXPECT_EQ(PeakTable(stored.get()), runPeaks);
    EXPECT_EQ(db.Value("select LastModifyTime from tb_chromatogram where Guid = '" + kept->m_guid + "'"), keptText);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A chromatogram waiting for its end-of-run store, edited in an open
// window and not saved: the store retry stores the run's end but none of
// the window's changes, and writes no audit line; the window's save stores
// them with their reason and the retry then finishes the run's store.
TEST_F(ChromProcess, TheStoreRetryLeavesAnOpenWindowsUnsavedChangesToItsSaveQuestion)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    IC_Chromatogram* kept = Stored("IC-K");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    ASSERT_EQ(kept->GetPeaks().size(), 3u) << Outline(kept);
    const std::string storedPeaks = "select count(*) from tb_peakFPoint where ChromGuid = '" + kept->m_guid + "'";

    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    frame->OnCommand(1680);  // the peak at 3 min deleted
    Click(Control(), AtTime(2.6));
    Click(Control(), AtTime(3.4));
    QApplication::processEvents();
    ASSERT_TRUE(Doc()->IsModified());
    const std::string edited = PeakTable(kept);
    ASSERT_EQ(kept->GetPeaks().size(), 2u) << Outline(kept);

    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    EXPECT_FALSE(mgr->StorePending());
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + kept->m_guid + "'"), "1");
    EXPECT_EQ(db.Value(storedPeaks), "0") << "the retry stored the window's unsaved peaks";
    EXPECT_EQ(Audits("重新积分"), 0);
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(PeakTable(kept), edited);

    {
        ReasonAnswer reasons(QStringLiteral("noise, not a peak"));
        frame->OnCommand(ID_PROCESS_SAVE);
        EXPECT_EQ(reasons.asked, 1);
    }
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content = '重新积分'"), "noise, not a peak");
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_EQ(Audits("重新积分"), 1);
    const std::unique_ptr<IC_Chromatogram> stored = Reopened(kept->m_guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(PeakTable(stored.get()), edited);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// The store retry may run at any moment of a window's edit: run while the
// chart's manual operation changes the chromatogram, it finds it unsaved
// already and leaves the edit to the window's save.
TEST_F(ChromProcess, AStoreRetryDuringAWindowsEditLeavesTheEditToTheWindow)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    IC_Chromatogram* kept = Stored("IC-K");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    // Filed before the window's own listeners: it runs as the operation has
    // been added and before the window integrates again.
    int retries = 0;
    ZrChrom_EventListenerIntegralOpCmd retry;
    retry.m_callback = [&](ZrEvent*) {
        if (retries++ == 0)
            mgr->StorePending();
    };
    kept->GetEventDispatcher().AddEventListener(&retry);
    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    frame->OnCommand(1680);  // the peak at 3 min deleted
    Click(Control(), AtTime(2.6));
    Click(Control(), AtTime(3.4));
    QApplication::processEvents();
    kept->GetEventDispatcher().EraseEventListener(&retry);
    ASSERT_EQ(retries, 1);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(db.Value("select count(*) from tb_peakFPoint where ChromGuid = '" + kept->m_guid + "'"), "0")
        << "the retry stored the window's edit";
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

namespace {

// Another thread waits for the mutex: glibc marks a lock with waiters 2.
bool Contended(std::recursive_mutex& m)
{
    return __atomic_load_n(&m.native_handle()->__data.__lock, __ATOMIC_RELAXED) > 1;
}

}  // namespace

// The store retry, on its own thread, looks at the chromatogram before a
// window's edit and reaches its store after it: it stores none of the
// edit, which stays the window's.
TEST_F(ChromProcess, AStoreRetryThatLookedBeforeAWindowsEditStoresNoneOfIt)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* kept = KeptIntegration("IC-K");
    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    std::thread retry;
    {
        // Held here, the peaks keep the retry waiting at its store.
        ZrCSLock held(kept->GetPeakLock());
        retry = std::thread([mgr] { mgr->StorePending(); });
        EXPECT_TRUE(WaitFor([&] { return Contended(kept->GetPeakLock()); }));
        frame->OnCommand(1680);  // the peak at 3 min deleted
        Click(Control(), AtTime(2.6));
        Click(Control(), AtTime(3.4));
    }
    retry.join();
    QApplication::processEvents();
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(kept->GetPeaks().size(), 2u) << Outline(kept);
    EXPECT_EQ(db.Value("select count(*) from tb_chromintegralNew where ChromGuid = '" + kept->m_guid + "'"), "0")
        << "the retry stored the window's edit";
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// Edits of the integration panel change the method, and the window then
// quantifies the new peaks. A store retry that runs meanwhile (here while
// it holds the chromatogram's calibration, which the quantitation waits
// for) finds the chromatogram unsaved and leaves the edit to the window.
TEST_F(ChromProcess, AStoreRetryDuringAnIntegrationPanelEditLeavesTheEditToTheWindow)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IntegralInfo* library = ZrIntegralMgr::GetInstance()->AddIntegral(std::string("大峰"));
    ASSERT_NE(library, nullptr);
    struct Case {
        const char* name;
        std::function<void(IntegralParameter_DlgProcess*)> edit;
    };
    const Case cases[] = {
        {"a minimum area typed into the operation table",
         [](IntegralParameter_DlgProcess* page) {
             CEditReport& grid = page->GetTablePane().GetReport();
             grid.SetFocusedRow(grid.GetRows()->GetAt(2));
             grid.CommitEdit(grid.GetRows()->GetAt(2), grid.GetColumns()->GetAt(3), QStringLiteral("1.3"));
             grid.SetFocusedRow(grid.GetRows()->GetAt(0));
         }},
        {"an integration window added by the table's toolbar",
         [](IntegralParameter_DlgProcess* page) { page->GetTablePane().GetToolBar().FindButton(111)->Execute(); }},
        {"a library method opened",
         [library](IntegralParameter_DlgProcess* page) {
             OnModal<IC_IntegralChooseDlg>([library](IC_IntegralChooseDlg* dlg) {
                 dlg->GetList().SelectRowOf(library);
                 dlg->findChild<QPushButton*>("1")->click();
             });
             page->findChild<QPushButton*>("1029")->click();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IC_Chromatogram* kept = KeptIntegration("IC-K");
        IC_CalibrateData* cal = Quantify({kept});
        OpenFromList(kept);
        ASSERT_EQ(Doc()->GetChrom(), kept);
        ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
        tabs->SetCurSel(2);
        std::atomic<bool> holding{false}, ran{false};
        std::thread retry([&] {
            std::lock_guard held(cal->GetLock());
            holding = true;
            if (WaitFor([&] { return Contended(cal->GetLock()); })) {
                mgr->StorePending();
                ran = true;
            }
        });
        EXPECT_TRUE(WaitFor([&] { return holding.load(); }));
        k.edit(tabs->GetIntegral());
        retry.join();
        QApplication::processEvents();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(db.Value("select count(*) from tb_chromintegralNew where ChromGuid = '" + kept->m_guid + "'"),
                  "0")
            << "the retry stored the window's edit";
        EXPECT_EQ(mgr->GetPendingCount(), 1u);
        {
            MessageBoxRecorder no(IDNO);
            frame->GetMdiClient()->currentSubWindow()->close();
            QApplication::processEvents();
        }
        EXPECT_TRUE(mgr->StorePending());
    }
    ZrIntegralMgr::GetInstance()->DelIntegral(library);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A time typed into an operation's row is the method's at once, before
// the row is left: a store retry then stores none of it.
TEST_F(ChromProcess, ATimeTypedIntoTheOperationTableIsLeftToTheWindowsSave)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* kept = KeptIntegration("IC-K");
    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
    tabs->SetCurSel(2);
    IntegralParameter_DlgProcess* page = tabs->GetIntegral();
    page->GetTablePane().GetToolBar().FindButton(111)->Execute();  // an integration window
    {
        ReasonAnswer reasons;
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    ASSERT_FALSE(Doc()->IsModified());
    const std::string startSql = "select StartOpX from tb_chromintegralop where ChromGuid = '" + kept->m_guid + "'";
    ASSERT_EQ(db.Value(startSql), "0");
    CEditReport& grid = page->GetTablePane().GetReport();
    grid.SetFocusedRow(grid.GetRows()->GetAt(4));
    grid.CommitEdit(grid.GetRows()->GetAt(4), grid.GetColumns()->GetAt(1), QStringLiteral("0.5"));
    mgr->StorePending();
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(db.Value(startSql), "0") << "the retry stored the typed time";
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// The same changes thrown away by "否" after the retry: the next retry
// stores the run's integration.
TEST_F(ChromProcess, ChangesDiscardedAfterTheStoreRetryLetItStoreTheRunsIntegration)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    IC_Chromatogram* kept = Stored("IC-K");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    const std::string runPeaks = PeakTable(kept);

    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    frame->OnCommand(1680);  // the peak at 3 min deleted
    Click(Control(), AtTime(2.6));
    Click(Control(), AtTime(3.4));
    QApplication::processEvents();
    ASSERT_EQ(kept->GetPeaks().size(), 2u) << Outline(kept);
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    EXPECT_FALSE(mgr->StorePending());
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(no.texts.size(), 1u);
    }
    EXPECT_EQ(PeakTable(kept), runPeaks);
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_EQ(Audits("重新积分"), 0);
    const std::unique_ptr<IC_Chromatogram> stored = Reopened(kept->m_guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(PeakTable(stored.get()), runPeaks);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A kept run shown unchanged in a processing window, a time typed into its
// integration window's cell and not yet entered, while another workstation
// saves an integration of its own: the store retry, on its own thread,
// finds that integration standing and leaves the run's method and peaks to
// the window. The time entered changes the window's operation. Thrown away
// at the close, the next retry takes the stored integration, and the
// window opened again shows its operations.
TEST_F(ChromProcess, AStoreRetryReplacesNoMethodOfARunAWindowShows)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    MessageBoxRecorder boxes(IDNO);
    IC_Chromatogram* kept = KeptIntegration("IC-K");
    const std::string guid = kept->m_guid;
    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    IntegralParameter_DlgProcess* page = IntegralPage();
    CEditReport& grid = page->GetTablePane().GetReport();
    ClickTableButton(page, 111);  // "新增区间操作"
    {
        ReasonAnswer reasons;
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    ASSERT_FALSE(Doc()->IsModified());
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    {
        // Another workstation's integration: the higher peaks only.
        std::unique_ptr<IC_Chromatogram> other = Reopened(guid);
        ASSERT_NE(other, nullptr);
        other->GetIntegral()->MinHeight = 5;
        other->PeakIntegral(false, false);
        ASSERT_TRUE(other->SaveIntegral());
    }
    const std::string ownPeaks = PeakTable(kept);
    TypeInto(grid, 4, 1, "0.7", false);
    QLineEdit* editor = CellEditor(grid);
    ASSERT_NE(editor, nullptr);
    std::thread([mgr] { mgr->StorePending(); }).join();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    IntegralInfo* method = kept->GetIntegral();
    ASSERT_EQ(method->GetOps().size(), 1u);
    EXPECT_DOUBLE_EQ(method->GetOps()[0]->GetPointA().x, 0.7);
    ASSERT_EQ(grid.GetRows()->GetCount(), 5);
    auto* row = dynamic_cast<IntegralOpRecord*>(grid.GetRows()->GetAt(4)->GetRecord());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOp(), method->GetOps()[0]);

    const QPointer<QMdiSubWindow> window = frame->GetMdiClient()->currentSubWindow();
    window->close();
    QApplication::processEvents();
    ASSERT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("是否保存对“IC-K”的更改？")});
    EXPECT_EQ(PeakTable(kept), ownPeaks);
    // Gone, as the event loop deletes it.
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    std::thread([mgr] { mgr->StorePending(); }).join();
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    const std::unique_ptr<IC_Chromatogram> stored = Reopened(guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(PeakTable(kept), PeakTable(stored.get()));
    EXPECT_NE(PeakTable(kept), ownPeaks);
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return boxes.texts.size() == 2;
    }));
    EXPECT_TRUE(boxes.texts.back().contains(QStringLiteral("数据库保留该积分结果"))) << boxes.texts.back().toStdString();
    OpenFromList(kept);
    ASSERT_EQ(Doc()->GetChrom(), kept);
    CEditReport& shown = IntegralPage()->GetTablePane().GetReport();
    ASSERT_EQ(kept->GetIntegral()->GetOps().size(), 1u);
    ASSERT_EQ(shown.GetRows()->GetCount(), 5);
    row = dynamic_cast<IntegralOpRecord*>(shown.GetRows()->GetAt(4)->GetRecord());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOp(), kept->GetIntegral()->GetOps()[0]);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

namespace {

// Every cell of the processing window's result table, row by row.
std::vector<QStringList> ResultCells(CZrSplitChildFrame_Process* window)
{
    std::vector<QStringList> cells;
    ZrChromResultReportController* results = window ? window->GetTabView()->GetTabs()->GetResults() : nullptr;
    if (results == nullptr)
        return cells;
    CEditReport* grid = results->GetEditReport();
    for (int r = 0; r < grid->GetRows()->GetCount(); ++r) {
        CXTPReportRecord* record = grid->GetRows()->GetAt(r)->GetRecord();
        QStringList row;
        for (int i = 0; i < record->GetItemCount(); ++i)
            row << record->GetItem(i)->GetCaption(nullptr);
        cells.push_back(row);
    }
    return cells;
}

std::string Text(const std::vector<QStringList>& cells)
{
    QStringList rows;
    for (const QStringList& row : cells)
        rows << row.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

// A saved peak deletion, then other changes thrown away by "否" on
// closing: the chromatogram reopened in the same session shows, cell by
// cell, the result table a fresh load of the store shows: the compound
// names, the concentrations and the row of the compound not found.
TEST_F(ChromProcess, DiscardedChangesLeaveTheResultTableAsAFreshLoadShowsIt)
{
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "阴离子";
    const struct {
        const char* name;
        double time, area;
    } compounds[] = {{"F-", 1.5, 3}, {"Cl-", 3.0, 2}, {"NO3-", 5.0, 1.5}};
    for (const auto& c : compounds) {
        ZrCompoundInfo* compound = calibkit::Compound(c.name, c.time, 1, {1});
        compound->AddChrom(calibkit::Entry(std::string("std-") + c.name, 1, 1, {{c.time, c.area, 0.0, "", 0.0}}));
        cal->AddCompound(compound);
    }
    ASSERT_TRUE(cal->Calc()) << cal->GetLastError();
    chrom->SetCalibrateGuid(cal->m_guid);
    chrom->DoCalibrate(true);

    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    auto apply = [&](int command, double first, double second) {
        frame->OnCommand(command);
        Click(Control(), AtTime(first));
        Click(Control(), AtTime(second));
        QApplication::processEvents();
    };
    apply(1680, 4.6, 5.4);   // the nitrate peak deleted
    {
        ReasonAnswer reasons(QStringLiteral("no nitrate"));
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
    }
    ASSERT_FALSE(Doc()->IsModified());
    const std::vector<QStringList> saved = ResultCells(Window());

    apply(1680, 2.6, 3.4);   // the chloride peak deleted
    apply(1693, 4.6, 5.4);   // a peak where nitrate was
    ASSERT_TRUE(Doc()->IsModified());
    ASSERT_NE(Text(ResultCells(Window())), Text(saved));
    {
        MessageBoxRecorder no(IDNO);
        frame->GetMdiClient()->currentSubWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(no.texts.size(), 1u);
    }
    ASSERT_TRUE(frame->GetMdiClient()->subWindowList().isEmpty());
    OpenFromList(chrom);
    ASSERT_NE(Window(), nullptr);
    const std::vector<QStringList> reopened = ResultCells(Window());

    // A fresh load: the chromatogram and the calibration's results read
    // anew from the store.
    Doc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    {
        std::lock_guard lock(cal->GetLock());
        for (IC_CalibrateData_Chrom* entry : cal->GetCaribrateChromsUnknow())
            delete entry;
        cal->GetCaribrateChromsUnknow().clear();
        ASSERT_TRUE(ZrDBTool::GetInstance().GetUnknowChroms(cal));
    }
    IC_Chromatogram* fresh = IC_ChromatogramMgr::GetInstance()->GetChrom(chromGuid, false);
    ASSERT_NE(fresh, nullptr);
    OpenFromList(fresh);
    ASSERT_NE(Window(), nullptr);
    const std::vector<QStringList> loaded = ResultCells(Window());

    ASSERT_EQ(loaded.size(), 3u) << Text(loaded);
    EXPECT_EQ(loaded[0].value(0), QStringLiteral("F-"));
    EXPECT_EQ(loaded[1].value(0), QStringLiteral("Cl-"));
    EXPECT_EQ(loaded[2].value(0), QStringLiteral("NO3-"));
    EXPECT_EQ(Text(loaded), Text(saved));
    EXPECT_EQ(Text(reopened), Text(loaded));
}

// A window's first paint shows its own chromatogram: the chart grabbed
// right after the window opens (or takes another chromatogram), before any
// other event, is what a whole redraw of the chart shows at that moment,
// with the chromatogram's name in the legend.
TEST_F(ChromProcess, AWindowsFirstPaintShowsItsOwnChromatogram)
{
    auto* otherTask = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(otherTask));
    IC_Chromatogram* other = Stored("IC-002", otherTask, [](double t) {
        return 0.002 * t + chromkit::Gauss(t, 40, 2.2, 0.08) + chromkit::Gauss(t, 25, 6.5, 0.1);
    });
    auto check = [](const char* what, ZrChartControl* chart, IC_Chromatogram* shown) {
        SCOPED_TRACE(what);
        const QImage first = chart->grab().toImage();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage whole = chart->grab().toImage();
        if (const char* dir = std::getenv("ORVEL_TEST_SHOTS")) {
            first.save(QString::fromUtf8(dir) + "/" + what + "-first.png");
            whole.save(QString::fromUtf8(dir) + "/" + what + "-whole.png");
        }
        EXPECT_TRUE(first == whole);
        QStringList legend;
        for (int i = 0; chart->legend && i < chart->legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i)))
                legend << item->plottable()->name();
        EXPECT_TRUE(legend.contains(QString::fromStdString(shown->m_name))) << legend.join(',').toStdString();
    };

    // A new processing window, then the same window taking the other one.
    frame->GetChromPane()->QueryAll();
    frame->OpenChromProcess(chrom);
    ASSERT_NE(Window(), nullptr);
    check("new", Control(), chrom);
    QApplication::processEvents();
    frame->OpenChromProcess(other);
    ASSERT_EQ(Doc()->GetChrom(), other);
    check("retargeted", Control(), other);
    QApplication::processEvents();

    // A new calibration window over the first chromatogram.
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->ChromGuid = chromGuid;
    CZrICDoc* doc = frame->GetDocs()->ShowCalibrate(cal);
    ASSERT_NE(doc, nullptr);
    auto* split = qobject_cast<CZrSplitChildFrame_Calculate*>(doc->GetFrames().front()->widget());
    ASSERT_NE(split, nullptr);
    ZrChartControl* calibration = split->GetChromView()->GetPane().GetChart();
    check("calibration", calibration, chrom);
    QApplication::processEvents();
    // The window taking another calibration with the other chromatogram.
    IC_CalibrateData* next = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    next->ChromGuid = other->m_guid;
    ASSERT_EQ(frame->GetDocs()->ShowCalibrate(next), doc);
    check("calibration retargeted", calibration, other);
}

// A chromatogram opened into the open window by a double click on its row
// takes the whole chart, again and again, from a window of one chromatogram
// and from an overlap with the other curves shown or hidden: its curve
// alone with its values, its name alone in the legend, its unit on the Y
// axis, its peaks' labels, and a first paint that is a whole redraw's.
TEST_F(ChromProcess, AChromatogramOpenedIntoTheWindowTakesTheWholeChart)
{
    IC_Chromatogram* second = Stored("IC-002", nullptr, [](double t) {
        return 0.002 * t + chromkit::Gauss(t, 40, 2.2, 0.08) + chromkit::Gauss(t, 25, 6.5, 0.1);
    });
    IC_Chromatogram* third = Stored("IC-003", nullptr, [](double t) {
        return chromkit::Gauss(t, 3, 1.0, 0.05) + chromkit::Gauss(t, 12, 3.5, 0.05) + chromkit::Gauss(t, 7, 6.0, 0.07);
    });
    // What the chart shows and what it should show for the chromatogram.
    auto shows = [this] {
        ZrChartControl* control = Control();
        QStringList curves, legend;
        for (int i = 0; i < control->graphCount(); ++i)
            if (control->graph(i)->visible())
                curves << control->graph(i)->name();
        for (int i = 0; control->legend && i < control->legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(control->legend->item(i)))
                legend << item->plottable()->name();
        ZrProcessChartSeries* labelled = Chart()->GetProcessSeries();
        QStringList labels;
        if (labelled)
            for (const auto& label : labelled->GetLabels())
                labels << QString::fromStdWString(label->m_name);
        return QStringLiteral("curves %1; legend %2; unit %3; labels of %4: %5")
            .arg(curves.join(','), legend.join(','), control->GetContent()->GetDiagram()->GetAxisY(0)->GetAxis()->label(),
                 labelled ? labelled->GetName() : QString(), labels.join(','))
            .toStdString();
    };
    auto expected = [](IC_Chromatogram* c) {
        std::vector<ZrPeak*> peaks;
        c->GetAllPeaks(peaks);
        QStringList labels;
        for (ZrPeak* p : peaks)
            labels << QString::fromStdString(c->GetPeakName(p));
        const QString name = QString::fromStdString(c->m_name);
        return QStringLiteral("curves %1; legend %1; unit %2; labels of %1: %3")
            .arg(name, QString::fromStdWString(c->GetYUnitStr()), labels.join(','))
            .toStdString();
    };
    auto check = [&](IC_Chromatogram* c) {
        SCOPED_TRACE(c->m_name);
        ZrChartControl* control = Control();
        const QImage first = control->grab().toImage();
        ASSERT_EQ(Doc()->GetChrom(), c);
        EXPECT_EQ(Doc()->GetTitle(), QString::fromStdString(c->m_name));
        EXPECT_EQ(shows(), expected(c));
        std::vector<ZrPoint> points;
        c->GetPoints(points);
        QCPGraph* curve = Chart()->GetProcessSeries() ? Chart()->GetProcessSeries()->GetGraph() : nullptr;
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->data()->size(), static_cast<int>(points.size()));
        for (size_t i : {size_t(0), points.size() / 3, points.size() - 1})
            EXPECT_DOUBLE_EQ(curve->data()->at(static_cast<int>(i))->value, points[i].y) << i;
        control->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(first == control->grab().toImage()) << "the first paint is a whole redraw's";
    };

    DoubleClickRow(chrom);
    ASSERT_NE(Window(), nullptr);
    check(chrom);
    for (int round = 0; round < 4; ++round)
        for (IC_Chromatogram* c : {second, third, chrom}) {
            DoubleClickRow(c);
            check(c);
        }
    EXPECT_EQ(frame->GetMdiClient()->subWindowList().size(), 1);

    // From an overlap, with the other curves shown ("谱图叠加" ticked) and
    // hidden.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "overlap, all shown" : "overlap, own curve only");
        ListMenu({chrom, second}, "谱图叠加");
        ASSERT_TRUE(Doc()->m_bOverlap);
        if (Chart()->IsShowAll() != all)
            frame->OnCommand(ID_LABEL_SHOW_ALL);  // "谱图叠加"
        ASSERT_EQ(Chart()->IsShowAll(), all);
        DoubleClickRow(third);
        check(third);
        EXPECT_FALSE(Doc()->m_bOverlap);
    }
}

// At the screen sizes of a desktop the processing window opens with its
// chart fitted to the signal, and the integration page shows each of its
// buttons whole.
TEST_F(ChromProcess, AtEachScreenSizeTheChartFitsAndTheIntegrationPageShowsItsButtons)
{
    // Whether the widget lies inside each widget it is in.
    auto wholeInView = [](QWidget* w) {
        QWidget* top = w->window();
        const QRect mine(w->mapTo(top, QPoint()), w->size());
        for (QWidget* a = w->parentWidget(); a != nullptr; a = a->parentWidget())
            if (!QRect(a->mapTo(top, QPoint()), a->size()).contains(mine))
                return false;
        return w->isVisible();
    };
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    ASSERT_FALSE(points.empty());
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                              [](const ZrPoint& a, const ZrPoint& b) { return a.y < b.y; });
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        frame->GetMdiClient()->closeAllSubWindows();
        frame->resize(size);
        QApplication::processEvents();
        DoubleClickRow(chrom);
        ASSERT_NE(Window(), nullptr);
        QApplication::processEvents();
        ZrChartAxis* y = Control()->GetContent()->GetDiagram()->GetAxisY(0);
        EXPECT_LE(y->GetViewMinValue(), lo->y);
        EXPECT_GE(y->GetViewMaxValue(), hi->y);
        EXPECT_LT(y->GetViewMaxValue() - y->GetViewMinValue(), 4 * (hi->y - lo->y))
            << y->GetViewMinValue() << " to " << y->GetViewMaxValue() << " in a pane of "
            << Control()->GetPaneView()->height() << " px";

        ZrProcessTabController* tabs = Window()->GetTabView()->GetTabs();
        tabs->SetCurSel(ZrProcessTabController::kIntegral);
        QApplication::processEvents();
        // "...", "保存为积分方法", "打开积分方法", "选取阈值区间", "选取积分区间"
        for (const char* id : {"1001", "1028", "1029", "1030", "1031"}) {
            auto* b = tabs->GetIntegral()->findChild<QPushButton*>(QString::fromLatin1(id));
            ASSERT_NE(b, nullptr) << id;
            EXPECT_TRUE(wholeInView(b)) << b->text().toStdString();
        }
    }
}
