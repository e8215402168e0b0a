#include "ZrCDS/tests/support/ReportTestKit.h"

#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

#include <QApplication>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace reportkit {
namespace {

std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

void EnsureApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "ZrCDS_report_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::string PdfText(const std::string& pdf)
{
    return Run("pdftotext -layout " + Quote(pdf) + " - 2>/dev/null");
}

int PdfPages(const std::string& pdf)
{
    const std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

IC_Chromatogram* TwoPeakChrom(const std::string& name)
{
    auto y = chromkit::Sample(5, 5, [](double t) {
        return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.05) + chromkit::Gauss(t, 6, 3.0, 0.05);
    });
    IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
    c->m_name = name;
    c->DoStop();
    return c;
}

size_t After(const std::string& hay, const std::string& needle, size_t from)
{
    if (from == std::string::npos)
        return std::string::npos;
    return hay.find(needle, from);
}

}  // namespace reportkit
