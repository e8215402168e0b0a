#pragma once
// Noise and drift of one chromatogram over ranges of its display points.
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

class ZrNoiseDriftData {
public:
    ZrNoiseDriftData() = default;

    void UpdateNoiseStartEnd(int start, int end);
    void UpdateDriftStartEnd(int start, int end);
    // Compute from the held range; false (values unchanged, logged) when the
    // range is empty, reversed or outside the points.
    bool DoNoise(const std::vector<ZrPoint>& points, int pointsPerMinute);
    bool DoDrift(const std::vector<ZrPoint>& points, int pointsPerMinute);
    void Do(const std::vector<ZrPoint>& points, int pointsPerMinute);
    // The noise named by the noise name ("pp", "astm", "sigma6"); 0 otherwise.
    double GetNoise() const;

    int NoiseStartIndex = 0;
    int NoiseEndIndex = 0;
    double NoiseP2P = 0.0;
    double NoiseAstm = 0.0;
    double NoiseSigma6 = 0.0;
    std::string NoiseName = "pp";
    int DriftStartIndex = 0;
    int DriftEndIndex = 0;
    double Drift = 0.0;
};
