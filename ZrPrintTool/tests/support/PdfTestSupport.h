#pragma once
// Test fixtures of the PDF writer: the Qt application its fonts need, a
// scratch folder, the writer's log, and PDFs read back with poppler-utils
// (text, word boxes, page count) and QtPdf (rendered pages).
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include "testing/kit/FileText.h"

#include <string>
#include <vector>

class ZrDynaPdfTool;

namespace pdftest {

// Creates the QGuiApplication once per process.
void EnsureApp();

// A fresh scratch folder for one test, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    const std::string& Dir() const { return m_dir; }
    std::vector<std::string> Files() const;

private:
    std::string m_dir;
};

// Everything logged under "ZrDynaPdfTool" so far (all severities' files).
std::string LogText();
// What was logged at ERROR or above after the given LogText() length.
std::string ErrorsSince(size_t mark);
size_t ErrorLogSize();

struct Word {
    int page;  // from 1
    double xMin, yMin, xMax, yMax;
    std::string text;
};
int PageCount(const std::string& pdf);
// pdftotext of one page (from 1), or of all pages with page 0.
std::string PageText(const std::string& pdf, int page = 0);
std::vector<Word> Words(const std::string& pdf);
// Words containing text.
std::vector<Word> Find(const std::vector<Word>& words, const std::string& text);
// A page rendered at 72 dpi (one pixel per point).
QImage RenderPage(const std::string& pdf, int page);
// Bounding box of pixels close to the colour (tolerance per channel).
QRect ColourBox(const QImage& image, QRgb colour, int tolerance = 40);

// Ends the writer's document the usual way (last page, footers on or off),
// writes it to path and answers path.
std::string FinishPdf(ZrDynaPdfTool& tool, const std::string& path, bool footer);

// printf of one number into text ("r%03d" -> "r007").
std::string Numbered(const char* format, int n);

// A QPicture file: a filled rectangle of the colour over bounds w x h.
void WriteRectPicture(const std::string& path, int w, int h, QRgb colour);
// A PNG file w x h of one colour.
void WriteRectPng(const std::string& path, int w, int h, QRgb colour);

}  // namespace pdftest
