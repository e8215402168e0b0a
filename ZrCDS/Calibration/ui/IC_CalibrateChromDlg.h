#pragma once
// "选择计算方法": every calibration method, to open one; its toolbar deletes
// and renames methods with a modification reason and an operation record.
#include <functional>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_CalibrateData;
class IC_Object;
class QLabel;
class QPushButton;

class ZrCalibrateController : public CEditReportController {
public:
    static constexpr int ID_DELETE = 111;
    static constexpr int ID_RENAME = 112;

    ZrCalibrateController() = default;
    ~ZrCalibrateController() override;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu&, QPoint) override { return false; }
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    void OnDelete();
    void OnRename();

    std::function<void(IC_Object*)> m_onDblClk;
};

class ZrCalibrateRecord : public CEditRecord {
public:
    explicit ZrCalibrateRecord(IC_CalibrateData* data) : m_pData(data) {}
    IC_CalibrateData* m_pData;
};

class IC_CalibrateChromDlg : public ZrDialog {
    Q_OBJECT
public:
    IC_CalibrateChromDlg();
    ~IC_CalibrateChromDlg() override;

    IC_CalibrateData* GetSelCalibrateData();
    void OnDbClicked(IC_Object* object);
    ZrCalibrateController* GetController() const { return m_pController; }
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void OnOK() override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane m_pane;
    ZrCalibrateController* m_pController;
    QLabel* m_hint = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far the hint and 确定 lie below their place in the template.
    int m_belowShift = 0;
};
