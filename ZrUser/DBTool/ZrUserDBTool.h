#pragma once
// The SQL store of users (tb_user), role rights (user_role) and operation
// records (tb_useroperate), on the process-wide pool. Values enter the
// statements only as bound parameters. Messages go to the module log
// "ZrUserDBTool"; no password, clear or hashed, is ever logged.
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrQueryResult.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserOperate.h"

#include <string>
#include <vector>

// The filter of the operation-record query.
struct tagZrOperateQueryInfo {
    std::string userGuid;        // only this user's records; "" any user
    int objectType = 0;          // 0 none, 1 instrument, 2 sequence, 3 one object
    std::string objectGuid;      // the instrument, sequence or object
    bool timeFilter = false;     // only records from the date of 'from'
    __int64 from = 0;            // to the date of 'to' (local dates)
    __int64 to = 0;
};

class ZrUserDBTool {
public:
    static ZrUserDBTool& GetInstance();

    ZrUserDBTool() {}
    ~ZrUserDBTool() {}

    // Inserts the user (password stored as a salted hash) and sets its id.
    bool AddUser(ZrUserInfo* user);
    // Updates login name, name and role type, and the password when the
    // user holds one. False when the update failed.
    bool ModifyUser(ZrUserInfo* user);
    // Stores the user's password (hashed) and clears its must-change mark.
    bool ModifyPwd(ZrUserInfo* user);
    // Looks for a user not deleted with this login name and password. False
    // when the store could not be asked; found tells whether one matched,
    // and then user is filled (without the password) and the row's last
    // login set to now.
    bool Login(const std::string& name, const std::string& password, bool& found, ZrUserInfo* user);
    // Whether password is the stored password of the user row id (not
    // deleted); false when the store could not be asked.
    bool CheckPwd(int id, const std::string& password, bool& match);
    // Failed password checks in a row of the login name: their count (0 for
    // none) and the milliseconds since the last, by the server's clock (0 to
    // a day). False when the store could not be asked.
    bool GetLoginFails(const std::string& name, int& count, int& sinceMs);
    // Counts one more failure of the login name, now; count receives the
    // new count.
    bool AddLoginFail(const std::string& name, int& count);
    // Forgets the failures of the login name.
    bool ClearLoginFails(const std::string& name);
    // True when the query ran; first then tells whether tb_user is empty.
    bool IsFirstLogin(bool& first);
    // Fills user (no password) from the row id that is not deleted; false
    // when there is none or the store could not be asked.
    bool GetUser(int id, ZrUserInfo& user);
    // Appends a new user (no password) for each row not deleted, by id.
    bool GetAllUsers(std::vector<ZrUserInfo*>& users);

    // True when a row exists; right then holds its mask.
    bool GetRoleRight(int role, int module, int& right);
    // Replaces the row of the role and module.
    bool SetRoleRight(int role, int module, int right);

    bool AddUserOperate(const ZrUserOperate& op);

    // The query text after the word SELECT for the filter: the columns,
    // the table, the conditions (values escaped by the client library) and
    // the order. "" when no connection could escape the values.
    std::string GetSelectCondition(const tagZrOperateQueryInfo& info);
    // A page of records for a condition made by GetSelectCondition, with
    // the number of all matching records in total.
    bool GetUserOperate(std::string condition, int count, std::vector<ZrAuditTrail*>& records,
                        int& total);
    // count records of such a condition from offset on.
    bool GetUserOperate(std::string condition, std::vector<ZrAuditTrail*>& records, int offset,
                        int count);
    // The same two queries for a filter, with bound parameters.
    bool GetUserOperate(const tagZrOperateQueryInfo& info, int count,
                        std::vector<ZrAuditTrail*>& records, int& total);
    bool GetUserOperate(const tagZrOperateQueryInfo& info, std::vector<ZrAuditTrail*>& records,
                        int offset, int count);
    // One new entry (owned by the caller) per row, kind 0; a stored reason
    // follows the content after " 原因：".
    void FillUserOperate(const std::vector<ZrQueryResult>& rows, std::vector<ZrAuditTrail*>& records);

    // The time of a "%Y-%m-%d %H:%M:%S" text in local time; a text that
    // cannot be read gives 2020-01-01 00:00:00 local time.
    static __int64 GetValue_Time(std::string text);

private:
    // The condition with '?' for each value of params.
    void BuildCondition(const tagZrOperateQueryInfo& info, std::string& sql, ZrDBParams& params);
    bool RunPage(const std::string& sql, const ZrDBParams& params, std::vector<ZrAuditTrail*>& records,
                 int& total);
};
