#pragma once
// The fault records of every device of one instrument in a grid, limited
// to today, this week, this month or a period of days, optionally read
// again from the database first. The date filter is the instrument's own,
// so the last one chosen is offered again at the next opening.
#include <cstdint>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class CEditReportPane;
class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class ZrExceptionInfo;
class ZrInstrument;

class ZrExceptionRecord : public CEditRecord {
public:
    ZrExceptionRecord(ZrInstrument* instrument, ZrExceptionInfo* info);
    ZrExceptionInfo* m_pInfo;  // not owned
};

class ZrExceptionReportController : public CEditReportController {
public:
    explicit ZrExceptionReportController(ZrInstrument* instrument) : m_pInstrument(instrument) {}
    ~ZrExceptionReportController() override = default;
    bool InitReport() override;
    bool FillReport() override;
    // The moment the day, week and month filters count from; 0 is now.
    void SetNow(std::int64_t now) { m_now = now; }

private:
    ZrInstrument* m_pInstrument;
    std::int64_t m_now = 0;
};

class ZrExceptionViewDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrExceptionViewDlg(ZrInstrument* instrument, QWidget* parent = nullptr);
    ~ZrExceptionViewDlg() override;

    ZrExceptionReportController* GetController() const { return m_pController; }
    CEditReportPane* GetPane() const { return m_pPane; }

    void ClickCheckDate();
    void OnClickDay() { SetMode(0); }
    void OnClickWeek() { SetMode(1); }
    void OnClickMon() { SetMode(2); }
    void OnClickPeriod() { SetMode(3); }
    void OnQuery();
    void OnQueryFromDB();

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetMode(int mode);
    void ReadPeriod();
    // The grid takes what the window has beyond its template's size.
    void Layout();

    ZrInstrument* m_pInstrument;
    ZrExceptionReportController* m_pController;
    CEditReportPane* m_pPane = nullptr;
    QCheckBox* m_checkDate = nullptr;
    QRadioButton* m_radio[4] = {};
    QDateEdit* m_dateStart = nullptr;
    QDateEdit* m_dateEnd = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far 确定 lies below its place in the template.
    int m_okShift = 0;
};
