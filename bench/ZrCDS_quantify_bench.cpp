// Quantifying chromatograms of 30 peaks against a calibration of 20
// compounds and 6 levels; time should grow linearly with the count.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

namespace {

// Synthetic chromatograms and a fitted calibration are built in memory, then only the
// quantification of the whole batch is timed. MakeChrom places its peaks on the same time grid
// that CompoundTime gives the compounds, so the first 20 peaks have a compound near their time and
// the last 10, from 11.0 on, have none. MakeCalibration has to run Calc before BM_Quantify passes
// the batch to CalcUnstd.
constexpr int kCompounds = 20;
constexpr int kLevels = 6;
constexpr int kPeaks = 30;

double CompoundTime(int i)
{
    return 1.0 + 0.5 * i;
}

IC_Chromatogram* MakeChrom(int seed)
{
    auto* chrom = new IC_Chromatogram;
    chrom->SetDetailsLoaded(true);
    for (int i = 0; i < kPeaks; ++i) {
        auto* p = new ZrPeak;
        // The shift of 0, 0.001 or 0.002 keeps the peaks near the compounds' times without all
        // being equal to them.
        const double t = 1.0 + 0.5 * i + 0.001 * (seed % 3);
        p->AddFPoint(ZrFPoint(10 * i + 9, t - 0.01, 0, ZrFPoint::Start));
        p->AddFPoint(ZrFPoint(10 * i + 10, t, 1, ZrFPoint::Apex));
        p->AddFPoint(ZrFPoint(10 * i + 11, t + 0.01, 0, ZrFPoint::End));
        p->RetainTime = t;
        p->Area = 10.0 + i + seed % 7;
        p->Height = 1.0 + 0.1 * i;
        chrom->AddPeak(p);
    }
    IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
    return chrom;
}

std::unique_ptr<IC_CalibrateData> MakeCalibration()
{
    auto cal = std::make_unique<IC_CalibrateData>();
    for (int c = 0; c < kCompounds; ++c) {
        auto* compound = new ZrCompoundInfo;
        compound->m_name = "C" + std::to_string(c);
        compound->RetainTime = CompoundTime(c);
        compound->SetLevelCount(kLevels);
        compound->GetQuantitativeInfo().CurveFitType = c % 3;
        for (int level = 1; level <= kLevels; ++level) {
            compound->Concents[level - 1] = level;
            auto* entry = new IC_CalibrateData_Chrom;
            // The guid depends on the level alone, so all 20 compounds share the same six
            // standards.
            entry->m_guid = "std" + std::to_string(level);
            entry->CalibrateLevel = level;
            entry->SampleType = SAMPLE_STD;
            auto* record = new IC_CalibrateData_Chrom_Peak;
            record->RetainTime = compound->RetainTime;
            // The small square term bends the curve: compound 0 gets 10.3 at level 1 and 70.8 at
            // level 6.
            record->Area = 10.0 * level + 0.3 * level * level + c;
            entry->GetPeaks().push_back(record);
            compound->AddChrom(entry);
        }
        cal->AddCompound(compound);
    }
    cal->Calc();
    return cal;
}

void BM_Quantify(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<IC_CalibrateData> cal = MakeCalibration();
    std::vector<IC_Chromatogram*> chroms;
    for (int i = 0; i < count; ++i)
        chroms.push_back(MakeChrom(i));
    for (auto _ : state)
        cal->CalcUnstd(chroms, false);
    // The batch size is the N against which Complexity() fits the measured times.
    state.SetComplexityN(count);
}

}  // namespace

BENCHMARK(BM_Quantify)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
