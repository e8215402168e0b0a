/*
 * Computes a peak's height, area, widths, asymmetry, tailing and plate count from the
 * chromatogram's points and the peak's feature points, and keeps its riding and baseline flags.
 * Cal settles the end points and the display ratio; CalScaled then works out the base quantities,
 * next the half-height crossings, and last asymmetry and tailing. That order matters, because
 * every fraction line starts from the height foot and retention time of the base step. Riders are
 * computed inside the base step so that their area can be taken off the parent's. The stored
 * feature points stay unscaled, so the calculation divides their values where it reads them.
 */
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

#include <cmath>

#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// Lets a division by zero on the way to a height or plate count end as a plain 0 instead of NaN or
// infinity.
double ZeroIfNotFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double Distance(double t1, double v1, double t2, double v2)
{
    return std::sqrt((t1 - t2) * (t1 - t2) + (v1 - v2) * (v1 - v2));
}

bool IsPointIndex(const std::vector<ZrPoint>& points, int index)
{
    return index >= 0 && static_cast<size_t>(index) < points.size();
}

std::vector<ZrPoint> Scaled(const std::vector<ZrPoint>& points, int ratio)
{
    std::vector<ZrPoint> copy(points);
    for (ZrPoint& p : copy)
        p.y /= ratio;
    return copy;
}

} // namespace

void ZrPeak::CopyFrom(ZrPeak* source)
{
    // The self test also protects the loop below, which would otherwise append to the list it is
    // iterating.
    if (source == nullptr || source == this)
        return;
    CopyFrom_Noriding(source);
    for (ZrPeak* rider : source->m_ridings) {
        // The copy is recursive, so riders of riders are duplicated too. The new peaks are not
        // deleted by the destructor; whoever discards this peak must release them.
        auto* copy = new ZrPeak(rider->m_chromGuid);
        copy->CopyFrom(rider);
        m_ridings.push_back(copy);
    }
}

// Leaves this peak's chromatogram id, riders, internal-standard amount, forced name, area percent
// and target type alone. The height foot and half-height point are not copied either, so fraction
// lines on the copy need a new base calculation first.
void ZrPeak::CopyFrom_Noriding(ZrPeak* source)
{
    if (source == nullptr || source == this)
        return;
    IC_Object::CopyFrom(source);
    m_fpoints2 = source->m_fpoints2;
    m_fpoints = source->m_fpoints;
    Height = source->Height;
    Width = source->Width;
    WidthHalfHeight = source->WidthHalfHeight;
    Area = source->Area;
    RetainTime = source->RetainTime;
    TheoreticalPlateNumber = source->TheoreticalPlateNumber;
    TheoreticalPlateHeight = source->TheoreticalPlateHeight;
    EffectivePlateNumber = source->EffectivePlateNumber;
    m_resolution = source->m_resolution;
    As = source->As;
    Tf = source->Tf;
    HorzType = source->HorzType;
    RidingType = source->RidingType;
    m_negative = source->m_negative;
    Invalid = source->Invalid;
    bDel = source->bDel;
    bNew = source->bNew;
}

// The first point of the type wins. On false, out keeps what the caller put in it.
bool ZrPeak::GetFPoint(ZrFPoint::Type type, ZrFPoint& out)
{
    for (const ZrFPoint& p : m_fpoints) {
        if (p.type == type) {
            out = p;
            return true;
        }
    }
    return false;
}

void ZrPeak::SetValue_NoRiding(ZrPeak* source)
{
    CopyFrom_Noriding(source);
    for (const ZrFPoint& p : m_fpoints)
        UpdateFpoint_Sql(p);
}

bool ZrPeak::GetEndPoint(ZrFPoint& out)
{
    // A real end takes precedence; a valley closes the peak only when there is no End point.
    return GetFPoint(ZrFPoint::End, out) || GetFPoint(ZrFPoint::Valley, out);
}

// Replaces the whole point, type included, but adds nothing when the peak has no point of that
// type.
void ZrPeak::UpdateFPoint(ZrFPoint::Type type, const ZrFPoint& point)
{
    for (ZrFPoint& p : m_fpoints) {
        if (p.type == type) {
            p = point;
            UpdateFpoint_Sql(p);
            return;
        }
    }
}

// The closing point takes over the type of the new one, so a Valley can become an End and change
// the answers of IsOverLap and IsSingle.
void ZrPeak::UpdateEndPoint(const ZrFPoint& point)
{
    for (ZrFPoint& p : m_fpoints) {
        if (p.IsEndType()) {
            p = point;
            UpdateFpoint_Sql(p);
            return;
        }
    }
}

// Moves the closing point but keeps its type, unlike UpdateEndPoint.
void ZrPeak::UpdateEndValue(const ZrFPoint& point)
{
    for (ZrFPoint& p : m_fpoints) {
        if (p.IsEndType()) {
            p.index = point.index;
            p.x = point.x;
            p.y = point.y;
            return;
        }
    }
}

bool ZrPeak::IsOverLap() const
{
    for (const ZrFPoint& p : m_fpoints)
        if (p.type == ZrFPoint::Valley)
            return true;
    return false;
}

bool ZrPeak::IsSingle() const
{
    for (const ZrFPoint& p : m_fpoints)
        if (p.type == ZrFPoint::End)
            return true;
    return false;
}

bool ZrPeak::IsPointIn(const ZrFPoint& point)
{
    ZrFPoint s, e;
    if (!GetFPoint(ZrFPoint::Start, s) || !GetEndPoint(e))
        return false;
    return s.index <= point.index && point.index <= e.index;
}

// Compares apex positions, not times, so both peaks must come from the same set of points.
bool ZrPeak::IsMatch(ZrPeak* other)
{
    ZrFPoint a, b;
    if (other == nullptr || !GetFPoint(ZrFPoint::Apex, a) || !other->GetFPoint(ZrFPoint::Apex, b))
        return false;
    return a.index == b.index;
}

// Compares the apex with the start point alone, so it works before any calculation. The m_negative
// flag is measured against the baseline instead and can differ on a sloping one.
bool ZrPeak::IsNegativePeak()
{
    ZrFPoint s, a;
    if (!GetFPoint(ZrFPoint::Start, s) || !GetFPoint(ZrFPoint::Apex, a))
        return false;
    return s.y > a.y;
}

// Flags add up: forward (2) and then backward (4) gives 6, a parent with riders on both sides.
// Type 0 clears them all, and neither it nor the child flag is stored from here.
void ZrPeak::SetRiding(int type)
{
    if (type == 0) {
        RidingType = 0;
        return;
    }
    RidingType |= type;
    if (type == RIDING_FORWARD || type == RIDING_BACKWARD)
        UpdateRidingType_Sql();
}

void ZrPeak::UnSetRiding(int type)
{
    RidingType &= ~type;
    UpdateRidingType_Sql();
}

// The side is decided by apex time relative to this peak. The list is empty when the matching
// riding flag is not set, and a rider with the same apex time belongs to neither side.
std::vector<ZrPeak*> ZrPeak::GetRidings(int type)
{
    std::vector<ZrPeak*> out;
    const double apex = get_retentiontime();
    if (type == RIDING_FORWARD && IsRidingForward()) {
        for (ZrPeak* r : m_ridings)
            if (r->get_retentiontime() < apex)
                out.push_back(r);
    } else if (type == RIDING_BACKWARD && IsRidingBackward()) {
        for (ZrPeak* r : m_ridings)
            if (r->get_retentiontime() > apex)
                out.push_back(r);
    }
    return out;
}

// A riding child never counts as horizontal, even if HorzType is set.
bool ZrPeak::IsHorz() const
{
    return !IsRidingChild() && HorzType != 0;
}

bool ZrPeak::SetForward()
{
    ZrFPoint s, a, e;
    if (!GetFPoint(ZrFPoint::Start, s) || !GetFPoint(ZrFPoint::Apex, a) || !GetEndPoint(e))
        return false;
    // With the apex level with the start, the end decides: start 3, apex 3, end 3 is accepted
    // here, while end 2 is accepted by SetBackward. A refusal leaves HorzType as it was.
    if (a.y > s.y || (a.y == s.y && e.y >= s.y)) {
        HorzType = 1;
        return true;
    }
    return false;
}

bool ZrPeak::SetBackward()
{
    ZrFPoint s, a, e;
    if (!GetFPoint(ZrFPoint::Start, s) || !GetFPoint(ZrFPoint::Apex, a) || !GetEndPoint(e))
        return false;
    if (a.y > s.y || (a.y == s.y && s.y > e.y)) {
        HorzType = 2;
        return true;
    }
    return false;
}

bool ZrPeak::UpdateIstdVol(double volume)
{
    // Written as a negated test because comparisons with NaN are false; "volume < 0.0" would let
    // NaN through.
    if (!(volume >= 0.0))
        return false;
    ISTDVol = volume;
    UpdateIstdVol_Sql();
    return true;
}

void ZrPeak::UpdateForceName(const std::string& name)
{
    ForceName = name;
    UpdateForceName_Sql();
}

double ZrPeak::get_reponsevalue(ResponseBase base) const
{
    return base == RESPONSE_AREA ? Area : Height;
}

void ZrPeak::UpdateRidingType_Sql()
{
    if (!m_chromGuid.empty())
        ZrDBTool::ChromStore().UpdateRidingType(get_retentiontime(), m_chromGuid, RidingType);
}

void ZrPeak::UpdateIstdVol_Sql()
{
    if (!m_chromGuid.empty())
        ZrDBTool::ChromStore().UpdateIstdVol(get_retentiontime(), ISTDVol, m_chromGuid);
}

void ZrPeak::UpdateForceName_Sql()
{
    if (!m_chromGuid.empty())
        ZrDBTool::ChromStore().UpdateForceName(get_retentiontime(), m_chromGuid, ForceName);
}

// Reads the apex point rather than RetainTime, so the store key is available before Cal has run.
double ZrPeak::get_retentiontime()
{
    ZrFPoint p;
    return GetFPoint(ZrFPoint::Apex, p) ? p.x : 0.0;
}

double ZrPeak::get_starttime()
{
    ZrFPoint p;
    return GetFPoint(ZrFPoint::Start, p) ? p.x : 0.0;
}

double ZrPeak::get_startvalue()
{
    ZrFPoint p;
    return GetFPoint(ZrFPoint::Start, p) ? p.y : 0.0;
}

double ZrPeak::get_endtime()
{
    ZrFPoint p;
    return GetEndPoint(p) ? p.x : 0.0;
}

double ZrPeak::get_endvalue()
{
    ZrFPoint p;
    return GetEndPoint(p) ? p.y : 0.0;
}

// Divided by the display ratio, whereas get_startvalue and get_endvalue return the stored value;
// do not mix them when the ratio is not 1.
double ZrPeak::get_topvalue()
{
    ZrFPoint p;
    if (!GetFPoint(ZrFPoint::Apex, p))
        return 0.0;
    const int ratio = GetYRadio();
    return ratio != 1 ? p.y / ratio : p.y;
}

int ZrPeak::GetYRadio()
{
    if (m_chromGuid.empty())
        return 1;
    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(m_chromGuid, true);
    if (chrom == nullptr)
        return 1;
    const int ratio = chrom->GetYShowRadio();
    // Callers divide by the result, so a ratio of 0 is turned into 1.
    return ratio == 0 ? 1 : ratio;
}

// Divides anew on each call: a Height of 100 at ratio 10 becomes 10, then 1. Cal with a ratio
// above 1 already leaves divided values.
void ZrPeak::DealYRadio()
{
    const int ratio = GetYRadio();
    if (ratio != 1) {
        Height /= ratio;
        Area /= ratio;
    }
}

void ZrPeak::DealFPointYRadio(ZrFPoint& point)
{
    const int ratio = GetYRadio();
    if (ratio != 1)
        point.y /= ratio;
}

void ZrPeak::Cal(const std::vector<ZrPoint>& points)
{
    ZrFPoint s, e;
    GetFPoint(ZrFPoint::Start, s);
    if (!GetEndPoint(e)) {
        Invalid = true;
        return;
    }
    Cal(points, s, e);
}

// The ends are taken by value so they can be scaled without changing the caller's. They may differ
// from the peak's own feature points, which gives a baseline apart from the signal.
void ZrPeak::Cal(const std::vector<ZrPoint>& points, ZrFPoint start, ZrFPoint end)
{
    const int ratio = GetYRadio();
    if (ratio > 1) {
        // One scaled copy serves this peak and all its riders.
        const std::vector<ZrPoint> scaled = Scaled(points, ratio);
        start.y /= ratio;
        end.y /= ratio;
        CalScaled(scaled, start, end, ratio);
    } else {
        CalScaled(points, start, end, ratio);
    }
}

// The points arrive already scaled, so only the rider's own ends are divided here; going through
// Cal would scale the points a second time.
void ZrPeak::CalScaledOwnEnds(const std::vector<ZrPoint>& points, int ratio)
{
    ZrFPoint s, e;
    GetFPoint(ZrFPoint::Start, s);
    if (!GetEndPoint(e)) {
        Invalid = true;
        return;
    }
    if (ratio > 1) {
        s.y /= ratio;
        e.y /= ratio;
    }
    CalScaled(points, s, e, ratio);
}

void ZrPeak::CalScaled(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                       const ZrFPoint& end, int ratio)
{
    // Must come first: it sets the height foot and RetainTime from which the fraction lines are
    // drawn.
    CalBaseScaled(points, start, end, ratio);
    const double k = (start.y - end.y) / (start.x - end.x);
    double lt = 0.0, lv = 0.0, rt = 0.0, rv = 0.0;
    HalfHeightLeft(points, start, end, k, 0.5, ratio, lt, lv);
    HalfHeightRight(points, start, end, k, 0.5, ratio, rt, rv);
    // Zeros are how the crossing searches report that nothing was found. Without both crossings
    // there is no half width, and asymmetry, tailing and plate count are not computed.
    if (lt == 0.0 || lv == 0.0 || rv == 0.0 || rt == 0.0) {
        WidthHalfHeight = 0.0;
        return;
    }
    WidthHalfHeight = Distance(lt, lv, rt, rv);
    CalAsTf(points, start, end, k, ratio, false);
    CalAsTf(points, start, end, k, ratio, true);
    // Retention time 5 with half width 0.1 gives 5.54 * 50 * 50 = 13850 plates.
    TheoreticalPlateNumber = ZeroIfNotFinite(5.54 * std::pow(RetainTime / WidthHalfHeight, 2));
}

// Expects points, start and end already divided by the display ratio; of this peak's own values
// only the apex is divided on the way.
void ZrPeak::Cal_Base(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                      const ZrFPoint& end)
{
    CalBaseScaled(points, start, end, GetYRadio());
}

void ZrPeak::CalBaseScaled(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                           const ZrFPoint& end, int ratio)
{
    double riderArea = 0.0;
    for (ZrPeak* rider : m_ridings) {
        rider->CalScaledOwnEnds(points, ratio);
        riderArea += rider->Area;
    }

    // Start and end at the same time make the slope infinite or NaN; the height then ends as 0
    // through ZeroIfNotFinite.
    const double k = (start.y - end.y) / (start.x - end.x);
    const double b = start.y - start.x * k;

    double area = 0.0;
    if (IsPointIndex(points, start.index) && IsPointIndex(points, end.index)) {
        double prevTime = start.x;
        double prevH = points[start.index].y - start.y;
        for (int i = start.index + 1; i <= end.index; ++i) {
            const double t = points[i].x;
            const double h = points[i].y - (b + k * t);
            // Trapezoid between signal and baseline. Taking the absolute value makes peaks below
            // the baseline count as well: heights 2 and 4, or -2 and -4, over a step of 0.1 both
            // add 0.3.
            area += std::fabs((t - prevTime) * (h + prevH) / 2.0);
            prevTime = t;
            prevH = h;
        }
    }
    Area = area - riderArea;

    ZrFPoint apex;
    GetFPoint(ZrFPoint::Apex, apex);
    if (ratio != 1 && ratio != 0)
        apex.y /= ratio;

    // A flat baseline needs its own branch, since the perpendicular slope -1/k does not exist for
    // k = 0.
    if (k != 0.0) {
        Cal_Height(apex, k, b);
    } else {
        m_heightFoot = ZrPoint{0, apex.x, b};
        Height = apex.y - b;
        m_negative = b > apex.y;
        m_halfHeightPoint = ZrPoint{0, apex.x, (apex.y + b) / 2.0};
    }
    // Height is kept without a sign; the direction is left to m_negative.
    Height = ZeroIfNotFinite(std::fabs(Height));
    RetainTime = apex.x;
    Width = Distance(end.x, end.y, start.x, start.y);
}

// Drops a perpendicular from the apex to the baseline, so the foot is usually not at the apex
// time. With k = 1, b = 0 and apex (1, 3) the perpendicular is y = 4 - x, the foot (2, 2) and the
// height about 1.41. Requires k other than 0.
void ZrPeak::Cal_Height(const ZrFPoint& apex, double k, double b)
{
    const double d = -1.0 / k;
    const double e = apex.y - apex.x * d;
    const double fx = (e - b) / (k - d);
    const double fy = fx * d + e;
    Height = Distance(apex.x, apex.y, fx, fy);
    m_negative = fy > apex.y;
    m_heightFoot = ZrPoint{0, fx, fy};
    m_halfHeightPoint = ZrPoint{0, (fx + apex.x) / 2.0, (fy + apex.y) / 2.0};
}

// Measures straight down at the apex time instead: for the same k = 1, b = 0 and apex (1, 3), the
// foot is (1, 1) and the height 2. Works for k = 0 too, and Height stays signed, negative for a
// peak below the baseline.
void ZrPeak::Cal_Height2(const ZrFPoint& apex, double k, double b)
{
    const double fy = apex.x * k + b;
    m_heightFoot = ZrPoint{0, apex.x, fy};
    Height = apex.y - fy;
    m_negative = apex.y < fy;
    m_halfHeightPoint = ZrPoint{0, apex.x, (apex.y + fy) / 2.0};
}

// Walks from the height foot (f = 0) to the apex (f = 1) and lays a line parallel to the baseline
// through that point. Foot (5, 10), apex value 110 at the same time and f = 0.1 give the point (5,
// 20); with k = 2 the intercept is 10.
void ZrPeak::FractionLine(double k, double f, int ratio, double& pTime, double& pValue,
                          double& l)
{
    ZrFPoint apex;
    double top = 0.0;
    if (GetFPoint(ZrFPoint::Apex, apex))
        top = (ratio != 1 && ratio != 0) ? apex.y / ratio : apex.y;
    pTime = m_heightFoot.x + (RetainTime - m_heightFoot.x) * f;
    pValue = m_heightFoot.y + (top - m_heightFoot.y) * f;
    l = pValue - pTime * k;
}

bool ZrPeak::HalfHeightRidingPoint(const std::vector<ZrPeak*>& riders, double l, double k,
                                   const std::vector<ZrPoint>& points, double& time,
                                   double& value)
{
    for (ZrPeak* rider : riders) {
        ZrFPoint rs, re;
        if (!rider->GetFPoint(ZrFPoint::Start, rs) || !rider->GetEndPoint(re))
            continue;
        rider->DealFPointYRadio(rs);
        rider->DealFPointYRadio(re);
        if (!IsPointIndex(points, rs.index) || !IsPointIndex(points, re.index))
            continue;
        const double fs = k * rs.x + l;
        const double fe = k * re.x + l;
        const double vs = points[rs.index].y;
        const double ve = points[re.index].y;
        if (vs == fs || ve == fe)
            return true;
        // The rider's ends lie on opposite sides of the fraction line, so the line passes under
        // the rider. The crossing is taken on the straight line between the rider's ends, not on
        // its signal: ends (1, 4) and (2, 8) with k = 0 and l = 5 give u = 4 and time 1.25.
        if ((fs > vs && ve > fe) || (vs > fs && fe > ve)) {
            const double u = (rs.y - re.y) / (rs.x - re.x);
            time = (rs.y - u * rs.x - l) / (k - u);
            value = k * time + l;
            return true;
        }
    }
    return false;
}

bool ZrPeak::Cal_HalfHeightRidingLeftPoint(double l, double k, const std::vector<ZrPoint>& points,
                                           double& time, double& value)
{
    return HalfHeightRidingPoint(GetRidings(RIDING_FORWARD), l, k, points, time, value);
}

bool ZrPeak::Cal_HalfHeightRidingRightPoint(double l, double k, const std::vector<ZrPoint>& points,
                                            double& time, double& value)
{
    return HalfHeightRidingPoint(GetRidings(RIDING_BACKWARD), l, k, points, time, value);
}

// Tries a forward rider's baseline, then the vertical step at the peak's own start, then the
// signal itself. Time and value both stay 0 when none of them meets the fraction line.
void ZrPeak::HalfHeightLeft(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                            const ZrFPoint& end, double k, double f, int ratio, double& time,
                            double& value)
{
    time = 0.0;
    value = 0.0;
    double pt, pv, l;
    FractionLine(k, f, ratio, pt, pv, l);
    if (IsRidingForward() && Cal_HalfHeightRidingLeftPoint(l, k, points, time, value))
        return;
    ZrFPoint own;
    if (GetFPoint(ZrFPoint::Start, own)) {
        if (ratio != 1 && ratio != 0)
            own.y /= ratio;
        // If the baseline starts at another height than the peak's own start, a vertical edge
        // joins the two. With a baseline start of 2, an own start of 8 and the line at 5, the
        // crossing is at the start time with value 5.
        if (!ZrTool::IsDoubleEqual(own.y, start.y, 8)) {
            const double m = k * own.x + l;
            if ((m >= start.y && m <= own.y) || (m <= start.y && m >= own.y)) {
                time = own.x;
                value = m;
                return;
            }
        }
    }
    // Scans forward from the start, so the crossing nearest the start wins.
    for (int i = start.index; i + 1 <= end.index - 1; ++i) {
        if (!IsPointIndex(points, i) || !IsPointIndex(points, i + 1))
            break;
        const double w = (points[i + 1].y - points[i].y) / (points[i + 1].x - points[i].x);
        const double c = points[i].y - w * points[i].x;
        // Intersects the segment's line with the fraction line: segment (1, 4) to (2, 8) with k =
        // 0 and l = 6 gives w = 4, c = 0 and t = 1.5. A segment parallel to the line yields
        // infinity or NaN, which the range test below rejects.
        const double t = (c - l) / (k - w);
        if (points[i].x <= t && t <= points[i + 1].x) {
            time = t;
            value = c + t * w;
            return;
        }
    }
}

// Mirror of HalfHeightLeft with backward riders and the closing point.
void ZrPeak::HalfHeightRight(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                             const ZrFPoint& end, double k, double f, int ratio, double& time,
                             double& value)
{
    time = 0.0;
    value = 0.0;
    double pt, pv, l;
    FractionLine(k, f, ratio, pt, pv, l);
    if (IsRidingBackward() && Cal_HalfHeightRidingRightPoint(l, k, points, time, value))
        return;
    ZrFPoint own;
    if (GetEndPoint(own)) {
        if (ratio != 1 && ratio != 0)
            own.y /= ratio;
        if (!ZrTool::IsDoubleEqual(own.y, end.y, 8)) {
            const double m = k * own.x + l;
            if ((m >= end.y && m <= own.y) || (m <= end.y && m >= own.y)) {
                time = own.x;
                value = m;
                return;
            }
        }
    }
    ZrFPoint apex;
    GetFPoint(ZrFPoint::Apex, apex);
    // Runs back from the end and stops short of the apex, so the crossing nearest the end wins and
    // the rising flank is never searched.
    for (int i = end.index - 1; i >= apex.index + 1; --i) {
        // Skips rather than stops, because the index falls: an end beyond the points can still
        // lead to valid positions, which is not so in the rising scan of HalfHeightLeft.
        if (!IsPointIndex(points, i) || !IsPointIndex(points, i + 1))
            continue;
        const double w = (points[i + 1].y - points[i].y) / (points[i + 1].x - points[i].x);
        const double c = points[i].y - w * points[i].x;
        const double t = (c - l) / (k - w);
        if (points[i].x <= t && t <= points[i + 1].x) {
            time = t;
            value = c + t * w;
            return;
        }
    }
}

// Relies on the height foot and RetainTime of an earlier base calculation, and on points and ends
// already divided by the display ratio.
void ZrPeak::Cal_HalfHeightLeftPoint(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                                     const ZrFPoint& end, double k, double& time, double& value,
                                     double fraction)
{
    HalfHeightLeft(points, start, end, k, fraction, GetYRadio(), time, value);
}

void ZrPeak::Cal_HalfHeightRightPoint(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                                      const ZrFPoint& end, double k, double& time, double& value,
                                      double fraction)
{
    HalfHeightRight(points, start, end, k, fraction, GetYRadio(), time, value);
}

// Asymmetry is taken at 10% of the height, tailing at 5%, both from the distances between the
// height line and the two crossings. Left 0.04 and right 0.06 would give As = 1.5, or Tf = 0.10 /
// 0.08 = 1.25. If a crossing is missing, the earlier value stays.
void ZrPeak::CalAsTf(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                     const ZrFPoint& end, double k, int ratio, bool tailing)
{
    const double f = tailing ? 0.05 : 0.1;
    double lt, lv, rt, rv;
    HalfHeightLeft(points, start, end, k, f, ratio, lt, lv);
    HalfHeightRight(points, start, end, k, f, ratio, rt, rv);
    if (lt == 0.0 || lv == 0.0 || rt == 0.0 || rv == 0.0)
        return;
    double pt, pv, l;
    FractionLine(k, f, ratio, pt, pv, l);
    const double left = Distance(lt, lv, pt, pv);
    const double right = Distance(rt, rv, pt, pv);
    if (tailing)
        Tf = (left + right) / (2.0 * left);
    else
        As = right / left;
}

void ZrPeak::Cal_AS(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                    const ZrFPoint& end, double k, double b)
{
    CalAsTf(points, start, end, k, GetYRadio(), false);
}

void ZrPeak::Cal_TS(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                    const ZrFPoint& end, double k, double b)
{
    CalAsTf(points, start, end, k, GetYRadio(), true);
}

// For an Area that still includes the riders; the base calculation already takes them off, and
// each call here subtracts them again.
void ZrPeak::CalcAreaWithoutRiding()
{
    for (ZrPeak* rider : m_ridings)
        Area -= rider->Area;
}
