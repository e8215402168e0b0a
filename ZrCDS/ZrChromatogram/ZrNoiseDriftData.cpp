/*
 * Measures noise and drift of a chromatogram over two separately held index ranges, each with its
 * start included and its end excluded. The ranges are set first; the compute calls then copy that
 * slice of the points, hand it to the math helpers and keep the results in the object. NoiseName
 * later picks which of the three noise figures is reported.
 */
#include "ZrCDS/ZrChromatogram/ZrNoiseDriftData.h"

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"

namespace {
bool ValidRange(int s, int e, size_t count, const char* what)
{
    // An empty range, such as the initial 0..0, is refused without a log entry.
    if (s == e)
        return false;
    // The end may equal the count because it is exclusive.
    if (s < 0 || e < s || static_cast<size_t>(e) > count) {
        CHROMLOG(WARNING) << what << " range " << s << ".." << e << " lies outside the "
                          << count << " points; nothing computed";
        return false;
    }
    return true;
}
}

void ZrNoiseDriftData::UpdateNoiseStartEnd(int start, int end)
{
    NoiseStartIndex = start;
    NoiseEndIndex = end;
}

void ZrNoiseDriftData::UpdateDriftStartEnd(int start, int end)
{
    DriftStartIndex = start;
    DriftEndIndex = end;
}

bool ZrNoiseDriftData::DoNoise(const std::vector<ZrPoint>& points, int pointsPerMinute)
{
    const int s = NoiseStartIndex, e = NoiseEndIndex;
    if (!ValidRange(s, e, points.size(), "noise") || pointsPerMinute <= 0)
        return false;
    const std::vector<ZrPoint> range(points.begin() + s, points.begin() + e);
    // At 600 points per minute, 6001 points give mode 1 and 6000 give mode 2.
    const int mode = static_cast<double>(e - s) / pointsPerMinute > 10.0 ? 1 : 2;
    return ZrMathUtil::CalcNoise(range, e - s, NoiseP2P, NoiseSigma6, NoiseAstm, mode,
                                 pointsPerMinute);
}

bool ZrNoiseDriftData::DoDrift(const std::vector<ZrPoint>& points, int pointsPerMinute)
{
    const int s = DriftStartIndex, e = DriftEndIndex;
    if (!ValidRange(s, e, points.size(), "drift") || pointsPerMinute <= 0)
        return false;
    const std::vector<ZrPoint> range(points.begin() + s, points.begin() + e);
    double slope = 0.0, intercept = 0.0;
    if (!ZrMathUtil::CalcLiner(range, e - s, slope, intercept))
        return false;
    // Slope times the range length in minutes: 0.2 over 1200 points at 600 per minute gives 0.4.
    Drift = slope * (e - s) / pointsPerMinute;
    return true;
}

void ZrNoiseDriftData::Do(const std::vector<ZrPoint>& points, int pointsPerMinute)
{
    DoNoise(points, pointsPerMinute);
    DoDrift(points, pointsPerMinute);
}

double ZrNoiseDriftData::GetNoise() const
{
    if (NoiseName == "pp")
        return NoiseP2P;
    if (NoiseName == "astm")
        return NoiseAstm;
    if (NoiseName == "sigma6")
        return NoiseSigma6;
    return 0.0;
}
