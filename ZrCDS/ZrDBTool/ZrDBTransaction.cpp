/*
 * Runs a group of SQL statements on one held connection, between a plain start transaction and a
 * plain commit or rollback. Do, Insert and BatchInsert reach the server through Run, reads go
 * through Query, and a statement that fails in either ends in Fail. Three flags carry the state:
 * m_started lets statements through, m_failed blocks all later ones, and m_done marks that the end
 * was already sent. A caller may therefore ignore a false result along the way, because Commit
 * tests the same flags and refuses.
 */
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"

#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <cstdlib>

#include <mysqld_error.h>

namespace {

const char* const kTransactionModule = "ZrDBTool";

// A prepared statement takes at most 65,535 markers, and one packet at most
// max_allowed_packet bytes (16 MB by default): chunks stay well below both.
constexpr size_t kMaxMarkers = 60000;
constexpr size_t kMaxBytes = 4u << 20;

// For control statements only: they return no rows, so no result has to be fetched before the next
// command on the connection.
bool Plain(MYSQL& mysql, const std::string& sql)
{
    return mysql_real_query(&mysql, sql.data(), sql.size()) == 0;
}

size_t Bytes(const ZrDBParams& row)
{
    // The flat 8 per value keeps values with little or no text from counting as nothing: texts of
    // 3 and 5 bytes count as 24.
    size_t n = 0;
    for (const ZrDBParam& p : row)
        n += p.GetText().size() + 8;
    return n;
}

}  // namespace

std::string ZrDBMarkers(size_t rows, size_t n)
{
    std::string one = "(";
    for (size_t i = 0; i < n; ++i)
        one += i ? ", ?" : "?";
    one += ")";
    std::string out;
    // The 2 is for the separator: two rows of "(?, ?)" reserve 16 characters and use 14.
    out.reserve(rows * (one.size() + 2));
    for (size_t r = 0; r < rows; ++r) {
        if (r)
            out += ", ";
        out += one;
    }
    return out;
}

ZrDBTransaction::ZrDBTransaction(ZrDBPool_MySql& pool) : m_held(pool)
{
    // Without a connection m_started stays false, so statements and Commit answer false and
    // Rollback never touches the connection.
    if (!m_held.Ok())
        return;
    m_started = Plain(m_held.Get(), "start transaction");
    // A connection used a moment ago is handed out unpinged: when it was
    // lost since, open it again and start once more.
    if (!m_started) {
        ZRLOG(ZrDBTool, kTransactionModule, WARNING) << "事务开始失败 (" << mysql_error(&m_held.Get()) << ")，重新连接后重试";
        // Reopening is possible only here, where no statement has run yet and nothing can be lost
        // with the old connection.
        m_started = m_held.Reconnect() && Plain(m_held.Get(), "start transaction");
    }
    if (!m_started)
        ZRLOG(ZrDBTool, kTransactionModule, WARNING) << "事务开始失败 (" << mysql_error(&m_held.Get()) << ")";
}

ZrDBTransaction::~ZrDBTransaction()
{
    // Does nothing after a commit. m_held is destroyed after this body, so the rollback still has
    // its connection.
    Rollback();
}

bool ZrDBTransaction::Fail(const std::string& sql, const std::string& error, const char* failedText)
{
    m_failed = true;
    m_errno = mysql_errno(&m_held.Get());
    // A prepared statement's error stays on its own handle; the server's
    // texts of the two lock conflicts name them.
    if (error.find("Deadlock found") != std::string::npos)
        m_errno = ER_LOCK_DEADLOCK;
    else if (error.find("Lock wait timeout exceeded") != std::string::npos)
        m_errno = ER_LOCK_WAIT_TIMEOUT;
    ZRLOG(ZrDBTool, kTransactionModule, WARNING) << failedText << sql << " (" << error << ")";
    return false;
}

bool ZrDBTransaction::Do(const std::string& sql, const ZrDBParams& params, const char* okText,
                         const char* failedText, const ZrDBPieces* pieces)
{
    return Run(sql, params, okText, failedText, pieces, nullptr);
}

bool ZrDBTransaction::Run(const std::string& sql, const ZrDBParams& params, const char* okText,
                          const char* failedText, const ZrDBPieces* pieces, unsigned long long* insertId)
{
    if (!Ok())
        return false;
    std::string error;
    if (!ZrDBStatement::Execute(m_held, sql, params, error, pieces, insertId))
        return Fail(sql, error, failedText);
    ZRLOG(ZrDBTool, kTransactionModule, INFO) << okText << sql;
    return true;
}

bool ZrDBTransaction::Query(const std::string& sql, const ZrDBParams& params,
                            std::vector<ZrQueryResult>& rows)
{
    if (!Ok())
        return false;
    std::string error;
    if (!ZrDBStatement::Query(m_held.Get(), sql, params, rows, error))
        return Fail(sql, error, "查询失败");
    return true;
}

int ZrDBTransaction::Insert(const std::string& sql, const ZrDBParams& params, const char* okText,
                            const char* failedText)
{
    unsigned long long made = 0;
    // A failure in either step also sets m_failed, so -1 means the whole transaction is lost.
    if (!Run(sql, params, okText, failedText, nullptr, &made))
        return -1;
    // Only a statement that made no id needs the connection's last one.
    if (made != 0)
        return static_cast<int>(made);
    std::vector<ZrQueryResult> rows;
    // The server keeps this id per connection, so inserts made by others meanwhile do not change
    // it.
    if (!Query("select LAST_INSERT_ID() as ID", {}, rows) || rows.empty())
        return -1;
    return std::atoi(rows[0].GetValue("ID").c_str());
}

bool ZrDBTransaction::BatchInsert(const std::string& table, const std::string& columns,
                                  const std::vector<ZrDBParams>& rows)
{
    if (rows.empty())
        return Ok();
    const size_t width = rows.front().size();
    const std::string head = "insert into " + table + "(" + columns + ") values";
    size_t begin = 0;
    while (begin < rows.size()) {
        size_t end = begin;
        size_t bytes = 0;
        ZrDBParams params;
        // The first row of a chunk is taken whatever its size, so the loop moves on even when one
        // row exceeds kMaxBytes. With 7 values a row the marker limit allows 8571 rows (59997
        // markers).
        while (end < rows.size() && (end == begin || ((end - begin + 1) * width <= kMaxMarkers &&
                                                      bytes + Bytes(rows[end]) <= kMaxBytes))) {
            if (rows[end].size() != width) {
                // Fail is not used, since there is no server error to read; m_errno stays 0 and
                // the failure is not Retryable. Chunks already sent go with the rollback.
                m_failed = true;
                ZRLOG(ZrDBTool, kTransactionModule, WARNING)
                    << "批处理插入失败" << head << " (row " << end << " has " << rows[end].size()
                    << " values, not " << width << ")";
                return false;
            }
            bytes += Bytes(rows[end]);
            params.insert(params.end(), rows[end].begin(), rows[end].end());
            ++end;
        }
        if (!Do(head + ZrDBMarkers(end - begin, width), params, "批处理插入成功", "批处理插入失败"))
            return false;
        begin = end;
    }
    return true;
}

bool ZrDBTransaction::Commit()
{
    if (!Ok()) {
        Rollback();
        return false;
    }
    // Set before sending, so the destructor sends no second end whatever the commit answers.
    m_done = true;
    if (!Plain(m_held.Get(), "commit")) {
        // Read before the rollback below, which resets the connection's error.
        m_errno = mysql_errno(&m_held.Get());
        ZRLOG(ZrDBTool, kTransactionModule, WARNING)
            << "事务提交失败 (" << mysql_error(&m_held.Get()) << ")";
        // Sent directly, because Rollback would return at once now that m_done is set.
        Plain(m_held.Get(), "rollback");
        return false;
    }
    return true;
}

bool ZrDBTransaction::Retryable() const
{
    return m_errno == ER_LOCK_DEADLOCK || m_errno == ER_LOCK_WAIT_TIMEOUT;
}

void ZrDBTransaction::Rollback()
{
    if (!m_started || m_done)
        return;
    m_done = true;
    if (!Plain(m_held.Get(), "rollback"))
        ZRLOG(ZrDBTool, kTransactionModule, WARNING) << "事务回滚失败 (" << mysql_error(&m_held.Get()) << ")";
}
