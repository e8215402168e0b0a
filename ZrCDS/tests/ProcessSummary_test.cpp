// Widget test: one QApplication.
// The summary page of the processing view: one compound across every
// chromatogram of a stored sequence, loaded by its loader thread and handed
// to the table by the main window; columns, decimals, "ND", loads abandoned
// for another chromatogram, and the PDF export of the table.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/ProcessView/ZrChromSummaryCompoundReportController.h"
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProcessView/ZrSummaryExportReportController.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"

namespace {

// Grid column of catalogue entry k.
constexpr int Col(int entry) { return entry + 2; }
constexpr int kRetention = 1, kContent = 2, kArea = 7, kHeight = 8;

QString Cell(CXTPReportRecord* record, int column)
{
    CXTPReportRecordItem* item = record->GetItem(column);
    return item != nullptr ? item->GetCaption(nullptr) : QStringLiteral("<none>");
}

class ProcessSummary : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        reportkit::EnsureApp();
        ASSERT_TRUE(dir.isValid());
        ZrResultColumnInfo::GetInstance()->SetFile(dir.path().toStdString() + "/processSetInfo.ini");
        project = new ZrProject();
        project->m_name = "P";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = "阴离子校准";
        for (auto [name, rt] : {std::pair{"Cl", 1.5}, std::pair{"NO3", 3.0}}) {
            ZrCompoundInfo* c = calibkit::Compound(name, rt, 1, {1.0});
            c->k = 2;
            c->b = 0;
            cal->AddCompound(c);
        }
        cal->BCalculate = true;
        // The main window's part: it hands every row to the page's table.
        frame = std::make_unique<QWidget>();
        ZrWndBinding::Of(frame.get())->SetHandler(WM_SUMMARY_RECORD, [this](WPARAM w, LPARAM l) -> LRESULT {
            ++received;
            if (page)
                page->GetSummaryController()->AddSummaryRecord(reinterpret_cast<IC_Chromatogram*>(w), l);
            if (onRecord)
                onRecord();
            return 0;
        });
        ZrProjectMgr::GetInstance().SetMainWnd(ZrWndBinding::HwndOf(frame.get()));
    }

    void TearDown() override
    {
        page.reset();
        ZrProjectMgr::GetInstance().SetMainWnd(nullptr);
        frame.reset();
    }

    IC_Seq* Seq(const std::string& name)
    {
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        EXPECT_EQ(project->AddSeq(seq), seq);
        return seq;
    }

    // n injections of seq ended as a run ends them (stored, integrated,
    // quantified, integration stored), named prefix-NN unless named is given
    // a name for their number; every chromatogram whose number is a
    // multiple of noNitrate lacks the nitrate peak. Their details are then
    // freed, so the tables load them from the database.
    std::vector<IC_Chromatogram*> Run(IC_Seq* seq, const std::string& prefix, int n, int noNitrate,
                                      const std::map<int, std::string>& named = {})
    {
        std::vector<IC_Chromatogram*> made;
        for (int i = 0; i < n; ++i) {
            const bool nitrate = noNitrate == 0 || i % noNitrate != 0;
            IC_Chromatogram* chrom = chromkit::MakeChrom(chromkit::Sample(5, 4, [&](double t) {
                return 0.002 * t + chromkit::Gauss(t, 10 + i, 1.5, 0.05) +
                       (nitrate ? chromkit::Gauss(t, 4 + 0.25 * i, 3.0, 0.06) : 0.0);
            }), 5);
            char number[16];
            std::snprintf(number, sizeof number, "-%02d", i);
            chrom->m_name = named.count(i) != 0 ? named.at(i) : prefix + number;
            chrom->SetIds(project->m_guid, seq->m_guid, "T");
            chrom->SetCreateTime(1700000000 + created++);
            IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
            EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(chrom));
            chrom->SetCalibrateGuid(cal->m_guid);
            chrom->DoStop();
            made.push_back(chrom);
        }
        for (IC_Chromatogram* chrom : made)
            chrom->ClearDetailData();
        return made;
    }

    // The stored value of the peak near rt.
    double Stored(IC_Chromatogram* chrom, const char* field, double rt)
    {
        const std::string v = db.Value(std::string("select ") + field + " from tb_peaks where ChromGuid = '" +
                                       chrom->m_guid + "' and abs(RetainTime - " + std::to_string(rt) + ") < 0.1");
        return v.empty() ? -1.0 : std::stod(v);
    }

    // The cell shows value with exactly the decimals given (the loaded
    // details compute it again from feature points whose times keep six
    // decimals, so the last digit may differ from the stored one).
    static void ExpectShown(const QString& cell, double value, int decimals, const std::string& where)
    {
        const int dot = cell.indexOf('.');
        EXPECT_EQ(decimals == 0 ? -1 : int(cell.size()) - dot - 1, decimals == 0 ? dot : decimals)
            << cell.toStdString() << " " << where;
        bool number = false;
        EXPECT_NEAR(cell.toDouble(&number), value, 0.5 * std::pow(10.0, -decimals) + 1e-6) << where;
        EXPECT_TRUE(number) << cell.toStdString() << " " << where;
    }

    void Open(IC_Chromatogram* chrom)
    {
        page = std::make_unique<ZrProcessSummaryWnd>(chrom, nullptr);
        page->CreateWnd(nullptr);
    }

    ZrChromSummaryReportController* Summary() { return page->GetSummaryController(); }

    // Runs the user-interface thread until the load has ended and every
    // row it posted is in the grid.
    bool Settle() { return reportkit::SettleSummary(Summary(), received); }

    // Waits, handling no message, until the load has posted every row and
    // let go of the chromatogram list.
    bool PostedAll()
    {
        for (int i = 0; i < 4000 && Summary()->m_loadState.load() != ZrChromSummaryReportController::Loaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Summary()->m_loadState.load() == ZrChromSummaryReportController::Loaded;
    }

    std::vector<IC_Chromatogram*> RowChroms()
    {
        std::vector<IC_Chromatogram*> out;
        CXTPReportRows* rows = Summary()->GetEditReport()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            if (auto* r = dynamic_cast<ZrChromSummaryRecord*>(rows->GetAt(i)->GetRecord()))
                out.push_back(r->GetChrom());
        return out;
    }

    std::vector<IC_Chromatogram*> Listed(IC_Chromatogram* chrom)
    {
        std::vector<IC_Chromatogram*> out;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(out, chrom->GetSeqGuid());
        return out;
    }

    // Ticks or unticks the check box of a list row as a click does.
    static void Tick(CEditReportController* list, int row, bool checked)
    {
        CEditReport* grid = list->GetEditReport();
        grid->ToggleCheck(grid->GetRows()->GetAt(row), grid->GetColumns()->GetAt(0), checked);
    }

    // Right-clicks the column at position of grid and chooses command.
    static void ColumnMenu(CEditReport& grid, int position, int command)
    {
        ZrPopupMenuHook previous = ZrSetPopupMenuHook([command](QMenu&, const QPoint&) { return command; });
        grid.SendItemNotify(XTP_NM_REPORT_COLUMNRCLICK, nullptr, nullptr, grid.GetColumns()->GetAt(position));
        ZrSetPopupMenuHook(previous);
    }

    static std::vector<QString> Captions(CEditReport& grid)
    {
        std::vector<QString> out;
        for (int c = 0; c < grid.GetColumns()->GetCount(); ++c)
            out.push_back(grid.GetColumns()->GetAt(c)->GetCaption());
        return out;
    }

    CXTPReportRecord* RowOf(IC_Chromatogram* chrom)
    {
        CXTPReportRecords* records = Summary()->GetEditReport()->GetRecords();
        for (int i = 0; i < records->GetCount(); ++i)
            if (auto* r = dynamic_cast<ZrChromSummaryRecord*>(records->GetAt(i)); r && r->GetChrom() == chrom)
                return r;
        return nullptr;
    }

    // Right-clicks a column header of the header table and chooses command.
    void ChooseColumnMenu(int command) { ColumnMenu(page->GetCompoundPane().GetReport(), 0, command); }

    QTemporaryDir dir;
    ZrProject* project = nullptr;   // the manager's
    IC_CalibrateData* cal = nullptr;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<ZrProcessSummaryWnd> page;
    std::function<void()> onRecord;
    int received = 0;
    int created = 0;
};

}  // namespace

TEST_F(ProcessSummary, OneCompoundAcrossEveryChromatogramOfTheSequence)
{
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 24, 0);
    IC_Chromatogram* current = chroms[5];
    Open(current);
    ASSERT_TRUE(Settle());

    // One row per chromatogram of the sequence, each once, in the list's order.
    const std::vector<IC_Chromatogram*> listed = Listed(current);
    ASSERT_EQ(listed.size(), 24u);
    EXPECT_EQ(RowChroms(), listed);
    EXPECT_EQ(Summary()->GetSummaryName(), "Cl");
    CXTPReportRecord* header = page->GetCompoundController()->GetEditReport()->GetRecords()->GetAt(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Cell(header, Col(kArea)), "Cl");
    // Values are the stored peaks' (read here straight from the database).
    for (IC_Chromatogram* chrom : chroms) {
        CXTPReportRecord* row = RowOf(chrom);
        ASSERT_NE(row, nullptr) << chrom->m_name;
        EXPECT_EQ(Cell(row, 0).toStdString(), chrom->m_name);
        EXPECT_EQ(Cell(row, 1), "未知样品");
        ExpectShown(Cell(row, Col(kArea)), Stored(chrom, "Area", 1.5), 6, chrom->m_name);
        ExpectShown(Cell(row, Col(kHeight)), Stored(chrom, "Height", 1.5), 6, chrom->m_name);
    }
    // The last row of the load: the current chromatogram's row has the focus.
    CXTPReportRow* focused = Summary()->GetEditReport()->GetFocusedRow();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetRecord(), RowOf(current));
}

TEST_F(ProcessSummary, ColumnsShownAndHiddenDecimalsAndTheStoredChoice)
{
    ZrResultColumnInfo* settings = ZrResultColumnInfo::GetInstance();
    // Area with 2 decimals, height asks 9 (6 are shown), retention time -1 (0).
    settings->SaveDecimals("-1,-1,6,6,6,6,-1,2,9,-1,6,6,6,6,6,6,6,6,6,6,6,6,6");
    settings->ReadDecimals();
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 20, 0);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    CXTPReportRecord* row = RowOf(chroms[3]);
    ASSERT_NE(row, nullptr);
    ExpectShown(Cell(row, Col(kArea)), Stored(chroms[3], "Area", 1.5), 2, "area");
    ExpectShown(Cell(row, Col(kHeight)), Stored(chroms[3], "Height", 1.5), 6, "height");
    ExpectShown(Cell(row, Col(kRetention)), Stored(chroms[3], "RetainTime", 1.5), 0, "retention time");

    // Default choice: the content column is hidden in both tables.
    CEditReport* top = page->GetCompoundController()->GetEditReport();
    CEditReport* rows = Summary()->GetEditReport();
    EXPECT_FALSE(top->GetColumns()->GetAt(Col(kContent))->IsVisible());
    EXPECT_FALSE(rows->GetColumns()->GetAt(Col(kContent))->IsVisible());
    EXPECT_TRUE(rows->GetColumns()->GetAt(Col(kArea))->IsVisible());
    // "选择列": show the content, hide the area, in both tables.
    ChooseColumnMenu(kContent);
    ChooseColumnMenu(kArea);
    for (CEditReport* grid : {top, rows}) {
        EXPECT_TRUE(grid->GetColumns()->GetAt(Col(kContent))->IsVisible());
        EXPECT_FALSE(grid->GetColumns()->GetAt(Col(kArea))->IsVisible());
    }
    EXPECT_EQ(Summary()->GetHeaders(), "01111110111000010000000");
    const QString copy = Summary()->GetCopyText();
    EXPECT_TRUE(copy.contains(QStringLiteral("含量[%]")));
    EXPECT_FALSE(copy.contains(QStringLiteral("峰面积[")));

    // Stored: a page made afresh, with the settings read again from their
    // file, shows the same choice.
    page.reset();
    settings->m_summary.fill(false);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Summary()->GetHeaders(), "01111110111000010000000");
    EXPECT_EQ(page->GetCompoundController()->GetHeaders(), "01111110111000010000000");
    EXPECT_TRUE(Summary()->GetEditReport()->GetColumns()->GetAt(Col(kContent))->IsVisible());
    EXPECT_FALSE(Summary()->GetEditReport()->GetColumns()->GetAt(Col(kArea))->IsVisible());
}

TEST_F(ProcessSummary, NotDetectedShowsAsNDNeverAsZero)
{
    // Every third chromatogram has no nitrate peak.
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 21, 3);
    Open(chroms[1]);
    ASSERT_TRUE(Settle());
    page->UpdateChromPeak("NO3");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(RowChroms().size(), 21u);
    for (size_t i = 0; i < chroms.size(); ++i) {
        CXTPReportRecord* row = RowOf(chroms[i]);
        ASSERT_NE(row, nullptr);
        const bool detected = i % 3 != 0;
        for (int entry : {kRetention, kArea, kHeight})
            EXPECT_EQ(Cell(row, Col(entry)) == "ND", !detected) << chroms[i]->m_name << " entry " << entry;
        if (detected) {
            ExpectShown(Cell(row, Col(kArea)), Stored(chroms[i], "Area", 3.0), 6, chroms[i]->m_name);
            ExpectShown(Cell(row, Col(kHeight)), Stored(chroms[i], "Height", 3.0), 6, chroms[i]->m_name);
        }
    }
    EXPECT_TRUE(Summary()->GetCopyText().contains(QStringLiteral("A-03\t未知样品\tND")));
}

// A chromatogram whose details the database could not give is a failed
// row, never "ND"; the rows already loaded keep their numbers.
TEST_F(ProcessSummary, ARowWhoseDetailsCouldNotBeLoadedShowsTheFailureNotND)
{
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 6, 0);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    page->UpdateChromPeak("NO3");
    ASSERT_TRUE(Settle());
    for (int i : {2, 4})
        chroms[size_t(i)]->ClearDetailData();
    ASSERT_TRUE(db.Exec("rename table tb_peaks to t_hidden"));
    page->UpdateChromPeak("NO3");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_peaks"));
    ASSERT_EQ(RowChroms().size(), 6u);
    for (size_t i = 0; i < chroms.size(); ++i) {
        CXTPReportRecord* row = RowOf(chroms[i]);
        ASSERT_NE(row, nullptr);
        const bool failed = i == 2 || i == 4;
        for (int entry : {kRetention, kArea, kHeight}) {
            const QString cell = Cell(row, Col(entry));
            EXPECT_NE(cell, QStringLiteral("ND")) << chroms[i]->m_name;
            if (failed)
                EXPECT_EQ(cell, QStringLiteral("加载失败")) << chroms[i]->m_name << " entry " << entry;
        }
        if (!failed)
            ExpectShown(Cell(row, Col(kArea)), Stored(chroms[i], "Area", 3.0), 6, chroms[i]->m_name);
    }
    EXPECT_TRUE(Summary()->GetCopyText().contains(QStringLiteral("A-02\t未知样品\t加载失败")));

    // Once the database answers again the row has its numbers.
    page->UpdateChromPeak("NO3");
    ASSERT_TRUE(Settle());
    ExpectShown(Cell(RowOf(chroms[2]), Col(kArea)), Stored(chroms[2], "Area", 3.0), 6, chroms[2]->m_name);
}

TEST_F(ProcessSummary, AnAbandonedLoadLeavesNoStaleOrDoubledRows)
{
    const std::vector<IC_Chromatogram*> a = Run(Seq("序列A"), "A", 24, 0);
    const std::vector<IC_Chromatogram*> b = Run(Seq("序列B"), "B", 6, 0);
    // Two requests at once: one load, each row once.
    Open(a[0]);
    Summary()->UpdateChromPeak("Cl");
    Summary()->UpdateChromPeak("Cl");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RowChroms(), Listed(a[0]));

    // Half way through a reload of sequence A another chromatogram is chosen:
    // the rows of A still on their way are dropped.
    int seen = 0;
    onRecord = [&] {
        if (++seen == 10)
            page->UpdateChrom(b[2]);
    };
    Summary()->UpdateChromPeak("Cl");
    ASSERT_TRUE(Settle());
    onRecord = nullptr;
    EXPECT_GE(seen, 10);
    EXPECT_EQ(RowChroms(), Listed(b[2]));
    EXPECT_EQ(Summary()->GetEditReport()->GetRecords()->GetCount(), 6);
}

// Every save dialog of a PDF offers PDF files: the report export's and the
// summary export's.
TEST_F(ProcessSummary, PdfSaveDialogsOfferPdfFiles)
{
    IC_Seq* seq = Seq("序列A");
    const std::vector<IC_Chromatogram*> chroms = Run(seq, "A", 2, 0);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    ZrChromSummaryExportDlg summary(chroms[0], Summary());
    summary.EnsureInitDialog();
    const std::pair<const char*, std::function<void()>> saves[] = {
        {"report", [] { ZrPrintPdfChooser::SaveFile()(QStringLiteral("未命名.pdf")); }},
        {"summary", [&summary] { summary.OnOK(); }},
    };
    for (const auto& [which, save] : saves) {
        SCOPED_TRACE(which);
        QStringList filters;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                filters = dlg->nameFilters();
                dlg->reject();
            }
        });
        watch.start();
        save();
        watch.stop();
        EXPECT_EQ(filters, QStringList{QStringLiteral("PDF文件(*.pdf)")});
    }
}

TEST_F(ProcessSummary, ThePdfExportHoldsTheNumbersOfTheTable)
{
    // Retention time, area and height only, so a row fits one PDF line.
    ZrResultColumnInfo::GetInstance()->SaveSummaryHeaders("01000001100000000000000");
    IC_Seq* seq = Seq("序列A");
    const std::vector<IC_Chromatogram*> chroms = Run(seq, "A", 20, 0);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());

    ZrChromSummaryExportDlg dlg(chroms[0], Summary());
    dlg.EnsureInitDialog();
    // Only chloride is exported.
    Tick(dlg.GetCompoundController(), 1, false);
    const std::string out = dir.path().toStdString() + "/汇总.pdf";
    dlg.m_choosePath = [&](const QString& proposed) {
        EXPECT_EQ(proposed, QStringLiteral("序列A.pdf"));
        return QString::fromStdString(out);
    };
    {
        calibkit::Messages messages;
        dlg.OnOK();
        EXPECT_EQ(messages.texts, std::vector<std::string>{"导出成功"});
    }
    const std::string text = reportkit::PdfText(out);
    Summary()->RClickCopy(nullptr);
    const QString copied = QApplication::clipboard()->text();
    for (IC_Chromatogram* chrom : chroms) {
        CXTPReportRecord* row = RowOf(chrom);
        ASSERT_NE(row, nullptr);
        // The table's line of the chromatogram (the page header may name it too).
        const std::vector<std::string> lines = reportkit::LinesWith(text, chrom->m_name);
        ASSERT_FALSE(lines.empty()) << chrom->m_name << "\n" << text;
        QString line = QString::fromStdString(chrom->m_name) + QStringLiteral("\t未知样品");
        for (int entry : {kRetention, kArea, kHeight}) {
            const std::string value = Cell(row, Col(entry)).toStdString();
            EXPECT_NE(lines.back().find(value), std::string::npos) << value << " in " << lines.back();
            line += '\t' + Cell(row, Col(entry));
        }
        EXPECT_TRUE(copied.contains(line + QStringLiteral("\r\n"))) << line.toStdString();
    }

    // A report that cannot be written is told as a failure, and no report
    // left from an earlier export is delivered in its place.
    const std::string temp = ZrPrintPdf::GetTempFolder() + "/" + seq->m_guid + ".pdf";
    { std::ofstream(temp) << "%PDF-1.4 an earlier export"; }
    const std::string second = dir.path().toStdString() + "/second.pdf";
    dlg.m_choosePath = [&](const QString&) { return QString::fromStdString(second); };
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> said;
    {
        calibkit::Messages messages;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        dlg.OnOK();
        setrlimit(RLIMIT_FSIZE, &previous);
        said = messages.texts;
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(said, std::vector<std::string>{"导出失败"});
    EXPECT_FALSE(std::filesystem::exists(second));
}

// The summary PDF of the default columns with every compound ticked, merged
// and per compound, for a falling number of chromatograms chosen, two of
// them with long names (Chinese and Latin, 48 characters), read back word
// by word: every number and every caption line is one word on the line of
// its row, and each name whole in its column, wrapped over lines where it
// is wider than the other columns leave; a table wider than the page goes
// on in further blocks of columns within the page, each beginning with the
// chromatograms' names; the caption rows of every block stand on the page
// of its first row, and again at the top of every page it goes on to.
TEST_F(ProcessSummary, TheSummaryPdfShowsEveryNumberAndCaptionWholeInBlocksOfColumns)
{
    for (auto [name, rt] : {std::pair{"F", 0.8}, std::pair{"SO4", 4.5}})
        cal->AddCompound(calibkit::Compound(name, rt, 1, {1.0}));
    const std::map<int, std::string> longNames{
        {21, "城北区地表水监测断面第三季度例行采样离子色谱法测定阴离子分析平行样品复测结果对照组编号零零三号样"},
        {20, "Surface_water_monitoring_section_Q3_routine_0020"}};
    for (const auto& [i, name] : longNames)
        ASSERT_EQ(QString::fromStdString(name).size(), 48) << name;
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 24, 0, longNames);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    ZrChromSummaryExportDlg dlg(chroms[0], Summary());
    dlg.EnsureInitDialog();
    const std::string pdf = dir.path().toStdString() + "/汇总.pdf";
    dlg.m_choosePath = [&](const QString&) { return QString::fromStdString(pdf); };
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("导出pdf"))
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    CEditReport* list = dlg.GetChromController()->GetEditReport();
    const double pageWidth = 595, margin = 50, pitch = 12;

    for (const bool merged : {true, false}) {
        if (dlg.GetMergeBox()->isChecked() != merged)
            dlg.GetMergeBox()->click();
        // The page header names the dialog's chromatogram: the others are
        // chosen.
        for (int chosen = int(chroms.size()) - 1; chosen >= 1; --chosen) {
            SCOPED_TRACE((merged ? "merged, " : "per compound, ") + std::to_string(chosen) + " chosen");
            for (int r = 0, others = 0; r < list->GetRows()->GetCount(); ++r) {
                auto* row = static_cast<CChromSummaryExportRecord*>(list->GetRows()->GetAt(r)->GetRecord());
                const bool tick = row->m_pChrom != chroms[0] && others++ < chosen;
                if (row->GetItem(0)->IsChecked() != tick)
                    Tick(dlg.GetChromController(), r, tick);
            }
            {
                calibkit::Messages messages;
                exportButton->click();
                ASSERT_EQ(messages.texts, std::vector<std::string>{"导出成功"});
            }
            ZrSummaryGrid grid;
            dlg.GetGrid(grid);
            ASSERT_EQ(grid.captions.size(), merged ? 42u : 12u);
            const std::vector<reportkit::Word> words = reportkit::PdfWords(pdf);
            for (const reportkit::Word& w : words)
                ASSERT_LE(w.xMax, pageWidth - margin + 0.5) << w.text << " beyond the page's width";
            auto find = [&](const std::string& text) { return reportkit::Occurrences(words, text); };
            auto split = [](const std::string& text, const QRegularExpression& at) {
                std::vector<std::string> out;
                for (const QString& part : QString::fromStdString(text).split(at, Qt::SkipEmptyParts))
                    out.push_back(part.toStdString());
                return out;
            };
            const QRegularExpression lineFeed(QStringLiteral("\n")), blanks(QStringLiteral("\\s+"));
            size_t captionLines = 1;
            for (const std::string& caption : grid.captions)
                captionLines = std::max(captionLines, split(caption, lineFeed).size());
            const std::string nameCaption = "谱图名称";
            const int nameColumn = int(std::find(grid.captions.begin(), grid.captions.end(), nameCaption) -
                                       grid.captions.begin());
            ASSERT_LT(nameColumn, int(grid.captions.size()));
            const size_t tables = merged ? 1 : grid.groups.size();
            const size_t blocks = reportkit::Wrapped(words, grid.records[1][size_t(nameColumn)]).size() / tables;
            if (merged) {
                EXPECT_GE(blocks, 2u) << "42 columns do not fit one page's width";
            }
            for (size_t t = 0; t < tables; ++t) {
                const size_t head = merged ? 0 : size_t(chosen + 1) * t;
                // Each chosen chromatogram's name in every block, its
                // pieces top down.
                std::vector<std::vector<std::vector<const reportkit::Word*>>> places;
                for (int i = 0; i < chosen; ++i) {
                    const std::string& name = grid.records[head + 1 + size_t(i)][size_t(nameColumn)];
                    const std::vector<std::vector<const reportkit::Word*>> found = reportkit::Wrapped(words, name);
                    ASSERT_EQ(found.size(), tables * blocks) << name;
                    places.emplace_back(found.begin() + std::ptrdiff_t(t * blocks),
                                        found.begin() + std::ptrdiff_t((t + 1) * blocks));
                }
                std::vector<std::string> shownCaptions;
                for (size_t b = 0; b < blocks; ++b) {
                    SCOPED_TRACE("block " + std::to_string(b));
                    // The topmost row of the block on each page it stands on.
                    std::map<int, const reportkit::Word*> tops;
                    for (const auto& place : places) {
                        const reportkit::Word* first = place[b].front();
                        const auto [it, added] = tops.emplace(first->page, first);
                        if (!added && first->yMin < it->second->yMin)
                            it->second = first;
                    }
                    // Above it, on its page, the block's caption rows, the
                    // name column's caption above the name; on further
                    // pages the same but the group's own row.
                    std::vector<std::string> firstPage;
                    for (const auto& [page, top] : tops) {
                        const reportkit::Word* caption = nullptr;
                        for (const reportkit::Word* c : find(nameCaption))
                            if (c->page == page && c->yMax <= top->yMin + 0.5)
                                caption = c;
                        ASSERT_NE(caption, nullptr) << "no caption rows above its rows on page " << page;
                        EXPECT_NEAR(caption->xMin + caption->xMax, top->xMin + top->xMax, 2);
                        std::vector<std::string> captions;
                        for (const reportkit::Word& w : words)
                            if (w.page == page && w.yMin >= caption->yMin - pitch * double(captionLines - 1) - 2 &&
                                w.yMax <= top->yMin + 0.5)
                                captions.push_back(w.text);
                        std::sort(captions.begin(), captions.end());
                        if (firstPage.empty()) {
                            shownCaptions.insert(shownCaptions.end(), captions.begin(), captions.end());
                            firstPage = captions;
                            if (!merged)
                                std::erase(firstPage, grid.groups[t]);
                        } else {
                            EXPECT_EQ(captions, firstPage) << "page " << page;
                        }
                    }
                }
                // The row's line in each block: its cells, less the name,
                // are the record's, in order.
                for (int i = 0; i < chosen; ++i) {
                    const std::vector<std::string>& record = grid.records[head + 1 + size_t(i)];
                    SCOPED_TRACE(record[size_t(nameColumn)]);
                    std::vector<std::string> shown, expected;
                    for (size_t b = 0; b < blocks; ++b) {
                        const reportkit::Word* at = places[size_t(i)][b].back();
                        std::vector<const reportkit::Word*> line;
                        for (const reportkit::Word& w : words)
                            if (w.page == at->page && std::fabs(w.yMax - at->yMax) < 1)
                                line.push_back(&w);
                        std::sort(line.begin(), line.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
                        if (b > 0) {
                            EXPECT_EQ(line.front(), at) << "block " << b << " begins with the name";
                        }
                        for (const reportkit::Word* w : line)
                            if (w != at)
                                shown.push_back(w->text);
                    }
                    for (size_t c = 0; c < record.size(); ++c)
                        if (int(c) != nameColumn)
                            for (const std::string& text : split(record[c], blanks))
                                expected.push_back(text);
                    EXPECT_EQ(shown, expected);
                }
                // Every caption of the table and of its head row whole,
                // the name column's once more in every further block.
                std::vector<std::string> captions(blocks - 1, nameCaption);
                for (const std::vector<std::string>* row : {&grid.captions, &grid.records[head]})
                    for (const std::string& cell : *row)
                        for (const std::string& text : split(cell, blanks))
                            captions.push_back(text);
                std::sort(captions.begin(), captions.end());
                std::sort(shownCaptions.begin(), shownCaptions.end());
                EXPECT_EQ(shownCaptions, captions) << "table " << t;
            }
            if (HasFailure())
                return;
        }
    }
}

TEST_F(ProcessSummary, FreeTextColumnsKeepTheirPlaceAndTextsThroughEveryRebuild)
{
    ZrResultColumnInfo::GetInstance()->SaveSummaryHeaders("01000001100000000000000");
    const std::vector<IC_Chromatogram*> chroms = Run(Seq("序列A"), "A", 20, 0);
    Open(chroms[0]);
    ASSERT_TRUE(Settle());
    ZrChromSummaryExportDlg dlg(chroms[0], Summary());
    dlg.EnsureInitDialog();
    Tick(dlg.GetCompoundController(), 1, false);   // chloride only
    CEditReport& out = dlg.GetOutputPane().GetReport();
    std::vector<QString> names;
    dlg.GetOutputController()->m_askName = [&](QString& name) {
        name = names.front();
        names.erase(names.begin());
        return true;
    };
    using Ctl = ZrSummaryExportReportController;
    const QString cl = QStringLiteral("Cl");
    EXPECT_EQ(Captions(out), (std::vector<QString>{"序号", "谱图名称", cl, cl, cl}));
    names = {QStringLiteral("备注"), QStringLiteral("批号")};
    ColumnMenu(out, 2, Ctl::ID_ADD);      // at the end
    ColumnMenu(out, 0, Ctl::ID_INSERT);   // before "序号"
    EXPECT_EQ(Captions(out), (std::vector<QString>{"批号", "序号", "谱图名称", cl, cl, cl, "备注"}));
    // A text typed into the first chromatogram row (row 0 is the sub-header).
    out.CommitEdit(out.GetRows()->GetAt(1), out.GetColumns()->GetAt(6), QStringLiteral("复测"));
    EXPECT_EQ(Cell(out.GetRecords()->GetAt(1), 6), QStringLiteral("复测"));
    // Unticking the compound: "备注" closes up behind the last built-in
    // column and its text goes with it.
    Tick(dlg.GetCompoundController(), 0, false);
    EXPECT_EQ(Captions(out), (std::vector<QString>{"批号", "序号", "谱图名称", "备注"}));
    EXPECT_EQ(Cell(out.GetRecords()->GetAt(1), 3), QStringLiteral("复测"));
    Tick(dlg.GetCompoundController(), 0, true);
    EXPECT_EQ(Captions(out), (std::vector<QString>{"批号", "序号", "谱图名称", "备注", cl, cl, cl}));
    // Moving "批号" right past a built-in column swaps only their places.
    ColumnMenu(out, 0, Ctl::ID_RIGHT);
    EXPECT_EQ(Captions(out), (std::vector<QString>{"序号", "批号", "谱图名称", "备注", cl, cl, cl}));
    EXPECT_EQ(Cell(out.GetRecords()->GetAt(1), 3), QStringLiteral("复测"));

    // The report holds the free columns and texts.
    const std::string pdf = dir.path().toStdString() + "/free.pdf";
    dlg.m_choosePath = [&](const QString&) { return QString::fromStdString(pdf); };
    {
        calibkit::Messages messages;
        dlg.OnOK();
        EXPECT_EQ(messages.texts, std::vector<std::string>{"导出成功"});
    }
    const std::string text = reportkit::PdfText(pdf);
    EXPECT_NE(text.find("批号"), std::string::npos) << text;
    const std::vector<std::string> lines = reportkit::LinesWith(text, "复测");
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_NE(lines[0].find(chroms.back()->m_name), std::string::npos) << lines[0];

    // The merge box changed: the free columns are gone.
    dlg.GetMergeBox()->click();
    EXPECT_EQ(Captions(out), (std::vector<QString>{"序号", "谱图名称", "保留时间\n[min]", "峰面积\n[(μS/cm)*min]",
                                                    "峰高\n[μS/cm]"}));
}

// Rows shown and rows on their way when the chromatogram list is read again
// name chromatograms the reload freed: none of them is read (the sanitized
// build reports any such read) and the table shows the new list's
// chromatograms.
// The table is that of the sequence's running injection, which a reload
// keeps, so its window stays open across it.
TEST_F(ProcessSummary, RowsOnTheirWayWhenTheListIsReadAgainAreLoadedFromTheNewList)
{
    IC_Seq* seq = Seq("序列R");
    Run(seq, "R", 8, 0);
    IC_Chromatogram* running = chromkit::MakeChrom(chromkit::Sample(5, 1, [](double) { return 0.1; }), 5);
    running->m_name = "R-run";
    running->SetIds(project->m_guid, seq->m_guid, "T");
    running->SetCreateTime(1700000000 + created++);
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    mgr->AppendChrom(running);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(running));
    ASSERT_FALSE(running->IsFinished());

    // The load posts every row before the window handles any; the list is
    // read again once the third is shown.
    Open(running);
    ASSERT_TRUE(PostedAll());
    ASSERT_EQ(received, 0);
    onRecord = [&] {
        if (received == 3)
            EXPECT_TRUE(mgr->Reload());
    };
    QApplication::processEvents();
    onRecord = nullptr;
    ASSERT_TRUE(mgr->FindChrom(running));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(received, 16);
    const std::vector<IC_Chromatogram*> rows = RowChroms();
    EXPECT_EQ(rows, Listed(running));
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(mgr->FindChrom(rows[i]));
        EXPECT_EQ(Cell(Summary()->GetEditReport()->GetRows()->GetAt(int(i))->GetRecord(), 0).toStdString(),
                  rows[i]->m_name);
    }
}

// Rows still on their way from the load of a table that has gone never
// enter the next table, though both loads are their table's first.
TEST_F(ProcessSummary, ATableNeverTakesTheRowsOfAnotherTablesLoad)
{
    const std::vector<IC_Chromatogram*> a = Run(Seq("序列A"), "A", 6, 0);
    const std::vector<IC_Chromatogram*> b = Run(Seq("序列B"), "B", 3, 0);
    Open(a[0]);
    ASSERT_TRUE(PostedAll());
    ASSERT_EQ(received, 0);
    page.reset();
    Open(b[0]);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(received, 9);
    EXPECT_EQ(RowChroms(), Listed(b[0]));
}
