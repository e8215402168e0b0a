#pragma once
// The user grid: a row per user of the user manager, and the tool bar
// buttons "添加用户" and "修改用户" (system administrators only).
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class ZrUserInfo;

// One grid row; the user belongs to the user manager.
class ZrUserRecord : public CEditRecord {
public:
    explicit ZrUserRecord(ZrUserInfo* user) : m_pUser(user) {}
    ZrUserInfo* GetUser() const { return m_pUser; }

private:
    ZrUserInfo* m_pUser;
};

class ZrUserportController : public CEditReportController {
public:
    ZrUserportController() = default;
    ~ZrUserportController() override = default;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    // The two buttons' commands.
    void AddUser();
    void ModifyUser();

    static constexpr int ID_ADD_USER = 111;
    static constexpr int ID_MODIFY_USER = 112;

private:
    void AddRecord(ZrUserInfo* user, int position);
};
