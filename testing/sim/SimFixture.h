#pragma once
// A GoogleTest fixture around the instrument simulator: starts zrsim on a
// scenario, maps its pseudo-terminals to COM ports in "comports.ini" of the
// application folder, gives the channel settings of each module, and stops
// the simulator by its pid at teardown.
//
//   class MyTest : public SimFixture {};
//   TEST_F(MyTest, Reads) {
//       StartSim(R"({"modules":[{"id":"vq","model":"VQ7"}]})");
//       const int com = MapPort("vq", 7);          // COM7 -> the module's pty
//       CSerialPipeConfig cfg = SerialConfig("vq"); // port 7, 115200 8N1
//       ...; Sim("advance 5"); Frames("vq");
//   }
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "tools/zrsim/client/ZrSimClient.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class SimFixture : public ::testing::Test {
public:
    // Writes "comports.ini" entries into folder (the application folder),
    // keeping every other line.
    static void WritePortMap(const std::string& folder, const std::map<int, std::string>& ports);

protected:
    void TearDown() override { StopSim(); }

    // Starts zrsim on the scenario text (written to a scratch file); by
    // default with the manual clock. Fails the test without a ready line.
    void StartSim(const std::string& scenarioJson, const std::vector<std::string>& args = {"--manual-clock"});
    // The same with a scenario file.
    void StartSimFile(const std::string& path, const std::vector<std::string>& args = {"--manual-clock"});
    void StopSim();

    // Maps COM<port> to the module's pty in "comports.ini" of the
    // application folder ($ORVEL_APP_DIR), keeping the other entries.
    int MapPort(const std::string& id, int port);
    // Channel settings of a module: serial needs MapPort first.
    CSerialPipeConfig SerialConfig(const std::string& id) const;
    CTCPPipeConfig TcpConfig(const std::string& id) const;
    CUDPPipeConfig UdpConfig(const std::string& id) const;

    // A control command and its answer line.
    std::string Sim(const std::string& command) { return m_sim.Command(command); }
    // A control command that must answer "ok".
    void SimOk(const std::string& command);
    std::vector<ZrSimFrame> Frames(const std::string& id, uint64_t since = 0) { return m_sim.Frames(id, since); }
    const ZrSimModule& SimModule(const std::string& id) const;
    ZrSimProcess& Process() { return m_sim; }

private:
    ZrSimProcess m_sim;
    std::string m_scenarioFile;
    std::map<std::string, int> m_ports;
};
