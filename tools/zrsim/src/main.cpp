// zrsim: serves simulated instrument modules as Modbus RTU slaves over
// pseudo-terminals, TCP and UDP on 127.0.0.1, scripted through a control
// socket. See the usage text.
#include "tools/zrsim/src/Sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* kUsage =
    "usage: zrsim --scenario FILE [--speed K | --manual-clock] [--control PATH] [--seed N] [--log FILE]\n";
const char* kHelp =
    "Prints one JSON ready line, then serves until SIGTERM or \"quit\".\n"
    "Control socket, one command a line, answers \"ok ...\" or \"err ...\":\n"
    "  time | advance S | speed K | quit\n"
    "  get MOD REG [N] | set MOD REG VAL | frames MOD [since=SEQ] | info MOD | faults MOD\n"
    "  start-input MOD [sample=NAME] [vol=UL] | vial MOD N SAMPLE|empty\n"
    "  fault MOD KIND[=V] [now|at=S|on-write=REG|fail-write=REG|reg=REG|next-inject|vial=N] [count=N|for=S]\n"
    "  clear MOD [KIND]\n"
    "Fault kinds: noanswer badcrc garbage split[=MS] delay=MS exception=CODE disconnect hangup\n"
    "  leak overpressure eg-mismatch=PCT as-error=CODE needle empty never-ready drop-signal\n"
    "  overflow detector-error=CODE\n";
}

// Returns 2 for a bad argument or a scenario that fails to load or open, 0 after the help text,
// and otherwise what Run returns.
int main(int argc, char** argv)
{
    zrsim::Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches no branch below and ends up
        // reported as an unknown argument.
        const bool hasValue = i + 1 < argc;
        if (a == "--scenario" && hasValue) {
            opt.scenario = argv[++i];
        } else if (a == "--speed" && hasValue) {
            char* end = nullptr;
            opt.speed = std::strtod(argv[++i], &end);
            // A leftover character refuses input such as "2x"; the negated comparison also refuses
            // NaN, which a plain "speed <= 0" would let through.
            if (*end || !(opt.speed > 0)) {
                std::fprintf(stderr, "zrsim: --speed needs a positive number\n%s", kUsage);
                return 2;
            }
        } else if (a == "--help") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        } else if (a == "--manual-clock") {
            opt.manualClock = true;
        } else if (a == "--control" && hasValue) {
            opt.control = argv[++i];
        } else if (a == "--seed" && hasValue) {
            char* end = nullptr;
            opt.seed = std::strtoull(argv[++i], &end, 10);
            if (*end) {
                std::fprintf(stderr, "zrsim: --seed needs a whole number\n%s", kUsage);
                return 2;
            }
            // Kept apart from the number, so that an explicit seed can be told from an absent
            // option whatever its value.
            opt.seedGiven = true;
        } else if (a == "--log" && hasValue) {
            opt.log = argv[++i];
        } else {
            std::fprintf(stderr, "zrsim: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (opt.scenario.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    zrsim::Sim sim(opt);
    std::string error;
    // Open runs after a successful Load, and the first of the two to fail supplies the error text.
    if (!sim.Load(error) || !sim.Open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf("%s\n", sim.ReadyLine().c_str());
    // Stdout into a pipe is fully buffered, so without the flush a parent process waiting for the
    // ready line would not see it while Run is serving.
    std::fflush(stdout);
    return sim.Run();
}
