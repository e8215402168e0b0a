// Injection and acquisition in the simulator: the autosampler's step
// sequence and start signal, the detector's run buffer and point window,
// the peak signal, the per-pump valve start, and their faults.
#include "support/SimLink.h"
#include "testing/sim/SimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds a scenario in which the autosampler's signal A starts the detector's buffer. Vial 9 is
// empty from the start, std2 has twice the concentrations of std1, and a tauMin of 0 gives peaks
// without a tail.
std::string ScenarioText(const std::string& asModel, double tauMin = 0, double noise = 0.0004, int seed = 42)
{
    return R"({"seed": )" + std::to_string(seed) + R"(,
  "modules": [
    {"id": "vq", "model": "VQ7Plus", "transports": [{"pty": ""}], "loop_sample": "std1",
     "detector": {"background": 1.8, "noise_sd": )" + std::to_string(noise) + R"(, "drift_per_h": 0}},
    {"id": "as", "model": ")" + asModel + R"(", "transports": [{"pty": ""}],
     "vials": {"1": "std1", "2": "std2", "9": {"empty": true}}}
  ],
  "wiring": [{"from": "as.signalA", "to": "vq.detector", "kind": "start_buffer"}],
  "compounds": [
    {"name": "F-", "rt_min": 3.0, "sigma_min": 0.05, "tau_min": )" + std::to_string(tauMin) + R"(, "response": 0.8},
    {"name": "Cl-", "rt_min": 6.0, "sigma_min": 0.08, "tau_min": )" + std::to_string(tauMin) + R"(, "response": 0.6}
  ],
  "samples": {"std1": {"F-": 1.0, "Cl-": 2.0}, "std2": {"F-": 2.0, "Cl-": 4.0}}
})";
}

// The reference inject frame with the vial and channel given.
Bytes InjectFrame(int vial, int channel, int volume = 25)
{
    // Function 0x10 to address 0x0640 (1600): 8 registers, 16 data bytes. The vial goes to 1600,
    // the volume to 1601 and the channel to 1606. No CRC is included here.
    Bytes f = {0x01, 0x10, 0x06, 0x40, 0x00, 0x08, 0x10};
    for (int v : {vial, volume, 21, 1, 1, 3, channel, 0}) {
        f.push_back(static_cast<unsigned char>(v >> 8));
        f.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    return f;
}

class ZrSimRun : public SimFixture {
protected:
    void Start(const std::string& asModel, double tauMin = 0, double noise = 0.0004)
    {
        StartSim(ScenarioText(asModel, tauMin, noise));
        SimOk("set vq 5503 1"); // suppressed: the background alone
        m_as = std::make_unique<SimLink>(LinkKind::Pty, SimModule("as").pty, 0);
        ASSERT_TRUE(m_as->Ok());
    }
    // Reads one register through the simulator process, not over the module's own link. A failed
    // read is reported and gives 0, so the test goes on.
    uint16_t Reg(const std::string& id, int reg)
    {
        const auto v = Process().Registers(id, reg);
        EXPECT_EQ(v.size(), 1u) << id << " " << reg;
        return v.empty() ? 0 : v[0];
    }
    // Inject through the wire; the answer echoes address and count.
    void Inject(int vial, int channel = 1)
    {
        EXPECT_EQ(HexOf(m_as->Exchange(InjectFrame(vial, channel), 8)), WithCrcHex("01 10 06 40 00 08"));
    }
    // The count is 32 bits wide with the high word first: 1 and 4464 would mean 70000.
    long long Count() { return static_cast<long long>(Reg("vq", 6300)) << 16 | Reg("vq", 6301); }
    // Points [from, from + n) of the current run.
    std::vector<double> Points(long long from, long long n)
    {
        std::vector<double> out;
        for (long long i = from; i < from + n;) {
            const int chunk = static_cast<int>(std::min<long long>(60, from + n - i));
            const auto r = Process().Registers("vq", 10000 + 2 * static_cast<int>(i % 25000), 2 * chunk);
            if (r.size() != static_cast<size_t>(2 * chunk)) {
                ADD_FAILURE() << "window read at " << i;
                return out;
            }
            for (int k = 0; k < chunk; ++k)
                out.push_back(FloatOf(r[2 * k], r[2 * k + 1]));
            i += chunk;
        }
        return out;
    }

    std::unique_ptr<SimLink> m_as;
};

TEST_F(ZrSimRun, OneInjectionGivesOneStartSignalOnItsChannel)
{
    // The models go through the same sequence but report different step numbers in 1607, hence the
    // two columns.
    const struct {
        const char* model;
        int injecting, washing;
    } models[] = {{"ASK3", 4, 3}, {"ASK8", 4, 3}, {"ASK4", 5, 1}, {"ASK1", 4, 3}, {"ASSpark", 4, 3}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        Start(m.model);
        Inject(2, 2);
        SimOk("advance 1");
        EXPECT_EQ(Reg("as", 1601), 0x100);       // moving
        EXPECT_EQ(Reg("as", 1603), 1);
        EXPECT_EQ(Reg("as", 1607), m.injecting);
        SimOk("advance 13");                      // 5 + 1 + 6 + 25/10 = 14.5 s to the signal
        EXPECT_EQ(Reg("as", 1605), 0);
        // The clock now stands at 15 s, past the signal at 14.5 s; the check before it, at 14 s,
        // still had to find 0.
        SimOk("advance 1");
        EXPECT_EQ(Reg("as", 1605), 1);
        EXPECT_EQ(Reg("as", 1606), 2);
        EXPECT_EQ(Reg("as", 1608), 2);
        SimOk("advance 60");
        EXPECT_EQ(Process().Registers("as", 1601, 4), (std::vector<uint16_t>{0, 0, 0, 1}));
        // Still 1 a minute later: the injection has given one signal and no second one.
        EXPECT_EQ(Reg("as", 1605), 1);
        EXPECT_EQ(Reg("as", 1607), 0);
        // Wash and init run by themselves; a command while busy is refused.
        EXPECT_EQ(HexOf(m_as->Exchange(BytesOf("01 06 06 43 00 00"), 8)), WithCrcHex("01 06 06 43 00 00"));
        EXPECT_EQ(Reg("as", 1607), m.washing);
        // 0x90 is function 0x10 with the top bit set, and 06 is the Modbus code for a busy device.
        EXPECT_EQ(HexOf(m_as->Exchange(InjectFrame(1, 1), 5)), WithCrcHex("01 90 06"));
        // Gives the wash time to finish; the next command would otherwise be refused as well.
        SimOk("advance 20");
        EXPECT_EQ(HexOf(m_as->Exchange(BytesOf("01 06 06 49 00 01"), 8)), WithCrcHex("01 06 06 49 00 01"));
        EXPECT_EQ(Reg("as", 1607), 2);
        SimOk("advance 20");
        EXPECT_EQ(Reg("as", 1601), 0);
        StopSim();
    }
}

TEST_F(ZrSimRun, AutosamplerFaultsAsATable)
{
    const struct {
        // The row that gives a signal has to stay last. Register 1605 keeps its count across rows,
        // and the loop stops at the first row with a signal.
        const char* name;
        const char* fault; // "" none
        int vial;
        int error;
        int signals;
    } cases[] = {
        {"EmptyVialOfTheScenario", "", 9, 18105, 0},
        {"EmptyVialByFault", "empty vial=2", 2, 18105, 0},
        {"EmptyNextInjection", "empty next-inject", 1, 18105, 0},
        {"Needle", "needle next-inject", 1, 18106, 0},
        {"OtherError", "as-error=18101 next-inject", 1, 18101, 0},
        {"DroppedSignal", "drop-signal", 1, 0, 0},
        {"NoFault", "", 1, 0, 1},
    };
    Start("ASK3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.fault)
            SimOk(std::string("fault as ") + c.fault);
        Inject(c.vial);
        SimOk("advance 60");
        EXPECT_EQ(Reg("as", 1602), c.error);
        EXPECT_EQ(Reg("as", 1601), 0);
        EXPECT_EQ(Reg("as", 1603), 0);
        EXPECT_EQ(Reg("as", 1605), c.signals);
        // Faults without next-inject, such as drop-signal, could otherwise carry over into the
        // next row.
        SimOk("clear as");
        // A new command clears the error register; so does 1630 = 2.
        SimOk("set as 1630 2");
        EXPECT_EQ(Reg("as", 1602), 0);
        SimOk("set as 1630 1");
        if (c.signals)
            break;
    }
    // The vial map can change between injections.
    SimOk("vial as 1 empty");
    Inject(1);
    SimOk("advance 60");
    EXPECT_EQ(Reg("as", 1602), 18105);
    SimOk("vial as 1 std2");
    Inject(1);
    SimOk("advance 60");
    EXPECT_EQ(Reg("as", 1602), 0);
    SimOk("fault as never-ready");
    // Far longer than the 60 s that sufficed for the injections above, so the state is held by the
    // fault and not by a step still running.
    SimOk("advance 600");
    EXPECT_EQ(Reg("as", 1601), 0x0101);
    SimOk("clear as never-ready");
    // The status drops as soon as the fault is cleared, with no advance in between.
    EXPECT_EQ(Reg("as", 1601), 0);
    // With no trigger given, the error appears at once and needs no injection.
    SimOk("fault as as-error=18402");
    EXPECT_EQ(Reg("as", 1602), 18402);
}

// The parameter is the sampling rate in Hz.
class ZrSimRate : public ZrSimRun, public ::testing::WithParamInterface<int> {};

TEST_P(ZrSimRate, TenMinutesGiveTheRightPointsPeaksAndAreas)
{
    const int hz = GetParam();
    Start("ASK3");
    SimOk("set vq 5300 " + std::to_string(hz));
    SimOk("set vq 5301 2");
    EXPECT_EQ(Reg("vq", 6302), 8); // armed
    Inject(1);
    // The sequence takes 5 + 1 + 6 + 25/10 = 14.5 s, so the clock stops exactly at the signal and
    // the 600 s that follow are all run time.
    SimOk("advance 14.5"); // the start signal: time zero of the run
    EXPECT_EQ(Reg("vq", 6302) & 3, 3);
    EXPECT_EQ(Reg("vq", 6303), hz);
    EXPECT_EQ(Reg("vq", 6305), 1);
    SimOk("advance 600");
    // 600, 3000 or 12000 points, all within the 25000-point window, so the whole run can be read
    // back after it ends.
    EXPECT_EQ(Count(), 600LL * hz);
    SimOk("set vq 5301 0");
    SimOk("advance 30");
    EXPECT_EQ(Count(), 600LL * hz); // stopped: the count stays
    const std::vector<double> y = Points(0, 600LL * hz);
    ASSERT_EQ(y.size(), static_cast<size_t>(600 * hz));
    const double dt = 1.0 / (60.0 * hz); // minutes per point
    // F- at 3.0 min, Cl- at 6.0 min; areas response x conc x 25/25.
    const struct {
        // Response times concentration in std1: 0.8 * 1.0 = 0.8 for F- and 0.6 * 2.0 = 1.2 for
        // Cl-.
        double rt, area;
    } peaks[] = {{3.0, 0.8}, {6.0, 1.2}};
    for (const auto& p : peaks) {
        // One minute to either side is at least 12 sigma for both peaks, and the ranges 2 to 4 and
        // 5 to 7 min do not overlap.
        const long long lo = static_cast<long long>((p.rt - 1.0) / dt), hi = static_cast<long long>((p.rt + 1.0) / dt);
        long long apex = lo;
        double area = 0;
        for (long long i = lo; i < hi; ++i) {
            if (y[i] > y[apex])
                apex = i;
            // A trapezoid between two points; the background of 1.8 is taken off once for each of
            // them.
            area += (y[i] + y[i + 1] - 2 * 1.8) / 2 * dt;
        }
        // The highest point may lie one sample beside the true apex, hence a tolerance of just
        // over one step.
        EXPECT_NEAR(apex * dt, p.rt, dt * 1.01) << p.rt;
        // Noise 0.0004 over 2 min of trapezoids: far below 1e-3.
        EXPECT_NEAR(area, p.area, 1e-3) << p.rt;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ZrSimRate, ::testing::Values(1, 5, 20));

TEST_F(ZrSimRun, TailedPeaksKeepTheirAreaAndMoveTheirMeanByTau)
{
    // A tiny tau next to sigma would overflow a naive EMG.
    for (const double tau : {0.001, 0.05}) {
        SCOPED_TRACE(tau);
        // With sigma 0.05 and tau 0.001 the usual formula contains exp(sigma² / (2 tau²)) =
        // exp(1250), while a double ends near exp(709). The noise is 0, so the area and mean can
        // be checked closely.
        Start("ASK3", tau, 0);
        SimOk("set vq 5300 20");
        SimOk("set vq 5301 2");
        Inject(1);
        SimOk("advance 14.5");
        SimOk("advance 300");
        // 300 s at 20 Hz give 6000 points, 1200 to the minute.
        const auto y = Points(0, 6000);
        ASSERT_EQ(y.size(), 6000u);
        const double dt = 1.0 / 1200;
        double area = 0, moment = 0;
        size_t apex = 1200;
        for (size_t i = 1200; i < 4800; ++i) { // 1 to 4 min: F- alone
            const double h = y[i] - 1.8;
            area += h * dt;
            // The time of point i is i * dt, and the second dt is the width of the integration
            // step.
            moment += h * i * dt * dt;
            if (y[i] > y[apex])
                apex = i;
        }
        EXPECT_NEAR(area, 0.8, 1e-3);
        EXPECT_NEAR(moment / area, 3.0 + tau, 2e-3); // EMG mean = mu + tau
        // A tail moves the apex later, but by less than it moves the mean, so the apex must lie
        // between 3.0 and 3.0 + tau, give or take one point.
        EXPECT_GE(apex * dt, 3.0 - dt);
        EXPECT_LE(apex * dt, 3.0 + tau + dt);
        StopSim();
    }
}

TEST_F(ZrSimRun, RetentionFollowsTheFlowAtTheInjectionWhenAsked)
{
    StartSim(R"({"seed": 1,
      "modules": [{"id": "vq", "model": "VQ7", "transports": [{"pty": ""}],
        "detector": {"noise_sd": 0, "drift_per_h": 0, "rt_follows_flow": 1, "nominal_flow": 1.0}}],
      "compounds": [{"name": "F-", "rt_min": 3.0, "sigma_min": 0.05, "response": 1}],
      "samples": {"s": {"F-": 1}}})");
    SimOk("set vq 5503 1");
    SimOk("set vq 5501 1");
    SimOk("set vq 5082 2000");
    // The flow follows its set point with a delay, so it gets a minute to reach 2.000 before the
    // injection fixes the retention.
    SimOk("advance 60");
    SimOk("set vq 5300 10");
    SimOk("set vq 5301 2");
    // The detector was armed by writing 2 to 5301, so this one command both starts the run and
    // injects the sample.
    SimOk("start-input vq sample=s");
    SimOk("set vq 5082 500"); // later changes move nothing already injected
    SimOk("advance 240");
    const auto y = Points(0, 2400);
    ASSERT_EQ(y.size(), 2400u);
    size_t apex = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] > y[apex])
            apex = i;
    // The exact index can be expected because there is no noise: 1.5 min * 60 * 10 = 900.
    EXPECT_EQ(apex, 900u); // 3.0 min x 1.0 / 2.0 at 10 Hz
}

TEST_F(ZrSimRun, SameSeedSamePointsWhateverTheReadTiming)
{
    // Each call starts a simulator of its own, so nothing but the seed and the timing of the reads
    // differs between runs.
    auto run = [&](int seed, bool readEarly) {
        StartSim(ScenarioText("ASK3", 0.03, 0.01, seed));
        m_as = std::make_unique<SimLink>(LinkKind::Pty, SimModule("as").pty, 0);
        SimOk("set vq 5301 2");
        Inject(1);
        SimOk("advance 14.5");
        std::vector<double> y;
        if (readEarly) {
            // Read in pieces while the run goes on, stalling in between.
            for (int k = 0; k < 6; ++k) {
                SimOk("advance 50");
                // Asks for what has been added since the last read: y.size() is both the next
                // point's index and the number already held.
                const auto part = Points(static_cast<long long>(y.size()), Count() - static_cast<long long>(y.size()));
                y.insert(y.end(), part.begin(), part.end());
            }
            // Brings the pieces to the same length as the single read, so that the vectors can be
            // compared whole.
            y.resize(1500);
        } else {
            SimOk("advance 300");
            y = Points(0, 1500);
        }
        StopSim();
        return y;
    };
    const auto a = run(42, false), b = run(42, true), c = run(43, false);
    ASSERT_EQ(a.size(), 1500u);
    // Compares the doubles exactly: a noise value that depended on when or how often points are
    // read would show up here.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ZrSimRun, OverflowBeyondTheWindowIsReported)
{
    Start("ASK3");
    SimOk("set vq 5300 100");
    SimOk("set vq 5301 1"); // software start: a baseline, no peaks
    // 250 s at 100 Hz fill the 25000-point window to its last slot, which does not count as
    // overflow yet; one more second sets bit 2.
    SimOk("advance 250");
    EXPECT_EQ(Count(), 25000);
    EXPECT_EQ(Reg("vq", 6302) & 4, 0);
    SimOk("advance 1");
    EXPECT_EQ(Count(), 25100);
    EXPECT_EQ(Reg("vq", 6302) & 4, 4);
    // The window slot of point 25050 holds that point, not point 50.
    const auto late = Points(25050, 1);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NEAR(late[0], 1.8, 0.01);
}

TEST_F(ZrSimRun, SpikeDipAndStepShapeTheBaseline)
{
    // With noise and drift at 0, each disturbance can be checked at its own point against the
    // plain background of 0.5.
    StartSim(R"({"modules": [{"id": "vq", "model": "ZRE5", "transports": [{"pty": ""}],
        "detector": {"background": 0.5, "noise_sd": 0, "drift_per_h": 0, "spike_at_min": 1.0, "spike_height": 3,
                     "dip_at_min": 2.0, "dip_depth": 0.2, "dip_sigma_min": 0.05,
                     "step_at_min": 3.0, "step_height": 0.1}}]})");
    SimOk("set vq 5300 10");
    SimOk("set vq 5301 1");
    SimOk("advance 240");
    ASSERT_EQ(Count(), 2400);
    const auto y = Points(0, 2400);
    ASSERT_EQ(y.size(), 2400u);
    EXPECT_FLOAT_EQ(y[599], 0.5f);
    // The spike is one point wide: 0.5 + 3 = 3.5 here, with the background on both sides.
    EXPECT_FLOAT_EQ(y[600], 3.5f);   // 1.0 min at 10 Hz
    EXPECT_FLOAT_EQ(y[601], 0.5f);
    // 2.0 min at 10 Hz is point 1200, and the value there is 0.5 - 0.2 = 0.3.
    EXPECT_NEAR(y[1200], 0.3, 1e-6); // the dip's bottom
    // The last point before the step. The dip lies 20 of its sigmas back and leaves no trace
    // within the tolerance.
    EXPECT_NEAR(y[1799], 0.5, 1e-6);
    EXPECT_NEAR(y[1800], 0.6, 1e-6); // the step
    // The status tells a software start from a contact.
    EXPECT_EQ(Reg("vq", 6302) & 3, 1);
    // Just 2400 points are in the buffer, so it is the fault that sets the bit and not a full
    // window.
    SimOk("fault vq overflow");
    EXPECT_EQ(Reg("vq", 6302) & 4, 4);
}

TEST_F(ZrSimRun, PerPumpLoadEndsWithTheValveSwitchAndAnExternalStart)
{
    Start("ASK3");
    SimOk("set vq 5301 2");
    // The order matters: 5506 starts the run and is refused with 4 until the mode (5507) and the
    // flow code (5086) have been set.
    for (const auto& [reg, value] : std::vector<std::pair<int, int>>{{5502, 1}, {5507, 1}, {5086, 20}, {5087, 3}, {5506, 1}})
        SimOk("set vq " + std::to_string(reg) + " " + std::to_string(value));
    SimOk("advance 1");
    // Running; flow code 20 * 0.05 = 1.0, read as 1000; and 2 of the 3 seconds left.
    EXPECT_EQ(Process().Registers("vq", 6112, 3), (std::vector<uint16_t>{1, 1000, 2}));
    EXPECT_EQ(Reg("vq", 6105), 1);
    EXPECT_EQ(Reg("vq", 6304), 0);
    // Completes the 3 s. The end of the run moves the valve to 2, and that contact starts the
    // armed detector: bits 0 and 1 are both set, as after the autosampler's signal.
    SimOk("advance 2");
    EXPECT_EQ(Reg("vq", 6105), 2);
    EXPECT_EQ(Reg("vq", 6112), 0);
    EXPECT_EQ(Reg("vq", 6304), 1);
    EXPECT_EQ(Reg("vq", 6302) & 3, 3);
    // A manual external start counts too, and marks an injection in the run.
    SimOk("start-input vq sample=std2 vol=10");
    EXPECT_EQ(Reg("vq", 6304), 2);
    EXPECT_EQ(Reg("vq", 6305), 1);
}

} // namespace
