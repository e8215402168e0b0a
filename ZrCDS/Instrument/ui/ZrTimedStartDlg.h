#pragma once
// "定时开机": starts or stops an instrument's timed start and shows the
// time left while it counts down. Closing the dialog leaves the countdown
// running.
#include <QString>

#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class QLabel;
class QPushButton;
class QTimer;
class ZrInstrument;

class ZrTimedStartDlg : public ZrDialog {
    Q_OBJECT
public:
    enum : int { IDD = 116, IDC_NAME = 1062, IDC_STATE = 1063, IDC_LEFT = 1064, IDC_MINUTES = 1065,
                 IDC_MIN = 1066, IDC_ACTION = 5008, TIMER_ID = 100 };

    explicit ZrTimedStartDlg(ZrInstrument* instrument, QWidget* parent = nullptr);

    void Refresh(bool counting);
    void OnTimer();
    void OnBnClickedBtnAction();
    // "%d:%02d:%02d" of the milliseconds left.
    static QString FormatLeft(unsigned long ms);

    CEditNumber* GetMinutesEdit() const { return m_minutes; }
    QTimer* GetTimer() const { return m_timer; }

protected:
    BOOL OnInitDialog() override;

private:
    ZrInstrument* m_pInstrument;
    CEditNumber* m_minutes;
    QPushButton* m_action;
    QTimer* m_timer;
    unsigned long m_startTick = 0;
    unsigned long m_length = 0;
};
