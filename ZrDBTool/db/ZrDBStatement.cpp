/*
 * Runs statements with bound values on a MySQL connection and gives their rows out byte for byte.
 * Execute and RunBinary share Run, which binds the values and executes a prepared statement;
 * RunBinary then has VisitRows fetch the rows, if there are any. The visiting Query chooses a path
 * by the values: with a blob among them it uses RunBinary, otherwise ZrDBBindParams writes them
 * into the text and the rows are streamed. The collecting Query is built on the visiting one.
 * Result rows must be read or freed before the connection can take its next statement.
 */
#include "ZrDBTool/db/ZrDBStatement.h"

#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

#include <errmsg.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>

// The pool gives null when no connection is free, so callers check Ok() before Get() or
// Prepared(), which dereference the pointer unchecked.
ZrDBHeldConnect::ZrDBHeldConnect(ZrDBPool_MySql& pool) : m_pool(pool), m_connect(pool.GetConnect()) {}

bool ZrDBHeldConnect::Reconnect()
{
    return m_connect != nullptr && m_pool.Renew(*m_connect);
}

ZrDBHeldConnect::~ZrDBHeldConnect()
{
    // Clearing the flag hands the connection back without closing it, so its prepared statements
    // stay for the next holder. References from Get() or Prepared() must not be used after this.
    if (m_connect)
        m_connect->m_busy.store(false);
}

namespace ZrDBStatement {

namespace {

// Freeing an unbuffered result also reads and drops the rows not visited.
struct ResultFreer {
    void operator()(MYSQL_RES* res) const { mysql_free_result(res); }
};

// Binds the values and runs the statement; the parameter at pieces.index,
// when given, is sent in pieces before it runs.
bool Run(MYSQL_STMT* stmt, const ZrDBParams& params, std::string& error, const ZrDBPieces* pieces)
{
    // The client library reads one bind per marker, so a shorter array would be read past its end:
    // two markers with one value stop here.
    if (mysql_stmt_param_count(stmt) != params.size()) {
        error = "the statement's markers and the values differ in number";
        return false;
    }
    // The binds point into lengths and into the texts of params, so neither vector may be resized
    // and params must stay unchanged until the statement has run.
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
        // The type alone says NULL; buffer and length stay unset.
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
        // The cast is needed because MYSQL_BIND serves both directions; for parameters the library
        // only reads the buffer.
        b.buffer = const_cast<char*>(p.GetText().data());
        b.buffer_length = lengths[i];
        b.length = &lengths[i];
    }
    // Without parameters there is nothing to bind, and data() of an empty vector may be null.
    if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) {
        error = mysql_stmt_error(stmt);
        return false;
    }
    if (pieces) {
        // The index counts from 0, so with one value only index 0 passes.
        if (pieces->index >= params.size()) {
            error = "no value for the pieces";
            return false;
        }
        std::string_view piece;
        // Pieces go after the bind, which would discard data sent earlier, and before the execute,
        // which uses them. An empty piece is skipped but does not end the loop; only a false from
        // next does.
        while (pieces->next(piece))
            if (!piece.empty()
                && mysql_stmt_send_long_data(stmt, pieces->index, piece.data(), piece.size()) != 0) {
                error = mysql_stmt_error(stmt);
                return false;
            }
    }
    if (mysql_stmt_execute(stmt) != 0) {
        error = mysql_stmt_error(stmt);
        return false;
    }
    return true;
}

struct StatementCloser {
    void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};

// Frees the column descriptions only; the rows belong to the statement and are freed through it.
struct MetaFreer {
    void operator()(MYSQL_RES* res) const { mysql_free_result(res); }
};

// Texts and bytes come as they are; any other value (a number, a time) the
// client library turns into text only as far as its buffer has room.
bool SentAsText(enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    // Decimals are numbers, yet the binary protocol carries them as text, so their length is known
    // and they need no fixed buffer.
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        return true;
    default:
        return false;
    }
}

// Room for any number or time as text.
constexpr unsigned long kConvertedRoom = 64;

// Whole numbers are fetched as such and written as text here, which the
// client library does more slowly.
bool IsWhole(enum_field_types type)
{
    // Types listed here must stay out of SentAsText: VisitRows gives a text buffer in advance only
    // to converted columns, and whole numbers are written into it.
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

// Hands each row of an executed statement to visit, every value fetched by
// its length into a buffer of its own (a converted value straight into its
// fixed one).
bool VisitRows(MYSQL_STMT* stmt, MYSQL_RES* meta, const ZrDBRowVisitor* visit, std::string& error)
{
    const unsigned n = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // The binds keep pointers into lengths, nulls, wholes and the converted buffers, so these must
    // not move while rows are fetched.
    std::vector<MYSQL_BIND> binds(n);
    std::vector<unsigned long> lengths(n);
    std::vector<my_bool> nulls(n);
    std::vector<std::string> buffers(n);
    std::vector<bool> converted(n);
    std::vector<long long> wholes(n);
    for (unsigned k = 0; k < n; ++k) {
        // A text column is bound without a buffer: the fetch then reports only its length, and the
        // bytes are fetched below once there is room for them.
        binds[k].buffer_type = MYSQL_TYPE_STRING;
        binds[k].length = &lengths[k];
        binds[k].is_null = &nulls[k];
        converted[k] = !SentAsText(fields[k].type);
        if (converted[k])
            buffers[k].resize(kConvertedRoom);
        if (IsWhole(fields[k].type)) {
            binds[k].buffer_type = MYSQL_TYPE_LONGLONG;
            binds[k].buffer = &wholes[k];
            // Without the flag an unsigned 18446744073709551615 would be written as -1.
            binds[k].is_unsigned = (fields[k].flags & UNSIGNED_FLAG) != 0;
        } else if (converted[k]) {
            binds[k].buffer = buffers[k].data();
            binds[k].buffer_length = kConvertedRoom;
        }
    }
    if (mysql_stmt_bind_result(stmt, binds.data()) != 0) {
        error = mysql_stmt_error(stmt);
        return false;
    }
    std::vector<char*> values(n);
    // Gives an empty value a non-null pointer, since ZrDBRowView takes a null pointer for SQL
    // NULL.
    static char empty[] = "";
    int rc = 0;
    // Truncation is expected here, because text columns have no buffer at this point.
    while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
        for (unsigned k = 0; k < n; ++k) {
            values[k] = nulls[k] ? nullptr : empty;
            if (!nulls[k] && IsWhole(fields[k].type)) {
                char* text = buffers[k].data();
                // to_chars writes no terminating zero, so the length comes from the end pointer:
                // -7 gives 2.
                const auto end = binds[k].is_unsigned
                    ? std::to_chars(text, text + kConvertedRoom, static_cast<unsigned long long>(wholes[k])).ptr
                    : std::to_chars(text, text + kConvertedRoom, wholes[k]).ptr;
                values[k] = text;
                lengths[k] = static_cast<unsigned long>(end - text);
                continue;
            }
            if (nulls[k] || lengths[k] == 0)
                continue;
            if (converted[k]) {
                values[k] = buffers[k].data();
                // The reported length can exceed what fitted, so it is cut to the buffer's size.
                lengths[k] = std::min(lengths[k], kConvertedRoom);
                continue;
            }
            // The buffer is reused from row to row, and its address is taken only after the
            // resize, which may move it. A value of 5 bytes gets 5 bytes here and is then fetched
            // whole from offset 0.
            buffers[k].resize(lengths[k]);
            MYSQL_BIND b{};
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffers[k].data();
            b.buffer_length = lengths[k];
            if (mysql_stmt_fetch_column(stmt, &b, k, 0) != 0) {
                error = mysql_stmt_error(stmt);
                return false;
            }
            values[k] = buffers[k].data();
        }
        // Without a visitor the rows are still fetched to the end, which leaves none pending on
        // the connection.
        if (visit)
            (*visit)(ZrDBRowView(n, fields, values.data(), lengths.data()));
    }
    // Only MYSQL_NO_DATA means that all rows came; any other code ended the loop early.
    if (rc != MYSQL_NO_DATA) {
        error = mysql_stmt_error(stmt);
        return false;
    }
    return true;
}

}  // namespace

// Copies names and bytes, so the result outlives the visit; NULL becomes an empty string and can
// no longer be told apart from one.
ZrQueryResult RowOf(const ZrDBRowView& row)
{
    ZrQueryResult r;
    r.names.reserve(row.Count());
    r.values.reserve(row.Count());
    for (unsigned i = 0; i < row.Count(); ++i) {
        r.names.emplace_back(row.Name(i));
        r.values.emplace_back(row.Value(i));
    }
    return r;
}

bool HasBlob(const ZrDBParams& params)
{
    for (const ZrDBParam& p : params)
        if (p.GetKind() == ZrDBParam::KIND_BLOB)
            return true;
    return false;
}

bool RunBinary(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
               const ZrDBRowVisitor* visit, std::string& error, unsigned& code,
               unsigned long long* insertId, ZrDBPrepared* kept)
{
    code = 0;
    // Closes the statement on every return when it was prepared for this run; it stays empty for a
    // kept one, which ZrDBPrepared owns.
    std::unique_ptr<MYSQL_STMT, StatementCloser> own;
    MYSQL_STMT* stmt = nullptr;
    if (kept) {
        stmt = kept->Get(mysql, sql, error, &code);
        if (!stmt) {
            // Callers read 0 as no error, so a failure without a number gets a general one.
            if (code == 0)
                code = CR_UNKNOWN_ERROR;
            return false;
        }
    } else {
        own.reset(mysql_stmt_init(&mysql));
        // Without a statement handle the reason can only be read from the connection.
        if (!own) {
            error = mysql_error(&mysql);
            code = mysql_errno(&mysql);
            return false;
        }
        if (mysql_stmt_prepare(own.get(), sql.data(), sql.size()) != 0) {
            error = mysql_stmt_error(own.get());
            code = mysql_stmt_errno(own.get());
            return false;
        }
        stmt = own.get();
    }
    // A kept statement that failed is not trusted again.
    auto failed = [&] {
        // The number is read first because Drop closes the statement it comes from.
        code = mysql_stmt_errno(stmt);
        ZrDBClient::NoteError(code, error);
        if (kept)
            kept->Drop(stmt);
        return false;
    };
    if (!Run(stmt, params, error, nullptr))
        return failed();
    if (insertId)
        *insertId = mysql_stmt_insert_id(stmt);
    // No metadata means that the statement returns no columns, as with an insert, so there is
    // nothing to visit.
    std::unique_ptr<MYSQL_RES, MetaFreer> meta(mysql_stmt_result_metadata(stmt));
    if (!meta)
        return true;
    const bool ok = VisitRows(stmt, meta.get(), visit, error);
    mysql_stmt_free_result(stmt);
    return ok || failed();
}

// Fetches no rows, so statements that return some belong to Query.
bool Execute(ZrDBHeldConnect& held, const std::string& sql, const ZrDBParams& params,
             std::string& error, const ZrDBPieces* pieces, unsigned long long* insertId)
{
    ZrDBPrepared& prepared = held.Prepared();
    MYSQL_STMT* stmt = prepared.Get(held.Get(), sql, error);
    if (!stmt)
        return false;
    if (Run(stmt, params, error, pieces)) {
        if (insertId)
            *insertId = mysql_stmt_insert_id(stmt);
        return true;
    }
    ZrDBClient::NoteError(mysql_stmt_errno(stmt), error);
    // A statement that failed is not trusted again.
    prepared.Drop(stmt);
    return false;
}

bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           std::vector<ZrQueryResult>& rows, std::string& error)
{
    // Rows that broke off part way are not handed out.
    std::vector<ZrQueryResult> read;
    // Collects into a local list first, so rows is unchanged when the query fails.
    const bool ok = Query(
        mysql, sql, params,
        [&read](const ZrDBRowView& row) { read.push_back(RowOf(row)); },
        error);
    if (!ok)
        return false;
    // Earlier contents of rows stay in front: 2 rows there and 3 read make 5.
    rows.insert(rows.end(), std::make_move_iterator(read.begin()),
                std::make_move_iterator(read.end()));
    return true;
}

bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           const ZrDBRowVisitor& visit, std::string& error)
{
    if (HasBlob(params)) {
        unsigned code = 0;
        return RunBinary(mysql, sql, params, &visit, error, code);
    }
    std::string bound;
    if (!ZrDBBindParams(sql, params, mysql, bound, error))
        return false;
    // The length is passed along, so the text is not cut at a zero byte.
    if (mysql_real_query(&mysql, bound.data(), bound.size()) != 0) {
        error = mysql_error(&mysql);
        return false;
    }
    // Unbuffered: each row is read into the connection's buffer and visited
    // there, never copied into a result of its own.
    std::unique_ptr<MYSQL_RES, ResultFreer> res(mysql_use_result(&mysql));
    // Null means either a statement without a result or a failure; a field count of 0 tells the
    // first from the second.
    if (!res) {
        if (mysql_field_count(&mysql) == 0)
            return true;
        error = mysql_error(&mysql);
        return false;
    }
    const unsigned n = mysql_num_fields(res.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
    // The lengths belong to the row just fetched, so they are asked for again with each row.
    while (MYSQL_ROW row = mysql_fetch_row(res.get()))
        visit(ZrDBRowView(n, fields, row, mysql_fetch_lengths(res.get())));
    // The end of the rows and a connection lost among them look alike.
    if (mysql_errno(&mysql) != 0) {
        error = mysql_error(&mysql);
        return false;
    }
    return true;
}

}  // namespace ZrDBStatement
