/*
 * Sets up the objects of one run: raw records become points, and Connect moves them into the
 * PeakIdentify and links it with the algorithm by plain pointers. Load before connecting; a second
 * Connect would replace the moved points with the emptied list.
 */
#include "ZrCDS/ZrChromatogram/PeakBuildContext.h"

#include "ZrCDS/ZrChromatogram/ValueRead.h"
#include "ZrTool/ZrTool/CValueNode.h"

PeakBuildContext::PeakBuildContext(IntegralInfo* method, int pointsPerMinute)
    : m_identify(std::make_unique<PeakIdentify>(method, pointsPerMinute)),
      m_algorithm(std::make_unique<IdentifyAg_dt>(5, 1)), m_pointsPerMinute(pointsPerMinute)
{
}

PeakBuildContext::~PeakBuildContext()
{
    m_algorithm.reset();
    m_identify.reset();
}

void PeakBuildContext::LoadRawPoints(const CValueNode* detector)
{
    if (detector == nullptr)
        return;
    // A rate of 0 counts as 1, so the division is defined; at 300 points per minute, record 150
    // lies at 0.5.
    const double ppm = m_pointsPerMinute != 0 ? m_pointsPerMinute : 1;
    m_points.reserve(m_points.size() + detector->values.size());
    for (size_t i = 0; i < detector->values.size(); ++i)
        m_points.push_back(ZrPoint{static_cast<int>(i), i / ppm, ValueAsDouble(detector->values[i])});
}

void PeakBuildContext::Connect()
{
    // Handed over, not copied: a run of 10^6 points is copied often enough.
    m_identify->m_points = std::move(m_points);
    m_points.clear();
    m_identify->m_algorithm = m_algorithm.get();
    m_algorithm->m_context = m_identify.get();
}
