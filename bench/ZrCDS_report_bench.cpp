// A batch report of 100 chromatograms in one document, one page each with
// the chart picture and the peak table: the time to build and write it, and
// the file size (counter "bytes").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "testing/kit/QtBenchmarkMain.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// 10 minutes at 5 Hz with six Gauss peaks.
std::unique_ptr<IC_Chromatogram> Chrom(int n)
{
    auto chrom = std::make_unique<IC_Chromatogram>();
    chrom->m_name = "run " + std::to_string(n);
    chrom->SetHZ(5);
    chrom->SetDetailsLoaded(true);
    // Made once per chromatogram, so that all 3000 points carry the same interface id.
    const GUID iface = ZrTool::NewGuid();
    for (int i = 0; i < 3000; ++i) {
        // 300 samples make a minute at 5 Hz, so t is in minutes and ends just below 10.
        const double t = i / 300.0;
        double y = 0.001 * t;
        // The apexes lie at 1.4, 2.8 and so on up to 8.4 minutes, with heights from 5 to 10 over a
        // slowly rising baseline.
        for (int p = 1; p <= 6; ++p)
            y += (4 + p) * std::exp(-0.5 * std::pow((t - p * 1.4) / 0.05, 2));
        ZrValueSmart value(y);
        chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value,
                              iface);
    }
    chrom->DoStop();
    return chrom;
}

void BatchReport(benchmark::State& state)
{
    QTemporaryDir home;
    setenv("ORVEL_APP_DIR", home.path().toUtf8().constData(), 1);
    std::vector<std::unique_ptr<IC_Chromatogram>> owned;
    // Borrowed pointers for the report calls; owned keeps the chromatograms alive until the
    // benchmark returns.
    std::vector<IC_Chromatogram*> list;
    for (int i = 0; i < 100; ++i) {
        owned.push_back(Chrom(i));
        list.push_back(owned.back().get());
    }
    ZrPrintTempalteSingle tmpl;
    tmpl.Method = 0;
    tmpl.Chrom = 0x4;  // the picture only
    tmpl.SST = tmpl.Calibrate = 0;
    const std::string pdf = home.path().toStdString() + "/batch.pdf";
    double bytes = 0;
    for (auto _ : state) {
        // ToImage2 is called inside the loop, so the pictures count in the measured time along
        // with the PDF.
        for (IC_Chromatogram* c : list)
            ZrPrintChromPicture::ToImage2(c, &tmpl, -1, -1);
        ZrPrintChromMulti report(list);
        report.UpdateTemplate(&tmpl);
        if (!report.CreatePdf(pdf)) {
            state.SkipWithError("report not written");
            break;
        }
        // Each iteration writes to the same path, so the counter ends up with the size of the last
        // file.
        bytes = double(std::filesystem::file_size(pdf));
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BatchReport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks<QApplication>(argc, argv);
}
