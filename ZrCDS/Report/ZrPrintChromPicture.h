#pragma once
// The chromatogram chart picture of a report: the signal with its peaks'
// baselines and labels, drawn into a QPicture file (the picture format the
// PDF writer places) at the chromatogram's temporary picture path.
#include <functional>
#include <string>

class IC_Chromatogram;
class ZrPrintTemplate;

class ZrPrintChromPicture {
public:
    // The default size of the picture, in points (the proportions the
    // report places it at).
    static constexpr int kDefaultWidth = 595;
    static constexpr int kDefaultHeight = 367;

    // Renders the chromatogram with the template's chromatogram flags (0
    // without a single-chromatogram template); -1 for either size means the
    // default size. False (logged) when the file cannot be written.
    static bool ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width, int height);
    // The pictures beside the chart (calibration curves, eluent gradient),
    // drawn by the views that own those charts; called by ToImage2 when set.
    static std::function<void(IC_Chromatogram*)>& SidePictures();
    // The same into any path with explicit flags.
    static bool Render(IC_Chromatogram* chrom, int chromFlags, int width, int height,
                       const std::string& path);
};
