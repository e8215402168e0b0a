#pragma once
// The local context of one integration run, built the same way by the
// derivative preparation and by the integration pipeline.
#include <memory>
#include <vector>

#include "ZrCDS/ZrChromatogram/PeakIdentify.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class CValueNode;

class PeakBuildContext {
public:
    PeakBuildContext(IntegralInfo* method, int pointsPerMinute);
    ~PeakBuildContext();
    PeakBuildContext(const PeakBuildContext&) = delete;
    PeakBuildContext& operator=(const PeakBuildContext&) = delete;

    // Points from the raw detector records: index i, time i / points per
    // minute, the record's value.
    void LoadRawPoints(const CValueNode* detector);
    // Hands the points to the identification context (m_points is empty
    // afterwards; Points() reads them there) and connects the algorithm.
    void Connect();
    const std::vector<ZrPoint>& Points() const { return m_identify->m_points; }
    std::vector<ZrPeak*> GetPeaks() const { return m_identify->m_peaks; }

    std::vector<ZrPoint> m_points;
    std::unique_ptr<PeakIdentify> m_identify;
    std::unique_ptr<IdentifyAg_dt> m_algorithm;
    int m_pointsPerMinute = 0;
};
