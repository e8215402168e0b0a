#pragma once
// One automatic integration of a chromatogram: detection over the stored
// derivative curves, the new peak list and the peak shapes.
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

class IC_Chromatogram;

class IntegralHelper {
public:
    explicit IntegralHelper(IC_Chromatogram* chrom) : m_chrom(chrom) {}
    IntegralHelper(const IntegralHelper&) = default;
    IntegralHelper& operator=(const IntegralHelper&) = default;
    ~IntegralHelper() = default;

    bool Do();
    // Replays the method's manual operations in the order they were made
    // and adds the shapes they build.
    void DoManualOp(const std::vector<ZrPoint>& points, int ppm);

private:
    IC_Chromatogram* m_chrom;
};
