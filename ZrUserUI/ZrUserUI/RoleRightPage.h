#pragma once
// The rights page: the modules of a role and one check box per right.
// Read-only when given its role before its window exists, and for every
// user but a system administrator.
#include <map>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"

class QCheckBox;
class QLabel;
class QListWidget;

class RoleRightPage : public ZrDialog {
    Q_OBJECT
public:
    explicit RoleRightPage(QWidget* parent = nullptr);

    void SetRole(ZrUserRoleType role);
    ZrUserRoleType GetRole() const { return m_role; }
    // The module of the selected row (MODULE_NULL for none).
    ZrModuleType GetSelModule() const;
    bool IsReadOnly() const { return m_bReadOnly; }

    // Ticks the check boxes with the role's default mask; stores nothing.
    void LoadDefault();
    // Stores the ticked mask for the role and module (not for role 1, and
    // only for a system administrator) and records the change. True when
    // stored.
    bool Apply();
    // The mask the check boxes show.
    unsigned short GetCheckedMask() const;

    // The modules listed, in row order.
    static const ZrModuleType kModules[10];

protected:
    BOOL OnInitDialog() override;

private:
    void BuildTemplate();
    void SetLabel();
    void ShowSelRights();
    void SetChecks(unsigned short mask);
    void EnableChecks(bool enable);
    void OnCheckClicked(int id);

    ZrUserRoleType m_role = ROLE_ADMIN;
    std::map<int, unsigned short> m_mapRight;
    bool m_bReadOnly = false;
    bool m_bCreated = false;
    QListWidget* m_list = nullptr;
    QLabel* m_label = nullptr;
    QCheckBox* m_checks[6] = {};  // 2010 (all) to 2015
};
