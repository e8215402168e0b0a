/*
 * Fits a compound's calibration curve and writes its coefficients into the compound. Calc serves
 * the external standard and CalcISTD the internal standard; both store the compound, clear the
 * error, ask CanCalc, build one averaged point per level and hand over to DoCalc. DoCalc derives a
 * weight for each point and Fit solves for the curve. Points are built as (response,
 * concentration) and turned round only inside Fit, so the weights must be computed before that. A
 * failed check or fit answers false, with its reason in m_error.
 */
#include "ZrCDS/Calibration/ZrCalibrateAg.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <map>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace {

// Averages per level, ascending.
void AveragePerLevel(const std::map<int, std::vector<ZrCaliPoint>>& byLevel,
                     std::vector<ZrCaliPoint>& out)
{
    // The map iterates by ascending level, which fixes the order of the points. Three injections
    // at level 1 and two at level 2 give two points.
    for (const auto& [level, points] : byLevel)
        out.push_back(ZrMathUtil::GetAverageCaliPoint(points));
}

void Fail(std::string& error, const std::string& text, bool show)
{
    error = text;
    CALIBLOG(WARNING) << text;
    if (show)
        ZrMessageBox(QString::fromStdString(text), MB_OK);
}

}  // namespace

bool ApplyWeight(int method, const std::vector<ZrCaliPoint>& points, std::vector<double>& weights)
{
    // Any other method leaves every weight at 1.
    weights.assign(points.size(), 1.0);
    for (size_t i = 0; i < points.size(); ++i) {
        const double response = points[i].x;
        const double concent = points[i].y;
        switch (method) {
        case WEIGHT_RESPONSE:
        case WEIGHT_RESPONSE_SQUARE:
            // Written as a negation so that NaN is refused along with 0 and negative values. A
            // response of 200 weighs 0.005, or 0.000025 when squared. On false the weights are
            // only partly filled and must not be used.
            if (!(response > 0))
                return false;
            weights[i] = method == WEIGHT_RESPONSE ? 1.0 / response : 1.0 / (response * response);
            break;
        case WEIGHT_CONCENT:
        case WEIGHT_CONCENT_SQUARE:
            if (!(concent > 0))
                return false;
            weights[i] = method == WEIGHT_CONCENT ? 1.0 / concent : 1.0 / (concent * concent);
            break;
        default:
            break;
        }
    }
    return true;
}

bool FitWeightedPolynomial(const std::vector<ZrCaliPoint>& points,
                           const std::vector<double>& weights, int degree, bool throughZero,
                           std::vector<double>& coefficients)
{
    // Through zero, the constant term is left out of the system: degree 2 then has two unknowns,
    // for x and x squared, instead of three.
    const int first = throughZero ? 1 : 0;
    const int n = degree + 1 - first;
    if (n <= 0 || points.size() != weights.size() || points.size() < static_cast<size_t>(n))
        return false;
    // Normal equations in long double, Gaussian elimination with pivoting.
    std::vector<std::vector<long double>> a(n, std::vector<long double>(n + 1, 0.0L));
    for (size_t i = 0; i < points.size(); ++i) {
        const long double w = weights[i];
        const long double x = points[i].x;
        const long double y = points[i].y;
        for (int r = 0; r < n; ++r) {
            // Row r stands for the power r + first, and column n holds the right-hand side. For a
            // line through zero with points (1, 2) and (2, 4) and weights 1, the single row is 5 |
            // 10, which gives the slope 2.
            const long double xr = std::pow(x, r + first);
            for (int c = 0; c < n; ++c)
                a[r][c] += w * xr * std::pow(x, c + first);
            a[r][n] += w * xr * y;
        }
    }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // A zero pivot means the points do not determine the coefficients. Two points at x = 1
        // with a free constant give the rows 2 2 and 2 2, and the first elimination leaves 0 in
        // the second.
        if (a[pivot][c] == 0.0L)
            return false;
        std::swap(a[c], a[pivot]);
        // The column is cleared above the pivot as well as below, so no back substitution is
        // needed and each unknown is its right-hand side divided by its diagonal.
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const long double f = a[r][c] / a[c][c];
            for (int k = c; k <= n; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    // The index is the power of x; through zero, entry 0 keeps the 0.0 set here.
    coefficients.assign(static_cast<size_t>(degree + 1), 0.0);
    for (int r = 0; r < n; ++r) {
        const double v = static_cast<double>(a[r][n] / a[r][r]);
        if (!std::isfinite(v))
            return false;
        coefficients[static_cast<size_t>(r + first)] = v;
    }
    return true;
}

bool ZrCalibrateAg_Quantify::Calc(ZrCompoundInfo* compound)
{
    // The base only remembers the compound and calculates nothing, hence false.
    m_compound = compound;
    return false;
}

void ZrCalibrateAg_STD::BuildPoints(ZrCompoundInfo* compound, std::vector<ZrCaliPoint>& out)
{
    out.clear();
    std::map<int, std::vector<ZrCaliPoint>> byLevel;
    for (IC_CalibrateData_Chrom* entry : compound->GetChroms()) {
        // An entry without the compound's peak is passed over, so a level where no entry has one
        // yields no point. The blank is taken off each injection before averaging.
        IC_CalibrateData_Chrom_Peak* p = FindCompoundPeak(compound, entry);
        if (p == nullptr)
            continue;
        byLevel[entry->CalibrateLevel].push_back(ZrCaliPoint{compound->EraseBlank(p->X), p->Y});
    }
    AveragePerLevel(byLevel, out);
}

bool ZrCalibrateAg_STD::DoCalc()
{
    std::vector<double> weights;
    const int method = m_compound->GetQuantitativeInfo().WeightMethod;
    if (!ApplyWeight(method, m_points, weights)) {
        Fail(m_error, m_compound->m_name + "加权计算需要大于0的响应值和浓度", true);
        return false;
    }
    return Fit(weights);
}

bool ZrCalibrateAg_STD::Fit(const std::vector<double>& weights)
{
    ZrCompoundInfo& c = *m_compound;
    const QuantitativeInfo& s = c.GetQuantitativeInfo();
    // Fitted as response = f(concentration).
    std::vector<ZrCaliPoint> p;
    std::vector<double> w = weights;
    // Only the axes swap; each weight keeps its index because it belongs to the point.
    for (const ZrCaliPoint& point : m_points)
        p.push_back(ZrCaliPoint{point.y, point.x});

    int degree;
    switch (s.CurveFitType) {
    case 0:
    case 3:
        degree = 1;
        break;
    case 1:
        degree = 2;
        break;
    case 2:
        degree = 3;
        break;
    default:
        Fail(m_error, c.m_name + "未知的曲线类型", false);
        return false;
    }
    if (s.Origin < 0 || s.Origin > 2) {
        Fail(m_error, c.m_name + "未知的原点处理方式", false);
        return false;
    }
    if (p.empty()) {
        // No identified standard: no curve, the calculation goes on.
        CALIBLOG(WARNING) << c.m_name << ": no calibration point, curve cleared";
        c.k = c.b = c.r = c.k2 = c.k3 = 0.0;
        return true;
    }
    // A single level always gives a line through zero.
    const bool singleLevel = degree == 1 && s.CarlibrateCount == 1;
    // Origin 0 leaves the intercept free, 1 adds the point (0, 0) to the fit, and 2 forces the
    // curve through zero.
    const bool throughZero = singleLevel || s.Origin == 2;
    if (s.Origin == 1 && !singleLevel) {
        // A reciprocal weight does not exist at 0, so the origin borrows the largest weight
        // present: with 0.1 and 0.02 it gets 0.1. Point and weight are both inserted in front to
        // keep the two lists parallel.
        const double originWeight = *std::max_element(w.begin(), w.end());
        p.insert(p.begin(), ZrCaliPoint{0.0, 0.0});
        w.insert(w.begin(), originWeight);
    }
    // The added origin counts as a point. A quadratic with a constant needs three, so two levels
    // are enough with Origin 1 but not with Origin 0.
    const size_t unknowns = static_cast<size_t>(degree + (throughZero ? 0 : 1));
    if (p.size() < unknowns) {
        Fail(m_error, c.m_name + "校准点数不足，不能进行" + s.GetFitStr() + "拟合", true);
        return false;
    }
    std::vector<double> coef;
    if (!FitWeightedPolynomial(p, w, degree, throughZero, coef)) {
        // An internal standard is often at one amount in every level: it
        // has no curve of its own, and its targets still can be fitted.
        if (c.TargetType == TARGET_ISTD) {
            CALIBLOG(WARNING) << c.m_name << ": internal standard has no curve of its own";
            c.k = c.b = c.r = c.k2 = c.k3 = 0.0;
            return true;
        }
        Fail(m_error, c.m_name + "曲线拟合失败", true);
        return false;
    }
    c.b = coef[0];
    c.k = coef[1];
    if (degree >= 2)
        c.k2 = coef[2];
    if (degree >= 3)
        c.k3 = coef[3];
    // One point lies exactly on its own line through zero, so r is set to 1 without a calculation.
    c.r = singleLevel && p.size() == 1 ? 1.0 : ZrMathUtil::CaliR(p, [&coef](double x) {
        double y = 0.0;
        // Evaluates from the highest power down: coefficients 1, 2, 3 at x = 2 go 3, 8, 17. The
        // test comes before the decrement, so the unsigned index ends at 0 without wrapping.
        for (size_t i = coef.size(); i-- > 0;)
            y = y * x + coef[i];
        return y;
    });
    return true;
}

bool ZrCalibrateAg_ESTD::Calc(ZrCompoundInfo* compound)
{
    m_compound = compound;
    m_error.clear();
    if (!CanCalc())
        return false;
    BuildPoints(compound, m_points);
    return DoCalc();
}

void ZrCalibrateAg_ISTD::SetCompounds(ZrCompoundInfo* target, ZrCompoundInfo* istd)
{
    m_compound = target;
    m_istd = istd;
}

bool ZrCalibrateAg_ISTD::CanCalc()
{
    if (m_istd == nullptr) {
        Fail(m_error, "未指定内标物", true);
        return false;
    }
    // Entries are paired by chromatogram GUID. A single target entry without a partner in the
    // internal standard ends the whole calculation.
    for (IC_CalibrateData_Chrom* entry : m_compound->GetChroms())
        if (m_istd->GetChrom(entry->m_guid) == nullptr) {
            Fail(m_error,
                 m_compound->m_name + "所选谱图" + entry->m_name + "未找到标准内标物，不参与校准计算。",
                 true);
            return false;
        }
    return true;
}

bool ZrCalibrateAg_ISTD::CalcISTD(ZrCompoundInfo* target, ZrCompoundInfo* istd)
{
    SetCompounds(target, istd);
    m_error.clear();
    if (!CanCalc())
        return false;
    GetPoints(m_points);
    return DoCalc();
}

void ZrCalibrateAg_ISTD::GetPoints(std::vector<ZrCaliPoint>& out)
{
    if (m_istd == nullptr)
        return;
    std::map<int, std::vector<ZrCaliPoint>> target, istd;
    for (IC_CalibrateData_Chrom* entry : m_compound->GetChroms()) {
        IC_CalibrateData_Chrom* istdEntry = m_istd->GetChrom(entry->m_guid);
        if (istdEntry == nullptr)
            continue;
        IC_CalibrateData_Chrom_Peak* tp = FindCompoundPeak(m_compound, entry);
        IC_CalibrateData_Chrom_Peak* ip = FindCompoundPeak(m_istd, istdEntry);
        // Both peaks must be present before either is added. This gives the two maps the same
        // levels, which the pairing by index below relies on.
        if (tp == nullptr || ip == nullptr)
            continue;
        target[entry->CalibrateLevel].push_back(ZrCaliPoint{m_compound->EraseBlank(tp->X), tp->Y});
        istd[entry->CalibrateLevel].push_back(ZrCaliPoint{m_istd->EraseBlank(ip->X), ip->Y});
    }
    std::vector<ZrCaliPoint> t, i;
    AveragePerLevel(target, t);
    AveragePerLevel(istd, i);
    // Each point is a ratio of level averages, not an average of ratios. A target at (200, 10)
    // against a standard at (100, 5) gives (2, 2), so the curve relates response ratio to
    // concentration ratio.
    for (size_t n = 0; n < t.size(); ++n)
        out.push_back(ZrCaliPoint{t[n].x / i[n].x, t[n].y / i[n].y});
}
