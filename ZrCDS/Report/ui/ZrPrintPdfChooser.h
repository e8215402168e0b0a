#pragma once
// The choices the interactive report entry points ask of the user: a file
// to save, a folder, a printer. Each is a replaceable function (tests and
// scripted runs answer without a window); the defaults show Qt's dialogs.
// Also printing a written report on the printer chosen, a failure put in the
// words the user is told.
#include <QString>

#include <functional>
#include <string>

class QPrinter;
class ZrDynaPdfTool;

struct ZrPrintPdfChooser {
    // The path to save a PDF under; empty when cancelled. An existing file
    // has been confirmed for replacing.
    static std::function<QString(const QString& defaultName)>& SaveFile();
    // A folder; empty when cancelled.
    static std::function<QString(const QString& title)>& Folder();
    // Sets the printer up; false when cancelled.
    static std::function<bool(QPrinter& printer)>& Printer();

    // Printer(); false also when there is no printer to print on, the user
    // told "打印失败：没有可用的打印机".
    static bool ChoosePrinter(QPrinter& printer);
    // Opens the report at path in tool, prints it on printer with name as the
    // job's name and closes it. "" when printed, else what the user is told:
    // "打印失败：无法读取打印报告“path”" or "打印失败：打印机无法打印此报告".
    static QString PrintReport(ZrDynaPdfTool& tool, const std::string& path, QPrinter& printer,
                               const std::string& name);
};
