#pragma once
// The chooser of the project to work in: every project with a check box;
// a double click chooses that one project.
#include <functional>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class CEditReportPane;
class QPushButton;
class ZrProject;

class ZrSelectProjectRecord : public CEditRecord {
public:
    explicit ZrSelectProjectRecord(ZrProject* project);
    ZrProject* m_pProject;  // not owned
};

class ZrProjectSelectReportController : public CEditReportController {
public:
    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    void SetDblClkCallBack(std::function<void()> func) { m_onDblClk = std::move(func); }
    // The checked projects in row order.
    void GetCheckedProjects(std::vector<ZrProject*>& out);
    // Only that row checked.
    void CheckOnly(CXTPReportRow* row);

private:
    std::function<void()> m_onDblClk;
};

class ZrProjectSelectDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrProjectSelectDlg(QWidget* parent = nullptr);
    ~ZrProjectSelectDlg() override;

    // The first checked project on OK; null on cancel or an empty list.
    static ZrProject* GetProject();
    // The checked projects appended in row order on OK.
    static bool GetProjects(std::vector<ZrProject*>& projects);
    void GetChooseProjects(std::vector<ZrProject*>& projects);
    ZrProjectSelectReportController* GetController() const { return m_pController; }

    // The projects not marked deleted, in the manager's order.
    static std::vector<ZrProject*> VisibleProjects();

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
    ZrProjectSelectReportController* m_pController;
};
