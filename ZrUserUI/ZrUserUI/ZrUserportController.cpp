/*
 * Fills a report grid with the users of ZrUserInfoMgr and lets two tool bar buttons add or modify
 * them through ZrAddUserDlg. InitReport makes the columns, and FillReport passes the users one by
 * one to AddRecord. Rows hold plain pointers to the manager's users, so a user must outlive his
 * row. A new user is appended as one row, while a modification changes the shared object and
 * refreshes the report.
 */
#include "ZrUserUI/ZrUserUI/ZrUserportController.h"

#include <QDateTime>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrUserUI/ZrUserUI/ZrAddUserDlg.h"

#include <vector>

namespace {

const char* const kModule = "ZrUserUI";

// The last login as a local date; empty for none (2000 or earlier).
QString LastLoginText(__int64 time)
{
    // A time of 0 is in 1970 and gives an empty text; the first day shown is 2001-01-01, local
    // time.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time).toLocalTime();
    return local.date().year() <= 2000 ? QString() : local.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

bool ZrUserportController::InitReport()
{
    if (!CEditReportController::InitReport())
        return false;
    struct Column { const char* caption; int width; };
    static const Column columns[5] = {
        {"ID", 20}, {"真实姓名", 80}, {"用户名", 80}, {"角色", 80}, {"最后登录时间", 80}};
    for (int i = 0; i < 5; ++i) {
        CRecordItemInfo info(0, i, QString(), QString::fromUtf8(columns[i].caption), QStringLiteral("Text"),
                             columns[i].width, false, true, -1, true, true, false, 0);
        if (CXTPReportColumn* col = CreateOneCol(i, info))
            col->SetAllowDrag(false);
    }
    return true;
}

bool ZrUserportController::FillReport()
{
    std::vector<ZrUserInfo*> users;
    ZrUserInfoMgr::GetInstance()->GetUsers(users);
    for (std::size_t i = 0; i < users.size(); ++i)
        AddRecord(users[i], static_cast<int>(i));
    return true;
}

void ZrUserportController::AddRecord(ZrUserInfo* user, int position)
{
    if (!m_pReport)
        return;
    // The cells must follow the column order of InitReport: number, m_name, m_userName, role, last
    // login. A column moved there has to move here too.
    auto* record = new ZrUserRecord(user);
    record->AddItem(new CXTPReportRecordItemInt(position + 1));
    record->AddItem(new CXTPReportRecordItemText(QString::fromStdString(user->m_name)));
    record->AddItem(new CXTPReportRecordItemText(QString::fromStdString(user->m_userName)));
    record->AddItem(new CXTPReportRecordItemText(
        QString::fromStdString(ZrUserRole::GetInstance()->GetRoleName(user->m_roleType))));
    record->AddItem(new CXTPReportRecordItemText(LastLoginText(user->m_lastLoginTime)));
    m_pReport->AddRecord(record);
}

bool ZrUserportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    // Worked out once, while the bar is created. The login is tested before the current user is
    // asked for his role.
    const bool enable = !m_bReadOnly && ZrUserInfoMgr::GetInstance()->IsLoggedIn() &&
                        ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy().IsAdmin();
    auto* add = new CXTPToolBar_CustumButton();
    bar.AddButton(add, ID_ADD_USER, QStringLiteral("添加用户"));
    // The callbacks keep a plain pointer to this controller, so it must outlive clicks on the bar.
    add->SetClickCallBack([this] { AddUser(); });
    add->SetEnabled(enable);
    auto* modify = new CXTPToolBar_CustumButton();
    bar.AddButton(modify, ID_MODIFY_USER, QStringLiteral("修改用户"));
    modify->SetClickCallBack([this] { ModifyUser(); });
    modify->SetEnabled(enable);
    return true;
}

void ZrUserportController::AddUser()
{
    auto* user = new ZrUserInfo();
    ZrAddUserDlg dlg(user, OPEN_NEW);
    if (dlg.DoModal() != IDOK) {
        // Until the manager gets the user he belongs to this function, so cancelling has to delete
        // him.
        delete user;
        return;
    }
    // The manager owns the user from here on, stored or not.
    if (!ZrUserInfoMgr::GetInstance()->AddUser(user)) {
        ZRLOG(ZrUserportController, kModule, WARNING) << "添加用户未能保存";
        ZrMessageBox(QStringLiteral("添加用户失败"), MB_OK);
        return;
    }
    if (m_pReport) {
        // The count before the insert is the position of the new row: after 3 rows it is 3, shown
        // as 4.
        AddRecord(user, m_pReport->GetRecords()->GetCount());
        m_pReport->Populate();
    }
}

void ZrUserportController::ModifyUser()
{
    // Null when no row has the focus or the record is of another type.
    auto* record = dynamic_cast<ZrUserRecord*>(GetFocusRecord());
    if (record == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个用户"), MB_OK);
        return;
    }
    ZrUserInfo* user = record->GetUser();
    // The dialog receives the manager's own object, not a copy, so the old values are kept for
    // undoing a change that could not be stored.
    ZrUserInfo before(*user);
    ZrAddUserDlg dlg(user, OPEN_MODIFY);
    if (dlg.DoModal() != IDOK)
        return;
    if (!ZrUserInfoMgr::GetInstance()->ModifyUser(user, dlg.GetReason())) {
        // The list keeps showing what is stored.
        user->CopyAllFrom(before);
        ZRLOG(ZrUserportController, kModule, WARNING) << "修改用户未能保存";
        ZrMessageBox(QStringLiteral("修改用户失败"), MB_OK);
    }
    // Also runs after a failure, so the rows are refreshed from the restored values.
    ReFreshReport();
}
