#include "ZrDBTool/db/ZrDBStatement.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"

#include <memory>

ZrDBHeldConnect::ZrDBHeldConnect(ZrDBPool_MySql& pool) : m_connect(pool.GetConnect()) {}

ZrDBHeldConnect::~ZrDBHeldConnect()
{
    if (m_connect)
        m_connect->m_busy.store(false);
}

namespace ZrDBStatement {

namespace {

struct StmtCloser {
    void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};

}  // namespace

bool Execute(MYSQL& mysql, const std::string& sql, const ZrDBParams& params, std::string& error)
{
    std::unique_ptr<MYSQL_STMT, StmtCloser> stmt(mysql_stmt_init(&mysql));
    if (!stmt) {
        error = mysql_error(&mysql);
        return false;
    }
    if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) {
        error = mysql_stmt_error(stmt.get());
        return false;
    }
    if (mysql_stmt_param_count(stmt.get()) != params.size()) {
        error = "the statement's markers and the values differ in number";
        return false;
    }
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<unsigned long> lengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const ZrDBParam& p = params[i];
        if (!p.IsValid()) {
            error = "a value is not a finite number";
            return false;
        }
        MYSQL_BIND& b = binds[i];
        lengths[i] = static_cast<unsigned long>(p.GetText().size());
        switch (p.GetKind()) {
        case ZrDBParam::KIND_NULL:
            b.buffer_type = MYSQL_TYPE_NULL;
            continue;
        case ZrDBParam::KIND_BLOB:
            b.buffer_type = MYSQL_TYPE_BLOB;
            break;
        default:
            // Numbers go as their exact text; the server converts them.
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        b.buffer = const_cast<char*>(p.GetText().data());
        b.buffer_length = lengths[i];
        b.length = &lengths[i];
    }
    if ((!binds.empty() && mysql_stmt_bind_param(stmt.get(), binds.data()) != 0)
        || mysql_stmt_execute(stmt.get()) != 0) {
        error = mysql_stmt_error(stmt.get());
        return false;
    }
    return true;
}

bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           std::vector<ZrQueryResult>& rows, std::string& error)
{
    std::string bound;
    if (!ZrDBBindParams(sql, params, mysql, bound, error))
        return false;
    if (mysql_real_query(&mysql, bound.data(), bound.size()) != 0) {
        error = mysql_error(&mysql);
        return false;
    }
    MYSQL_RES* res = mysql_store_result(&mysql);
    if (!res) {
        if (mysql_field_count(&mysql) == 0)
            return true;
        error = mysql_error(&mysql);
        return false;
    }
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        ZrQueryResult r;
        r.names.reserve(n);
        r.values.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            r.names.emplace_back(fields[i].name ? fields[i].name : "");
            r.values.emplace_back(row[i] ? std::string(row[i], len[i]) : std::string());
        }
        rows.push_back(std::move(r));
    }
    mysql_free_result(res);
    return true;
}

}  // namespace ZrDBStatement
