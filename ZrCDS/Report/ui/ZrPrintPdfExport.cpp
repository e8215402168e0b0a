// The interactive print and export entry points of the report writer.
#include "ZrCDS/Report/ZrPrintPdf.h"

#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

QString PdfExportText(const std::string& s)
{
    return QString::fromStdString(s);
}

// Printing and exporting reports need the print right.
bool CanPrint()
{
    // The entry points below call this after their argument checks, so an empty list returns
    // without a message about rights.
    if (ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE))
        return true;
    REPORTLOG(WARNING) << "print refused: the user has no print right";
    ZrMessageBox(nullptr, QStringLiteral("没有打印权限"), QString(), MB_OK);
    return false;
}

}  // namespace

std::function<QString(const QString&)>& ZrPrintPdfChooser::SaveFile()
{
    // The function sits in a static local returned by reference, so a replacement assigned to it
    // stays in effect for the rest of the process. It may also be set to an empty function; the
    // callers below test for that and treat it as a cancelled choice, since calling an empty
    // std::function throws.
    static std::function<QString(const QString&)> choose = [](const QString& name) {
        return QFileDialog::getSaveFileName(nullptr, QString(), name,
                                            QStringLiteral("PDF文件(*.pdf)"));
    };
    return choose;
}

std::function<QString(const QString&)>& ZrPrintPdfChooser::Folder()
{
    static std::function<QString(const QString&)> choose = [](const QString& title) {
        return QFileDialog::getExistingDirectory(nullptr, title);
    };
    return choose;
}

std::function<bool(QPrinter&)>& ZrPrintPdfChooser::Printer()
{
    static std::function<bool(QPrinter&)> choose = [](QPrinter& printer) {
        // The dialog writes the user's choice into the caller's printer, so that same object must
        // be used for printing afterwards.
        QPrintDialog dlg(&printer);
        dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        return dlg.exec() == QDialog::Accepted;
    };
    return choose;
}

// False is silent when the user cancelled or no function is installed, and comes with a message
// when the printer cannot be used. For example, PDF output with an empty file name is refused, PDF
// output with a file name passes, and any other format depends on isValid.
bool ZrPrintPdfChooser::ChoosePrinter(QPrinter& printer)
{
    if (!Printer() || !Printer()(printer))
        return false;
    // With no printer set up the printer dialog still answers OK, leaving
    // PDF output without a file.
    const bool printable = printer.outputFormat() == QPrinter::PdfFormat ? !printer.outputFileName().isEmpty()
                                                                          : printer.isValid();
    if (printable)
        return true;
    REPORTLOG(WARNING) << "print failed: no printer \"" << printer.printerName().toStdString() << "\"";
    ZrMessageBox(nullptr, QStringLiteral("打印失败：没有可用的打印机"), QString(), MB_OK);
    return false;
}

// Shows no message box itself: the reason goes back as text, so a caller that prints several
// reports can collect the failures and show them together.
QString ZrPrintPdfChooser::PrintReport(ZrDynaPdfTool& tool, const std::string& path, QPrinter& printer,
                                       const std::string& name)
{
    if (!tool.OpenPdf(path)) {
        REPORTLOG(WARNING) << "printing " << name << " failed: \"" << path << "\" cannot be read";
        return QStringLiteral("打印失败：无法读取打印报告“%1”").arg(PdfExportText(path));
    }
    tool.DoPrintPrev();
    const bool printed = tool.DoPrint(&printer, name);
    // Closed before the result is looked at, so a failed print closes the report as well.
    tool.ClosePdf();
    if (printed)
        return QString();
    REPORTLOG(WARNING) << "printing " << name << " failed on the printer";
    return QStringLiteral("打印失败：打印机无法打印此报告");
}

// Works in three passes: write a PDF for each chromatogram, let the user choose the printer once,
// then print the written files. A chromatogram whose report cannot be written is announced and
// skipped while the others go on. The list must not hold null pointers, as each entry is
// dereferenced.
bool ZrPrintPdf::DoPrintChroms(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list)
{
    if (t == nullptr || list.empty() || !CanPrint())
        return false;
    if (!EnsureTempFolder()) {
        ZrMessageBox(nullptr, QStringLiteral("打印失败"), QString(), MB_OK);
        return false;
    }
    struct Written {
        IC_Chromatogram* chrom;
        // The tool that prints the file later comes from this report object, so the report has to
        // outlive the loop that writes the PDFs.
        std::unique_ptr<ZrPrintChromSingle> report;
    };
    std::vector<Written> written;
    std::vector<IC_Chromatogram*> refused;
    for (IC_Chromatogram* c : list) {
        auto report = std::make_unique<ZrPrintChromSingle>(c);
        // Declared outside the block so that the locks are released before a message box waits for
        // the user.
        bool created = false;
        {
            // Its peaks and calibration hold still while the report reads them.
            const ZrOrderedLocks locks = LockForReading({c});
            // The picture is drawn before CreatePdf writes the report and under the same locks, so
            // both come from the same state of the chromatogram.
            ZrPrintChromPicture::ToImage2(c, t, -1, -1);
            KeepTemplate(t, c, refused);
            report->UpdateTemplate(t);
            created = report->CreatePdf(c->GetTempPdfPath());
        }
        if (!created) {
            ZrMessageBox(nullptr, PdfExportText(c->m_name) + QStringLiteral("打印失败，请检查打印预览是否占用。"),
                         QString(), MB_OK);
            continue;
        }
        written.push_back({c, std::move(report)});
    }
    // Told once for the whole list instead of once per chromatogram; the reports already written
    // still go on to the printer.
    if (!refused.empty())
        ZrMessageBox(nullptr, PdfExportText(TemplateNotStored(refused)), QString(), MB_OK | MB_ICONERROR);
    // With nothing written, the user is not asked for a printer.
    if (written.empty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!ZrPrintPdfChooser::ChoosePrinter(printer))
        return false;
    // The ones that failed are told together, each with its reason.
    QStringList failed;
    for (Written& w : written) {
        const QString why = ZrPrintPdfChooser::PrintReport(*w.report->GetTool(), w.chrom->GetTempPdfPath(),
                                                           printer, w.chrom->m_name);
        if (!why.isEmpty())
            failed.append(PdfExportText(w.chrom->m_name) + why);
    }
    if (!failed.isEmpty())
        ZrMessageBox(nullptr, failed.join(QLatin1Char('\n')), QString(), MB_OK);
    // An entry in refused makes the result false even when every written report was printed.
    return failed.isEmpty() && refused.empty();
}

bool ZrPrintPdf::DoPrintPdfChroms(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                  bool oneFile)
{
    if (t == nullptr || list.empty() || !CanPrint())
        return false;
    std::string error;
    if (oneFile) {
        const QString path = ZrPrintPdfChooser::SaveFile()
                                 ? ZrPrintPdfChooser::SaveFile()(QStringLiteral("未命名.pdf"))
                                 : QString();
        if (path.isEmpty())
            return false;
        // The save dialog has asked before an existing file is replaced.
        if (!DoPrintPdfChromsToFile(t, list, path.toStdString(), true, error)) {
            ZrMessageBox(nullptr, PdfExportText(error), QString(), MB_OK);
            return false;
        }
        return true;
    }
    const QString folder = ZrPrintPdfChooser::Folder()
                               ? ZrPrintPdfChooser::Folder()(QStringLiteral("请选择需要保存的pdf目录："))
                               : QString();
    // Cancelling the folder dialog also gives an empty path and so ends in this message, whereas
    // cancelling the save dialog above ends quietly.
    if (folder.isEmpty()) {
        ZrMessageBox(nullptr, QStringLiteral("无效的目录，请重新选择"), QString(), MB_OK);
        return false;
    }
    if (!DoPrintPdfChromsToFolder(t, list, folder.toStdString(), error)) {
        ZrMessageBox(nullptr, PdfExportText(error), QString(), MB_OK);
        return false;
    }
    return true;
}

bool ZrPrintPdf::DoPrintChromImages(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                    int perPage)
{
    if (t == nullptr || perPage < 1 || list.empty() || !CanPrint() || !EnsureTempFolder())
        return false;
    // The name comes from the template's GUID, so repeated runs with the same template use the
    // same path.
    const std::string temp = GetTempFolder() + "/" + t->m_guid + ".pdf";
    ZrPrintChromImages report(list, perPage, t);
    // A report that was not written is not printed (an older file of the
    // same name would be).
    if (!report.CreatePdf(temp)) {
        ZrMessageBox(nullptr, QStringLiteral("打印失败"), QString(), MB_OK);
        return false;
    }
    const std::string refused = TemplateNotStored(report.TemplateRefused());
    if (!refused.empty())
        ZrMessageBox(nullptr, PdfExportText(refused), QString(), MB_OK | MB_ICONERROR);
    QPrinter printer(QPrinter::HighResolution);
    // Stays false when the printer choice is cancelled or refused; control still reaches the
    // removal of the temp file below.
    bool ok = false;
    if (ZrPrintPdfChooser::ChoosePrinter(printer)) {
        const QString why = ZrPrintPdfChooser::PrintReport(*report.GetTool(), temp, printer, std::string());
        if (!why.isEmpty())
            ZrMessageBox(nullptr, why, QString(), MB_OK);
        ok = why.isEmpty();
    }
    // PrintReport has closed the report again after a print attempt, so the file can go whether or
    // not printing succeeded.
    std::remove(temp.c_str());
    return ok && refused.empty();
}

bool ZrPrintPdf::DoPrintPdfChromImages(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                       int perPage)
{
    if (t == nullptr || perPage < 1 || list.empty() || !CanPrint())
        return false;
    const QString path = ZrPrintPdfChooser::SaveFile()
                             ? ZrPrintPdfChooser::SaveFile()(QStringLiteral("未命名.pdf"))
                             : QString();
    if (path.isEmpty())
        return false;
    std::string error;
    // The true says that an existing file may be replaced, which the save dialog has already
    // confirmed with the user.
    if (!DoPrintPdfChromImagesToFile(t, list, perPage, path.toStdString(), true, error)) {
        ZrMessageBox(nullptr, PdfExportText(error), QString(), MB_OK);
        return false;
    }
    return true;
}
