/*
 * Lets the user move people between a tree of project members and a tree of all others. The trees
 * themselves hold the unsaved state: the buttons and double-clicks move items from one to the
 * other, and Done collects the members from the left tree and hands their guids to the project.
 * The user list and the stored member guids are loaded first, because both trees are filled from
 * them. Flush reloads the guids and rebuilds both trees, which drops unsaved moves.
 */
#include "ZrCDS/ProjectView/ZrPorjectUsers_Dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace {

ZrUserInfo* UserOf(CXTPTreeCtrl* tree, HTREEITEM item)
{
    return item ? reinterpret_cast<ZrUserInfo*>(tree->GetItemData(item)) : nullptr;
}

void Append(CXTPTreeCtrl* tree, ZrUserInfo* user)
{
    // The name is only shown; the item data is the user pointer itself, so the user object must
    // live as long as the item.
    HTREEITEM item = tree->InsertItem(QString::fromStdString(user->m_userName), TVI_ROOT, TVI_LAST);
    tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(user));
}

std::vector<ZrUserInfo*> UsersOf(CXTPTreeCtrl* tree)
{
    std::vector<ZrUserInfo*> out;
    if (tree == nullptr)
        return out;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
        out.push_back(UserOf(tree, item));
    return out;
}

bool IsLoggedIn(const ZrUserInfo* user)
{
    // Compared by guid, not by pointer. A current user must exist, as it is read without a test.
    return user->m_guid == ZrUserInfoMgr::GetInstance()->GetCurrentUser()->m_guid;
}

}  // namespace

void IC_TreeSelUsersController::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    const std::vector<ZrUserInfo*>& users = m_pPage->GetAllUsers();
    // Administrators come first and are taken from the full user list, not from the stored guids.
    for (ZrUserInfo* user : users)
        if (user->IsAdmin())
            Append(m_pTreeCtrl, user);
    // A new project has no stored members, so the logged-in user is added instead. An
    // administrator is left out here because the loop above has already listed them.
    if (m_pPage->IsNewMode()) {
        for (ZrUserInfo* user : users)
            if (!user->IsAdmin() && IsLoggedIn(user))
                Append(m_pTreeCtrl, user);
        return;
    }
    for (const std::string& guid : m_pPage->GetMemberGuids()) {
        auto it = std::find_if(users.begin(), users.end(), [&](ZrUserInfo* u) { return u->m_guid == guid; });
        // Administrators are listed already; a deleted user is skipped.
        if (it != users.end() && !(*it)->IsAdmin())
            Append(m_pTreeCtrl, *it);
    }
}

void IC_TreeSelUsersController::OnLButtonDblClk(UINT, QPoint)
{
    if (m_pPage->IsEditable())
        m_pPage->OnDelUser();
}

void IC_TreeSelUsersController::AddUser(ZrUserInfo* user)
{
    if (m_pTreeCtrl && user)
        Append(m_pTreeCtrl, user);
}

std::vector<ZrUserInfo*> IC_TreeSelUsersController::GetUsers() const
{
    return UsersOf(m_pTreeCtrl);
}

void IC_TreeAllUsersController::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    for (ZrUserInfo* user : m_pPage->GetAllUsers()) {
        // Administrators stand in the members tree in every mode, so listing them here would show
        // them twice.
        if (user->IsAdmin())
            continue;
        // The counterpart of the members tree's filling: whoever is listed there is skipped here.
        // The test uses the stored guids, not the items now in the other tree.
        if (m_pPage->IsNewMode() ? IsLoggedIn(user) : m_pPage->IsMember(user))
            continue;
        Append(m_pTreeCtrl, user);
    }
}

void IC_TreeAllUsersController::OnLButtonDblClk(UINT, QPoint)
{
    if (m_pPage->IsEditable())
        m_pPage->OnAddUser();
}

ZrUserInfo* IC_TreeAllUsersController::GetSelUser()
{
    if (m_pTreeCtrl == nullptr)
        return nullptr;
    HTREEITEM item = m_pTreeCtrl->GetSelectedItem();
    // The user is read before the item goes, since the pointer is kept in the item. The caller
    // must put the user into the other tree, or they appear in neither.
    ZrUserInfo* user = UserOf(m_pTreeCtrl, item);
    if (item)
        m_pTreeCtrl->DeleteItem(item);
    return user;
}

void IC_TreeAllUsersController::AddUser(ZrUserInfo* user)
{
    if (m_pTreeCtrl && user)
        Append(m_pTreeCtrl, user);
}

void IC_TreeAllUsersController::Update()
{
    if (m_pTreeCtrl == nullptr)
        return;
    // FillTreeCtrl only appends, so without emptying the tree first every user would be listed
    // twice.
    m_pTreeCtrl->DeleteAllItems();
    FillTreeCtrl();
}

std::vector<ZrUserInfo*> IC_TreeAllUsersController::GetUsers() const
{
    return UsersOf(m_pTreeCtrl);
}

ZrPorjectUsers_Dlg::ZrPorjectUsers_Dlg(ZrProject* project, OpenFlag flag, QWidget* parent)
    : ZrProjectBase_Dlg(project, 5016, flag, parent), m_selController(this), m_allController(this)
{
    resize(540, 400);
    const struct { int id; const char* text; } labels[] = {{-1, "项目成员"}, {-2, "其他用户"}};
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromUtf8(l.text), this);
        // The negated id forms the name, so -1 becomes "caption1", under which Layout finds the
        // label.
        label->setObjectName(QStringLiteral("caption%1").arg(-l.id));
    }
    // Empty placeholders that give the two panes their starting position: "5010" for the members,
    // "5011" for the others.
    for (const char* id : {"5010", "5011"}) {
        auto* place = new QWidget(this);
        place->setObjectName(QString::fromLatin1(id));
    }
    auto* add = new QPushButton(QStringLiteral("<---"), this);
    add->setObjectName(QStringLiteral("1001"));
    auto* del = new QPushButton(QStringLiteral("--->"), this);
    del->setObjectName(QStringLiteral("1028"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("5018"));
    m_note->setWordWrap(true);
    connect(add, &QPushButton::clicked, this, [this] { OnAddUser(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelUser(); });
    // Layout finds the children by name and uses m_note, so it has to wait until all of them are
    // created.
    Layout();
}

ZrPorjectUsers_Dlg::~ZrPorjectUsers_Dlg()
{
    // The controllers are declared after the panes and so destroyed before them. Detaching them
    // here keeps the panes from pointing at controllers that are gone.
    m_selPane.SetController(nullptr);
    m_allPane.SetController(nullptr);
}

void ZrPorjectUsers_Dlg::LoadMembers()
{
    // Cleared first, so a page without a project ends up with no stored members.
    m_memberGuids.clear();
    if (m_pProject)
        m_pProject->GetUsersGuid(m_memberGuids);
}

bool ZrPorjectUsers_Dlg::IsMember(const ZrUserInfo* user) const
{
    return std::find(m_memberGuids.begin(), m_memberGuids.end(), user->m_guid) != m_memberGuids.end();
}

BOOL ZrPorjectUsers_Dlg::OnInitDialog()
{
    ZrProjectBase_Dlg::OnInitDialog();
    // Both lists are loaded before the panes are created, because the controllers fill their trees
    // from them.
    ZrUserInfoMgr::GetInstance()->GetUsers(m_users);
    LoadMembers();
    m_allPane.SetController(&m_allController);
    m_allPane.CreatePaneWnd(findChild<QWidget*>(QStringLiteral("5011"))->geometry(), this);
    m_selPane.SetController(&m_selController);
    m_selPane.CreatePaneWnd(findChild<QWidget*>(QStringLiteral("5010"))->geometry(), this);
    findChild<QWidget*>(QStringLiteral("5010"))->hide();
    findChild<QWidget*>(QStringLiteral("5011"))->hide();
    if (m_openFlag == OPEN_NEW) {
        m_note->setText(QStringLiteral("系统管理员用户及项目创建用户默认包含在项目成员中"));
        // The creator is stored as a member even when nothing is touched.
        SetChanged(true);
    } else if (m_openFlag == OPEN_MODIFY) {
        m_note->setText(QStringLiteral("系统管理员用户当前登录用户默认不能移除"));
    } else {
        m_note->clear();
    }
    InitOpenFlag();
    Layout();
    return TRUE;
}

void ZrPorjectUsers_Dlg::resizeEvent(QResizeEvent* e)
{
    ZrProjectBase_Dlg::resizeEvent(e);
    Layout();
}

// Members left, other users right, the two buttons between them.
void ZrPorjectUsers_Dlg::Layout()
{
    const int cx = width(), cy = height();
    // At a width of 540 each tree gets (540 - 100) / 2 = 220: the left one spans 10 to 230, the
    // right one 310 to 530, and the buttons stand at 240 to 300 between them. The lower bounds
    // keep the sizes positive in a very small window.
    const int treeWidth = std::max(40, (cx - 100) / 2);
    const int top = 24, bottom = cy - 40;
    findChild<QWidget*>(QStringLiteral("caption1"))->setGeometry(10, 4, treeWidth, 18);
    findChild<QWidget*>(QStringLiteral("caption2"))->setGeometry(cx - 10 - treeWidth, 4, treeWidth, 18);
    const QRect members(10, top, treeWidth, std::max(20, bottom - top));
    const QRect others(cx - 10 - treeWidth, top, treeWidth, std::max(20, bottom - top));
    findChild<QWidget*>(QStringLiteral("5010"))->setGeometry(members);
    findChild<QWidget*>(QStringLiteral("5011"))->setGeometry(others);
    // A pane is placed only once it is a child of this page; the constructor calls Layout before
    // the panes are created.
    if (m_selPane.parentWidget() == this)
        m_selPane.setGeometry(members);
    if (m_allPane.parentWidget() == this)
        m_allPane.setGeometry(others);
    findChild<QWidget*>(QStringLiteral("1001"))->setGeometry(cx / 2 - 30, top + 60, 60, 24);
    findChild<QWidget*>(QStringLiteral("1028"))->setGeometry(cx / 2 - 30, top + 100, 60, 24);
    m_note->setGeometry(10, bottom + 6, cx - 20, 30);
}

void ZrPorjectUsers_Dlg::OnAddUser()
{
    // The selected item is already removed from the right tree when this returns.
    ZrUserInfo* user = m_allController.GetSelUser();
    if (user == nullptr)
        return;
    m_selController.AddUser(user);
    SetChanged(true);
}

void ZrPorjectUsers_Dlg::OnDelUser()
{
    CXTPTreeCtrl* tree = m_selController.GetTreeCtrl();
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    if (item == nullptr)
        return;
    ZrUserInfo* user = UserOf(tree, item);
    // Tested before anything is deleted, so a protected member stays in the tree and the page is
    // not marked as changed.
    if (user == nullptr || IsLoggedIn(user) || user->IsAdmin())
        return;
    tree->DeleteItem(item);
    m_allController.AddUser(user);
    SetChanged(true);
}

bool ZrPorjectUsers_Dlg::Done()
{
    // Nothing to store counts as success, so an untouched page does not hold up its caller.
    if (!IsChanged() || m_pProject == nullptr)
        return true;
    std::vector<std::string> guids;
    // Administrators are listed in the tree but filtered out here; FillTreeCtrl adds them again
    // from the user list.
    for (ZrUserInfo* user : m_selController.GetUsers())
        if (user && !user->IsAdmin())
            guids.push_back(user->m_guid);
    m_pProject->SetUsersGuid(guids);
    return true;
}

void ZrPorjectUsers_Dlg::Flush()
{
    // The guids must be fresh before either tree is refilled, as both fillings read them.
    LoadMembers();
    if (CXTPTreeCtrl* tree = m_selController.GetTreeCtrl()) {
        tree->DeleteAllItems();
        m_selController.FillTreeCtrl();
    }
    m_allController.Update();
}
