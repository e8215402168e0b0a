// Widget test: one QApplication.
// The instrument's start-command editor, its timed-start dialog and its
// control window on an instrument talking to the simulator: the edited
// list is stored and run against the simulated modules, a column keeps a
// list of its own, the countdown starts the instrument, and the
// maintenance switch holds back the commands of the control window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ui/ZrDeviceAutoStartDlg.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentPropertyDlg.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"
#include "ZrDevicePlus/ui/ZrSubDevice_EluentPage.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrCDS/Instrument/ui/ZrTimedStartDlg.h"
#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/PropertyGrid/CCustomItems.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "support/LogInAs.h"
#include "support/InstrumentOnSim.h"
#include "testing/kit/FileText.h"
#include "testing/kit/WaitFor.h"

namespace {

// Matches the whole request text and gives the first hit, so comparing two positions compares when
// each request was first sent. An absent request gives npos, which is larger than any position;
// the tests therefore rule it out before they compare order.
size_t Find(const std::vector<std::string>& list, const std::string& hex)
{
    const auto it = std::find(list.begin(), list.end(), hex);
    return it == list.end() ? std::string::npos : static_cast<size_t>(it - list.begin());
}

// Each test begins with the administrator role, because storing lists and switching maintenance
// depend on the user's rights. Tests that change to a visitor can leave the role so, since the
// next SetUp sets it again.
class ControlUi : public InstrumentOnSim {
protected:
    void SetUp() override { LogInAs(ROLE_ADMIN); }
    // The scale is set through a static call and would carry over into the next test, where waits
    // and countdowns would run 50 or 600 times too fast.
    void TearDown() override
    {
        ZrTick::SetScale(1);
        InstrumentOnSim::TearDown();
    }
    // The operation log ordered by ID, oldest first, so back() is the latest entry. Tests read it
    // straight after an action to see what that action logged.
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content from tb_useroperate order by ID"))
            out.push_back(row[0]);
        return out;
    }
};

// Drives the editor as a user does: module and parameter by their texts.
class Editor {
public:
    Editor(const std::vector<CmdParamConfig*>& configs, const std::vector<StartCmdParam*>& cmds)
        : dlg(configs, cmds)
    {
        // The dialog is opened modeless so that the constructor returns and the test can press its
        // buttons.
        dlg.CreateModeless(nullptr, false);
    }
    // The module comes first because the parameters on offer depend on it, and the selection
    // handler is called before the parameter is looked up. A failed ASSERT here leaves this helper
    // only: the calling test goes on and fails at its next check.
    void Choose(const char* module, const char* param)
    {
        QComboBox* m = dlg.GetModuleBox();
        const int mi = m->findText(QString::fromUtf8(module));
        ASSERT_GE(mi, 0) << module;
        m->setCurrentIndex(mi);
        dlg.OnModuleSelChanged();
        QComboBox* p = dlg.GetParamBox();
        const int pi = p->findText(QString::fromUtf8(param));
        ASSERT_GE(pi, 0) << param;
        p->setCurrentIndex(pi);
        dlg.OnParamSelChanged();
    }
    void Add(const char* module, const char* param, const char* value)
    {
        Choose(module, param);
        // setText puts the text in without key events and past any input validator; use TypeAndAdd
        // where the field's handling of keys matters.
        dlg.GetValueEdit()->setText(QString::fromUtf8(value));
        Click(ZrDeviceAutoStartDlg::IDC_ADD);
    }
    // Types the value into the value field, as keys, and adds the command.
    void TypeAndAdd(const char* module, const char* param, const char* value)
    {
        Choose(module, param);
        dlg.GetValueEdit()->clear();
        QTest::keyClicks(dlg.GetValueEdit(), QString::fromUtf8(value));
        // Shows that the field took every key. If it dropped one, the "-" of "-5" for instance,
        // the command would be added with another value and the range check would be tested with
        // the wrong number.
        ASSERT_EQ(dlg.GetValueEdit()->text(), QString::fromUtf8(value));
        Click(ZrDeviceAutoStartDlg::IDC_ADD);
    }
    struct Typed {
        const char* module;
        const char* param;
        const char* value;
        const char* box;  // null: added
    };
    // Types and adds each value: a refused one shows its box, and only it.
    void TypeAndAddAll(const std::vector<Typed>& values, MessageBoxRecorder& boxes)
    {
        // The recorder is emptied for each value, so the comparison demands exactly one box for a
        // refused value and none for an accepted one. Accepted values stay in the list and add up
        // from row to row.
        for (const Typed& t : values) {
            SCOPED_TRACE(t.value);
            boxes.texts.clear();
            TypeAndAdd(t.module, t.param, t.value);
            if (t.box)
                EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(t.box)});
            else
                EXPECT_TRUE(boxes.texts.empty());
        }
    }
    // The buttons carry their control number as object name. In Qt click() does nothing on a
    // disabled button, so a test that must get past a disabled one calls the handler itself.
    void Click(int id) { dlg.findChild<QPushButton*>(QString::number(id))->click(); }
    void Focus(int row)
    {
        CEditReport* grid = dlg.GetController()->GetEditReport();
        grid->SetFocusedRow(grid->GetRows()->GetAt(row));
    }
    // The rows as "module text/parameter text/value".
    std::vector<std::string> Rows()
    {
        // Reads the captions shown in the grid, not the commands behind them. An empty value
        // leaves the last slash standing, as in "泵/开/".
        std::vector<std::string> out;
        CEditReport* grid = dlg.GetController()->GetEditReport();
        for (int i = 0; i < grid->GetRows()->GetCount(); ++i) {
            CXTPReportRecord* rec = grid->GetRows()->GetAt(i)->GetRecord();
            std::string row;
            for (int c = 0; c < 3; ++c)
                row += (c ? "/" : "") + rec->GetItem(c)->GetCaption(nullptr).toStdString();
            out.push_back(row);
        }
        return out;
    }

    ZrDeviceAutoStartDlg dlg;
};

// Deletes the configurations that GetCmdConfigs put into the list. Declare it before the Editor:
// locals are destroyed in reverse order, so the dialog that was given these pointers goes first. A
// copy would delete the same pointers twice.
struct OwnedConfigs {
    ~OwnedConfigs()
    {
        for (CmdParamConfig* c : list)
            delete c;
    }
    std::vector<CmdParamConfig*> list;
};

}

TEST_F(ControlUi, EditedStartListIsStoredAndRunsInItsOrder)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    OwnedConfigs configs;
    instrument->GetCmdConfigs(configs.list);
    Editor editor(configs.list, instrument->GetCmdParams());
    // The modules in the order the configurations offer them first.
    QComboBox* modules = editor.dlg.GetModuleBox();
    std::vector<QString> names;
    for (int i = 0; i < modules->count(); ++i)
        names.push_back(modules->itemText(i));
    EXPECT_EQ(names, (std::vector<QString>{"时间", "泵", "温控-柱温", "温控-池温", "抑制器"}));

    MessageBoxRecorder boxes;
    // Three of these additions must succeed and one fail. The delay needs a value and is refused
    // when empty, so it does not appear among the rows below.
    editor.Add("泵", "流速", "1.5");
    editor.Add("温控-柱温", "温度", "30");
    editor.Add("时间", "延时(s)", "");
    EXPECT_EQ(boxes.texts, std::vector<QString>{"值不能为空"});
    // A parameter without a value keeps none, whatever was typed.
    editor.Choose("泵", "开");
    EXPECT_TRUE(editor.dlg.GetValueEdit()->isReadOnly());
    editor.Add("泵", "开", "9");
    EXPECT_EQ(editor.Rows(), (std::vector<std::string>{"泵/流速/1.5", "温控-柱温/温度/30", "泵/开/"}));

    // The switch-on goes first: up twice, then once more on the first row.
    editor.Focus(2);
    editor.Click(ZrDeviceAutoStartDlg::IDC_UP);
    editor.Click(ZrDeviceAutoStartDlg::IDC_UP);
    editor.Click(ZrDeviceAutoStartDlg::IDC_UP);
    editor.Focus(2);
    editor.Click(ZrDeviceAutoStartDlg::IDC_DOWN);
    EXPECT_EQ(editor.Rows(), (std::vector<std::string>{"泵/开/", "泵/流速/1.5", "温控-柱温/温度/30"}));
    // Button 1 is the dialog's OK; GetResult is read after it has closed the dialog with IDOK.
    editor.Click(1);
    ASSERT_EQ(editor.dlg.result(), IDOK);

    // Storing numbers the commands by their place in the edited list. The switch-on was added last
    // but is moved to the top, so it is stored with index 0, ahead of the flow with 1 and the
    // temperature with 2.
    instrument->SetCmdParams(editor.dlg.GetResult());
    EXPECT_EQ(db.Rows("select `Index`, Module, SubDeviceType, Param, Value from tb_deviceautostart "
                      "order by `Index`"),
              (std::vector<std::vector<std::string>>{{"0", "pump", "22", "enable", ""},
                                                     {"1", "pump", "22", "flow", "1.5"},
                                                     {"2", "tempcol", "19", "tempcol", "30"}}));
    const uint64_t since = LastSeq("vq");
    instrument->AutoStart();
    ASSERT_TRUE(WaitFor([&] { return Posted(WM_AUTOSTART_STATE).size() >= 3 && !instrument->IsAutoStarting(); }, 60));
    // Flow 1.5 reaches register 5082 as 1500 and temperature 30 reaches 5001 as 3000. Their order
    // on the wire must be that of the edited list.
    const auto writes = Writes("vq", since);
    const size_t flow = Find(writes, Write06(5082, 1500));
    const size_t temp = Find(writes, Write06(5001, 3000));
    ASSERT_NE(flow, std::string::npos);
    ASSERT_NE(temp, std::string::npos);
    EXPECT_LT(flow, temp);
}

TEST_F(ControlUi, RowCommandsNeedAFocusedRowAndDeleteExactlyIt)
{
    Build({{"vq", "VQ7"}});
    OwnedConfigs configs;
    instrument->GetCmdConfigs(configs.list);
    Editor editor(configs.list, {});
    MessageBoxRecorder boxes;
    // Adding works without a focused row, but these four act on one. Each shows a single box and
    // changes nothing; inserting has a text of its own.
    for (int id : {ZrDeviceAutoStartDlg::IDC_INSERT, ZrDeviceAutoStartDlg::IDC_DEL, ZrDeviceAutoStartDlg::IDC_UP,
                   ZrDeviceAutoStartDlg::IDC_DOWN})
        editor.Click(id);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"请选中行插入", "请选中行", "请选中行", "请选中行"}));

    editor.Add("泵", "流速", "1");
    editor.Add("泵", "流速", "1");
    // The two rows read the same, so their text cannot tell which one was deleted. The command's
    // address can: with row 1 focused, the first command must be the survivor.
    StartCmdParam* first = editor.dlg.GetController()->m_vecCmd[0];
    editor.Focus(1);
    editor.Click(ZrDeviceAutoStartDlg::IDC_DEL);
    ASSERT_EQ(editor.dlg.GetController()->m_vecCmd.size(), 1u);
    EXPECT_EQ(editor.dlg.GetController()->m_vecCmd[0], first);

    // Inserting puts the new command in front of the focused row, so the current lands above the
    // flow.
    editor.Focus(0);
    editor.Choose("抑制器", "电流");
    editor.dlg.GetValueEdit()->setText("50");
    editor.Click(ZrDeviceAutoStartDlg::IDC_INSERT);
    EXPECT_EQ(editor.Rows(), (std::vector<std::string>{"抑制器/电流/50", "泵/流速/1"}));

    // Closing without OK leaves the caller's list alone.
    static_cast<QDialog&>(editor.dlg).reject();
    EXPECT_TRUE(editor.dlg.GetResult().empty());
}

TEST_F(ControlUi, EditorWithoutOrWithUnknownConfigurations)
{
    Build({{"vq", "VQ7"}});
    {
        // With no configuration there is no module to select, and adding must leave the list empty
        // instead of failing on the missing selection.
        Editor editor({}, {});
        EXPECT_EQ(editor.dlg.GetModuleBox()->count(), 0);
        editor.Click(ZrDeviceAutoStartDlg::IDC_ADD);
        EXPECT_TRUE(editor.Rows().empty());
    }
    // A configuration whose module has no display text is still offered, as an empty entry, and
    // can be added: the row reads "/流速/2" because only the parameter has a known text. The object
    // lives on the stack and is declared before the editor that points to it.
    CmdParamConfig odd;
    odd.m_subDeviceType = 22;
    odd.m_module = "Pump2";
    odd.m_param = "flow";
    odd.m_needValue = 1;
    Editor editor({&odd}, {});
    ASSERT_EQ(editor.dlg.GetModuleBox()->count(), 1);
    EXPECT_EQ(editor.dlg.GetModuleBox()->itemText(0), QString());
    editor.dlg.GetValueEdit()->setText("2");
    editor.Click(ZrDeviceAutoStartDlg::IDC_ADD);
    EXPECT_EQ(editor.Rows(), std::vector<std::string>{"/流速/2"});
    // The lookup respects case: "pump" has the text 泵, while "PUMP" has none and gives an empty
    // string.
    EXPECT_EQ(ZrDeviceAutoStartDlg::GetModuleName("PUMP"), QString());
    EXPECT_EQ(ZrDeviceAutoStartDlg::GetParamName("tempdec"), QStringLiteral("温度"));
}

TEST_F(ControlUi, AColumnKeepsAStartListOfItsOwn)
{
    Build({{"vq", "VQ7"}});
    OwnedConfigs configs;
    instrument->GetCmdConfigs(configs.list);
    // This is a reference to the manager's own list, shared by the whole process. The two columns
    // pushed into it are locals of this test, so their pointers must be taken out again before it
    // returns.
    std::vector<ZrColumnInfo*>& columns = ZrColumnMgr::GetInstance().m_vecColumn;
    ZrColumnInfo known, unknown;
    known.No = "C-7";
    known.Name = "AS11";
    unknown.No = "C-404";
    unknown.Name = "None";
    columns.push_back(&known);
    columns.push_back(&unknown);
    {
        Editor editor(configs.list, {});
        editor.Add("泵", "流速", "1.2");
        editor.Add("抑制器", "电流", "60");
        // The column is picked by its name, while the list is stored under its number: choosing
        // AS11 writes rows for C-7. The log entry uses the name.
        editor.dlg.GetColumnBox()->setCurrentIndex(editor.dlg.GetColumnBox()->findText("AS11"));
        editor.Click(ZrDeviceAutoStartDlg::IDC_SYNC_SAVE);
    }
    EXPECT_EQ(db.Rows("select Param, Value from tb_colautostart where ColNo = 'C-7' order by `Index`").size(), 2u);
    EXPECT_EQ(Contents().back(), "保存色谱柱自启动参数‘AS11’");
    {
        // Taking a column's list replaces what was edited.
        Editor editor(configs.list, {});
        editor.Add("时间", "延时(s)", "5");
        editor.dlg.GetColumnBox()->setCurrentIndex(editor.dlg.GetColumnBox()->findText("AS11"));
        editor.Click(ZrDeviceAutoStartDlg::IDC_SYNC_EXPORT);
        EXPECT_EQ(editor.Rows(), (std::vector<std::string>{"泵/流速/1.2", "抑制器/电流/60"}));
        // Nothing was stored for this column, so taking its list empties the grid; the two rows
        // taken from AS11 do not stay.
        editor.dlg.GetColumnBox()->setCurrentIndex(editor.dlg.GetColumnBox()->findText("None"));
        editor.Click(ZrDeviceAutoStartDlg::IDC_SYNC_EXPORT);
        EXPECT_TRUE(editor.Rows().empty());
    }
    // Without the right to change instruments the list is not stored.
    LogInAs(ROLE_VISITOR);
    {
        Editor editor(configs.list, {});
        EXPECT_FALSE(editor.dlg.findChild<QPushButton*>("1013")->isEnabled());
        editor.dlg.GetColumnBox()->setCurrentIndex(editor.dlg.GetColumnBox()->findText("None"));
        editor.Add("泵", "流速", "1.2");
        // Called directly, since a click on a disabled button would do nothing. The handler has to
        // check the right itself and must not rely on the button's state.
        editor.dlg.OnSyncSave();
    }
    EXPECT_TRUE(db.Rows("select * from tb_colautostart where ColNo = 'C-404'").empty());
    // Removes exactly the two local columns by address, wherever they stand now, and leaves the
    // manager's other entries in place.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [&](ZrColumnInfo* c) { return c == &known || c == &unknown; }),
                  columns.end());
}

TEST_F(ControlUi, TimedStartDialogCountsDownAndStarts)
{
    struct Case {
        unsigned long ms;
        const char* text;
    };
    // Remaining time is cut down to whole seconds, not rounded: 5399001 ms is 5399.001 s and shows
    // as 1:29:59, and 59999 ms shows 59 seconds. Minutes and seconds have two digits, hours are
    // not padded.
    const Case cases[] = {{5400000, "1:30:00"}, {5399001, "1:29:59"}, {59999, "0:00:59"}, {0, "0:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZrTimedStartDlg::FormatLeft(c.ms), QString::fromUtf8(c.text)) << c.ms;

    Build({{"vq", "VQ7"}});
    ZrTimedStartDlg dlg(instrument.get());
    dlg.CreateModeless(nullptr, false);
    auto text = [&](int id) { return dlg.findChild<QLabel*>(QString::number(id))->text(); };
    // The same button starts and stops the countdown, so each call does whichever the current
    // state allows.
    auto action = [&] { dlg.findChild<QPushButton*>("5008")->click(); };
    EXPECT_EQ(text(ZrTimedStartDlg::IDC_NAME), QStringLiteral("SimInstrument"));
    EXPECT_EQ(text(ZrTimedStartDlg::IDC_STATE), QStringLiteral("未启动"));
    MessageBoxRecorder boxes;
    // The instrument is not connected yet. A valid number of minutes must be refused with a box,
    // and no countdown may begin.
    dlg.GetMinutesEdit()->setText("5");
    action();
    EXPECT_EQ(boxes.texts, std::vector<QString>{"仪器不在线！"});
    EXPECT_FALSE(instrument->IsTimedStart());

    ASSERT_TRUE(instrument->ConnectDevice());
    // Zero minutes start nothing and show no box. The recorder is not emptied in this test, and
    // the last line still expects only the box from the offline attempt.
    dlg.GetMinutesEdit()->setText("0");
    action();
    EXPECT_FALSE(instrument->IsTimedStart());

    // Started and stopped again.
    dlg.GetMinutesEdit()->setText("90");
    action();
    ASSERT_TRUE(instrument->IsTimedStart());
    EXPECT_EQ(text(ZrTimedStartDlg::IDC_STATE), QStringLiteral("已启动"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("5008")->text(), QStringLiteral("停止"));
    EXPECT_TRUE(dlg.GetMinutesEdit()->isHidden());
    // Refreshes the display at once instead of waiting for the timer to fire. 90 minutes are
    // 1:30:00; the accepted texts allow for up to ten seconds having passed since the press.
    dlg.OnTimer();
    EXPECT_TRUE(text(ZrTimedStartDlg::IDC_LEFT).startsWith("1:29:5") ||
                text(ZrTimedStartDlg::IDC_LEFT) == QStringLiteral("1:30:00"))
        << text(ZrTimedStartDlg::IDC_LEFT).toStdString();
    // The second press stops the countdown, and the dialog must also stop its own timer so that it
    // does not go on refreshing.
    action();
    EXPECT_FALSE(instrument->IsTimedStart());
    EXPECT_EQ(text(ZrTimedStartDlg::IDC_STATE), QStringLiteral("未启动"));
    EXPECT_FALSE(dlg.GetTimer()->isActive());

    // One minute of process time passes in 100 ms: the countdown runs out,
    // the instrument starts, and the dialog shows it idle again.
    auto* flow = new StartCmdParam;
    flow->m_subDeviceType = 22;
    flow->m_module = "pump";
    flow->m_param = "flow";
    flow->m_value = "1.5";
    instrument->SetCmdParams({flow});
    // Deleted while the start is still to come: SetCmdParams has to keep a copy, because the flow
    // is sent only after the countdown has ended.
    delete flow;
    const uint64_t since = LastSeq("vq");
    ASSERT_TRUE(ZrTick::SetScale(600));
    dlg.GetMinutesEdit()->setText("1");
    action();
    // A QTimer fires only while Qt events are processed, so this wait has to run them. The dialog
    // ends its timer when it sees that the countdown is over.
    ASSERT_TRUE(PumpUntil([&] { return !dlg.GetTimer()->isActive(); }));
    EXPECT_EQ(text(ZrTimedStartDlg::IDC_STATE), QStringLiteral("未启动"));
    // The end of the countdown only sets off the start; the flow command reaches the simulator
    // some time later and needs a wait of its own.
    ASSERT_TRUE(WaitFor([&] { return Find(Writes("vq", since), Write06(5082, 1500)) != std::string::npos; }, 60));
    EXPECT_TRUE(boxes.texts.size() == 1);
}

TEST_F(ControlUi, MaintenanceSwitchHoldsBackTheControlWindow)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    ZrInstrumentPropertyDlg dlg(instrument.get());
    dlg.CreateWnd(nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("仪器控制-SimInstrument"));
    CZrSheetGridCtrl& grid = dlg.GetPane().m_grid;
    ASSERT_GE(grid.GetCategoryCount(), 1);
    EXPECT_EQ(grid.GetCategory(0)->GetCaption(), QStringLiteral("SimInstrument"));
    CXTPPropertyGridItem* maintenance = grid.GetCategory(0)->GetChild(0);
    ASSERT_EQ(maintenance->GetCaption(), QStringLiteral("设备维护"));
    EXPECT_EQ(maintenance->GetValue(), QStringLiteral("否"));

    // The detector's zero command, from its own category.
    ZrSubDevice* detector = Unit(18);
    ASSERT_NE(detector, nullptr);
    // Sets off the zero command by handing item 1066 of the detector's category its own value
    // again. The result tells only whether the item was found; asserting it keeps a missing item
    // from passing as a command that was held back.
    auto zero = [&] {
        for (CZrSubDeviceGridItemController* c : dlg.GetController()->GetItemControllers())
            if (c->GetSubDevice() == detector)
                for (int i = 0; i < c->GetCategory()->GetChildCount(); ++i)
                    if (CXTPPropertyGridItem* item = c->GetCategory()->GetChild(i); item->GetItemData() == 1066) {
                        item->OnValueChanged(item->GetValue());
                        return true;
                    }
        return false;
    };

    MessageBoxRecorder boxes;
    // Switching on must reach the instrument's flag and every one of its devices, and must be
    // logged. The handler is called directly with the new text, as the grid would after an edit.
    maintenance->OnValueChanged(QStringLiteral("是"));
    EXPECT_TRUE(instrument->IsCheckProtect());
    for (ZrDevice* device : instrument->GetDevices())
        EXPECT_TRUE(device->IsMaintenance());
    EXPECT_EQ(Contents().back(), "设置设备维护‘SimInstrument’");
    // Taken after the switch, so only requests caused by the zero command count. In maintenance
    // the command ends in a box and register 5021 does not get its 2.
    uint64_t since = LastSeq("vq");
    ASSERT_TRUE(zero());
    EXPECT_EQ(boxes.texts, std::vector<QString>{"维护状态，不能设置"});
    EXPECT_EQ(Find(Writes("vq", since), Write06(5021, 2)), std::string::npos);

    maintenance->OnValueChanged(QStringLiteral("否"));
    EXPECT_FALSE(instrument->IsCheckProtect());
    EXPECT_FALSE(instrument->GetDevices().front()->IsMaintenance());
    since = LastSeq("vq");
    // The same call with maintenance off must send the write. This shows that the check above
    // failed to find it because of the switch and not because of a wrong register or value.
    ASSERT_TRUE(zero());
    EXPECT_NE(Find(Writes("vq", since), Write06(5021, 2)), std::string::npos);

    // Without the right to change the instrument the switch stays.
    LogInAs(ROLE_VISITOR);
    boxes.texts.clear();
    maintenance->OnValueChanged(QStringLiteral("是"));
    EXPECT_FALSE(instrument->IsCheckProtect());
    EXPECT_EQ(maintenance->GetValue(), QStringLiteral("否"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{"没有操作设备的权限"});

    // The grid fills the window at any size.
    dlg.resize(500, 900);
    // The pane gets its new geometry while the resize events are processed; compared sooner, it
    // could still have the old size.
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetPane().geometry(), dlg.rect());
}

TEST_F(ControlUi, MethodPagesSendTheirPartToTheConnectedUnit)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
    instrument->AddMed(method);
    QWidget host;
    CTabCtrlPane pane;
    {
        // The inner scope ends the controller's life before that of the pane and its host, so the
        // pane has to let go of it first.
        ZrMethodTabController tabs(method, OPEN_MODIFY);
        tabs.SetInstrument(instrument.get());
        pane.SetController(&tabs);
        pane.CreatePaneWnd(QRect(0, 0, 800, 500), &host);
        ZrMethodPropertyBaseDlg* pumpPage = nullptr;
        // Pages are told apart by the type of method they hold, not by position. Each must know
        // that its unit is connected.
        for (ZrMethodPropertyBaseDlg* page : tabs.GetModelPages()) {
            EXPECT_EQ(page->m_nConnected, 1);
            if (dynamic_cast<ZrMethod_Pump*>(page->GetMethod()))
                pumpPage = page;
        }
        ASSERT_NE(pumpPage, nullptr);
        auto* pump = dynamic_cast<ZrMethod_Pump*>(pumpPage->GetMethod());
        // The flow is put into the method directly, not typed into the page, so this checks the
        // page's send function alone: 2.0 must arrive as 2000.
        pump->pumpFlow = 2.0;
        const uint64_t since = LastSeq("vq");
        EXPECT_TRUE(pumpPage->m_funcSend(ZrTool::FormatGuid(*Unit(22)->GetInterfaceCLSID()), pump));
        EXPECT_NE(Find(Writes("vq", since), Write06(5082, 2000)), std::string::npos);
        // Detaches the controller while it still exists. The pane outlives it and would otherwise
        // keep a pointer to a destroyed object.
        pane.SetController(nullptr);
    }
}

namespace {
// The control window's cells and buttons, used as a user does: a value is
// typed into its cell's editor and taken with Enter, a button is clicked.
class ControlWindow {
public:
    explicit ControlWindow(ZrInstrument* instrument) : dlg(instrument)
    {
        dlg.CreateWnd(nullptr);
        // The window has to be shown: Type and TypeAndPress require the cell's editor to be
        // visible before they send it keys.
        dlg.show();
    }
    // Searches only the category of the given unit, so an id needs to be unique just within it.
    // The result is null when the unit has no such item, which the callers assert against.
    CXTPPropertyGridItem* Item(ZrSubDevice* unit, int id)
    {
        for (CZrSubDeviceGridItemController* c : dlg.GetController()->GetItemControllers())
            if (c->GetSubDevice() == unit)
                for (int i = 0; i < c->GetCategory()->GetChildCount(); ++i)
                    if (static_cast<int>(c->GetCategory()->GetChild(i)->GetItemData()) == id)
                        return c->GetCategory()->GetChild(i);
        return nullptr;
    }
    void Type(ZrSubDevice* unit, int id, const char* text)
    {
        CXTPPropertyGridItem* item = Item(unit, id);
        ASSERT_NE(item, nullptr) << id;
        // Selecting the item opens its editor. All text is selected first so that the typed keys
        // replace the old value.
        dlg.GetPane().m_grid.SelectItem(item);
        CXTPPropertyGridInplaceEdit& edit = item->GetInplaceEdit();
        ASSERT_TRUE(edit.isVisible());
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromUtf8(text));
        QTest::keyClick(&edit, Qt::Key_Return);
        // The cell must take the text as typed, even "700" or "1.5x", since the range is checked
        // when the set button is pressed. Without this check a value dropped by the cell would
        // pass for one refused by the button.
        ASSERT_EQ(item->GetValue(), QString::fromUtf8(text));
    }
    void Click(ZrSubDevice* unit, int id)
    {
        auto* button = dynamic_cast<CCustomItemButton*>(Item(unit, id));
        ASSERT_NE(button, nullptr) << id;
        // click() triggers the button without mouse or focus events. That is enough here because
        // Return has already ended the edit.
        button->m_wndButton.click();
    }
    // Types the text into the cell's editor and leaves it there: the button
    // pressed next with the mouse ends the edit.
    void TypeAndPress(ZrSubDevice* unit, int cell, const char* text, int id)
    {
        CXTPPropertyGridItem* item = Item(unit, cell);
        ASSERT_NE(item, nullptr) << cell;
        dlg.GetPane().m_grid.SelectItem(item);
        CXTPPropertyGridInplaceEdit& edit = item->GetInplaceEdit();
        ASSERT_TRUE(edit.isVisible());
        edit.selectAll();
        // The old text is deleted with a key of its own because typing an empty string sends no
        // keys at all, and the old value would stay.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromUtf8(text));
        auto* button = dynamic_cast<CCustomItemButton*>(Item(unit, id));
        ASSERT_NE(button, nullptr) << id;
        // The button may become visible only after pending events are handled, and a mouse click
        // sent earlier could miss it. A real click is needed, as it is what takes the focus from
        // the open editor.
        ASSERT_TRUE(PumpUntil([&] { return button->m_wndButton.isVisible(); }));
        QTest::mouseClick(&button->m_wndButton, Qt::LeftButton);
    }

    ZrInstrumentPropertyDlg dlg;
};
}

// A set point outside its module's range, typed into the control window's
// cell, is refused with a box naming the value and the range: the modules
// receive nothing and the remembered set points stay as they were. The
// range's ends go to the module exactly.
TEST_F(ControlUi, TheControlWindowRefusesSetPointsOutsideTheModulesRange)
{
    Build({{"vq", "VQ7"}, {"eg", "EluentExt"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    ZrSubDevice* pump = Unit(22);
    ZrSubDevice* temp = Unit(19);
    ZrSubDevice* supp = Unit(17);
    ZrSubDevice* eluent = Unit(20);
    ASSERT_TRUE(pump && temp && supp && eluent);
    // The suppressor and the generator take set points only beside a running pump.
    SimOk("set vq 5501 1");
    ASSERT_TRUE(WaitFor([&] { return pump->GetState()->IsEnabled(); }, 30));
    // The generator's waits after switching on and before its flow.
    ASSERT_TRUE(ZrTick::SetScale(50));
    // The remembered set points are kept in this file. The test compares its whole text before and
    // after each case, so a change of any entry shows.
    const std::string ini = ZrTool::GetApplicationPath() + "/InstrumentSetInfo.ini";
    ControlWindow window(instrument.get());
    MessageBoxRecorder boxes;

    struct Case {
        ZrSubDevice* unit;
        int cell;
        int set;
        const char* typed;
        const char* box;                  // null: accepted
        std::string module;               // the module that takes it
        std::vector<std::string> writes;  // its set-point write, when accepted
    };
    // The registers have 16 bits, so unchecked values would wrap: -5 ℃ is -500 in hundredths and
    // would read 65036, and 700 ℃ is 70000 and would read 4464. An accepted value must also differ
    // from the one last stored for its cell, since the file is expected to change; the upper end
    // therefore comes before the 0.
    const Case cases[] = {
        // What a slip of the finger sent before, as the wrapped register.
        {temp, 1003, 1070, "-5", "柱温值 -5 须在0到80℃之间", "vq", {}},
        {temp, 1004, 1072, "700", "池温值 700 须在0到80℃之间", "vq", {}},
        {pump, 1046, 1056, "70", "流速 70 须在0到10mL/min之间", "vq", {}},
        {pump, 1046, 1056, "-1", "流速 -1 须在0到10mL/min之间", "vq", {}},
        {supp, 1045, 1055, "70000", "抑制器电流 70000 须在0到200mA之间", "vq", {}},
        {eluent, 1047, 1057, "7000", "浓度 7000 须在0到120mM之间", "eg", {}},
        // A number with a typo is not taken for the number before it.
        {pump, 1046, 1056, "1.5x", "流速 1.5x 须在0到10mL/min之间", "vq", {}},
        {temp, 1003, 1070, "80.01", "柱温值 80.01 须在0到80℃之间", "vq", {}},
        // The ends.
        {temp, 1003, 1070, "80", nullptr, "vq", {Write06(5001, 8000)}},
        {temp, 1003, 1070, "0", nullptr, "vq", {Write06(5001, 0)}},
        {temp, 1004, 1072, "80", nullptr, "vq", {Write06(5000, 8000)}},
        {supp, 1045, 1055, "200", nullptr, "vq", {Write06(5116, 200)}},
        {supp, 1045, 1055, "0", nullptr, "vq", {Write06(5116, 0)}},
        {eluent, 1047, 1057, "120", nullptr, "eg", {Write06(8702, 1200)}},
        {eluent, 1047, 1057, "0", nullptr, "eg", {Write06(8702, 0)}},
        {pump, 1046, 1056, "10", nullptr, "vq", {Write06(5082, 10000)}},
        {pump, 1046, 1056, "0", nullptr, "vq", {Write06(5082, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.texts.clear();
        const std::string before = ReadAll(ini);
        // Both modules are marked, whichever one the case concerns: a refused value may not cause
        // a write of any kind to either of them.
        const uint64_t vq = LastSeq("vq");
        const uint64_t eg = LastSeq("eg");
        window.Type(c.unit, c.cell, c.typed);
        window.Click(c.unit, c.set);
        const std::vector<std::string> sent = Writes(c.module, c.module == "vq" ? vq : eg);
        if (c.box) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
            EXPECT_TRUE(Writes("vq", vq).empty());
            EXPECT_TRUE(Writes("eg", eg).empty());
            EXPECT_EQ(ReadAll(ini), before);
        } else {
            EXPECT_TRUE(boxes.texts.empty());
            // Only the set-point write is looked for, since an accepted value may bring other
            // requests along, as when the generator is switched on first.
            for (const std::string& w : c.writes)
                EXPECT_NE(Find(sent, w), std::string::npos) << w;
            EXPECT_NE(ReadAll(ini), before);
        }
    }
    // The last accepted value of each was 0. Flow and temperature are kept as text with six
    // decimals, the current as a whole number.
    EXPECT_EQ(ZrTool::GetIniString(instrument->GetIniName(), "Pump", "", ini), "0.000000");
    EXPECT_EQ(ZrTool::GetIniString(instrument->GetIniName(), "ColTemp", "", ini), "0.000000");
    EXPECT_EQ(ZrTool::GetIniString(instrument->GetIniName(), "Supp", "", ini), "0");
}

// The start list takes a module's value only inside the module's range: a
// value outside it is refused with a box naming the value and the range,
// and the ends are sent exactly when the instrument starts.
TEST_F(ControlUi, TheStartListTakesOnlyValuesInTheModulesRange)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    OwnedConfigs configs;
    instrument->GetCmdConfigs(configs.list);
    Editor editor(configs.list, {});
    MessageBoxRecorder boxes;
    // Five values are refused and five taken, and only the taken ones may appear in the rows. The
    // box names module, parameter, value and range, so two temperatures of the same name can be
    // told apart.
    editor.TypeAndAddAll({
                             {"泵", "流速", "70", "泵 流速 70 须在0到10mL/min之间"},
                             {"泵", "流速", "-1", "泵 流速 -1 须在0到10mL/min之间"},
                             {"温控-柱温", "温度", "-5", "温控-柱温 温度 -5 须在0到80℃之间"},
                             {"温控-池温", "温度", "700", "温控-池温 温度 700 须在0到80℃之间"},
                             {"抑制器", "电流", "70000", "抑制器 电流 70000 须在0到200mA之间"},
                             {"泵", "流速", "10", nullptr},
                             {"温控-柱温", "温度", "80", nullptr},
                             {"温控-池温", "温度", "0", nullptr},
                             {"抑制器", "电流", "200", nullptr},
                             {"时间", "延时(s)", "1", nullptr},
                         },
                         boxes);
    const std::vector<std::string> rows = {"泵/流速/10", "温控-柱温/温度/80", "温控-池温/温度/0", "抑制器/电流/200",
                                           "时间/延时(s)/1"};
    EXPECT_EQ(editor.Rows(), rows);
    // Inserting takes the same check.
    boxes.texts.clear();
    // Row 0 is focused because inserting needs a row. The value 10.5 lies just above the pump's
    // limit of 10, so the list must stay as it was.
    editor.Focus(0);
    editor.Choose("泵", "流速");
    editor.dlg.GetValueEdit()->clear();
    QTest::keyClicks(editor.dlg.GetValueEdit(), "10.5");
    editor.Click(ZrDeviceAutoStartDlg::IDC_INSERT);
    EXPECT_EQ(boxes.texts, std::vector<QString>{"泵 流速 10.5 须在0到10mL/min之间"});
    EXPECT_EQ(editor.Rows(), rows);

    editor.Click(1);
    ASSERT_EQ(editor.dlg.result(), IDOK);
    instrument->SetCmdParams(editor.dlg.GetResult());
    const uint64_t since = LastSeq("vq");
    // At 50 times the speed the one-second delay in the list takes about 20 ms.
    ASSERT_TRUE(ZrTick::SetScale(50));
    instrument->AutoStart();
    ASSERT_TRUE(WaitFor([&] { return Posted(WM_AUTOSTART_STATE).size() >= 3 && !instrument->IsAutoStarting(); }, 60));
    const auto writes = Writes("vq", since);
    // Each end is checked as its register value: 10 as 10000, 80 as 8000, 0 as 0 and 200 as 200.
    // The 0 has to be sent like any other number, not skipped as if no value had been given.
    for (const std::string& w : {Write06(5082, 10000), Write06(5001, 8000), Write06(5000, 0), Write06(5116, 200)})
        EXPECT_NE(Find(writes, w), std::string::npos) << w;
}

// The suppressor current is a whole number: a text that is none, typed into
// its cell and taken by 设置, is refused with a box naming the cell and the
// text. The cell keeps its value, the unit receives nothing and the
// remembered set point stays; a whole number typed so is sent.
TEST_F(ControlUi, TheCurrentCellRefusesATextThatIsNoWholeNumber)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    ZrSubDevice* pump = Unit(22);
    ZrSubDevice* supp = Unit(17);
    ASSERT_TRUE(pump && supp);
    // The suppressor takes a current only beside a running pump.
    SimOk("set vq 5501 1");
    ASSERT_TRUE(WaitFor([&] { return pump->GetState()->IsEnabled(); }, 30));
    const std::string ini = ZrTool::GetApplicationPath() + "/InstrumentSetInfo.ini";
    ControlWindow window(instrument.get());
    MessageBoxRecorder boxes;
    // Stores 50 as the known good value. Every refusal below must leave the cell, its editor and
    // the file at it.
    window.Type(supp, 1045, "50");
    window.Click(supp, 1055);
    ASSERT_TRUE(boxes.texts.empty());
    ASSERT_EQ(ZrTool::GetIniString(instrument->GetIniName(), "Supp", "", ini), "50");

    // Reading as far as the digits go would make 7, 1, 0 and 5 of these texts. Each has to be
    // refused as a whole.
    for (const char* typed : {"7a", "1.5", "", "5 0"}) {
        SCOPED_TRACE(typed);
        boxes.texts.clear();
        const std::string before = ReadAll(ini);
        const uint64_t since = LastSeq("vq");
        // The press ends the edit and also clicks the set button. Both may look at the bad text,
        // yet the user must see one box only.
        window.TypeAndPress(supp, 1045, typed, 1055);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("抑制器电流 \"%1\" 不是整数").arg(typed)});
        EXPECT_TRUE(Writes("vq", since).empty());
        // The cell's value and the text in its editor are held separately, so both are checked for
        // the return to 50.
        EXPECT_EQ(window.Item(supp, 1045)->GetValue(), QStringLiteral("50"));
        EXPECT_EQ(window.Item(supp, 1045)->GetInplaceEdit().text(), QStringLiteral("50"));
        EXPECT_EQ(ReadAll(ini), before);

        // Taken by Enter, the text is refused at once: the cell never shows 0.
        boxes.texts.clear();
        // The keys go straight to the cell's editor without selecting the item again. After the
        // first refusal it must still be usable and hold 50.
        CXTPPropertyGridInplaceEdit& edit = window.Item(supp, 1045)->GetInplaceEdit();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromUtf8(typed));
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("抑制器电流 \"%1\" 不是整数").arg(typed)});
        EXPECT_EQ(window.Item(supp, 1045)->GetValue(), QStringLiteral("50"));
        EXPECT_EQ(edit.text(), QStringLiteral("50"));
        EXPECT_TRUE(Writes("vq", since).empty());
    }
    boxes.texts.clear();
    const uint64_t since = LastSeq("vq");
    // After eight refusals a good number must still pass along the mouse path: the edit is ended,
    // 60 is sent and the file holds it.
    window.TypeAndPress(supp, 1045, "60", 1055);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_NE(Find(Writes("vq", since), Write06(5116, 60)), std::string::npos);
    EXPECT_EQ(ZrTool::GetIniString(instrument->GetIniName(), "Supp", "", ini), "60");
}

namespace {
// Types the text into a cell of the grid as a user does: F2, the keys, Return.
void TypeCell(CEditReport* grid, int row, int col, const char* text)
{
    grid->setFocus();
    // F2 opens the editor of the current cell, so the cell is made current first. The row is taken
    // as displayed and turned into an index through the grid.
    grid->setCurrentIndex(grid->IndexOf(grid->GetRows()->GetAt(row), col));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* edit = nullptr;
    // More than one editor with this name can exist in the viewport; the visible one belongs to
    // the cell being edited.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>("InplaceEdit"))
        edit = e->isVisible() ? e : edit;
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(text));
    QTest::keyClick(edit, Qt::Key_Return);
    // The editor may close only after further events are handled. Going on at once could send the
    // next F2 to a grid that is still editing.
    ASSERT_TRUE(PumpUntil([&] { return !grid->IsEditing(); }));
}

// The words of the FC16 block written from reg, as requested.
std::vector<int> Block(const std::vector<std::string>& writes, int reg)
{
    // Eight hexadecimal digits and the closing null: unit 01, function 10 and the register. For
    // register 7501 this gives "01101D4D".
    char head[9];
    std::snprintf(head, sizeof head, "0110%04X", reg);
    for (const std::string& w : writes) {
        if (w.compare(0, 8, head) != 0)
            continue;
        // Two digits make a byte. The word count stands at digits 8 to 11, the byte count at 12
        // and 13, and the data begins at 14 with four digits a word. The first matching block is
        // returned.
        const int count = std::stoi(w.substr(8, 4), nullptr, 16);
        std::vector<int> words;
        for (int i = 0; i < count; ++i)
            words.push_back(std::stoi(w.substr(14 + 4 * i, 4), nullptr, 16));
        return words;
    }
    // No matching block gives an empty list, which fails any comparison with the expected words.
    return {};
}
}

// Set points typed on each path that sends them reach the units as the
// numbers typed, the nearest step of their registers: 35.3 ℃ is 3530 and
// 2.01 mL/min 2010, never the step below that the binary form of the
// product lies on. What a register cannot hold exactly is refused where it
// is typed, with the field, the text and the step, and nothing is sent.
TEST_F(ControlUi, TypedSetPointsReachTheUnitsAsTyped)
{
    Build({{"vq", "VQ7"}, {"eg", "EluentExt"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    ZrSubDevice* pump = Unit(22);
    ZrSubDevice* temp = Unit(19);
    ZrSubDevice* eluent = Unit(20);
    ASSERT_TRUE(pump && temp && eluent);
    // The generator takes set points only beside a running pump.
    SimOk("set vq 5501 1");
    ASSERT_TRUE(WaitFor([&] { return pump->GetState()->IsEnabled(); }, 30));
    // The generator's waits after switching on and before its flow.
    ASSERT_TRUE(ZrTick::SetScale(50));
    MessageBoxRecorder boxes;

    {
        SCOPED_TRACE("the control window");
        ControlWindow window(instrument.get());
        // In binary 35.3 times 100 comes out just below 3530, and 2.01 times 1000 just below 2010,
        // so cutting off the fraction would send 3529 and 2009. The refused values fall between
        // two steps: 79.996 ℃ would be 7999.6, 1.0005 mL/min 1000.5 and 12.35 mM 123.5.
        const struct {
            ZrSubDevice* unit;
            int cell;
            int set;
            const char* typed;
            const char* box;  // null: sent
            std::string module;
            std::string write;
        } cases[] = {
            {temp, 1003, 1070, "35.3", nullptr, "vq", Write06(5001, 3530)},
            {temp, 1004, 1072, "32.3", nullptr, "vq", Write06(5000, 3230)},
            {temp, 1004, 1072, "79.996", "池温值 79.996 须为0.01℃的整数倍", "vq", ""},
            {temp, 1003, 1070, "80", nullptr, "vq", Write06(5001, 8000)},
            {pump, 1046, 1056, "2.01", nullptr, "vq", Write06(5082, 2010)},
            {pump, 1046, 1056, "1.001", nullptr, "vq", Write06(5082, 1001)},
            {pump, 1046, 1056, "1.0005", "流速 1.0005 须为0.001mL/min的整数倍", "vq", ""},
            {pump, 1046, 1056, "10", nullptr, "vq", Write06(5082, 10000)},
            {eluent, 1047, 1057, "12.3", nullptr, "eg", Write06(8702, 123)},
            {eluent, 1047, 1057, "12.35", "浓度 12.35 须为0.1mM的整数倍", "eg", ""},
            {eluent, 1047, 1057, "120", nullptr, "eg", Write06(8702, 1200)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            boxes.texts.clear();
            const uint64_t vq = LastSeq("vq");
            const uint64_t eg = LastSeq("eg");
            window.Type(c.unit, c.cell, c.typed);
            window.Click(c.unit, c.set);
            if (c.box) {
                EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
                EXPECT_TRUE(Writes("vq", vq).empty());
                EXPECT_TRUE(Writes("eg", eg).empty());
            } else {
                EXPECT_TRUE(boxes.texts.empty());
                // The marks were taken before typing, so a write of the same value from an earlier
                // case cannot satisfy this one.
                const auto sent = Writes(c.module, c.module == "vq" ? vq : eg);
                EXPECT_NE(Find(sent, c.write), std::string::npos) << c.write;
            }
        }
    }
    {
        SCOPED_TRACE("the start list");
        OwnedConfigs configs;
        instrument->GetCmdConfigs(configs.list);
        Editor editor(configs.list, {});
        // The same rule holds in the editor. The current has a step of 1, so 150.7 is refused with
        // a text that asks for a whole number, and the 150 after it is taken.
        editor.TypeAndAddAll({
                                 {"温控-柱温", "温度", "35.3", nullptr},
                                 {"温控-池温", "温度", "79.996", "温控-池温 温度 79.996 须为0.01℃的整数倍"},
                                 {"温控-池温", "温度", "32.3", nullptr},
                                 {"泵", "流速", "2.01", nullptr},
                                 {"抑制器", "电流", "150.7", "抑制器 电流 150.7 须为整数"},
                                 {"抑制器", "电流", "150", nullptr},
                             },
                             boxes);
        EXPECT_EQ(editor.Rows(), (std::vector<std::string>{"温控-柱温/温度/35.3", "温控-池温/温度/32.3",
                                                           "泵/流速/2.01", "抑制器/电流/150"}));
        editor.Click(1);
        ASSERT_EQ(editor.dlg.result(), IDOK);
        instrument->SetCmdParams(editor.dlg.GetResult());
        const uint64_t since = LastSeq("vq");
        // Posted states add up over the life of the fixture, so the wait asks for three more than
        // there are now.
        const size_t states = Posted(WM_AUTOSTART_STATE).size();
        instrument->AutoStart();
        ASSERT_TRUE(WaitFor(
            [&] { return Posted(WM_AUTOSTART_STATE).size() >= states + 3 && !instrument->IsAutoStarting(); }, 60));
        const auto writes = Writes("vq", since);
        for (const std::string& w : {Write06(5001, 3530), Write06(5000, 3230), Write06(5082, 2010), Write06(5116, 150)})
            EXPECT_NE(Find(writes, w), std::string::npos) << w;
    }
    {
        SCOPED_TRACE("the method pages and the gradient table");
        ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
        instrument->AddMed(method);
        QWidget host;
        CTabCtrlPane pane;
        ZrMethodTabController tabs(method, OPEN_MODIFY);
        tabs.SetInstrument(instrument.get());
        pane.SetController(&tabs);
        pane.CreatePaneWnd(QRect(0, 0, 800, 500), &host);
        // The pages must be on screen, because TypeCell looks for an editor that is visible.
        host.show();
        ZrMethodPropertyBaseDlg* pumpPage = nullptr;
        ZrMethodPropertyBaseDlg* tempPage = nullptr;
        ZrSubDevice_EluentPage* eluentPage = nullptr;
        // One page of each kind is kept, found by the type of its method or, for the generator, of
        // the page itself. A missing one stays null and stops the test at the assertion below.
        for (ZrMethodPropertyBaseDlg* page : tabs.GetModelPages()) {
            if (dynamic_cast<ZrMethod_Pump*>(page->GetMethod()))
                pumpPage = page;
            if (dynamic_cast<ZrMethod_Temp*>(page->GetMethod()))
                tempPage = page;
            if (auto* e = dynamic_cast<ZrSubDevice_EluentPage*>(page))
                eluentPage = e;
            page->findChild<QCheckBox*>("4002")->setChecked(true);
        }
        ASSERT_TRUE(pumpPage && tempPage && eluentPage);
        // Control numbers repeat between pages: 3001 is a field on the pump page and on the
        // temperature page. The search therefore starts from the page. The final check shows that
        // the field took the text unchanged.
        const auto type = [](ZrMethodPropertyBaseDlg* page, int id, const char* text) {
            auto* edit = page->findChild<CEditNumber*>(QString::number(id));
            ASSERT_NE(edit, nullptr) << id;
            edit->clear();
            QTest::keyClicks(edit, QString::fromUtf8(text));
            ASSERT_EQ(edit->text(), QString::fromUtf8(text));
        };
        type(pumpPage, 3001, "1.001");
        type(tempPage, 3001, "35.3");
        type(tempPage, 3002, "32.3");
        const auto at = std::find(tabs.m_pages.begin(), tabs.m_pages.end(), eluentPage);
        ASSERT_NE(at, tabs.m_pages.end());
        // The generator's page has to be the current tab for its table to be visible and take
        // keys, so its position in the page list is looked up and selected.
        tabs.SetCurSel(static_cast<int>(at - tabs.m_pages.begin()));
        eluentPage->findChild<QRadioButton*>("3061")->click();
        ZrEluentReportController* table = eluentPage->GetReportController();
        CEditReport* grid = table->GetEditReport();
        // Empties the table of whatever rows it came with; the loop ends when OnDel returns false.
        // The row numbers used below count from an empty table.
        while (table->OnDel()) {
        }
        for (int row = 0; row < 2; ++row) {
            ASSERT_TRUE(table->OnNew());
            grid->GetRecords()->GetAt(row)->GetItem(0)->SetChecked(true);
        }
        // The records were changed directly, so the grid is filled again before rows are addressed
        // by position.
        grid->Populate();
        // Each change checks the table: the second row's time is still 0.
        TypeCell(grid, 0, 2, "12.3");
        TypeCell(grid, 1, 2, "120");
        // A second decimal is no step of the generator's time register.
        boxes.texts.clear();
        TypeCell(grid, 1, 1, "2.35");
        EXPECT_EQ(boxes.texts, std::vector<QString>{"时间 \"2.35\" 不是 0-200 内的数字（至多 1 位小数）"});
        // No task runs longer than its injection time: said as it is typed,
        // and again at the save.
        const QString conflict = QStringLiteral("梯度2时间 150 超过进样时间上限120min，没有任务能运行此梯度");
        boxes.texts.clear();
        // 150 is within the 0 to 200 that the cell allows but above the limit of 120 minutes. The
        // cell therefore keeps it, and Check finds the same conflict again until it is changed.
        TypeCell(grid, 1, 1, "150");
        EXPECT_EQ(boxes.texts, std::vector<QString>{conflict});
        boxes.texts.clear();
        EXPECT_FALSE(tabs.Check());
        EXPECT_EQ(boxes.texts, std::vector<QString>{conflict});
        boxes.texts.clear();
        // Exactly 120 is still allowed.
        TypeCell(grid, 1, 1, "120");
        ASSERT_TRUE(tabs.Check());
        // Done follows a successful Check and hands what was typed on the pages to the method,
        // which is then sent.
        ASSERT_TRUE(tabs.Done());
        EXPECT_TRUE(boxes.texts.empty());

        const uint64_t vq = LastSeq("vq");
        const uint64_t eg = LastSeq("eg");
        ASSERT_TRUE(instrument->SendMethod(method));
        const auto writes = Writes("vq", vq);
        for (const std::string& w : {Write06(5082, 1001), Write06(5001, 3530), Write06(5000, 3230)})
            EXPECT_NE(Find(writes, w), std::string::npos) << w;
        // The first word is the number of rows, followed by time and concentration for each, both
        // in tenths. Row one is 0 and 12.3, giving 0 and 123; row two is 120 and 120, giving 1200
        // and 1200. The unused rest of the 21 words must be zero.
        std::vector<int> block(21, 0);
        block[0] = 2;
        block[2] = 123;
        block[3] = 1200;
        block[4] = 1200;
        EXPECT_EQ(Block(Writes("eg", eg), 7501), block);
        // The first row's concentration is also expected in the generator's set-point register,
        // again as 123.
        EXPECT_NE(Find(Writes("eg", eg), Write06(8702, 123)), std::string::npos);
        // The controller was declared after the pane and is destroyed before it, so the pane has
        // to drop it here.
        pane.SetController(nullptr);
    }
}
