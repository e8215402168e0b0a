#pragma once
// The modeless dialog in which the displayed signal and time range of the
// processing chart are typed; "设置" hands them to the chart.
#include <QDialog>
#include <functional>

class CEditNumber;

class ZrSetRangeDlg : public QDialog {
    Q_OBJECT
public:
    ZrSetRangeDlg(double maxSignal, double minSignal, double maxTime, double minTime,
                  QWidget* parent = nullptr);

    // Shows the four values in the fields.
    void SetValues(double maxSignal, double minSignal, double maxTime, double minTime);
    // "设置": the fields as typed, to the callback (minimum signal, maximum
    // signal, minimum time, maximum time); the dialog stays open.
    void OnSet();

    // Receives minimum signal, maximum signal, minimum time, maximum time.
    std::function<void(double, double, double, double)> m_fnSetRange;

private:
    CEditNumber* m_maxSignal;
    CEditNumber* m_minSignal;
    CEditNumber* m_maxTime;
    CEditNumber* m_minTime;
};
