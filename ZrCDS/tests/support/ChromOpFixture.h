#pragma once
// A synthetic chromatogram with a known peak table for the manual
// integration tests, and the peak table as text.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace chromop {

constexpr int kHz = 1;
constexpr int kPpm = 60;

// P1 single; P2/P3 joined in a valley; P4 and P5 close singles; a small
// bump at index 115 that no peak covers.
inline std::vector<double> Signal()
{
    return chromkit::Sample(kHz, 10.0, [](double t) {
        using chromkit::Gauss;
        return Gauss(t, 10, 1.0, 0.08) + Gauss(t, 10, 3.0, 0.08) + Gauss(t, 8, 3.4, 0.08)
               + Gauss(t, 10, 6.0, 0.08) + Gauss(t, 10, 6.5, 0.08)
               + Gauss(t, 0.5, 115.0 / kPpm, 0.05);
    });
}

struct Fixture {
    std::unique_ptr<IC_Chromatogram> chrom;
    std::vector<ZrPoint> points;
    std::unique_ptr<IC_ChromOpMgr> mgr;

    Fixture()
    {
        chrom.reset(chromkit::MakeChrom(Signal(), kHz));
        chrom->GetPoints(points);
        std::vector<ZrPeak*> peaks = {Peak(40, 60, 80, ZrFPoint::End),
                                      Peak(160, 180, 192, ZrFPoint::Valley),
                                      Peak(192, 204, 225, ZrFPoint::End),
                                      Peak(340, 360, 372, ZrFPoint::End),
                                      Peak(378, 390, 410, ZrFPoint::End)};
        // The chromatogram keeps copies.
        chrom->SetPeaks(peaks);
        for (ZrPeak* p : peaks)
            delete p;
        std::vector<ZrPeakShape*> shapes;
        ZrPeakShapeBuilder builder(&shapes, &points, kPpm);
        builder.BuildAll(chrom->GetPeaks());
        chrom->AddPeakShapes(shapes, false);
        mgr = std::make_unique<IC_ChromOpMgr>(chrom.get());
    }

    ZrFPoint At(int i, ZrFPoint::Type type = ZrFPoint::None)
    {
        return ZrFPoint(i, points[i].x, points[i].y, type);
    }

    ZrPeak* Peak(int s, int a, int e, ZrFPoint::Type endType)
    {
        auto* p = new ZrPeak(chrom->m_guid);
        p->AddFPoint(At(s, ZrFPoint::Start));
        p->AddFPoint(At(a, ZrFPoint::Apex));
        p->AddFPoint(At(e, endType));
        p->RetainTime = points[a].x;
        return p;
    }
};

// "start/apex/end{E|V}[h<type>][+]" per peak, then the shapes as the apex
// indices of their peaks, "[a]" single and "(a,b)" overlapped, sorted.
inline std::string Table(IC_Chromatogram* chrom)
{
    std::ostringstream out;
    // A riding parent shows its bits and its riders: "t2{riders}".
    auto peakText = [&out](ZrPeak* p, auto& self) -> void {
        ZrFPoint s, a, e;
        p->GetFPoint(ZrFPoint::Start, s);
        p->GetFPoint(ZrFPoint::Apex, a);
        p->GetEndPoint(e);
        out << s.index << "/" << a.index << "/" << e.index << (e.type == ZrFPoint::End ? "E" : "V");
        if (p->HorzType != 0)
            out << "h" << p->HorzType;
        if (p->bNew)
            out << "+";
        if (p->RidingType != 0)
            out << "t" << p->RidingType;
        if (!p->GetAllRidings().empty()) {
            out << "{";
            for (ZrPeak* r : p->GetAllRidings())
                self(r, self);
            out << "}";
        }
    };
    for (ZrPeak* p : chrom->GetPeaks()) {
        peakText(p, peakText);
        out << " ";
    }
    std::vector<std::string> shapes;
    for (ZrPeakShape* shape : chrom->GetPeakShapes()) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        std::string text = shape->GetType() == 1 ? "[" : "(";
        for (size_t i = 0; i < peaks.size(); ++i) {
            ZrFPoint a;
            peaks[i]->GetFPoint(ZrFPoint::Apex, a);
            text += (i ? "," : "") + std::to_string(a.index);
        }
        text += shape->GetType() == 1 ? "]" : ")";
        shapes.push_back(text);
    }
    std::sort(shapes.begin(), shapes.end());
    out << "|";
    for (const std::string& s : shapes)
        out << " " << s;
    return out.str();
}

// The areas in peak order, to see undo return the quantities too.
inline std::vector<double> Areas(IC_Chromatogram* chrom)
{
    std::vector<double> areas;
    for (ZrPeak* p : chrom->GetPeaks())
        areas.push_back(p->Area);
    return areas;
}

} // namespace chromop
