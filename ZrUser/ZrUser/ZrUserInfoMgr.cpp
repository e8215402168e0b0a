/*
 * Keeps the one current user and the cached user list, and puts a check in front of changes to
 * either. A login or old-password check first asks the store how long the name must wait, then
 * asks it to compare the password, then clears or raises the failure count. User changes run in
 * the order permission, store, wipe the password from the object, record the operation. The
 * current user, both user lists and the two flags share one recursive lock, because record calls
 * made under it come back for a copy of the current user.
 */
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

#include <algorithm>

namespace {

// Log lines written here are filed under the store's module name, not under one of their own.
const char* const kModule = "ZrUserDBTool";

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    // Text of nothing but blanks must leave here, since substr with npos as its start would throw.
    // Otherwise " ab " gives first 1 and last 2, so substr(1, 2) returns "ab".
    if (first == std::string::npos)
        return "";
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The recorded values of a user: login name, full name and role.
std::string Describe(const ZrUserInfo& user)
{
    return "用户名：" + user.m_userName + "；真实姓名：" + user.m_name + "；角色：" +
           ZrUserRole::GetInstance()->GetRoleName(user.m_roleType);
}

}  // namespace

ZrUserInfoMgr* ZrUserInfoMgr::GetInstance()
{
    static ZrUserInfoMgr instance;
    return &instance;
}

ZrUserInfoMgr::ZrUserInfoMgr() : m_pCurUser(new ZrUserInfo()) {}

ZrUserInfoMgr::~ZrUserInfoMgr()
{
    delete m_pCurUser;
    // Both lists own their users, so a pointer may stand in them once at most; a second entry
    // would be deleted twice. Pointers handed out by GetUsers end here too.
    for (ZrUserInfo* user : m_users)
        delete user;
    for (ZrUserInfo* user : m_unstored)
        delete user;
}

ZrUserInfo* ZrUserInfoMgr::GetCurrentUser()
{
    // No lock is needed for the pointer itself, which is set once in the constructor. Reading the
    // fields behind it is what the lock protects.
    return m_pCurUser;
}

ZrUserInfo ZrUserInfoMgr::GetCurrentUserCopy()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    ZrUserInfo copy(*m_pCurUser);
    copy.ClearPwd();
    return copy;
}

bool ZrUserInfoMgr::IsLoggedIn()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return m_loggedIn;
}

int ZrUserInfoMgr::GetLoginWaitSeconds(const std::string& name)
{
    int count = 0;
    int sinceMs = 0;
    // A count that cannot be read never lets the attempt through.
    if (!ZrUserDBTool::GetInstance().GetLoginFails(Trim(name), count, sinceMs))
        return kLoginCheckFailed;
    // Below the limit the time since the last failure plays no part. From the fifth failure on it
    // does, and the end of a wait resets nothing here, so one more wrong password starts the next
    // wait.
    if (count < kMaxFailedLogins)
        return 0;
    const int left = kFailedLoginWait * 1000 - sinceMs;
    // Rounds up, so that a started second still counts and 0 is returned when the wait is really
    // over. With 12500 ms passed, 17500 ms are left and the answer is 18; with 1 ms left it is 1.
    return left <= 0 ? 0 : (left + 999) / 1000;
}

void ZrUserInfoMgr::CountFailure(const std::string& loginName)
{
    int count = 0;
    if (ZrUserDBTool::GetInstance().AddLoginFail(loginName, count) && count >= kMaxFailedLogins)
        ZRLOG(ZrUserDBTool, kModule, WARNING) << "用户 " << loginName << " 连续登录失败" << count << "次，需等待"
                                              << kFailedLoginWait << "秒";
}

bool ZrUserInfoMgr::LogIn(const std::string& name, const std::string& password)
{
    std::string loginName = Trim(name);
    // The failed query has to be tested by itself: its value is -1, so the test for a wait above 0
    // would let the attempt through.
    if (int wait = GetLoginWaitSeconds(loginName); wait == kLoginCheckFailed) {
        ZRLOG(ZrUserDBTool, kModule, ERROR) << "登录被拒绝：用户 " << loginName << " 的登录失败次数无法查询";
        return false;
    } else if (wait > 0) {
        ZRLOG(ZrUserDBTool, kModule, WARNING)
            << "登录被拒绝：用户 " << loginName << " 连续登录失败，还需等待" << wait << "秒";
        return false;
    }
    std::string pwd = Trim(password);
    bool found = false;
    // The store fills this local user, so a failed attempt leaves the current one untouched.
    ZrUserInfo user;
    bool asked = ZrUserDBTool::GetInstance().Login(loginName, pwd, found, &user);
    // Wiped before the results are looked at, so that each way out below leaves no password text
    // in this copy.
    std::fill(pwd.begin(), pwd.end(), '\0');
    // A store that could not answer says nothing about the password, so this is not counted as a
    // failure.
    if (!asked)
        return false;
    if (!found) {
        CountFailure(loginName);
        ZrUserOperateMgr::GetInstance()->LoginFailed(loginName);
        return false;
    }
    // A success ends the row: after four failures and one login, the next wrong password counts as
    // the first again.
    ZrUserDBTool::GetInstance().ClearLoginFails(loginName);
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        // Filled in place: a pointer from GetCurrentUser stays valid.
        m_pCurUser->CopyAllFrom(user);
        // Besides not keeping the password, this sets the state ModifyPwd relies on: an empty
        // m_pwd means that no new password has been entered.
        m_pCurUser->ClearPwd();
        m_loggedIn = true;
    }
    // Must follow the block above, because the record takes both its acting user and its object
    // from the current user.
    ZrUserOperateMgr::GetInstance()->Login();
    return true;
}

bool ZrUserInfoMgr::IsMustChangePwd()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return m_loggedIn && m_pCurUser->m_mustChangePwd;
}

bool ZrUserInfoMgr::IsFirstLogIn(bool& first)
{
    return ZrUserDBTool::GetInstance().IsFirstLogin(first);
}

bool ZrUserInfoMgr::SetAdminUser()
{
    const std::string file = ZrTool::GetApplicationPath() + "/setinfo.ini";
    std::string pwd = ZrTool::GetIniString("User", "AdminInitPwd", "", file);
    if (pwd.empty()) {
        ZRLOG(ZrUserDBTool, kModule, ERROR)
            << "管理员账户未创建：" << file << " 中没有初始密码设置 [User] AdminInitPwd";
        return false;
    }
    ZrUserInfo user;
    user.m_name = "admin";
    user.m_userName = "admin";
    user.m_roleType = ROLE_ADMIN;
    user.m_pwd = pwd;
    user.m_lastLoginTime = 0;
    user.m_mustChangePwd = true;
    std::fill(pwd.begin(), pwd.end(), '\0');
    // Goes straight to the store. The manager's own AddUser would refuse, as no administrator can
    // be logged in yet, and it would take ownership of this local object.
    return ZrUserDBTool::GetInstance().AddUser(&user);
}

bool ZrUserInfoMgr::MayManageUsers(const char* what)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        if (m_pCurUser->IsAdmin())
            return true;
    }
    ZRLOG(ZrUserDBTool, kModule, WARNING) << what << "被拒绝：当前用户不是系统管理员";
    return false;
}

bool ZrUserInfoMgr::AddUser(ZrUserInfo* user)
{
    if (user == nullptr)
        return false;
    user->m_userName = Trim(user->m_userName);
    // The permission is asked first, so a refused call does not reach the store.
    bool ok = MayManageUsers("添加用户") && AddUser_Sql(user);
    user->ClearPwd();
    {
        // A user that was not stored is kept as well, so the caller's pointer stays valid and the
        // destructor frees it, but GetUsers and IsExist do not see it. Hand over an object once,
        // even after a failure, since both lists are deleted at the end.
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        (ok ? m_users : m_unstored).push_back(user);
    }
    if (ok)
        ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_USER, user, "确认增加" + user->m_name, "",
                                                         Describe(*user), "");
    return ok;
}

bool ZrUserInfoMgr::AddUser_Sql(ZrUserInfo* user)
{
    return ZrUserDBTool::GetInstance().AddUser(user);
}

void ZrUserInfoMgr::GetUsers(std::vector<ZrUserInfo*>& users)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    // Users added before the first load do not make the list complete.
    if (!m_usersLoaded)
        GetUsers_Sql();
    users = m_users;
}

void ZrUserInfoMgr::GetUsers_Sql()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    std::vector<ZrUserInfo*> stored;
    // The loaded flag stays false on this way out, so the next GetUsers tries again.
    if (!ZrUserDBTool::GetInstance().GetAllUsers(stored))
        return;
    // A user cached by AddUser keeps its object; the list stays in id order.
    for (ZrUserInfo* user : stored) {
        // With user 7 cached by AddUser and 1, 3 and 7 read from the store, 1 and 3 are appended,
        // the second object for 7 is deleted, and the sort below gives 1, 3, 7. Keeping the older
        // object matters because callers may still hold its pointer.
        bool cached = std::any_of(m_users.begin(), m_users.end(),
                                  [user](const ZrUserInfo* u) { return u->m_id == user->m_id; });
        if (cached)
            delete user;
        else
            m_users.push_back(user);
    }
    std::stable_sort(m_users.begin(), m_users.end(),
                     [](const ZrUserInfo* a, const ZrUserInfo* b) { return a->m_id < b->m_id; });
    m_usersLoaded = true;
}

bool ZrUserInfoMgr::ModifyUser(ZrUserInfo* user, const std::string& reason)
{
    if (user == nullptr)
        return false;
    user->m_userName = Trim(user->m_userName);
    ZrUserDBTool& store = ZrUserDBTool::GetInstance();
    ZrUserInfo stored;
    // The stored values must be read before the change overwrites them; they are the old values of
    // the records below.
    bool ok = MayManageUsers("修改用户") && store.GetUser(user->m_id, stored) && store.ModifyUser(user);
    // Has to be noted before ClearPwd, which empties the field it is read from.
    const bool pwdChanged = !user->m_pwd.empty();
    user->ClearPwd();
    if (!ok)
        return false;
    const std::pair<const char*, std::pair<std::string, std::string>> values[] = {
        {"用户名", {stored.m_userName, user->m_userName}},
        {"真实姓名", {stored.m_name, user->m_name}},
        {"角色", {ZrUserRole::GetInstance()->GetRoleName(stored.m_roleType),
                  ZrUserRole::GetInstance()->GetRoleName(user->m_roleType)}},
        {"密码", {"", ""}},
    };
    ZrUserOperateMgr* ops = ZrUserOperateMgr::GetInstance();
    const std::string what = "修改用户‘" + stored.m_name + "’的";
    for (const auto& [field, change] : values) {
        // The password row holds two empty texts, so comparing them would never show a change;
        // pwdChanged decides instead. Changing the full name and the password gives two records,
        // changing nothing gives none and still returns true.
        const bool changed = field == std::string("密码") ? pwdChanged : change.first != change.second;
        if (changed)
            ops->RecordOperation(MODULE_USER, user, what + field, change.first, change.second, reason);
    }
    return true;
}

bool ZrUserInfoMgr::ModifyPwd()
{
    // Held through the record call below, which locks again on this thread through
    // GetCurrentUserCopy; a plain mutex would block there.
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!m_loggedIn || m_pCurUser->m_id < 0 || m_pCurUser->m_pwd.empty()) {
        m_pCurUser->ClearPwd();
        ZRLOG(ZrUserDBTool, kModule, WARNING) << "更新用户密码失败：没有登录用户或新密码";
        return false;
    }
    bool ok = ZrUserDBTool::GetInstance().ModifyPwd(m_pCurUser);
    m_pCurUser->ClearPwd();
    if (!ok)
        return false;
    // Cleared after the store has accepted the new password, so a failed change still leaves the
    // user obliged to choose one.
    m_pCurUser->m_mustChangePwd = false;
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_USER, m_pCurUser, "修改密码", "", "", "");
    return true;
}

bool ZrUserInfoMgr::ModifyPwd(const std::string& oldPwd, const std::string& newPwd)
{
    // Keeps the current user the same between the check of the old password and the storing of the
    // new one.
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!CheckPwd(oldPwd))
        return false;
    m_pCurUser->m_pwd = newPwd;
    return ModifyPwd();
}

bool ZrUserInfoMgr::CheckPwd(const std::string& pwd, bool& match)
{
    match = false;
    int id = -1;
    std::string loginName;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        if (!m_loggedIn || m_pCurUser->m_id < 0)
            return false;
        // The id and name are copied out so that this method does not hold its lock during the
        // store queries that follow.
        id = m_pCurUser->m_id;
        loginName = m_pCurUser->m_userName;
    }
    if (int wait = GetLoginWaitSeconds(loginName); wait == kLoginCheckFailed) {
        ZRLOG(ZrUserDBTool, kModule, ERROR) << "原密码未核对：用户 " << loginName << " 的登录失败次数无法查询";
        return false;
    } else if (wait > 0) {
        ZRLOG(ZrUserDBTool, kModule, WARNING)
            << "原密码未核对：用户 " << loginName << " 连续登录失败，还需等待" << wait << "秒";
        // True with match false: the question counts as answered, and this attempt does not add to
        // the failures.
        return true;
    }
    std::string trimmed = Trim(pwd);
    bool asked = ZrUserDBTool::GetInstance().CheckPwd(id, trimmed, match);
    std::fill(trimmed.begin(), trimmed.end(), '\0');
    if (!asked)
        return false;
    if (match)
        ZrUserDBTool::GetInstance().ClearLoginFails(loginName);
    else
        CountFailure(loginName);
    return true;
}

bool ZrUserInfoMgr::CheckPwd(const std::string& pwd)
{
    bool match = false;
    return CheckPwd(pwd, match) && match;
}

bool ZrUserInfoMgr::IsExist(const std::string& name, ZrUserInfo* except)
{
    // Searches the cached list without loading it, so stored users are found after GetUsers has
    // read them. The exception is compared by address: a copy of a cached user counts as a
    // different user.
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    const std::string trimmed = Trim(name);
    for (ZrUserInfo* user : m_users)
        if (user != except && user->m_userName == trimmed)
            return true;
    return false;
}

bool ZrUserInfoMgr::InitUser(bool&)
{
    return true;
}
