// Widget test: one QApplication.
// The batch print dialog and the interactive print and export entry points
// (the print right, the user's choices, real PDFs read back), and the
// preview of a template designed in the editor.
#include "support/DialogScript.h"
#include "support/ReportTestKit.h"
#include "support/LogInAs.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintBatchDlg.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplatePreviewDlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using reportkit::PdfPages;
using reportkit::PdfText;

namespace {

// The program's own printer chooser (its printer dialog), kept before a test
// replaces it.
const std::function<bool(QPrinter&)> kAskPrinter = ZrPrintPdfChooser::Printer();

// Lists the plain files of a folder sorted by name, so that results can be compared with a fixed
// list. Subfolders are left out, and a folder that doesn't exist gives an empty list.
std::vector<std::string> Files(const QString& folder)
{
    std::vector<std::string> names;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
        names.push_back(f.toStdString());
    return names;
}

// Gives each test two stored templates and two chromatograms, the second of which names a template
// that doesn't exist. The chooser hooks, the archived flag and the template manager are shared by
// the whole program, so TearDown puts them back for the next test.
class PrintBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        LogInAs(ROLE_OPERATOR);
        ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
        // The manager is one object for the whole program and may still hold templates from an
        // earlier test; reading again brings it in line with this test's database.
        mgr.Reload();
        for (const char* name : {"批量模板", "备用模板"}) {
            auto* t = new ZrPrintTempalteSingle();
            t->m_name = name;
            // The heading differs per template, CORP-A for the first and CORP-B for the second, so
            // the text of a printed PDF tells which template was used.
            t->GetHeader()->CorpInfos[0] = std::string("CORP-") + (name == std::string("批量模板") ? "A" : "B");
            ASSERT_TRUE(mgr.AddPrintTemplate(t));
        }
        for (const char* name : {"谱图一", "谱图二"}) {
            // owned keeps the chromatograms alive; list holds the plain pointers that the dialog
            // and the print functions take.
            owned.emplace_back(reportkit::TwoPeakChrom(name));
            list.push_back(owned.back().get());
        }
        // A guid that matches no stored template, for the row that must show the fallback and for
        // exports that must replace it.
        list[1]->SetPrintTemplateGuid("a deleted template");
    }
    void TearDown() override
    {
        // The hooks set by the tests capture local variables by reference. Left in place, they
        // would point at variables that are gone.
        ZrPrintPdfChooser::SaveFile() = nullptr;
        ZrPrintPdfChooser::Folder() = nullptr;
        ZrPrintPdfChooser::Printer() = nullptr;
        ZrSelChromPrintReportController::ChooseChroms() = nullptr;
        ZrUserRight::SetArchived(false);
        ZrPrintTemplateMgr::GetInstance().Reload();
    }
    // Index 0 is the template with CORP-A and index 1 the one with CORP-B, in the order SetUp
    // added them. The index isn't checked.
    ZrPrintTemplate* Stored(int i) { return ZrPrintTemplateMgr::GetInstance().GetPrintTemplates()[size_t(i)]; }
    // The rows of the combo box follow the order of the stored templates, so row i selects
    // Stored(i).
    static void Choose(ZrPrintBatchDlg& dlg, int index) { dlg.GetCombo()->setCurrentIndex(index); }
    // The buttons carry numbers as object names: 1124 prints and 1126 exports. An unknown id gives
    // null, which the callers don't check.
    static QPushButton* Button(ZrPrintBatchDlg& dlg, const char* id)
    {
        return dlg.findChild<QPushButton*>(id);
    }

    // Declared first and so destroyed last: the database outlives the chromatograms and the
    // temporary folder.
    TestDatabase db;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<IC_Chromatogram>> owned;
    std::vector<IC_Chromatogram*> list;
};

}  // namespace

TEST_F(PrintBatch, ListAndTemplateChoiceAndTheRefusals)
{
    // Collects the texts of message boxes, so a test can check what the user was told, and in what
    // order.
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("批处理打印"));
    CEditReport* grid = dlg.GetList()->GetEditReport();
    ASSERT_EQ(grid->GetRecords()->GetCount(), 2);
    EXPECT_EQ(grid->GetRecords()->GetAt(0)->GetItem(0)->GetCaption(nullptr), QStringLiteral("谱图一"));
    // This chromatogram's guid matches no stored template, and its row shows the default instead.
    EXPECT_EQ(grid->GetRecords()->GetAt(1)->GetItem(1)->GetCaption(nullptr), QStringLiteral("default"));
    ASSERT_EQ(dlg.GetCombo()->count(), 2);
    EXPECT_EQ(dlg.GetCombo()->currentIndex(), -1);
    // The tabs show the first template read-only, yet none is chosen.
    EXPECT_EQ(dlg.GetTabs()->GetPrintTemplate(), Stored(0));
    EXPECT_EQ(dlg.GetTabs()->GetCount(), 6);
    Button(dlg, "1124")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("请选择一个打印模板。")});

    Choose(dlg, 1);
    EXPECT_EQ(dlg.GetChosenTemplate(), Stored(1));
    EXPECT_EQ(dlg.GetTabs()->GetPrintTemplate(), Stored(1));

    // "增加谱图" needs a chooser; a chromatogram already listed is not added twice.
    CXTPToolBar& bar = dlg.GetListPane().GetToolBar();
    // The button is off as long as no chooser is set. That is why OnAdd is called directly further
    // down, once there is one.
    EXPECT_FALSE(bar.FindButton(ZrSelChromPrintReportController::ID_ADD)->GetEnabled());
    std::unique_ptr<IC_Chromatogram> third(reportkit::TwoPeakChrom("谱图三"));
    ZrSelChromPrintReportController::ChooseChroms() =
        [&](const std::vector<IC_Chromatogram*>&, std::vector<IC_Chromatogram*>& chosen) {
            // One chromatogram already listed and one new, so the list must grow from two to three
            // and not to four.
            chosen = {list[0], third.get()};
            return true;
        };
    dlg.GetList()->OnAdd();
    EXPECT_EQ(dlg.GetList()->GetChroms(),
              (std::vector<IC_Chromatogram*>{list[0], list[1], third.get()}));
    EXPECT_EQ(grid->GetRecords()->GetCount(), 3);

    boxes.texts.clear();
    for (int i = 0; i < 3; ++i) {
        // The rows move up after a deletion, so deleting the first row three times empties the
        // list of three.
        grid->SetFocusedRow(grid->GetRows()->GetAt(0));
        dlg.GetList()->OnDelete();
    }
    EXPECT_TRUE(dlg.GetList()->GetChroms().empty());
    // A template is chosen by now, so the export gets past that check and stops at the empty list.
    Button(dlg, "1126")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("至少添加一个谱图")});
    // With no row left to focus, the deletion asks for a selection.
    dlg.GetList()->OnDelete();
    EXPECT_EQ(boxes.texts.back(), QStringLiteral("请选择一个谱图"));
}

TEST_F(PrintBatch, ExportToAFolderAndToOneFile)
{
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    Choose(dlg, 0);
    const QString folder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Stands in for the folder dialog and also checks the title it would have shown.
    ZrPrintPdfChooser::Folder() = [&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("请选择需要保存的pdf目录："));
        return folder;
    };
    Button(dlg, "1126")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("导出成功")});
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"谱图一.pdf", "谱图二.pdf"}));
    const std::string text = PdfText((folder + "/谱图二.pdf").toStdString());
    EXPECT_NE(text.find("CORP-A"), std::string::npos) << "printed with the chosen template";
    // Exporting also assigns the chosen template to the chromatogram, in place of the guid it held
    // before.
    EXPECT_EQ(list[1]->GetPrintTemplateGuid(), Stored(0)->m_guid);

    // A second export never replaces the first files.
    boxes.texts.clear();
    // Both names are taken in the folder, so the second export adds two files under other names
    // and the count goes from two to four.
    Button(dlg, "1126")->click();
    EXPECT_EQ(Files(folder).size(), 4u);

    // Merged: one file of both, under the chosen name.
    boxes.texts.clear();
    // With this box ticked the export asks for one file name through SaveFile and no longer for a
    // folder.
    dlg.findChild<QCheckBox*>("1109")->setChecked(true);
    const QString merged = dir.path() + "/all.pdf";
    ZrPrintPdfChooser::SaveFile() = [&](const QString& name) {
        EXPECT_EQ(name, QStringLiteral("未命名.pdf"));
        return merged;
    };
    Button(dlg, "1126")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("导出成功")});
    const std::string all = PdfText(merged.toStdString());
    EXPECT_LT(all.find("谱图一"), all.find("谱图二"));
    // Two reports in one file need at least a page each.
    EXPECT_GE(PdfPages(merged.toStdString()), 2);

    // A cancelled choice does nothing and says nothing.
    boxes.texts.clear();
    ZrPrintPdfChooser::SaveFile() = [](const QString&) { return QString(); };
    Button(dlg, "1126")->click();
    EXPECT_TRUE(boxes.texts.empty());
}

// An export where one chromatogram's row refuses the chosen template: the
// files are written, the box names that chromatogram instead of "导出成功",
// and it keeps the template its row holds.
TEST_F(PrintBatch, AnExportNamesTheChromatogramThatDidNotKeepTheTemplate)
{
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    Choose(dlg, 0);
    const std::string held = "select PrintTemplateGuid from tb_chromatogram where Guid = '" + list[1]->m_guid + "'";
    // The check after the refused update compares memory with the row, which proves something only
    // if the two agree beforehand.
    ASSERT_EQ(list[1]->GetPrintTemplateGuid(), db.Value(held));
    // Raising SQLSTATE 45000 in a trigger that runs before the update makes the database refuse
    // the write. The condition on Guid limits this to the second chromatogram, so the first still
    // gets its template.
    ASSERT_TRUE(db.Exec("create trigger refuse_template before update on tb_chromatogram for each row begin "
                        "if new.Guid = '" + list[1]->m_guid + "' then signal sqlstate '45000' "
                        "set message_text = 'refused by the test'; end if; end"));
    const QString folder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString merged = dir.path() + "/all.pdf";
    ZrPrintPdfChooser::Folder() = [&](const QString&) { return folder; };
    ZrPrintPdfChooser::SaveFile() = [&](const QString&) { return merged; };
    // Both ways of exporting store the template and so both must report the refusal. The trigger
    // stays in force for the two rounds.
    for (bool oneFile : {false, true}) {
        SCOPED_TRACE(oneFile ? "one file" : "a folder");
        boxes.texts.clear();
        dlg.findChild<QCheckBox*>("1109")->setChecked(oneFile);
        Button(dlg, "1126")->click();
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("以下谱图打印模板保存失败：\n谱图二")});
        EXPECT_EQ(list[0]->GetPrintTemplateGuid(), Stored(0)->m_guid);
        // The object in memory must go back to what its row holds; otherwise it would show a
        // template that was never stored.
        EXPECT_EQ(list[1]->GetPrintTemplateGuid(), db.Value(held));
        EXPECT_NE(list[1]->GetPrintTemplateGuid(), Stored(0)->m_guid);
    }
    // A refused template doesn't hold back the reports: both exports have written the second
    // chromatogram too.
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"谱图一.pdf", "谱图二.pdf"}));
    EXPECT_GE(PdfPages(merged.toStdString()), 2);
}

TEST_F(PrintBatch, BadTargetsAreToldAndLeaveNoFile)
{
    MessageBoxRecorder boxes;
    ZrPrintTemplate* t = Stored(0);
    struct Case {
        QString folder;
        const char* message;
    };
    const QString locked = dir.path() + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(chmod(locked.toUtf8().constData(), 0500), 0);
    // Permission bits don't bind root, who could write to the locked folder. Those cases are left
    // out when the tests run as root.
    const bool rootIgnoresModes = geteuid() == 0;
    for (const Case& c : {Case{"", "无效的目录，请重新选择"},
                          Case{dir.path() + "/missing", "无效的目录，请重新选择"},
                          Case{locked, "无效的目录，请重新选择"}}) {
        if (c.folder == locked && rootIgnoresModes)
            continue;
        boxes.texts.clear();
        ZrPrintPdfChooser::Folder() = [&](const QString&) { return c.folder; };
        EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChroms(t, list, false));
        // An assertion rather than an expectation, since the next line reads the first entry.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(Files(locked).empty());
    chmod(locked.toUtf8().constData(), 0700);

    // With a single file the folder isn't judged beforehand: the failure shows up on writing and
    // has its own message.
    if (!rootIgnoresModes) {
        boxes.texts.clear();
        ZrPrintPdfChooser::SaveFile() = [&](const QString&) { return locked + "/one.pdf"; };
        chmod(locked.toUtf8().constData(), 0500);
        EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChroms(t, list, true));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("导出失败")});
        EXPECT_TRUE(Files(locked).empty());
        // Write permission is given back so that the temporary folder can be cleared away at the
        // end.
        chmod(locked.toUtf8().constData(), 0700);
    }
    // Empty sets and missing templates are refused before any dialog.
    std::vector<IC_Chromatogram*> none;
    // Counts how often the file dialog would have opened. It must stay at 0, because these calls
    // are refused before anything is asked.
    int asked = 0;
    ZrPrintPdfChooser::SaveFile() = [&](const QString&) { ++asked; return QString(); };
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChroms(t, none, true));
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChroms(nullptr, list, true));
    // The last argument is the number of pictures to a page, and 0 is refused even though template
    // and list are good.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImages(t, list, 0));
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImages(nullptr, list, 2));
    EXPECT_EQ(asked, 0);
}

TEST_F(PrintBatch, PrintingGoesToThePrinterTheUserChose)
{
    MessageBoxRecorder boxes;
    std::vector<QString> jobs;
    const QString out = dir.path() + "/printed.pdf";
    // Stands in for the printer dialog and turns the printer into a PDF file, so no real printer
    // is needed and the result can be read back. Returning true means the user accepted.
    ZrPrintPdfChooser::Printer() = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    Choose(dlg, 1);
    Button(dlg, "1124")->click();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("打印任务发送成功")});
    // Each chromatogram is one print job; the file holds the last one.
    ASSERT_GE(PdfPages(out.toStdString()), 1);

    // The picture report on the printer, two to a page.
    std::filesystem::remove(out.toStdString());
    EXPECT_TRUE(ZrPrintPdf::DoPrintChromImages(Stored(0), list, 2));
    EXPECT_EQ(PdfPages(out.toStdString()), 1);

    // A cancelled print dialog prints nothing.
    std::filesystem::remove(out.toStdString());
    ZrPrintPdfChooser::Printer() = [](QPrinter&) { return false; };
    boxes.texts.clear();
    Button(dlg, "1124")->click();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
}

// 打印 that prints nothing, or not every report, says so and why: with no
// printer set up, where the printer dialog still answers its 打印; with a
// printer that cannot be painted on, naming each chromatogram; with one
// report's file gone after it was written, naming that one while the other
// is printed.
TEST_F(PrintBatch, APrintThatFailsSaysWhichChromatogramAndWhy)
{
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    Choose(dlg, 0);
    const QString unwritable = dir.path() + "/no-such-folder/printed.pdf";
    const QString printed = dir.path() + "/printed.pdf";
    // The path is taken before printing, because the third case deletes this file while the print
    // is under way.
    const QString gone = QString::fromStdString(list[1]->GetTempPdfPath());
    // Directs a printer to a PDF file and answers true, as an accepted dialog would. Whether the
    // file can be written isn't checked here; it shows when the report is painted.
    auto printTo = [](QPrinter& p, const QString& file) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return true;
    };
    struct Case {
        const char* what;
        std::function<bool(QPrinter&)> chooser;  // null: the program's own printer dialog
        QString said;
        bool anyPrinted;
    };
    const Case cases[] = {
        {"no printer", nullptr, "打印失败：没有可用的打印机", false},
        {"a printer that cannot be painted on", [&](QPrinter& p) { return printTo(p, unwritable); },
         "谱图一打印失败：打印机无法打印此报告\n谱图二打印失败：打印机无法打印此报告", false},
        {"one report's file gone",
         [&](QPrinter& p) { return QFile::remove(gone) && printTo(p, printed); },
         QStringLiteral("谱图二打印失败：无法读取打印报告“%1”").arg(gone), true},
    };
    // The order matters: the two cases that print nothing come first, since the file left by the
    // last one would break their check that nothing exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        // A case without a chooser gets the program's own dialog, which was saved at start-up
        // because TearDown clears the hook.
        ZrPrintPdfChooser::Printer() = c.chooser ? c.chooser : kAskPrinter;
        if (!c.chooser)
            OnNextDialog<QPrintDialog>([&](QPrintDialog& ask) {
                asked = true;
                PressAccept(ask);
            });
        boxes.texts.clear();
        Button(dlg, "1124")->click();
        // The real dialog must have appeared in the first case and in neither of the others.
        EXPECT_EQ(asked, !c.chooser);
        // All boxes are joined into one text, so a message too many fails the comparison as well.
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join(" | ").toStdString(),
                  c.said.toStdString());
        EXPECT_EQ(QFile::exists(printed), c.anyPrinted);
    }
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_GE(PdfPages(printed.toStdString()), 1);
}

TEST_F(PrintBatch, WithoutThePrintRightNothingIsPrintedOrExported)
{
    // Takes away the print right. It comes before the dialog is built, where the two buttons must
    // turn out disabled.
    ZrUserRight::SetArchived(true);
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    EXPECT_FALSE(Button(dlg, "1124")->isEnabled());
    EXPECT_FALSE(Button(dlg, "1126")->isEnabled());
    int asked = 0;
    ZrPrintPdfChooser::Folder() = [&](const QString&) { ++asked; return dir.path(); };
    ZrPrintPdfChooser::Printer() = [&](QPrinter&) { ++asked; return false; };
    // The print functions check the right themselves, as they can be called without the dialog and
    // its disabled buttons. Each refused call shows one box, and neither gets as far as a chooser.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChroms(Stored(0), list, false));
    EXPECT_FALSE(ZrPrintPdf::DoPrintChroms(Stored(0), list));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("没有打印权限"), QStringLiteral("没有打印权限")}));
    EXPECT_TRUE(Files(dir.path()).empty());
}

TEST_F(PrintBatch, NoStoredTemplateLeavesTheChoiceEmpty)
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    // Loops over a copy, because DelPrintTemplate takes entries out of the manager's own list
    // during the loop.
    for (ZrPrintTemplate* t : std::vector<ZrPrintTemplate*>(mgr.GetPrintTemplates())) {
        ASSERT_TRUE(mgr.DelPrintTemplate(t));
        // The manager drops the template from its list and store but doesn't free it, so that is
        // done here.
        delete t;
    }
    MessageBoxRecorder boxes;
    ZrPrintBatchDlg dlg(list);
    dlg.EnsureInitDialog();
    EXPECT_EQ(dlg.GetCombo()->count(), 0);
    // With nothing to choose from, printing and exporting both stop at the same request for a
    // template.
    Button(dlg, "1124")->click();
    Button(dlg, "1126")->click();
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("请选择一个打印模板。"),
                                                 QStringLiteral("请选择一个打印模板。")}));
}

TEST_F(PrintBatch, PreviewShowsTheTemplateDesignedInTheEditor)
{
    // EditTemplate runs the editor as a modal dialog and doesn't return until it closes. The hook
    // receives the dialog before that, and the timer runs the steps once its event loop has
    // started.
    ZrPrintTemplateNew_Dlg::BeforeRun() = [](ZrPrintTemplateNew_Dlg& dlg) {
        QTimer::singleShot(0, &dlg, [&dlg] {
            auto* name = dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit;
            name->setText(QStringLiteral("预览模板"));
            // setText doesn't send textEdited, which Qt reserves for typing by the user. It is
            // sent by hand here so that the page takes the new text over.
            emit name->textEdited(name->text());
            dlg.SetActive(1);
            auto* header = dlg.Page<ZrPrintTemplateHeader_Dlg>(1);
            // Switches the title to text before one is entered.
            header->m_useText->click();
            header->m_text->setText(QStringLiteral("设计的标题"));
            emit header->m_text->textEdited(header->m_text->text());
            header->m_corpLines[0]->setText(QStringLiteral("设计的单位"));
            emit header->m_corpLines[0]->textEdited(header->m_corpLines[0]->text());
            dlg.OnOk();
        });
    };
    ZrPrintTempalteSingle* t = ZrPrintTemplateNew_Dlg::EditTemplate(nullptr, OPEN_NEW);
    ZrPrintTemplateNew_Dlg::BeforeRun() = nullptr;
    ASSERT_NE(t, nullptr);
    const std::string guid = t->m_guid;
    // Reads the templates from the database again, so that the preview works on what was stored
    // and not on the object the editor returned. The guid is the link between the two.
    ZrPrintTemplateMgr::GetInstance().Reload();
    auto* back = dynamic_cast<ZrPrintTempalteSingle*>(ZrPrintTemplateMgr::GetInstance().GetPrintTemplate(guid));
    // An unknown guid may lead to the default template, so the result is compared with that one.
    ASSERT_NE(back, ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate());
    EXPECT_EQ(back->GetHeader()->Text, "设计的标题");

    ZrPrintTemplatePreviewDlg preview(back, list[0]);
    preview.EnsureInitDialog();
    ASSERT_NE(preview.GetPane(), nullptr);
    EXPECT_GE(preview.GetPane()->GetPageCount(), 1);
    const std::string text = PdfText(preview.GetPdfPath());
    const size_t title = text.find("设计的标题");
    ASSERT_NE(title, std::string::npos) << text;
    // Text is read in page order, so the smaller position means that the title stands above the
    // organisation line.
    EXPECT_LT(title, text.find("设计的单位"));
    EXPECT_NE(text.find("结果表"), std::string::npos);

    // Without a chromatogram the page header and footer alone.
    ZrPrintTemplatePreviewDlg bare(back, nullptr);
    bare.EnsureInitDialog();
    ASSERT_NE(bare.GetPane(), nullptr);
    const std::string headerOnly = PdfText(bare.GetPdfPath());
    EXPECT_NE(headerOnly.find("设计的单位"), std::string::npos);
    EXPECT_EQ(headerOnly.find("结果表"), std::string::npos);
}
