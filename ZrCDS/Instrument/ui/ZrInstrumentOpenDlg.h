#pragma once
// Picks one or more instruments from a checkable list that tells whether
// each is connected and analysing; the full form also deletes instruments.
#include <functional>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class CEditReportPane;
class QPushButton;
class ZrInstrument;

class ZrInstrumentRecord : public CEditRecord {
public:
    explicit ZrInstrumentRecord(ZrInstrument* instrument);
    ZrInstrument* m_pInstrument;  // not owned
};

class ZrInstrumentReportController : public CEditReportController {
public:
    static constexpr int ID_DELETE = 111;

    explicit ZrInstrumentReportController(bool readOnly) { m_bReadOnly = readOnly; }
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    void SetDblClkCallBack(std::function<void()> func) { m_onDblClk = std::move(func); }
    // The checked instruments in row order.
    void GetCheckedInstruments(std::vector<ZrInstrument*>& out);
    void CheckRow(int row, bool checked);
    void OnDelete();

private:
    std::function<void()> m_onDblClk;
};

class ZrInstrumentOpenDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrInstrumentOpenDlg(bool readOnly, QWidget* parent = nullptr);
    ~ZrInstrumentOpenDlg() override;

    // The dialog with the delete button; the checked instruments on OK.
    static bool GetInstruments(std::vector<ZrInstrument*>& out);
    // One instrument: without a dialog when there is only one.
    static bool GetInstrument(ZrInstrument*& out);
    void GetChooseInstruments(std::vector<ZrInstrument*>& out);
    ZrInstrumentReportController* GetController() const { return m_pController; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void OnOK() override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane* m_pPane = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far 确定 lies below its place in the template.
    int m_okShift = 0;
    ZrInstrumentReportController* m_pController;
};
