#pragma once
// One automatic integration of a chromatogram: detection over the stored
// derivative curves, the new peak list and the peak shapes.
class IC_Chromatogram;

class IntegralHelper {
public:
    explicit IntegralHelper(IC_Chromatogram* chrom) : m_chrom(chrom) {}
    IntegralHelper(const IntegralHelper&) = default;
    IntegralHelper& operator=(const IntegralHelper&) = default;
    ~IntegralHelper() = default;

    bool Do();

private:
    IC_Chromatogram* m_chrom;
};
