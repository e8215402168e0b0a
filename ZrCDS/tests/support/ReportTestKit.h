#pragma once
// Report tests: the Qt application the PDF writer's fonts need, PDFs read
// back with poppler-utils, and a chromatogram with integrated peaks.
#include <string>
#include <vector>

class IC_Chromatogram;
class ZrChromSummaryReportController;

namespace reportkit {

void EnsureApp();
// pdftotext -layout of the whole file ("" when it cannot be read).
std::string PdfText(const std::string& pdf);
int PdfPages(const std::string& pdf);
// A 5-minute chromatogram at 5 Hz with two integrated Gauss peaks (1.5 and
// 3.0 min) named name.
IC_Chromatogram* TwoPeakChrom(const std::string& name);
// The cells of one pdftotext -layout table line: the pieces between runs
// of two or more blanks.
std::vector<std::string> Cells(const std::string& line);
// The lines of text that contain needle, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle);
// The cell under the header cell caption in the first line holding key,
// "" when header, line or cell is missing or the cells do not line up.
std::string CellUnder(const std::string& text, const std::string& caption,
                      const std::string& key);
// The words of a PDF with their boxes in points (pdftotext -bbox), pages
// counted from 1.
struct Word {
    std::string text;
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double Height() const { return yMax - yMin; }
};
std::vector<Word> PdfWords(const std::string& pdf);
// The words whose text is text, in reading order (by page, then top).
std::vector<const Word*> Occurrences(const std::vector<Word>& words, const std::string& text);
// The places of a text that may wrap over the lines of one table column:
// each place as its pieces, one under another, top down (one piece when the
// text stands on one line); places in reading order.
std::vector<std::vector<const Word*>> Wrapped(const std::vector<Word>& words, const std::string& text);
// Position of needle in hay after from; npos when missing.
size_t After(const std::string& hay, const std::string& needle, size_t from);
// Runs the user-interface thread until the summary table's load has ended
// and every row it posted is in the table: the load stands ended before
// and after a pass of events that handed on no row (handed counts the rows
// the main window handed to the table). False when not so within seconds.
bool SettleSummary(ZrChromSummaryReportController* table, const int& handed, int seconds = 60);

}  // namespace reportkit
