// The detector's run buffer carries every point at the method's rate,
// whatever the host's timing: counts, apex times and areas follow the
// scenario; a stalled host loses nothing; an overflow is counted and
// padded; an external start raises one trigger.
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "support/FamilyOnSim.h"

#include <atomic>
#include <cmath>

namespace {
// Gaussian peaks (no tail), so the apex is the retention time.
const char* const kChemistry = R"(, "seed": 42,
  "compounds": [
    {"name": "F-", "rt_min": 3.20, "sigma_min": 0.040, "tau_min": 0, "response": 0.80},
    {"name": "Cl-", "rt_min": 5.10, "sigma_min": 0.050, "tau_min": 0, "response": 0.60}],
  "samples": {"std1": {"F-": 1.0, "Cl-": 2.0}})";
const char* const kDetector = R"(, "detector": {"background": 1.8, "noise_sd": 0.0004, "drift_per_h": 0})";
constexpr double kNoiseSd = 0.0004;

struct Peak {
    double rt, sigma, area;
};
const Peak kPeaks[] = {{3.20, 0.040, 0.80 * 1.0}, {5.10, 0.050, 0.60 * 2.0}};

class FamilyAcquisition : public FamilyOnSim {
public:
    void Open(int hz)
    {
        Build("VQ7", Transport::Udp, kDetector, kChemistry);
        for (ZrSubDevice* unit : device->GetSubDevices())
            ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
        det = Unit<ZrFamilyUnit_Detector>(ZrUnitKind::Detector);
        ASSERT_NE(det, nullptr);
        auto* method = dynamic_cast<ZrMethod_Detector*>(det->GetMethod());
        ASSERT_NE(method, nullptr);
        method->HZ = hz;
        ASSERT_TRUE(det->SendMethod(method));
    }
    // Polls after each step of simulated time, collecting what the run
    // buffer gives.
    void Run(double seconds, double step)
    {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            SimOk("advance " + std::to_string(step));
            det->Pool();
            Collect();
        }
    }
    void Collect()
    {
        std::vector<ZrValueSmart> values;
        if (det->GetRTData(values))
            for (const ZrValueSmart& v : values)
                points.push_back(v.value.doubleValue);
    }
    // Polls until the host has every point the instrument holds.
    void CatchUp()
    {
        for (int i = 0; i < 100; ++i) {
            det->Pool();
            Collect();
            auto* state = dynamic_cast<ZrFamilyState_Detector*>(det->ZrSubDevice::GetState());
            if (det->GetPointsRead() == state->m_runCount)
                return;
        }
        ADD_FAILURE() << "the host never caught up";
    }

    ZrFamilyUnit_Detector* det = nullptr;
    std::vector<double> points;
};

class Listener {
public:
    explicit Listener(ZrEventListener* l) : m_l(l)
    {
        m_l->m_callback = [this](ZrEvent*) { ++count; };
        ZrEventDispatcher::GetInstance().AddEventListener(m_l.get());
    }
    ~Listener() { ZrEventDispatcher::GetInstance().EraseEventListener(m_l.get()); }
    std::atomic<int> count{0};

private:
    std::unique_ptr<ZrEventListener> m_l;
};
}

TEST_F(FamilyAcquisition, TenMinutesGiveEveryPointWithTheScenariosPeaks)
{
    for (int hz : {1, 5, 20}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        Open(hz);
        Listener triggers(new IC_EventListenerTriggerDetector);
        SimOk("start-input m sample=std1 vol=25");
        ASSERT_TRUE(det->StartAcquisition());
        Run(600, 2);
        EXPECT_EQ(triggers.count, 1);
        EXPECT_TRUE(det->FinishAcquisition());
        ASSERT_EQ(points.size(), 600u * hz);
        EXPECT_EQ(det->GetLostPoints(), 0);

        const double dt = 1.0 / (60.0 * hz);  // minutes per point
        // Baseline from the first minute, well before the first peak.
        double base = 0;
        const int nBase = 60 * hz;
        for (int i = 0; i < nBase; ++i)
            base += points[i];
        base /= nBase;
        for (const Peak& p : kPeaks) {
            const int from = static_cast<int>((p.rt - 6 * p.sigma) / dt);
            const int to = static_cast<int>((p.rt + 6 * p.sigma) / dt) + 1;
            int apex = from;
            double area = 0;
            for (int i = from; i <= to; ++i) {
                if (points[i] > points[apex])
                    apex = i;
                if (i > from)
                    area += (points[i] + points[i - 1] - 2 * base) / 2 * dt;
            }
            EXPECT_LE(std::fabs(apex * dt - p.rt), dt) << p.rt;
            // Point noise over the window, and the baseline's own error.
            const double width = (to - from) * dt;
            const double bound = 5 * (kNoiseSd * dt * std::sqrt(to - from) + kNoiseSd / std::sqrt(nBase) * width) +
                                 1e-4 * p.area;
            EXPECT_NEAR(area, p.area, bound) << p.rt;
        }
        points.clear();
        device->StopDevice();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyAcquisition, AHostThatStallsThirtySecondsLosesNoPoint)
{
    Open(20);
    SimOk("start-input m sample=std1");
    ASSERT_TRUE(det->StartAcquisition());
    Run(10, 1);
    // No poll for 30 s, then the host catches up.
    SimOk("advance 30");
    CatchUp();
    Run(20, 1);
    EXPECT_EQ(points.size(), 60u * 20);
    EXPECT_EQ(det->GetLostPoints(), 0);
    // The points are the instrument's own, in order: the peak-free
    // baseline carries no step where the stall was.
    for (std::size_t i = 1; i < points.size(); ++i)
        ASSERT_LT(std::fabs(points[i] - points[i - 1]), 20 * kNoiseSd) << i;
}

// Points the instrument overwrote before the host read them are counted,
// marked and padded: every later point keeps its time, so the peaks after
// the gap stay at their retention times.
TEST_F(FamilyAcquisition, AnOverflowKeepsTheTimeAxisAndReportsTheLostPoints)
{
    struct Case {
        double pollFirst;  // seconds polled before the host stalls
        long long first, lost;
    };
    // 100 Hz: the window holds 250 s; a stall of 310 s overwrites the
    // oldest unread points.
    for (const Case& c : {Case{0, 0, 6000}, Case{10, 1000, 6000}}) {
        SCOPED_TRACE(c.pollFirst);
        Open(100);
        SimOk("start-input m sample=std1");
        ASSERT_TRUE(det->StartAcquisition());
        Run(c.pollFirst, 1);
        SimOk("advance 310");
        CatchUp();
        EXPECT_EQ(det->GetLostPoints(), c.lost);
        const auto gaps = det->GetGaps();
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_EQ(gaps[0].first, c.first);
        EXPECT_EQ(gaps[0].count, c.lost);
        ASSERT_EQ(static_cast<long long>(points.size()), static_cast<long long>((c.pollFirst + 310) * 100));

        // The pad runs straight between its neighbours.
        const double before = points[c.first > 0 ? c.first - 1 : c.first + c.lost];
        const double after = points[c.first + c.lost];
        for (long long i = c.first; i < c.first + c.lost; ++i)
            ASSERT_NEAR(points[i], before + (after - before) * (i - c.first + 1) / (c.lost + 1), 1e-9) << i;
        // The peaks after the gap at their retention times.
        const double dt = 1.0 / 6000;
        for (const Peak& p : kPeaks) {
            const int from = static_cast<int>((p.rt - 4 * p.sigma) / dt);
            const int to = static_cast<int>((p.rt + 4 * p.sigma) / dt);
            int apex = from;
            for (int i = from; i <= to; ++i)
                if (points[i] > points[apex])
                    apex = i;
            EXPECT_LE(std::fabs(apex * dt - p.rt), 5 * dt) << p.rt;
        }
        points.clear();
        device->StopDevice();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyAcquisition, WithoutAContactTheRunStartsAtStartAcquisition)
{
    Open(5);
    Listener triggers(new IC_EventListenerTriggerDetector);
    SimOk("advance 20");
    ASSERT_TRUE(det->StartAcquisition());
    Run(60, 5);
    EXPECT_EQ(points.size(), 300u);
    // A baseline run starts no trigger; a method page does not drop it.
    EXPECT_EQ(triggers.count, 0);
    ZrMethod_Detector page;
    page.HZ = 5;
    ASSERT_TRUE(det->GetProtocol()->CmdSendMethod(false, &page));
    Run(10, 5);
    EXPECT_EQ(points.size(), 350u);
}
