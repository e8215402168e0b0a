/*
 * Drives a dialog over an instrument's timed start: the instrument holds the countdown, while the
 * dialog fetches the start tick and length and works out the time left itself. Refresh switches
 * between the idle and the counting look and also starts and stops the poll timer. A button press
 * acts on the instrument first and then refreshes from what it reports, so the display follows its
 * state and not the click. OnTimer relies on the tick and length that Refresh(true) fetched.
 */
#include "ZrCDS/Instrument/ui/ZrTimedStartDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"

namespace {
constexpr int kTimerMs = 200;
constexpr int kMaxMinutes = 300;
}

ZrTimedStartDlg::ZrTimedStartDlg(ZrInstrument* instrument, QWidget* parent)
    : ZrDialog(IDD, parent), m_pInstrument(instrument)
{
    setWindowTitle(QStringLiteral("定时开机"));
    resize(DluSize(180, 110));
    auto label = [this](int id, const QString& text, const QRect& dlu) {
        auto* l = new QLabel(text, this);
        Place(l, id, dlu);
        return l;
    };
    label(-1, QStringLiteral("仪器："), QRect(10, 10, 30, 10));
    label(IDC_NAME, QString(), QRect(45, 10, 120, 10));
    label(-1, QStringLiteral("状态："), QRect(10, 28, 30, 10));
    label(IDC_STATE, QStringLiteral("未启动"), QRect(45, 28, 120, 10));
    label(-1, QStringLiteral("时间："), QRect(10, 46, 30, 10));
    // This label and the minutes edit share one spot on the dialog; Refresh shows one and hides
    // the other.
    label(IDC_LEFT, QString(), QRect(45, 46, 60, 10));
    m_minutes = new CEditNumber(this);
    Place(m_minutes, IDC_MINUTES, QRect(45, 44, 40, 14));
    label(IDC_MIN, QStringLiteral("min"), QRect(90, 46, 20, 10));
    m_action = AddButton(IDC_ACTION, QStringLiteral("启动"), QRect(45, 80, 50, 14), true);
    QPushButton* close = AddButton(2, QStringLiteral("关闭"), QRect(110, 80, 50, 14));
    connect(m_action, &QPushButton::clicked, this, [this] { OnBnClickedBtnAction(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_timer = new QTimer(this);
    m_timer->setObjectName(QString::number(TIMER_ID));
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

BOOL ZrTimedStartDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_minutes->SetInt(true);
    m_minutes->SetDLen(0);
    m_minutes->SetLimit(1, kMaxMinutes);
    static_cast<QLabel*>(GetDlgItem(IDC_NAME))->setText(m_pInstrument ? QString::fromStdString(m_pInstrument->m_name)
                                                                       : QString());
    // Opened during a countdown, the dialog joins it: Refresh(true) fetches the running start tick
    // and length.
    Refresh(m_pInstrument && m_pInstrument->IsTimedStart());
    return TRUE;
}

// Whole seconds only, the rest is cut off: 3725000 ms gives 1:02:05. Hours do not wrap, so the
// longest start of 300 minutes reads 5:00:00.
QString ZrTimedStartDlg::FormatLeft(unsigned long ms)
{
    return QString::asprintf("%d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>((ms / 60000) % 60),
                             static_cast<int>((ms / 1000) % 60));
}

void ZrTimedStartDlg::Refresh(bool counting)
{
    auto* state = static_cast<QLabel*>(GetDlgItem(IDC_STATE));
    auto* left = static_cast<QLabel*>(GetDlgItem(IDC_LEFT));
    if (counting) {
        state->setText(QStringLiteral("已启动"));
        left->clear();
        left->show();
        m_minutes->hide();
        GetDlgItem(IDC_MIN)->hide();
        m_action->setText(QStringLiteral("停止"));
        m_timer->start();
        if (m_pInstrument)
            m_pInstrument->GetTimedStartInfo(m_startTick, m_length);
    } else {
        state->setText(QStringLiteral("未启动"));
        left->hide();
        m_minutes->show();
        GetDlgItem(IDC_MIN)->show();
        m_action->setText(QStringLiteral("启动"));
        m_timer->stop();
    }
}

void ZrTimedStartDlg::OnTimer()
{
    // Subtracting as 32-bit values keeps the result right when the tick counter wraps: a start at
    // 0xFFFFFF00 and a present tick of 0x100 give 512 ms.
    const unsigned long elapsed = static_cast<DWORD>(ZrTick::GetTickCount() - static_cast<DWORD>(m_startTick));
    if (elapsed < m_length) {
        static_cast<QLabel*>(GetDlgItem(IDC_LEFT))->setText(FormatLeft(m_length - elapsed));
        return;
    }
    // This also stops the timer, so the end is handled once per countdown.
    Refresh(false);
}

void ZrTimedStartDlg::OnBnClickedBtnAction()
{
    if (!m_pInstrument)
        return;
    if (m_pInstrument->IsTimedStart()) {
        m_pInstrument->TimedStop();
    } else {
        if (m_pInstrument->IsAutoStarting()) {
            ZrMessageBox(this, QStringLiteral("仪器正在自启动！"), QString(), MB_OK);
            return;
        }
        if (!m_pInstrument->IsConnected()) {
            ZrMessageBox(this, QStringLiteral("仪器不在线！"), QString(), MB_OK);
            return;
        }
        // Read as typed: the edit's own reading would lift a 0 into range.
        const int minutes = m_minutes->text().toInt();
        if (minutes <= 0 || minutes > kMaxMinutes)
            return;
        m_pInstrument->TimedStart(minutes);
    }
    // Asked again instead of assumed: if the instrument did not take the start, the dialog stays
    // idle.
    Refresh(m_pInstrument->IsTimedStart());
}
