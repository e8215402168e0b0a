// The instrument property grid on a simulated instrument (VQ7 and an
// external eluent generator): each button's command reaches the simulator
// as its frames, successful set points go to "InstrumentSetInfo.ini", and
// every command is refused while a sample runs, during maintenance and
// without the right to drive instruments.
#include <QApplication>
#include <filesystem>
#include <fstream>

#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ui/ZrInstrumentGridController.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrUI/PropertyGrid/CCustomItems.h"
#include "ZrUI/PropertyGrid/CSheetGridPane.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "testing/kit/ModbusCrc.h"

#include "support/InstrumentOnSim.h"
#include "support/UiTestApp.h"

namespace {
// Two uppercase digits per byte, high half first and without separators: 0x1F becomes "1F". The
// result is compared with logged requests as plain text, so case and spacing matter.
std::string Hex(const std::vector<unsigned char>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// An FC06 request to slave 1, as the simulator logs it.
std::string Write06(int reg, int value)
{
    // Register and value go out high byte first, followed by the checksum. Register 5503 is
    // 0x157F, so Write06(5503, 1) starts with 01 06 15 7F 00 01.
    return Hex(WithCrc({0x01, 0x06, static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg),
                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)}));
}

// Records the device of each pump stop, in order of arrival. It is registered with the global
// dispatcher for exactly its own lifetime.
class StopPumpListener : public ZrEventListener {
public:
    StopPumpListener()
    {
        // Pump stops are delivered under this id, although it speaks of the eluent. The cast in
        // the callback skips events of another type.
        m_listenerId = "IC_EventListenerStopEluent";
        m_callback = [this](ZrEvent* e) {
            if (auto* stop = dynamic_cast<ZrEvent_StopPump*>(e))
                devices.push_back(stop->m_device);
        };
        ZrEventDispatcher::GetInstance().AddEventListener(this);
    }
    // The callback holds this object's address, so it must be off the dispatcher's list before the
    // object dies.
    ~StopPumpListener() { ZrEventDispatcher::GetInstance().EraseEventListener(this); }
    std::vector<ZrDevice*> devices;
};

// Runs the grid against two simulated modules, with a fresh settings file and a logged-in
// administrator. A test shows the grid, prepares the simulator, calls Mark, presses a button, then
// compares Writes and Ini with what it expects.
class PropertyGrid : public InstrumentOnSim {
protected:
    void SetUp() override
    {
        Build({{"vq", "VQ7"}, {"eg", "EluentExt"}});
        // A failed assertion inside Build only leaves Build, so setup has to stop here itself.
        ASSERT_FALSE(HasFatalFailure());
        for (ZrSubDevice* unit : AllUnits())
            ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
        ini = ZrTool::GetApplicationPath() + "/InstrumentSetInfo.ini";
        // A file left by an earlier test would supply remembered set points and the debug flag.
        // The flag is static, so it is reloaded after the file is gone.
        std::filesystem::remove(ini);
        CZrSubDeviceGridItemController::ReloadDebug();
        LogIn(ROLE_ADMIN);
    }
    void TearDown() override
    {
        // The pane goes first because it uses the controller and was created on the host. All
        // three go before the base class takes down the units that the controller refers to.
        pane.reset();
        grid.reset();
        host.reset();
        InstrumentOnSim::TearDown();
    }

    void LogIn(int role)
    {
        // The counter outlives the single test, so each login creates a user with a name not used
        // before in this process: "user1", then "user2".
        static int n = 0;
        const std::string name = "user" + std::to_string(++n);
        ZrUserInfo user;
        user.m_name = name;
        user.m_userName = name;
        user.m_pwd = "Pw-" + name + "-9x";
        user.m_roleType = role;
        ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(name, "Pw-" + name + "-9x"));
    }

    void Show(std::vector<ZrSubDevice*> units)
    {
        // The pane goes before the controller it points to.
        pane.reset();
        grid = std::make_unique<ZrInstrumentGridController>(L"仪器1", "Instrument1", std::move(units));
        host = std::make_unique<QWidget>();
        host->resize(400, 700);
        pane = std::make_unique<CSheetGridPane>();
        pane->SetController(grid.get());
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 380, 680), host.get()), 1);
    }
    void ShowAll() { Show(AllUnits()); }

    // Returns null for a unit that has no category in the grid, such as the valve.
    CZrSubDeviceGridItemController* Category(ZrSubDevice* unit)
    {
        for (CZrSubDeviceGridItemController* c : grid->GetItemControllers())
            if (c->GetSubDevice() == unit)
                return c;
        return nullptr;
    }
    // Looks an item up by the control id kept in its item data. Ids are unique within one unit
    // only: 1066 closes the pump but zeroes the detector, so the unit is always part of the
    // search. A missing category or id gives null.
    CXTPPropertyGridItem* Item(ZrSubDevice* unit, int id)
    {
        CZrSubDeviceGridItemController* c = Category(unit);
        for (int i = 0; c && i < c->GetCategory()->GetChildCount(); ++i)
            if (static_cast<int>(c->GetCategory()->GetChild(i)->GetItemData()) == id)
                return c->GetCategory()->GetChild(i);
        return nullptr;
    }
    // The item must exist, since the result of the lookup is used unchecked.
    void Type(ZrSubDevice* unit, int id, const QString& text) { Item(unit, id)->SetValue(text); }
    void Press(ZrSubDevice* unit, int id)
    {
        CXTPPropertyGridItem* button = Item(unit, id);
        ASSERT_NE(button, nullptr) << id;
        // Feeds the item its present value, which runs the button's command without any mouse
        // event.
        button->OnValueChanged(button->GetValue());
    }
    // Fresh states of every unit after the simulator commands.
    void Prepare(const std::vector<std::string>& commands)
    {
        for (const std::string& c : commands)
            SimOk(c);
        // The commands change only the simulator; the grid decides from the unit states, so these
        // are read again. With an empty list this is just a refresh.
        for (ZrSubDevice* unit : AllUnits())
            ASSERT_EQ(unit->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED) << unit->m_name;
    }
    std::string Ini(const std::string& key)
    {
        // The default text makes a key that was never written distinguishable from a stored value.
        return ZrTool::GetIniString("Instrument1", key, "<none>", ini);
    }
    // Requests with writes of both modules since the marks.
    std::vector<std::string> Writes()
    {
        // The requests of the first module come first, then those of the generator with a prefix.
        // Order within a module is real, but order between the two is not shown.
        auto out = Requests("vq", vqMark);
        for (const std::string& r : Requests("eg", egMark))
            out.push_back("eg:" + r);
        return out;
    }
    // Call this right before a press, after any Prepare, so that Writes returns what the press
    // alone caused.
    void Mark()
    {
        vqMark = LastSeq("vq");
        egMark = LastSeq("eg");
    }

public:
    // These are public because the command table outside the class takes their addresses. Index 0
    // is the VQ7 and 1 the generator, in the order given to Build.
    ZrSubDevice* Pump() { return Unit(0, ZrUnitKind::Pump); }
    ZrSubDevice* Supp() { return Unit(0, ZrUnitKind::Supp); }
    ZrSubDevice* Temp() { return Unit(0, ZrUnitKind::Temp); }
    ZrSubDevice* Det() { return Unit(0, ZrUnitKind::Detector); }
    ZrSubDevice* Eluent() { return Unit(1, ZrUnitKind::EluentExt); }

protected:

    std::string ini;
    uint64_t vqMark = 0, egMark = 0;
    std::unique_ptr<ZrInstrumentGridController> grid;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CSheetGridPane> pane;
};

// One button with the fixture method that finds its unit. A member pointer is used because the
// units do not exist until a fixture has been set up.
struct Command {
    const char* what;
    ZrSubDevice* (PropertyGrid::*unit)();
    int button;
};
const Command kCommands[] = {
    {"supp set", &PropertyGrid::Supp, 1055},   {"supp close", &PropertyGrid::Supp, 1065},
    {"pump set", &PropertyGrid::Pump, 1056},   {"pump close", &PropertyGrid::Pump, 1066},
    {"col set", &PropertyGrid::Temp, 1070},    {"col close", &PropertyGrid::Temp, 1069},
    {"cell set", &PropertyGrid::Temp, 1072},   {"cell close", &PropertyGrid::Temp, 1071},
    {"eluent set", &PropertyGrid::Eluent, 1057}, {"eluent close", &PropertyGrid::Eluent, 1067},
    {"zero", &PropertyGrid::Det, 1066},        {"reset", &PropertyGrid::Det, 1067},
};
}

TEST_F(PropertyGrid, AnInstrumentWithoutUnitsShowsNothing)
{
    Show({});
    // Even the category of the instrument itself is left out when there are no units.
    EXPECT_EQ(pane->m_grid.GetCategoryCount(), 0);
}

TEST_F(PropertyGrid, FreshSettingsShowTheDefaults)
{
    ShowAll();
    // The instrument, then pump, temperature, detector, suppressor and eluent
    // generator: the VQ7's valve has no category.
    ASSERT_GE(pane->m_grid.GetCategoryCount(), 6);
    CXTPPropertyGridItem* instrument = pane->m_grid.GetCategory(0);
    EXPECT_EQ(instrument->GetCaption(), QStringLiteral("仪器1"));
    ASSERT_EQ(instrument->GetChildCount(), 1);
    EXPECT_EQ(instrument->GetChild(0)->GetCaption(), QStringLiteral("设备维护"));
    EXPECT_EQ(instrument->GetChild(0)->GetValue(), QStringLiteral("否"));
    // The number of decimals depends on the quantity: none for the current, three for the flow,
    // two for temperatures and one for the concentration.
    EXPECT_EQ(Item(Supp(), 1045)->GetValue(), "10");
    EXPECT_EQ(Item(Pump(), 1046)->GetValue(), "0.300");
    EXPECT_EQ(Item(Temp(), 1003)->GetValue(), "35.00");
    EXPECT_EQ(Item(Temp(), 1004)->GetValue(), "35.00");
    EXPECT_EQ(Item(Eluent(), 1047)->GetValue(), "0.3");
    // The two items are the zero and reset buttons; the detector has no set point here.
    EXPECT_EQ(Category(Det())->GetCategory()->GetChildCount(), 2);
    EXPECT_EQ(Item(Supp(), 1045)->GetCaption(), QStringLiteral("抑制器电流"));
    EXPECT_EQ(Item(Pump(), 1046)->GetCaption(), QStringLiteral("流速"));
}

TEST_F(PropertyGrid, EachCommandReachesTheSimulatorAndIsRemembered)
{
    ShowAll();
    // The generator takes a flow only while it is on.
    Prepare({"set vq 5501 1", "set vq 6111 1", "set vq 6107 800", "set vq 6202 0", "set vq 6100 0",
             "set eg 8500 1"});
    // The recorder stays active through all the steps, and the check near the end proves that none
    // of them raised a message.
    MessageBoxRecorder boxes;
    StopPumpListener stops;

    Type(Supp(), 1045, "75");
    Mark();
    Press(Supp(), 1055);
    auto w = Writes();
    // The suppressor is switched on first and receives its current second; the comparison fixes
    // this order.
    EXPECT_EQ(w, (std::vector<std::string>{Write06(5503, 1), Write06(5116, 75)}));
    EXPECT_EQ(Ini("Supp"), "75");
    EXPECT_EQ(Ini("IsSuppOpen"), "1");

    // The simulator now reports the suppressor as on, the state from which it is closed.
    Prepare({"set vq 6202 1"});
    Mark();
    Press(Supp(), 1065);
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5503, 0)}));
    EXPECT_EQ(Ini("IsSuppOpen"), "0");

    // The pump's flow also goes to the eluent generator.
    Type(Pump(), 1046, "1.5");
    Mark();
    Press(Pump(), 1056);
    // The same flow is scaled differently for each module: 1.5 x 1000 = 1500 for the pump and 1.5
    // x 10 = 15 for the generator. The pump was prepared as running, so no switch-on write is
    // expected.
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5082, 1500), "eg:" + Write06(8701, 15)}));
    // Flows are stored with six decimals, whatever the grid shows.
    EXPECT_EQ(Ini("Pump"), "1.500000");
    EXPECT_EQ(Ini("IsPumpOpen"), "1.000000");

    Mark();
    Press(Pump(), 1066);
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5501, 0)}));
    // Closing the pump also announces the stop once, naming the device that holds the pump.
    EXPECT_EQ(stops.devices, (std::vector<ZrDevice*>{Device(0)}));
    EXPECT_EQ(Ini("IsPumpOpen"), "0");

    Type(Temp(), 1003, "40.5");
    Mark();
    Press(Temp(), 1070);
    // Register 5500 holds both heaters as bits, with value 2 for the column. The set point is sent
    // in hundredths: 40.5 x 100 = 4050.
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5500, 2), Write06(5001, 4050)}));
    EXPECT_EQ(Ini("ColTemp"), "40.500000");
    EXPECT_EQ(Ini("IsColOpen"), "1");
    // The other unit's bit of 5500 is kept as last read.
    Prepare({"set vq 6100 2"});
    Type(Temp(), 1004, "36");
    Mark();
    Press(Temp(), 1072);
    // The state read last says 2, so adding the cell's bit gives 2 + 1 = 3. Writing 1 alone would
    // switch the column off.
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5500, 3), Write06(5000, 3600)}));
    EXPECT_EQ(Ini("ConnTemp"), "36.000000");
    Prepare({"set vq 6100 3"});
    Mark();
    Press(Temp(), 1069);
    // From 3, taking away the column's 2 leaves 1, so the cell keeps heating.
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5500, 1)}));
    EXPECT_EQ(Ini("IsColOpen"), "0");
    Prepare({"set vq 6100 1"});
    Mark();
    Press(Temp(), 1071);
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5500, 0)}));
    EXPECT_EQ(Ini("IsConnOpen"), "0");

    // Eluent: isocratic mode, the concentration, then the pump's flow.
    Prepare({"set vq 6111 1", "set vq 6107 800"});
    Type(Eluent(), 1047, "12.5");
    Mark();
    Press(Eluent(), 1057);
    w = Writes();
    // Setting the generator may send further writes between these, so only the first, the last and
    // the presence of the concentration are fixed.
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(w.front(), "eg:" + Write06(7500, 0));
    // The concentration is sent in tenths: 12.5 x 10 = 125.
    EXPECT_NE(std::find(w.begin(), w.end(), "eg:" + Write06(8702, 125)), w.end());
    // This flow is the one the pump reports, not the one typed earlier: 800 stands for 0.8, and
    // 0.8 x 10 = 8.
    EXPECT_EQ(w.back(), "eg:" + Write06(8701, 8));
    EXPECT_EQ(Ini("Eluent"), "12.500000");
    EXPECT_EQ(Ini("IsEluentOpen"), "1");
    Mark();
    Press(Eluent(), 1067);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"eg:" + Write06(8700, 0)}));
    EXPECT_EQ(Ini("IsEluentOpen"), "0");

    Mark();
    Press(Det(), 1066);
    Press(Det(), 1067);
    // Both buttons write the same register, 2 for zero and 0 for reset. One mark covers both
    // presses, so their order is checked too.
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5021, 2), Write06(5021, 0)}));
    EXPECT_TRUE(boxes.texts.empty());

    // The remembered set points come back at the next fill.
    grid->ReFlush();
    // The stored text is parsed and formatted again for display: "1.500000" comes back as "1.500".
    EXPECT_EQ(Item(Supp(), 1045)->GetValue(), "75");
    EXPECT_EQ(Item(Pump(), 1046)->GetValue(), "1.500");
    EXPECT_EQ(Item(Temp(), 1003)->GetValue(), "40.50");
    EXPECT_EQ(Item(Eluent(), 1047)->GetValue(), "12.5");
}

TEST_F(PropertyGrid, FailedCommandsWriteNoSettings)
{
    ShowAll();
    Prepare({"set vq 5501 1", "set eg 8500 1"});
    MessageBoxRecorder boxes;
    // Only writes to the pump's flow register fail; the generator is a separate module and keeps
    // answering.
    SimOk("fault vq exception=2 fail-write=5082");
    Type(Pump(), 1046, "2.0");
    Mark();
    Press(Pump(), 1056);
    // A refused flow still reaches the eluent generator.
    const auto w = Writes();
    // 2.0 x 10 = 20, sent although the pump refused its own write.
    EXPECT_NE(std::find(w.begin(), w.end(), "eg:" + Write06(8701, 20)), w.end());
    // Neither the value nor the open flag may be stored, or the next fill would show a flow that
    // the pump never accepted.
    EXPECT_EQ(Ini("Pump"), "<none>");
    EXPECT_EQ(Ini("IsPumpOpen"), "<none>");
    // The failure shows no message box either, so a caller cannot count on one.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(PropertyGrid, UnitChecksOfTheSetButtons)
{
    ShowAll();
    MessageBoxRecorder boxes;
    // Suppressor and eluent need a running pump.
    Prepare({"set vq 6111 0"});
    Mark();
    Press(Supp(), 1055);
    Press(Eluent(), 1057);
    EXPECT_TRUE(Writes().empty());
    // One message per press and no write: the check comes before any request is sent.
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"请先开启泵", "请先开启泵"}));

    // Without a pump in the instrument.
    Show({Eluent()});
    boxes.texts.clear();
    // The pump is looked for among the units given to this grid. The VQ7 is still connected, but
    // it was not passed in, so its pump does not count.
    Press(Eluent(), 1057);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"未找到泵"}));

    // A leaking pump is not switched on.
    ShowAll();
    SimOk("fault vq leak");
    // No command is needed; the refresh brings the leak into the unit states, which the button's
    // check reads.
    Prepare({});
    boxes.texts.clear();
    Mark();
    Press(Pump(), 1056);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"漏液报警不能开泵"}));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(PropertyGrid, EveryCommandIsRefusedWhileRunningInMaintenanceAndWithoutTheRight)
{
    ShowAll();
    Prepare({"set vq 6111 1"});
    MessageBoxRecorder boxes;
    // Presses all twelve buttons for one reason of refusal. Messages and marks are reset per
    // button, so each must show exactly this one message and send nothing.
    auto refusedWith = [&](const char* message) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(c.what);
            boxes.texts.clear();
            Mark();
            Press((this->*c.unit)(), c.button);
            EXPECT_EQ(boxes.texts, (std::vector<QString>{QString::fromUtf8(message)}));
            EXPECT_TRUE(Writes().empty());
        }
    };

    // The run state is set directly on the unit objects. Every unit gets it, because the table
    // covers units of both modules.
    for (ZrSubDevice* unit : AllUnits())
        unit->GetState()->SetRunState(1);
    refusedWith("正在分析样品，不能操作");
    // Each condition is cleared before the next is set up; otherwise its message could appear in
    // place of the expected one.
    for (ZrSubDevice* unit : AllUnits())
        unit->GetState()->SetRunState(0);

    // Maintenance belongs to a device, so both modules need it for the whole table to be refused.
    Device(0)->SetMaintenance(true);
    Device(1)->SetMaintenance(true);
    refusedWith("维护状态，不能设置");
    Device(0)->SetMaintenance(false);
    Device(1)->SetMaintenance(false);

    // A role without the instrument's execute right.
    ZrUserRole::GetInstance()->SetRoleRight(ROLE_OPERATOR, MODULE_INSTRUMENT, RIGHT_VIEW);
    LogIn(ROLE_OPERATOR);
    refusedWith("没有操作设备的权限");
    std::filesystem::remove(ini);
    EXPECT_EQ(Ini("Pump"), "<none>");
}

TEST_F(PropertyGrid, DebugModeLetsOnlyAnAdministratorActOnARunningUnitAndIsAudited)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // flag is reloaded from it.
    std::ofstream(ini) << "[Orvel]\nDebug=1\n";
    CZrSubDeviceGridItemController::ReloadDebug();
    EXPECT_TRUE(CZrSubDeviceGridItemController::m_bDebug);
    ShowAll();
    MessageBoxRecorder boxes;
    // Only the detector runs, and it alone is pressed; without debug mode this press would be
    // refused.
    Det()->GetState()->SetRunState(1);

    Mark();
    Press(Det(), 1066);
    EXPECT_EQ(Writes(), (std::vector<std::string>{Write06(5021, 2)}));
    EXPECT_TRUE(boxes.texts.empty());
    bool audited = false;
    // The trail may hold entries from other actions and tests, so all are searched, and one match
    // is enough to set the flag.
    for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
        audited |= entry->Content.find("调试模式下操作运行中的设备") != std::string::npos;
    EXPECT_TRUE(audited);

    // Anyone else is still refused.
    LogIn(ROLE_OPERATOR);
    Mark();
    Press(Det(), 1066);
    // Debug mode is still on and the detector still runs, so the changed role alone explains the
    // refusal.
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"正在分析样品，不能操作"}));
    EXPECT_TRUE(Writes().empty());

    struct Case {
        const char* text;
        bool on;
    };
    // Only the exact value 1 switches debug mode on; another number or a word counts as off. The
    // "1" comes first, so the following "2" has to clear a flag that was set. The final "0" leaves
    // the static flag off.
    for (const Case& c : {Case{"1", true}, Case{"2", false}, Case{"yes", false}, Case{"0", false}}) {
        // Opening the stream truncates the file, so it holds just the current setting in each
        // round.
        std::ofstream(ini) << "[Orvel]\nDebug=" << c.text << "\n";
        CZrSubDeviceGridItemController::ReloadDebug();
        EXPECT_EQ(CZrSubDeviceGridItemController::m_bDebug, c.on) << c.text;
    }
}
