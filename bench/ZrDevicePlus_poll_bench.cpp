// One device with six units polled at its fastest period (100 ms) for a
// simulated hour: the framework's cost per poll (state hand-over, ring
// buffers, monitor posts, time program) and the ring buffers' memory, which
// must not grow once they are full.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"
#include "ZrDevicePlus/ZrDevice.h"

#include <benchmark/benchmark.h>

namespace {
// One poll each 100 ms gives 36000 polls in the hour.
constexpr int kPollsPerHour = 3600 * 1000 / 100;

// The state is set before it is enabled, because SetEnabled goes through GetState. The typed
// pointer returned lets the caller write that unit's own fields.
template <class Unit, class State>
Unit* AddUnit(ZrDevice& device)
{
    auto* unit = new Unit(&device);
    unit->SetState(new State);
    unit->GetState()->SetEnabled(true);
    device.AddSubDevice(unit);
    return unit;
}

// Counts capacity, not the values held, so a buffer that reallocates shows up as growth. The pump
// and the temperature unit have a second buffer, which the loop over the units does not reach.
long BufferBytes(ZrDevice& device, ZrSubDevice_LC* pump, ZrSubDevice_Temp* temp)
{
    long capacity = pump->GetRTBuffer2().GetCapacity() + temp->GetRTBuffer2().GetCapacity();
    for (ZrSubDevice* unit : device.GetSubDevices())
        capacity += unit->GetRTBuffer().GetCapacity();
    return capacity * static_cast<long>(sizeof(double));
}

// Calls the units' poll directly on this thread with no wait between polls, so the time measured
// is work and not the 100 ms period.
void BM_DevicePollHour(benchmark::State& state)
{
    for (auto _ : state) {
        // A new device for each iteration makes the buffers start afresh.
        ZrDevice device;
        auto* pump = AddUnit<ZrSubDevice_LC, ZrSubDeviceState_LC>(device);
        auto* temp = AddUnit<ZrSubDevice_Temp, ZrSubDeviceState_Temp>(device);
        auto* det = AddUnit<ZrSubDevice_Detector, ZrSubDeviceState_Detector>(device);
        auto* supp = AddUnit<ZrSubDevice_Supp, ZrSubDeviceState_Supp>(device);
        auto* eluent = AddUnit<ZrSubDevice_Eluent, ZrSubDeviceState_Eluent>(device);
        // Its state is left as created, so the pointer is not kept, but the loop below still polls
        // it.
        AddUnit<ZrSubDevice_AS, ZrSubDeviceState_AS>(device);
        long firstHalf = 0;
        for (int i = 0; i < kPollsPerHour; ++i) {
            // What a state load would leave behind.
            pump->GetState()->m_flow = 1.0 + (i % 7) * 0.001;
            // The remainders make the readings vary from poll to poll: pressure climbs from 8.00
            // to 8.10 in eleven polls, then starts over.
            pump->GetState()->m_pressure = 8.0 + (i % 11) * 0.01;
            temp->GetState()->m_tempCol = 35.0;
            det->GetState()->m_cond = (i % 100) * 0.01;
            supp->GetState()->m_current = 50;
            eluent->GetState()->m_actualConc = 30.0;
            for (ZrSubDevice* unit : device.GetSubDevices())
                unit->Pool();
            // Taken after poll 18001; the buffers must have reached their full size by then for
            // the growth to come out as 0.
            if (i == kPollsPerHour / 2)
                firstHalf = BufferBytes(device, pump, temp);
        }
        const long end = BufferBytes(device, pump, temp);
        state.counters["buffer_bytes"] = static_cast<double>(end);
        state.counters["growth_second_half_bytes"] = static_cast<double>(end - firstHalf);
        benchmark::DoNotOptimize(end);
    }
    state.counters["polls"] = kPollsPerHour;
    // The inverted rate is time divided by polls: 36000 polls in 72 ms would show as 2
    // microseconds.
    state.counters["time_per_poll"] =
        benchmark::Counter(static_cast<double>(kPollsPerHour) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK(BM_DevicePollHour)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
