/*
 * Draws a small panel with a picture, a coloured status line and rows of live values, and keeps it
 * current from monitor messages. The base OnInitDialog builds the common parts and registers the
 * window with the sub-device; a kind then adds its rows and calls UpdateState for the first
 * values. Later messages enter at OnUpdateMonitor and reach the same virtual UpdateState, which
 * reads the sub-device afresh and writes labels by control id. The panel keeps a plain pointer to
 * the sub-device, so the sub-device has to outlive it.
 */
#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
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
constexpr int kMargin = 2;
constexpr int kRowsLeft = 58;
// Row n starts at kRowTop + n * kRowStep: row 1 begins at 20 + 14 = 34 and, being 10 high, ends at
// 44, four units above row 2.
constexpr int kRowTop = 20;
constexpr int kRowStep = 14;
constexpr int kRowHeight = 10;
constexpr int kGap = 2;

void SetBackground(QWidget* w, const QColor& colour)
{
    // A child widget lets its parent's background show through unless auto fill is on, so the
    // palette colour alone would not become visible.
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
    // m_registered stays null until OnInitDialog has run, so a panel destroyed earlier has nothing
    // to withdraw. Removing the handle keeps the sub-device from addressing a window that is gone.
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
    // Control characters, slashes and colons become underscores, so "A/B:1" gives "A_B_1". The
    // loop variable is unsigned because bytes of UTF-8 text would be negative in a signed char and
    // pass for control characters.
    for (unsigned char c : subDeviceName)
        name += (c < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    // A name of nothing but dots gets a leading underscore, so ".." becomes "_..". An empty name
    // becomes "_", which is also what a panel without a sub-device ends up with.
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
        // The handler is in place before AddHwnd makes the window known, so a message sent right
        // after registration already finds it.
        ZrWndBinding::Of(this)->SetHandler(WM_SUBDEVICE_MONITOR,
                                           [this](WPARAM w, LPARAM l) { return OnUpdateMonitor(w, l); });
        m_subDevice->AddHwnd(m_registered);
    }

    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setGeometry(ZrDialog::DluRect(kMargin, 2, kWidth - 2 * kMargin, 12));
    QFont font = m_status->font();
    font.setPixelSize(14);
    m_status->setFont(font);

    // The placeholder only lends its rectangle to the picture pane and is hidden once the pane
    // exists.
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QString::number(IDC_PICTURE));
    placeholder->setGeometry(ZrDialog::DluRect(4, 18, 50, 56));
    m_picturePane = new CImagePane;
    m_picturePane->CreatePaneWnd(placeholder->geometry(), this);
    placeholder->hide();
    m_picture = std::make_unique<CvvImage>();
    const std::string path = PicturePath(m_subDevice ? m_subDevice->m_name : std::string());
    // A missing picture is not fatal: the pane stays without an image and the rest of the panel
    // works as usual.
    if (m_picture->Load(path.c_str(), 1))
        m_picturePane->UpdateImage(m_picture.get());
    else
        RTLOG(WARNING) << "no picture " << path;

    // m_initialised is still false here, so this first status line is white whatever the state is.
    // The UpdateState call at the end of a kind's OnInitDialog brings the real colour.
    WriteStatus();
    m_initialised = true;
    return TRUE;
}

QLabel* ZrRuntimeDlg::AddValueRow(int row, const QString& caption, int id, const QString& unit, int unitId)
{
    // Only the top and the height of this rectangle are used; LayoutValueRows works out the
    // horizontal places from the texts, hence the zero width.
    const QRect place = ZrDialog::DluRect(kRowsLeft, kRowTop + row * kRowStep, 0, kRowHeight);
    auto* c = new QLabel(caption, this);
    auto* value = new QLabel(this);
    value->setObjectName(QString::number(id));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* u = new QLabel(unit, this);
    if (unitId)
        u->setObjectName(QString::number(unitId));
    // The height has to be set before LayoutValueRows runs, because that method takes each row's
    // height from its value label.
    for (QLabel* label : {c, value, u})
        label->resize(label->width(), place.height());
    m_rows.push_back(ValueRow{c, value, u, place.top()});
    LayoutValueRows();
    // Qt does not show a child added to a window that is already visible, so the labels are shown
    // explicitly.
    for (QLabel* label : {c, value, u})
        label->show();
    return value;
}

void ZrRuntimeDlg::LayoutValueRows()
{
    // An empty text takes no width at all, which lets a row without a unit leave the unit column
    // to the others. The two extra pixels are the same slack SetValueText tests for.
    auto textWidth = [](const QLabel* label) {
        return label->text().isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(label->text()) + 2;
    };
    int captionWidth = 0, valueWidth = 0, unitWidth = 0;
    // The widest text in each column sets that column's width for the whole panel, so the rows
    // stay aligned.
    for (const ValueRow& r : m_rows) {
        captionWidth = std::max(captionWidth, textWidth(r.caption));
        valueWidth = std::max(valueWidth, textWidth(r.value));
        unitWidth = std::max(unitWidth, textWidth(r.unit));
    }
    const QRect area = ZrDialog::DluRect(kRowsLeft, 0, kWidth - kRowsLeft - kMargin, 0);
    const int gap = ZrDialog::DluSize(kGap, 0).width();
    // The value takes what the caption and the unit leave, and at least its text.
    valueWidth = std::max(valueWidth, area.width() - captionWidth - unitWidth - 2 * gap);
    // With an area of 100 pixels, caption 24, unit 40 and gap 3, the value column gets 100 - 24 -
    // 40 - 6 = 30. A value text of 50 wins over that, and the right edge moves from left + 100 to
    // left + 120.
    const int right = area.left() + captionWidth + gap + valueWidth + gap + unitWidth;
    // The width is worked out anew from the current texts and does not fall below the default, so
    // a later layout can also narrow a panel that had been widened.
    const int panelWidth = std::max(ZrDialog::DluSize(kWidth, 0).width(),
                                    right + ZrDialog::DluSize(kMargin, 0).width());
    if (panelWidth != width()) {
        setFixedWidth(panelWidth);
        if (m_status)
            m_status->resize(panelWidth - ZrDialog::DluSize(2 * kMargin, 0).width(), m_status->height());
    }
    for (const ValueRow& r : m_rows) {
        const int h = r.value->height();
        r.caption->setGeometry(area.left(), r.top, captionWidth, h);
        r.value->setGeometry(area.left() + captionWidth + gap, r.top, valueWidth, h);
        r.unit->setGeometry(area.left() + captionWidth + gap + valueWidth + gap, r.top, unitWidth, h);
    }
}

void ZrRuntimeDlg::SetValueText(int id, const QString& text)
{
    // Labels are found by the object name AddValueRow gave them; an id without a label is ignored.
    auto* label = findChild<QLabel*>(QString::number(id));
    if (!label)
        return;
    // The text goes in before the width test because LayoutValueRows measures what the labels
    // hold. A text that still fits causes no new layout, so the columns do not shift with each
    // reading.
    label->setText(text);
    if (label->fontMetrics().horizontalAdvance(text) + 2 > label->width())
        LayoutValueRows();
}

void ZrRuntimeDlg::NotifyState(double a, double b)
{
    if (m_stateFunc)
        m_stateFunc(m_subDevice, a, b);
}

void ZrRuntimeDlg::SetModify(bool modify)
{
    // While the flag is set the status line is white and monitor messages are dropped. Clearing it
    // recolours the line at once, but the value rows wait for the next message.
    m_modify = modify;
    WriteStatus();
}

QColor ZrRuntimeDlg::StatusColor()
{
    // The tests run in order of priority. White means there is nothing to report yet or the panel
    // is in modify mode; an exception gives red even when the device is not connected.
    if (!m_initialised || m_modify || !m_subDevice || !m_subDevice->GetState())
        return kWhite;
    ZrSubDeviceState* state = m_subDevice->GetState();
    if (state->IsException())
        return kRed;
    ZrDevice* device = m_subDevice->GetDevice();
    // Green and yellow both need hardware that was found and a connected device; they differ in
    // whether the unit is enabled. Whatever is left over is grey.
    if (state->GetHWFound() == HWFound_Yes && device && device->IsConnected())
        return state->IsEnabled() ? kGreen : kYellow;
    return kGrey;
}

void ZrRuntimeDlg::WriteStatus()
{
    // SetModify or UpdateState may be called before OnInitDialog has created the label.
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
    // A standard exception from a callback or from reading the state ends this one refresh and is
    // logged, so it does not travel on into the message dispatch. The next message tries again.
    try {
        if (type == 1)
            WriteStatus();
        // The set-point callback runs before UpdateState, and UpdateState follows for the other
        // message types too.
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
    // The base call comes first: it creates the status label and sets m_initialised, without which
    // UpdateState would colour the line white.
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
    // The cast gives null for a missing state as well as for one of another type. The rows then
    // keep their last text and the state callback is not called.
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
    // There is a single reading here, so the current fills both numbers of the callback.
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
    // The column temperature is shown with two decimals and the detector temperature with three,
    // so 35 reads "35.00" in one row and "35.000" in the other.
    SetValueText(1066, ZrQFormat("%.2lf", state->m_tempCol));
    SetValueText(1067, ZrQFormat("%.3lf", state->m_tempDetector));
    NotifyState(state->m_tempCol, state->m_tempDetector);
}

BOOL ZrRTDlg_Detector::OnInitDialog()
{
    ZrRuntimeDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("电导检测器"));
    // This unit stands unless the sub-device is a detector that supplies its own. It is read once,
    // when the panel is built, and both rows use it.
    std::wstring unit = L"μS/cm";
    if (auto* detector = dynamic_cast<ZrSubDevice_Detector*>(m_subDevice))
        detector->GetUnit(unit);
    // The unit labels get ids of their own, 3000 and 3001, so they can be looked up like the value
    // labels.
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
    // The values come from the method, not from the monitored state, and the state callback is not
    // used. A null sub-device passes through the casts as null and ends in the dashes below.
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
    // Caption is virtual, so the external generator's panel reuses this whole method and changes
    // just the title.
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
    // A remainder outside 0 to 100 shows as "--", and so does NaN, because both comparisons fail
    // for it. The limits themselves count as valid: 100 reads "100.0".
    const bool inRange = state->m_remain >= 0.0 && state->m_remain <= 100.0;
    SetValueText(1123, inRange ? ZrQFormat("%.1lf", state->m_remain) : QStringLiteral("--"));
    // The concentration is passed twice; the remaining amount is not reported through the
    // callback.
    NotifyState(state->m_actualConc, state->m_actualConc);
}
