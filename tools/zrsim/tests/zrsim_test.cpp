// The simulator by itself: transports, frames, faults, clock, bad input.
#include "support/SimLink.h"
#include "testing/kit/FileText.h"
#include "testing/kit/TempAppFolder.h"
#include "testing/kit/WaitFor.h"
#include "testing/sim/SimFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// One vq module sits behind three transports, so state written over one can be read over another.
// The tests take the real pty path and port numbers from SimModule, not from this text.
const char* kVqEverywhere = R"({
  "seed": 7,
  "modules": [
    {"id": "vq", "model": "VQ7", "transports": [{"pty": ""}, {"tcp": 0}, {"udp": 0}]},
    {"id": "eg", "model": "EluentExt", "transports": [{"tcp": 0}]}
  ]
})";

// Adds Modbus links to the simulator that SimFixture runs. Tests drive two channels: SimOk and Sim
// send control commands, while a SimLink talks to a module as a master would.
class ZrSim : public SimFixture {
protected:
    std::unique_ptr<SimLink> Link(const std::string& id, LinkKind kind)
    {
        // StartSim must have run first, as the path and ports come from the running module.
        // SimLink uses the path just for a pty and the port just for sockets, so the argument that
        // does not apply is ignored.
        const ZrSimModule& m = SimModule(id);
        auto l = std::make_unique<SimLink>(kind, m.pty, kind == LinkKind::Tcp ? m.tcp : m.udp);
        EXPECT_TRUE(l->Ok());
        return l;
    }
    std::string Exchange(SimLink& l, const std::string& request, size_t answerLen)
    {
        // The request is given without its CRC, which Send appends; the answer keeps its CRC,
        // hence the WithCrcHex around expected texts. A timeout shows up as a shorter string.
        return HexOf(l.Exchange(BytesOf(request), answerLen));
    }
};

TEST_F(ZrSim, AnswersIdentityAndWritesOverEveryTransport)
{
    StartSim(kVqEverywhere);
    for (LinkKind kind : {LinkKind::Pty, LinkKind::Tcp, LinkKind::Udp}) {
        auto l = Link("vq", kind);
        // A read answer is address, function, byte count, two bytes per register and two of CRC:
        // three registers from 4000 (0F A0) make 5 + 6 = 11 bytes.
        EXPECT_EQ(Exchange(*l, "01 04 0F A0 00 03", 11), WithCrcHex("01 04 06 00 0E 00 01 00 00"));
        // Writes are echoed; the frames are the reference frames of the maps.
        for (const char* w : {"01 06 15 7D 00 01 DC 1E", "01 06 13 DA 03 E8 AC 0B", "01 06 13 9D 00 02 9D 61",
                              "01 06 13 89 0D AC 58 49", "01 06 14 B4 00 05 0C 1F", "01 06 14 B5 00 02 1C 1D"}) {
            // These frames already end in their CRC, so Send must not add another.
            ASSERT_TRUE(l->Send(BytesOf(w), false));
            EXPECT_EQ(HexOf(l->Receive(8)), w);
        }
    }
    // The second write put 03E8 (1000) into register 5082 (13 DA); 6108 reads it back.
    EXPECT_EQ(Process().Registers("vq", 6108), std::vector<uint16_t>{1000});
}

TEST_F(ZrSim, ReadsBlocksAndRefusesUnknownRegistersAndValues)
{
    StartSim(kVqEverywhere);
    auto l = Link("vq", LinkKind::Pty);
    SimOk("set vq 5501 1");
    SimOk("set vq 5082 1500");
    SimOk("advance 60");
    // Pump block: flow 1.500 at its set point, running.
    const Bytes pump = l->Exchange(BytesOf("01 04 17 DB 00 05"), 15);
    // Must stop the test on a short answer, because the indexing below would run past the end.
    ASSERT_EQ(pump.size(), 15u);
    // Register 6107 + k sits at bytes 3 + 2k and 4 + 2k, high byte first: 6107 at 3, 6108 at 5 and
    // 6111 at 11.
    EXPECT_EQ(pump[3] << 8 | pump[4], 1500);
    EXPECT_EQ(pump[5] << 8 | pump[6], 1500);
    EXPECT_EQ(pump[11] << 8 | pump[12], 1);
    const struct {
        const char* request;
        const char* answer;
    } refusals[] = {
        {"01 04 00 10 00 01", "01 84 02"},  // no such register
        {"01 06 00 10 00 01", "01 86 02"},
        {"01 06 14 B4 00 00", "01 86 03"},  // rate 0 Hz
        {"01 06 15 7D 00 07", "01 86 03"},  // pump 7
        {"01 04 17 70 00 7E", "01 84 03"},  // 126 registers
        {"01 02 00 00 00 01", "01 82 01"},  // function 02 is not served
    };
    // A refusal repeats the function code with its top bit set (04 becomes 84, 06 becomes 86),
    // then one exception code: 01 for the function, 02 for the address, 03 for the value. With the
    // CRC that is 5 bytes.
    for (const auto& r : refusals)
        EXPECT_EQ(Exchange(*l, r.request, 5), WithCrcHex(r.answer)) << r.request;
    // A request for another slave is not answered; the next one is.
    ASSERT_TRUE(l->Send(BytesOf("02 04 0F A0 00 03")));
    // Had the request to slave 02 been answered, those bytes would come first and spoil this
    // comparison.
    EXPECT_EQ(Exchange(*l, "01 04 0F A0 00 03", 11), WithCrcHex("01 04 06 00 0E 00 01 00 00"));
}

TEST_F(ZrSim, PtyIsRawSoARequestIsNeverEchoed)
{
    StartSim(kVqEverywhere);
    auto l = Link("vq", LinkKind::Pty);
    // The normal answer to FC06 equals the request, so it has to be suppressed: bytes that still
    // came back could then only be an echo, and they would precede the identity answer below.
    SimOk("fault vq noanswer count=1");
    // Unanswered FC06: an echoing line discipline would hand it back here.
    ASSERT_TRUE(l->Send(BytesOf("01 06 15 7D 00 01")));
    EXPECT_EQ(Exchange(*l, "01 04 0F A0 00 03", 11), WithCrcHex("01 04 06 00 0E 00 01 00 00"));
}

TEST_F(ZrSim, FaultsAsATable)
{
    StartSim(kVqEverywhere);
    auto l = Link("vq", LinkKind::Tcp);
    const std::string id = "01 04 0F A0 00 03";
    const std::string idAnswer = WithCrcHex("01 04 06 00 0E 00 01 00 00");
    Bytes badCrc = WithCrc(BytesOf("01 04 06 00 0E 00 01 00 00"));
    // Changes just the last CRC byte, so the frame keeps its length and payload but its check
    // fails.
    badCrc.back() ^= 0x5A;
    const struct {
        const char* fault;
        int unanswered; // identity requests that get no answer first
        std::string answer;
    } cases[] = {
        {"noanswer count=2", 2, idAnswer},
        {"badcrc count=1", 0, HexOf(badCrc)},
        {"garbage count=1", 0, "FF 00 55 AA " + idAnswer},
        {"split=5 count=1", 0, idAnswer},
        {"delay=200 count=1", 0, idAnswer},
        {"exception=6 reg=4001 count=1", 0, WithCrcHex("01 84 06")},
        {"exception=3 fail-write=5082", 0, idAnswer}, // reads are not touched
    };
    for (const auto& c : cases) {
        // Removes the previous row's fault. The clear comes at the start of a round, so the last
        // row's fault outlives the loop, and the write check after it depends on that; keep that
        // row last.
        SimOk("clear vq");
        SimOk(std::string("fault vq ") + c.fault);
        for (int i = 0; i < c.unanswered; ++i)
            ASSERT_TRUE(l->Send(BytesOf(id)));
        // The length follows from the expected text, such as 4 + 11 = 15 for garbage and 5 for an
        // exception. Reading exactly that much leaves no bytes over for the next exchange on this
        // stream.
        const size_t n = BytesOf(c.answer).size();
        EXPECT_EQ(Exchange(*l, id, n), c.answer) << c.fault;
        // Spent or untouched, the next identity read is normal.
        EXPECT_EQ(Exchange(*l, id, 11), idAnswer) << c.fault;
    }
    // The refused write and the write faults' triggers.
    EXPECT_EQ(Exchange(*l, "01 06 13 DA 03 E8", 5), WithCrcHex("01 86 03"));
    SimOk("clear vq");
    SimOk("fault vq noanswer on-write=5501 count=1");
    // The triggering write itself is still echoed; the silence starts with the next request.
    EXPECT_EQ(Exchange(*l, "01 06 15 7D 00 01", 8), "01 06 15 7D 00 01 DC 1E");
    ASSERT_TRUE(l->Send(BytesOf(id)));            // silent after the write
    EXPECT_EQ(Exchange(*l, id, 11), idAnswer);     // count spent
    // No test step has advanced the clock yet, so it stands at 0 and the fault stays dormant until
    // the advance to 100.
    SimOk("fault vq exception=6 at=100");
    EXPECT_EQ(Exchange(*l, id, 11), idAnswer);
    SimOk("advance 100");
    EXPECT_EQ(Exchange(*l, id, 5), WithCrcHex("01 84 06"));
    SimOk("clear vq exception");
    // The clock is at 100 here, so the silence covers simulated time up to 110, which the advance
    // by 10 reaches.
    SimOk("fault vq noanswer for=10");
    ASSERT_TRUE(l->Send(BytesOf(id)));
    SimOk("advance 10");
    EXPECT_EQ(Exchange(*l, id, 11), idAnswer);
}

TEST_F(ZrSim, SplitAnswerComesInPieces)
{
    StartSim(kVqEverywhere);
    auto l = Link("vq", LinkKind::Pty);
    SimOk("fault vq split=300 count=1");
    ASSERT_TRUE(l->Send(BytesOf("01 04 0F A0 00 03")));
    // The first piece (a third) comes long before the rest.
    const Bytes first = l->Receive(11, 150);
    EXPECT_LT(first.size(), 11u);
    Bytes all = first;
    // Asks for just the missing bytes under the long default timeout; joined, the pieces must form
    // the unbroken frame.
    const Bytes rest = l->Receive(11 - first.size());
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(HexOf(all), WithCrcHex("01 04 06 00 0E 00 01 00 00"));
}

TEST_F(ZrSim, DisconnectClosesTcpAndHangupClosesThePty)
{
    StartSim(kVqEverywhere);
    auto tcp = Link("vq", LinkKind::Tcp);
    SimOk("fault vq disconnect");
    EXPECT_TRUE(tcp->PeerGone());
    // Built directly, not through Link, which would expect the connection to be open. The same
    // port is used before and after the fault.
    SimLink again(LinkKind::Tcp, "", SimModule("vq").tcp);
    // True needs a connection that opens and is then closed, since PeerGone gives false for a link
    // that failed to connect.
    EXPECT_TRUE(again.PeerGone()); // refused while disconnected
    SimOk("clear vq disconnect");
    SimLink after(LinkKind::Tcp, "", SimModule("vq").tcp);
    EXPECT_EQ(HexOf(after.Exchange(BytesOf("01 04 0F A0 00 03"), 11)), WithCrcHex("01 04 06 00 0E 00 01 00 00"));

    auto pty = Link("vq", LinkKind::Pty);
    SimOk("fault vq hangup");
    EXPECT_TRUE(pty->PeerGone());
    SimOk("clear vq hangup");
    // The path is asked for again after the hangup instead of reusing the one SimModule gave at
    // the start.
    const std::string info = Sim("info vq");
    const auto at = info.find("pty=");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the 4 characters of "pty=" and stops at the next space. In "ok pty=/dev/pts/5 x", at
    // is 3 and the space is at 17, so 17 - 3 - 4 = 10 characters remain. Without a space, substr
    // clamps to the end of the text.
    const std::string path = info.substr(at + 4, info.find(' ', at) - at - 4);
    SimLink reopened(LinkKind::Pty, path, 0);
    EXPECT_EQ(HexOf(reopened.Exchange(BytesOf("01 04 0F A0 00 03"), 11)),
              WithCrcHex("01 04 06 00 0E 00 01 00 00"));
}

TEST_F(ZrSim, UnitFaults)
{
    StartSim(kVqEverywhere);
    SimOk("set vq 5501 1");
    SimOk("fault vq leak");
    // 6110 holds the error (1 leak, 2 overpressure, 0 none) and 6111 the run state, so a leak also
    // stops the pump that was just started.
    EXPECT_EQ(Process().Registers("vq", 6110, 2), (std::vector<uint16_t>{1, 0}));
    // While the leak lasts the pump cannot be restarted, and the control channel reports the
    // refusal as a Modbus exception number.
    EXPECT_EQ(Sim("set vq 5501 1"), "err refused with exception 4");
    SimOk("clear vq leak");
    SimOk("fault vq overpressure");
    EXPECT_EQ(Process().Registers("vq", 6110), std::vector<uint16_t>{2});
    SimOk("clear vq");
    EXPECT_EQ(Process().Registers("vq", 6110), std::vector<uint16_t>{0});

    SimOk("set eg 8700 1");
    SimOk("set eg 8702 500");
    SimOk("advance 120");
    // After 120 s both registers have settled at the 500 set above, which gives the mismatch a
    // known base.
    EXPECT_EQ(Process().Registers("eg", 8502, 2), (std::vector<uint16_t>{500, 500}));
    SimOk("fault eg eg-mismatch=10");
    // The mismatch raises 8503 by a tenth, 500 to 550, with no advance in between.
    EXPECT_EQ(Process().Registers("eg", 8503), std::vector<uint16_t>{550});
}

TEST_F(ZrSim, UnknownControlCommandsAnswerErrAndChangeNothing)
{
    StartSim(kVqEverywhere);
    SimOk("set vq 5082 1000");
    // Control commands must not count as Modbus traffic, so the frame count is compared again at
    // the end.
    const uint64_t before = Frames("vq").size();
    for (const char* bad : {"frobnicate", "fault vq nosuch", "fault eg leak", "fault vq noanswer when=3",
                            "fault vq delay", "get nosuch 4000", "get vq 4000 0", "set vq 5082",
                            "advance -1", "speed 2", "clear vq nosuch", "vial vq 1 empty", "start-input eg"}) {
        // rfind with position 0 tests just the start of the reply, so "err" further along does not
        // pass.
        EXPECT_EQ(Sim(bad).rfind("err", 0), 0u) << bad;
    }
    // A bare "ok" means the list is empty: none of the rejected fault commands left a partly set
    // fault behind.
    EXPECT_EQ(Sim("faults vq"), "ok");
    EXPECT_EQ(Sim("faults eg"), "ok");
    EXPECT_EQ(Frames("vq").size(), before);
    EXPECT_EQ(Process().Registers("vq", 6108), std::vector<uint16_t>{1000});
}

TEST_F(ZrSim, ManualClockMovesOnlyWhenTold)
{
    StartSim(kVqEverywhere);
    EXPECT_EQ(Sim("time"), "ok 0.000000");
    SimOk("set vq 5500 2");
    SimOk("set vq 5001 3500");
    EXPECT_EQ(Sim("advance 600"), "ok 600.000000");
    // First order with tau 60 s: after ten time constants the oven is there.
    const auto col = Process().Registers("vq", 6104);
    ASSERT_EQ(col.size(), 1u);
    // After ten time constants the remaining gap is e^-10, about 0.000045 of the step. Even a step
    // of the full 3500 leaves 0.16, well within 2.
    EXPECT_NEAR(col[0], 3500, 2);
    EXPECT_EQ(Sim("time"), "ok 600.000000");
}

TEST_F(ZrSim, SpeedFactorScalesTheClock)
{
    StartSim(kVqEverywhere, {"--speed", "1000"});
    // Real time passes; at 1000x the simulated clock runs far ahead of it.
    EXPECT_TRUE(WaitFor([&] {
        const std::string t = Sim("time");
        // The length check keeps substr and stod from throwing on a reply too short to hold a
        // number after "ok ". At 1000x, 50 simulated seconds take about 50 ms.
        return t.size() > 3 && std::stod(t.substr(3)) > 50;
    }));
    // A clock that runs by itself refuses to be advanced by hand.
    EXPECT_EQ(Sim("advance 1").rfind("err", 0), 0u);
}

TEST_F(ZrSim, TimelineFrameLogFileAndStandAloneModels)
{
    char name[] = "/tmp/zrsim-log-XXXXXX";
    // mkstemp fills in the X characters in place, so name must be a writable array. Only the
    // unique path is needed; the simulator gets it through --log.
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    StartSim(R"({"modules": [
        {"id": "vq", "model": "VQ7", "transports": [{"tcp": 0}]},
        {"id": "uv", "model": "ZRUV6", "transports": [{"tcp": 0}]},
        {"id": "p", "model": "ZRP6", "transports": [{"udp": 0}]}],
      "timeline": [{"at_s": 50, "do": "fault vq leak"}]})",
             {"--manual-clock", "--log", name});
    EXPECT_EQ(Process().Registers("vq", 6110), std::vector<uint16_t>{0});
    // Lands exactly on at_s, which is enough for the entry to fire.
    SimOk("advance 50");
    EXPECT_EQ(Process().Registers("vq", 6110), std::vector<uint16_t>{1});
    // Stand-alone modules: identity, their own blocks, nothing else.
    auto uv = Link("uv", LinkKind::Tcp);
    EXPECT_EQ(Exchange(*uv, "01 04 0F A0 00 03", 11), WithCrcHex("01 04 06 00 14 00 01 00 00"));
    // Writes 254 (00 FE) to 5310; the next read finds it at 6310 (18 A6).
    EXPECT_EQ(Exchange(*uv, "01 06 14 BE 00 FE", 8), WithCrcHex("01 06 14 BE 00 FE"));
    EXPECT_EQ(Exchange(*uv, "01 04 18 A6 00 01", 7), WithCrcHex("01 04 02 00 FE"));
    EXPECT_EQ(Exchange(*uv, "01 04 17 DB 00 05", 5), WithCrcHex("01 84 02")); // no pump
    auto pump = Link("p", LinkKind::Udp);
    EXPECT_EQ(Exchange(*pump, "01 04 0F A0 00 01", 7), WithCrcHex("01 04 02 00 15"));
    EXPECT_EQ(Exchange(*pump, "01 04 17 70 00 0C", 5), WithCrcHex("01 84 02")); // no detector
    const std::string log = ReadAll(name);
    // Logged frames are hex without spaces, > for a request and < for an answer. The search text
    // omits the CRC, so it matches the start of the frame.
    EXPECT_NE(log.find(" uv > 01040FA00003"), std::string::npos) << log;
    EXPECT_NE(log.find(" p < 0104020015"), std::string::npos) << log;
    unlink(name);
}

// One faulty scenario: name becomes the test's suffix, so it must be unique and alphanumeric; text
// is the file's content; place is a part of the message that points at the fault.
struct BadScenario {
    const char* name;
    const char* text;
    const char* place;
};

// Uses no SimFixture, because here the simulator is expected not to start.
class ZrSimBadScenario : public ::testing::TestWithParam<BadScenario> {};

TEST_P(ZrSimBadScenario, StopsWithTheFileAndThePlace)
{
    char name[] = "/tmp/zrsim-bad-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // A short write would leave a different scenario on disk and could make the test pass for the
    // wrong reason.
    ASSERT_EQ(write(fd, GetParam().text, strlen(GetParam().text)), static_cast<ssize_t>(strlen(GetParam().text)));
    close(fd);
    ZrSimProcess sim;
    EXPECT_FALSE(sim.Start(name));
    // The message must name both the file and the place within it, so each is searched for
    // separately.
    EXPECT_NE(sim.Error().find(name), std::string::npos) << sim.Error();
    EXPECT_NE(sim.Error().find(GetParam().place), std::string::npos) << sim.Error();
    unlink(name);
}

// Syntax errors are located by line, as with the comma missing on the third line of NotJson;
// content errors by a path such as modules[1].model, with indexes from 0. The column is left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZrSimBadScenario,
    ::testing::Values(
        BadScenario{"NotJson", "{\n  \"modules\": [\n    {\"id\": \"vq\" \"model\": \"VQ7\"}\n  ]\n}", "line 3 column"},
        BadScenario{"UnknownModel", R"({"modules": [{"id": "a", "model": "VQ7"}, {"id": "b", "model": "VQ99"}]})",
                    "modules[1].model: unknown model \"VQ99\""},
        BadScenario{"UnknownKey", R"({"modules": [{"id": "a", "model": "VQ7", "pumpp": {}}]})", "modules[0].pumpp"},
        BadScenario{"NoModules", R"({"seed": 1})", "modules"},
        BadScenario{"BadWiring",
                    R"({"modules": [{"id": "a", "model": "VQ7"}], "wiring": [{"from": "a.signalA", "to": "a.detector"}]})",
                    "wiring[0].from"},
        BadScenario{"EarlySignal",
                    R"({"modules": [{"id": "as", "model": "ASK3", "timing": {"move_s": 1, "draw_s": 1}}]})",
                    "modules[0].timing"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no file there is no place to report, so just the path is required in the message.
TEST(ZrSimFile, MissingScenarioFileIsNamed)
{
    ZrSimProcess sim;
    EXPECT_FALSE(sim.Start("/nonexistent/scenario.json"));
    EXPECT_NE(sim.Error().find("/nonexistent/scenario.json"), std::string::npos) << sim.Error();
}

} // namespace

namespace {

// Within [COM] an existing key is replaced where it stands (COM7), a new one goes at the section's
// end before [Tail] (COM8), and unlisted keys stay (COM1). COM3 under [Other] shows that other
// sections are left alone.
TEST(SimFixturePortMap, RewritesItsKeysAndKeepsTheRest)
{
    TempAppFolder app;
    app.WriteFile("comports.ini", "[Other]\nCOM3=x\n[COM]\nCOM1=/dev/ttyUSB0\nCOM7=/dev/old\n[Tail]\nk=v\n");
    SimFixture::WritePortMap(app.Path(), {{7, "/dev/pts/9"}, {8, "/dev/pts/10"}});
    EXPECT_EQ(ReadAll(app.Path() + "/comports.ini"),
              "[Other]\nCOM3=x\n[COM]\nCOM1=/dev/ttyUSB0\nCOM7=/dev/pts/9\nCOM8=/dev/pts/10\n[Tail]\nk=v\n");
    // With no comports.ini to start from, the file and its [COM] section are created.
    TempAppFolder fresh;
    SimFixture::WritePortMap(fresh.Path(), {{2, "/dev/pts/4"}});
    EXPECT_EQ(ReadAll(fresh.Path() + "/comports.ini"), "[COM]\nCOM2=/dev/pts/4\n");
}

} // namespace
