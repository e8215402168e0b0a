#pragma once
// The project browser: every project in a list, its members on one page
// and its name below; in modify mode members and name are stored with a
// reason, and a project can be deleted.
#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"

class ZrProject;
class ZrPorjectUsers_Dlg;

class ZrProjectRecord : public CRecord_WebRecord<ZrProject> {
public:
    explicit ZrProjectRecord(ZrProject* project);
};

class ZrProjectReportController : public ZrOpenReportController<ZrProject, ZrOpenDlg> {
public:
    explicit ZrProjectReportController(ZrOpenDlg* dlg);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    // "删除项目": the focused project, after confirmation and a reason.
    void OnDel();

private:
    ZrOpenDlg* m_pDlg;  // not owned
};

class ZrProjectTabController : public ZrOpenTabController {
public:
    ZrProjectTabController(ZrProject* project, OpenFlag flag);
    void InitTab() override;
    void DoUpdate(IC_Object* obj) override;
    ZrPorjectUsers_Dlg* GetUsersPage() const { return m_pUsers; }

private:
    ZrPorjectUsers_Dlg* m_pUsers = nullptr;  // owned through the page list
};

class ZrProjectOpenDlg : public ZrOpenDlg {
    Q_OBJECT
public:
    ZrProjectOpenDlg(OpenFlag flag, QWidget* parent = nullptr);

    ZrProjectReportController* GetProjects() const
    {
        return static_cast<ZrProjectReportController*>(m_pReportController);
    }
    ZrProjectTabController* GetTabs() const { return static_cast<ZrProjectTabController*>(m_pTabController); }

protected:
    ZrOpenTabController* CreateTabController() override;
    CEditReportController* CreateReportController() override;
    void DoSaveName(const QString& name) override;
    bool CheckName(const std::string& guid, const QString& name) override;
    void SelectRowOf(IC_Object* obj) override;
};
