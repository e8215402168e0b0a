/*
 * Keeps prepared statements for one connection and reuses them by their SQL text. The list m_used
 * runs from the latest used to the oldest, m_bySql finds entries in it, and m_text totals their
 * SQL bytes; Get and Forget keep the three in step.
 */
#include "ZrDBTool/db/ZrDBPrepared.h"

#include <errmsg.h>

#include <iterator>

ZrDBPrepared::~ZrDBPrepared()
{
    Clear();
}

void ZrDBPrepared::Forget(Used::iterator it)
{
    // Uses the entry's sql, so it must come before the entry is erased.
    m_bySql.erase(it->sql);
    m_text -= it->sql.size();
    // A statement of a closed connection is only freed here.
    mysql_stmt_close(it->stmt);
    m_used.erase(it);
}

void ZrDBPrepared::Clear()
{
    while (!m_used.empty())
        Forget(m_used.begin());
}

void ZrDBPrepared::Drop(MYSQL_STMT* stmt)
{
    for (auto it = m_used.begin(); it != m_used.end(); ++it)
        if (it->stmt == stmt) {
            Forget(it);
            return;
        }
}

MYSQL_STMT* ZrDBPrepared::Get(MYSQL& mysql, const std::string& sql, std::string& error, unsigned* code)
{
    // Another connection on the same handle: the kept statements are gone.
    if (mysql_thread_id(&mysql) != m_threadId) {
        Clear();
        m_threadId = mysql_thread_id(&mysql);
    }
    if (auto found = m_bySql.find(sql); found != m_bySql.end()) {
        const Used::iterator it = found->second;
        // A new connection can carry the old thread id, as after a server restart; the library's
        // mark on statements of a closed connection catches that.
        if (mysql_stmt_errno(it->stmt) != CR_STMT_CLOSED) {
            m_used.splice(m_used.begin(), m_used, it);
            return it->stmt;
        }
        Forget(it);
    }
    MYSQL_STMT* stmt = mysql_stmt_init(&mysql);
    if (!stmt) {
        error = mysql_error(&mysql);
        if (code)
            *code = mysql_errno(&mysql);
        return nullptr;
    }
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) {
        // The number goes with the statement: a lost connection must still
        // read as lost.
        error = mysql_stmt_error(stmt);
        if (code)
            *code = mysql_stmt_errno(stmt);
        mysql_stmt_close(stmt);
        return nullptr;
    }
    m_used.push_front({sql, stmt});
    m_bySql.emplace(m_used.front().sql, m_used.begin());
    m_text += sql.size();
    // The newest entry always stays, even if its text alone exceeds kMaxText, because it is
    // returned below.
    while (m_used.size() > 1 && (m_used.size() > kMaxKept || m_text > kMaxText))
        Forget(std::prev(m_used.end()));
    return stmt;
}
