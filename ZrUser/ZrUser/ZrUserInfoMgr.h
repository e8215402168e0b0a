#pragma once
// The user manager: the current (logged-in) user, login, the first
// administrator account, the cached user list and user changes.
//
// The current user is read from several threads (rights questions,
// operation records); its fields change only under the manager's lock.
// Code off the user-interface thread reads it through GetCurrentUserCopy.
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include <mutex>
#include <string>
#include <vector>

class ZrUserInfoMgr {
public:
    static ZrUserInfoMgr* GetInstance();

    ZrUserInfoMgr(const ZrUserInfoMgr&) = delete;
    ZrUserInfoMgr& operator=(const ZrUserInfoMgr&) = delete;

    // The current user, never null; a blank user of role 0 until a login.
    // The object stays the same for the manager's life.
    ZrUserInfo* GetCurrentUser();
    // A copy of the current user taken under the manager's lock.
    ZrUserInfo GetCurrentUserCopy();
    // Whether a login succeeded.
    bool IsLoggedIn();

    // Logs in with the login name and password (surrounding white space of
    // each is dropped). A match becomes the current user (without the
    // password), its last login is now, and "登录" is recorded. A wrong
    // name or password records "登录失败" and leaves the current user as
    // it was. False for no match and when the store cannot be asked.
    // After kMaxFailedLogins failures in a row for one login name (wrong
    // passwords at login and at the old-password check of a password
    // change, counted in the store, so a restart forgets none), that name
    // is refused unchecked until kFailedLoginWait seconds have passed
    // since its last failure (GetLoginWaitSeconds).
    bool LogIn(const std::string& name, const std::string& password);
    // Seconds the login name (surrounding white space dropped) must still
    // wait before it may try again; 0 when it may try now;
    // kLoginCheckFailed when the store could not be asked, and the attempt
    // is refused like a locked one.
    int GetLoginWaitSeconds(const std::string& name);
    static constexpr int kLoginCheckFailed = -1;
    static constexpr int kMaxFailedLogins = 5;
    static constexpr int kFailedLoginWait = 30;
    // After a login: the user must choose a new password first.
    bool IsMustChangePwd();
    // True when the store could be asked; first then tells whether no user
    // is stored at all.
    bool IsFirstLogIn(bool& first);
    // Stores the first administrator "admin" (role 1) with the initial
    // password of the setting "AdminInitPwd" in section "User" of
    // "setinfo.ini" in the application folder; the account must choose a
    // new password at its first login. Without that setting nothing is
    // stored (logged) and the answer is false.
    bool SetAdminUser();
    // A "test" administrator made the current user, not stored. Built only
    // into the test programs: a program calling it does not link.
    ZrUserInfo* CreateTestUser();

    // Users are added and changed only while the current user is a system
    // administrator; otherwise nothing is stored (logged) and the answer is
    // false. What was stored is recorded afterwards (module 14), never a
    // password.

    // Stores the user (the store sets its id) and caches it; the manager
    // owns the user from then on, also when storing failed (false; the user
    // is then not listed). Records "确认增加" + name with the new values.
    bool AddUser(ZrUserInfo* user);
    // Loads the cached list from the store on the first call that can read
    // it (users added before keep their objects), then assigns it to users;
    // the users stay owned by the manager.
    void GetUsers(std::vector<ZrUserInfo*>& users);
    // Stores login name, name, role type and, when one was entered, the
    // password of the user. False when the store failed (a login name
    // taken by another user among them). Login names are stored without
    // surrounding white space (AddUser too). Records each changed value,
    // old and new as stored, and a password change without values, each
    // with the modification reason.
    bool ModifyUser(ZrUserInfo* user, const std::string& reason = std::string());
    // Stores the password a dialog put into the current user (which must
    // have logged in); the dialog has checked the old one with CheckPwd.
    // Records "修改密码".
    bool ModifyPwd();
    // Checks the old password against the stored one and stores the new
    // one; false when the old one does not match or storing failed.
    bool ModifyPwd(const std::string& oldPwd, const std::string& newPwd);
    // Whether pwd (surrounding white space dropped) is the stored password
    // of the logged-in user. False when nobody is logged in or the store
    // cannot be asked; match then is false too. A wrong password counts as
    // a failure of the user's login name; while that name must wait nothing
    // is checked and match is false.
    bool CheckPwd(const std::string& pwd, bool& match);
    // CheckPwd that answered and matched.
    bool CheckPwd(const std::string& pwd);
    // True when a cached user other than except has this login name
    // (surrounding white space dropped, as stored names have none).
    bool IsExist(const std::string& name, ZrUserInfo* except);
    // True; the flag is left as it is.
    bool InitUser(bool& flag);

protected:
    // Appends every stored user not cached yet to the cached list (in id
    // order); the list then counts as loaded.
    void GetUsers_Sql();
    // Stores the user without caching it.
    bool AddUser_Sql(ZrUserInfo* user);

private:
    ZrUserInfoMgr();
    ~ZrUserInfoMgr();
    friend class ZrUserTestAccess;

    std::recursive_mutex m_cs;
    ZrUserInfo* m_pCurUser;
    std::vector<ZrUserInfo*> m_users;
    std::vector<ZrUserInfo*> m_unstored;  // given to AddUser, not stored
    bool m_loggedIn = false;
    bool m_usersLoaded = false;  // the stored users were read into m_users

    // Counts a failed password check of the login name in the store.
    void CountFailure(const std::string& loginName);
    // Whether the current user may add or change users (a system
    // administrator); a refusal of what is logged.
    bool MayManageUsers(const char* what);
};
