#pragma once
// An instrument whose devices talk to the instrument simulator over TCP,
// with a recording stand-in for the workstation's main window.
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "testing/TestDatabase.h"
#include "testing/sim/SimFixture.h"

class ZrDevice;
class ZrSubDevice;

class InstrumentOnSim : public SimFixture {
protected:
    void TearDown() override;

    // Starts the simulator with one module per (id, model) pair and builds
    // the instrument with one device per module, all units included.
    // extra: more scenario members after "modules" (wiring, samples ...);
    // args: the simulator's clock.
    void Build(const std::vector<std::pair<std::string, std::string>>& modules, const std::string& extra = "",
               const std::vector<std::string>& args = {"--manual-clock"});
    ZrSubDevice* Unit(int machineType);
    // Write requests (not reads) module id received after seq, as hex.
    std::vector<std::string> Writes(const std::string& id, uint64_t since = 0);
    uint64_t LastSeq(const std::string& id);
    // An FC06 request to slave 1, as the simulator logs it.
    static std::string Write06(int reg, int value);
    // Messages posted to the main window so far (delivered now), as lParam
    // values of msg.
    std::vector<LPARAM> Posted(UINT msg);

    TestDatabase db;
    std::unique_ptr<ZrQueueWindow> mainWnd;
    std::unique_ptr<ZrInstrument> instrument;

private:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> m_messages;
};
