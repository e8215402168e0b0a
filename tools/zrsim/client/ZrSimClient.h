#pragma once
// Starts the instrument simulator zrsim, reads its ready line, talks to its
// control socket and stops it by its pid. For tests, benchmarks and the
// workstation script's helpers; links nothing of the system.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZrSimModule {
    std::string id, model;
    std::string pty, link; // empty without a pty
    int tcp = 0, udp = 0;  // 0 without
};

struct ZrSimFrame {
    uint64_t seq = 0;
    char dir = 0; // '>' request received, '<' answer sent
    std::string hex; // upper-case, no spaces
};

class ZrSimProcess {
public:
    ZrSimProcess() = default;
    ~ZrSimProcess();
    ZrSimProcess(const ZrSimProcess&) = delete;
    ZrSimProcess& operator=(const ZrSimProcess&) = delete;

    // The program: $ORVEL_BIN_DIR/zrsim when it exists, else the built one.
    static std::string ProgramPath();

    // Starts zrsim --scenario path plus args and waits up to timeoutS for
    // its ready line. False with Error() (the simulator's own message when
    // it stopped).
    bool Start(const std::string& scenarioPath, const std::vector<std::string>& args = {}, int timeoutS = 30);
    // Terminates the process by its pid and waits for it (killed after 10 s).
    void Stop();
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    const std::string& Error() const { return m_error; }
    const std::string& ReadyLine() const { return m_ready; }
    const std::string& ControlPath() const { return m_control; }
    const std::vector<ZrSimModule>& Modules() const { return m_modules; }
    // Null for an unknown id.
    const ZrSimModule* Module(const std::string& id) const;

    // One control command; its answer line ("ok ..." or "err ..."), or ""
    // when the simulator cannot be reached.
    std::string Command(const std::string& line, int timeoutS = 30);
    // The frame log of a module after sequence number since.
    std::vector<ZrSimFrame> Frames(const std::string& id, uint64_t since = 0);
    // Input registers as the module would answer them; empty on an error.
    std::vector<uint16_t> Registers(const std::string& id, int reg, int count = 1);

private:
    bool ParseReady(const std::string& line);

    pid_t m_pid = -1;
    int m_controlFd = -1;
    std::string m_error, m_ready, m_control, m_stderrPath;
    std::vector<ZrSimModule> m_modules;
};
