/*
 * Runs one integration of a chromatogram from start to end. Do lends the chromatogram's points and
 * derivative curves to a fresh PeakBuildContext, detects the peaks, hands them to the chromatogram
 * and rebuilds its shapes from them. DoManualOp comes last because it adds to the shape list,
 * which Do has just emptied and filled again.
 */
#include "ZrCDS/ZrChromatogram/IntegralHelper.h"

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/PeakBuildContext.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

bool IntegralHelper::Do()
{
    if (m_chrom == nullptr)
        return false;
    const int ppm = m_chrom->GetRadio();
    // Constructed before the loan and so destroyed after it: the lists the loan refers to outlive
    // it.
    PeakBuildContext context(m_chrom->GetIntegral(), ppm);
    context.Connect();
    PeakIdentify& identify = *context.m_identify;
    // The run works on the chromatogram's own points and curves until the
    // manual operations are replayed.
    ChromIntegrationLoan loan(m_chrom, identify.m_points, &identify.m_d1, &identify.m_d2);
    identify.Identify();
    CHROMLOG(INFO) << "峰识别结束";

    // The context keeps these pointers too and deletes the peaks when Do returns.
    std::vector<ZrPeak*> found = context.GetPeaks();
    m_chrom->SetPeaks(found);

    std::vector<ZrPeakShape*>& shapes = m_chrom->GetPeakShapes();
    for (ZrPeakShape* shape : shapes)
        delete shape;
    shapes.clear();
    ZrPeakShapeBuilder builder(&shapes, &context.Points(), ppm);
    builder.BuildAll(m_chrom->GetPeaks());
    CHROMLOG(INFO) << "峰自适应结束";
    DoManualOp(context.Points(), ppm);
    return true;
}

void IntegralHelper::DoManualOp(const std::vector<ZrPoint>& points, int ppm)
{
    IntegralInfo* method = m_chrom->GetIntegral();
    if (method == nullptr)
        return;
    std::vector<ZrIntegralOp*> stored;
    method->GetChromOpsManual(stored);
    if (stored.empty())
        return;
    IC_ChromOpMgr replay(m_chrom);
    const int count = static_cast<int>(points.size());
    // Takes the height from the current points; a point whose index lies outside them keeps its
    // stored height.
    auto refresh = [&](ZrFPoint& p) {
        if (p.index >= 0 && p.index < count)
            p.y = points[p.index].y;
    };
    for (ZrIntegralOp* stored_op : stored) {
        ZrFPoint a = stored_op->GetPointA();
        ZrFPoint b = stored_op->GetPointB();
        if (b.index > count)
            continue;
        refresh(a);
        refresh(b);
        IC_ChromOp* op = IC_ChromOpMgr::CreateChromOp(stored_op->GetType(), a, b);
        if (op == nullptr)
            continue;
        replay.PushOp(op);
        std::vector<ZrPeakShape*> shapes;
        if (op->Do(&replay, shapes, points, ppm))
            m_chrom->AddPeakShapes(shapes, false);
    }
}
