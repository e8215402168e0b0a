/*
 * Prepares input pictures for tests, finishes the documents they write and reads the resulting
 * PDFs back. Text, word boxes and page counts come from pdfinfo and pdftotext: Quote protects the
 * path, Run collects the output, and the callers parse it. Pages are rendered in-process through
 * QPdfDocument instead. The log helpers share one temporary folder, exported as ORVEL_APP_DIR
 * during static initialisation and removed at exit. To check for errors, a test takes
 * ErrorLogSize() before the action and passes it to ErrorsSince() afterwards.
 */
#include "ZrPrintTool/tests/support/PdfTestSupport.h"

#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPicture>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace pdftest {
namespace {

std::string MakeTempDir(const char* pattern)
{
    std::string tmpl = std::string("/tmp/") + pattern;
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(tmpl.begin(), tmpl.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return "/tmp";
    return buffer.data();
}

// The log goes into a folder of this process's own, so that tests can read
// what the writer logged.
const std::string& AppDir()
{
    static const std::string dir = [] {
        std::string d = MakeTempDir("zrprint-home-XXXXXX");
        setenv("ORVEL_APP_DIR", d.c_str(), 1);
        // The exit handler is registered before dir finishes construction, so dir is destroyed
        // before the handler runs. The handler therefore uses its own heap copy of the path.
        static char* toRemove = strdup(d.c_str());
        std::atexit([] { QDir(QString::fromUtf8(toRemove)).removeRecursively(); });
        return d;
    }();
    return dir;
}
// Forces AppDir() to run during static initialisation, so the variable is set before any test body
// starts.
const bool kAppDirSet = !AppDir().empty();

// Returns what the command printed to stdout. The exit status is dropped, so callers notice a
// failed tool only by missing output.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// Single-quotes s for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string Unescape(std::string s)
{
    // The ampersand entity comes last, so that text is decoded only once: "&amp;lt;" ends as
    // "&lt;", not "<".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities) {
        size_t pos = 0;
        while ((pos = s.find(from, pos)) != std::string::npos) {
            s.replace(pos, std::string(from).size(), to);
            pos += std::string(to).size();
        }
    }
    return s;
}

// Joins the matching log files in name order; with errorsOnly, just those ending in .ERROR.log.
std::string LogFiles(bool errorsOnly)
{
    QDir dir(QString::fromStdString(AppDir() + "/log"));
    std::string text;
    const auto names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.contains(QStringLiteral(".ZrDynaPdfTool.")))
            continue;
        if (errorsOnly && !name.endsWith(QStringLiteral(".ERROR.log")))
            continue;
        text += ReadAll(dir.filePath(name).toStdString());
    }
    return text;
}

}  // namespace

void EnsureApp()
{
    (void)kAppDirSet;
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static. The object itself is never deleted.
    static int argc = 1;
    static char name[] = "ZrPrintTool_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

ScratchDir::ScratchDir() : m_dir(MakeTempDir("zrprint-XXXXXX")) {}

ScratchDir::~ScratchDir()
{
    QDir(QString::fromStdString(m_dir)).removeRecursively();
}

// Bare file names, hidden files included; subfolders are not listed or entered.
std::vector<std::string> ScratchDir::Files() const
{
    std::vector<std::string> files;
    const auto names = QDir(QString::fromStdString(m_dir)).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        files.push_back(name.toStdString());
    return files;
}

std::string LogText()
{
    return LogFiles(false);
}

size_t ErrorLogSize()
{
    return LogFiles(true).size();
}

// mark is an offset into the joined ERROR files, as ErrorLogSize() gives it. If nothing was added
// the result is empty.
std::string ErrorsSince(size_t mark)
{
    std::string text = LogFiles(true);
    return mark < text.size() ? text.substr(mark) : std::string();
}

// Answers -1 when pdfinfo prints no "Pages:" line, for example because it could not read the file.
int PageCount(const std::string& pdf)
{
    std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
    std::smatch m;
    if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

std::string PageText(const std::string& pdf, int page)
{
    std::string range = page > 0 ? "-f " + std::to_string(page) + " -l " + std::to_string(page) + " "
                                 : std::string();
    return Run("pdftotext -layout " + range + Quote(pdf) + " - 2>/dev/null");
}

std::vector<Word> Words(const std::string& pdf)
{
    std::string xml = Run("pdftotext -bbox " + Quote(pdf) + " - 2>/dev/null");
    std::vector<Word> words;
    std::istringstream in(xml);
    std::string line;
    // The words carry no page number of their own, so it is counted from the <page> lines that
    // precede them.
    int page = 0;
    static const std::regex kWord(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">(.*)</word>");
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            continue;
        }
        std::smatch m;
        if (std::regex_search(line, m, kWord))
            words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4]), Unescape(m[5])});
    }
    return words;
}

// A case-sensitive substring match: "art" also finds "Part". The order of words is kept.
std::vector<Word> Find(const std::vector<Word>& words, const std::string& text)
{
    std::vector<Word> found;
    for (const Word& w : words)
        if (w.text.find(text) != std::string::npos)
            found.push_back(w);
    return found;
}

// Pages count from 1 here but from 0 in QPdfDocument. A file that does not load gives a null
// image.
QImage RenderPage(const std::string& pdf, int page)
{
    QPdfDocument document;
    if (document.load(QString::fromStdString(pdf)) != QPdfDocument::Error::None)
        return QImage();
    QSizeF size = document.pagePointSize(page - 1);
    QImage rendered = document.render(page - 1, size.toSize());
    // On white, so that anything not painted counts as paper.
    QImage image(rendered.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawImage(0, 0, rendered);
    p.end();
    return image;
}

// The pixels are read as QRgb, so the image must have a 32-bit format, such as the one RenderPage
// returns.
QRect ColourBox(const QImage& image, QRgb colour, int tolerance)
{
    // The box starts inside out, so the first match sets all four sides; right stays -1 if nothing
    // matches. Both corners are inclusive: a single match at (3, 4) gives a 1 x 1 rectangle.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// format must take exactly one int; results longer than 63 characters are cut.
std::string Numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Failed steps are recorded with EXPECT, so the remaining steps still run and path is returned
// either way. The footer flag has to be set before Flush.
std::string FinishPdf(ZrDynaPdfTool& tool, const std::string& path, bool footer)
{
    tool.EndPage();
    tool.m_bFooter = footer;
    EXPECT_TRUE(tool.Flush());
    EXPECT_TRUE(tool.Output2File(path));
    EXPECT_TRUE(tool.ClosePdf());
    return path;
}

void WriteRectPicture(const std::string& path, int w, int h, QRgb colour)
{
    // The inner block ends the painter, which completes the recording, before the bounds are set
    // and the picture is saved.
    QPicture picture;
    {
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, w, h), QColor(colour));
    }
    picture.setBoundingRect(QRect(0, 0, w, h));
    picture.save(QString::fromStdString(path));
}

void WriteRectPng(const std::string& path, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path), "PNG");
}

}  // namespace pdftest
