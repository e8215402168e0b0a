/*
 * Computes the derivative curves of a chromatogram and turns detected feature points into peaks.
 * Prepare has the algorithm smooth the points and append to m_d1 and m_d2; Identify runs the
 * detection and then BuildPeaks, which groups m_fpoints into m_peaks. The algorithm works on the
 * PeakIdentify through its m_context pointer, so both must be linked before either call. Identify
 * computes no derivatives: it takes the curves as the context holds them.
 */
#include "ZrCDS/ZrChromatogram/PeakIdentify.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/DTState.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"


namespace {

constexpr int kOrder = 5; // coefficients of the quartic

// Solves A*c = y by SVD for one window; false when the solver fails.
bool SolveWindow(const cv::Mat& A, const cv::Mat& y, cv::Mat& c)
{
    // An OpenCV exception ends as false, like a failure cv::solve returns, so callers need one
    // check.
    try {
        return cv::solve(A, y, c, cv::DECOMP_SVD);
    } catch (const cv::Exception& e) {
        CHROMLOG(ERROR) << "derivative fit failed: " << e.what();
        return false;
    }
}

// The window matrix of the Part: powers of the index offsets, truncated.
void FillMatrix(cv::Mat& A, const std::vector<ZrPoint>& pts, int first, int w)
{
    for (int r = 0; r < w; ++r) {
        // Offsets count from the window's first point, which keeps the powers small: indices 10,
        // 11, 13 give 0, 1, 3.
        const double dx = pts[first + r].index - pts[first].index;
        for (int j = 0; j < kOrder; ++j)
            A.at<double>(r, j) = static_cast<double>(static_cast<long long>(std::pow(dx, j)));
    }
}

// Slope of the fitted quartic at x, counted in index steps from the window's first point, so the
// result is per index step and not per minute.
double D1(const double* c, double x)
{
    double sum = 0.0;
    for (int i = 1; i < kOrder; ++i)
        sum += i * c[i] * std::pow(x, i - 1);
    return sum;
}

double D2(const double* c, double x)
{
    double sum = 0.0;
    for (int i = 2; i < kOrder; ++i)
        sum += i * (i - 1) * c[i] * std::pow(x, i - 2);
    return sum;
}

} // namespace

PeakIdentify::PeakIdentify(IntegralInfo* method, int pointsPerMinute)
    : m_method(method), m_pointsPerMinute(pointsPerMinute)
{
}

PeakIdentify::~PeakIdentify()
{
    for (ZrPeak* p : m_peaks)
        delete p;
    for (ZrPeak* p : m_peaks2)
        delete p;
}

bool PeakIdentify::Prepare()
{
    return m_algorithm != nullptr && m_algorithm->CalcDerivative();
}

bool PeakIdentify::Identify()
{
    if (m_algorithm == nullptr)
        return false;
    // Filled before the algorithm runs, so that IsNegativeAllowed reads a table instead of asking
    // the method again for each point.
    m_negativeAllowed.assign(m_points.size(), 0);
    if (m_method != nullptr)
        for (size_t i = 0; i < m_points.size(); ++i)
            m_negativeAllowed[i] = m_method->IsCanNegative(m_points[i].x) ? 1 : 0;
    m_algorithm->Identify();
    BuildPeaks();
    return true;
}

// Gives the half-open range of points with a <= x <= b; m_points must ascend in x. A limit of 0 or
// less is open. With x of 0, 0.1, 0.2, 0.3 and limits 0.1 and 0.2, first is 1 and last is 3. The
// end used is also kept in m_spanEnd, except when there are no points.
void PeakIdentify::GetSpanRange(double a, double b, size_t& first, size_t& last)
{
    first = last = 0;
    if (m_points.empty())
        return;
    const double end = m_points.back().x;
    if (a <= 0 && b <= 0) {
        m_spanEnd = end;
        last = m_points.size();
        return;
    }
    if (a > 0 && b <= 0)
        b = end;
    m_spanEnd = b;
    auto lower = std::lower_bound(m_points.begin(), m_points.end(), a,
                                  [](const ZrPoint& p, double t) { return p.x < t; });
    auto upper = std::upper_bound(lower, m_points.end(), b,
                                  [](double t, const ZrPoint& p) { return t < p.x; });
    first = static_cast<size_t>(lower - m_points.begin());
    last = static_cast<size_t>(upper - m_points.begin());
}

void PeakIdentify::GetSpanPoints(double a, double b, std::vector<ZrPoint>& out)
{
    size_t first = 0, last = 0;
    GetSpanRange(a, b, first, last);
    out.assign(m_points.begin() + first, m_points.begin() + last);
}

bool PeakIdentify::IsNegativeAllowed(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_points.size())
        return false;
    if (index < static_cast<int>(m_negativeAllowed.size()))
        return m_negativeAllowed[index] != 0;
    return m_method != nullptr && m_method->IsCanNegative(m_points[index].x);
}

// Cal_Base must run before Area and Height are compared. A limit of zero is off, and magnitudes
// are compared, so an area of -50 passes a minimum of 20.
bool PeakIdentify::Accept(ZrPeak* peak)
{
    ZrFPoint s, e;
    peak->GetFPoint(ZrFPoint::Start, s);
    peak->GetEndPoint(e);
    peak->Cal_Base(m_points, s, e);
    if (m_method == nullptr)
        return true;
    if (!ZrTool::IsDoubleEqual(m_method->MinArea, 0.0, 8)
        && std::fabs(m_method->MinArea) > std::fabs(peak->Area))
        return false;
    if (!ZrTool::IsDoubleEqual(m_method->MinHeight, 0.0, 8)
        && std::fabs(m_method->MinHeight) > std::fabs(peak->Height))
        return false;
    return true;
}

// Collects points from a Start to the next end type into one peak; points between an end and the
// next Start are skipped. Accepted peaks pass to m_peaks, and others are deleted here.
void PeakIdentify::BuildPeaks()
{
    const size_t n = m_fpoints.size();
    if (n == 0 || m_fpoints[0].type != ZrFPoint::Start)
        return;
    auto endLastAsEnd = [this]() {
        ZrFPoint e;
        if (!m_peaks.empty() && m_peaks.back()->GetEndPoint(e)) {
            e.type = ZrFPoint::End;
            m_peaks.back()->UpdateEndPoint(e);
        }
    };
    ZrPeak* current = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const ZrFPoint& fp = m_fpoints[i];
        if (fp.type == ZrFPoint::Start) {
            // A peak needs a Start and at least two points after it: with five points, a Start at
            // i = 3 ends the loop.
            if (n < i + 3)
                break;
            delete current;
            current = new ZrPeak();
        }
        if (current == nullptr)
            continue;
        current->AddFPoint(fp);
        if (!fp.IsEndType())
            continue;
        if (Accept(current)) {
            ZrFPoint lastEnd, start;
            current->GetFPoint(ZrFPoint::Start, start);
            // A valley is a border shared with the next peak. If that peak starts further on,
            // nothing is shared, so the valley becomes a plain End.
            if (!m_peaks.empty() && m_peaks.back()->GetEndPoint(lastEnd)
                && lastEnd.type == ZrFPoint::Valley && lastEnd.index < start.index) {
                lastEnd.type = ZrFPoint::End;
                m_peaks.back()->UpdateEndPoint(lastEnd);
            }
            m_peaks.push_back(current);
        } else {
            // The rejected peak is no neighbour any more, so the peak before it must not end in a
            // valley.
            endLastAsEnd();
            delete current;
        }
        current = nullptr;
    }
    delete current;
    endLastAsEnd();
}

bool IdentifyAg_dt::CalcDerivative()
{
    if (m_context == nullptr)
        return false;
    std::vector<ZrPoint> work(m_context->m_points);
    if (work.empty())
        return true;
    ZrMathUtil::GetMedianSmoothPointsRepair(m_context->m_points,
                                            static_cast<int>(m_context->m_points.size()), work, 5);
    // The filter hands over whole median samples; the work list keeps each
    // point's own index and time and takes only the smoothed value.
    for (size_t i = 0; i < work.size(); ++i) {
        work[i].index = m_context->m_points[i].index;
        work[i].x = m_context->m_points[i].x;
    }
    const int n = static_cast<int>(work.size());
    const int w = m_window;
    const int s = m_step;
    const int h = w / 2 - s / 2;
    // With window 5 and step 1, h is 2, so fewer than five points give no curves, yet count as
    // success.
    if (w != kOrder || s < 1 || 2 * h >= n)
        return true;

    // Values are appended, so the curves match the points one to one only if they were empty
    // before.
    std::vector<double>& d1 = m_context->m_d1;
    std::vector<double>& d2 = m_context->m_d2;
    d1.reserve(d1.size() + n);
    d2.reserve(d2.size() + n);

    // Over consecutive indices the matrix is always the Vandermonde matrix of
    // 0..4, so each derivative is a fixed combination of the window's values:
    // the weights come from the same SVD solve against the unit vectors.
    cv::Mat A(w, kOrder, CV_64F), y(w, 1, CV_64F), c;
    for (int r = 0; r < w; ++r)
        for (int j = 0; j < kOrder; ++j)
            A.at<double>(r, j) = static_cast<double>(static_cast<long long>(std::pow(r, j)));
    double w1[kOrder][kOrder] = {}; // [x][r]
    double w2[kOrder][kOrder] = {};
    // Five coefficients through five values fit exactly, so the smoothing comes from the median
    // filter alone. Solving for unit vector r gives the share of value r: for the centre, w1[2] is
    // (1, -8, 0, 8, -1) / 12, which yields 1 for the values 0, 1, 2, 3, 4.
    for (int r = 0; r < w; ++r) {
        y.setTo(0.0);
        y.at<double>(r, 0) = 1.0;
        if (!SolveWindow(A, y, c))
            return false;
        for (int x = 0; x < w; ++x) {
            w1[x][r] = D1(c.ptr<double>(), x);
            w2[x][r] = D2(c.ptr<double>(), x);
        }
    }

    auto consecutive = [&](int first) {
        // Matching ends are not enough: 0, 2, 1, 3, 4 also spans 4, so each step is checked too.
        return work[first + w - 1].index - work[first].index == w - 1
            && [&] {
                   for (int r = 1; r < w; ++r)
                       if (work[first + r].index - work[first + r - 1].index != 1)
                           return false;
                   return true;
               }();
    };
    cv::Mat Aw(w, kOrder, CV_64F);
    double coeff[kOrder];
    auto emit = [&](int first, int x, bool fast) {
        if (fast) {
            double a = 0.0, b = 0.0;
            for (int r = 0; r < w; ++r) {
                a += w1[x][r] * work[first + r].y;
                b += w2[x][r] * work[first + r].y;
            }
            d1.push_back(a);
            d2.push_back(b);
        } else {
            d1.push_back(D1(coeff, x));
            d2.push_back(D2(coeff, x));
        }
    };

    // At step 1 each window gives the value at its centre; the first also gives the two points
    // before it and the last the two after. Ten points have centres 2 to 7: 6 + 2 + 2 = 10 values.
    // On the slow path, coeff must be solved before emit reads it.
    for (int centre = h; centre + h < n; centre += s) {
        const int first = centre - h;
        const bool fast = consecutive(first);
        if (!fast) {
            FillMatrix(Aw, work, first, w);
            for (int r = 0; r < w; ++r)
                y.at<double>(r, 0) = work[first + r].y;
            if (!SolveWindow(Aw, y, c))
                return false;
            for (int i = 0; i < kOrder; ++i)
                coeff[i] = c.at<double>(i, 0);
        }
        if (centre == h)
            for (int x = 0; x < h; ++x)
                emit(first, x, fast);
        for (int x = h; x < h + s; ++x)
            emit(first, x, fast);
        if (centre + h + 1 == n)
            for (int x = h + 1; x < w; ++x)
                emit(first, x, fast);
    }
    return true;
}

bool IdentifyAg_dt::Identify()
{
    if (m_context == nullptr)
        return false;
    DTRun(*m_context);
    return true;
}
