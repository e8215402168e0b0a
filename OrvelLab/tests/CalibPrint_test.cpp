// The calibration and print windows on the real main frame: a calibration
// made from stored standards through the product's choosers, calculated,
// named, saved, read back as after a restart and exported, its name
// dialog cancelled, its store failing and its change event; the print
// window of a stored chromatogram with its template, header and PDF, its
// refusal to print without a report, a failed print told with its reason
// and its sideways scrolling; new,
// viewed and changed print templates; the summary compound picked on the
// processing chart; and the calibration and report commands enabled by
// state and rights.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChooseChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrChromSummaryCompoundReportController.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateOpenDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateRTDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/CalibTestKit.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/tests/support/DialogScript.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ReportView.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUser/tests/support/ZrUserTestAccess.h"

namespace fs = std::filesystem;

namespace {

enum Who { ADMIN, NO_RIGHTS, ANALYST };

// The program's own printer chooser (its printer dialog), kept before a test
// replaces it.
const std::function<bool(QPrinter&)> kAskPrinter = ZrPrintPdfChooser::Printer();

void ClickOk(QWidget& dlg)
{
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
}

void Edit(CEditReport& grid, CXTPReportRecord* record, int column, const QString& text)
{
    CXTPReportRow* row = grid.GetRows()->Find(record);
    ASSERT_NE(row, nullptr);
    grid.CommitEdit(row, grid.GetColumns()->Find(column), text);
}

void Tick(CEditReport& grid, CXTPReportRecord* record, bool on)
{
    grid.ToggleCheck(grid.GetRows()->Find(record), grid.GetColumns()->Find(0), on);
}

// Ticks one chromatogram with a click on its box and another with the space
// bar on its row (focused by a click on its time), as the user does; answers
// the chromatograms the dialog then holds ticked.
std::vector<IC_Chromatogram*> TickByClickAndSpace(IC_ChromChooseDlg& dlg, IC_Chromatogram* clicked,
                                                  IC_Chromatogram* spaced)
{
    CEditReport& grid = dlg.GetPane().m_report;
    auto cell = [&grid](IC_Chromatogram* chrom, int column) {
        for (int i = 0; i < grid.GetRows()->GetCount(); ++i)
            if (auto* rec = dynamic_cast<ZrAllChromRecord2*>(grid.GetRows()->GetAt(i)->GetRecord());
                rec && rec->m_pChrom == chrom)
                return grid.IndexOf(grid.GetRows()->GetAt(i), column);
        ADD_FAILURE() << chrom->m_name << " is not offered";
        return QModelIndex();
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      ReportView::CheckBoxRect(grid, cell(clicked, 0)).center());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(cell(spaced, 1)).center());
    QTest::keyClick(&grid, Qt::Key_Space);
    std::vector<IC_Chromatogram*> ticked;
    for (ZrAllChromRecord2* rec : dlg.GetController()->CheckedRecords())
        ticked.push_back(rec->m_pChrom);
    return ticked;
}

void Press(CEditReportPane& pane, int id)
{
    pane.GetToolBar().FindButton(id)->Execute();
}

// Names the calibration in the next name dialog.
void AnswerName(const QString& name, bool ok = true)
{
    OnNextDialog<ZrSetNameDlg>([name, ok](ZrSetNameDlg& dlg) {
        dlg.GetEdit()->setText(name);
        if (ok)
            ClickOk(dlg);
        else
            static_cast<QDialog&>(dlg).reject();
    });
}

class CalibPrint : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        ZrDBTool::InstallLoaders();
    }
    void TearDown() override
    {
        ZrPrintPdfChooser::SaveFile() = nullptr;
        ZrPrintPdfChooser::Printer() = nullptr;
        ZrPrintTemplateNew_Dlg::BeforeRun() = nullptr;
        LabFrameTest::TearDown();
    }

    // Logs the user in and opens a new frame. The user without rights has
    // a role whose every mask is 0; the analyst may view chromatograms,
    // calibrations and templates, and print.
    void StartAs(Who who)
    {
        if (who == ADMIN) {
            CloseFrame();
            LogInRole(ROLE_ADMIN, NextLogin());
            OpenFrame();
            frame->UpdateCommandUI();
            return;
        }
        StartWith(who == NO_RIGHTS ? ROLE_USER1 : ROLE_OPERATOR, [who](int module) {
            if (who == NO_RIGHTS)
                return 0;
            if (module == MODULE_CHROM || module == MODULE_CALIBRATE || module == MODULE_PRINT_TEMPLATE)
                return int(RIGHT_VIEW);
            return module == MODULE_PRINT ? int(RIGHT_EXECUTE) : 0;
        });
    }

    // A user of the role whose masks are given per module.
    void StartWith(int role, const std::function<int(int)>& mask)
    {
        CloseFrame();
        SetRoleRights(role, mask);
        login = NextLogin();
        LogInRole(role, login);
        OpenFrame();
        frame->UpdateCommandUI();
    }

    void SetRoleRights(int role, const std::function<int(int)>& mask)
    {
        for (int module = 0; module < MODULE_COUNT; ++module)
            ASSERT_TRUE(db.Exec("replace into user_role values (" + std::to_string(role) + "," +
                                std::to_string(module) + "," + std::to_string(mask(module)) + ")"));
        ZrUserTestAccess::Reset();
    }

    static std::string NextLogin()
    {
        static int n = 0;
        return "calib" + std::to_string(++n);
    }

    void CloseFrame()
    {
        if (frame) {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
    }

    // Three standards stored by the store in a new current project, each
    // with two integrated peaks (1.5 and 3.0 min) of level-scaled height;
    // the chromatogram manager reads them back.
    void StoreStandards()
    {
        seq = calibkit::CurrentSeq({});
        for (int level = 1; level <= 3; ++level) {
            auto y = chromkit::Sample(5, 5, [level](double t) {
                return 0.001 * t + chromkit::Gauss(t, 10.0 * level, 1.5, 0.05) +
                       chromkit::Gauss(t, 6.0 * level, 3.0, 0.05);
            });
            std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(y, 5));
            c->m_name = "std" + std::to_string(level);
            c->SetIds(seq->GetProject()->m_guid, seq->m_guid, "");
            c->SetCreateTime(1700000000 + level);
            c->SetSampleType(static_cast<SampleType>(1));
            c->SetState(1);
            ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c.get()));
            ASSERT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(c.get()));
            c->PeakIntegral(false, false);
            ASSERT_TRUE(c->SaveIntegral());
            guids.push_back(c->m_guid);
        }
        ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        for (const std::string& g : guids) {
            stds.push_back(IC_ChromatogramMgr::GetInstance()->GetChrom(g, true));
            ASSERT_NE(stds.back(), nullptr);
        }
    }

    // A new template of that name, stored and listed.
    ZrPrintTemplate* NewTemplate(const char* name)
    {
        ZrPrintTemplateMgr& templates = ZrPrintTemplateMgr::GetInstance();
        templates.Reload();
        auto* t = new ZrPrintTempalteSingle();
        t->m_name = name;
        EXPECT_TRUE(templates.AddPrintTemplate(t));
        return t;
    }
    // The next template list answered by a double click on that template.
    void PickInNextTemplateList(const QString& name)
    {
        OnNextDialog<ZrPrintTemplateOpenDlg>([name](ZrPrintTemplateOpenDlg& dlg) {
            CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
            for (int i = 0; i < grid->GetRows()->GetCount(); ++i)
                if (grid->GetRows()->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr) == name)
                    grid->SetFocusedRow(grid->GetRows()->GetAt(i));
            dlg.GetTemplateList()->OnLButtonDblClk(0, QPoint());
        });
    }

    // Ticks the chromatograms in the next chromatogram chooser and confirms.
    void ChooseInNextChooser(const std::vector<IC_Chromatogram*>& pick)
    {
        OnNextDialog<IC_ChromChooseDlg>([pick](IC_ChromChooseDlg& dlg) {
            CEditReport& grid = dlg.GetPane().m_report;
            for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
                CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
                for (int i = 0; i < rows->GetCount(); ++i) {
                    auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(i));
                    if (rec && std::find(pick.begin(), pick.end(), rec->m_pChrom) != pick.end())
                        Tick(grid, rec, true);
                }
            }
            ClickOk(dlg);
        });
    }

    // A new calibration from the standards chosen in the product's chooser.
    CZrChromCalculateDoc* NewCalibration(const std::vector<IC_Chromatogram*>& pick)
    {
        ChooseInNextChooser(pick);
        frame->OnCommand(1706);
        return frame->GetActiveCalibrateDoc();
    }

    // The first level's concentration of a compound in its page's tree.
    static void EditConcent(CZrChromCalculateDoc* doc, int page, const QString& value)
    {
        QuanParameterSub_Dlg* p = doc->GetEditor()->GetTabController()->GetPages()[page];
        CEditReport& tree = *p->GetLevelTree()->GetEditReport();
        Edit(tree, tree.GetRecords()->GetAt(0), 1, value);
    }

    // The level of each standard in the level chooser of a compound page.
    void ChooseLevels(IC_CalibrateChooseChromDlg& dlg)
    {
        CEditReport& grid = dlg.GetPane().m_report;
        for (int s = 0; s < grid.GetRecords()->GetCount(); ++s) {
            CXTPReportRecords* rows = grid.GetRecords()->GetAt(s)->GetChilds();
            for (int i = 0; i < rows->GetCount(); ++i) {
                auto* rec = dynamic_cast<ZrCalibrateChromRecord*>(rows->GetAt(i));
                ASSERT_NE(rec, nullptr);
                const auto at = std::find(guids.begin(), guids.end(), rec->m_pChrom->m_guid) - guids.begin();
                ASSERT_LT(at, 3);
                Edit(grid, rec, 4, QStringLiteral("等级%1").arg(at + 1));
            }
        }
    }

    // Through the editor of the window: both peaks become compounds with
    // three levels, one standard per level, and concentrations.
    void EditCalibration(CZrCalibrateView* editor)
    {
        ZrCalibrateTabController* tabs = editor->GetTabController();
        CEditReport& peaks = tabs->GetPeakPane().m_report;
        ASSERT_EQ(peaks.GetRecords()->GetCount(), 2);
        Tick(peaks, peaks.GetRecords()->GetAt(0), true);
        Tick(peaks, peaks.GetRecords()->GetAt(1), true);
        CEditReport& table = tabs->GetCompoundPane().m_report;
        Edit(table, table.GetRecords()->GetAt(0), 1, "氟");
        Edit(table, table.GetRecords()->GetAt(1), 1, "氯");
        ASSERT_EQ(tabs->GetPages().size(), 2u);
        for (QuanParameterSub_Dlg* page : tabs->GetPages()) {
            page->findChild<QComboBox*>("1044")->setCurrentIndex(2);
            OnNextDialog<IC_CalibrateChooseChromDlg>([this](IC_CalibrateChooseChromDlg& dlg) {
                ChooseLevels(dlg);
                ClickOk(dlg);
            });
            Press(page->GetLevelPane(), ZrCalcChromSubController::ID_CHOOSE);
        }
        OnNextDialog<IC_CalibrateEditConcDlg>([](IC_CalibrateEditConcDlg& dlg) {
            dlg.GetController()->Paste("1\t2\t4\n10\t20\t40");
            ClickOk(dlg);
        });
        Press(tabs->GetPages()[0]->GetLevelPane(), ZrCalcChromSubController::ID_CONC);
    }

    // A new calibration of the stored standards, edited as EditCalibration
    // does; null (with the failure reported) when that did not work.
    CZrChromCalculateDoc* EditedCalibration()
    {
        StoreStandards();
        CZrChromCalculateDoc* doc = HasFatalFailure() ? nullptr : NewCalibration(stds);
        if (doc == nullptr) {
            ADD_FAILURE() << "no calibration window";
            return nullptr;
        }
        EditCalibration(doc->GetEditor());
        return HasFatalFailure() ? nullptr : doc;
    }

    // The same, then calculated and stored under name (1709).
    CZrChromCalculateDoc* CalculatedCalibration(const QString& name)
    {
        CZrChromCalculateDoc* doc = EditedCalibration();
        if (doc == nullptr)
            return nullptr;
        AnswerName(name);
        frame->OnCommand(1709);
        if (doc->IsModified()) {
            ADD_FAILURE() << "the calculated calibration was not stored";
            return nullptr;
        }
        return doc;
    }

    // Opens the chromatogram for processing by a double click in the list.
    void OpenForProcessing(IC_Chromatogram* chrom)
    {
        ZrChromPane* list = frame->GetChromPane();
        ASSERT_NE(list, nullptr);
        list->QueryAll();
        list->OpenChrom(chrom);
        list->GetController()->OnLButtonDblClk(0, QPoint());
        QApplication::processEvents();
    }

    // Opens the calibration by "打开" (1708), chosen in the calibration list.
    void OpenFromCalibrationList(IC_CalibrateData* cal)
    {
        OnNextDialog<IC_CalibrateChromDlg>([cal](IC_CalibrateChromDlg& dlg) {
            CEditReport& list = dlg.GetPane().m_report;
            for (int i = 0; i < list.GetRows()->GetCount(); ++i)
                if (auto* rec = dynamic_cast<ZrCalibrateRecord*>(list.GetRows()->GetAt(i)->GetRecord());
                    rec && rec->m_pData == cal)
                    list.SetFocusedRow(list.GetRows()->GetAt(i));
            ClickOk(dlg);
        });
        frame->OnCommand(1708);
    }

    // The export command through the product's save chooser, which is
    // expected to offer fileName and is answered with that name in pdfDir;
    // the one message expected, then the report's text.
    std::string ExportPdf(int command, const QString& fileName, const QString& message)
    {
        const std::string pdf = pdfDir.filePath(fileName).toStdString();
        QString offered;
        ZrPrintPdfChooser::SaveFile() = [&](const QString& name) {
            offered = name;
            return QString::fromStdString(pdf);
        };
        boxes.texts.clear();
        frame->OnCommand(command);
        ZrPrintPdfChooser::SaveFile() = nullptr;
        EXPECT_EQ(offered, fileName);
        EXPECT_EQ(boxes.texts, (std::vector<QString>{message}));
        return reportkit::PdfText(pdf);
    }

    std::vector<std::string> Records(const std::string& content)
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select ClassName from tb_useroperate where Content = '" + content + "'"))
            out.push_back(row[0]);
        return out;
    }

    // The level tree of the first compound's page, shown by a click on its
    // tab in the active frame.
    CEditReport& LevelTree(CZrChromCalculateDoc* doc)
    {
        QApplication::setActiveWindow(frame);
        ZrCalibrateTabController* tabs = doc->GetEditor()->GetTabController();
        QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        QApplication::processEvents();
        return *tabs->GetPages()[0]->GetLevelTree()->GetEditReport();
    }

    CZrSplitChildFrame_Calculate* CalcWindow(CZrChromCalculateDoc* doc)
    {
        return doc ? qobject_cast<CZrSplitChildFrame_Calculate*>(doc->GetFirstView()) : nullptr;
    }

    IC_Seq* seq = nullptr;
    std::string login;
    std::vector<std::string> guids;
    std::vector<IC_Chromatogram*> stds;
    QTemporaryDir pdfDir;
};

// A compound as stored: name, concentrations, curve and its standards.
struct StoredCompound {
    std::string name;
    std::vector<double> concents;
    double k, b, r;
    std::vector<std::string> standards;   // by level
    bool operator==(const StoredCompound&) const = default;
};

std::vector<StoredCompound> Compounds(IC_CalibrateData* cal)
{
    std::vector<StoredCompound> out;
    for (ZrCompoundInfo* c : cal->CopyCompounds()) {
        StoredCompound s{c->m_name, c->Concents, c->k, c->b, c->r, {}};
        for (int level = 1; level <= 3; ++level) {
            std::vector<IC_CalibrateData_Chrom*> at;
            c->GetChromsByLevel(level, at);
            for (IC_CalibrateData_Chrom* e : at)
                s.standards.push_back(e->m_guid);
        }
        out.push_back(s);
    }
    return out;
}

// The calibration as a new manager reads it after a restart.
std::vector<StoredCompound> StoredCompounds(const std::string& guid, bool* calculated = nullptr,
                                            std::string* name = nullptr)
{
    std::vector<IC_CalibrateData*> loaded;
    EXPECT_TRUE(ZrDBTool::GetInstance().GetCalibrates(loaded));
    std::vector<StoredCompound> out;
    for (IC_CalibrateData* cal : loaded) {
        if (cal->m_guid == guid) {
            out = Compounds(cal);
            if (calculated)
                *calculated = cal->BCalculate;
            if (name)
                *name = cal->m_name;
        }
        delete cal;
    }
    return out;
}

}  // namespace

TEST_F(CalibPrint, ACalibrationMadeFromChosenStandardsIsCalculatedSavedAndReadBackEqual)
{
    StartAs(ADMIN);
    StoreStandards();

    // New: the standards chosen in the product's chooser.
    CZrChromCalculateDoc* doc = NewCalibration(stds);
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    ASSERT_NE(cal, nullptr);
    EXPECT_LT(cal->m_id, 0);
    EXPECT_NE(std::find(guids.begin(), guids.end(), cal->ChromGuid), guids.end());
    CZrSplitChildFrame_Calculate* window = CalcWindow(doc);
    ASSERT_NE(window, nullptr);
    // The chosen standard on the chart above, its peaks labelled.
    ZrProcessChartController* chart = window->GetChromView()->GetController();
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->GetChrom(), nullptr);
    EXPECT_EQ(chart->GetChrom()->m_guid, cal->ChromGuid);
    EXPECT_GT(window->GetChromView()->GetPane().GetChart()->GetContent()->GetSeries()->GetCount(), 0);

    CZrCalibrateView* editor = doc->GetEditor();
    ASSERT_NE(editor, nullptr);
    EditCalibration(editor);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetTitle().endsWith(" *"));

    // Calculate: the never-stored calibration is named first.
    AnswerName("标准曲线A");
    frame->OnCommand(1709);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "标准曲线A");
    EXPECT_TRUE(cal->BCalculate);
    EXPECT_GE(cal->m_id, 0);
    EXPECT_EQ(Records("计算校准方法：标准曲线A"), (std::vector<std::string>{"标准曲线A"}));
    const std::vector<StoredCompound> calculated = Compounds(cal);
    ASSERT_EQ(calculated.size(), 2u);
    EXPECT_EQ(calculated[0].name, "氟");
    EXPECT_EQ(calculated[0].concents, (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(calculated[1].concents, (std::vector<double>{10, 20, 40}));
    EXPECT_EQ(calculated[0].standards, guids);
    EXPECT_NE(calculated[0].k, 0.0);

    // The curve of the shown compound: its three standard points.
    ZrChartContent* curve = editor->GetChartPane().GetChart()->GetContent();
    ASSERT_GT(curve->GetSeries()->GetCount(), 0);
    EXPECT_EQ(curve->GetSeries()->GetAt(0)->GetPointCount(), 3);

    // An edit, then the save: stored, recorded, read back equal by a new
    // load as after a restart.
    EditConcent(doc, 1, "5");
    EXPECT_TRUE(doc->IsModified());
    QApplication::setActiveWindow(frame);
    doc->GetEditor()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(doc->GetEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Records("保存校准方法：标准曲线A").size(), 1u);
    bool stored = false;
    std::string storedName;
    const std::vector<StoredCompound> again = StoredCompounds(cal->m_guid, &stored, &storedName);
    EXPECT_EQ(again, Compounds(cal));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].concents, (std::vector<double>{5, 20, 40}));
    EXPECT_EQ(storedName, "标准曲线A");

    // Recalculating records its own entry.
    frame->OnCommand(1710);
    EXPECT_EQ(Records("重新计算校准方法：标准曲线A").size(), 1u);
    EXPECT_TRUE(StoredCompounds(cal->m_guid, &stored) == Compounds(cal));
    EXPECT_TRUE(stored);

    // The calibration report, read back.
    const std::string text = ExportPdf(1711, "标准曲线A.pdf", "导出成功");
    EXPECT_NE(text.find("氟"), std::string::npos) << text;
    EXPECT_NE(text.find("氯"), std::string::npos) << text;

    // Closed and opened again from the calibration list.
    doc->GetFrames().front()->close();
    QApplication::processEvents();
    ASSERT_EQ(frame->GetActiveCalibrateDoc(), nullptr);
    OpenFromCalibrationList(cal);
    doc = frame->GetActiveCalibrateDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetCalibrate(), cal);
    EXPECT_EQ(doc->GetTitle(), "标准曲线A");
    EXPECT_FALSE(doc->IsModified());
    ZrCalibrateTabController* tabs = doc->GetEditor()->GetTabController();
    ASSERT_EQ(tabs->GetPages().size(), 2u);
    QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
    EXPECT_EQ(bar->tabText(bar->count() - 2), "氟");
    EXPECT_EQ(bar->tabText(bar->count() - 1), "氯");
}

// Calculating rebuilds the compound tabs: whichever tab was shown before,
// the page shown afterwards is the one of the tab shown.
TEST_F(CalibPrint, AfterCalculatingThePageShownIsTheOneOfTheTabShown)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = EditedCalibration();
    ASSERT_NE(doc, nullptr);
    ZrCalibrateTabController* tabs = doc->GetEditor()->GetTabController();
    QTabBar* bar = tabs->GetTabCtrl()->GetTabBar();
    // The pages shown, by the captions of their tabs.
    const auto shown = [tabs, bar] {
        QStringList out;
        for (int i = 0; i < tabs->GetCount(); ++i)
            if (tabs->m_pages[i]->isVisible())
                out << bar->tabText(i);
        return out.join(" | ").toStdString();
    };
    struct Case {
        const char* tab;   // clicked before the command
        int command;       // 1709 计算 (naming the new calibration first), 1710 重新计算
    };
    const Case cases[] = {{"氯", 1709}, {"化合物表", 1709}, {"氟", 1710}, {"选择定量计算的峰", 1709}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + std::to_string(c.command));
        int tab = 0;
        while (tab < bar->count() && bar->tabText(tab) != QString::fromUtf8(c.tab))
            ++tab;
        ASSERT_LT(tab, bar->count());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        ASSERT_EQ(shown(), c.tab);
        if (doc->GetCalibrate()->m_id < 0)
            AnswerName("标准曲线E");
        frame->OnCommand(c.command);
        QApplication::processEvents();
        ASSERT_FALSE(doc->IsModified()) << "not calculated";
        ASSERT_EQ(tabs->GetCount(), 4);
        EXPECT_EQ(shown(), bar->tabText(bar->currentIndex()).toStdString());
    }
}

// A level's 浓度 typed into its open editor (no Return), then 计算,
// 重新计算, Ctrl+S, the window's close or quitting: a text the cell refuses
// is said and the command does nothing (nothing stored or recorded, the
// window stays unmarked, the editor open again with the text); mended, the
// command takes it as a change like any other: the window marked, then
// calculated or saved with it, so a new load reads it back, and the window
// opened again shows it.
TEST_F(CalibPrint, ALevelLeftInAnOpenEditorIsTakenOrRefusedByEachCommand)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = CalculatedCalibration("标准曲线L");
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    const auto command = [this](int id) { return [this, id] { frame->GetAction(id)->trigger(); }; };
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* typed;
        std::vector<int> answers;   // the boxes of the mended text
        const char* record;
        bool closes;
    };
    const Case cases[] = {
        {"计算", command(1709), "1.5", {}, "计算校准方法：标准曲线L", false},
        {"重新计算", command(1710), "0.75", {}, "重新计算校准方法：标准曲线L", false},
        {"Ctrl+S",
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); },
         "0.5", {}, "保存校准方法：标准曲线L", false},
        {"the window's close", [&] { doc->GetFrames().front()->close(); }, "1.25", {IDYES},
         "保存校准方法：标准曲线L", true},
        {"quitting", [this] { frame->close(); }, "0.25", {IDOK, IDYES}, "保存校准方法：标准曲线L", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (doc == nullptr) {
            OpenFromCalibrationList(cal);
            doc = frame->GetActiveCalibrateDoc();
            ASSERT_NE(doc, nullptr);
        }
        const std::vector<StoredCompound> before = StoredCompounds(cal->m_guid);
        ASSERT_EQ(before.size(), 2u);
        const size_t records = Records(k.record).size();
        CEditReport& tree = LevelTree(doc);
        QLineEdit* edit = CellTyping::OpenCellEditor(tree, 0, 1);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QStringLiteral("-1"), true);
        {
            MessageBoxRecorder refused;
            k.command();
            QApplication::processEvents();
            EXPECT_EQ(refused.texts, std::vector<QString>{QStringLiteral("浓度 -1 不在 0 及以上的范围内")});
        }
        ASSERT_EQ(frame->GetActiveCalibrateDoc(), doc) << "the window stays";
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(StoredCompounds(cal->m_guid), before);
        EXPECT_EQ(Records(k.record).size(), records);
        QLineEdit* again = CellTyping::OpenLineEditor(tree);
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), "-1");

        CellTyping::Enter(*again, QString::fromLatin1(k.typed), true);
        {
            BoxAnswers answers(k.answers);
            k.command();
            QApplication::processEvents();
            EXPECT_EQ(answers.texts.size(), k.answers.size());
        }
        const std::vector<StoredCompound> after = StoredCompounds(cal->m_guid);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].concents, (std::vector<double>{std::stod(k.typed), 2, 4}));
        EXPECT_EQ(after[1], before[1]);
        EXPECT_EQ(Records(k.record).size(), records + 1);
        if (k.closes) {
            // The program's end leaves its windows to the frame's deletion.
            if (frame->isVisible()) {
                EXPECT_TRUE(PumpUntil([&] { return frame->GetDocs()->GetCalibrateTemplate()->GetFirstDoc() == nullptr; }));
            }
            doc = nullptr;
            continue;
        }
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(Compounds(cal)[0].concents, after[0].concents);
    }
    EXPECT_FALSE(frame->isVisible()) << "the program closed";
}

// A frame destroyed while a level's 浓度 is open in its editor (as the
// program's end destroys it) goes without touching what went before it.
TEST_F(CalibPrint, AFrameDestroyedWithALevelEditorOpenGoesQuietly)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = CalculatedCalibration("标准曲线T");
    ASSERT_NE(doc, nullptr);
    const std::vector<StoredCompound> before = StoredCompounds(doc->GetCalibrate()->m_guid);
    CEditReport& tree = LevelTree(doc);
    QLineEdit* edit = CellTyping::OpenCellEditor(tree, 0, 1);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("1.5"), true);
    const std::string guid = doc->GetCalibrate()->m_guid;
    CloseFrame();
    EXPECT_EQ(StoredCompounds(guid), before);
}

TEST_F(CalibPrint, AReportThatCannotBeWrittenIsAFailedExportNotAnOldFile)
{
    StartAs(ADMIN);
    StoreStandards();
    CZrChromCalculateDoc* doc = NewCalibration({stds[0]});
    ASSERT_NE(doc, nullptr);
    // An earlier export left its file, which can be neither replaced nor
    // removed now (made immutable, which needs the superuser).
    if (geteuid() != 0)
        GTEST_SKIP() << "an immutable file needs the superuser";
    ASSERT_TRUE(ZrPrintPdf::EnsureTempFolder());
    const std::string stale = ZrPrintPdf::GetTempFolder() + "/" + doc->GetCalibrate()->m_guid + ".pdf";
    std::ofstream(stale) << "%PDF-1.4 an old report";
    ASSERT_EQ(std::system(("chattr +i '" + stale + "'").c_str()), 0);
    QTemporaryDir out;
    const std::string target = out.filePath("out.pdf").toStdString();
    ZrPrintPdfChooser::SaveFile() = [&](const QString&) { return QString::fromStdString(target); };
    boxes.texts.clear();
    frame->OnCommand(1711);
    std::system(("chattr -i '" + stale + "'").c_str());
    fs::remove(stale);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"导出失败"}));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(CalibPrint, NoOnClosingAChangedCalibrationBringsTheStoredOneBack)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = CalculatedCalibration("标准曲线B");
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    const std::vector<StoredCompound> saved = Compounds(cal);

    // Changed and taken into the calibration by a calculation that fails
    // (a 1/x weighting over a zero concentration), then closed without
    // keeping.
    EditConcent(doc, 0, "0");
    doc->GetEditor()->GetTabController()->GetPages()[0]->findChild<QComboBox*>("1047")->setCurrentIndex(2);
    ASSERT_TRUE(doc->IsModified());
    frame->OnCommand(1709);
    ASSERT_TRUE(doc->IsModified());
    ASSERT_NE(Compounds(cal), saved);
    {
        MessageBoxRecorder no(IDNO);
        doc->GetFrames().front()->close();
        QApplication::processEvents();
    }
    EXPECT_EQ(frame->GetDocs()->GetCalibrateTemplate()->GetFirstDoc(), nullptr);
    // Every other window sees the stored calibration.
    IC_CalibrateData* listed = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(cal->m_guid);
    ASSERT_EQ(listed, cal);
    EXPECT_EQ(Compounds(listed), saved);
    EXPECT_FALSE(listed->BChanged);
}

TEST_F(CalibPrint, CalculatingNeedsTheModifyRightAndNewOrOpenWaitsForTheSave)
{
    const int role = ROLE_OPERATOR;
    StartWith(role, [](int) { return int(RIGHT_ALL); });
    CZrChromCalculateDoc* doc = EditedCalibration();
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    // A changed calibration is kept before another one comes.
    boxes.texts.clear();
    frame->OnCommand(1706);
    frame->OnCommand(1708);
    EXPECT_EQ(boxes.texts, (std::vector<QString>(2, "当前校准方法已修改，请先保存")));
    AnswerName("标准曲线C");
    ASSERT_TRUE(doc->Calc(false));
    const std::vector<StoredCompound> stored = StoredCompounds(cal->m_guid);

    // Calculating stores the calibration: without the modify right on
    // calibrations the commands are off and nothing is calculated or stored.
    SetRoleRights(role, [](int module) { return module == MODULE_CALIBRATE ? RIGHT_ALL & ~RIGHT_MODIFY : int(RIGHT_ALL); });
    ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(login, "Chem-Pw-42"));
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->GetAction(1709)->isEnabled());
    EXPECT_FALSE(frame->GetAction(1710)->isEnabled());
    EXPECT_TRUE(frame->GetAction(1706)->isEnabled());
    EditConcent(doc, 0, "3");
    ASSERT_TRUE(doc->IsModified());
    boxes.texts.clear();
    EXPECT_FALSE(doc->Calc(false));
    EXPECT_FALSE(doc->Calc(true));
    frame->OnCommand(1709);
    EXPECT_EQ(boxes.texts, (std::vector<QString>(2, "没有校准方法修改权限！")));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Records("计算校准方法：标准曲线C").size(), 1u);
    EXPECT_TRUE(Records("重新计算校准方法：标准曲线C").empty());
    EXPECT_EQ(StoredCompounds(cal->m_guid), stored);
}

TEST_F(CalibPrint, APrintWindowShowsTheChosenTemplateAndExportsTheReport)
{
    StartAs(ADMIN);
    StoreStandards();
    ZrPrintTemplate* chosen = NewTemplate("乙模板");

    // Without a print window the window's commands ask for one.
    boxes.texts.clear();
    for (int id : {1733, 1736, 1737})
        frame->OnCommand(id);
    EXPECT_EQ(boxes.texts, (std::vector<QString>(3, "请先打开谱图")));

    // The chromatogram chosen in the product's chooser, in the print window.
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    CZrChromPrintView* view = frame->GetActivePrintView();
    ASSERT_NE(view, nullptr);
    auto* doc = static_cast<CZrChromPrintDoc*>(view->GetDocument());
    EXPECT_EQ(doc->GetTitle(), "打印 - std1");
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), 109);
    EXPECT_TRUE(doc->HasPdf());
    ASSERT_NE(view->GetPane(), nullptr);
    EXPECT_GE(view->GetPane()->GetPageCount(), 1);

    // The template chosen in the template list: kept with the stored
    // chromatogram and written into the report.
    PickInNextTemplateList("乙模板");
    frame->OnCommand(1733);
    EXPECT_EQ(stds[0]->GetPrintTemplateGuid(), chosen->m_guid);
    EXPECT_EQ(chromkit::LoadStored(stds[0]->m_guid)->GetPrintTemplateGuid(), chosen->m_guid);
    EXPECT_EQ(doc->GetPrintJob()->GetTemplate(), chosen);

    // The floating template view follows the chromatogram's template; the
    // header editor opens on it.
    frame->OnCommand(1736);
    ZrPrintTemplateRTDlg* floating = frame->GetTemplateRTDlg();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->GetTemplate(), chosen);
    bool header = false;
    OnNextDialog<ZrPrintTemplateHeaderRTDlg>([&](ZrPrintTemplateHeaderRTDlg& dlg) {
        header = dlg.GetPage() != nullptr;
        static_cast<QDialog&>(dlg).reject();
    });
    frame->OnCommand(1737);
    EXPECT_TRUE(header);

    // The exported report names the chromatogram and lists its peaks.
    const std::string text = ExportPdf(1738, "std1.pdf", "导出pdf成功");
    EXPECT_NE(text.find("std1"), std::string::npos) << text;
    // The result table: one row per peak with its retention time, and
    // beside it (the peaks have no names yet) the other default columns,
    // all in one table across the page.
    EXPECT_EQ(reportkit::LinesWith(text, "结果表").size(), 1u) << text;
    EXPECT_EQ(reportkit::LinesWith(text, "保留时间[min]").size(), 1u) << text;
    for (const char* rt : {"1.500000", "3.000000"}) {
        const std::vector<std::string> peak = reportkit::LinesWith(text, rt);
        ASSERT_EQ(peak.size(), 1u) << rt << text;
        EXPECT_EQ(reportkit::Cells(peak[0]).size(), 6u) << peak[0];
    }

    // Printed: the report's pages reach the printer.
    const QString printed = pdfDir.filePath("printed.pdf");
    ZrPrintPdfChooser::Printer() = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    frame->OnCommand(1739);
    const std::string exported = pdfDir.filePath("std1.pdf").toStdString();
    EXPECT_EQ(reportkit::PdfPages(printed.toStdString()), reportkit::PdfPages(exported));

    // A report that cannot be written now is a failed export, never the
    // file of before (made immutable, which needs the superuser).
    if (geteuid() == 0) {
        const std::string temp = stds[0]->GetTempPdfPath();
        ASSERT_EQ(std::system(("chattr +i '" + temp + "'").c_str()), 0);
        const std::string second = pdfDir.filePath("again.pdf").toStdString();
        ZrPrintPdfChooser::SaveFile() = [&](const QString&) { return QString::fromStdString(second); };
        boxes.texts.clear();
        frame->OnCommand(1738);
        std::system(("chattr -i '" + temp + "'").c_str());
        EXPECT_EQ(boxes.texts, (std::vector<QString>{"导出pdf失败"}));
        EXPECT_FALSE(fs::exists(second));
    }

    // The next chromatogram replaces the print window.
    ChooseInNextChooser({stds[1]});
    frame->OnCommand(1735);
    ASSERT_EQ(frame->GetDocs()->GetPrintTemplate()->GetDocuments().size(), 1u);
    ASSERT_NE(frame->GetActivePrintView(), nullptr);
    EXPECT_EQ(frame->GetActivePrintView()->GetDocument()->GetTitle(), "打印 - std2");
}

// The chromatogram choosers of printing, of a new calibration's standards
// and of an overlay take the rows the user ticks by a click on the box and
// by the space bar, and "确定" hands them on (newest first, as listed).
// A template chosen for the print window that the chromatogram's row
// refuses: told; the report shows the chosen template, the chromatogram
// keeps the one its row holds.
TEST_F(CalibPrint, ARefusedTemplateChoiceIsToldAndTheChromatogramKeepsTheStoredOne)
{
    StartAs(ADMIN);
    StoreStandards();
    ZrPrintTemplate* chosen = NewTemplate("拒存模板");
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    CZrChromPrintView* view = frame->GetActivePrintView();
    ASSERT_NE(view, nullptr);
    auto* doc = static_cast<CZrChromPrintDoc*>(view->GetDocument());
    const std::string before = stds[0]->GetPrintTemplateGuid();

    ASSERT_TRUE(db.Exec("create trigger refuse_template before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    boxes.texts.clear();
    PickInNextTemplateList("拒存模板");
    frame->OnCommand(1733);
    ASSERT_TRUE(db.Exec("drop trigger refuse_template"));
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"打印模板保存失败"}));
    EXPECT_EQ(doc->GetPrintJob()->GetTemplate(), chosen);
    EXPECT_EQ(stds[0]->GetPrintTemplateGuid(), before);
    EXPECT_EQ(chromkit::LoadStored(stds[0]->m_guid)->GetPrintTemplateGuid(), before);
}

TEST_F(CalibPrint, TheChoosersTakeTheRowsTickedByClickAndSpace)
{
    StartAs(ADMIN);
    StoreStandards();
    const std::vector<IC_Chromatogram*> expected{stds[2], stds[0]};
    std::vector<IC_Chromatogram*> ticked;
    auto choose = [&](IC_ChromChooseDlg& dlg) {
        ticked = TickByClickAndSpace(dlg, stds[0], stds[2]);
        ClickOk(dlg);
    };

    OnNextDialog<IC_ChromChooseDlg>(choose);
    frame->OnCommand(1735);
    EXPECT_EQ(ticked, expected);
    ASSERT_NE(frame->GetActivePrintView(), nullptr);
    EXPECT_EQ(frame->GetActivePrintView()->GetDocument()->GetTitle(), "打印 - std3");
    // Every ticked chromatogram is printed, each in its print window with
    // its report written.
    QStringList printed;
    for (CZrICDoc* doc : frame->GetDocs()->GetPrintTemplate()->GetDocuments()) {
        printed << doc->GetTitle();
        EXPECT_TRUE(static_cast<CZrChromPrintDoc*>(doc)->HasPdf()) << doc->GetTitle().toStdString();
    }
    EXPECT_EQ(printed, (QStringList{"打印 - std3", "打印 - std1"}));

    ticked.clear();
    OnNextDialog<IC_ChromChooseDlg>(choose);
    frame->OnCommand(1706);
    EXPECT_EQ(ticked, expected);
    CZrChromCalculateDoc* calibration = frame->GetActiveCalibrateDoc();
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->GetCalibrate()->ChromGuid, stds[2]->m_guid);

    ticked.clear();
    OnNextDialog<IC_ChromProcessChooseDlg>([&](IC_ChromProcessChooseDlg& dlg) {
        QTest::mouseClick(dlg.findChild<QCheckBox*>("1109"), Qt::LeftButton);
        choose(dlg);
    });
    frame->OnCommand(1674);
    EXPECT_EQ(ticked, expected);
    CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
    ASSERT_NE(window, nullptr);
    CZrChromProcessDoc* overlay = window->GetChartView()->GetProcessDoc();
    EXPECT_TRUE(overlay->m_bOverlap);
    EXPECT_EQ(overlay->m_overlap, expected);
}

TEST_F(CalibPrint, TheCalibrationAndReportCommandsFollowRights)
{
    struct Row {
        int id;
        bool enabled[3];   // administrator, no rights, analyst
    };
    const Row rows[] = {
        {1706, {true, false, false}}, {1708, {true, false, true}}, {1709, {true, false, false}},
        {1710, {true, false, false}}, {1711, {true, false, true}}, {1730, {true, false, false}},
        {1731, {true, false, true}},  {1732, {true, false, false}}, {1733, {true, false, false}},
        {1735, {true, false, true}},  {1736, {true, false, false}}, {1737, {true, false, false}},
        {1738, {true, false, true}},  {1739, {true, false, true}},
    };
    for (Who who : {ADMIN, NO_RIGHTS, ANALYST}) {
        StartAs(who);
        for (const Row& row : rows) {
            QAction* action = frame->GetAction(row.id);
            ASSERT_NE(action, nullptr) << row.id;
            EXPECT_EQ(action->isEnabled(), row.enabled[who]) << row.id << " for user " << who;
        }
        // Refused template changes do nothing, not even ask for a window.
        if (who != ADMIN) {
            boxes.texts.clear();
            for (int id : {1733, 1736, 1737})
                frame->OnCommand(id);
            EXPECT_TRUE(boxes.texts.empty()) << who;
        }
    }
}

TEST_F(CalibPrint, ACancelledNameSavesUnderTheCurrentNameButCalculatesNothing)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = EditedCalibration();
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    const std::string current = cal->m_name;
    ASSERT_FALSE(current.empty());

    // Calculating: a cancelled name stops before anything is calculated.
    AnswerName("不用的名字", false);
    frame->OnCommand(1709);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_LT(cal->m_id, 0);
    EXPECT_FALSE(cal->BCalculate);
    EXPECT_EQ(cal->m_name, current);
    EXPECT_TRUE(StoredCompounds(cal->m_guid).empty());
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '%校准方法：%'"), "0");

    // Saving: a cancelled name keeps the current one and the save goes on.
    AnswerName("不用的名字", false);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_GE(cal->m_id, 0);
    std::string storedName;
    EXPECT_EQ(StoredCompounds(cal->m_guid, nullptr, &storedName), Compounds(cal));
    EXPECT_EQ(storedName, current);
    EXPECT_EQ(Records("保存校准方法：" + current), (std::vector<std::string>{current}));
}

// A store that fails: the user is told, the changes stay marked, nothing is
// recorded; once the store works again the save goes through.
TEST_F(CalibPrint, AFailedStoreKeepsTheCalibrationMarkedAndRecordsNothing)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = CalculatedCalibration("标准曲线D");
    ASSERT_NE(doc, nullptr);
    IC_CalibrateData* cal = doc->GetCalibrate();
    const std::vector<StoredCompound> stored = StoredCompounds(cal->m_guid);

    EditConcent(doc, 1, "5");
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(db.Exec("rename table tb_calibrate to tb_calibrate_away"));
    boxes.texts.clear();
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"校准方法保存失败"}));
    frame->OnCommand(1710);
    ASSERT_TRUE(db.Exec("rename table tb_calibrate_away to tb_calibrate"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetTitle().endsWith(" *"));
    EXPECT_TRUE(cal->BChanged);
    EXPECT_TRUE(Records("保存校准方法：标准曲线D").empty());
    EXPECT_TRUE(Records("重新计算校准方法：标准曲线D").empty());
    EXPECT_EQ(StoredCompounds(cal->m_guid), stored);

    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(StoredCompounds(cal->m_guid), Compounds(cal));
    EXPECT_EQ(Records("保存校准方法：标准曲线D").size(), 1u);
}

// The change event names no calibration: every open calibration document
// takes the mark, and a closed one no longer listens.
TEST_F(CalibPrint, OneChangeEventMarksEveryOpenCalibration)
{
    StartAs(ADMIN);
    StoreStandards();
    CZrChromCalculateDoc* first = NewCalibration({stds[0]});
    ASSERT_NE(first, nullptr);
    IC_CalibrateData* other = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    other->ChromGuid = stds[1]->m_guid;
    auto* second =
        static_cast<CZrChromCalculateDoc*>(frame->GetDocs()->GetCalibrateTemplate()->OpenDocumentFile(other));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    for (CZrChromCalculateDoc* doc : {first, second}) {
        ASSERT_FALSE(doc->IsModified());
        doc->GetCalibrate()->BChanged = false;
    }

    ZrCalibrate_Event_Changed changed;
    ZrEventDispatcher::GetInstance().DispatchEvent(&changed);
    for (CZrChromCalculateDoc* doc : {first, second}) {
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->GetTitle().endsWith(" *")) << doc->GetTitle().toStdString();
        EXPECT_TRUE(doc->GetCalibrate()->BChanged);
    }

    {
        MessageBoxRecorder no(IDNO);
        second->GetFrames().front()->close();
        QApplication::processEvents();
    }
    ASSERT_EQ(frame->GetDocs()->GetCalibrateTemplate()->GetDocuments().size(), 1u);
    first->SetModifiedFlag(false);
    ZrEventDispatcher::GetInstance().DispatchEvent(&changed);
    EXPECT_TRUE(first->IsModified());
}

// The report's file cannot be written: printing says which file failed,
// asks for no printer, and the preview stays empty.
TEST_F(CalibPrint, PrintingAReportThatCouldNotBeWrittenSaysWhichFileFailed)
{
    StartAs(ADMIN);
    StoreStandards();
    ZrPrintTemplateMgr::GetInstance().Reload();
    // A folder where the report's file goes.
    const std::string temp = stds[0]->GetTempPdfPath();
    fs::create_directories(fs::path(temp) / "in-the-way");
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    CZrChromPrintView* view = frame->GetActivePrintView();
    ASSERT_NE(view, nullptr);
    auto* doc = static_cast<CZrChromPrintDoc*>(view->GetDocument());
    EXPECT_FALSE(doc->HasPdf());
    ASSERT_NE(view->GetPane(), nullptr);
    EXPECT_EQ(view->GetPane()->GetPageCount(), 0);

    int printers = 0;
    ZrPrintPdfChooser::Printer() = [&](QPrinter&) {
        ++printers;
        return false;
    };
    boxes.texts.clear();
    frame->OnCommand(1739);
    EXPECT_EQ(boxes.texts,
              (std::vector<QString>{QStringLiteral("打印报告未能写入文件“%1”，无法打印").arg(QString::fromStdString(temp))}));
    EXPECT_EQ(printers, 0);

    // Once the report can be written, the chosen template makes it and
    // printing asks for the printer.
    fs::remove_all(temp);
    OnNextDialog<ZrPrintTemplateOpenDlg>([](ZrPrintTemplateOpenDlg& dlg) {
        CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
        ASSERT_GT(grid->GetRows()->GetCount(), 0);
        grid->SetFocusedRow(grid->GetRows()->GetAt(0));
        dlg.GetTemplateList()->OnLButtonDblClk(0, QPoint());
    });
    auto* chosen = new ZrPrintTempalteSingle();
    chosen->m_name = "甲模板";
    ASSERT_TRUE(ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(chosen));
    frame->OnCommand(1733);
    EXPECT_TRUE(doc->HasPdf());
    boxes.texts.clear();
    frame->OnCommand(1739);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(printers, 1);
}

// 打印 in the print window that prints nothing says so and why: with no
// printer set up, where the printer dialog still answers its 打印; with a
// printer that cannot be painted on; with the report's file gone.
TEST_F(CalibPrint, APrintThatFailsSaysWhy)
{
    StartAs(ADMIN);
    StoreStandards();
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    ASSERT_NE(frame->GetActivePrintView(), nullptr);
    auto* doc = static_cast<CZrChromPrintDoc*>(frame->GetActivePrintView()->GetDocument());
    ASSERT_TRUE(doc->HasPdf());
    const QString temp = QString::fromStdString(stds[0]->GetTempPdfPath());
    const QString unwritable = pdfDir.filePath("no-such-folder/printed.pdf");
    const QString printed = pdfDir.filePath("printed.pdf");
    struct Case {
        const char* what;
        std::function<bool(QPrinter&)> chooser;  // null: the program's own printer dialog
        bool removeReport;
        QString said;
    };
    const Case cases[] = {
        {"no printer", nullptr, false, "打印失败：没有可用的打印机"},
        {"a printer that cannot be painted on",
         [&](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(unwritable);
             return true;
         },
         false, "打印失败：打印机无法打印此报告"},
        {"the report's file gone",
         [&](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(printed);
             return true;
         },
         true, QStringLiteral("打印失败：无法读取打印报告“%1”").arg(temp)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZrPrintPdfChooser::Printer() = c.chooser ? c.chooser : kAskPrinter;
        if (c.removeReport) {
            ASSERT_TRUE(QFile::remove(temp));
        }
        boxes.texts.clear();
        const QString asked = Trigger(1739, [](QDialog* dlg) { PressAccept(*dlg); });
        EXPECT_EQ(asked.toStdString(), c.chooser ? "" : "QPrintDialog");
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join(" | ").toStdString(), c.said.toStdString());
    }
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_FALSE(QFile::exists(printed));
}

// A print window narrower than the page keeps the page at its left edge and
// scrolls it sideways; wide enough, the page stands in the middle.
TEST_F(CalibPrint, APrintWindowNarrowerThanThePageScrollsItSideways)
{
    StartAs(ADMIN);
    StoreStandards();
    ZrPrintTemplateMgr::GetInstance().Reload();
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    CZrChromPrintView* view = frame->GetActivePrintView();
    ASSERT_NE(view, nullptr);
    ZrPdfRenderPane* pane = view->GetPane();
    ASSERT_NE(pane, nullptr);
    const int page = pane->GetPageWidth();
    QMdiSubWindow* window = frame->GetMdiClient()->currentSubWindow();
    window->showNormal();
    QScrollBar* across = view->GetHScrollBar();

    window->resize(page / 2, 600);
    QApplication::processEvents();
    const int client = view->width() - view->GetScrollBar()->width();
    ASSERT_LT(client, page);
    EXPECT_TRUE(across->isVisible());
    EXPECT_EQ(across->maximum(), page - client);
    EXPECT_EQ(pane->geometry(), QRect(0, 0, page, view->height() - across->height()));

    // The bar's right end: the page moves left under the window.
    QTest::mouseClick(across, Qt::LeftButton, Qt::NoModifier, QPoint(across->width() - 3, across->height() / 2));
    QApplication::processEvents();
    ASSERT_GT(across->value(), 0);
    EXPECT_EQ(pane->x(), -across->value());

    window->resize(page * 2, 600);
    QApplication::processEvents();
    const int wide = view->width() - view->GetScrollBar()->width();
    EXPECT_FALSE(across->isVisible());
    EXPECT_EQ(pane->geometry(), QRect((wide - page) / 2, 0, page, view->height()));
}

// "新增" hands the new template to the manager, which stores it; a
// cancelled one leaves nothing. "查看" lists it as the store has it.
TEST_F(CalibPrint, ANewTemplateIsStoredUnlessCancelledAndListedForViewing)
{
    StartAs(ADMIN);
    ZrPrintTemplateMgr& templates = ZrPrintTemplateMgr::GetInstance();
    templates.Reload();
    for (bool ok : {false, true}) {
        ZrPrintTemplateNew_Dlg::BeforeRun() = [ok](ZrPrintTemplateNew_Dlg& dlg) {
            QTimer::singleShot(0, &dlg, [&dlg, ok] {
                QLineEdit* name = dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit;
                name->setText(ok ? "丁模板" : "戊模板");
                emit name->textEdited(name->text());
                if (ok)
                    dlg.OnOk();
                else
                    static_cast<QDialog&>(dlg).reject();
            });
        };
        frame->OnCommand(1730);
    }
    ZrPrintTemplateNew_Dlg::BeforeRun() = nullptr;
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplate where Name = '戊模板'"), "0");
    ASSERT_EQ(templates.GetPrintTemplates().size(), 1u);
    const std::string guid = templates.GetPrintTemplates()[0]->m_guid;

    // A fresh manager, as after a restart.
    templates.Reload();
    ASSERT_EQ(templates.GetPrintTemplates().size(), 1u);
    EXPECT_EQ(templates.GetPrintTemplates()[0]->m_guid, guid);
    EXPECT_EQ(templates.GetPrintTemplates()[0]->m_name, "丁模板");

    QString title;
    QStringList listed;
    OnNextDialog<ZrPrintTemplateOpenDlg>([&](ZrPrintTemplateOpenDlg& dlg) {
        title = dlg.windowTitle();
        CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
        for (int i = 0; i < grid->GetRecords()->GetCount(); ++i)
            listed << grid->GetRecords()->GetAt(i)->GetItem(0)->GetCaption(nullptr);
        static_cast<QDialog&>(dlg).reject();
    });
    frame->OnCommand(1731);
    EXPECT_EQ(title, "查看 打印模板");
    EXPECT_EQ(listed, QStringList{"丁模板"});
}

// "修改": a change stored for the open report's template writes the report
// anew; a change of another template leaves it.
TEST_F(CalibPrint, AChangedTemplateRewritesTheOpenReportThatUsesIt)
{
    StartAs(ADMIN);
    StoreStandards();
    ZrPrintTemplateMgr& templates = ZrPrintTemplateMgr::GetInstance();
    templates.Reload();
    for (const char* name : {"乙模板", "丙模板"}) {
        auto* t = new ZrPrintTempalteSingle();
        t->m_name = name;
        ASSERT_TRUE(templates.AddPrintTemplate(t));
    }
    ZrPrintTemplate* used = templates.GetPrintTemplates()[0];
    stds[0]->SetPrintTemplateGuid(used->m_guid);
    ChooseInNextChooser({stds[0]});
    frame->OnCommand(1735);
    CZrChromPrintView* view = frame->GetActivePrintView();
    ASSERT_NE(view, nullptr);
    const std::string pdf = stds[0]->GetTempPdfPath();
    ASSERT_EQ(reportkit::LinesWith(reportkit::PdfText(pdf), "保留时间[min]").size(), 1u);

    // The retention-time column taken out of one template, with a reason.
    auto change = [](const char* name) {
        OnNextDialog<ZrPrintTemplateOpenDlg>([name](ZrPrintTemplateOpenDlg& dlg) {
            CEditReport* grid = dlg.GetTemplateList()->GetEditReport();
            for (int i = 0; i < grid->GetRows()->GetCount(); ++i)
                if (grid->GetRows()->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr) == name)
                    grid->SetFocusedRow(grid->GetRows()->GetAt(i));
            QApplication::processEvents();
            ASSERT_EQ(dlg.GetTemplateTabs()->GetPrintTemplate()->m_name, name);
            auto* result = dynamic_cast<ZrPrintTemplateResult_Dlg*>(dlg.GetTemplateTabs()->GetPage(3));
            ASSERT_NE(result, nullptr);
            result->m_columns->item(1)->setCheckState(Qt::Unchecked);
            AnswerReason(QStringLiteral("不要保留时间"));
            dlg.OnOk();
        });
    };
    fs::remove(pdf);
    change("丙模板");
    frame->OnCommand(1732);
    EXPECT_FALSE(fs::exists(pdf)) << "the report of another template was written";

    view->GetScrollBar()->setValue(view->GetScrollBar()->maximum());
    change("乙模板");
    frame->OnCommand(1732);
    const std::string text = reportkit::PdfText(pdf);
    EXPECT_NE(text.find("std1"), std::string::npos) << text;
    EXPECT_TRUE(reportkit::LinesWith(text, "保留时间[min]").empty()) << text;
    EXPECT_EQ(view->GetScrollBar()->value(), 0);
}

// A click on a peak's area of the processing chart makes its compound the
// summary compound of the window's summary tables.
TEST_F(CalibPrint, ThePeakAreaClickedOnTheProcessingChartBecomesTheSummaryCompound)
{
    StartAs(ADMIN);
    CZrChromCalculateDoc* doc = CalculatedCalibration("标准曲线E");
    ASSERT_NE(doc, nullptr);
    // Quantified by it, as at the end of its run.
    stds[0]->SetCalibrateGuid(doc->GetCalibrate()->m_guid);
    stds[0]->DoCalibrate(true);

    OpenForProcessing(stds[0]);
    CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
    ASSERT_NE(window, nullptr);
    ZrProcessSummaryWnd* summary = window->GetTabView()->GetTabs()->GetSummary();
    ASSERT_NE(summary, nullptr);
    auto shown = [summary] {
        CEditReport& header = summary->GetCompoundPane().m_report;
        return header.GetRecords()->GetCount() > 0 ? header.GetRecords()->GetAt(0)->GetItem(2)->GetCaption(nullptr)
                                                   : QString();
    };
    EXPECT_EQ(summary->GetSummaryController()->GetSummaryName(), "氟");
    EXPECT_EQ(shown(), "氟");

    // Inside the area of the peak at 3.0 min, halfway up to its apex.
    ZrChartControl* chart = window->GetChartView()->GetPane().GetChart();
    chart->SafeReplot();
    ZrChartDiagram* diagram = chart->GetContent()->GetDiagram();
    const QPoint at(static_cast<int>(std::lround(diagram->GetAxisX(0)->ValueToPixel(3.0))),
                    static_cast<int>(std::lround(diagram->GetAxisY(0)->ValueToPixel(3.0))));
    QTest::mouseMove(chart, at);
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_EQ(summary->GetSummaryController()->GetSummaryName(), "氯");
    EXPECT_EQ(summary->GetCompoundController()->GetSummaryName(), "氯");
    EXPECT_EQ(shown(), "氯");
}

namespace {

size_t PeakCount(IC_Chromatogram* c)
{
    std::vector<ZrPeak*> peaks;
    c->GetAllPeaks(peaks);
    return peaks.size();
}

// The peaks of the chromatogram as a fresh load after a restart reads them.
size_t StoredPeakCount(const std::string& guid)
{
    std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid);
    return c && c->InitData() ? PeakCount(c.get()) : 0;
}

size_t SaveQuestions(const std::vector<QString>& texts)
{
    return std::count_if(texts.begin(), texts.end(),
                         [](const QString& t) { return t.startsWith(QStringLiteral("是否保存对")); });
}

// The save question of every kind of changed window where a window goes
// otherwise: at the program's close, at a project switch and when another
// calibration takes the calibration window.
class SaveQuestion : public CalibPrint {
protected:
    // The windows a user leaves open: a calculated calibration with a
    // concentration edited and the first standard's processing window with
    // its first peak deleted by clicks on the chart, both with a change not
    // kept, and the second standard's print window, which holds no change
    // of its own (its template choice is stored when made), so it is never
    // asked about. The processing window is left active.
    void ChangeEveryKind()
    {
        static int round = 0;
        guids.clear();
        stds.clear();
        StartAs(ADMIN);
        calName = QStringLiteral("标准曲线S%1").arg(++round);
        calib = CalculatedCalibration(calName);
        ASSERT_NE(calib, nullptr);
        cal = calib->GetCalibrate();
        stored = Compounds(cal);
        EditConcent(calib, 1, "5");
        ASSERT_TRUE(calib->IsModified());

        ZrPrintTemplateMgr::GetInstance().Reload();
        ChooseInNextChooser({stds[1]});
        frame->OnCommand(1735);
        ASSERT_NE(frame->GetActivePrintView(), nullptr);
        print = static_cast<CZrChromPrintDoc*>(frame->GetActivePrintView()->GetDocument());
        ASSERT_FALSE(print->IsModified());

        chrom = stds[0];
        OpenForProcessing(chrom);
        CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
        ASSERT_NE(window, nullptr);
        process = window->GetChartView()->GetProcessDoc();
        peaks = PeakCount(chrom);
        ASSERT_EQ(peaks, 2u);
        frame->OnCommand(1680);
        ZrChartControl* chart = window->GetChartView()->GetPane().GetChart();
        for (double minutes : {1.2, 1.8}) {
            chart->SafeReplot();
            const QPoint at(static_cast<int>(std::lround(chart->GetContent()->GetDiagram()->GetAxisX(0)->ValueToPixel(minutes))),
                            chart->GetPaneView()->rect().center().y());
            QTest::mouseMove(chart, at);
            QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, at);
        }
        QApplication::processEvents();
        ASSERT_EQ(PeakCount(chrom), peaks - 1);
        ASSERT_TRUE(process->IsModified());
        ASSERT_TRUE(chrom->IsUnsaved());
    }

    int Logouts() { return std::stoi(db.Value("select count(*) from tb_useroperate where Content = '退出登录'")); }

    // What each answer did to the two changed windows; gone tells whether
    // the windows went.
    void ExpectAnswered(int answer, bool gone, const std::vector<QString>& texts, int reasons)
    {
        EXPECT_EQ(SaveQuestions(texts), answer == IDCANCEL ? 1u : 2u);
        if (answer == IDCANCEL) {
            EXPECT_FALSE(gone);
            EXPECT_EQ(reasons, 0);
            EXPECT_TRUE(calib->IsModified());
            EXPECT_TRUE(process->IsModified());
            EXPECT_TRUE(calib->GetTitle().endsWith(" *"));
            EXPECT_TRUE(chrom->IsUnsaved());
            EXPECT_EQ(PeakCount(chrom), peaks - 1);
            EXPECT_EQ(StoredPeakCount(chrom->m_guid), peaks);
            EXPECT_EQ(StoredCompounds(cal->m_guid), stored);
            return;
        }
        EXPECT_TRUE(gone);
        EXPECT_FALSE(chrom->IsUnsaved());
        EXPECT_TRUE(chrom->IsCanUsed());
        if (answer == IDNO) {
            EXPECT_EQ(reasons, 0);
            EXPECT_EQ(StoredPeakCount(chrom->m_guid), peaks);
            EXPECT_EQ(Compounds(cal), stored);
            EXPECT_FALSE(cal->BChanged);
            EXPECT_EQ(StoredCompounds(cal->m_guid), stored);
            EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '重新积分'"), "0");
            return;
        }
        // Yes: the re-integration with its reason, the edited calibration.
        EXPECT_EQ(reasons, 1);
        EXPECT_EQ(StoredPeakCount(chrom->m_guid), peaks - 1);
        EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content = '重新积分'"), "峰形不对");
        const std::vector<StoredCompound> now = StoredCompounds(cal->m_guid);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(now[1].concents, (std::vector<double>{5, 20, 40}));
    }

    CZrChromCalculateDoc* calib = nullptr;
    CZrChromProcessDoc* process = nullptr;
    CZrChromPrintDoc* print = nullptr;
    IC_CalibrateData* cal = nullptr;
    IC_Chromatogram* chrom = nullptr;
    std::vector<StoredCompound> stored;
    size_t peaks = 0;
    QString calName;
};

}  // namespace

TEST_F(SaveQuestion, ClosingTheProgramAsksEveryChangedWindowFirst)
{
    for (int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        ChangeEveryKind();
        ASSERT_FALSE(HasFatalFailure());
        const int logouts = Logouts();
        ReasonAnswer reasons(QStringLiteral("峰形不对"));
        BoxAnswers answers({IDOK, answer, answer});
        const bool closed = frame->close();
        ASSERT_FALSE(answers.texts.empty());
        EXPECT_EQ(answers.texts.front(), "确定关闭程序？");
        ExpectAnswered(answer, closed, answers.texts, reasons.asked);
        EXPECT_EQ(Logouts(), logouts + (closed ? 1 : 0));
    }
}

TEST_F(SaveQuestion, AProjectSwitchAsksEveryChangedWindowBeforeClosingAny)
{
    for (int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        ChangeEveryKind();
        ASSERT_FALSE(HasFatalFailure());
        ZrProject* current = ZrProjectMgr::GetInstance().GetCurProject();
        auto* other = new ZrProject();
        other->m_name = "另一项目";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(other));
        ReasonAnswer reasons(QStringLiteral("峰形不对"));
        BoxAnswers answers({answer, answer});
        SwitchProjectTo(other);
        QApplication::processEvents();
        const bool switched = ZrProjectMgr::GetInstance().GetCurProject() == other;
        EXPECT_EQ(switched, answer != IDCANCEL);
        EXPECT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), switched ? other : current);
        const bool gone = frame->GetDocs()->GetCalibrateTemplate()->GetFirstDoc() == nullptr &&
                          frame->GetDocs()->GetProcessTemplate()->GetFirstDoc() == nullptr &&
                          frame->GetDocs()->GetPrintTemplate()->GetFirstDoc() == nullptr;
        ExpectAnswered(answer, gone, answers.texts, reasons.asked);
        if (!gone) {
            EXPECT_EQ(frame->GetDocs()->GetCalibrateTemplate()->GetFirstDoc(), calib);
            EXPECT_EQ(frame->GetDocs()->GetProcessTemplate()->GetFirstDoc(), process);
            EXPECT_EQ(frame->GetDocs()->GetPrintTemplate()->GetFirstDoc(), print);
        }
    }
}

// A processing window thrown away (否) at a project switch that a changed
// calibration window then cancels stays open on its chromatogram: a time
// left typed in its operation table went with the operation the discard
// freed, the table shows the stored method, and leaving the row records
// and changes nothing.
TEST_F(SaveQuestion, AnEditThrownAwayBeforeACancelledSwitchLeavesTheStoredMethodInTheTable)
{
    StartAs(ADMIN);
    StoreStandards();
    ASSERT_FALSE(HasFatalFailure());
    IC_Chromatogram* c = stds[0];
    OpenForProcessing(c);
    ASSERT_NE(frame->GetActiveProcessFrame(), nullptr);
    ZrProcessTabController* tabs = frame->GetActiveProcessFrame()->GetTabView()->GetTabs();
    CZrChromProcessDoc* doc = frame->GetActiveProcessFrame()->GetChartView()->GetProcessDoc();
    // Asked after the processing window, whose kind came first.
    CZrChromCalculateDoc* changed = NewCalibration(stds);
    ASSERT_NE(changed, nullptr);
    EditCalibration(changed->GetEditor());
    ASSERT_TRUE(changed->IsModified());
    frame->GetMdiClient()->setActiveSubWindow(doc->GetFrames().front());
    tabs->SetCurSel(ZrProcessTabController::kIntegral);
    CEditReport& grid = tabs->GetIntegral()->GetTablePane().GetReport();
    tabs->GetIntegral()->GetTablePane().GetToolBar().FindButton(111)->Execute();  // "新增区间操作"
    ASSERT_EQ(grid.GetRows()->GetCount(), 5);
    grid.SetFocusedRow(grid.GetRows()->GetAt(4));
    Edit(grid, grid.GetRows()->GetAt(4)->GetRecord(), 2, "1.5");
    ASSERT_TRUE(doc->IsModified());

    auto* other = new ZrProject();
    other->m_name = "另一项目";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(other));
    ZrProject* current = ZrProjectMgr::GetInstance().GetCurProject();
    {
        BoxAnswers answers({IDNO, IDCANCEL});
        SwitchProjectTo(other);
        QApplication::processEvents();
        EXPECT_EQ(SaveQuestions(answers.texts), 2u);
    }
    ASSERT_EQ(ZrProjectMgr::GetInstance().GetCurProject(), current);
    ASSERT_EQ(frame->GetDocs()->GetProcessTemplate()->GetFirstDoc(), doc);
    const std::string changes =
        "select count(*) from tb_useroperate where Content like '" + c->m_name + "改变操作%'";
    auto expectStored = [&] {
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(c->GetIntegral()->GetOps().empty());
        EXPECT_EQ(grid.GetRows()->GetCount(), 4);
        EXPECT_EQ(db.Value(changes), "0");
    };
    expectStored();
    grid.SetFocusedRow(grid.GetRows()->GetAt(0));
    QApplication::processEvents();
    expectStored();
}

TEST_F(SaveQuestion, AChangedCalibrationBehindAnotherWindowIsAskedAboutBeforeItIsReplaced)
{
    ChangeEveryKind();
    ASSERT_FALSE(HasFatalFailure());
    IC_CalibrateData* second = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    second->m_name = "标准曲线T";
    second->ChromGuid = guids[1];
    ASSERT_TRUE(second->Save());
    auto calibrations = [] {
        std::vector<IC_CalibrateData*> all;
        IC_CalibrateDataMgr::GetInstance()->GetChromDatas(all);
        return all.size();
    };
    auto behind = [&] {
        frame->GetMdiClient()->setActiveSubWindow(process->GetFrames().front());
        ASSERT_EQ(frame->GetActiveCalibrateDoc(), nullptr);
    };

    // New, cancelled at the question: no calibration is made.
    const size_t before = calibrations();
    {
        BoxAnswers answers({IDCANCEL});
        ChooseInNextChooser({stds[2]});
        frame->OnCommand(1706);
        EXPECT_EQ(SaveQuestions(answers.texts), 1u);
    }
    EXPECT_EQ(calibrations(), before);
    EXPECT_EQ(calib->GetCalibrate(), cal);
    EXPECT_TRUE(calib->IsModified());

    for (int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        behind();
        {
            BoxAnswers answers({answer});
            OpenFromCalibrationList(second);
            EXPECT_EQ(SaveQuestions(answers.texts), 1u);
        }
        EXPECT_EQ(frame->GetActiveCalibrateDoc(), calib) << "the calibration window comes forward";
        if (answer == IDCANCEL) {
            EXPECT_EQ(calib->GetCalibrate(), cal);
            EXPECT_TRUE(calib->IsModified());
            EXPECT_EQ(calib->GetTitle(), calName + QStringLiteral(" *"));
            continue;
        }
        EXPECT_EQ(calib->GetCalibrate(), second);
        EXPECT_FALSE(calib->IsModified());
        const std::vector<StoredCompound> now = StoredCompounds(cal->m_guid);
        if (answer == IDNO) {
            EXPECT_EQ(now, stored);
            EXPECT_EQ(Compounds(cal), stored);
            // Back to the first one, changed again for the next answer.
            OpenFromCalibrationList(cal);
            ASSERT_EQ(calib->GetCalibrate(), cal);
            EditConcent(calib, 1, "5");
            ASSERT_TRUE(calib->IsModified());
        } else {
            ASSERT_EQ(now.size(), 2u);
            EXPECT_EQ(now[1].concents, (std::vector<double>{5, 20, 40}));
        }
    }
}

// A chromatogram whose end-of-run store the server refused waits in memory
// and in its file: closing says so and the user may stay; closing anyway
// leaves the file for the next start.
TEST_F(SaveQuestion, ClosingWithAChromatogramWaitingForTheStoreSaysSoAndLetsTheUserStay)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    StartAs(ADMIN);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* c = chromkit::MakeChrom(
        chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); }), 5);
    c->SetIds("P", "S", "T");
    mgr->AppendChrom(c);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
    ASSERT_TRUE(db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    c->DoStop();
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    const std::string file = IC_ChromatogramMgr::GetKeptFolder() + "/" + c->m_guid + ".chrom";
    EXPECT_TRUE(fs::exists(file));
    {
        BoxAnswers stay({IDOK, IDCANCEL});
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(stay.texts.size(), 2u);
        EXPECT_EQ(stay.texts[1], "有1个谱图尚未存入数据库，已保存在本机文件中，下次启动程序时存库。确定关闭程序？");
    }
    EXPECT_TRUE(frame->isVisible()) << "Cancel keeps the program open";
    {
        BoxAnswers leave({IDOK, IDOK});
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(leave.texts.size(), 2u);
    }
    EXPECT_TRUE(fs::exists(file)) << "kept for the next start";
    // The store succeeding, the file goes.
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_FALSE(fs::exists(file));
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}
