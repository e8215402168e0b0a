/*
 * Runs SQL statements over one MySQL handle and reopens the connection when a statement finds it
 * lost. The statement methods take the object's lock, send through DoLocked, take the first result
 * if they need it, and finish with EndResults, because the connection accepts no new statement
 * while results are pending. A lost connection goes through DealErr, after which DoLocked sends
 * the statement once more. m_open tells that the handle holds client state, not that it is
 * connected, so Conn can fail and still leave it true.
 */
#include "ZrDBTool/db/ZrDB.h"

#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <cstdlib>

namespace {
constexpr char kModule[] = "ZrDB";
}

ZrDB::ZrDB()
{
    ZrDBClient::InitLibrary();
}

ZrDB::~ZrDB()
{
    FreeBlob(m_blobCount);
    Close();
}

ZrDB& ZrDB::GetInstance()
{
    static ZrDB instance;
    return instance;
}

bool ZrDB::ReadInfo()
{
    std::string file = ZrTool::GetApplicationPath() + "/db.ini";
    // An empty host stands for settings without a [db] section, and Conn refuses it. A section
    // that merely lacks the host key falls back to 127.0.0.1.
    m_host = ZrDBClient::HasDbSection(file) ? ZrTool::GetIniString("db", "host", "127.0.0.1", file) : "";
    m_dbname = ZrTool::GetIniString("db", "dbname", "zrdb", file);
    m_name = ZrTool::GetIniString("db", "name", "root", file);
    m_pwd = ZrTool::GetIniString("db", "pwd", "", file);
    m_port = ZrTool::GetIniInt("db", "port", "3306", file, 0, 65535);
    return true;
}

bool ZrDB::Init()
{
    // mysql_init on a handle that still holds client state would lose that state, so it is closed
    // first.
    if (m_open)
        mysql_close(&m_mysql);
    m_open = mysql_init(&m_mysql) != nullptr;
    if (!m_open) {
        ZRLOG_NOMODULE(NullType, WARNING) << "数据库初始化失败";
        return false;
    }
    ZrDBClient::SetOptions(m_mysql, ZrDBClient::ReadTimeouts());
    ZRLOG_NOMODULE(NullType, INFO) << "数据库初始化成功";
    return true;
}

bool ZrDB::Conn()
{
    ReadInfo();
    if (!m_open && !Init())
        return false;
    if (m_host.empty()) {
        ZRLOG_NOMODULE(NullType, WARNING) << "连接数据库失败: " << ZrDBClient::kNoServer;
        return false;
    }
    bool ok = mysql_real_connect(&m_mysql, m_host.c_str(), m_name.c_str(), m_pwd.c_str(),
                                 m_dbname.c_str(), static_cast<unsigned>(m_port), nullptr, 0) != nullptr;
    ZRLOG_NOMODULE(NullType, INFO) << "连接数据库" << m_host << m_name << m_dbname << m_port << (ok ? 1 : 0);
    if (!ok) {
        ZRLOG_NOMODULE(NullType, WARNING) << "连接数据库失败: " << mysql_error(&m_mysql);
        return false;
    }
    if (mysql_set_character_set(&m_mysql, ZrDBClient::kCharset) != 0) {
        ZRLOG_NOMODULE(NullType, WARNING) << "连接数据库失败: character set: " << mysql_error(&m_mysql);
        // Keep the handle initialised but unconnected: escaping would be unsafe.
        Init();
        return false;
    }
    return true;
}

bool ZrDB::ConnDB()
{
    // Init comes first to give Conn a fresh handle: mysql_real_connect refuses one that is already
    // connected.
    return Init() && Conn();
}

bool ZrDB::Close()
{
    ZrCSLock lock(m_cs);
    if (m_open)
        mysql_close(&m_mysql);
    m_open = false;
    return true;
}

bool ZrDB::ReConnDB()
{
    Close();
    ConnDB();
    return true;
}

bool ZrDB::DealErr(unsigned err)
{
    if (!ZrDBClient::IsConnectionLost(err))
        return false;
    // The outcome of reconnecting is not passed on. If it failed, the second send fails too, and
    // DoLocked stops there because retried is set.
    ReConnDB();
    return true;
}

// Sends one statement; its results are left for the caller.
bool ZrDB::DoLocked(const std::string& sql, bool retried)
{
    // A handle never initialised gets one, so that the send fails cleanly
    // as a lost connection and reconnects.
    if (!m_open)
        Init();
    if (mysql_real_query(&m_mysql, sql.data(), sql.size()) == 0)
        return true;
    // Number and text are taken before DealErr, since closing and initialising the handle again
    // wipes both.
    unsigned err = mysql_errno(&m_mysql);
    std::string text = mysql_error(&m_mysql);
    ZRLOG(ZrDB, kModule, ERROR) << "ErrNo" << err << "-" << text << "----" << sql;
    if (retried) {
        ZRLOG(ZrDB, kModule, ERROR) << "ErrNo" << err << "-" << text << "重试后仍然失败";
        return false;
    }
    // Error 2006 reopens the connection and sends the same text once more; error 1062 (duplicate
    // key) returns false at once, as a new connection would not help.
    if (DealErr(err))
        return DoLocked(sql, true);
    return false;
}

// The statement ran but its rows could not be read: logged, and a lost
// connection opened again.
bool ZrDB::StoreFailed(const std::string& sql)
{
    unsigned err = mysql_errno(&m_mysql);
    std::string text = mysql_error(&m_mysql);
    // A lost connection has nothing left to read. After any other error the remaining results are
    // dropped, or the next statement would be refused as out of sync.
    if (ZrDBClient::IsConnectionLost(err))
        ReConnDB();
    else
        ZrDBClient::DiscardResults(m_mysql);
    ZRLOG(ZrDB, kModule, ERROR) << text << "----" << sql;
    return false;
}

// Reads the results still pending; false (logged) when one is an error, as
// when a procedure fails after its first result.
bool ZrDB::EndResults(const std::string& sql)
{
    return ZrDBClient::DiscardResults(m_mysql) || StoreFailed(sql);
}

bool ZrDB::Do(std::string sql)
{
    ZrCSLock lock(m_cs);
    return DoLocked(sql, false) && EndResults(sql);
}

bool ZrDB::Query(std::string sql, std::vector<ZrQueryResult>& rows)
{
    ZrCSLock lock(m_cs);
    if (!DoLocked(sql, false))
        return false;
    MYSQL_RES* res = mysql_store_result(&m_mysql);
    if (!res) {
        // A null result is normal for a statement without columns, such as an update. When columns
        // were announced, it means the rows could not be fetched.
        if (mysql_field_count(&m_mysql) == 0)
            return EndResults(sql);
        return StoreFailed(sql);
    }
    // The rows are appended before the later results are checked, so a false answer from
    // EndResults can still leave rows in the caller's vector.
    ZrDBClient::AppendRows(res, rows);
    mysql_free_result(res);
    return EndResults(sql);
}

int ZrDB::Insert(std::string sql)
{
    // Do and Query take the same lock again, so it must allow re-entry. Holding it across both
    // keeps another thread's insert on this connection from changing LAST_INSERT_ID() in between.
    ZrCSLock lock(m_cs);
    if (!Do(sql))
        return -1;
    std::vector<ZrQueryResult> rows;
    if (!Query("select LAST_INSERT_ID()", rows) || rows.empty() || rows[0].values.empty())
        return -1;
    return std::atoi(rows[0].values[0].c_str());
}

bool ZrDB::IsExist(std::string sql)
{
    ZrCSLock lock(m_cs);
    if (!DoLocked(sql, false))
        return false;
    MYSQL_RES* res = mysql_store_result(&m_mysql);
    if (!res && mysql_field_count(&m_mysql) != 0)
        return StoreFailed(sql);
    bool exist = res && mysql_fetch_row(res) != nullptr;
    if (res)
        mysql_free_result(res);
    // A row alone is not enough: a procedure that returns a row and then fails answers false.
    // EndResults stands first so that the pending results are read even when no row was found.
    return EndResults(sql) && exist;
}

bool ZrDB::QueryBlob(std::string sql, int count)
{
    // The statement is not sent at all here, and m_blob keeps what an earlier call left in it.
    if (count <= 0)
        return true;
    ZrCSLock lock(m_cs);
    if (!DoLocked(sql, false))
        return false;
    // The array of an earlier call is freed, not lost.
    FreeBlob(m_blobCount);
    // calloc makes each entry null, which is what rows that never arrive leave behind and what
    // FreeBlob can pass to free.
    m_blob = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
    if (!m_blob) {
        ZrDBClient::DiscardResults(m_mysql);
        ZRLOG(ZrDB, kModule, ERROR) << "QueryBlob: out of memory for " << count;
        return false;
    }
    m_blobCount = count;
    MYSQL_RES* res = mysql_store_result(&m_mysql);
    if (!res && mysql_field_count(&m_mysql) != 0) {
        FreeBlob(m_blobCount);
        return StoreFailed(sql);
    }
    if (res) {
        ZrDBClient::CopyBlobs(res, count, m_blob, nullptr);
        mysql_free_result(res);
    }
    // An error after the first result also drops the blobs already copied, so a false answer at
    // this point leaves m_blob null.
    if (!EndResults(sql)) {
        FreeBlob(m_blobCount);
        return false;
    }
    return true;
}

bool ZrDB::FreeBlob(int count)
{
    if (count <= 0 || !m_blob)
        return true;
    ZrCSLock lock(m_cs);
    // A count beyond the array is cut down: 10 for an array of 3 frees 3 entries.
    int n = count < m_blobCount ? count : m_blobCount;
    for (int i = 0; i < n; ++i) {
        std::free(m_blob[i]);
        m_blob[i] = nullptr;
    }
    std::free(m_blob);
    m_blob = nullptr;
    m_blobCount = 0;
    return true;
}

std::string ZrDB::GetErr()
{
    return m_open ? mysql_error(&m_mysql) : "";
}

int ZrDB::GetBitString(char* to, const char* from, unsigned long length)
{
    // The escaping reads the character set from the handle, so a handle without client state is
    // initialised first.
    if (!m_open)
        Init();
    return static_cast<int>(mysql_real_escape_string(&m_mysql, to, from, length));
}
