/*
 * Keeps users, role rights, failed logins and the operation log in MySQL tables, through the
 * shared connection pool. Entered passwords are trimmed and hashed on their way into tb_user, and
 * a login or password check verifies against the stored hash. Log queries start in BuildCondition,
 * which turns a filter into the tail of a select plus its parameters; callers put SELECT before it
 * and LIMIT after it, and FillUserOperate turns the rows into records. The first page of a log
 * query also counts all matches, which takes two statements on one leased connection; later pages
 * need only one.
 */
#include "ZrUser/DBTool/ZrUserDBTool.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUser/DBTool/ZrPassword.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

const char* const kUserDbModule = "ZrUserDBTool";

// Run-step endings of a task's injection: waiting for idle devices, and
// the acquisition of this injection done.
const char* const kWaitIdle = "等待设备空闲";
const char* const kInjectDone = "当前针采集完成";

// Formats a time in the local time zone. The longest format used here gives 19 characters for a
// four-digit year, well within the buffer; a longer format must still fit, because strftime leaves
// the buffer undefined when it does not.
std::string FormatLocal(__int64 t, const char* format)
{
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// The text form of a time column; GetValue_Time reads the same format back, so the two must change
// together.
std::string FormatTime(__int64 t)
{
    return FormatLocal(t, "%Y-%m-%d %H:%M:%S");
}

// Hands a pooled connection back when the scope ends.
class ConnectLease {
public:
    // The connection may be null, so a user of the lease checks Get() before touching m_mysql.
    ConnectLease() : m_connect(ZrDBPool_MySql::GetInstance().GetConnect()) {}
    ~ConnectLease()
    {
        if (m_connect)
            m_connect->m_busy = false;
    }
    // Not copyable: a second lease on the same connection would clear m_busy while the first still
    // uses it, or after another caller has taken it.
    ConnectLease(const ConnectLease&) = delete;
    ConnectLease& operator=(const ConnectLease&) = delete;
    DBConnect* Get() const { return m_connect; }

private:
    DBConnect* m_connect;
};

// The stored form of a password a user entered. Login drops the white space
// around what is typed, so it is dropped here too: otherwise such a password
// could never be entered again.
bool HashEntered(const std::string& password, std::string& stored)
{
    const char* blanks = " \t\r\n\f\v";
    // For "  ab c " the first non-blank is at 2 and the last at 5, so 5 - 2 + 1 = 4 characters
    // remain: "ab c". Blanks inside the text stay. Text of blanks only gives npos here and is
    // hashed as an empty password.
    std::size_t first = password.find_first_not_of(blanks);
    std::string trimmed;
    if (first != std::string::npos)
        trimmed = password.substr(first, password.find_last_not_of(blanks) - first + 1);
    bool ok = ZrPassword::Hash(trimmed, stored);
    std::fill(trimmed.begin(), trimmed.end(), '\0');
    return ok;
}

// The columns FillListedUser needs. The password hash is left out, so listing users does not fetch
// it.
const char* const kUserColumns = "ID, UserGuid, UserName, Name, Tel, Mail, RoleType, LastLoginTime, PwdChange";

// Fills what a login row and a listed row have in common, reading columns by name, so their order
// in the select does not matter. The last login time is left to the caller, since Login's select
// does not fetch it, and the hash in a login row is not copied to the user.
void FillUser(const ZrQueryResult& row, ZrUserInfo* user)
{
    user->m_id = row.GetValue_Int("ID");
    user->m_guid = row.GetValue("UserGuid");
    user->m_userName = row.GetValue("UserName");
    user->m_name = row.GetValue("Name");
    user->m_tel = row.GetValue("Tel");
    user->m_mail = row.GetValue("Mail");
    user->m_roleType = row.GetValue_Int("RoleType");
    user->m_mustChangePwd = row.GetValue_Int("PwdChange") != 0;
    user->ClearPwd();
}

// A user of a row of kUserColumns.
void FillListedUser(const ZrQueryResult& row, ZrUserInfo* user)
{
    FillUser(row, user);
    user->m_lastLoginTime = ZrUserDBTool::GetValue_Time(row.GetValue("LastLoginTime"));
}

}  // namespace

ZrUserDBTool& ZrUserDBTool::GetInstance()
{
    // Built on the first call; C++ guarantees a single construction even when threads call at the
    // same time.
    static ZrUserDBTool instance;
    return instance;
}

// Stores a new user with the hash of m_pwd in place of the password. On success m_id takes the new
// row's id; on failure the user is unchanged. The logged statement holds only question marks, not
// the values.
bool ZrUserDBTool::AddUser(ZrUserInfo* user)
{
    if (user == nullptr)
        return false;
    const std::string sql =
        "insert into tb_user(ID, UserGuid, UserName, pwd, Name, Tel, Mail, RoleType, LastLoginTime, "
        "isDel, PwdChange) values(0, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)";
    std::string hash;
    if (!HashEntered(user->m_pwd, hash)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "添加用户失败" << sql;
        return false;
    }
    // The nine values follow the order of the question marks. isDel is a literal 0 in the
    // statement, so the new user passes the isDel = 0 filter of the queries below.
    int id = ZrDBPool_MySql::GetInstance().Insert(
        sql, {user->m_guid, user->m_userName, hash, user->m_name, user->m_tel, user->m_mail,
              user->m_roleType, FormatTime(user->m_lastLoginTime), user->m_mustChangePwd ? 1 : 0});
    if (id == -1) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "添加用户失败" << sql;
        return false;
    }
    user->m_id = id;
    ZRLOG(ZrUserDBTool, kUserDbModule, INFO) << "添加用户成功";
    return true;
}

// Changes name, role and, if one was entered, the password. Tel, Mail and PwdChange are not
// written, so changes to those fields of user do not reach the table.
bool ZrUserDBTool::ModifyUser(ZrUserInfo* user)
{
    if (user == nullptr)
        return false;
    bool ok = false;
    std::string sql;
    if (user->m_pwd.empty()) {
        // No password entered: the stored one stays.
        sql = "update tb_user set UserName = ?, Name = ?, RoleType = ? where ID = ?";
        ok = ZrDBPool_MySql::GetInstance().Do(
            sql, {user->m_userName, user->m_name, user->m_roleType, user->m_id});
    } else {
        sql = "update tb_user set UserName = ?, pwd = ?, Name = ?, RoleType = ? where ID = ?";
        std::string hash;
        // The update runs only when a hash was made; otherwise the row keeps its old password and
        // its other values too.
        ok = HashEntered(user->m_pwd, hash) &&
             ZrDBPool_MySql::GetInstance().Do(
                 sql, {user->m_userName, hash, user->m_name, user->m_roleType, user->m_id});
    }
    if (ok)
        ZRLOG(ZrUserDBTool, kUserDbModule, INFO) << "更新用户成功";
    else
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "更新用户失败" << sql;
    return ok;
}

// Sets a new password and ends a pending forced change: PwdChange = 0 is what FillUser later reads
// as m_mustChangePwd = false.
bool ZrUserDBTool::ModifyPwd(ZrUserInfo* user)
{
    if (user == nullptr)
        return false;
    const std::string sql = "update tb_user set pwd = ?, PwdChange = 0 where ID = ?";
    std::string hash;
    bool ok = HashEntered(user->m_pwd, hash) &&
              ZrDBPool_MySql::GetInstance().Do(sql, {hash, user->m_id});
    if (ok)
        ZRLOG(ZrUserDBTool, kUserDbModule, INFO) << "更新用户密码成功";
    else
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "更新用户密码失败" << sql;
    return ok;
}

// The return value tells whether the query ran, not whether the login succeeded; that is in found.
// found is only ever set to true here, so the caller must start it as false. password goes to
// Verify as given, while stored passwords were trimmed before hashing, so the caller must pass it
// without surrounding white space.
bool ZrUserDBTool::Login(const std::string& name, const std::string& password, bool& found,
                         ZrUserInfo* user)
{
    const std::string sql =
        "select ID, UserGuid, UserName, pwd, Name, Tel, Mail, RoleType, PwdChange from tb_user "
        "where UserName = ? and isDel = 0 order by ID";
    std::vector<ZrQueryResult> rows;
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    if (!pool.Query(sql, {name}, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户失败" << sql;
        return false;
    }
    // Several rows may share a name; the one with the lowest ID whose hash matches wins. The hash
    // has its own salt, so the match cannot be made in the where clause.
    for (const ZrQueryResult& row : rows) {
        if (!ZrPassword::Verify(password, row.GetValue("pwd")))
            continue;
        found = true;
        if (user != nullptr) {
            FillUser(row, user);
            // The user gets the time of this login, not of the one before it.
            user->m_lastLoginTime = static_cast<__int64>(std::time(nullptr));
        }
        // Reuses the time given to the user, so that memory and table agree; without a user the
        // clock is read here.
        __int64 now = user != nullptr ? user->m_lastLoginTime : static_cast<__int64>(std::time(nullptr));
        // The result is not looked at: the login stands even if its time could not be written.
        pool.Do("update tb_user set LastLoginTime = ? where ID = ?", {FormatTime(now), row.GetValue_Int("ID")});
        return true;
    }
    // The query ran but no row matched; found keeps the value the caller gave it.
    return true;
}

// Checks the password of a user known by id. An unknown or deleted id gives match = false with a
// true return; when the query fails, match is not set.
bool ZrUserDBTool::CheckPwd(int id, const std::string& password, bool& match)
{
    const std::string sql = "select pwd from tb_user where ID = ? and isDel = 0";
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, {id}, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户密码失败" << sql;
        return false;
    }
    match = !rows.empty() && ZrPassword::Verify(password, rows.front().GetValue("pwd"));
    return true;
}

// Gives the number of failed logins for a name and the milliseconds since the last one. The
// difference is taken in microseconds: 2.5 s is 2500000, and div 1000 makes it 2500. greatest
// turns a negative difference, as after the clock was set back, into 0; least caps it at 86400000,
// one day, which fits an int, where an uncapped value would overflow after about 24 days.
bool ZrUserDBTool::GetLoginFails(const std::string& name, int& count, int& sinceMs)
{
    // UTC: a change of daylight-saving time does not move the wait.
    const std::string sql =
        "select FailCount, greatest(0, least(timestampdiff(MICROSECOND, LastFail, utc_timestamp(3)) div 1000, "
        "86400000)) as SinceMs from tb_loginfail where UserName = ?";
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, {name}, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询登录失败次数失败" << sql;
        return false;
    }
    // A name without a row has no failures; that is also the state after ClearLoginFails.
    count = rows.empty() ? 0 : rows.front().GetValue_Int("FailCount");
    sinceMs = rows.empty() ? 0 : rows.front().GetValue_Int("SinceMs");
    return true;
}

// The first failure inserts a row with count 1, and a later one raises it inside the same
// statement, so failures arriving at the same time are not lost. This needs a unique key on
// UserName; without it each failure would add a row. The count is then read back and may already
// include another client's failure.
bool ZrUserDBTool::AddLoginFail(const std::string& name, int& count)
{
    const std::string sql =
        "insert into tb_loginfail(UserName, FailCount, LastFail) values(?, 1, utc_timestamp(3)) "
        "on duplicate key update FailCount = FailCount + 1, LastFail = utc_timestamp(3)";
    int sinceMs = 0;
    if (!ZrDBPool_MySql::GetInstance().Do(sql, {name}) || !GetLoginFails(name, count, sinceMs)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "记录登录失败失败" << sql;
        return false;
    }
    return true;
}

bool ZrUserDBTool::ClearLoginFails(const std::string& name)
{
    const std::string sql = "delete from tb_loginfail where UserName = ?";
    if (ZrDBPool_MySql::GetInstance().Do(sql, {name}))
        return true;
    ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "清除登录失败次数失败" << sql;
    return false;
}

// True in first only while tb_user has no row at all. Deleted users count as well, since the query
// does not filter on isDel, so deleting users does not bring the first login back.
bool ZrUserDBTool::IsFirstLogin(bool& first)
{
    bool exist = false;
    if (!ZrDBPool_MySql::GetInstance().IsExist("select ID from tb_user limit 1", exist)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户失败select ID from tb_user limit 1";
        return false;
    }
    first = !exist;
    return true;
}

// An id that is unknown or deleted returns false just as a failed query does, and user is then
// left untouched.
bool ZrUserDBTool::GetUser(int id, ZrUserInfo& user)
{
    const std::string sql = std::string("select ") + kUserColumns + " from tb_user where ID = ? and isDel = 0";
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, {id}, rows) || rows.empty()) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户失败" << sql;
        return false;
    }
    FillListedUser(rows.front(), &user);
    return true;
}

// Appends to users without clearing it. The entries are allocated here and belong to the caller,
// who must delete them; a failed query adds none.
bool ZrUserDBTool::GetAllUsers(std::vector<ZrUserInfo*>& users)
{
    const std::string sql = std::string("select ") + kUserColumns + " from tb_user where isDel = 0 order by ID";
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, ZrDBParams{}, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户失败" << sql;
        return false;
    }
    for (const ZrQueryResult& row : rows) {
        auto* user = new ZrUserInfo();
        FillListedUser(row, user);
        users.push_back(user);
    }
    return true;
}

// Reads a local time as FormatTime writes it, and falls back to the start of 2020 for text that is
// empty, malformed or out of range. Text after the seconds, such as a fraction, is ignored,
// because only a null result of strptime counts as a failure.
__int64 ZrUserDBTool::GetValue_Time(std::string text)
{
    std::tm tm{};
    const char* end = text.empty() ? nullptr : strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (end != nullptr && tm.tm_year >= 0) {
        // Lets mktime work out whether daylight-saving time applied; the 0 left from the
        // initialization would shift summer times by an hour.
        tm.tm_isdst = -1;
        std::time_t t = std::mktime(&tm);
        // Rejects the -1 of a failed mktime together with times before 1970.
        if (t >= 0)
            return static_cast<__int64>(t);
    }
    std::tm fallback{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 2020-01-01 00:00:00 local time.
    fallback.tm_year = 2020 - 1900;
    fallback.tm_mon = 0;
    fallback.tm_mday = 1;
    fallback.tm_isdst = -1;
    return static_cast<__int64>(std::mktime(&fallback));
}

// A missing row returns false like a failed query, and right keeps the caller's value, so a
// default set beforehand survives.
bool ZrUserDBTool::GetRoleRight(int role, int module, int& right)
{
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query("select op_right from user_role where role = ? and module = ?",
                                             {role, module}, rows) ||
        rows.empty())
        return false;
    right = rows.front().GetValue_Int("op_right");
    return true;
}

// Replaces the right by deleting before inserting. Without the delete the old row would remain,
// and GetRoleRight, which reads the first row it gets, could return the old value.
bool ZrUserDBTool::SetRoleRight(int role, int module, int right)
{
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    const std::string del = "delete from user_role where role = ? and module = ?";
    if (!pool.Do(del, {role, module})) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "删除user_role失败" << del;
        return false;
    }
    const std::string ins = "insert into user_role(role, module, op_right) values(?, ?, ?)";
    if (pool.Insert(ins, {role, module, right}) == -1) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "插入user_role失败" << ins;
        return false;
    }
    return true;
}

// The insert names no columns, so the leading 0 and the eleven values must match the column order
// of tb_useroperate exactly; a column added to the table breaks this statement.
bool ZrUserDBTool::AddUserOperate(const ZrUserOperate& op)
{
    const std::string sql = "insert into tb_useroperate values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    int id = ZrDBPool_MySql::GetInstance().Insert(
        sql, {op.UserGuid, op.UserName, op.ClassGuid, op.ClassName, op.OperateModule, op.ModuleName,
              op.OldValue, op.NewValue, op.Reason, op.Content, op.OpTime});
    if (id == -1) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "插入用户操作记录失败" << sql;
        return false;
    }
    ZRLOG(ZrUserDBTool, kUserDbModule, INFO) << "插入用户操作记录成功" << sql;
    return true;
}

// Builds everything between SELECT and LIMIT. sql is overwritten, but params is appended to, so it
// must come in empty. Values are pushed in the order their question marks appear in the text; a
// new condition must push its values at the same place.
void ZrUserDBTool::BuildCondition(const tagZrOperateQueryInfo& info, std::string& sql, ZrDBParams& params)
{
    std::vector<std::string> conditions;
    if (!info.userGuid.empty()) {
        conditions.push_back("o.UserGuid = ?");
        params.push_back(info.userGuid);
    }
    // Widens the range to whole local days: from 2024-03-05 14:30 to 2024-03-06 09:00 becomes
    // 2024-03-05 00:00:00 to 2024-03-06 23:59:59.
    if (info.timeFilter) {
        conditions.push_back("o.OpTime >= ? AND o.OpTime <= ?");
        params.push_back(FormatLocal(info.from, "%Y-%m-%d") + " 00:00:00");
        params.push_back(FormatLocal(info.to, "%Y-%m-%d") + " 23:59:59");
    }
    const std::string& g = info.objectGuid;
    switch (info.objectType) {
    // Entries of an instrument: its own, those of its sequences, of their chromatograms and tasks,
    // and of its rows in tb_analysemed. Entries of its subdevices count only with OperateModule 3.
    case 1:
        conditions.push_back(
            "(o.ClassGuid = ?"
            " OR o.ClassGuid IN (SELECT s.Guid FROM tb_seq s WHERE s.InstrumentGuid = ?)"
            " OR o.ClassGuid IN (SELECT c.Guid FROM tb_chromatogram c JOIN tb_seq s ON c.SeqGuid = s.Guid"
            " WHERE s.InstrumentGuid = ?)"
            " OR o.ClassGuid IN (SELECT m.Guid FROM tb_analysemed m WHERE m.InstrumentGuid = ?)"
            " OR o.ClassGuid IN (SELECT t.Guid FROM tb_task t JOIN tb_seq s ON t.SeqGuid = s.Guid"
            " WHERE s.InstrumentGuid = ?)"
            " OR (o.OperateModule = 3 AND o.ClassGuid IN (SELECT sd.Guid FROM tb_subdevice sd"
            " JOIN tb_device d ON sd.DeviceGuid = d.Guid WHERE d.InstrumentGuid = ?)))");
        // One value for each of the six question marks above, all the same guid.
        for (int i = 0; i < 6; ++i)
            params.push_back(g);
        break;
    // Entries of a sequence, its chromatograms and its tasks, plus those its instrument's
    // subdevices made during its injections. An injection runs from a task entry a ending in
    // kWaitIdle to a later entry b of the same task ending in kInjectDone, with no entry ending in
    // either text between them. With a = 10 and b = 20, a subdevice entry 15 is kept and 25 is
    // not; if the task waits again at 12, only 12 to 20 counts and entry 11 drops out.
    case 2:
        conditions.push_back(
            std::string("(o.ClassGuid = ?"
                        " OR o.ClassGuid IN (SELECT c.Guid FROM tb_chromatogram c WHERE c.SeqGuid = ?)"
                        " OR o.ClassGuid IN (SELECT t.Guid FROM tb_task t WHERE t.SeqGuid = ?)"
                        " OR (o.ClassGuid IN (SELECT sd.Guid FROM tb_subdevice sd"
                        " JOIN tb_device d ON sd.DeviceGuid = d.Guid"
                        " JOIN tb_instrument i ON d.InstrumentGuid = i.Guid"
                        " JOIN tb_seq s ON s.InstrumentGuid = i.Guid WHERE s.Guid = ?)"
                        " AND EXISTS (SELECT 1 FROM tb_useroperate a JOIN tb_useroperate b"
                        " ON b.ClassGuid = a.ClassGuid AND b.ID > a.ID"
                        " WHERE a.ClassGuid IN (SELECT t2.Guid FROM tb_task t2 WHERE t2.SeqGuid = ?)"
                        " AND a.OperateModule = 7 AND a.Content LIKE '%") +
            kWaitIdle + "' AND b.Content LIKE '%" + kInjectDone +
            "' AND NOT EXISTS (SELECT 1 FROM tb_useroperate m WHERE m.ID > a.ID AND m.ID < b.ID"
            " AND (m.Content LIKE '%" + kWaitIdle + "' OR m.Content LIKE '%" + kInjectDone +
            "')) AND o.ID BETWEEN a.ID AND b.ID)))");
        // Five question marks, five values; the two step texts are constants joined into the
        // statement and take none.
        for (int i = 0; i < 5; ++i)
            params.push_back(g);
        break;
    // Only the entries of the object itself, without anything that belongs to it.
    case 3:
        conditions.push_back("o.ClassGuid = ?");
        params.push_back(g);
        break;
    default:
        break;
    }
    // The leading space matters, because callers put SELECT or SQL_CALC_FOUND_ROWS directly before
    // this text.
    sql = " * FROM tb_useroperate o";
    for (std::size_t i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    // Ordering by ID keeps the pages cut by LIMIT from overlapping or skipping rows. Type 0 adds
    // no object condition above but is ordered as well.
    if (info.objectType >= 0 && info.objectType <= 3)
        sql += " ORDER BY o.ID";
}

// Gives the text of BuildCondition with its values filled in, in the form the GetUserOperate
// overloads with a condition string expect. No query runs, but binding needs a connection handle,
// hence the lease. Failure gives "", which those overloads refuse.
std::string ZrUserDBTool::GetSelectCondition(const tagZrOperateQueryInfo& info)
{
    std::string sql;
    ZrDBParams params;
    BuildCondition(info, sql, params);
    ConnectLease lease;
    if (lease.Get() == nullptr) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询条件未能生成：没有数据库连接";
        return "";
    }
    std::string out, error;
    if (!ZrDBBindParams(sql, params, lease.Get()->m_mysql, out, error)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询条件未能生成：" << error;
        return "";
    }
    return out;
}

// Runs a select with SQL_CALC_FOUND_ROWS and then asks for the number of rows it would have had
// without LIMIT. MySQL keeps that number per connection, so both statements must use the leased
// one; on another connection the total would belong to some other query.
bool ZrUserDBTool::RunPage(const std::string& sql, const ZrDBParams& params,
                           std::vector<ZrAuditTrail*>& records, int& total)
{
    ConnectLease lease;
    if (lease.Get() == nullptr)
        return false;
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    std::vector<ZrQueryResult> rows;
    if (!pool.Query(sql, params, rows, lease.Get()->m_mysql)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户操作记录失败" << sql;
        return false;
    }
    FillUserOperate(rows, records);
    std::vector<ZrQueryResult> count;
    // Must directly follow the page query, as another select on this connection would replace the
    // number. If it fails, records already holds the page and total is unchanged.
    if (!pool.Query("SELECT FOUND_ROWS() as total", ZrDBParams{}, count, lease.Get()->m_mysql) ||
        count.empty()) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户操作记录总数失败";
        return false;
    }
    total = count.front().GetValue_Int("total");
    return true;
}

// First page for a condition from GetSelectCondition, with the total of all matches. A negative
// count becomes LIMIT 0, which returns no records but still gives the total.
bool ZrUserDBTool::GetUserOperate(std::string condition, int count, std::vector<ZrAuditTrail*>& records,
                                  int& total)
{
    if (condition.empty())
        return false;
    return RunPage("SELECT SQL_CALC_FOUND_ROWS" + condition + " LIMIT " + std::to_string(count < 0 ? 0 : count),
                   ZrDBParams{}, records, total);
}

// A later page without the total. Offset 40 and count 20 give LIMIT 40, 20, the 41st to 60th
// match; negative values become 0.
bool ZrUserDBTool::GetUserOperate(std::string condition, std::vector<ZrAuditTrail*>& records, int offset,
                                  int count)
{
    if (condition.empty())
        return false;
    std::string sql = "SELECT" + condition + " LIMIT " + std::to_string(offset < 0 ? 0 : offset) + ", " +
                      std::to_string(count < 0 ? 0 : count);
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, ZrDBParams{}, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户操作记录失败" << sql;
        return false;
    }
    FillUserOperate(rows, records);
    return true;
}

// As the first-page overload above, but the values stay bound parameters and no condition text has
// to be made first.
bool ZrUserDBTool::GetUserOperate(const tagZrOperateQueryInfo& info, int count,
                                  std::vector<ZrAuditTrail*>& records, int& total)
{
    std::string sql;
    ZrDBParams params;
    BuildCondition(info, sql, params);
    return RunPage("SELECT SQL_CALC_FOUND_ROWS" + sql + " LIMIT " + std::to_string(count < 0 ? 0 : count),
                   params, records, total);
}

// Pages line up only when info is the same as for the first page, since the condition is built
// anew on each call.
bool ZrUserDBTool::GetUserOperate(const tagZrOperateQueryInfo& info, std::vector<ZrAuditTrail*>& records,
                                  int offset, int count)
{
    std::string sql;
    ZrDBParams params;
    BuildCondition(info, sql, params);
    sql = "SELECT" + sql + " LIMIT " + std::to_string(offset < 0 ? 0 : offset) + ", " +
          std::to_string(count < 0 ? 0 : count);
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query(sql, params, rows)) {
        ZRLOG(ZrUserDBTool, kUserDbModule, WARNING) << "查询用户操作记录失败" << sql;
        return false;
    }
    FillUserOperate(rows, records);
    return true;
}

// Appends one record per row. The records are allocated here and belong to the caller, who must
// delete them.
void ZrUserDBTool::FillUserOperate(const std::vector<ZrQueryResult>& rows, std::vector<ZrAuditTrail*>& records)
{
    for (const ZrQueryResult& row : rows) {
        auto* entry = new ZrAuditTrail();
        entry->UserGuid = row.GetValue("UserGuid");
        entry->UserName = row.GetValue("UserName");
        entry->Type = 0;
        entry->OperateModule = row.GetValue_Int("OperateModule");
        entry->ModuleName = row.GetValue("ModuleName");
        entry->ClassGuid = row.GetValue("ClassGuid");
        entry->Content = row.GetValue("Content");
        std::string reason = row.GetValue("Reason");
        // A reason is shown as part of the content; with an empty one the label is left out too.
        // The stored Content stays without it.
        if (!reason.empty())
            entry->Content += " 原因：" + reason;
        entry->OpTime = row.GetValue("OpTime");
        records.push_back(entry);
    }
}
