/*
 * Writes text, pictures and tables down a page, one below the other. A ZrPdfPage opens a document
 * page when constructed and ends it when destroyed; in between, m_offset is the writing position,
 * measured from the top of the page, and each successful write moves it down. Drawing goes through
 * the document's current painter, and writing fails with a log entry when there is none. The
 * header draws at its own fixed position and leaves m_offset alone.
 */
#include "ZrPrintTool/ZrDynapdf/ZrPdfElement.h"

#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDraw.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <QPainter>

#include <algorithm>

ZrPdfElement::ZrPdfElement(ZrDynaPdfTool* tool) : m_tool(tool) {}

ZrPdfElement::~ZrPdfElement() = default;

ZrPdfDocument* ZrPdfElement::GetPdf() const
{
    return m_tool ? m_tool->m_pdf.get() : nullptr;
}

ZrPdfPage::ZrPdfPage(ZrDynaPdfTool* tool) : ZrPdfElement(tool)
{
    if (ZrPdfDocument* pdf = GetPdf())
        pdf->Append();
    // A header takes 20 more units below the top margin.
    m_offset = m_tool->m_topOff + (m_tool->m_bHeader ? 20 : 0);
}

ZrPdfPage::~ZrPdfPage()
{
    if (ZrPdfDocument* pdf = GetPdf())
        pdf->EndPage();
}

void ZrPdfPage::AddOffSet(int offset)
{
    m_offset += offset;
}

bool ZrPdfPage::WriteText(const std::string& text, ZrTextAlign align, int height)
{
    ZrPdfDocument* pdf = GetPdf();
    QPainter* painter = pdf ? pdf->Painter() : nullptr;
    if (!painter) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteText: no page to write on";
        return false;
    }
    QRectF rect(m_tool->m_leftOff, m_offset, m_tool->GetClientWidth(), height);
    ZrPdfDraw::DrawTextBlock(painter, rect, align, QString::fromUtf8(text), pdf->GetFont());
    // Moves by the height asked for, not by the height of the text: three lines of 12 in a block
    // of 20 run on into what is written next.
    m_offset += height;
    return true;
}

bool ZrPdfPage::WriteImage(std::string path, ZrTextAlign align, int width, int height)
{
    ZrPdfPicture picture;
    std::string error;
    if (!picture.Load(path, &error)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteImage: " << error;
        return false;
    }
    return DrawPicture(picture, m_tool->m_leftOff, width, height);
}

bool ZrPdfPage::DrawPicture(const ZrPdfPicture& picture, double x, int width, int height)
{
    ZrPdfDocument* pdf = GetPdf();
    QPainter* painter = pdf ? pdf->Painter() : nullptr;
    if (!painter) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteImage: no page to draw on";
        return false;
    }
    picture.Draw(painter, QRectF(x, m_offset, width, height));
    m_offset += height;
    return true;
}

int ZrPdfPage::GetLeftHeight()
{
    return m_tool->GetClientHeight() - m_offset;
}

int ZrPdfPage::WriteTable(ZrPdfPageTable* table, int maxHeight)
{
    // The position is in whole units, so the fraction is cut off: 100.7 drawn moves it by 100.
    int drawn = int(table->Draw(m_offset, maxHeight));
    m_offset += drawn;
    return drawn;
}

bool ZrPdfPage::WriteTable_Image(ZrPdfPageTable* table, int maxHeight, std::string path,
                                 int width, int height)
{
    // Loaded before the table is drawn, so an unreadable file leaves the page and the table's
    // progress untouched.
    ZrPdfPicture picture;
    std::string error;
    if (!picture.Load(path, &error)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "WriteTable_Image: " << error;
        return false;
    }
    int top = m_offset;
    int drawn = int(table->Draw(top, maxHeight));
    int x = (m_tool->GetPageWidth() / 2);
    if (!DrawPicture(picture, x, width, height))
        return false;
    // DrawPicture has already moved the position by height, so it is set again from top: with top
    // 100, a table of 80 and a picture of 120, writing goes on at 220.
    m_offset = top + std::max(drawn, height);
    return true;
}

ZrPdfPageHeader::ZrPdfPageHeader(ZrDynaPdfTool* tool) : ZrPdfElement(tool)
{
    m_x = 50;
    m_y = 50;
}

ZrPdfPageHeader::~ZrPdfPageHeader() = default;

bool ZrPdfPageHeader::SetText(const std::string& text)
{
    ZrPdfDocument* pdf = GetPdf();
    QPainter* painter = pdf ? pdf->Painter() : nullptr;
    if (!painter) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "header: no page to write on";
        return false;
    }
    // The zero width turns wrapping off, so the header stays on one line unless the text has line
    // feeds.
    ZrPdfDraw::DrawTextBlock(painter, QRectF(m_x, m_y, 0, 0), ZrTextAlign_Left,
                             QString::fromUtf8(text), pdf->GetFont());
    return true;
}
