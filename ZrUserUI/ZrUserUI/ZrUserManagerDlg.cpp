/*
 * Shows the users in a table and adds, edits or deletes one of them through a short-lived
 * ZrUserDAL. The constructor builds the controls; OnInitDialog then sets up the columns before it
 * loads the rows. UpdateUserList refills m_users and the table together, so a row number is also
 * an index into m_users, which GetUser depends on. A successful change reloads the whole list,
 * while a failed one shows a message and leaves the list alone.
 */
#include "ZrUserUI/ZrUserUI/ZrUserManagerDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserDAL.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrUserUI/ZrUserUI/RoleRightPage.h"
#include "ZrUserUI/ZrUserUI/ZrUserInfoDlg.h"

ZrUserManagerDlg::ZrUserManagerDlg(QWidget* parent) : ZrDialog(129, parent)
{
    setWindowTitle(QStringLiteral("用户管理"));
    setFixedSize(DluSize(501, 233));
    m_list = new QTreeWidget(this);
    Place(m_list, 1005, QRect(7, 7, 420, 219));
    QPushButton* add = AddButton(1006, QStringLiteral("新用户..."), QRect(435, 7, 60, 14));
    QPushButton* edit = AddButton(1004, QStringLiteral("编辑..."), QRect(435, 27, 60, 14));
    QPushButton* del = AddButton(1003, QStringLiteral("删除"), QRect(435, 47, 60, 14));
    QPushButton* right = AddButton(1008, QStringLiteral("权限..."), QRect(435, 67, 60, 14));
    AddButton(IDOK, QStringLiteral("确定"), QRect(435, 190, 60, 14))->hide();
    AddButton(IDCANCEL, QStringLiteral("取消"), QRect(435, 210, 60, 14))->hide();
    connect(add, &QPushButton::clicked, this, [this] { OnBnClickedNewUser(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditUserInfo(); });
    connect(del, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(right, &QPushButton::clicked, this, [this] { OnBnClickedRight(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditUserInfo(); });
}

BOOL ZrUserManagerDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    InitListCtrl();
    UpdateUserList();
    return TRUE;
}

void ZrUserManagerDlg::InitListCtrl()
{
    m_font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    m_list->setFont(m_font);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    m_list->setHeaderLabels({QStringLiteral("GUID"), QStringLiteral("用户ID"), QStringLiteral("姓名"),
                             QStringLiteral("角色"), QStringLiteral("最后登录"), QStringLiteral("状态")});
    m_list->setColumnWidth(0, 0);
    // Column 0 still carries the GUID of the row but is not shown, so the loop below sets widths
    // from column 1 on.
    m_list->setColumnHidden(0, true);
    for (int i = 1; i < 6; ++i)
        m_list->setColumnWidth(i, 120);
}

void ZrUserManagerDlg::ClearListCtrl()
{
    m_list->clear();
}

void ZrUserManagerDlg::UpdateUserList()
{
    ClearListCtrl();
    ZrUserDAL dal;
    std::list<ZrUserInfo> users = dal.GetAllUsers();
    // A vector gives GetUser access by index. Refilling it invalidates the pointers GetUser
    // returned before.
    m_users.assign(users.begin(), users.end());
    m_nUserCount = static_cast<int>(m_users.size());
    ZrUserRole* roles = ZrUserRole::GetInstance();
    for (const ZrUserInfo& user : m_users) {
        // Constructing the item with m_list appends it and gives it to the tree, which deletes it
        // on clear(). The rows must stay in the order of m_users: sorting the table alone would
        // make GetUser return the wrong user.
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(user.m_guid));
        item->setText(1, QString::fromStdString(user.m_userName));
        item->setText(2, QString::fromStdString(user.m_name));
        item->setText(3, QString::fromStdString(roles->GetRoleName(user.m_roleType)));
    }
    // Makes the first row current, so that edit and delete have a user to work on.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
}

ZrUserInfo* ZrUserManagerDlg::GetUser(int n)
{
    // With 3 users, 0 to 2 are valid. Without a current row indexOfTopLevelItem gives -1, which
    // ends as null here, so callers test the pointer only. The pointer leads into m_users and
    // lasts until the next UpdateUserList.
    return n >= 0 && n < m_nUserCount ? &m_users[n] : nullptr;
}

void ZrUserManagerDlg::OnBnClickedNewUser()
{
    ZrUserInfoDlg dlg(ZrUserInfo(), true, this);
    if (dlg.DoModal() != IDOK)
        return;
    ZrUserDAL dal;
    // Asked before the insert, so that a known user gets a message of his own instead of the
    // general failure.
    if (dal.IsExist(&dlg.m_user)) {
        ZrMessageBox(this, QStringLiteral("User already exist!"), QString(), MB_OK);
        return;
    }
    if (dal.AddUser(&dlg.m_user))
        UpdateUserList();
    else
        ZrMessageBox(this, QStringLiteral("Failed to add user"), QString(), MB_OK);
}

void ZrUserManagerDlg::EditUserInfo()
{
    ZrUserInfo* user = GetUser(m_list->indexOfTopLevelItem(m_list->currentItem()));
    if (user == nullptr)
        return;
    // The dialog works on its own copy, so cancelling or a failed update leaves the entry in
    // m_users unchanged.
    ZrUserInfoDlg dlg(*user, false, this);
    if (dlg.DoModal() == IDOK) {
        ZrUserDAL dal;
        if (dal.UpdateUser(&dlg.m_user))
            UpdateUserList();
        else
            ZrMessageBox(this, QStringLiteral("Failed to update user"), QString(), MB_OK);
    }
    m_list->setFocus();
}

void ZrUserManagerDlg::OnBnClickedDelete()
{
    ZrUserInfo* user = GetUser(m_list->indexOfTopLevelItem(m_list->currentItem()));
    if (user == nullptr)
        return;
    const QString text = QStringLiteral("确定要删除用户【%1:%2】吗？")
                             .arg(QString::fromStdString(user->m_userName), QString::fromStdString(user->m_name));
    // Only an explicit yes deletes; closing the question in another way keeps the user.
    if (ZrMessageBox(this, text, QString(), MB_YESNO) != IDYES)
        return;
    ZrUserDAL dal;
    // The pointer leads into m_users, so it must not be used after the reload that follows a
    // successful delete.
    if (dal.DeleteUser(user))
        UpdateUserList();
    else
        ZrMessageBox(this, QStringLiteral("Faild to delete user!"), QString(), MB_OK);
}

void ZrUserManagerDlg::OnBnClickedRight()
{
    QDialog sheet(this);
    sheet.setObjectName(QStringLiteral("UserPropertySheet"));
    sheet.setWindowTitle(QStringLiteral("用户属性"));
    auto* tabs = new QTabWidget(&sheet);
    auto* page = new RoleRightPage();
    // Given before the page exists: the page is read-only.
    page->SetRole(ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy().m_roleType);
    // The page was made without a parent; addTab hands it to the tab widget, a child of sheet. It
    // is therefore destroyed with sheet at the end of this function and must not be deleted by
    // hand.
    tabs->addTab(page, page->windowTitle());
    page->EnsureInitDialog();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &sheet);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    sheet.exec();
}

void ZrUserManagerDlg::OpenUserManager()
{
    ZrUserManagerDlg dlg(nullptr);
    dlg.DoModal();
}
