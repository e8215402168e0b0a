/*
 * Declares the scan's shared context and the states a peak passes through. A state reads the
 * current index through DTContext, and its Step returns itself or a newly allocated successor that
 * the runner then owns and enters. The logic sits in base classes that take a sign flag: the
 * _Active classes follow positive peaks and the _Negative classes negative ones.
 */
#pragma once
// The detector's state machine: walks the points over the derivative curves
// and writes start, apex and end or valley of every peak it recognises.
#include "ZrTool/ZrTool/ZrPoint.h"

class PeakIdentify;
class DTState;

class DTContext {
public:
    explicit DTContext(PeakIdentify* context);
    ~DTContext();
    // Two contexts sharing one state would both delete it.
    DTContext(const DTContext&) = delete;
    DTContext& operator=(const DTContext&) = delete;

    // Tests and actions on the current index.
    double Threshold() const { return m_threshold; }
    double D1(int i) const;
    double D2(int i) const;
    bool IsDerivativeIndex(int i) const;
    bool IsPointIndex(int i) const;
    double Value(int i) const;
    ZrFPoint PointAt(int i, ZrFPoint::Type type) const;
    bool IsSteep() const;
    bool IsFlat() const;
    bool IsRisingTrend() const;
    bool IsPositiveStart() const;
    bool IsNegativeStart() const;
    bool IsQuietAhead() const;
    bool IsFlatAhead() const { return IsFlat() && IsQuietAhead(); }
    bool IsNegativeAllowed(int i) const;
    // Not const, because a failed test moves the index.
    bool IsHeightEnough(const ZrFPoint& apex);
    int PushEndAhead();
    void RefineApex(ZrFPoint& apex) const;
    void SeekValley();
    void Append(const ZrFPoint& point);
    ZrFPoint* LastFeature();

    // Owned by the context and null until the first span is run.
    DTState* state = nullptr;
    // Borrowed; it must outlive this object.
    PeakIdentify* context = nullptr;
    // The point's own index, not its position in the span. States write it to move the scan.
    int index = 0;
    // The sign of the peak being followed, set when a start is found and read when the apex is
    // refined or a valley sought.
    bool negative = false;
    int N = 0;
    int M = 0;
    // Set once a candidate is confirmed; a rejected peak sends the index back to the point behind
    // it.
    ZrFPoint start;

private:
    double m_threshold = 0.0;
};

class DTState {
public:
    virtual ~DTState() = default;
    // Called once when the state becomes the current one; it may move the index.
    virtual void Enter(DTContext& ctx) {}
    // Called on the state that is current when the scan of a span stops, even if it stopped early.
    virtual void SpanEnd(DTContext& ctx) {}
    // The next state; this to stay.
    virtual DTState* Step(DTContext& ctx) = 0;
};

class DTStateNone : public DTState {
public:
    void Enter(DTContext& ctx) override;
    DTState* Step(DTContext& ctx) override;
};

class DTStateNone_Active : public DTStateNone {
public:
    explicit DTStateNone_Active(int limit) : m_limit(limit) {}
    DTState* Step(DTContext& ctx) override;
    // From this index on both signs are searched again. A peak given up on crossing into the other
    // range at 140 sets it to 139.
    int m_limit;
};

class DTStateNone_Negative : public DTStateNone {
public:
    explicit DTStateNone_Negative(int limit) : m_limit(limit) {}
    DTState* Step(DTContext& ctx) override;
    int m_limit;
};

// Common base of the start pair; the valley pair behaves as a start once
// entered.
class DTStateStart : public DTState {
public:
    void Enter(DTContext& ctx) override;
    DTState* Step(DTContext& ctx) override;
    // Copied to the context's start only when the following points confirm it.
    ZrFPoint m_candidate;

protected:
    explicit DTStateStart(bool negative) : m_negative(negative) {}
    bool m_negative;
};

class DTStateStart_Active : public DTStateStart {
public:
    DTStateStart_Active() : DTStateStart(false) {}
};

class DTStateStart_Negative : public DTStateStart {
public:
    DTStateStart_Negative() : DTStateStart(true) {}
};

class DTStateValley : public DTStateStart {
public:
    // Replaces the base version, as the valley has to be found and written before it can serve as
    // the candidate.
    void Enter(DTContext& ctx) override;

protected:
    explicit DTStateValley(bool negative) : DTStateStart(negative) {}
};

class DTStateValley_Active : public DTStateValley {
public:
    DTStateValley_Active() : DTStateValley(false) {}
};

class DTStateValley_Negative : public DTStateValley {
public:
    DTStateValley_Negative() : DTStateValley(true) {}
};

class DTStateKnee : public DTState {
public:
    void Enter(DTContext& ctx) override;
    DTState* Step(DTContext& ctx) override;
    ZrFPoint m_knee;
    int m_counter = 1;

protected:
    explicit DTStateKnee(bool negative) : m_negative(negative) {}
    bool m_negative;
};

class DTStateKnee_Active : public DTStateKnee {
public:
    DTStateKnee_Active() : DTStateKnee(false) {}
};

class DTStateKnee_Negative : public DTStateKnee {
public:
    DTStateKnee_Negative() : DTStateKnee(true) {}
};

class DTStateTop : public DTState {
public:
    void Enter(DTContext& ctx) override;
    // The only state with work to do here: it may hold a confirmed peak that is not written yet.
    void SpanEnd(DTContext& ctx) override;
    DTState* Step(DTContext& ctx) override;
    int m_counter = 1;
    int m_confirm = 3;
    // Provisional: it follows higher points, or lower ones for a negative peak, and is refined
    // before a close.
    ZrFPoint m_apex;

protected:
    explicit DTStateTop(bool negative) : m_negative(negative) {}
    // Writes start and refined apex (CLOSE).
    void Close(DTContext& ctx);
    bool m_negative;
};

class DTStateTop_Active : public DTStateTop {
public:
    DTStateTop_Active() : DTStateTop(false) {}
};

class DTStateTop_Negative : public DTStateTop {
public:
    DTStateTop_Negative() : DTStateTop(true) {}
};

class DTStateEnd : public DTState {
public:
    void Enter(DTContext& ctx) override;
    DTState* Step(DTContext& ctx) override;
    // Equal to the current index when the look-ahead would leave the span.
    int m_endIndex = 0;
};

// Runs the state machine over every integration span of the context.
void DTRun(PeakIdentify& context);
