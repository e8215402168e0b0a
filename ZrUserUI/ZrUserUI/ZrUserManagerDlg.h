#pragma once
// The older user manager over the thin user facade ZrUserDAL, whose store
// operations do nothing: it lists no users and reports each store as
// failed. The working user list is ZrUserDlg.
#include <vector>

#include <QFont>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"

class QTreeWidget;

class ZrUserManagerDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrUserManagerDlg(QWidget* parent);

    static void OpenUserManager();

    void InitListCtrl();
    void UpdateUserList();
    void ClearListCtrl();
    // The n-th user of the list, or null.
    ZrUserInfo* GetUser(int n);
    void EditUserInfo();

    void OnBnClickedNewUser();
    void OnBnClickedDelete();
    void OnBnClickedRight();

    QTreeWidget* GetList() const { return m_list; }

protected:
    BOOL OnInitDialog() override;

private:
    std::vector<ZrUserInfo> m_users;
    int m_nUserCount = 0;
    QFont m_font;
    QTreeWidget* m_list = nullptr;
};
