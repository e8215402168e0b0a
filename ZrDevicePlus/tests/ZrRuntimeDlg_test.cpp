// Run-time panels fed by model devices polling the instrument simulator:
// values in the panels' formats, the status line's colours, the state and
// line callbacks, the modify switch and the unit pictures.
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "ZrDeviceFamily/ui/ZrFamilyUiNew.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Image/CvvImage.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "testing/TestServer.h"

#include "support/InstrumentOnSim.h"
#include "support/UiTestApp.h"

namespace {
// Builds model devices on the simulator and keeps the panels made for their units. A panel refers
// to its unit, so the panels have to go before the devices do.
class RuntimePanels : public InstrumentOnSim {
protected:
    // The model's own panel for the unit, created and shown.
    ZrRuntimeDlg* Panel(ZrSubDevice* unit)
    {
        // The factory is looked up by the device's own interface id and the panel by the unit's
        // class id, so a test gets the panel its model really uses.
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(unit->GetDevice()->GetIID()));
        ZrRuntimeDlg* panel = factory->CreateRTDlg(unit->GetInterfaceCLSID(), unit);
        // A unit without a panel gives null, which the tests assert on before they use the result.
        if (!panel)
            return nullptr;
        // The factory hands over a raw pointer; from here the fixture owns the panel and deletes
        // it.
        panels.emplace_back(panel);
        panel->CreateWnd(nullptr);
        return panel;
    }
    static QColor StatusLine(ZrRuntimeDlg* panel)
    {
        return panel->GetStatusLine()->palette().color(QPalette::Window);
    }
    static QString Text(ZrRuntimeDlg* panel, int id)
    {
        auto* label = panel->findChild<QLabel*>(QString::number(id));
        // A missing label gives a text of its own, so a wrong id shows up as a mismatch and not as
        // a crash.
        return label ? label->text() : QStringLiteral("<none>");
    }
    void TearDown() override
    {
        // Must come before the base class takes the devices down.
        panels.clear();
        InstrumentOnSim::TearDown();
    }

    std::vector<std::unique_ptr<ZrRuntimeDlg>> panels;
};
}

TEST_F(RuntimePanels, PanelsFollowTheSimulatedInstrument)
{
    // The first word of each pair is the name used in simulator commands, as in "set vq ...", the
    // second the model. The position in the list is the device index given to Unit and Device.
    Build({{"vq", "VQ7"}, {"eg", "EluentExt"}});
    ZrRuntimeDlg* pump = Panel(Unit(0, ZrUnitKind::Pump));
    ZrRuntimeDlg* supp = Panel(Unit(0, ZrUnitKind::Supp));
    ZrRuntimeDlg* temp = Panel(Unit(0, ZrUnitKind::Temp));
    ZrRuntimeDlg* det = Panel(Unit(0, ZrUnitKind::Detector));
    ZrRuntimeDlg* eluent = Panel(Unit(1, ZrUnitKind::EluentExt));
    ASSERT_TRUE(pump && supp && temp && det && eluent);
    EXPECT_NE(dynamic_cast<ZrRTDlg_EluentExt*>(eluent), nullptr);
    EXPECT_EQ(eluent->windowTitle(), QStringLiteral("外置淋洗液发生器"));
    EXPECT_EQ(Text(det, 3000), QStringLiteral("μS/cm"));
    // Before the first poll the units are not found: grey.
    EXPECT_EQ(pump->StatusColor(), ZrRuntimeDlg::kGrey);

    std::vector<std::pair<double, double>> pumpCalls;
    pump->SetStateFunc([&](ZrSubDevice*, double a, double b) { pumpCalls.emplace_back(a, b); });
    // The simulator holds scaled whole numbers: 1234 shows as 1.234, 157 as 15.70, 3050 as 30.50
    // and 123 as 12.3. They are set before the devices start, so that the first poll already finds
    // them.
    for (const char* c : {"set vq 6107 1234", "set vq 6109 157", "set vq 6111 1", "set vq 6200 75",
                          "set vq 6202 1", "set vq 6104 3050", "set vq 6103 3512", "set eg 8503 123",
                          "set eg 8505 1000"})
        SimOk(c);
    ASSERT_TRUE(Device(0)->StartDevice());
    ASSERT_TRUE(Device(1)->StartDevice());

    struct Want {
        ZrRuntimeDlg* panel;
        int id;
        QString text;
    };
    const Want wants[] = {
        {pump, 1069, "1.234"}, {pump, 1070, "15.70"},  {supp, 1068, "75"},       {temp, 1066, "30.50"},
        {temp, 1067, "35.120"}, {eluent, 1122, "12.3"}, {eluent, 1123, "100.0"},
    };
    // Values arrive with polls and not at once, so each label is waited for; on a timeout the
    // message gives the text it held instead.
    for (const Want& w : wants)
        EXPECT_TRUE(PumpUntil([&] { return Text(w.panel, w.id) == w.text; }))
            << w.id << ": " << Text(w.panel, w.id).toStdString() << " want " << w.text.toStdString();
    // The signal's value is not set by the test, so only its form is checked: one decimal point
    // with six digits behind it.
    EXPECT_TRUE(PumpUntil([&] { return Text(det, 1071).count('.') == 1 && Text(det, 1071).split('.')[1].size() == 6; }));
    ASSERT_FALSE(pumpCalls.empty());
    // The callback gets the numbers in display units and not the raw ones: 1.234 for 1234 and 15.7
    // for 157.
    EXPECT_DOUBLE_EQ(pumpCalls.back().first, 1.234);
    EXPECT_DOUBLE_EQ(pumpCalls.back().second, 15.7);
    EXPECT_TRUE(PumpUntil([&] { return StatusLine(pump) == ZrRuntimeDlg::kGreen; }));
    EXPECT_TRUE(pump->GetStatusLine()->text().startsWith(QStringLiteral("状态 - ")));

    // Remaining eluent outside 0..100 shows "--".
    SimOk("set eg 8505 1005");
    // 1005 stands for 100.5, just past the upper end.
    EXPECT_TRUE(PumpUntil([&] { return Text(eluent, 1123) == "--"; }));
    SimOk("set eg 8505 65526");  // -1.0 %
    // Read as a signed 16-bit number, 65526 is -10, which gives -1.0 and falls below the range.
    EXPECT_TRUE(PumpUntil([&] { return Text(eluent, 1123) == "--"; }));

    // A pump that stops is yellow; a leaking one red.
    SimOk("set vq 6111 0");
    EXPECT_TRUE(PumpUntil([&] { return StatusLine(pump) == ZrRuntimeDlg::kYellow; }));
    SimOk("fault vq leak");
    EXPECT_TRUE(PumpUntil([&] { return StatusLine(pump) == ZrRuntimeDlg::kRed; }));

    // Still red once the device is closed: the exception wins.
    Device(0)->StopDevice();
    EXPECT_FALSE(Device(0)->IsConnected());
    EXPECT_EQ(pump->StatusColor(), ZrRuntimeDlg::kRed);
    // The suppressor sits on the same closed device but has no exception, so it goes grey where
    // the pump stays red.
    EXPECT_EQ(supp->StatusColor(), ZrRuntimeDlg::kGrey);
}

TEST_F(RuntimePanels, MonitorMessagesDriveValuesAndCallbacks)
{
    Build({{"vq", "VQ7"}});
    auto* unit = Unit<ZrSubDevice>(0, ZrUnitKind::Pump);
    ZrRuntimeDlg* pump = Panel(unit);
    auto* state = dynamic_cast<ZrSubDeviceState_LC*>(unit->GetState());
    ASSERT_TRUE(pump && state);
    // The device is not started in this test, so no poll writes over the values set here by hand.
    state->m_flow = 0.5;
    state->m_pressure = 3.14159;
    int calls = 0, lines = 0, clicks = 0;
    pump->SetStateFunc([&](ZrSubDevice* s, double a, double b) {
        EXPECT_EQ(s, unit);
        // Compared with the live state and not with a fixed number, because the test changes the
        // flow between messages.
        EXPECT_DOUBLE_EQ(a, state->m_flow);
        EXPECT_DOUBLE_EQ(b, 3.14159);
        ++calls;
    });

    // A line message without a line callback only refreshes.
    pump->OnUpdateMonitor(2, 0);
    EXPECT_EQ(Text(pump, 1069), "0.500");
    EXPECT_EQ(Text(pump, 1070), "3.14");
    // The state callback runs for a line message too, even while no line callback is set.
    EXPECT_EQ(calls, 1);
    pump->SetLineObjFunc([&](ZrSubDevice*) { ++lines; });
    pump->OnUpdateMonitor(2, 0);
    pump->OnUpdateMonitor(0, 0);
    // Of the two messages sent since the line callback was set, only the one with code 2 calls it.
    // The state callback has run for all three so far, hence 3 below.
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(calls, 3);

    // Posted through the unit to the panel's window.
    state->m_flow = 0.75;
    // This goes to the panel's window as a posted message, so the text changes only once events
    // are pumped, unlike the direct OnUpdateMonitor calls above.
    unit->UpdateMonitor(0, 0);
    EXPECT_TRUE(PumpUntil([&] { return Text(pump, 1069) == "0.750"; }));

    // Modify: messages change nothing and the status line keeps default colours.
    auto* fault = dynamic_cast<ZrFamilyState_Pump*>(state);
    // The fault code belongs to the family's own pump state, which the general state type does not
    // offer.
    ASSERT_NE(fault, nullptr);
    fault->m_fault = 2;  // over-pressure, with its exception code as the state load sets it
    fault->SetExceptionCode(fault->m_fault);
    pump->SetModify(true);
    // Differs from the 0.75 on show, so the label would give it away if a message got through
    // while modify is on.
    state->m_flow = 2.0;
    pump->OnUpdateMonitor(0, 0);
    pump->OnUpdateMonitor(1, 0);
    EXPECT_EQ(Text(pump, 1069), "0.750");
    EXPECT_EQ(pump->StatusColor(), ZrRuntimeDlg::kWhite);
    EXPECT_EQ(StatusLine(pump), ZrRuntimeDlg::kWhite);
    // Switching modify off colours the status line at once; no further message is needed.
    pump->SetModify(false);
    // In exception while its device is not connected: red.
    EXPECT_EQ(StatusLine(pump), ZrRuntimeDlg::kRed);

    pump->SetFunc([&](ZrSubDevice* s) { clicks += s == unit; });
    // Adds one only when the panel passes its own unit, so the count checks the argument as well
    // as the click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the count can be checked without pumping events.
    QApplication::sendEvent(pump, &press);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RuntimePanels, ValuesAndUnitsShowWholeSideBySide)
{
    Build({{"vq", "VQ7"}, {"eg", "EluentExt"}});
    struct Kind {
        ZrUnitKind kind;
        size_t device;
        const char* shot;
    };
    const Kind kinds[] = {{ZrUnitKind::Pump, 0, "runtime-pump.png"},   {ZrUnitKind::Supp, 0, "runtime-supp.png"},
                          {ZrUnitKind::Temp, 0, "runtime-temp.png"},   {ZrUnitKind::Detector, 0, "runtime-detector.png"},
                          {ZrUnitKind::EluentExt, 1, "runtime-eluent.png"}};
    // The 150 is in dialog units; DluSize turns it into pixels for the current font, so the check
    // does not hang on one screen's size.
    const int defaultWidth = ZrDialog::DluSize(150, 0).width();
    for (const Kind& k : kinds) {
        ZrSubDevice* unit = Unit<ZrSubDevice>(k.device, k.kind);
        // Panels are stored in the order of the table above, which the last two checks rely on:
        // panels[0] is the pump and panels[3] the detector.
        ZrRuntimeDlg* panel = Panel(unit);
        ASSERT_TRUE(panel) << k.shot;
        // The widest values each kind writes.
        if (auto* lc = dynamic_cast<ZrSubDeviceState_LC*>(unit->GetState())) {
            lc->m_flow = 10.0;
            lc->m_pressure = 42.5;
        } else if (auto* supp = dynamic_cast<ZrSubDeviceState_Supp*>(unit->GetState())) {
            supp->m_current = 150;
        } else if (auto* temp = dynamic_cast<ZrSubDeviceState_Temp*>(unit->GetState())) {
            temp->m_tempCol = 100.0;
            temp->m_tempDetector = 100.0;
        } else if (auto* det = dynamic_cast<ZrSubDeviceState_Detector*>(unit->GetState())) {
            det->m_cond = 15000.123456;
            det->m_totalCond = 15000.123456;
        } else if (auto* eg = dynamic_cast<ZrSubDeviceState_Eluent*>(unit->GetState())) {
            eg->m_actualConc = 100.0;
            eg->m_remain = 100.0;
        }
        // The state was filled in by hand, so this message is what writes the values into the
        // labels.
        panel->OnUpdateMonitor(0, 0);
        // The panel has to be shown and its events handled first, because the collection below
        // takes visible labels only.
        panel->show();
        QApplication::processEvents();
        EXPECT_GE(panel->width(), defaultWidth);
        // Each row: caption, value, unit, left to right, apart, each showing its text whole.
        std::map<int, std::vector<QLabel*>> rows;
        // Looks at direct children right of the panel's left third, without the status line, and
        // groups them by their exact y. Labels of one row must therefore share the same top edge.
        for (QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label != panel->GetStatusLine() && label->isVisible() && label->x() > defaultWidth / 3)
                rows[label->y()].push_back(label);
        ASSERT_FALSE(rows.empty()) << k.shot;
        for (auto& [y, labels] : rows) {
            std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
            // A fatal check, because labels[1] is used below as the value and the order caption,
            // value, unit must hold.
            ASSERT_EQ(labels.size(), 3u) << k.shot << " row at " << y;
            for (size_t i = 0; i < labels.size(); ++i) {
                QLabel* l = labels[i];
                // Measures the text in the label's own font; a text wider than its label would be
                // cut off on screen.
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
                    << k.shot << ": \"" << l->text().toStdString() << "\" in " << l->width();
                EXPECT_LE(l->geometry().right(), panel->width()) << k.shot;
                // In Qt, right() is the last pixel inside the label, so the next one is free and
                // the strict comparison asks for a gap of at least one pixel.
                if (i > 0)
                    EXPECT_LT(labels[i - 1]->geometry().right() + 1, l->x()) << k.shot << ": no gap before "
                                                                             << l->text().toStdString();
            }
            // The value ends at its field's right edge, next to the unit.
            const QLabel* value = labels[1];
            EXPECT_TRUE(value->alignment() & Qt::AlignRight);
        }
        // Pictures are saved only when this variable names a folder; otherwise the test just
        // measures.
        if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
            panel->grab().save(QString::fromLocal8Bit(dir) + "/" + k.shot);
    }
    EXPECT_EQ(Text(panels[0].get(), 1069), "10.000");
    EXPECT_EQ(Text(panels[3].get(), 1071), "15000.123456");
}

TEST_F(RuntimePanels, ClosedPanelIsNoLongerAMonitorWindow)
{
    Build({{"vq", "VQ7"}});
    auto* unit = Unit<ZrSubDevice>(0, ZrUnitKind::Supp);
    ZrRuntimeDlg* supp = Panel(unit);
    ASSERT_TRUE(supp);
    // Deletes the panel while its unit lives on, which is the order that could leave the unit
    // holding a dead window.
    panels.clear();
    // A post to the forgotten window must not reach a deleted panel.
    unit->UpdateMonitor(0, 0);
    QApplication::processEvents();
    // There is nothing to compare: getting here without a crash is the result.
    SUCCEED();
}

TEST_F(RuntimePanels, AutosamplerPanelWithoutMethodShowsDashes)
{
    // The unit stands alone, with neither a device nor a method, and the panel must still come up.
    ZrSubDevice_AS as;
    ZrRTDlg_AS panel(&as);
    panel.CreateWnd(nullptr);
    EXPECT_EQ(Text(&panel, 1073), "-");
    EXPECT_EQ(Text(&panel, 1074), "-");
}

TEST_F(RuntimePanels, PicturesComeFromThePngFolderUnderAPlainName)
{
    ASSERT_TRUE(db.Ok()) << db.Error();
    const std::string app = ZrTool::GetApplicationPath();
    struct Case {
        const char* name;
        const char* file;
    };
    // Slashes, backslashes and colons become underscores, so a name stays a single file name
    // inside the Png folder. "../../etc/x" turns into ".._.._etc_x", while a bare ".." or an empty
    // name gets an underscore in front.
    const Case cases[] = {
        {"泵", "泵-normal.png"},
        {"../../etc/x", ".._.._etc_x-normal.png"},
        {"..", "_..-normal.png"},
        {"", "_-normal.png"},
        {"a\\b:c", "a_b_c-normal.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrRuntimeDlg::PicturePath(c.name), app + "/Png/" + c.file) << c.name;

    std::filesystem::create_directories(app + "/Png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The picture has to be on disk before the panel is created, and its name must match the
    // m_name given to the unit below.
    ASSERT_TRUE(image.save(QString::fromStdString(app + "/Png/泵-normal.png")));
    ZrSubDevice unit;
    unit.m_name = "泵";
    ZrRTDlg_Pump panel(&unit);
    panel.CreateWnd(nullptr);
    ASSERT_NE(panel.GetPicture(), nullptr);
    // The width of the image drawn above shows that this very file was loaded.
    EXPECT_EQ(panel.GetPicture()->Width(), 40);
}

TEST(RuntimePanelPictures, EveryModelUnitWithAPanelHasAPicture)
{
    // Looks at the pictures in the source tree and not at the application's folder, so it needs no
    // instrument and no fixture.
    const std::string folder = TestServer::SourceDir() + "/ZrDevicePlus/Png/";
    for (const ZrModelInfo& model : ZrModelTable())
        for (const ZrUnitInfo& unit : model.units) {
            // Built without a unit and without a window, only to learn whether this kind has a
            // panel; kinds without one need no picture and are passed over.
            std::unique_ptr<ZrRuntimeDlg> panel(ZrNewFamilyRTDlg(unit.kind, nullptr));
            if (!panel)
                continue;
            const std::string file = folder + unit.name + "-normal.png";
            QImage image;
            // Loading decodes the file, so a damaged picture fails here just like a missing one.
            EXPECT_TRUE(image.load(QString::fromStdString(file))) << model.model << ": " << file;
        }
}
