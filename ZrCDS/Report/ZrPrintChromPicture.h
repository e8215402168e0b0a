#pragma once
// The chromatogram chart picture of a report: the signal with its peaks'
// baselines and labels, drawn into a QPicture file (the picture format the
// PDF writer places) at the chromatogram's temporary picture path.
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

class IC_Chromatogram;
class QPainter;
class QString;
class ZrMethod_Analyse;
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
    // The eluent gradient of chrom's analysis method into its eluent
    // picture path; without a gradient to draw an older picture there is
    // removed (false). Like every report picture, drawn without widgets on
    // the caller's thread.
    static bool RenderEluentOf(IC_Chromatogram* chrom);
    // The gradient of the method's first eluent part into path, at the size
    // the page places it; false when the method has none (nothing written).
    static bool RenderEluent(ZrMethod_Analyse* method, const std::string& path);
    // The size of the pictures' text, in points at print size.
    static constexpr double kTextSize = 7.5;
    // Begins a picture width by height points: a white ground over all of
    // it (the page scales a picture's bounds, which text alone does not
    // widen), then half units with the pictures' font, kTextSize points at
    // print size (a font has whole pixel sizes only).
    static void UseHalfUnits(QPainter& painter, double width, double height);
    // Tick i of 0..4 of an x axis: its label below the axis at top, centred
    // on x; the first from x on (clear of the lowest y-axis label), the
    // last up to x (inside the picture).
    static void DrawXTick(QPainter& painter, double x, double top, double height,
                          const QString& text, int i);
    // The ticks of an axis over [lower, upper], length units long: round
    // values a round step apart, the step the screen's charts take at
    // least spacing units apart, with the decimals the step needs.
    struct RoundTicks {
        std::vector<double> values;
        int decimals = 0;
    };
    static RoundTicks RoundTicksOver(double lower, double upper, double length, double spacing);
    // The resolution the signal is thinned to (device pixels per inch).
    static constexpr int kPrintDpi = 600;
    // The points to draw of a signal sorted by x over [minX, maxX] cut
    // into columns: per column its first, lowest, highest and last point,
    // so no apex between two kept points is lost. Fewer than four points a
    // column are kept as they are.
    static std::vector<ZrPoint> Thin(const std::vector<ZrPoint>& points, double minX, double maxX,
                                     int columns);
    // The same into any path with explicit flags.
    static bool Render(IC_Chromatogram* chrom, int chromFlags, int width, int height,
                       const std::string& path);
};
