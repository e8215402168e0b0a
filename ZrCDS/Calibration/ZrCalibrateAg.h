#pragma once
// Calibration calculators: the calibration points of one compound, their
// weights and the fitted curve. Made on the stack for one compound and one
// operation.
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

class ZrCompoundInfo;

// Weight methods of the least-squares sum.
enum CalcWeightMethod : int {
    WEIGHT_NONE = 0,
    WEIGHT_RESPONSE = 1,          // 1/y
    WEIGHT_CONCENT = 2,           // 1/x
    WEIGHT_RESPONSE_SQUARE = 3,   // 1/y^2
    WEIGHT_CONCENT_SQUARE = 4,    // 1/x^2
};

// Per-point weights of (response, concentration) points; false when a
// weight needs a response or concentration that is not above 0.
bool ApplyWeight(int method, const std::vector<ZrCaliPoint>& points, std::vector<double>& weights);

// Weighted least-squares polynomial of the given degree over (x, y) points;
// coefficients in rising powers (constant first, 0 when throughZero).
bool FitWeightedPolynomial(const std::vector<ZrCaliPoint>& points,
                           const std::vector<double>& weights, int degree, bool throughZero,
                           std::vector<double>& coefficients);

class ZrCalibrateAg_Quantify {
public:
    virtual ~ZrCalibrateAg_Quantify() = default;
    virtual bool Calc(ZrCompoundInfo* compound);
    virtual bool CanCalc() { return true; }

    const std::vector<ZrCaliPoint>& GetCaliPoints() const { return m_points; }
    // Why the last calculation failed; empty when it did not.
    const std::string& GetError() const { return m_error; }

protected:
    ZrCompoundInfo* m_compound = nullptr;
    std::vector<ZrCaliPoint> m_points;   // (response, concentration)
    std::string m_error;
};

class ZrCalibrateAg_STD : public ZrCalibrateAg_Quantify {
public:
    // One averaged (blank-corrected response, concentration) point per level,
    // ascending level.
    static void BuildPoints(ZrCompoundInfo* compound, std::vector<ZrCaliPoint>& out);
    // Weights the points by the compound's method and fits its curve on the
    // raw axes; writes the coefficients and r into the compound.
    bool DoCalc();

protected:
    bool Fit(const std::vector<double>& weights);
};

class ZrCalibrateAg_ESTD : public ZrCalibrateAg_STD {
public:
    bool Calc(ZrCompoundInfo* compound) override;
};

class ZrCalibrateAg_ISTD : public ZrCalibrateAg_STD {
public:
    bool Calc(ZrCompoundInfo*) override { return false; }
    bool CanCalc() override;
    virtual bool CalcISTD(ZrCompoundInfo* target, ZrCompoundInfo* istd);
    // One (response ratio, concentration ratio) point per level where the
    // target and its internal standard were both found.
    virtual void GetPoints(std::vector<ZrCaliPoint>& out);
    void SetCompounds(ZrCompoundInfo* target, ZrCompoundInfo* istd);

private:
    ZrCompoundInfo* m_istd = nullptr;
};
