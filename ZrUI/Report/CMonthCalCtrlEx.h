#pragma once
// Month calendar shown as a popup under a date cell.
#include <QCalendarWidget>

class QEventLoop;

class CMonthCalCtrlEx : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CMonthCalCtrlEx(QWidget* parent = nullptr);
    // Runs the calendar until Enter, a day chosen or a click outside (1),
    // or Escape (2).
    int RunModalLoop();
    // The calendar currently shown by a date picker, or null.
    static CMonthCalCtrlEx* Current();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void EndLoop(int result);
    QEventLoop* m_loop = nullptr;
    int m_result = 0;
};
