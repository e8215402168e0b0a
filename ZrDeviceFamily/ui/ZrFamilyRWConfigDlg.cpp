/*
 * Edits a device's connection settings on a private copy that the constructor fills from the
 * device. OnInitDialog shows the copy in two overlapping groups of controls, serial and network,
 * and ShowKind makes one of them visible. OK and the connection test both go through Gather, which
 * validates the controls into the copy, and then ApplyTo, which pushes the copy into the device.
 * OK leaves it there, while the test puts the device's earlier settings back afterwards.
 */
#include "ZrDeviceFamily/ui/ZrFamilyRWConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ui/ZrFamilyPortCombo.h"
#include "ZrDeviceFamily/ui/ZrFamilyRWConfigDlgNew.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

struct ZrFamilyRWConfigDlgLog;
#define DLGLOG(severity) ZRLOG(ZrFamilyRWConfigDlgLog, "ZrDeviceFamily", severity)

namespace {
const int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Selects the item whose data is value, adding it when missing.
void SelectData(QComboBox* box, int value)
{
    // A stored rate such as 14400 is not in kBauds, so it is appended as a further item and
    // selected, and pressing OK keeps it.
    int index = box->findData(value);
    if (index < 0) {
        box->addItem(QString::number(value), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Dotted IPv4 text: four numbers 0..255.
bool IsIPv4(const QString& text)
{
    // At most three digits per group keeps toInt far from overflow. The pattern alone would accept
    // 256 or 999 in a group; the loop rejects those.
    static const QRegularExpression form(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)");
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}
}

ZrRWConfigDlg* ZrNewFamilyRWConfigDlg(ZrDevice* device, QWidget* parent)
{
    return new ZrFamilyRWConfigDlg(device, parent);
}

// If the device is null or its settings are of another type, the copy keeps its defaults.
ZrFamilyRWConfigDlg::ZrFamilyRWConfigDlg(ZrDevice* device, QWidget* parent) : ZrDialog(0, parent), ZrRWConfigDlg(device)
{
    auto* edited = new ZrFamilyRWConfig;
    if (auto* current = device ? dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig()) : nullptr)
        edited->CopyFrom(current);
    // Comes after CopyFrom so that the device's current connection type wins over the kind in the
    // copied settings.
    if (device)
        edited->SetKind(device->GetConnType());
    m_config.reset(edited);
}

// The clearing belongs in the destructor body: the adapter is still alive here and the combo box,
// a child widget, is deleted later by the base class. m_portBox is null when the dialog was never
// initialised.
ZrFamilyRWConfigDlg::~ZrFamilyRWConfigDlg()
{
    if (m_portBox)
        CSerialPipe::ClearCombo(*m_portBox);
}

// The static cast holds because the constructor puts a ZrFamilyRWConfig into m_config.
ZrFamilyRWConfig* ZrFamilyRWConfigDlg::Edited()
{
    return static_cast<ZrFamilyRWConfig*>(m_config.get());
}

BOOL ZrFamilyRWConfigDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("通讯设置"));
    setFixedSize(DluSize(200, 150));
    // Returns the label so that it can join a row list and be hidden together with its control.
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(DluRect(10, y + 2, 50, 10));
        return l;
    };
    auto combo = [this](int id, int y) {
        auto* c = new QComboBox(this);
        Place(c, id, QRect(65, y, 125, 14));
        return c;
    };

    label(QStringLiteral("连接方式"), 8);
    m_kind = combo(IDC_KIND, 8);
    m_kind->addItem(QStringLiteral("串口"), ZrFamilyRWConfig::Serial);
    m_kind->addItem(QStringLiteral("TCP"), ZrFamilyRWConfig::Tcp);
    m_kind->addItem(QStringLiteral("UDP"), ZrFamilyRWConfig::Udp);

    ZrFamilyRWConfig* edited = Edited();
    CSerialPipeConfig* serial = edited->GetSerial(0);
    m_serialRows.push_back(label(QStringLiteral("串口"), 28));
    m_port = combo(IDC_PORT, 28);
    m_portBox = std::make_unique<ZrFamilyPortCombo>(m_port);
    // A second, non-owning pointer to the adapter that m_portBox owns.
    m_portList = m_portBox.get();
    CSerialPipe::FillCombo(*m_portBox, *serial);
    // The box selects its first item by itself: select the stored port, and
    // keep one the machine does not list (yet) selectable.
    int stored = -1;
    // Ports are compared by address, not by display name, and the search ends at the first match.
    for (int i = 0; i < m_portBox->GetCount() && stored < 0; ++i) {
        auto* address = static_cast<CPipeAddress*>(m_portBox->GetItemDataPtr(i));
        if (address && address->m_address == serial->GetAddress().m_address)
            stored = i;
    }
    // A negative port number means none is stored, and the selection made while filling is left
    // alone.
    if (stored < 0 && serial->GetComm() >= 0) {
        stored = m_portBox->AddString(serial->GetAddress().m_name);
        // The item gets its own heap copy, so Gather can read it as a CPipeAddress just like the
        // listed ports.
        m_portBox->SetItemDataPtr(stored, new CPipeAddress(serial->GetAddress()));
    }
    if (stored >= 0)
        m_port->setCurrentIndex(stored);
    m_serialRows.push_back(label(QStringLiteral("波特率"), 46));
    m_baud = combo(IDC_BAUD, 46);
    for (int baud : kBauds)
        m_baud->addItem(QString::number(baud), baud);
    SelectData(m_baud, serial->m_nBaudRate);
    m_serialRows.push_back(label(QStringLiteral("校验位"), 64));
    m_parity = combo(IDC_PARITY, 64);
    // The position in this array is the value stored in m_nParity, 0 for none up to 4 for space,
    // so the order must not change.
    const char* parities[] = {"无", "奇校验", "偶校验", "标记", "空格"};
    for (int i = 0; i < 5; ++i)
        m_parity->addItem(QString::fromUtf8(parities[i]), i);
    SelectData(m_parity, serial->m_nParity);
    m_serialRows.push_back(label(QStringLiteral("数据位"), 82));
    m_byteSize = combo(IDC_BYTESIZE, 82);
    for (int bits = 5; bits <= 8; ++bits)
        m_byteSize->addItem(QString::number(bits), bits);
    SelectData(m_byteSize, serial->m_nByteSize);
    m_serialRows.push_back(label(QStringLiteral("停止位"), 100));
    m_stopBits = combo(IDC_STOPBITS, 100);
    // The item data is a code and not the number of stop bits: 1 bit is stored as 0, 1.5 as 1 and
    // 2 as 2.
    m_stopBits->addItem(QStringLiteral("1"), 0);
    m_stopBits->addItem(QStringLiteral("1.5"), 1);
    m_stopBits->addItem(QStringLiteral("2"), 2);
    SelectData(m_stopBits, serial->m_nStopBits);
    m_serialRows.insert(m_serialRows.end(), {m_port, m_baud, m_parity, m_byteSize, m_stopBits});

    // These rows reuse the y positions of the first two serial rows, so the two groups must not be
    // visible together.
    m_netRows.push_back(label(QStringLiteral("IP地址"), 28));
    m_ip = new QLineEdit(this);
    Place(m_ip, IDC_IP, QRect(65, 28, 125, 14));
    m_netRows.push_back(label(QStringLiteral("端口"), 46));
    m_netPort = new QLineEdit(this);
    Place(m_netPort, IDC_NETPORT, QRect(65, 46, 125, 14));
    m_netRows.insert(m_netRows.end(), {m_ip, m_netPort});

    AddButton(IDC_TEST, QStringLiteral("测试连接"), QRect(10, 128, 55, 14));
    AddButton(IDOK, QStringLiteral("确定"), QRect(80, 128, 50, 14), true);
    AddButton(IDCANCEL, QStringLiteral("取消"), QRect(140, 128, 50, 14));
    // The buttons are found by id as object name, so they have to be added before these
    // connections.
    connect(findChild<QPushButton*>(QString::number(IDC_TEST)), &QPushButton::clicked, this, [this] { OnTest(); });
    connect(findChild<QPushButton*>(QString::number(IDOK)), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(findChild<QPushButton*>(QString::number(IDCANCEL)), &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { ShowKind(m_kind->currentData().toInt()); });

    m_kind->setCurrentIndex(m_kind->findData(edited->GetKind()));
    // Called directly because selecting the kind that is already current emits no signal. Serial
    // is the first item and thus already selected, and without this call both groups would stay
    // visible.
    ShowKind(edited->GetKind());
    return TRUE;
}

// Switching to a network kind reloads address and port from the copy, so text typed but not yet
// gathered is replaced. TCP and UDP keep separate settings in the copy.
void ZrFamilyRWConfigDlg::ShowKind(int kind)
{
    for (QWidget* w : m_serialRows)
        w->setVisible(kind == ZrFamilyRWConfig::Serial);
    for (QWidget* w : m_netRows)
        w->setVisible(kind != ZrFamilyRWConfig::Serial);
    if (kind == ZrFamilyRWConfig::Serial)
        return;
    // The network fields show the settings of the kind chosen.
    ZrFamilyRWConfig* edited = Edited();
    CTCPPipeConfig* net = kind == ZrFamilyRWConfig::Tcp ? edited->GetTcp(0) : edited->GetUdp(0);
    // A blank address is shown as an empty field, which Gather then refuses with a request to
    // enter one.
    m_ip->setText(net->m_ip.IsBlank() ? QString() : QString::fromStdString(net->GetIP()));
    m_netPort->setText(QString::number(net->GetPort()));
}

// Validates before it writes, so a refused entry leaves the copy unchanged. Settings of the kinds
// not selected stay as they were.
bool ZrFamilyRWConfigDlg::Gather()
{
    ZrFamilyRWConfig* edited = Edited();
    const int kind = m_kind->currentData().toInt();
    if (kind == ZrFamilyRWConfig::Serial) {
        auto* address = static_cast<CPipeAddress*>(m_portBox->GetItemDataPtr(m_port->currentIndex()));
        // With no selection the lookup above yields a null address, so either test ends in the
        // same message.
        if (m_port->currentIndex() < 0 || !address) {
            ZrMessageBox(this, QStringLiteral("请选择串口。"), QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        CSerialPipeConfig* serial = edited->GetSerial(0);
        // The address text is read as a decimal port number; text that does not start with a
        // number would give 0.
        serial->SetComm(std::atoi(address->m_address.c_str()));
        serial->m_nBaudRate = m_baud->currentData().toInt();
        serial->m_nParity = m_parity->currentData().toInt();
        serial->m_nByteSize = m_byteSize->currentData().toInt();
        serial->m_nStopBits = m_stopBits->currentData().toInt();
    } else {
        const QString ip = m_ip->text().trimmed();
        if (ip.isEmpty()) {
            ZrMessageBox(this, QStringLiteral("请输入IP地址。"), QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!IsIPv4(ip)) {
            ZrMessageBox(this, QStringLiteral("IP地址格式不正确：%1").arg(ip), QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        bool ok = false;
        const int port = m_netPort->text().trimmed().toInt(&ok);
        // Empty text fails the conversion, and 0 and 65536 are refused just outside the limits.
        if (!ok || port < 1 || port > 65535) {
            ZrMessageBox(this, QStringLiteral("端口须为1到65535之间的整数。"), QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        CTCPPipeConfig* net = kind == ZrFamilyRWConfig::Tcp ? edited->GetTcp(0) : edited->GetUdp(0);
        const std::string text = ip.toStdString() + ":" + std::to_string(port);
        // Widening character by character is correct because the checks above leave only digits,
        // dots and the colon.
        CPipeAddress address(text, std::wstring(text.begin(), text.end()));
        net->SetAddress(&address);
    }
    edited->SetKind(kind);
    return true;
}

// Needs a non-null device, which both callers check. If the device's settings are of another type,
// just its connection type changes.
void ZrFamilyRWConfigDlg::ApplyTo(ZrDevice* device)
{
    if (auto* current = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig()))
        current->CopyFrom(Edited());
    device->SetConnType(Edited()->GetKind());
}

// On invalid input the dialog stays open. EndDialog(1) is the result that ShowDialog reports as 1.
void ZrFamilyRWConfigDlg::OnOK()
{
    if (!m_device || !Gather())
        return;
    ApplyTo(m_device);
    DLGLOG(INFO) << "通讯设置已修改：" << m_device->m_name << " 连接方式" << Edited()->GetKind();
    EndDialog(1);
}

void ZrFamilyRWConfigDlg::OnTest()
{
    if (!m_device || !Gather())
        return;
    // The test opens the device with the edited settings; the device keeps
    // its own until OK.
    auto* current = dynamic_cast<ZrFamilyRWConfig*>(m_device->GetRWConfig());
    // Taken before ApplyTo overwrites the device's settings, along with the connection type, which
    // is held separately.
    ZrFamilyRWConfig saved;
    if (current)
        saved.CopyFrom(current);
    const int savedType = m_device->GetConnType();
    ApplyTo(m_device);
    // Has to run between ApplyTo and the restore below, as it connects with whatever the device
    // holds at that moment.
    const bool connected = IsConnect();
    if (current)
        current->CopyFrom(&saved);
    m_device->SetConnType(savedType);
    // A successful open stores the settings it opened with: put the
    // device's own back, so only OK changes what is stored.
    if (connected)
        m_device->WriteConfig_Sql();
    // The result is shown after the restore, so the device has its own settings back while the
    // message is open. The edited copy is untouched and can still be applied with OK.
    if (connected) {
        ZrMessageBox(this, QStringLiteral("连接成功。"), QString(), MB_OK | MB_ICONINFORMATION);
    } else {
        DLGLOG(WARNING) << "测试连接失败：" << m_device->m_name;
        ZrMessageBox(this, QStringLiteral("连接失败，请检查通讯设置和仪器。"), QString(), MB_OK | MB_ICONERROR);
    }
}
