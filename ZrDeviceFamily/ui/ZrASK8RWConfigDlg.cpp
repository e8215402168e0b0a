/*
 * Lets the user choose an autosampler's serial port and try it out by running the model's
 * detection there. The dialog edits its own copy of the module's settings. Both the connect button
 * and OK first pass through ApplyToModule, which puts the chosen port into the copy and the copy
 * into the module. The connect button then opens the module's first channel, detects and closes it
 * again; success clears the unconfirmed mark, which a change of port sets. The ASK4 dialog differs
 * only in the protocol used for detection.
 */
#include "ZrDeviceFamily/ui/ZrASK8RWConfigDlg.h"

#include <cstdlib>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ui/ZrFamilyPortCombo.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

struct ZrASK8RWConfigDlgLog;
#define ASDLGLOG(severity) ZRLOG(ZrASK8RWConfigDlgLog, "ZrDeviceFamily", severity)

namespace {

template <class Detect>
bool DetectOn(ZrDevice* module)
{
    if (!module || !module->OpenPipe(0)) {
        ASDLGLOG(WARNING) << "连接端口：通道打不开";
        if (module)
            module->ClosePipe(0);
        return false;
    }
    Detect detect(module);
    const bool found = detect.CmdAutoDetect();
    // Closed whether or not the autosampler answered, so detection does not keep the port
    // occupied.
    module->ClosePipe(0);
    return found;
}
}

ZrASK8RWConfigDlg::ZrASK8RWConfigDlg(ZrDevice* module, QWidget* parent)
    : ZrASK8RWConfigDlg(0, module, parent)
{
}

ZrASK8RWConfigDlg::ZrASK8RWConfigDlg(int templateId, ZrDevice* module, QWidget* parent)
    : ZrDialog(templateId, parent), ZrRWConfigDlg(module)
{
    // The programs speak to their module over a serial line only.
    auto* edited = new ZrFamilyRWConfig;
    // Without a module, or with settings of another type, the copy keeps its defaults.
    if (auto* current = module ? dynamic_cast<ZrFamilyRWConfig*>(module->GetRWConfig()) : nullptr)
        edited->CopyFrom(current);
    // Must follow CopyFrom, which may bring along another connection kind from the module.
    edited->SetKind(ZrFamilyRWConfig::Serial);
    m_config.reset(edited);
}

ZrASK8RWConfigDlg::~ZrASK8RWConfigDlg()
{
    // The box exists only after OnInitDialog, so a dialog never shown has nothing to clear.
    // Members are destroyed after this body, so the list is still usable here.
    if (m_portBox)
        CSerialPipe::ClearCombo(*m_portBox);
}

CSerialPipeConfig* ZrASK8RWConfigDlg::GetSerialConfig()
{
    // The cast holds because the constructor puts a ZrFamilyRWConfig into m_config.
    return static_cast<ZrFamilyRWConfig*>(m_config.get())->GetSerial(0);
}

BOOL ZrASK8RWConfigDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("连接设置"));
    setFixedSize(DluSize(180, 70));
    auto* label = new QLabel(QStringLiteral("端口"), this);
    label->setGeometry(DluRect(10, 12, 30, 10));
    m_port = new QComboBox(this);
    Place(m_port, IDC_PORT, QRect(45, 10, 70, 14));
    // The program fills the list from its settings (CSerialPipe::FillCombo).
    m_portBox = std::make_unique<ZrFamilyPortCombo>(m_port);
    // Only borrowed: m_portBox keeps ownership.
    m_portList = m_portBox.get();
    AddButton(IDC_CONNECT, QStringLiteral("自动连接"), QRect(120, 10, 50, 14));
    AddButton(IDOK, QStringLiteral("确定"), QRect(60, 45, 50, 14), true);
    AddButton(IDCANCEL, QStringLiteral("取消"), QRect(120, 45, 50, 14));
    connect(findChild<QPushButton*>(QString::number(IDC_CONNECT)), &QPushButton::clicked, this,
            [this] { OnConnect(); });
    connect(findChild<QPushButton*>(QString::number(IDOK)), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(findChild<QPushButton*>(QString::number(IDCANCEL)), &QPushButton::clicked, this, [this] { OnCancel(); });
    // Reacts to changes made by code as well as by the user, so filling the list can also set the
    // mark.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] { m_nUnconfirmed = 1; });
    return TRUE;
}

bool ZrASK8RWConfigDlg::ApplyToModule()
{
    // Gives null both before the controls exist and when no entry is selected (index -1).
    auto* address = m_port && m_port->currentIndex() >= 0
                        ? static_cast<CPipeAddress*>(m_portBox->GetItemDataPtr(m_port->currentIndex()))
                        : nullptr;
    if (!address) {
        ZrMessageBox(this, QStringLiteral("请选择串口。"), QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The address has to begin with the port number: "3" selects COM3.
    GetSerialConfig()->SetComm(std::atoi(address->m_address.c_str()));
    // Without a module the choice stays in the edited copy and still counts as applied.
    if (!m_device)
        return true;
    if (auto* current = dynamic_cast<ZrFamilyRWConfig*>(m_device->GetRWConfig()))
        current->CopyFrom(m_config.get());
    m_device->SetConnType(ZrFamilyRWConfig::Serial);
    return true;
}

void ZrASK8RWConfigDlg::OnConnect()
{
    if (!ApplyToModule())
        return;
    DoConnect();
}

bool ZrASK8RWConfigDlg::AutoDetect()
{
    return DetectOn<ZrASK8Protocol>(m_device);
}

void ZrASK8RWConfigDlg::DoConnect()
{
    // A virtual call, so the ASK4 dialog detects with its own protocol here.
    if (!AutoDetect()) {
        ASDLGLOG(WARNING) << "连接端口失败：COM" << GetSerialConfig()->GetComm();
        ZrMessageBox(this, QStringLiteral("连接端口失败"), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    m_nUnconfirmed = 0;
    ZrMessageBox(this, QStringLiteral("连接端口成功"), QString(), MB_OK | MB_ICONINFORMATION);
}

void ZrASK8RWConfigDlg::OnOK()
{
    if (!ApplyToModule())
        return;
    ASDLGLOG(INFO) << "进样器端口已设置：COM" << GetSerialConfig()->GetComm();
    // ShowDialog reports success only for this value. An unconfirmed port does not prevent OK.
    EndDialog(1);
}

ZrASK4RWConfigDlg::ZrASK4RWConfigDlg(int templateId, ZrDevice* module, QWidget* parent)
    : ZrASK8RWConfigDlg(templateId, module, parent)
{
}

bool ZrASK4RWConfigDlg::AutoDetect()
{
    return DetectOn<ZrASK4Protocol>(m_device);
}
