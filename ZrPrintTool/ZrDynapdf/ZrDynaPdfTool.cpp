/*
 * Keeps a writing offset on one open page and draws each block there, moving to a new page when
 * the room left is too small. The page draws with the painter of the document, which exists only
 * while a page is being recorded or edited. After a page break the writers check for a page again,
 * since the new-page callback may have closed it. Footers are added in a second pass over the
 * ended pages. Errors are logged and answered with false.
 */
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDraw.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The cast also fails for a plain QCoreApplication and when no application exists, and in both
// cases fonts cannot be used.
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

ZrDynaPdfTool::ZrDynaPdfTool() = default;

ZrDynaPdfTool::~ZrDynaPdfTool()
{
    // The page ends itself in the document, so it goes first.
    m_page.reset();
    m_pdf.reset();
}

// Static, so that it can be handed to the document as a plain function pointer. A null message is
// logged as empty text, because streaming a null char pointer is undefined.
long ZrDynaPdfTool::PDFError(const void* userData, int errCode, const char* message, int errType)
{
    ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
        << "PDF error " << errCode << ": " << (message ? message : "");
    return 0;
}

// Ends the current page before the document is emptied. The document object is reused when there
// is one, so the application check, the font check and the error callback belong to its creation
// only.
bool ZrDynaPdfTool::NewDocument()
{
    m_page.reset();
    if (!m_pdf) {
        if (!HaveGuiApplication()) {
            ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
                << "the PDF writer needs a QGuiApplication for its fonts";
            return false;
        }
        // A static initializer runs once per process, so a missing font is logged with the first
        // document and not again. It is a warning only; the document is still made.
        static const bool fontsChecked = [] {
            for (const char* family : {ZrPdfDraw::SerifFamily(), ZrPdfDraw::SansFamily()})
                if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
                    ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
                        << "font \"" << family << "\" is not installed; Chinese text "
                        << "falls back to another font";
            return true;
        }();
        (void)fontsChecked;
        m_pdf = std::make_unique<ZrPdfDocument>();
        m_pdf->SetOnErrorProc(nullptr, &ZrDynaPdfTool::PDFError);
    }
    m_pdf->CreateNew();
    // Both texts are taken from the members each time, so a change to them counts from the next
    // document on.
    m_pdf->SetCreator(m_creator);
    m_pdf->SetTitle(m_title);
    return true;
}

// Drops the document object itself, where CreatePdf and OpenPdf empty and reuse it.
bool ZrDynaPdfTool::Init()
{
    m_page.reset();
    m_pdf.reset();
    return NewDocument();
}

bool ZrDynaPdfTool::CreatePdf(const std::string& path)
{
    if (!NewDocument())
        return false;
    // An empty path succeeds without an output file; unless Output2File names one later, closing
    // the document discards it.
    return path.empty() || Output2File(path);
}

bool ZrDynaPdfTool::OpenPdf(const std::string& path)
{
    if (!NewDocument())
        return false;
    // The former document is already gone here. When the import fails, a new empty document stays
    // open.
    if (!m_pdf->OpenImportFile(path))
        return false;
    m_pageCount = m_pdf->GetInPageCount();
    return true;
}

bool ZrDynaPdfTool::TestOpen()
{
    return m_pdf && m_pdf->ImportDocument() != nullptr;
}

// The result is false whether or not a file was open, so it says nothing about success.
bool ZrDynaPdfTool::DoPrintPrev()
{
    if (m_pdf)
        m_pdf->ImportPages();
    return false;
}

bool ZrDynaPdfTool::DoPrint(QPagedPaintDevice* dc, const std::string& name)
{
    if (!m_pdf) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "DoPrint: no document";
        return false;
    }
    // The last page has to end first, so that its recording is complete when it is played back.
    m_page.reset();
    return m_pdf->Print(dc, name);
}

bool ZrDynaPdfTool::NewPage()
{
    if (!m_pdf || !m_pdf->HaveOpenDoc()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "NewPage: no open document";
        return false;
    }
    // Ended on its own line: a direct assignment would construct the new page while the old one is
    // still open, and end the old one afterwards.
    m_page.reset();
    m_page = std::make_unique<ZrPdfPage>(this);
    m_pageCount += 1;
    // The callback may itself call NewPage or EndPage. If page 3's callback begins page 4, the
    // inner call has recorded the fresh position of page 4, and the comparison below keeps the
    // outer call from recording it again.
    int serial = m_pageCount;
    if (m_onNewPage)
        m_onNewPage();
    // The page as the header left it: a table that cannot fit here cannot
    // fit anywhere.
    if (m_page && m_pageCount == serial) {
        m_freshPage = serial;
        m_freshOffset = m_page->m_offset;
    }
    return true;
}

bool ZrDynaPdfTool::EndPage()
{
    m_page.reset();
    return true;
}

// True as long as the offset is where the new-page callback left it. WriteTable uses this to tell
// a row that needs a new page from one that is too high for any page.
bool ZrDynaPdfTool::OnFreshPage() const
{
    return m_page && m_freshPage == m_pageCount && m_page->m_offset == m_freshOffset;
}

bool ZrDynaPdfTool::HavePage(const char* operation)
{
    if (m_page && m_pdf && m_pdf->Painter())
        return true;
    ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << operation << ": no open page";
    return false;
}

// Runs after the last page is written, when the total is final. Each EditPage adds a layer on top
// of what the page holds, so a second call would draw the footers a second time.
bool ZrDynaPdfTool::Flush()
{
    if (!m_pdf || !m_pdf->HaveOpenDoc()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "Flush: no open document";
        return false;
    }
    m_page.reset();
    int count = m_pdf->GetPageCount();
    for (int i = 1; i <= count; ++i) {
        if (!m_pdf->EditPage(i))
            return false;
        WriteFooter(i, count);
        m_pdf->EndPage();
    }
    return true;
}

bool ZrDynaPdfTool::WriteHeader()
{
    return m_bHeader;
}

bool ZrDynaPdfTool::WriteFooter(int page, int count)
{
    if (!m_bFooter)
        return true;
    if (!m_pdf || !m_pdf->Painter()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteFooter: no page being edited";
        return false;
    }
    if (m_footerMode == 1) {
        // One line per footer text; the count never reaches past the texts,
        // and a line without a font of its own takes the default font.
        int lines = std::clamp(m_footerCount, 0, int(m_footerTexts.size()));
        // With a count of 3, two texts and one font, two lines are written, the second in the
        // default font, and the warning is logged.
        if (lines != m_footerCount || lines > int(m_footerFonts.size()))
            ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
                << "footer of " << m_footerCount << " lines with " << m_footerTexts.size()
                << " texts and " << m_footerFonts.size() << " fonts: " << lines
                << " lines written";
        ZrPdfPageTable table(this, 1);
        table.SetNoBorder();
        table.SetGridWidth(0, 0);
        for (int i = 0; i < lines; ++i) {
            ZrPdfPageRow* row = table.AddRow(new ZrPdfPageRow);
            table.SetFont(i, -1,
                          i < int(m_footerFonts.size()) ? m_footerFonts[size_t(i)] : ZrPdfFont());
            row->AddCell(new ZrPdfPageCell(m_footerTexts[size_t(i)], CellHAlign_Left,
                                           CellVAlign_Bottom));
        }
        return WriteFooterTable(&table);
    }
    // In UTF-8 the four Chinese characters take 12 bytes, the separator 3 and two ints at most 22,
    // so 64 bytes hold the text and its terminator.
    char text[64];
    std::snprintf(text, sizeof text, "第%d页 / 共%d页", page, count);
    ZrPdfFont font("SimSun", 0, 10.0, 1, 39);
    SetFont(font);
    // With the default margins on A4 the band starts at x 50 and y 842 - 50 = 792, is 495 wide and
    // ends at y 808, inside the bottom margin.
    QRectF band(m_leftOff, GetPageHeight() - m_bottomOff, GetClientWidth(), 16);
    ZrPdfDraw::DrawTextBlock(m_pdf->Painter(), band, ZrTextAlign_Right, QString::fromUtf8(text),
                             font);
    return true;
}

bool ZrDynaPdfTool::WriteFooterTable(ZrPdfPageTable* table)
{
    if (!UsableTable(table, "WriteFooterTable"))
        return false;
    if (!m_pdf || !m_pdf->Painter()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteFooterTable: no open page";
        return false;
    }
    // The table starts where the content area ends and gets the bottom margin as its height, so it
    // cannot run into the content.
    table->Draw(GetPageHeight() - m_bottomOff, m_bottomOff);
    if (table->HaveMore()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
            << "footer higher than the bottom margin of " << m_bottomOff << ": lines left out";
        // Forgets the rows left over, so that the same table starts from its first row when it is
        // drawn on the next page.
        table->ResetProgress();
    }
    return true;
}

bool ZrDynaPdfTool::SetFont(const ZrPdfFont& font)
{
    if (!m_pdf || !m_pdf->HaveOpenDoc()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "SetFont: no open document";
        return false;
    }
    // The font is kept by the document and not by the page, so it can be set before the first page
    // is begun.
    m_pdf->SetFont(font);
    return true;
}

bool ZrDynaPdfTool::WriteText(ZrTextAlign align, const std::string& text, const ZrPdfFont& font,
                              int height)
{
    if (!HavePage("WriteText"))
        return false;
    // A block exactly as high as the room left still fits. One higher than a whole page causes a
    // single break and is then drawn anyway.
    if (m_page->GetLeftHeight() < height) {
        NewPage();
        // The new-page callback may have set a font of its own for the header, so the caller's
        // font is set again.
        SetFont(font);
        if (!HavePage("WriteText"))
            return false;
    }
    return m_page->WriteText(text, align, height);
}

bool ZrDynaPdfTool::AddOffSet(int offset)
{
    if (!m_page) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "AddOffSet: no open page";
        return false;
    }
    m_page->AddOffSet(offset);
    return true;
}

bool ZrDynaPdfTool::WriteImage(ZrTextAlign align, const std::string& path, int w, int h)
{
    if (!HavePage("WriteImage"))
        return false;
    // The width is divided by w below, so zero must be turned away here.
    if (w <= 0 || h <= 0) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "WriteImage: proportions " << w << " x " << h << " of \"" << path << "\"";
        return false;
    }
    ZrPdfPicture picture;
    std::string error;
    // Loaded before any page break, so that an unreadable file does not leave an empty page
    // behind.
    if (!picture.Load(path, &error)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteImage: " << error;
        return false;
    }
    int room = m_page->GetLeftHeight();
    // On the default page height the limit is 842 / 4 = 210 points.
    if (room < m_pageHeight / 4) {
        NewPage();
        if (!HavePage("WriteImage"))
            return false;
        room = m_page->GetLeftHeight();
    }
    int width = GetClientWidth();
    // At a client width of 495, proportions of 4:3 give a height of 371. With only 300 points
    // left, the width becomes 495 * 300 / 371 = 400 and the height 300, which keeps the
    // proportions.
    int height = int(double(width) / w * h);
    if (room < height) {
        width = int(double(width) * room / height);
        height = room;
    }
    // Extreme proportions can round a side down to 0, and a fresh page may have no room below its
    // header.
    if (width <= 0 || height <= 0) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "WriteImage: no room for \"" << path << "\"";
        return false;
    }
    return m_page->DrawPicture(picture, m_leftOff, width, height);
}

bool ZrDynaPdfTool::WriteImageByFixed(ZrTextAlign align, const std::string& path, int w, int h)
{
    if (!HavePage("WriteImageByFixed"))
        return false;
    ZrPdfPicture picture;
    std::string error;
    if (!picture.Load(path, &error)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteImageByFixed: " << error;
        return false;
    }
    return m_page->DrawPicture(picture, m_leftOff, w, h);
}

bool ZrDynaPdfTool::Output2File(const std::string& path)
{
    // The file is opened here and not at the close, so a path that cannot be written is reported
    // early. The contents follow in ClosePdf.
    if (!m_pdf || !m_pdf->HaveOpenDoc()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "Output2File: no open document for \"" << path << "\"";
        return false;
    }
    return m_pdf->OpenOutputFile(path);
}

bool ZrDynaPdfTool::ClosePdf()
{
    // Ends the last page even when there turns out to be nothing to save.
    m_page.reset();
    // A writer that holds no document (never opened, or closed already) has
    // nothing to close.
    if (!m_pdf || !m_pdf->HaveOpenDoc())
        return true;
    return m_pdf->CloseFile();
}

int ZrDynaPdfTool::GetPageWidth()
{
    // The document decides the size; the members serve only while there is none.
    return m_pdf ? int(m_pdf->GetPageWidth()) : m_pageWidth;
}

int ZrDynaPdfTool::GetPageHeight()
{
    return m_pdf ? int(m_pdf->GetPageHeight()) : m_pageHeight;
}

int ZrDynaPdfTool::GetClientWidth()
{
    // The left margin is used on the right as well: 595 - 2 * 50 = 495.
    return int(GetPageWidth() - 2.0 * m_leftOff);
}

int ZrDynaPdfTool::GetClientHeight()
{
    // On A4 with the default margins this is 842 - 50 - 50 = 742.
    return int(double(GetPageHeight()) - m_topOff - m_bottomOff);
}

int ZrDynaPdfTool::GetPagesCount()
{
    // Pages taken in from an opened file count as the document's own.
    return m_pdf ? m_pdf->GetPageCount() + m_pdf->GetImportedPageCount() : 0;
}

// Called before any page break, so that a missing or empty table does not leave a blank page.
bool ZrDynaPdfTool::UsableTable(ZrPdfPageTable* table, const char* operation)
{
    if (!table) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << operation << ": no table";
        return false;
    }
    if (table->m_cols <= 0 || table->m_rows.empty()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << operation << ": empty table (" << table->m_rows.size() << " rows, "
            << table->m_cols << " columns)";
        return false;
    }
    return true;
}

// Draws the table in as many pieces as it needs. height is the estimate of what is still to be
// drawn, and the loop ends when it fits in the room left or when the table reports no more rows.
// With 300 points left and a height of 1000, a piece of 290 leaves 710; a caption of 19.5 adds 20,
// and a new page with 742 points takes the remaining 730.
bool ZrDynaPdfTool::WriteTable(ZrPdfPageTable* table, int height, bool keep)
{
    if (!UsableTable(table, "WriteTable") || !HavePage("WriteTable"))
        return false;
    for (;;) {
        int room = m_page->GetLeftHeight();
        if (room > height) {
            m_page->WriteTable(table, height);
            return true;
        }
        if (keep) {
            NewPage();
            if (!HavePage("WriteTable"))
                return false;
            // The table is measured anew, in place of the caller's figure. Clearing keep limits
            // this to one move: a table higher than a page is then split, where it would otherwise
            // move to a new page without end.
            height = int(table->GetHeight());
            keep = false;
            continue;
        }
        // Asked before drawing, because drawing moves the offset and the page would no longer
        // count as fresh.
        bool fresh = OnFreshPage();
        int drawn = m_page->WriteTable(table, room);
        if (drawn == 0 && fresh && table->HaveMore()) {
            // A row higher than a whole page: drawn anyway, past the margin,
            // rather than paging for ever.
            ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
                << "WriteTable: a row is higher than the page";
            drawn = int(table->DrawRows(m_page->m_offset, room, true));
            m_page->m_offset += drawn;
        }
        if (!table->HaveMore())
            return true;
        // Also reached when nothing was drawn on a partly used page. The height then stays as it
        // was, since no row is done and no caption has to be repeated.
        NewPage();
        if (!HavePage("WriteTable"))
            return false;
        // The rows left, under the caption rows drawn again once it began.
        height -= drawn;
        if (drawn > 0)
            height += int(std::ceil(table->CaptionHeight()));
    }
}

bool ZrDynaPdfTool::WriteTable(ZrPdfPageTable* table, bool keep, double height)
{
    if (!UsableTable(table, "WriteTable"))
        return false;
    if (height < 1.0)
        height = table->GetHeight();
    // The int and bool pick the other overload; in this overload's argument order the call would
    // recurse. The cut to int is made up for by the strict comparison there: 120.7 becomes 120 and
    // needs at least 121 points.
    return WriteTable(table, int(height), keep);
}

bool ZrDynaPdfTool::WriteTable_Text(ZrPdfPageTable* table, ZrTextAlign align,
                                    const std::string& text, const ZrPdfFont& font, int height,
                                    bool keep)
{
    if (!UsableTable(table, "WriteTable_Text") || !HavePage("WriteTable_Text"))
        return false;
    // Text and table are measured together, so that the text does not stay alone at the foot of a
    // page.
    if (keep && table->GetHeight() + height > m_page->GetLeftHeight())
        NewPage();
    // Set after the possible page break, whose callback may have changed the font. If the break
    // left no page open, WriteText notices and stops.
    SetFont(font);
    if (!WriteText(align, text, font, height))
        return false;
    return WriteTable(table, int(table->GetHeight()), false);
}

bool ZrDynaPdfTool::WriteTable_Image(ZrPdfPageTable* table, const std::string& path,
                                     double height)
{
    if (!UsableTable(table, "WriteTable_Image") || !HavePage("WriteTable_Image"))
        return false;
    if (height < 1.0)
        height = table->GetHeight();
    // Such a table would not fit on a new page either, and this method does not split tables.
    if (height > GetClientHeight()) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "WriteTable_Image: table of " << height << " points is higher than a page";
        return false;
    }
    ZrPdfPicture picture;
    std::string error;
    if (!picture.Load(path, &error)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteTable_Image: " << error;
        return false;
    }
    // An exact fit also moves to a new page, in line with the strict comparison in WriteTable.
    if (m_page->GetLeftHeight() <= height) {
        NewPage();
        if (!HavePage("WriteTable_Image"))
            return false;
    }
    // At a client width of 495 the picture is 247 by 152 points. It starts at x 297 and ends at
    // 544, just inside the right margin at 545.
    const int width = GetTableImageWidth();
    const int pictureHeight = GetTableImageHeight();
    // Remembered because table and picture share this top edge, and the offset is set from it
    // afterwards.
    int top = m_page->m_offset;
    int drawn = int(table->Draw(top, int(height)));
    if (!m_page->DrawPicture(picture, GetPageWidth() / 2, width, pictureHeight))
        return false;
    // Writing goes on below the higher of the two: a table of 90 points beside a picture of 152
    // moves the offset by 152.
    m_page->m_offset = top + std::max(drawn, pictureHeight);
    return true;
}
