/*
 * Serves SQL statements from a set of MySQL connections that threads share. A public call leases a
 * record through GetConnect, runs its work on that record's handle and gives it back when the
 * Lease ends. Text statements go through Run, then StoreResult where rows are wanted, then
 * EndResults; statements with blob values, and those kept prepared, go through RunBinary instead.
 * The pool lock guards choosing, opening and renewing records, not the statements themselves.
 * InitConnect may be left out, since ChooseConnect opens connections on demand.
 */
#include "ZrDBTool/db/ZrDBPool_MySql.h"

#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrDBTool/db/ZrEvent_DBException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <errmsg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Ceiling for AddConnect only. InitConnect opens m_maxConnectCount records (3 by default) without
// looking at it, and demand can then grow the pool up to 100.
constexpr int kMaxRecords = 100;
// A record idle for longer than this is pinged before it is handed out
// again; one used since is alive, or its next statement finds it lost and
// reconnects before the retry.
constexpr auto kPingAfterIdle = std::chrono::seconds(1);
constexpr char kPoolModule[] = "ZrDBPool_MySql";

// Hands a record back on every path.
class Lease {
public:
    explicit Lease(DBConnect* c) : m_c(c) {}
    ~Lease()
    {
        if (m_c)
            m_c->m_busy.store(false);
    }
    // A copy would clear m_busy a second time, perhaps when another thread already holds the
    // record, and two threads would then share one connection.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

private:
    DBConnect* m_c;
};

std::mutex g_instanceLock;
std::unique_ptr<ZrDBPool_MySql> g_instance;

} // namespace

ZrDBPool_MySql::ZrDBPool_MySql() : m_timeouts(ZrDBClient::ReadTimeouts())
{
    // The client library's global start-up is not thread-safe, so it is done here, before
    // ReConnect makes the first handle.
    ZrDBClient::InitLibrary();
}

ZrDBPool_MySql::~ZrDBPool_MySql() = default;

ZrDBPool_MySql& ZrDBPool_MySql::GetInstance()
{
    // Held while the pool is constructed too, so two first callers cannot make two pools. The
    // returned reference is good only until Release.
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance)
        g_instance = std::make_unique<ZrDBPool_MySql>();
    return *g_instance;
}

void ZrDBPool_MySql::Release()
{
    // Declared outside the locked block so that the old pool is destroyed after g_instanceLock is
    // free. Closing its connections then does not hold up GetInstance.
    std::unique_ptr<ZrDBPool_MySql> old;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        old = std::move(g_instance);
    }
}

// The caller must have closed an earlier connection on this handle: mysql_init overwrites the
// structure, and an open socket in it would leak. The handle keeps its address, so references to a
// record's m_mysql stay valid across a reconnect.
bool ZrDBPool_MySql::ReConnect(MYSQL& mysql, std::string* error)
{
    if (!mysql_init(&mysql)) {
        ZRLOG_NOMODULE(NullType, WARNING) << "数据库连接池初始化失败";
        if (error)
            *error = "mysql_init failed";
        return false;
    }
    // Must come before mysql_real_connect, because the connect time-out has no effect on a
    // connection already made.
    ZrDBClient::SetOptions(mysql, m_timeouts);
    // A failed connect leaves the handle to be closed; keep it initialised.
    auto fail = [&](const char* step) {
        // Copied because the text lives inside the handle, which is wiped below.
        std::string text = mysql_error(&mysql);
        // The server's words for whoever finds its statement unsent.
        ZrDBClient::NoteError(mysql_errno(&mysql), text);
        ZRLOG_NOMODULE(NullType, WARNING) << "数据库连接池连接数据库失败: " << step << text;
        if (error)
            *error = text;
        mysql_close(&mysql);
        mysql_init(&mysql);
        return false;
    };
    // The client library would take an empty host as the local machine, so missing settings must
    // stop here.
    if (m_host.empty()) {
        ZRLOG_NOMODULE(NullType, WARNING) << "数据库连接池连接数据库失败: " << ZrDBClient::kNoServer;
        if (error)
            *error = ZrDBClient::kNoServer;
        return false;
    }
    if (!mysql_real_connect(&mysql, m_host.c_str(), m_name.c_str(), m_pwd.c_str(), m_dbname.c_str(),
                            static_cast<unsigned>(m_port), nullptr, 0))
        return fail("");
    // Escaping in a character set other than the server's is unsafe.
    if (mysql_set_character_set(&mysql, ZrDBClient::kCharset) != 0)
        return fail("character set: ");
    return true;
}

// Each successful record joins the pool at once, so a failure keeps the earlier ones: with a count
// of 3 and the second connect failing, one record stays usable. A second call adds a further set.
bool ZrDBPool_MySql::InitConnect()
{
    ZrCSLock lock(m_cs);
    for (int i = 0; i < m_maxConnectCount; ++i) {
        auto c = std::make_unique<DBConnect>();
        c->m_index = i;
        bool ok = ReConnect(c->m_mysql);
        c->m_open = true;
        if (!ok) {
            // DBConnect has no destructor of its own that closes the handle, so it is closed by
            // hand before the unique_ptr frees the record.
            mysql_close(&c->m_mysql);
            return false;
        }
        c->m_connected = true;
        m_connects.push_back(c.release());
    }
    return true;
}

// Works on a local handle and touches neither the record list nor the pool lock, so it does not
// hold up other users. The close is right after a failure too, since ReConnect leaves the handle
// initialised.
bool ZrDBPool_MySql::Probe(std::string& error)
{
    MYSQL mysql{};
    const bool ok = ReConnect(mysql, &error);
    mysql_close(&mysql);
    return ok;
}

// Runs with the pool lock held by ChooseConnect. The new record is marked busy before it enters
// the list, so the next thread to scan passes it over.
DBConnect* ZrDBPool_MySql::AddConnect(std::string& error)
{
    if (static_cast<int>(m_connects.size()) >= kMaxRecords) {
        error = "all " + std::to_string(kMaxRecords) + " database connections are in use";
        return nullptr;
    }
    auto c = std::make_unique<DBConnect>();
    bool ok = ReConnect(c->m_mysql, &error);
    c->m_open = true;
    if (!ok) {
        mysql_close(&c->m_mysql);
        return nullptr;
    }
    c->m_index = static_cast<int>(m_connects.size()) + 1;
    c->m_connected = true;
    c->m_busy = true;
    c->m_handedOut = std::chrono::steady_clock::now();
    // The unique_ptr lets go only after push_back has succeeded; if the vector cannot grow, the
    // record is still freed.
    m_connects.push_back(c.get());
    return c.release();
}

// Takes the first idle record in list order and opens a new one only when all usable ones are
// busy. The lock is held through the ping or reconnect, so other threads asking for a connection
// wait meanwhile.
DBConnect* ZrDBPool_MySql::ChooseConnect(std::string& error)
{
    ZrCSLock lock(m_cs);
    if (m_connects.empty())
        return AddConnect(error);
    const auto now = std::chrono::steady_clock::now();
    for (DBConnect* c : m_connects) {
        if (c->m_busy.load() || !c->m_open)
            continue;
        // Time counts from the last hand-out, not from the return: a record handed out 0.4 s ago
        // skips the ping, while one held for 5 s and just given back is pinged.
        if (c->m_connected &&
            (now - c->m_handedOut < kPingAfterIdle || mysql_ping(&c->m_mysql) == 0)) {
            c->m_busy = true;
            c->m_handedOut = now;
            return c;
        }
        // Dead, or lost earlier: reconnect in place. A record that cannot
        // be reconnected now is tried again by a later hand-out.
        c->m_connected = false;
        // Statements kept prepared on the old connection are left in m_prepared; its Get notices
        // the new connection and discards them.
        mysql_close(&c->m_mysql);
        if (ReConnect(c->m_mysql, &error)) {
            c->m_connected = true;
            c->m_busy = true;
            c->m_handedOut = now;
            return c;
        }
        // Gives up without trying further records, so an unreachable server costs the caller one
        // connect attempt rather than one for each idle record.
        return nullptr;
    }
    return AddConnect(error);
}

DBConnect* ZrDBPool_MySql::GetConnect()
{
    std::string error;
    DBConnect* c = ChooseConnect(error);
    if (!c) {
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "no database connection to hand out: " << error;
        // ChooseConnect has released the pool lock by now, so event handlers do not run under it.
        Raise(error);
    }
    return c;
}

// The caller's hold on the record keeps other threads off the handle; the lock is taken because
// m_connected changes only under it.
bool ZrDBPool_MySql::Renew(DBConnect& c)
{
    ZrCSLock lock(m_cs);
    if (!c.m_open)
        return false;
    // Cleared first, so that after a failed reconnect the record counts as lost and ChooseConnect
    // reconnects it once it is released.
    c.m_connected = false;
    mysql_close(&c.m_mysql);
    std::string error;
    if (!ReConnect(c.m_mysql, &error)) {
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "cannot open the held connection again: " << error;
        return false;
    }
    c.m_connected = true;
    return true;
}

void ZrDBPool_MySql::Raise(const std::string& error)
{
    // The event lives on this stack frame, so a handler must not keep the pointer after
    // DispatchEvent returns.
    ZrEvent_DBException event(error);
    ZrEventDispatcher::GetInstance().DispatchEvent(&event);
}

// Bad parameters are the caller's mistake and not a database failure: they are logged, but raise
// no event and are not retried.
bool ZrDBPool_MySql::Bind(const std::string& sql, const ZrDBParams& params, MYSQL& mysql,
                          std::string& out)
{
    std::string error;
    if (ZrDBBindParams(sql, params, mysql, out, error))
        return true;
    ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "bad parameters: " << error << "----" << sql;
    return false;
}

// Any error gets one second try, not just a lost connection. The first failure is only logged; the
// event is raised when attempt 1 fails as well.
bool ZrDBPool_MySql::Run(const std::string& sql, const std::string& logText, MYSQL& mysql)
{
    for (int attempt = 0;; ++attempt) {
        // Sent by length, so a zero byte inside the statement does not cut it short.
        if (mysql_real_query(&mysql, sql.data(), sql.size()) == 0)
            return true;
        // Number and text are taken before the reconnect below, which resets the handle that holds
        // them.
        unsigned err = mysql_errno(&mysql);
        std::string text = mysql_error(&mysql);
        ZrDBClient::NoteError(err, text);
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "ErrNo" << err << "-" << text << "----" << logText;
        if (attempt == 0) {
            // Sending again on a lost connection cannot work: reconnect first.
            if (ZrDBClient::IsConnectionLost(err)) {
                mysql_close(&mysql);
                // The result needs no check: after a failed reconnect the handle is initialised
                // but unconnected, so the second send fails and ends the loop with the event.
                ReConnect(mysql);
            }
            continue;
        }
        Raise(text);
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "ErrNo" << err << "-" << text << "重试后仍然失败";
        return false;
    }
}

bool ZrDBPool_MySql::RunBinary(const std::string& sql, const ZrDBParams& params, MYSQL& mysql,
                               const ZrDBRowVisitor* visit, int* id, ZrDBPrepared* kept)
{
    size_t visited = 0;
    // Counts the rows passed on, because a visitor cannot take back what it has seen. It is used
    // only when visit is given, so the dereference never meets null.
    const ZrDBRowVisitor counted = [&](const ZrDBRowView& row) {
        ++visited;
        (*visit)(row);
    };
    for (int attempt = 0;; ++attempt) {
        std::string text;
        unsigned err = 0;
        unsigned long long made = 0;
        if (ZrDBStatement::RunBinary(mysql, sql, params, visit ? &counted : nullptr, text, err, &made,
                                     kept)) {
            // When an id is wanted, made holds it if the statement generated one; otherwise the
            // connection is asked. If that fails with -1, the whole call answers false.
            if (!id)
                return true;
            *id = made != 0 ? static_cast<int>(made) : LastInsertId(mysql);
            return *id >= 0;
        }
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "ErrNo" << err << "-" << text << "----" << sql;
        // A value refused before anything was sent fails as it would again.
        if (err == 0)
            return false;
        // After even one visited row a second run would deliver rows twice, so the failure is
        // final then. Example: a break after row 3 raises the event at once, a break before row 1
        // sends again.
        if (attempt == 0 && visited == 0) {
            if (ZrDBClient::IsConnectionLost(err)) {
                mysql_close(&mysql);
                ReConnect(mysql);
            }
            continue;
        }
        Raise(text);
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "ErrNo" << err << "-" << text << "重试后仍然失败";
        return false;
    }
}

bool ZrDBPool_MySql::StoreResult(const std::string& logText, MYSQL& mysql, MYSQL_RES*& res)
{
    res = mysql_store_result(&mysql);
    // A null result has two meanings: with a field count of 0 the statement returns no rows, as an
    // update does; with more, rows were due and reading them failed.
    if (res || mysql_field_count(&mysql) == 0)
        return true;
    // The statement ran but its rows could not be read (the server failed
    // part way, or the connection broke).
    return ResultFailed(logText, mysql);
}

// Must follow each text statement that ran, since the client library refuses a new statement while
// results are still pending on the connection.
bool ZrDBPool_MySql::EndResults(const std::string& logText, MYSQL& mysql)
{
    return ZrDBClient::DiscardResults(mysql) || ResultFailed(logText, mysql);
}

bool ZrDBPool_MySql::ResultFailed(const std::string& logText, MYSQL& mysql)
{
    // Copied before DiscardResults, whose own calls on the handle may replace the error.
    std::string text = mysql_error(&mysql);
    Raise(text);
    ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << text << "----" << logText;
    // Empties the connection so that its next user can send on it.
    ZrDBClient::DiscardResults(mysql);
    return false;
}

// Rows of the first result set are appended and later sets are only drained. When one of those
// fails the answer is false, though rows already holds the first set.
bool ZrDBPool_MySql::RunQuery(const std::string& sql, const std::string& logText,
                              std::vector<ZrQueryResult>& rows, MYSQL& mysql)
{
    if (!Run(sql, logText, mysql))
        return false;
    MYSQL_RES* res = nullptr;
    if (!StoreResult(logText, mysql, res))
        return false;
    if (!res) // no result set (an update): nothing failed
        return EndResults(logText, mysql);
    ZrDBClient::AppendRows(res, rows);
    mysql_free_result(res);
    return EndResults(logText, mysql);
}

// Pending results are drained first because LastInsertId sends a query of its own on the same
// connection.
int ZrDBPool_MySql::RunInsert(const std::string& sql, const std::string& logText, MYSQL& mysql)
{
    if (!Run(sql, logText, mysql) || !EndResults(logText, mysql))
        return -1;
    // The id the statement made (or set with LAST_INSERT_ID(expr)) came with
    // its answer; only a statement that made none needs the connection's
    // last one asked for.
    if (const my_ulonglong id = mysql_insert_id(&mysql); id != 0)
        return static_cast<int>(id);
    return LastInsertId(mysql);
}

int ZrDBPool_MySql::LastInsertId(MYSQL& mysql)
{
    std::vector<ZrQueryResult> rows;
    const std::string idQuery = "select LAST_INSERT_ID()";
    // The id is per connection, so this must run on the handle that did the insert. An empty
    // answer counts as failure.
    if (!RunQuery(idQuery, idQuery, rows, mysql) || rows.empty() || rows[0].values.empty())
        return -1;
    return std::atoi(rows[0].values[0].c_str());
}

bool ZrDBPool_MySql::RunExist(const std::string& sql, const std::string& logText, bool& exist,
                              MYSQL& mysql)
{
    if (!Run(sql, logText, mysql))
        return false;
    MYSQL_RES* res = nullptr;
    if (!StoreResult(logText, mysql, res))
        return false;
    // One fetched row settles it. The stored result is already wholly in client memory, so nothing
    // is left on the wire for this set. Without a result set exist becomes false.
    exist = res && mysql_fetch_row(res) != nullptr;
    if (res)
        mysql_free_result(res);
    return EndResults(logText, mysql);
}

bool ZrDBPool_MySql::RunBlob(const std::string& sql, const std::string& logText, int count,
                             char** data, std::vector<unsigned long>* lengths, MYSQL& mysql)
{
    if (!Run(sql, logText, mysql))
        return false;
    MYSQL_RES* res = nullptr;
    if (!StoreResult(logText, mysql, res))
        return false;
    if (res) {
        // A null data array turns the count into 0, so no buffer is written through it.
        ZrDBClient::CopyBlobs(res, data ? count : 0, data, lengths);
        mysql_free_result(res);
    }
    return EndResults(logText, mysql);
}

// Base of the pooled calls: the Lease is destroyed after run has produced its value, so the record
// stays busy for the whole of run, even if it throws. On a null record GetConnect has already
// logged and raised.
template <class R, class F>
R ZrDBPool_MySql::OnLeased(R failed, F run)
{
    DBConnect* c = GetConnect();
    if (!c)
        return failed;
    Lease lease(c);
    return run(*c);
}

template <class R, class F>
R ZrDBPool_MySql::OnConnect(R failed, F run)
{
    return OnLeased(failed, [&run](DBConnect& c) { return run(c.m_mysql); });
}

template <class R, class F>
R ZrDBPool_MySql::OnBound(const std::string& sql, const ZrDBParams& params, R failed, F run)
{
    // Binding needs a connection as well, so it happens inside the lease, on the handle that then
    // runs the statement.
    return OnConnect(failed, [&](MYSQL& mysql) {
        std::string bound;
        if (!Bind(sql, params, mysql, bound))
            return failed;
        // The cast gives both returns of the lambda the type R, which its deduced return type
        // requires.
        return static_cast<R>(run(bound, mysql));
    });
}

bool ZrDBPool_MySql::Do(std::string sql, MYSQL& mysql)
{
    return Run(sql, sql, mysql) && EndResults(sql, mysql);
}

bool ZrDBPool_MySql::Do(std::string sql)
{
    // Moving sql is fine because OnConnect calls the lambda at most once.
    return OnConnect(false, [&](MYSQL& mysql) { return Do(std::move(sql), mysql); });
}

bool ZrDBPool_MySql::Query(std::string sql, std::vector<ZrQueryResult>& rows, MYSQL& mysql)
{
    return RunQuery(sql, sql, rows, mysql);
}

bool ZrDBPool_MySql::Query(std::string sql, std::vector<ZrQueryResult>& rows)
{
    return OnConnect(false, [&](MYSQL& mysql) { return RunQuery(sql, sql, rows, mysql); });
}

int ZrDBPool_MySql::Insert(std::string sql)
{
    return OnConnect(-1, [&](MYSQL& mysql) { return RunInsert(sql, sql, mysql); });
}

bool ZrDBPool_MySql::IsExist(std::string sql, bool& exist)
{
    return OnConnect(false, [&](MYSQL& mysql) { return RunExist(sql, sql, exist, mysql); });
}

bool ZrDBPool_MySql::MallocBlob(int count, char**& data)
{
    data = nullptr;
    // A negative count cast to size_t would ask for an enormous block, and 0 would give an array
    // without entries.
    if (count < 1) {
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "MallocBlob: bad count " << count;
        return false;
    }
    // Zeroed, so FreeBlob can run over entries that no row filled. It comes from calloc because
    // FreeBlob releases it with free.
    data = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
    if (!data) {
        ZRLOG(ZrDBPool_MySql, kPoolModule, ERROR) << "MallocBlob: out of memory for " << count;
        return false;
    }
    return true;
}

bool ZrDBPool_MySql::QueryBlob(std::string sql, int count, char** data)
{
    return OnConnect(false, [&](MYSQL& mysql) { return RunBlob(sql, sql, count, data, nullptr, mysql); });
}

// count must not exceed the one given to MallocBlob. The array pointer is passed by value, so the
// caller's copy dangles afterwards.
bool ZrDBPool_MySql::FreeBlob(int count, char** data)
{
    if (!data)
        return true;
    for (int i = 0; i < count; ++i) {
        std::free(data[i]);
        data[i] = nullptr;
    }
    std::free(data);
    return true;
}

bool ZrDBPool_MySql::Do(const std::string& sql, const ZrDBParams& params, MYSQL& mysql)
{
    // The caller's own connection brings no kept statements, so the statement is prepared for this
    // call only.
    if (ZrDBStatement::HasBlob(params))
        return RunBinary(sql, params, mysql, nullptr);
    std::string bound;
    if (!Bind(sql, params, mysql, bound))
        return false;
    // The bound text is sent, while sql with its placeholders goes to the log, which keeps the
    // values out of it.
    return Run(bound, sql, mysql) && EndResults(sql, mysql);
}

bool ZrDBPool_MySql::Do(const std::string& sql, const ZrDBParams& params)
{
    // A blob's statement is kept prepared on the connection.
    if (ZrDBStatement::HasBlob(params))
        return OnLeased(false, [&](DBConnect& c) {
            return RunBinary(sql, params, c.m_mysql, nullptr, nullptr, &c.m_prepared);
        });
    return OnConnect(false, [&](MYSQL& mysql) { return Do(sql, params, mysql); });
}

bool ZrDBPool_MySql::Query(const std::string& sql, const ZrDBParams& params,
                           std::vector<ZrQueryResult>& rows, MYSQL& mysql)
{
    if (ZrDBStatement::HasBlob(params)) {
        // Rows that broke off part way are not handed out.
        std::vector<ZrQueryResult> read;
        const ZrDBRowVisitor visit = [&read](const ZrDBRowView& row) { read.push_back(ZrDBStatement::RowOf(row)); };
        if (!RunBinary(sql, params, mysql, &visit))
            return false;
        // Appended only after full success, so a failure leaves rows as the caller passed it.
        rows.insert(rows.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        return true;
    }
    std::string bound;
    if (!Bind(sql, params, mysql, bound))
        return false;
    return RunQuery(bound, sql, rows, mysql);
}

bool ZrDBPool_MySql::Query(const std::string& sql, const ZrDBParams& params,
                           std::vector<ZrQueryResult>& rows)
{
    return OnConnect(false, [&](MYSQL& mysql) { return Query(sql, params, rows, mysql); });
}

int ZrDBPool_MySql::Insert(const std::string& sql, const ZrDBParams& params)
{
    if (ZrDBStatement::HasBlob(params))
        return OnLeased(-1, [&](DBConnect& c) {
            // Stays -1 unless RunBinary sets it, and a false answer gives -1 whatever was stored.
            int id = -1;
            return RunBinary(sql, params, c.m_mysql, nullptr, &id, &c.m_prepared) ? id : -1;
        });
    return OnBound(sql, params, -1,
                   [&](const std::string& bound, MYSQL& mysql) { return RunInsert(bound, sql, mysql); });
}

bool ZrDBPool_MySql::IsExist(const std::string& sql, const ZrDBParams& params, bool& exist)
{
    if (ZrDBStatement::HasBlob(params))
        return OnConnect(false, [&](MYSQL& mysql) {
            bool found = false;
            const ZrDBRowVisitor visit = [&found](const ZrDBRowView&) { found = true; };
            const bool ok = RunBinary(sql, params, mysql, &visit);
            // On failure exist keeps the caller's value, so false from here never reads as "no
            // such row".
            if (ok)
                exist = found;
            return ok;
        });
    return OnBound(sql, params, false,
                   [&](const std::string& bound, MYSQL& mysql) { return RunExist(bound, sql, exist, mysql); });
}

// The connection stays leased while visit runs. A visitor that calls the pool again therefore gets
// a second connection, which counts towards the limit.
bool ZrDBPool_MySql::Visit(const std::string& sql, const ZrDBParams& params, const ZrDBRowVisitor& visit)
{
    return OnLeased(false, [&](DBConnect& c) {
        return RunBinary(sql, params, c.m_mysql, &visit, nullptr, &c.m_prepared);
    });
}

int ZrDBPool_MySql::InsertKept(const std::string& sql, const ZrDBParams& params)
{
    return OnLeased(-1, [&](DBConnect& c) {
        int id = -1;
        return RunBinary(sql, params, c.m_mysql, nullptr, &id, &c.m_prepared) ? id : -1;
    });
}

bool ZrDBPool_MySql::QueryBlob(const std::string& sql, const ZrDBParams& params, int count,
                               char** data, std::vector<unsigned long>* lengths)
{
    if (ZrDBStatement::HasBlob(params))
        return OnConnect(false, [&](MYSQL& mysql) {
            // Rows beyond count are read and dropped.
            int next = 0;
            // Each row fills the next entry, so data must have room for count pointers. Buffers
            // filled before a failure stay in data for the caller to free with FreeBlob.
            const ZrDBRowVisitor visit = [&](const ZrDBRowView& row) {
                if (!data || next >= count || row.Count() == 0)
                    return;
                char*& to = data[next++];
                to = nullptr;
                if (!row.IsNull(0)) {
                    const std::string_view v = row.Value(0);
                    // An empty value still gets a one-byte buffer, so it differs from NULL: both
                    // report length 0, but only NULL leaves a null entry. A 5-byte value gets 5
                    // bytes and no terminator.
                    to = static_cast<char*>(std::malloc(v.empty() ? 1 : v.size()));
                    if (to && !v.empty())
                        std::memcpy(to, v.data(), v.size());
                }
                // Appended without clearing, so the caller passes an empty vector to have
                // lengths[i] match data[i]. A failed allocation reports 0.
                if (lengths)
                    lengths->push_back(to ? static_cast<unsigned long>(row.Value(0).size()) : 0);
            };
            return RunBinary(sql, params, mysql, &visit);
        });
    return OnBound(sql, params, false, [&](const std::string& bound, MYSQL& mysql) {
        return RunBlob(bound, sql, count, data, lengths, mysql);
    });
}

// Escaping follows the character set of this connection, so the result belongs in a statement sent
// on the same one.
int ZrDBPool_MySql::GetBitString(char* to, const char* from, unsigned long length, MYSQL& mysql)
{
    return static_cast<int>(mysql_real_escape_string(&mysql, to, from, length));
}

std::string ZrDBPool_MySql::GetErr(MYSQL& mysql)
{
    const char* e = mysql_error(&mysql);
    return e ? e : "";
}
