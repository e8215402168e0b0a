/*
 * Lets the user choose the serial port of the autosampler and search for it there. Both dialogs
 * fill their controls from the store when they open, and a successful search puts the port back
 * into it. The ASK8 dialog writes the settings file right then; the ASK4 dialog, which also offers
 * the valve type, gathers its changes in the store and writes them on OK.
 */
#include "ZrAutoSamplerK8/src/ZrSetPortDlg.h"

#include <QComboBox>
#include <QRadioButton>

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

struct ZrSetPortDlgLog;
#define SETPORTLOG(severity) ZRLOG(ZrSetPortDlgLog, "LogOrvel", severity)

namespace {
// 115200 baud, no parity, 8 data bits, stop-bit setting 0 on the port; the
// port list filled from that; the title names the module.
template <class Dlg>
void InitPort(Dlg& dlg, CSerialPipeConfig* config, CComboBox& list, ZrDevice* module, int port)
{
    // The configuration is completed before the list is filled, since FillCombo takes it as input.
    // A null module leaves only the fixed part of the title.
    config->m_nBaudRate = 115200;
    config->m_nParity = 0;
    config->m_nByteSize = 8;
    config->m_nStopBits = 0;
    config->SetComm(port);
    CSerialPipe::FillCombo(list, *config);
    dlg.setWindowTitle(QStringLiteral("连接设置") + QString::fromStdString(module ? module->m_name : std::string()));
}

// The connect operation of both dialogs: true when the autosampler
// answered on the chosen port.
bool Detected(QWidget* dlg, bool found, int port)
{
    // The search has already run when this is called; only its result is logged and shown, and
    // passed back so that the caller stops on failure.
    if (!found) {
        SETPORTLOG(WARNING) << "连接端口失败：COM" << port;
        ZrMessageBox(dlg, QStringLiteral("连接端口失败"), QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    SETPORTLOG(INFO) << "连接端口成功：COM" << port;
    ZrMessageBox(dlg, QStringLiteral("连接端口成功"), QString(), MB_OK | MB_ICONINFORMATION);
    return true;
}
}

ZrSetPortDlg::ZrSetPortDlg(ZrDevice* module, ZrASDataMgr<ZrASK8Med>& store)
    : ZrASK8RWConfigDlg(module, nullptr), m_store(store), m_nPort(store.m_port)
{
}

BOOL ZrSetPortDlg::OnInitDialog()
{
    ZrASK8RWConfigDlg::OnInitDialog();
    // Runs after the base class's initialisation, so the values set here are the ones that stand.
    InitPort(*this, GetSerialConfig(), *m_portList, m_device, m_nPort);
    return TRUE;
}

void ZrSetPortDlg::DoConnect()
{
    // Read before the search, so the port reported and stored is the one chosen when it began. A
    // failed search leaves the stored port as it was.
    const int port = GetSerialConfig()->GetComm();
    if (!Detected(this, AutoDetect(), port))
        return;
    m_nUnconfirmed = 0;
    m_store.m_port = port;
    m_store.WriteSettings();
}

ZrASK4SetPortDlg::ZrASK4SetPortDlg(ZrDevice* module, ZrASDataMgr<ZrASK4Med>& store)
    : ZrASK4RWConfigDlg(IDD, module, nullptr), m_store(store), m_nPort(store.m_port)
{
}

BOOL ZrASK4SetPortDlg::OnInitDialog()
{
    ZrASK4RWConfigDlg::OnInitDialog();
    InitPort(*this, GetSerialConfig(), *m_portList, m_device, m_nPort);
    setFixedSize(DluSize(180, 90));
    auto* six = new QRadioButton(QStringLiteral("六通阀"), this);
    Place(six, IDC_VALVE6, QRect(10, 30, 60, 10));
    auto* ten = new QRadioButton(QStringLiteral("十通阀"), this);
    Place(ten, IDC_VALVE10, QRect(80, 30, 60, 10));
    (m_store.m_valveType == 6 ? six : ten)->setChecked(true);
    // The clicked signal comes from the user and not from setChecked, so preselecting a button
    // shows no restart message. Any stored type other than 6 preselects the ten-port button.
    connect(six, &QRadioButton::clicked, this, [this] { OnValve(6); });
    connect(ten, &QRadioButton::clicked, this, [this] { OnValve(10); });
    // The buttons are found by their number as object name; each keeps its x and moves to dialog
    // row 65, below the valve choice.
    for (int id : {IDOK, IDCANCEL})
        if (auto* button = findChild<QWidget*>(QString::number(id)))
            button->move(button->x(), DluRect(0, 65, 0, 0).y());
    return TRUE;
}

void ZrASK4SetPortDlg::OnValve(int type)
{
    ZrMessageBox(this, QStringLiteral("修改后，需要重新打开软件才能生效"), QString(), MB_OK | MB_ICONINFORMATION);
    m_store.m_valveType = type;
}

void ZrASK4SetPortDlg::DoConnect()
{
    const int port = GetSerialConfig()->GetComm();
    if (!Detected(this, AutoDetect(), port))
        return;
    m_nUnconfirmed = 0;
    // Kept in memory only; OnOK writes it together with the valve type.
    m_store.m_port = port;
}

void ZrASK4SetPortDlg::OnOK()
{
    m_store.WriteSettings();
    ZrASK4RWConfigDlg::OnOK();
}
