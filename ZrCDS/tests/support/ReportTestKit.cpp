/*
 * Reads PDF reports back through the poppler command line tools and finds words, lines and table
 * cells in the result. Text takes two paths: PdfText feeds the line helpers LinesWith, Cells and
 * CellUnder, while PdfWords yields boxed words for Occurrences and Wrapped. Those last two return
 * pointers into the caller's word list, which must stay alive and unchanged while they are used.
 * The rest prepares what a report test needs beforehand: the application object, a chromatogram
 * with peaks and a summary table that has finished loading.
 */
#include "ZrCDS/tests/support/ReportTestKit.h"

#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "testing/kit/WaitFor.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace reportkit {
namespace {

// Collects the command's standard output until it ends. The exit status is not looked at, so a
// failed tool shows up as empty or short text.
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

// Makes one shell word of any path: a single quote closes the quoting, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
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
    // QApplication keeps references to argc and argv, so they have to be static and outlive this
    // call.
    static int argc = 1;
    static char name[] = "ZrCDS_report_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::string PdfText(const std::string& pdf)
{
    return Run("pdftotext -layout " + Quote(pdf) + " - 2>/dev/null");
}

std::vector<Word> PdfWords(const std::string& pdf)
{
    // <word xMin="…" yMin="…" xMax="…" yMax="…">text</word>
    const std::string html = Run("pdftotext -bbox " + Quote(pdf) + " - 2>/dev/null");
    // The text of a word is taken as it stands in the markup, so an entity such as &amp; is not
    // decoded.
    std::vector<Word> words;
    size_t at = 0;
    int page = 0;
    size_t nextPage = html.find("<page ");
    while ((at = html.find("<word ", at)) != std::string::npos) {
        // Counts the page tags that stand before this word. nextPage keeps its place between
        // words, so the text is scanned for pages just once.
        for (; nextPage != std::string::npos && nextPage < at; nextPage = html.find("<page ", nextPage + 1))
            ++page;
        const size_t close = html.find('>', at), end = html.find("</word>", at);
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = html.substr(at, close - at);
        // A missing attribute gives 0. The 2 skips the equals sign and the opening quote, and atof
        // stops at the closing one.
        auto attribute = [&](const char* name) {
            const size_t p = tag.find(std::string(name) + "=\"");
            return p == std::string::npos ? 0.0 : std::atof(tag.c_str() + p + std::strlen(name) + 2);
        };
        words.push_back({html.substr(close + 1, end - close - 1), page, attribute("xMin"),
                         attribute("yMin"), attribute("xMax"), attribute("yMax")});
        at = end;
    }
    return words;
}

int PdfPages(const std::string& pdf)
{
    const std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    const size_t at = info.find("Pages:");
    // The 6 is the length of "Pages:"; atoi skips the blanks that follow.
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

IC_Chromatogram* TwoPeakChrom(const std::string& name)
{
    // The baseline is not flat: it rises by 0.001 per minute, to 0.005 at the end, beneath both
    // peaks.
    auto y = chromkit::Sample(5, 5, [](double t) {
        return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.05) + chromkit::Gauss(t, 6, 3.0, 0.05);
    });
    IC_Chromatogram* c = chromkit::MakeChrom(y, 5);
    c->m_name = name;
    c->DoStop();
    return c;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos) {
        // A single blank stays inside a cell: "Peak No   Area" gives "Peak No" and "Area". An
        // empty table cell leaves no piece at all, so later cells move up by one.
        size_t end = line.find("  ", at);
        cells.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return cells;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; a text that ends in one yields no extra empty line.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos)
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::string CellUnder(const std::string& text, const std::string& caption,
                      const std::string& key)
{
    const auto headers = LinesWith(text, caption);
    const auto rows = LinesWith(text, key);
    if (headers.empty() || rows.empty())
        return {};
    const auto head = Cells(headers.front());
    const auto row = Cells(rows.front());
    // Cells are paired by index, so a row with an empty cell must be refused or it would answer
    // with its neighbour. With "No  Name  Area" over "1  Cl-  12.5", the caption "Area" has index
    // 2 and gives "12.5".
    if (head.size() != row.size())
        return {};
    for (size_t i = 0; i < head.size(); ++i)
        if (head[i].find(caption) != std::string::npos)
            return row[i];
    return {};
}

std::vector<const Word*> Occurrences(const std::vector<Word>& words, const std::string& text)
{
    std::vector<const Word*> found;
    for (const Word& w : words)
        if (w.text == text)
            found.push_back(&w);
    // Stable, so words with the same page and top keep the order of the list.
    std::stable_sort(found.begin(), found.end(),
                     [](const Word* a, const Word* b) { return std::tie(a->page, a->yMin) < std::tie(b->page, b->yMin); });
    return found;
}

std::vector<std::vector<const Word*>> Wrapped(const std::vector<Word>& words, const std::string& text)
{
    std::vector<std::vector<const Word*>> places;
    for (const Word& start : words) {
        // A place can start at any word that is a prefix of the text, including the whole text.
        if (start.text.empty() || text.compare(0, start.text.size(), start.text) != 0)
            continue;
        std::vector<const Word*> pieces{&start};
        // Counts the characters matched so far. Pieces are joined with nothing between them, so
        // "Chromato" above "gram" matches "Chromatogram" with done going from 8 to 12.
        size_t done = start.text.size();
        // The next piece: the nearest word of the line right below that
        // shares the column and goes on with the text.
        while (done < text.size()) {
            const Word* last = pieces.back();
            const Word* next = nullptr;
            // Tops grow downwards. After a piece from 100 to 110 the next must start at 109 or
            // later and before 120, and overlap it sideways. Empty words are left out because they
            // would match without moving done forward.
            for (const Word& w : words)
                if (w.page == last->page && w.yMin >= last->yMax - 1 && w.yMin < last->yMax + last->Height() &&
                    w.xMin < last->xMax && w.xMax > last->xMin && !w.text.empty() &&
                    text.compare(done, w.text.size(), w.text) == 0 && (next == nullptr || w.yMin < next->yMin))
                    next = &w;
            if (next == nullptr)
                break;
            pieces.push_back(next);
            done += next->text.size();
        }
        // A place that broke off halfway is dropped.
        if (done == text.size())
            places.push_back(std::move(pieces));
    }
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return std::tie(a.front()->page, a.front()->yMin) < std::tie(b.front()->page, b.front()->yMin);
    });
    return places;
}

size_t After(const std::string& hay, const std::string& needle, size_t from)
{
    // Passing npos through lets calls be nested to check an order: one missing needle makes the
    // whole chain npos. A match at from itself counts.
    if (from == std::string::npos)
        return std::string::npos;
    return hay.find(needle, from);
}

bool SettleSummary(ZrChromSummaryReportController* table, const int& handed, int seconds)
{
    // Every row of a load is posted before the load counts as ended, so a
    // pass begun after that hands on all of them.
    const auto ended = [table] { return table->m_loadState.load() == ZrChromSummaryReportController::Loaded; };
    return WaitFor([&] {
        // Taken before the events run: a load that ends during this pass may still have rows
        // waiting, so such a pass does not count. handed is a reference, so the second reading
        // sees the rows added meanwhile.
        const bool before = ended();
        const int rows = handed;
        QApplication::processEvents();
        return before && handed == rows && ended();
    }, seconds);
}

}  // namespace reportkit
