#pragma once
// The choices the interactive report entry points ask of the user: a file
// to save, a folder, a printer. Each is a replaceable function (tests and
// scripted runs answer without a window); the defaults show Qt's dialogs.
#include <QString>

#include <functional>

class QPrinter;

struct ZrPrintPdfChooser {
    // The path to save a PDF under; empty when cancelled. An existing file
    // has been confirmed for replacing.
    static std::function<QString(const QString& defaultName)>& SaveFile();
    // A folder; empty when cancelled.
    static std::function<QString(const QString& title)>& Folder();
    // Sets the printer up; false when cancelled.
    static std::function<bool(QPrinter& printer)>& Printer();
};
