#pragma once
// Chooses one project; asks only when there is more than one.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

#include <functional>

class CEditReportPane;
class QPushButton;
class ZrProject;

class ZrProjectSelRecord : public CEditRecord {
public:
    explicit ZrProjectSelRecord(ZrProject* project);
    ZrProject* m_pProject;  // not owned
};

class ZrProjectSelReportController : public CEditReportController {
public:
    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    void SetDblClkCallBack(std::function<void()> func) { m_onDblClk = std::move(func); }

private:
    std::function<void()> m_onDblClk;
};

class ZrProjectSelDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrProjectSelDlg(QWidget* parent = nullptr);
    ~ZrProjectSelDlg() override;

    // "请先添加项目" and false without projects; the only one without a
    // dialog; otherwise the focused row's project on OK (null when no row
    // is focused). Cancel leaves project untouched.
    static bool GetProject(ZrProject*& project);
    // The project of the focused row, or null.
    ZrProject* GetChooseProject();
    ZrProjectSelReportController* GetController() const { return m_pController; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane* m_pPane = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far 确定 lies below its place in the template.
    int m_okShift = 0;
    ZrProjectSelReportController* m_pController;
};
