// The model settings dialog: shows the device's settings per connection
// kind, refuses bad input, writes back only on OK, tests the connection.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ZrDeviceFamily/ui/ZrFamilyRWConfigDlg.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "support/FamilyOnSim.h"

namespace {
using Dlg = ZrFamilyRWConfigDlg;

// A loopback TCP port nobody listens on.
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system pick a free one at bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    // Reads back the port that was picked. As listen is never called and the socket is closed, a
    // connection to that port is refused unless another program takes it in the meantime.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

class FamilyRWConfigDlg : public FamilyOnSim {
protected:
    // Can be called again within a test: reset replaces the former dialog, so widget pointers
    // taken from Item before that are no longer valid.
    void Open()
    {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of this call.
        static int argc = 1;
        static char name[] = "ZrFamilyRWConfigDlg_test";
        static char* argv[] = {name, nullptr};
        // A process may have only one QApplication. It is created on first use, shared by the
        // later tests and not deleted.
        if (!qApp)
            new QApplication(argc, argv);
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
        dlg.reset(dynamic_cast<Dlg*>(factory->CreateRWConfigDlg(device.get(), nullptr, nullptr)));
        ASSERT_TRUE(dlg);
        dlg->EnsureInitDialog();
        // Qt reports a child of a hidden window as not visible, so the isVisible checks need the
        // dialog shown.
        dlg->show();
    }
    template <class T>
    T* Item(int id)
    {
        // The dialog's widgets carry their control id as object name. The result is null if no
        // widget has both that name and type T.
        return dlg->findChild<T*>(QString::number(id));
    }
    void SetKind(int kind)
    {
        // Chosen by the kind stored with the entry, not by position, so the order of the list does
        // not matter.
        auto* box = Item<QComboBox>(Dlg::IDC_KIND);
        box->setCurrentIndex(box->findData(kind));
    }
    void SetNet(const QString& ip, const QString& port)
    {
        Item<QLineEdit>(Dlg::IDC_IP)->setText(ip);
        Item<QLineEdit>(Dlg::IDC_NETPORT)->setText(port);
    }
    // click() emits its signal before it returns, so a test can check the outcome on the next
    // line.
    void Click(int id) { Item<QPushButton>(id)->click(); }
    ZrFamilyRWConfig* Config() { return dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig()); }

    std::unique_ptr<Dlg> dlg;
};
}

TEST_F(FamilyRWConfigDlg, ShowsTheSettingsOfTheChosenKind)
{
    Build("VQ7", Transport::Tcp);
    // The serial settings are changed although the device is on TCP: the dialog must show them
    // once that kind is chosen, not only those of the kind in use.
    Config()->GetSerial(0)->SetComm(5);
    Config()->GetSerial(0)->m_nBaudRate = 9600;
    Config()->GetSerial(0)->m_nParity = 2;
    // A copy, so that the expected values do not follow a later change of the configuration.
    const CTCPPipeConfig tcp = *Config()->GetTcp(0);
    Open();

    EXPECT_EQ(Item<QComboBox>(Dlg::IDC_KIND)->currentData().toInt(), ZrFamilyRWConfig::Tcp);
    EXPECT_EQ(Item<QLineEdit>(Dlg::IDC_IP)->text().toStdString(), tcp.GetIP());
    EXPECT_EQ(Item<QLineEdit>(Dlg::IDC_NETPORT)->text().toInt(), tcp.GetPort());
    EXPECT_TRUE(Item<QLineEdit>(Dlg::IDC_IP)->isVisible());
    EXPECT_FALSE(Item<QComboBox>(Dlg::IDC_PORT)->isVisible());

    SetKind(ZrFamilyRWConfig::Serial);
    EXPECT_TRUE(Item<QComboBox>(Dlg::IDC_PORT)->isVisible());
    EXPECT_TRUE(Item<QComboBox>(Dlg::IDC_BAUD)->isVisible());
    EXPECT_FALSE(Item<QLineEdit>(Dlg::IDC_IP)->isVisible());
    auto* port = Item<QComboBox>(Dlg::IDC_PORT);
    // The entry's data is the address of a CPipeAddress, stored as an integer. Its m_address is
    // the bare port number as text, "5" for SetComm(5).
    auto* address = reinterpret_cast<CPipeAddress*>(port->currentData().value<quintptr>());
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->m_address, "5");
    EXPECT_EQ(Item<QComboBox>(Dlg::IDC_BAUD)->currentData().toInt(), 9600);
    EXPECT_EQ(Item<QComboBox>(Dlg::IDC_PARITY)->currentData().toInt(), 2);

    // UDP shows its own (empty) settings, not the TCP ones.
    SetKind(ZrFamilyRWConfig::Udp);
    EXPECT_TRUE(Item<QLineEdit>(Dlg::IDC_IP)->isVisible());
    EXPECT_EQ(Item<QLineEdit>(Dlg::IDC_IP)->text().toStdString(),
              Config()->GetUdp(0)->m_ip.IsBlank() ? "" : Config()->GetUdp(0)->GetIP());
}

TEST_F(FamilyRWConfigDlg, OkStoresTheEditedKindAndCancelNothing)
{
    Build("VQ7", Transport::Tcp);
    Open();
    SetKind(ZrFamilyRWConfig::Udp);
    SetNet("10.1.2.3", "5020");
    Click(IDCANCEL);
    EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Tcp);
    // Only says that the edited port did not get through; whatever the UDP port was before may
    // stay.
    EXPECT_NE(Config()->GetUdp(0)->GetPort(), 5020);

    // A new dialog starts from the device's settings, so the cancelled input has to be entered
    // again.
    Open();
    SetKind(ZrFamilyRWConfig::Udp);
    SetNet("10.1.2.3", "5020");
    Click(IDOK);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Udp);
    EXPECT_EQ(Config()->GetKind(), ZrFamilyRWConfig::Udp);
    EXPECT_EQ(Config()->GetUdp(0)->GetIP(), "10.1.2.3");
    EXPECT_EQ(Config()->GetUdp(0)->GetPort(), 5020);

    Open();
    SetKind(ZrFamilyRWConfig::Serial);
    auto* baud = Item<QComboBox>(Dlg::IDC_BAUD);
    baud->setCurrentIndex(baud->findData(19200));
    Click(IDOK);
    EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Serial);
    EXPECT_EQ(Config()->GetSerial(0)->m_nBaudRate, 19200);
    // Storing the serial kind must leave the UDP settings saved in the step before as they are.
    EXPECT_EQ(Config()->GetUdp(0)->GetPort(), 5020);
}

TEST_F(FamilyRWConfigDlg, BadAddressIsRefusedAndTheDialogStaysOpen)
{
    Build("VQ7", Transport::Tcp);
    // Taken once before the loop: each refused case must leave the settings equal to it, so no
    // case can affect the next.
    const CTCPPipeConfig before = *Config()->GetTcp(0);
    struct Case {
        const char* ip;
        const char* port;
        const char* message;
    };
    // 0 and 65536 lie just outside the valid ports on either side, and "abc" is no number at all.
    // For a malformed address the message repeats what was typed.
    const Case cases[] = {
        {"", "502", "请输入IP地址。"},
        {"300.1.2.3", "502", "IP地址格式不正确：300.1.2.3"},
        {"127.0.0.1", "0", "端口须为1到65535之间的整数。"},
        {"127.0.0.1", "65536", "端口须为1到65535之间的整数。"},
        {"127.0.0.1", "abc", "端口须为1到65535之间的整数。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + ":" + c.port);
        Open();
        // A new recorder per case, so the counts below start from zero.
        MessageBoxRecorder boxes;
        SetNet(c.ip, c.port);
        Click(IDOK);
        // Must hold before texts[0] is read.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].toStdString(), c.message);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(Config()->GetTcp(0)->IsEqual(before));
        // The connection test checks the input as OK does, so the same bad entry brings a second
        // box.
        Click(Dlg::IDC_TEST);
        EXPECT_EQ(boxes.texts.size(), 2u);
    }
}

TEST_F(FamilyRWConfigDlg, TestReportsALiveModuleAndAClosedPort)
{
    Build("VQ7", Transport::Tcp);
    // Build has set the device up for the running simulator, so this copy is an address that
    // answers.
    const CTCPPipeConfig live = *Config()->GetTcp(0);
    // The device is put on serial while TCP is tested, so a test that wrote its kind back to the
    // device would be noticed.
    device->SetConnType(ZrFamilyRWConfig::Serial);
    Open();
    MessageBoxRecorder boxes;
    SetKind(ZrFamilyRWConfig::Tcp);
    SetNet(QString::fromStdString(live.GetIP()), QString::number(live.GetPort()));
    Click(Dlg::IDC_TEST);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("连接成功。"));
    // The test leaves the device's own settings alone, in memory and in
    // the store (the open stored what it tested).
    EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Serial);
    // Read from the database and not from the device, since the settings in memory could be right
    // while the stored ones were overwritten.
    std::vector<CSerialPipeConfig> storedSerial;
    ASSERT_TRUE(ZrDeviceDBTool::GetInstance().GetDeviceSerialConfig(device->m_guid, storedSerial));
    ASSERT_EQ(storedSerial.size(), 1u);
    EXPECT_EQ(storedSerial[0].GetComm(), Config()->GetSerial(0)->GetComm());

    // The failure is tried in the same dialog after a success, so the earlier result must not be
    // reported again.
    SetNet("127.0.0.1", QString::number(ClosedPort()));
    Click(Dlg::IDC_TEST);
    ASSERT_EQ(boxes.texts.size(), 2u);
    // Only the beginning is compared; the text after it is left open.
    EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral("连接失败")));
    EXPECT_TRUE(dlg->isVisible());
    // Neither test may store the address typed in: the TCP settings stay those copied at the
    // start, not the closed port.
    EXPECT_TRUE(Config()->GetTcp(0)->IsEqual(live));
}
