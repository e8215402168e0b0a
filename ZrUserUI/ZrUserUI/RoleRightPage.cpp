/*
 * Shows one role's rights module by module and writes the ticked mask back. SetRole copies the
 * role's masks into m_mapRight, a row change looks the module up there and ticks the boxes, and
 * Apply turns the boxes into a mask again, stores it and reloads the map. Only Apply stores ticks,
 * and only for the module selected at that moment. The window must be initialised before SetRole,
 * or the page becomes read-only.
 */
#include "ZrUserUI/ZrUserUI/RoleRightPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

namespace {

const char* const kModule = "ZrUserUI";
// Bit i belongs to check box i + 1, because box 0 is full control: RIGHT_ADD at index 0 is box 1.
// The order must match the captions in BuildTemplate.
const int kRightBits[5] = {RIGHT_ADD, RIGHT_DELETE, RIGHT_MODIFY, RIGHT_VIEW, RIGHT_EXECUTE};

bool CurrentUserIsAdmin()
{
    return ZrUserInfoMgr::GetInstance()->IsLoggedIn() &&
           ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy().IsAdmin();
}

}  // namespace

// A list row is an index into this table, so the bound of 10 in GetSelModule must follow its
// length.
const ZrModuleType RoleRightPage::kModules[10] = {
    MODULE_INSTRUMENT, MODULE_METHOD, MODULE_PROJECT, MODULE_SEQ, MODULE_TASK,
    MODULE_ACQUIRE, MODULE_CHROM, MODULE_CALIBRATE, MODULE_PRINT_TEMPLATE, MODULE_PRINT};

RoleRightPage::RoleRightPage(QWidget* parent) : ZrDialog(107, parent)
{
    BuildTemplate();
}

void RoleRightPage::BuildTemplate()
{
    setWindowTitle(QStringLiteral("授权"));
    resize(DluSize(250, 230));
    m_label = new QLabel(this);
    Place(m_label, 1025, QRect(7, 7, 200, 10));
    m_list = new QListWidget(this);
    Place(m_list, 1009, QRect(7, 20, 110, 200));
    auto* allow = new QLabel(QStringLiteral("允许"), this);
    allow->setGeometry(DluRect(130, 20, 40, 10));
    static const char* const captions[6] = {"完全控制", "增加", "删除", "修改", "读取", "执行"};
    for (int i = 0; i < 6; ++i) {
        m_checks[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        Place(m_checks[i], 2010 + i, QRect(130, 35 + i * 16, 80, 12));
        // Qt emits clicked for user clicks but not for setChecked, so setting boxes from code does
        // not come back into the handler.
        connect(m_checks[i], &QCheckBox::clicked, this, [this, i] { OnCheckClicked(2010 + i); });
        // The second column of the template is never shown and does nothing.
        auto* unused = new QCheckBox(this);
        Place(unused, 2020 + i, QRect(215, 35 + i * 16, 12, 12));
        unused->hide();
    }
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { ShowSelRights(); });
}

BOOL RoleRightPage::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_bCreated = true;
    SetLabel();
    ZrUserRole* roles = ZrUserRole::GetInstance();
    // Filling the list must not trigger ShowSelRights; SetRole shows the rights later, or the
    // read-only branch below does.
    m_list->blockSignals(true);
    for (ZrModuleType module : kModules)
        m_list->addItem(QString::fromStdString(roles->GetModuleName(module)));
    m_list->setCurrentRow(0);
    m_list->blockSignals(false);
    // Only a system administrator changes rights.
    if (!CurrentUserIsAdmin())
        m_bReadOnly = true;
    if (m_bReadOnly) {
        ShowSelRights();
        EnableChecks(false);
    }
    return TRUE;
}

void RoleRightPage::SetRole(ZrUserRoleType role)
{
    m_role = role;
    m_mapRight = ZrUserRole::GetInstance()->GetRoleRight(role);
    if (m_bCreated) {
        SetLabel();
        ShowSelRights();
    } else {
        // There is no window to refresh yet, so the role is kept and OnInitDialog shows it
        // read-only.
        m_bReadOnly = true;
    }
    // Role 1 can be viewed but not edited; on a read-only page the boxes stay disabled whatever
    // the role.
    if (!m_bReadOnly)
        EnableChecks(role != ROLE_ADMIN);
}

void RoleRightPage::SetLabel()
{
    m_label->setText(QString::fromStdString(ZrUserRole::GetInstance()->GetRoleName(m_role)) +
                     QStringLiteral("的权限"));
}

ZrModuleType RoleRightPage::GetSelModule() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < 10 ? kModules[row] : MODULE_NULL;
}

void RoleRightPage::ShowSelRights()
{
    const ZrModuleType module = GetSelModule();
    if (module == MODULE_NULL)
        return;
    auto it = m_mapRight.find(module);
    if (it != m_mapRight.end())
        SetChecks(it->second);
}

void RoleRightPage::SetChecks(unsigned short mask)
{
    // Full control is derived, not stored: a mask lacking only RIGHT_EXECUTE ticks boxes 1 to 4
    // and leaves box 0 empty.
    bool all = true;
    for (int i = 0; i < 5; ++i) {
        const bool on = (mask & kRightBits[i]) != 0;
        m_checks[i + 1]->setChecked(on);
        all = all && on;
    }
    m_checks[0]->setChecked(all);
}

unsigned short RoleRightPage::GetCheckedMask() const
{
    unsigned short mask = 0;
    for (int i = 0; i < 5; ++i)
        if (m_checks[i + 1]->isChecked())
            mask |= kRightBits[i];
    return mask;
}

void RoleRightPage::EnableChecks(bool enable)
{
    for (QCheckBox* check : m_checks)
        check->setEnabled(enable);
}

void RoleRightPage::OnCheckClicked(int id)
{
    // Full control passes its new state on to the five rights. A click on a single right
    // recomputes box 0 instead, so unticking one right also unticks full control.
    if (id == 2010) {
        for (int i = 1; i < 6; ++i)
            m_checks[i]->setChecked(m_checks[0]->isChecked());
        return;
    }
    bool all = true;
    for (int i = 1; i < 6; ++i)
        all = all && m_checks[i]->isChecked();
    m_checks[0]->setChecked(all);
}

void RoleRightPage::LoadDefault()
{
    if (m_bReadOnly)
        return;
    SetChecks(ZrUserRole::GetInstance()->LoadDefaultRight(m_role, GetSelModule()));
}

bool RoleRightPage::Apply()
{
    if (m_role == ROLE_ADMIN)
        return false;
    // The login is tested again because m_bReadOnly reflects only the time the page was set up.
    if (m_bReadOnly || !CurrentUserIsAdmin()) {
        ZRLOG(RoleRightPage, kModule, WARNING) << "角色权限未修改：当前用户不是系统管理员";
        return false;
    }
    const ZrModuleType module = GetSelModule();
    const unsigned short mask = GetCheckedMask();
    ZrUserRole* roles = ZrUserRole::GetInstance();
    // Read before storing, since the operation record needs the mask being replaced.
    const int old = roles->GetRoleRight(m_role, module);
    if (!roles->SetRoleRight(m_role, module, mask))
        return false;
    m_mapRight = roles->GetRoleRight(m_role);
    // An unchanged mask is still stored and returns true, but leaves no operation record.
    if (old != mask) {
        const std::string what = roles->GetRoleName(m_role) + "-" + roles->GetModuleName(module);
        ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_USER, what, "", "确认修改角色权限" + what,
                                                         std::to_string(old), std::to_string(mask), "");
    }
    return true;
}
