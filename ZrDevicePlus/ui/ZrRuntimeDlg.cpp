#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <exception>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ui/ZrCFormat.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Image/CImagePane.h"
#include "ZrUI/Image/CvvImage.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

struct ZrRuntimeDlgLog;
#define RTLOG(severity) ZRLOG(ZrRuntimeDlgLog, "ZrDevicePlus", severity)

const QColor ZrRuntimeDlg::kRed(237, 28, 36);
const QColor ZrRuntimeDlg::kGreen(181, 230, 29);
const QColor ZrRuntimeDlg::kYellow(255, 201, 14);
const QColor ZrRuntimeDlg::kGrey(195, 195, 195);
const QColor ZrRuntimeDlg::kWhite(255, 255, 255);

namespace {
// Panel layout in dialog units: picture on the left, values on the right.
constexpr int kWidth = 150;
constexpr int kRowTop = 20;
constexpr int kRowStep = 14;

void SetBackground(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}

ZrRuntimeDlg::ZrRuntimeDlg(ZrSubDevice* subDevice, int templateId)
    : CSubDlgBase(templateId, OPEN_NEW, nullptr), m_subDevice(subDevice)
{
}

ZrRuntimeDlg::~ZrRuntimeDlg()
{
    if (m_subDevice && m_registered)
        m_subDevice->DelHwnd(m_registered);
}

void ZrRuntimeDlg::CreateWnd(QWidget* parent)
{
    CSubDlgBase::CreateWnd(parent);
}

std::string ZrRuntimeDlg::PicturePath(const std::string& subDeviceName)
{
    // The name comes from the store: keep it to one plain file name.
    std::string name;
    for (unsigned char c : subDeviceName)
        name += (c < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "_" + name;
    return ZrTool::GetApplicationPath() + "/Png/" + name + "-normal.png";
}

BOOL ZrRuntimeDlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    SetBackground(this, kWhite);
    setFixedSize(ZrDialog::DluSize(kWidth, 80));
    if (m_subDevice) {
        m_registered = GetSafeHwnd();
        ZrWndBinding::Of(this)->SetHandler(WM_SUBDEVICE_MONITOR,
                                           [this](WPARAM w, LPARAM l) { return OnUpdateMonitor(w, l); });
        m_subDevice->AddHwnd(m_registered);
    }

    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setGeometry(ZrDialog::DluRect(2, 2, kWidth - 4, 12));
    QFont font = m_status->font();
    font.setPixelSize(14);
    m_status->setFont(font);

    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QString::number(IDC_PICTURE));
    placeholder->setGeometry(ZrDialog::DluRect(4, 18, 50, 56));
    m_picturePane = new CImagePane;
    m_picturePane->CreatePaneWnd(placeholder->geometry(), this);
    placeholder->hide();
    m_picture = std::make_unique<CvvImage>();
    const std::string path = PicturePath(m_subDevice ? m_subDevice->m_name : std::string());
    if (m_picture->Load(path.c_str(), 1))
        m_picturePane->UpdateImage(m_picture.get());
    else
        RTLOG(WARNING) << "no picture " << path;

    WriteStatus();
    m_initialised = true;
    return TRUE;
}

QLabel* ZrRuntimeDlg::AddValueRow(int row, const QString& caption, int id, const QString& unit, int unitId)
{
    const int y = kRowTop + row * kRowStep;
    auto* c = new QLabel(caption, this);
    c->setGeometry(ZrDialog::DluRect(58, y, 36, 10));
    auto* value = new QLabel(this);
    value->setObjectName(QString::number(id));
    value->setGeometry(ZrDialog::DluRect(94, y, 36, 10));
    auto* u = new QLabel(unit, this);
    u->setGeometry(ZrDialog::DluRect(130, y, 18, 10));
    if (unitId)
        u->setObjectName(QString::number(unitId));
    return value;
}

void ZrRuntimeDlg::SetValueText(int id, const QString& text)
{
    if (auto* label = findChild<QLabel*>(QString::number(id)))
        label->setText(text);
}

void ZrRuntimeDlg::NotifyState(double a, double b)
{
    if (m_stateFunc)
        m_stateFunc(m_subDevice, a, b);
}

void ZrRuntimeDlg::SetModify(bool modify)
{
    m_modify = modify;
    WriteStatus();
}

QColor ZrRuntimeDlg::StatusColor()
{
    if (!m_initialised || m_modify || !m_subDevice || !m_subDevice->GetState())
        return kWhite;
    ZrSubDeviceState* state = m_subDevice->GetState();
    if (state->IsException())
        return kRed;
    ZrDevice* device = m_subDevice->GetDevice();
    if (state->GetHWFound() == HWFound_Yes && device && device->IsConnected())
        return state->IsEnabled() ? kGreen : kYellow;
    return kGrey;
}

void ZrRuntimeDlg::WriteStatus()
{
    if (!m_status)
        return;
    ZrSubDeviceState* state = m_subDevice ? m_subDevice->GetState() : nullptr;
    const QString info = state ? QString::fromStdWString(state->GetStatusInfo()) : QString();
    m_status->setText(QStringLiteral("状态 - ") + info);
    SetBackground(m_status, StatusColor());
    m_status->update();
}

void ZrRuntimeDlg::UpdateState()
{
    WriteStatus();
}

LRESULT ZrRuntimeDlg::OnUpdateMonitor(WPARAM type, LPARAM)
{
    if (m_modify)
        return 0;
    try {
        if (type == 1)
            WriteStatus();
        if (type == 2 && m_lineFunc)
            m_lineFunc(m_subDevice);
        UpdateState();
    } catch (const std::exception& e) {
        RTLOG(ERROR) << "monitor update of " << (m_subDevice ? m_subDevice->m_name : "") << ": " << e.what();
    }
    return 0;
}

void ZrRuntimeDlg::mousePressEvent(QMouseEvent* event)
{
    CSubDlgBase::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_click && m_subDevice)
        m_click(m_subDevice);
}

// ---- kinds ----------------------------------------------------------------

BOOL ZrRTDlg_Pump::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("泵"));
    AddValueRow(0, QStringLiteral("流速"), 1069, QStringLiteral("mL/min"));
    AddValueRow(1, QStringLiteral("压力"), 1070, QStringLiteral("MPa"));
    UpdateState();
    return TRUE;
}

void ZrRTDlg_Pump::UpdateState()
{
    WriteStatus();
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_LC*>(m_subDevice->GetState()) : nullptr;
    if (!state)
        return;
    SetValueText(1069, ZrQFormat("%.3lf", state->m_flow));
    SetValueText(1070, ZrQFormat("%.2lf", state->m_pressure));
    NotifyState(state->m_flow, state->m_pressure);
}

BOOL ZrRTDlg_Supp::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("抑制器"));
    AddValueRow(0, QStringLiteral("电流"), 1068, QStringLiteral("mA"));
    UpdateState();
    return TRUE;
}

void ZrRTDlg_Supp::UpdateState()
{
    WriteStatus();
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_Supp*>(m_subDevice->GetState()) : nullptr;
    if (!state)
        return;
    SetValueText(1068, ZrQFormat("%d", state->m_current));
    NotifyState(state->m_current, state->m_current);
}

BOOL ZrRTDlg_Temp::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("温控"));
    AddValueRow(0, QStringLiteral("柱温"), 1066, QStringLiteral("℃"));
    AddValueRow(1, QStringLiteral("池温"), 1067, QStringLiteral("℃"));
    UpdateState();
    return TRUE;
}

void ZrRTDlg_Temp::UpdateState()
{
    WriteStatus();
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_Temp*>(m_subDevice->GetState()) : nullptr;
    if (!state)
        return;
    SetValueText(1066, ZrQFormat("%.2lf", state->m_tempCol));
    SetValueText(1067, ZrQFormat("%.3lf", state->m_tempDetector));
    NotifyState(state->m_tempCol, state->m_tempDetector);
}

BOOL ZrRTDlg_Detector::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("电导检测器"));
    std::wstring unit = L"μS/cm";
    if (auto* detector = dynamic_cast<ZrSubDevice_Detector*>(m_subDevice))
        detector->GetUnit(unit);
    AddValueRow(0, QStringLiteral("电导值"), 1071, QString::fromStdWString(unit), 3000);
    AddValueRow(1, QStringLiteral("总电导"), 1072, QString::fromStdWString(unit), 3001);
    UpdateState();
    return TRUE;
}

void ZrRTDlg_Detector::UpdateState()
{
    WriteStatus();
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_Detector*>(m_subDevice->GetState()) : nullptr;
    if (!state)
        return;
    SetValueText(1071, ZrQFormat("%.6lf", state->m_cond));
    SetValueText(1072, ZrQFormat("%.6lf", state->m_totalCond));
    NotifyState(state->m_cond, state->m_totalCond);
}

BOOL ZrRTDlg_AS::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("自动进样器"));
    AddValueRow(0, QStringLiteral("样品瓶"), 1073, QString());
    AddValueRow(1, QStringLiteral("进样体积"), 1074, QStringLiteral("μL"));
    UpdateState();
    return TRUE;
}

void ZrRTDlg_AS::UpdateState()
{
    WriteStatus();
    auto* as = dynamic_cast<ZrSubDevice_AS*>(m_subDevice);
    auto* method = as ? dynamic_cast<ZrMethod_AS*>(as->GetMethod()) : nullptr;
    if (!method) {
        SetValueText(1073, QStringLiteral("-"));
        SetValueText(1074, QStringLiteral("-"));
        return;
    }
    std::wstring vial;
    as->GetVialString(method, method->vialPos, vial);
    SetValueText(1073, QString::fromStdWString(vial));
    SetValueText(1074, ZrQFormat("%d", method->injectVol));
}

BOOL ZrRTDlg_Eluent::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(Caption());
    AddValueRow(0, QStringLiteral("实际浓度"), 1122, QStringLiteral("mM"));
    AddValueRow(1, QStringLiteral("剩余量"), 1123, QStringLiteral("%"));
    UpdateState();
    return TRUE;
}

void ZrRTDlg_Eluent::UpdateState()
{
    WriteStatus();
    auto* state = m_subDevice ? dynamic_cast<ZrSubDeviceState_Eluent*>(m_subDevice->GetState()) : nullptr;
    if (!state)
        return;
    SetValueText(1122, ZrQFormat("%.1lf", state->m_actualConc));
    const bool inRange = state->m_remain >= 0.0 && state->m_remain <= 100.0;
    SetValueText(1123, inRange ? ZrQFormat("%.1lf", state->m_remain) : QStringLiteral("--"));
    NotifyState(state->m_actualConc, state->m_actualConc);
}
