#pragma once
// Report tests: the Qt application the PDF writer's fonts need, PDFs read
// back with poppler-utils, and a chromatogram with integrated peaks.
#include <string>

class IC_Chromatogram;

namespace reportkit {

void EnsureApp();
// pdftotext -layout of the whole file ("" when it cannot be read).
std::string PdfText(const std::string& pdf);
int PdfPages(const std::string& pdf);
// A 5-minute chromatogram at 5 Hz with two integrated Gauss peaks (1.5 and
// 3.0 min) named name.
IC_Chromatogram* TwoPeakChrom(const std::string& name);
// Position of needle in hay after from; npos when missing.
size_t After(const std::string& hay, const std::string& needle, size_t from);

}  // namespace reportkit
