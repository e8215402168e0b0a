#pragma once
// The system's PDF writer. Lays text, pictures and tables out from the top of
// each page downwards within fixed margins, begins a new page when the next
// block does not fit, writes a footer on every page once the page count is
// known (Flush), and saves the document to a file or prints it.
//
// Units are points on A4 (595 x 842), measured from the top-left corner.
// Texts are UTF-8. Pictures are QPicture files or PNG files.
//
// A report:  Init; NewPage; WriteText / AddOffSet / WriteImage / WriteTable...;
//            EndPage; footer fields; Flush; Output2File; ClosePdf.
// Printing:  OpenPdf; DoPrintPrev; DoPrint; ClosePdf.
//
// Needs a QGuiApplication (fonts).
#include "ZrPrintTool/ZrDynapdf/ZrPdfElement.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class ZrPdfDocument;

class ZrDynaPdfTool {
public:
    ZrDynaPdfTool();
    ~ZrDynaPdfTool();
    ZrDynaPdfTool(const ZrDynaPdfTool&) = delete;
    ZrDynaPdfTool& operator=(const ZrDynaPdfTool&) = delete;

    // A new, empty document. False without a QGuiApplication.
    bool Init();
    // A new document; a non-empty path names its output file.
    bool CreatePdf(const std::string& path);
    // Opens an existing PDF for printing; m_pageCount becomes its page count.
    bool OpenPdf(const std::string& path);
    bool NewPage();
    bool EndPage();
    // Reopens every page and writes its footer.
    bool Flush();
    bool SetFont(const ZrPdfFont& font);
    // A text block of the given height at the writing position, in the
    // current font; begins a new page first when it does not fit (and makes
    // font current again there). Wraps at the content width.
    bool WriteText(ZrTextAlign align, const std::string& text, const ZrPdfFont& font, int height);
    bool AddOffSet(int offset);
    // The picture at the content width with the proportions w:h, shrunk to
    // the room left; a new page first when less than a quarter page is left.
    bool WriteImage(ZrTextAlign align, const std::string& path, int w, int h);
    // The picture at exactly w x h, no page break.
    bool WriteImageByFixed(ZrTextAlign align, const std::string& path, int w, int h);
    bool WriteHeader();
    bool WriteFooter(int page, int count);
    // Names the output file; it is written by ClosePdf, under a temporary
    // name first, so a failed close leaves no partial file behind.
    bool Output2File(const std::string& path);
    // Saves a written document to its output file (false, with a logged
    // reason, when it cannot be written or none was named). A file opened by
    // OpenPdf stays available for preview and DoPrint.
    bool ClosePdf();
    // Prints the open document on a printer (QPrinter) or any paged device;
    // name is the print job's name.
    bool DoPrint(QPagedPaintDevice* dc, const std::string& name);
    // Takes the pages of the opened file into the document; answers false.
    bool DoPrintPrev();
    bool TestOpen();

    int GetClientWidth();
    int GetClientHeight();
    // The size WriteTable_Image places its picture at, in points: half the
    // client width, golden proportions.
    int GetTableImageWidth() { return GetClientWidth() / 2; }
    int GetTableImageHeight() { return int(GetTableImageWidth() * 0.618); }
    int GetPageWidth();
    int GetPageHeight();
    int GetPagesCount();
    int GetLeftOff() { return m_leftOff; }
    int GetTopOff() { return m_topOff; }
    ZrPdfDocument* GetPdf() { return m_pdf.get(); }

    // Error callback of the document: logs the message, answers 0.
    static long PDFError(const void* userData, int errCode, const char* message, int errType);

    // Tables.
    bool WriteTable(ZrPdfPageTable* table, int height, bool keep);
    // A height below 1.0 means the table's own height.
    bool WriteTable(ZrPdfPageTable* table, bool keep, double height);
    bool WriteTable_Text(ZrPdfPageTable* table, ZrTextAlign align, const std::string& text,
                         const ZrPdfFont& font, int height, bool keep);
    // The table on the left, the picture on the right half; false (nothing
    // drawn) for a table higher than a whole page.
    bool WriteTable_Image(ZrPdfPageTable* table, const std::string& path, double height);
    bool WriteFooterTable(ZrPdfPageTable* table);
    // Nothing written yet on the current page below what its start drew.
    bool OnFreshPage() const;

    std::unique_ptr<ZrPdfDocument> m_pdf;
    bool m_bHeader = false;
    bool m_bFooter = false;
    int m_leftOff = 50;
    int m_topOff = 50;
    int m_bottomOff = 50;
    int m_pageHeight = 842;
    int m_pageWidth = 595;
    int m_pageCount = 0;
    std::unique_ptr<ZrPdfPage> m_page;
    std::string m_title = "Orvel PDF output";
    std::string m_creator = "Orvel Pdf application";
    int m_footerMode = 0;
    std::vector<std::string> m_footerTexts;
    std::vector<ZrPdfFont> m_footerFonts;
    int m_footerCount = 0;
    std::function<void()> m_onNewPage;

private:
    bool NewDocument();
    bool HavePage(const char* operation);
    bool UsableTable(ZrPdfPageTable* table, const char* operation);

    // Page number and writing position right after the last NewPage.
    int m_freshPage = 0;
    int m_freshOffset = 0;
};
