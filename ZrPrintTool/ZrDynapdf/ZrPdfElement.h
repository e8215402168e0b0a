#pragma once
// Page elements of the PDF writer: the base tying an element to its writer,
// the open page with its writing position, and the page header.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <string>

class ZrDynaPdfTool;
class ZrPdfDocument;
class ZrPdfPageTable;
class ZrPdfPicture;

class ZrPdfElement {
public:
    explicit ZrPdfElement(ZrDynaPdfTool* tool);
    virtual ~ZrPdfElement();
    ZrPdfElement(const ZrPdfElement&) = delete;
    ZrPdfElement& operator=(const ZrPdfElement&) = delete;

    // The writer's document.
    ZrPdfDocument* GetPdf() const;

    ZrDynaPdfTool* m_tool;
    double m_x = 0;
    double m_y = 0;
};

// The page being written. Made by ZrDynaPdfTool::NewPage, which appends a
// page to the document; destroying it ends the page.
class ZrPdfPage : public ZrPdfElement {
public:
    explicit ZrPdfPage(ZrDynaPdfTool* tool);
    ~ZrPdfPage() override;

    void AddOffSet(int offset);
    // A text block at the left margin and the writing position, the content
    // width wide and height high, in the document's current font; moves the
    // writing position down by height.
    bool WriteText(const std::string& text, ZrTextAlign align, int height);
    // Draws the picture file at the left margin and the writing position,
    // width x height; moves the writing position down by height.
    bool WriteImage(std::string path, ZrTextAlign align, int width, int height);
    // Room left below the writing position.
    int GetLeftHeight();

    // Draws the table at the left margin and the writing position, limited
    // to maxHeight; moves down by the height drawn and answers it.
    int WriteTable(ZrPdfPageTable* table, int maxHeight);
    // The table at the left margin and the picture on the right half, both
    // from the writing position; moves down by the taller of the two.
    bool WriteTable_Image(ZrPdfPageTable* table, int maxHeight, std::string path, int width,
                          int height);

    int m_offset = 0;

private:
    friend class ZrDynaPdfTool;
    bool DrawPicture(const ZrPdfPicture& picture, double x, int width, int height);
};

// A line of text at (m_x, m_y) of the open page. The optional-content layer
// the header belonged to is not kept: the text is ordinary page content.
class ZrPdfPageHeader : public ZrPdfElement {
public:
    explicit ZrPdfPageHeader(ZrDynaPdfTool* tool);
    ~ZrPdfPageHeader() override;

    bool SetText(const std::string& text);

    int m_layer = -1;
};
