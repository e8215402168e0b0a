/*
 * Runs the simulator for a test and turns what it reports into settings the pipes can use.
 * StartSim writes the scenario to a scratch file and hands over to StartSimFile, and StopSim ends
 * the process and removes that file. Serial access needs an order of calls: start, then MapPort,
 * then SerialConfig, which reads the port MapPort recorded. TCP and UDP settings come straight
 * from the module's entry.
 */
#include "testing/sim/SimFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void SimFixture::StartSim(const std::string& scenarioJson, const std::vector<std::string>& args)
{
    char name[] = "/tmp/zrsim-scenario-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    m_scenarioFile = name;
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the simulator opens it.
    std::ofstream(m_scenarioFile) << scenarioJson;
    StartSimFile(m_scenarioFile, args);
}

void SimFixture::StartSimFile(const std::string& path, const std::vector<std::string>& args)
{
    ASSERT_TRUE(m_sim.Start(path, args)) << m_sim.Error();
}

void SimFixture::StopSim()
{
    m_sim.Stop();
    // Only StartSim sets this name, so a file given directly to StartSimFile is kept.
    if (!m_scenarioFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_scenarioFile, ec);
        m_scenarioFile.clear();
    }
}

void SimFixture::SimOk(const std::string& command)
{
    const std::string a = m_sim.Command(command);
    EXPECT_EQ(a.rfind("ok", 0), 0u) << command << " -> " << a;
}

const ZrSimModule& SimFixture::SimModule(const std::string& id) const
{
    // The failed expectation does not end the test, so callers still get a valid reference, to an
    // empty module.
    static const ZrSimModule none;
    const ZrSimModule* m = m_sim.Module(id);
    EXPECT_NE(m, nullptr) << "no simulated module " << id;
    return m ? *m : none;
}

void SimFixture::WritePortMap(const std::string& folder, const std::map<int, std::string>& ports)
{
    const std::string path = folder + "/comports.ini";
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // Keeps every line but the keys rewritten; new keys go to the end of [COM].
    std::vector<std::string> out;
    bool inCom = false, sawCom = false;
    // With COM7=/a and COM8=/b under [COM] and {7: /c} to write, the old COM7 line is dropped,
    // COM8 stays and COM7=/c follows it, before the next section header or at the end of the file.
    auto flushNew = [&] {
        for (const auto& [port, dev] : ports)
            out.push_back("COM" + std::to_string(port) + "=" + dev);
    };
    for (const std::string& l : lines) {
        if (!l.empty() && l[0] == '[') {
            if (inCom)
                flushNew();
            inCom = l == "[COM]";
            sawCom |= inCom;
        } else if (inCom) {
            const auto eq = l.find('=');
            if (eq != std::string::npos && l.rfind("COM", 0) == 0
                && ports.count(std::atoi(l.substr(3, eq - 3).c_str())))
                continue;
        }
        out.push_back(l);
    }
    if (inCom)
        flushNew();
    if (!sawCom) {
        out.push_back("[COM]");
        flushNew();
    }
    std::ofstream o(path, std::ios::trunc);
    for (const std::string& l : out)
        o << l << "\n";
}

int SimFixture::MapPort(const std::string& id, int port)
{
    const ZrSimModule& m = SimModule(id);
    EXPECT_FALSE(m.pty.empty()) << id << " has no pty";
    const char* app = std::getenv("ORVEL_APP_DIR");
    EXPECT_TRUE(app && *app) << "ORVEL_APP_DIR is not set";
    if (app && *app && !m.pty.empty())
        WritePortMap(app, {{port, m.pty}});
    m_ports[id] = port;
    return port;
}

CSerialPipeConfig SimFixture::SerialConfig(const std::string& id) const
{
    // An unmapped module fails the test and yields port -1.
    const auto it = m_ports.find(id);
    EXPECT_NE(it, m_ports.end()) << "MapPort(\"" << id << "\", n) first";
    return CSerialPipeConfig(it == m_ports.end() ? -1 : it->second, 115200);
}

CTCPPipeConfig SimFixture::TcpConfig(const std::string& id) const
{
    CTCPPipeConfig c;
    c.m_ip.ScanNoPortA("127.0.0.1");
    c.m_ip.SetPort2(static_cast<unsigned short>(SimModule(id).tcp));
    return c;
}

CUDPPipeConfig SimFixture::UdpConfig(const std::string& id) const
{
    CUDPPipeConfig c;
    c.m_ip.ScanNoPortA("127.0.0.1");
    c.m_ip.SetPort2(static_cast<unsigned short>(SimModule(id).udp));
    return c;
}
