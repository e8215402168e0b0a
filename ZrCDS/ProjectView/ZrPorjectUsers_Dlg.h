#pragma once
// The members page of a project: administrators are always listed as
// members and never stored; the creator of a new project is a member; the
// logged-in user and administrators cannot be removed. Tree items carry
// their user, so two users with one name stay apart.
#include <QString>
#include <string>
#include <vector>

#include "ZrCDS/ProjectView/ZrProjectName_Dlg.h"
#include "ZrUI/Tree/CTreeCtrlController.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"

class QLabel;
class ZrPorjectUsers_Dlg;
class ZrUserInfo;

// The members tree.
class IC_TreeSelUsersController : public CTreeCtrlController {
public:
    explicit IC_TreeSelUsersController(ZrPorjectUsers_Dlg* page) : m_pPage(page) {}
    void FillTreeCtrl() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    void AddUser(ZrUserInfo* user);
    // Every member listed, administrators included, in tree order.
    std::vector<ZrUserInfo*> GetUsers() const;

private:
    ZrPorjectUsers_Dlg* m_pPage;  // not owned
};

// The other users' tree.
class IC_TreeAllUsersController : public CTreeCtrlController {
public:
    explicit IC_TreeAllUsersController(ZrPorjectUsers_Dlg* page) : m_pPage(page) {}
    void FillTreeCtrl() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    // The selected item's user, its item deleted; null without a selection.
    ZrUserInfo* GetSelUser();
    void AddUser(ZrUserInfo* user);
    void Update();
    std::vector<ZrUserInfo*> GetUsers() const;

private:
    ZrPorjectUsers_Dlg* m_pPage;  // not owned
};

class ZrPorjectUsers_Dlg : public ZrProjectBase_Dlg {
    Q_OBJECT
public:
    ZrPorjectUsers_Dlg(ZrProject* project, OpenFlag flag, QWidget* parent);
    ~ZrPorjectUsers_Dlg() override;

    bool Check() override { return true; }
    bool Done() override;
    void Flush() override;

    // Button "<---": the selected other user becomes a member.
    void OnAddUser();
    // Button "--->": the selected member leaves, unless it is the
    // logged-in user or an administrator.
    void OnDelUser();

    bool IsMember(const ZrUserInfo* user) const;
    bool IsNewMode() const { return m_openFlag == OPEN_NEW; }
    bool IsEditable() const { return m_openFlag == OPEN_NEW || m_openFlag == OPEN_MODIFY; }
    const std::vector<ZrUserInfo*>& GetAllUsers() const { return m_users; }
    const std::vector<std::string>& GetMemberGuids() const { return m_memberGuids; }
    IC_TreeSelUsersController* GetSelController() { return &m_selController; }
    IC_TreeAllUsersController* GetAllController() { return &m_allController; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LoadMembers();
    void Layout();

    std::vector<ZrUserInfo*> m_users;         // owned by the user manager
    std::vector<std::string> m_memberGuids;  // as stored
    CTreeCtrlPane m_selPane;
    CTreeCtrlPane m_allPane;
    IC_TreeSelUsersController m_selController;
    IC_TreeAllUsersController m_allController;
    QLabel* m_note;
};
