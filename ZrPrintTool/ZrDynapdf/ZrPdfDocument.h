#pragma once
// The document under ZrDynaPdfTool (its m_pdf). Each page is kept as a list of
// recorded QPicture layers in points, so any page can be reopened to add
// content (footers once the page count is known); the pages are played into a
// QPdfWriter when the file is closed. A document opened for printing holds
// the opened file through QtPdf instead.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <memory>
#include <string>

class QPainter;
class QPagedPaintDevice;
class QPdfDocument;

class ZrPdfDocument {
public:
    using ErrorProc = long (*)(const void* userData, int errCode, const char* message,
                               int errType);
    enum ErrorCode { E_NO_DOC = 1, E_PAGE, E_FILE, E_WRITE, E_IMPORT, E_PRINT, E_FONT, E_PICTURE };

    ZrPdfDocument();
    ~ZrPdfDocument();
    ZrPdfDocument(const ZrPdfDocument&) = delete;
    ZrPdfDocument& operator=(const ZrPdfDocument&) = delete;

    void SetOnErrorProc(const void* userData, ErrorProc proc);
    // Reports an error through the error callback.
    void Error(int code, const std::string& message) const;

    // Drops what is open and starts an empty document without output file.
    void CreateNew();
    bool HaveOpenDoc() const;
    void SetTitle(const std::string& title);
    void SetCreator(const std::string& creator);

    // Pages, numbered from 1. Append and EditPage open a page for drawing
    // (ending the one open); EndPage ends it.
    bool Append();
    bool EditPage(int page);
    bool EndPage();
    int GetPageCount() const;
    int EditedPage() const;  // 0 when none is open
    double GetPageWidth() const { return 595.0; }
    double GetPageHeight() const { return 842.0; }
    // The painter of the open page, in points; null when no page is open.
    QPainter* Painter();

    void SetFont(const ZrPdfFont& font);
    const ZrPdfFont& GetFont() const;

    // Output: the file is written on CloseFile through a temporary file in
    // the same folder, renamed into place when complete.
    bool OpenOutputFile(const std::string& path);
    bool HaveOutputFile() const;
    bool CloseFile();

    // An existing PDF opened for printing.
    bool OpenImportFile(const std::string& path);
    int GetInPageCount() const;
    const std::string& ImportFile() const;
    QPdfDocument* ImportDocument() const;
    void ImportPages();
    // Pages of the opened file taken into the document (0 before ImportPages).
    int GetImportedPageCount() const;
    // Prints the opened file, or else the written pages, one device page each.
    bool Print(QPagedPaintDevice* device, const std::string& docName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
