/*
 * Finds peaks by stepping a state object over the points of each integration span and comparing
 * the derivative curves with a slope threshold. A peak passes from none to start, knee and top,
 * and then to an end or to a valley that serves as the next start. DTContext carries the shared
 * index, start point and sign, and a state may set the index back to scan a stretch again. Nothing
 * is written before the top is confirmed; then start, apex and end or valley are appended in that
 * order.
 */
#include "ZrCDS/ZrChromatogram/DTState.h"

#include <cmath>
#include <vector>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/PeakIdentify.h"
#include "ZrTool/ZrTool/ZrTool.h"

// RisingTrend gives both N, the points that confirm a start, and M, the points looked ahead for an
// end. The slope is divided down to a change per point: a Slope of 60 at 1200 points per minute
// gives 0.05. With no points per minute it is used undivided, and without a method all three are
// 0.
DTContext::DTContext(PeakIdentify* ctx) : context(ctx)
{
    IntegralInfo* method = ctx->m_method;
    N = M = method != nullptr ? method->RisingTrend : 0;
    const double slope = method != nullptr ? method->Slope : 0.0;
    m_threshold = ctx->m_pointsPerMinute != 0 ? slope / ctx->m_pointsPerMinute : slope;
}

DTContext::~DTContext()
{
    // RunSpan deletes only the states it replaces, so the last one is left to be freed here.
    delete state;
}

// Both curves must reach the index, since the tests read them together. Elsewhere D1 and D2 give
// 0, which is neither steep nor flat because the sign tests are strict.
bool DTContext::IsDerivativeIndex(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < context->m_d1.size()
        && static_cast<size_t>(i) < context->m_d2.size();
}

bool DTContext::IsPointIndex(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < context->m_points.size();
}

double DTContext::D1(int i) const
{
    return IsDerivativeIndex(i) ? context->m_d1[i] : 0.0;
}

double DTContext::D2(int i) const
{
    return IsDerivativeIndex(i) ? context->m_d2[i] : 0.0;
}

double DTContext::Value(int i) const
{
    return IsPointIndex(i) ? context->m_points[i].y : 0.0;
}

ZrFPoint DTContext::PointAt(int i, ZrFPoint::Type type) const
{
    if (!IsPointIndex(i))
        return ZrFPoint(i, 0.0, 0.0, type);
    const ZrPoint& p = context->m_points[i];
    return ZrFPoint(i, p.x, p.y, type);
}

bool DTContext::IsNegativeAllowed(int i) const
{
    return context->IsNegativeAllowed(i);
}

// Steep means that the slope is over the threshold and still growing in its own direction. A fall
// that is slowing down, with d1 below 0 and d2 above 0, does not count.
bool DTContext::IsSteep() const
{
    const double d1 = D1(index), d2 = D2(index);
    return std::fabs(d1) > m_threshold && ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0));
}

bool DTContext::IsFlat() const
{
    const double d1 = D1(index), d2 = D2(index);
    return std::fabs(d1) <= m_threshold && ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0));
}

// Each of the next N slopes must be over the threshold and no smaller in size than the one before.
// With N 3 and a threshold of 0.1, slopes 0.2, 0.3, 0.3, 0.5 pass, while 0.2, 0.4, 0.3, 0.5 fail
// at 0.3. Only sizes are compared, so the callers test the sign at the current index. Running out
// of data counts as no trend.
bool DTContext::IsRisingTrend() const
{
    double a = D1(index);
    for (int j = 1; j <= N; ++j) {
        if (!IsDerivativeIndex(index + j))
            return false;
        const double next = D1(index + j);
        if (!(std::fabs(next) > m_threshold && std::fabs(a) <= std::fabs(next)))
            return false;
        a = next;
    }
    return true;
}

bool DTContext::IsPositiveStart() const
{
    const double d1 = D1(index), d2 = D2(index);
    return !IsNegativeAllowed(index) && std::fabs(d1) > m_threshold && d1 > 0 && d2 > 0
        && IsRisingTrend();
}

bool DTContext::IsNegativeStart() const
{
    const double d1 = D1(index), d2 = D2(index);
    if (!(IsNegativeAllowed(index) && std::fabs(d1) > m_threshold && d1 < 0 && d2 < 0))
        return false;
    // The whole look-ahead must lie where negative peaks are allowed, not just the current point.
    for (int j = 1; j <= N; ++j)
        if (!IsNegativeAllowed(index + j))
            return false;
    return IsRisingTrend();
}

bool DTContext::IsQuietAhead() const
{
    for (int j = 1; j <= M; ++j) {
        // Running out of data counts as quiet here, the opposite of IsRisingTrend, so a peak close
        // to the last point can still end.
        if (!IsDerivativeIndex(index + j))
            return true;
        if (std::fabs(D1(index + j)) >= m_threshold)
            return false;
    }
    return true;
}

// More than a test: on failure it moves the index to just behind the peak's start so that the
// stretch is scanned again. Height is taken from the start point: with MinHeight 5, a start at 10
// and an apex at 14 are rejected.
bool DTContext::IsHeightEnough(const ZrFPoint& apex)
{
    const IntegralInfo* method = context->m_method;
    if (method != nullptr && method->MinHeight > std::fabs(apex.y - start.y)) {
        index = start.index + 1;
        return false;
    }
    return true;
}

void DTContext::Append(const ZrFPoint& point)
{
    context->m_fpoints.push_back(point);
}

ZrFPoint* DTContext::LastFeature()
{
    return context->m_fpoints.empty() ? nullptr : &context->m_fpoints.back();
}

// Puts the end M points ahead and returns where it stands. At index 200 with M 5 that is 205, but
// 200 itself if 205 lies outside the data or behind the span's end.
int DTContext::PushEndAhead()
{
    const int j = index + M;
    if (!IsPointIndex(j) || context->m_points[j].x > context->m_spanEnd) {
        Append(PointAt(index, ZrFPoint::End));
        return index;
    }
    Append(PointAt(j, ZrFPoint::End));
    return j;
}

void DTContext::RefineApex(ZrFPoint& apex) const
{
    // The scan covers the points before the apex as found; the limit is not
    // moved by a replacement.
    const int last = apex.index - 1;
    for (int i = start.index + 1; i <= last; ++i) {
        const double v = Value(i);
        // The comparison is strict, so among equal values the apex already held stays.
        if (negative ? v < apex.y : v > apex.y)
            apex = PointAt(i, ZrFPoint::Apex);
    }
}

// Moves the index back to the lowest point since the last feature, or the highest for negative
// peaks. The apex must have been appended before, as the search begins there. With the apex at 50,
// the index at 80 and the lowest value at 72, the scan goes on from 72.
void DTContext::SeekValley()
{
    const ZrFPoint* last = LastFeature();
    if (last == nullptr)
        return;
    double best = Value(index);
    // Copied because the loop moves the index itself.
    const int end = index;
    for (int i = last->index; i <= end - 1; ++i) {
        const double v = Value(i);
        if (negative ? v >= best : v <= best) {
            index = i;
            best = v;
        }
    }
}

// Coming back to this state with a valley as the last feature means that no further peak grew out
// of it, so the valley becomes the end of the peak before it.
void DTStateNone::Enter(DTContext& ctx)
{
    ZrFPoint* last = ctx.LastFeature();
    if (last != nullptr && last->type == ZrFPoint::Valley)
        last->type = ZrFPoint::End;
}

DTState* DTStateNone::Step(DTContext& ctx)
{
    if (ctx.IsNegativeStart()) {
        ctx.negative = true;
        return new DTStateStart_Negative();
    }
    if (ctx.IsPositiveStart()) {
        ctx.negative = false;
        return new DTStateStart_Active();
    }
    return this;
}

// Takes only positive starts until the limit. When a negative peak is given up at a range border
// the index returns to just behind its start, and ignoring negative starts keeps the scan from
// running into the same slope again.
DTState* DTStateNone_Active::Step(DTContext& ctx)
{
    if (ctx.IsPositiveStart()) {
        ctx.negative = false;
        return new DTStateStart_Active();
    }
    if (ctx.index >= m_limit)
        return new DTStateNone();
    return this;
}

DTState* DTStateNone_Negative::Step(DTContext& ctx)
{
    if (ctx.IsNegativeStart()) {
        ctx.negative = true;
        return new DTStateStart_Negative();
    }
    if (ctx.index >= m_limit)
        return new DTStateNone();
    return this;
}

void DTStateStart::Enter(DTContext& ctx)
{
    m_candidate = ctx.PointAt(ctx.index, ZrFPoint::Start);
}

DTState* DTStateStart::Step(DTContext& ctx)
{
    const bool allowed = ctx.IsNegativeAllowed(ctx.index);
    if (m_negative ? !allowed : allowed) {
        const int old = ctx.index;
        ctx.index = m_candidate.index + 1;
        if (m_negative)
            return new DTStateNone_Active(old - 1);
        return new DTStateNone_Negative(old - 1);
    }
    // With N 5 and a candidate at 100, the first value compared is the one at 105. After that the
    // state waits for as long as the value has not left the candidate's level.
    if (ctx.index - m_candidate.index < ctx.N)
        return this;
    const double v = ctx.Value(ctx.index);
    if (m_negative) {
        if (v > m_candidate.y || ZrTool::IsDoubleEqual(v, m_candidate.y, 8))
            return this;
        ctx.start = m_candidate;
        return new DTStateKnee_Negative();
    }
    // An equal value is enough to go on here, while the negative side needs a real drop.
    if (m_candidate.y > v)
        return this;
    ctx.start = m_candidate;
    return new DTStateKnee_Active();
}

// The index is moved first, so that the valley and the next peak's start stand on the same point.
void DTStateValley::Enter(DTContext& ctx)
{
    ctx.SeekValley();
    ctx.Append(ctx.PointAt(ctx.index, ZrFPoint::Valley));
    m_candidate = ctx.PointAt(ctx.index, ZrFPoint::Start);
}

void DTStateKnee::Enter(DTContext& ctx)
{
    m_knee = ctx.PointAt(ctx.index, ZrFPoint::Knee);
}

DTState* DTStateKnee::Step(DTContext& ctx)
{
    const bool allowed = ctx.IsNegativeAllowed(ctx.index);
    if (m_negative ? !allowed : allowed) {
        const int old = ctx.index;
        ctx.index = ctx.start.index + 1;
        if (m_negative)
            return new DTStateNone_Active(old - 1);
        return new DTStateNone_Negative(old - 1);
    }
    const double d1 = ctx.D1(ctx.index);
    const double v = ctx.Value(ctx.index);
    // The slope has turned and the value is beyond the knee, so a top was passed. The index steps
    // back by one: a turn seen at 130 lets the top state begin with 129 as its apex.
    if (m_negative ? (d1 > 0 && m_knee.y > v) : (d1 < 0 && v > m_knee.y)) {
        ctx.index -= 1;
        if (m_negative)
            return new DTStateTop_Negative();
        return new DTStateTop_Active();
    }
    // Counts points in a row that do not get beyond the knee. The counter begins at 1, so the
    // tenth such point makes it 11 and the peak is given up; a point beyond the knee sets it back.
    if (m_negative ? v >= m_knee.y : m_knee.y >= v) {
        ++m_counter;
        if (m_counter > 10) {
            if (m_negative)
                return new DTStateNone_Negative(ctx.index);
            return new DTStateNone_Active(ctx.index);
        }
        return this;
    }
    m_counter = 1;
    return this;
}

void DTStateTop::Enter(DTContext& ctx)
{
    m_apex = ctx.PointAt(ctx.index, ZrFPoint::Apex);
}

// Writes only start and apex; the end or valley state entered next appends the point that
// completes the peak.
void DTStateTop::Close(DTContext& ctx)
{
    ctx.Append(ctx.start);
    ctx.RefineApex(m_apex);
    ctx.Append(m_apex);
}

// A peak still open when its span ends is kept only if its top was already confirmed by the steep
// points counted in Step.
void DTStateTop::SpanEnd(DTContext& ctx)
{
    if (m_counter > 3) {
        ctx.Append(ctx.start);
        ctx.Append(m_apex);
        ctx.PushEndAhead();
    }
}

DTState* DTStateTop::Step(DTContext& ctx)
{
    // Counts steep points since the last apex. It begins at 1, so the third one makes it 4 and
    // passes the tests for more than 3; a new apex starts the count again.
    if (ctx.IsSteep())
        ++m_counter;
    const double v = ctx.Value(ctx.index);
    // An equal value moves the apex on only for negative peaks: a level bottom gives its last
    // point, a level top its first.
    if (m_negative ? m_apex.y >= v : v > m_apex.y) {
        m_apex = ctx.PointAt(ctx.index, ZrFPoint::Apex);
        m_counter = 1;
        return this;
    }
    // Inside a range of the other sign the peak is closed or abandoned.
    auto otherSide = [&]() {
        const bool allowed = ctx.IsNegativeAllowed(ctx.index);
        return m_negative ? !allowed : allowed;
    };
    if (otherSide() && m_counter > 3 && ctx.IsHeightEnough(m_apex)) {
        Close(ctx);
        return new DTStateEnd();
    }
    if (otherSide()) {
        const int old = ctx.index;
        ctx.index = ctx.start.index + 1;
        if (m_negative)
            return new DTStateNone_Active(old - 1);
        return new DTStateNone_Negative(old - 1);
    }
    if (m_counter <= 3)
        return this;
    // A new start of the same sign before the end means that two peaks overlap, so they are parted
    // by a valley.
    if (m_negative ? ctx.IsNegativeStart() : ctx.IsPositiveStart()) {
        if (!ctx.IsHeightEnough(m_apex))
            return new DTStateNone();
        Close(ctx);
        if (m_negative)
            return new DTStateValley_Negative();
        return new DTStateValley_Active();
    }
    // A negative peak also needs M quiet points ahead before it ends, while a positive one ends at
    // the first flat point. A start of the other sign ends either.
    if (m_negative ? (ctx.IsFlatAhead() || ctx.IsPositiveStart())
                   : (ctx.IsFlat() || ctx.IsNegativeStart())) {
        if (!ctx.IsHeightEnough(m_apex))
            return new DTStateNone();
        Close(ctx);
        return new DTStateEnd();
    }
    return this;
}

void DTStateEnd::Enter(DTContext& ctx)
{
    m_endIndex = ctx.PushEndAhead();
}

DTState* DTStateEnd::Step(DTContext& ctx)
{
    // The end may lie ahead of the index, so no new start is looked for until the scan has passed
    // it.
    if (ctx.index > m_endIndex)
        return new DTStateNone();
    return this;
}

namespace {

void RunSpan(DTContext& ctx, double a, double b)
{
    delete ctx.state;
    ctx.state = new DTStateNone();
    // Entering the fresh state also turns a valley left over from the previous span into an end.
    ctx.state->Enter(ctx);
    size_t first = 0, last = 0;
    ctx.context->GetSpanRange(a, b, first, last);
    const std::vector<ZrPoint>& all = ctx.context->m_points;
    const long long size = static_cast<long long>(last - first);
    auto pt = [&](long long i) -> const ZrPoint& { return all[first + i]; };
    // Every index move goes back into the span; the cap only guards
    // against a scan that would never end.
    long long budget = 64 * size + 1024;
    long long i = 0;
    while (i != size) {
        // A span of 100 points is allowed 64 * 100 + 1024 = 7424 steps.
        if (--budget < 0) {
            CHROMLOG(ERROR) << "peak scan stopped: no progress at point " << pt(i).index;
            break;
        }
        ctx.index = pt(i).index;
        DTState* next = ctx.state->Step(ctx);
        // The old state is deleted before the new one is entered, and Enter may move the index
        // too, so the position is worked out only afterwards.
        if (next != ctx.state) {
            delete ctx.state;
            ctx.state = next;
            ctx.state->Enter(ctx);
        }
        // An untouched index means going on to the next point. Otherwise the position is found
        // from the span's first index, which needs consecutive indexes: in a span beginning at
        // 1000, an index of 1040 gives position 40.
        if (ctx.index == pt(i).index)
            ++i;
        else
            i = ctx.index - pt(0).index;
        if (i < 0 || i > size) {
            CHROMLOG(ERROR) << "peak scan left its span at point " << ctx.index;
            break;
        }
    }
    ctx.state->SpanEnd(ctx);
}

} // namespace

void DTRun(PeakIdentify& context)
{
    DTContext ctx(&context);
    std::vector<ZrIntegralOp> spans;
    if (context.m_method != nullptr)
        context.m_method->GetSpans(spans);
    if (spans.empty()) {
        RunSpan(ctx, -1, -1);
        return;
    }
    for (ZrIntegralOp& span : spans)
        RunSpan(ctx, span.GetPointA().x, span.GetPointB().x);
}
