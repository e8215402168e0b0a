#include "ZrCDS/ZrChromatogram/IntegralHelper.h"

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/PeakBuildContext.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

bool IntegralHelper::Do()
{
    if (m_chrom == nullptr)
        return false;
    const int ppm = m_chrom->GetRadio();
    PeakBuildContext context(m_chrom->GetIntegral(), ppm);
    m_chrom->GetPoints(context.m_points);
    context.Connect();
    context.m_identify->m_d1 = m_chrom->GetSlopeCurve();
    context.m_identify->m_d2 = m_chrom->GetCurvatureCurve();
    context.m_identify->Identify();
    CHROMLOG(INFO) << "峰识别结束";

    std::vector<ZrPeak*> found = context.GetPeaks();
    m_chrom->SetPeaks(found);

    std::vector<ZrPeakShape*>& shapes = m_chrom->GetPeakShapes();
    for (ZrPeakShape* shape : shapes)
        delete shape;
    shapes.clear();
    ZrPeakShapeBuilder builder(&shapes, &context.Points(), ppm);
    builder.BuildAll(m_chrom->GetPeaks());
    CHROMLOG(INFO) << "峰自适应结束";
    return true;
}
