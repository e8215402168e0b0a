// The ASK3 service dialog against the simulated autosampler: each button's
// command reaches the instrument and the dialog shows what it reported.
#include "ZrDeviceDebugTool/ui/ZrDebugK3Dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrDevice/tests/support/SimAsk3.h"
#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Tray/TrayWnd.h"

namespace {

// Runs before main's body, so the test folder is in place before any dialog exists.
const bool g_useAppFolder = UseTestAppFolder();

// Replaces message boxes with a recording hook, so that a test can click through the dialog
// unattended and read the texts afterwards from m_boxes.
class ZrDebugK3DlgTest : public SimAsk3Test {
protected:
    void SetUp() override
    {
        SimAsk3Test::SetUp();
        // Returning IDOK at once stands for the user's confirmation; a real modal box would block
        // the test.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it has to be removed before the fixture is destroyed.
        ZrSetMessageBoxHook({});
        SimAsk3Test::TearDown();
    }
    template <class T = QWidget>
    static T* Item(ZrDebugK3Dlg& dlg, int id)
    {
        // Gives null when the control is missing or of another class. The callers use the result
        // unchecked, so T must fit the control.
        return qobject_cast<T*>(dlg.GetDlgItem(id));
    }
    // Clicks a button and answers the writes it sent.
    std::vector<WrittenReg> Click(ZrDebugK3Dlg& dlg, int id)
    {
        const uint64_t since = LastSeq("as");
        Item<QPushButton>(dlg, id)->click();
        return Writes("as", since);
    }
    static bool StatusBecomes(ZrDebugK3Dlg& dlg, const QString& text)
    {
        // Keeps processing Qt events while it waits, for up to 30 seconds, so the dialog can
        // handle completions that arrive after the click has returned.
        return QTest::qWaitFor([&] { return Item<QLabel>(dlg, 1029)->text() == text; }, 30000);
    }

    std::vector<QString> m_boxes;
};

TEST_F(ZrDebugK3DlgTest, ButtonsSendTheirCommandsAndShowWhatFinished)
{
    ZrDebugK3Dlg dlg;
    // Only the connect button works before a connection.
    EXPECT_TRUE(Item(dlg, 1002)->isEnabled());
    for (int id : {1000, 1026, 1017, 1019, 1023, 1006, 1036})
        EXPECT_FALSE(Item(dlg, id)->isEnabled()) << id;

    // Connecting happens within click(), so the box text can be checked straight away.
    Item<QPushButton>(dlg, 1002)->click();
    ASSERT_FALSE(m_boxes.empty());
    ASSERT_EQ(m_boxes.back(), QStringLiteral("连接成功"));
    EXPECT_EQ(Item<QPushButton>(dlg, 1002)->text(), QStringLiteral("重新连接端口"));
    EXPECT_TRUE(Item(dlg, 1017)->isEnabled());
    EXPECT_FALSE(Item(dlg, 1006)->isEnabled()); // jogs wait for the calibration box

    // No vial chosen yet: nothing is sent.
    m_boxes.clear();
    EXPECT_TRUE(Click(dlg, 1000).empty());
    EXPECT_EQ(m_boxes, std::vector<QString>{QStringLiteral("请先选择样品瓶")});

    struct Case { int id; std::vector<WrittenReg> writes; const char* status; };
    // Most buttons write one register. 1027 writes 1300 twice, 1 and then 0, and both writes must
    // have been received by the time the click returns.
    const Case plain[] = {
        {1017, {{1000, 1}}, "移动到原点 执行完毕"},
        {1019, {{1005, 1}}, "Z轴上针 执行完毕"},
        {1020, {{1006, 1}}, "Z轴下针 执行完毕"},
        {1021, {{1200, 1}}, "切阀 执行完毕"},
        {1028, {{1301, 1}}, "触发B信号 执行完毕"},
        {1022, {{1200, 2}}, "切阀 执行完毕"},
        {1027, {{1300, 1}, {1300, 0}}, "触发A信号 执行完毕"},
        {1018, {{1002, 1}}, "移动到洗针 执行完毕"},
    };
    for (const Case& c : plain) {
        // Cleared before each click so that an old text can't satisfy the wait: 1021 and 1022 both
        // finish with the same words.
        Item<QLabel>(dlg, 1029)->clear();
        EXPECT_EQ(Click(dlg, c.id), c.writes) << c.id;
        EXPECT_TRUE(StatusBecomes(dlg, QString::fromUtf8(c.status))) << c.id;
    }
    EXPECT_EQ(Item<QLabel>(dlg, 1001)->text(), QStringLiteral("洗针口"));

    // Jogs at the wash port, in tenths of a millimetre.
    Item<QCheckBox>(dlg, 1023)->setChecked(true);
    EXPECT_TRUE(Item(dlg, 1006)->isEnabled());
    // Each field feeds one pair of buttons: 1014 the left and right jogs, 1013 forward and back,
    // 1003 up and down. The value is sent times ten, so 0.5 becomes 5 and 2.3 becomes 23. Button
    // 1036 uses none of them and writes 1.
    Item<QLineEdit>(dlg, 1014)->setText("0.5");
    Item<QLineEdit>(dlg, 1013)->setText("2.3");
    Item<QLineEdit>(dlg, 1003)->setText("1.0");
    const Case jogs[] = {
        {1006, {{1500, 5}}, "洗针口左移 执行完毕"}, {1007, {{1501, 5}}, "洗针口右移 执行完毕"},
        {1009, {{1502, 23}}, "洗针口前移 执行完毕"}, {1010, {{1503, 23}}, "洗针口后移 执行完毕"},
        {1011, {{1510, 10}}, "上移 执行完毕"}, {1012, {{1511, 10}}, "下移 执行完毕"},
        {1036, {{1519, 1}}, "恢复出厂校准 执行完毕"},
    };
    for (const Case& c : jogs) {
        Item<QLabel>(dlg, 1029)->clear();
        EXPECT_EQ(Click(dlg, c.id), c.writes) << c.id;
        EXPECT_TRUE(StatusBecomes(dlg, QString::fromUtf8(c.status))) << c.id;
    }

    // A vial of the right tray: the tray is in the position and the jogs.
    dlg.findChildren<TrayWnd*>()[1]->DoClick(61);
    EXPECT_EQ(dlg.GetSelectedPos(), 61);
    EXPECT_EQ(Item<QLabel>(dlg, 1001)->text(), QStringLiteral("R61"));
    Item<QLabel>(dlg, 1029)->clear();
    // The position number itself is the value written to 1001.
    EXPECT_EQ(Click(dlg, 1000), (std::vector<WrittenReg>{{1001, 61}}));
    EXPECT_TRUE(StatusBecomes(dlg, QStringLiteral("移动到托盘 执行完毕")));
    // The same button wrote register 1500 at the wash port. With a right-tray vial chosen it
    // writes 1506 and its text starts with R.
    EXPECT_EQ(Click(dlg, 1006), (std::vector<WrittenReg>{{1506, 5}}));
    EXPECT_TRUE(StatusBecomes(dlg, QStringLiteral("R左移 执行完毕")));
    // Choosing a vial is enough to switch the jogs to the left tray; no move command is sent in
    // between.
    dlg.findChildren<TrayWnd*>()[0]->DoClick(7);
    EXPECT_EQ(Click(dlg, 1009), (std::vector<WrittenReg>{{1514, 23}}));
    EXPECT_TRUE(StatusBecomes(dlg, QStringLiteral("L前移 执行完毕")));

    // Initialisation by the instrument itself: no completion frame, no text.
    Item<QLabel>(dlg, 1029)->setText("-");
    EXPECT_EQ(Click(dlg, 1026), (std::vector<WrittenReg>{{1609, 1}}));
    // Leaves time for an unwanted completion to arrive and overwrite the "-" marker.
    QTest::qWait(500);
    EXPECT_EQ(Item<QLabel>(dlg, 1029)->text(), QStringLiteral("-"));
}

TEST_F(ZrDebugK3DlgTest, ErrorTestMovesBetweenOriginAndTheChosenVial)
{
    ZrDebugK3Dlg dlg;
    Item<QPushButton>(dlg, 1002)->click();
    ASSERT_EQ(m_boxes.back(), QStringLiteral("连接成功"));
    // X offers four columns; switching clears the choice.
    Item<QRadioButton>(dlg, 1030)->click();
    EXPECT_EQ(Item<QComboBox>(dlg, 1024)->count(), 4);
    EXPECT_EQ(Item<QComboBox>(dlg, 1024)->currentIndex(), -1);
    Item<QComboBox>(dlg, 1024)->setCurrentIndex(2); // "3"
    // Taken before the start button, so the connection's own traffic isn't counted.
    const uint64_t since = LastSeq("as");
    Item<QPushButton>(dlg, 1025)->click();
    // Mode 2: column 3 is vial 15 x 3 - 14.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Writes("as", since).size() >= 2; }, 30000));
    // The order matters: first the origin (1000), then the vial (1001).
    EXPECT_EQ(Writes("as", since), (std::vector<WrittenReg>{{1000, 1}, {1001, 31}}));
    // Closing the dialog during the pause over the vial does not wait it out.
}

TEST_F(ZrDebugK3DlgTest, UnknownCompletionCodesChangeNothing)
{
    ZrDebugK3Dlg dlg;
    // Codes without a text give an empty string, which OnDeviceMsg must not put on the label.
    EXPECT_EQ(ZrDebugK3Dlg::CompletionText(1003), QString());
    EXPECT_EQ(ZrDebugK3Dlg::CompletionText(1609), QString());
    EXPECT_EQ(ZrDebugK3Dlg::StepOf("0.5"), 5);
    EXPECT_EQ(ZrDebugK3Dlg::StepOf("2.3"), 23);
    Item<QLabel>(dlg, 1029)->setText("-");
    // The register is the third and fourth byte: 03eb is 1003, which has no text. The next message
    // is too short to contain a register at all.
    dlg.OnDeviceMsg("010603eb00010000");
    dlg.OnDeviceMsg("0106");
    QTest::qWait(300);
    EXPECT_EQ(Item<QLabel>(dlg, 1029)->text(), QStringLiteral("-"));
    // 05dc is 1500, a known code. It shows that the label does react to messages, so the unchanged
    // "-" above means something.
    dlg.OnDeviceMsg("010605dc00010000");
    EXPECT_TRUE(StatusBecomes(dlg, QStringLiteral("洗针口左移 执行完毕")));
}

TEST_F(ZrDebugK3DlgTest, ConnectFailsWithoutAnAutosampler)
{
    SimOk("fault as noanswer");
    ZrDebugK3Dlg dlg;
    // Shortened before connecting, so that the silent autosampler is given up on sooner.
    dlg.GetMgr()->m_device.SetTimeOut(200);
    Item<QPushButton>(dlg, 1002)->click();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back(), QStringLiteral("连接失败"));
    EXPECT_FALSE(Item(dlg, 1017)->isEnabled());
}

// Needs no simulator, since it builds the window and reads only its title and two button texts,
// without clicking anything.
TEST(CZrDeviceDebugToolDlg, MainWindowOpensTheServiceDialog)
{
    CZrDeviceDebugToolDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ZrDeviceDebugTool"));
    EXPECT_EQ(qobject_cast<QPushButton*>(dlg.GetDlgItem(1000))->text(), QStringLiteral("K3"));
    EXPECT_EQ(qobject_cast<QPushButton*>(dlg.GetDlgItem(1002))->text(), QStringLiteral("Button1"));
}

} // namespace

// The test program has its own main because Qt widgets can't be created without a QApplication.
int main(int argc, char** argv)
{
    // Constructed first, it removes the Qt options from argv and leaves the rest to GoogleTest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
