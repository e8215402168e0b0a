// Writing reports with the PDF writer: 100 pages of text and tables, and 20
// pages each with a vector chromatogram of 10^5 points. Reports the time per
// report and the file size, and for the chromatograms the time and bytes
// per page.
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "testing/kit/QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Made at the first call and shared by both benchmarks. The directory and the files in it are
// removed when the static object is destroyed at exit, so no report is left to look at afterwards.
QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::string ScratchPath(const char* name)
{
    return Scratch().filePath(QString::fromLatin1(name)).toStdString();
}

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf.
std::string Numbered(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A chromatogram of n points with a few peaks over a drifting baseline, axes
// and labels, as a QPicture file.
std::string ChromatogramPicture(int index, int points)
{
    std::string path = ScratchPath(("chrom" + std::to_string(index) + ".pic").c_str());
    QPicture picture;
    {
        // The painter lives in its own block because the recording must be ended, here by the
        // painter's destructor, before the picture is saved.
        QPainter p(&picture);
        const double width = 800, height = 400;
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(40, 10, width, height));
        QFont font;
        font.setPointSize(8);
        p.setFont(font);
        for (int t = 0; t <= 10; ++t) {
            // Eleven ticks stand 80 units apart and are labelled 0 to 30: t = 5 gives x = 440 and
            // the label 15.
            double x = 40 + width * t / 10;
            p.drawLine(QPointF(x, 10 + height), QPointF(x, 15 + height));
            p.drawText(QPointF(x - 6, 28 + height), QString::number(t * 3));
        }
        QPolygonF curve;
        curve.reserve(points);
        for (int i = 0; i < points; ++i) {
            double t = double(i) / points;
            double y = 0.05 * t + 0.002 * std::sin(i * 0.7 + index);
            // Six peaks at t = k/7 with heights from 0.3 to 0.8. The highest, with the drift,
            // reaches about 0.84, so the curve stays inside the frame, whose top stands for 1.0.
            for (int k = 1; k <= 6; ++k)
                y += (0.2 + 0.1 * k) * std::exp(-std::pow((t - k / 7.0) / 0.008, 2));
            // The painter's y axis points down, hence 1.0 - y: a value of 0 lies on the frame's
            // lower edge at 410 and 0.84 at about 74.
            curve << QPointF(40 + width * t, 10 + height * (1.0 - y));
        }
        p.setPen(QPen(Qt::blue, 0.8));
        p.drawPolyline(curve);
    }
    picture.save(QString::fromStdString(path));
    return path;
}

// Returns a new table of five columns with a heading row and the given number of rows; the caller
// owns it. The seed shifts the values so that tables differ: with seed 3, the second row holds 2,
// 5.87, chloride, 2469 and 0.0492.
ZrPdfPageTable* PeakTable(ZrDynaPdfTool& tool, int rows, int seed)
{
    auto* table = new ZrPdfPageTable(&tool, 5);
    ZrPdfPageRow* head = table->AddRow(new ZrPdfPageRow);
    for (const char* caption : {"峰号", "保留时间", "组分名称", "峰面积", "浓度(mg/L)"})
        head->AddCell(new ZrPdfPageCell(std::string(caption), CellHAlign_Center, CellVAlign_Bottom));
    for (int i = 0; i < rows; ++i) {
        ZrPdfPageRow* row = table->AddRow(new ZrPdfPageRow);
        row->AddCell(new ZrPdfPageCell(i + 1, CellHAlign_Center, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(2.5 + 0.37 * i + seed, CellHAlign_Left, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(std::string(i % 2 ? "氯离子 Chloride" : "硫酸根 Sulfate"),
                                       CellHAlign_Left, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(1234.5 * (i + 1), CellHAlign_Left, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(0.0123 * (i + seed), CellHAlign_Left, CellVAlign_Bottom));
    }
    return table;
}

// Ends the last page and turns the footer on before Flush. The steps run in this order and stop at
// the first failure, so no file is written after a failed Flush. Both benchmarks call it inside
// the timed loop, so the output to disk counts.
bool Close(ZrDynaPdfTool& tool, const std::string& path)
{
    tool.EndPage();
    tool.m_bFooter = true;
    return tool.Flush() && tool.Output2File(path) && tool.ClosePdf();
}

void SetCounters(benchmark::State& state, const std::string& path, int pages)
{
    state.counters["pages"] = pages;
    // Each iteration writes to the same path, so this is the size of the last report and not a
    // sum.
    state.counters["file_bytes"] = double(QFileInfo(QString::fromStdString(path)).size());
}

void BM_TextAndTableReport100Pages(benchmark::State& state)
{
    const std::string path = ScratchPath("text-tables.pdf");
    ZrPdfFont text, title("SimSun", 600 << 20, 12.0);
    int pages = 0;
    for (auto _ : state) {
        ZrDynaPdfTool tool;
        if (!tool.Init()) {
            state.SkipWithError("Init failed");
            return;
        }
        // Set before the first NewPage, so that the first page can have the heading too. The
        // lambda holds references to tool and title, and must not be called once either is gone.
        tool.m_onNewPage = [&] {
            tool.SetFont(title);
            tool.WriteText(ZrTextAlign_Center, "离子色谱分析报告 Ion Chromatography Report", title, 16);
        };
        tool.NewPage();
        // No page is started by hand here: the writing calls break pages themselves, and sections
        // are added until the count reaches 100. The last section may run past that, so the real
        // count is read after the loop.
        for (int section = 0; tool.m_pageCount < 100; ++section) {
            tool.SetFont(text);
            tool.WriteText(ZrTextAlign_Left,
                           "样品 " + std::to_string(section) +
                               ": tap water, injection 25 uL, eluent 3.2 mM Na2CO3 / 1.0 mM "
                               "NaHCO3, flow 0.7 mL/min, suppressed conductivity detection.",
                           text, 36);
            // Built within the timed loop, so making the 21 rows is part of the measured time. The
            // table is freed at the end of each section.
            std::unique_ptr<ZrPdfPageTable> table(PeakTable(tool, 20, section));
            tool.WriteTable_Text(table.get(), ZrTextAlign_Left, "表 峰表", title, 16, false);
            tool.AddOffSet(10);
        }
        pages = tool.m_pageCount;
        if (!Close(tool, path)) {
            state.SkipWithError("writing the report failed");
            return;
        }
    }
    SetCounters(state, path, pages);
}
BENCHMARK(BM_TextAndTableReport100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time per page is an inverted rate: the time divided by pages times iterations. With 20 pages
// and 3 iterations, 6 s would give 6 / 60 = 0.1 s. No real-time option is set, so the library's
// default, CPU time, is the one divided.
void BM_ChromatogramReport20Pages(benchmark::State& state)
{
    const int points = int(state.range(0));
    // The pictures are drawn and saved before the loop, so only placing them in the report is
    // timed, not making them.
    std::vector<std::string> pictures;
    for (int i = 0; i < 20; ++i)
        pictures.push_back(ChromatogramPicture(i, points));
    const std::string path = ScratchPath("chromatograms.pdf");
    ZrPdfFont text;
    int pages = 0;
    for (auto _ : state) {
        ZrDynaPdfTool tool;
        if (!tool.Init()) {
            state.SkipWithError("Init failed");
            return;
        }
        for (int i = 0; i < 20; ++i) {
            tool.NewPage();
            tool.SetFont(text);
            tool.WriteText(ZrTextAlign_Left, "色谱图 Chromatogram " + Numbered("%.0f", i + 1), text, 12);
            // The size matches the picture's own coordinates: the frame ends at x = 40 + 800 =
            // 840, and the axis labels stand at y = 428.
            if (!tool.WriteImage(ZrTextAlign_Center, pictures[size_t(i)], 840, 440)) {
                state.SkipWithError("picture not drawn");
                return;
            }
            std::unique_ptr<ZrPdfPageTable> table(PeakTable(tool, 6, i));
            tool.WriteTable(table.get(), false, 0.0);
        }
        pages = tool.m_pageCount;
        if (!Close(tool, path)) {
            state.SkipWithError("writing the report failed");
            return;
        }
    }
    // Must come before bytes_per_page, which reads the file_bytes counter set here.
    SetCounters(state, path, pages);
    state.counters["points_per_picture"] = points;
    // One page with its picture: the writing time and the bytes it adds.
    state.counters["s_per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_page"] = state.counters["file_bytes"] / std::max(pages, 1);
}
// The argument is the number of points per picture, read through state.range(0).
BENCHMARK(BM_ChromatogramReport20Pages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Fonts and text drawn with QPainter need a QGuiApplication to exist; no widgets are used, so a
// full QApplication is not required.
int main(int argc, char** argv)
{
    return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
