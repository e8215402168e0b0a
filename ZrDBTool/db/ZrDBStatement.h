#pragma once
// Statements that carry binary values both ways, on a connection held for
// the whole sequence (ZrDBHeldConnect):
//  - Execute sends a prepared statement with its parameters bound in the
//    binary protocol, so a blob travels as its bytes, never as escaped text;
//  - Query reads a result set byte for byte (blob columns keep embedded
//    zero bytes), each value with its true length, either into rows or
//    handed row by row to a visitor that reads the values where the client
//    library received them (a series is decoded without being copied).
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrDBPool.h"
#include "ZrDBTool/db/ZrQueryResult.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ZrDBPool_MySql;

// A pooled connection held until destruction; Ok() is false when none was
// free (the pool has logged it).
class ZrDBHeldConnect {
public:
    explicit ZrDBHeldConnect(ZrDBPool_MySql& pool);
    ~ZrDBHeldConnect();
    ZrDBHeldConnect(const ZrDBHeldConnect&) = delete;
    ZrDBHeldConnect& operator=(const ZrDBHeldConnect&) = delete;
    bool Ok() const { return m_connect != nullptr; }
    MYSQL& Get() { return m_connect->m_mysql; }
    ZrDBPrepared& Prepared() { return m_connect->m_prepared; }
    // Opens the held connection anew (it may have been handed out unpinged
    // and found lost); false when the server cannot be reached.
    bool Reconnect();

private:
    ZrDBPool_MySql& m_pool;
    DBConnect* m_connect = nullptr;
};

// One row of a result as the client library holds it; valid only while it
// is visited.
class ZrDBRowView {
public:
    ZrDBRowView(unsigned count, const MYSQL_FIELD* fields, MYSQL_ROW values,
                const unsigned long* lengths)
        : m_count(count), m_fields(fields), m_values(values), m_lengths(lengths)
    {
    }
    unsigned Count() const { return m_count; }
    const char* Name(unsigned i) const { return m_fields[i].name ? m_fields[i].name : ""; }
    bool IsNull(unsigned i) const { return m_values[i] == nullptr; }
    // The value's bytes; empty for SQL NULL.
    std::string_view Value(unsigned i) const
    {
        return m_values[i] ? std::string_view(m_values[i], m_lengths[i]) : std::string_view();
    }

private:
    unsigned m_count;
    const MYSQL_FIELD* m_fields;
    MYSQL_ROW m_values;
    const unsigned long* m_lengths;
};

using ZrDBRowVisitor = std::function<void(const ZrDBRowView&)>;

// A blob value sent in pieces before its statement runs, so a large one
// needs no buffer of its whole size: next puts the next bytes in piece and
// answers false after the last. The statement's value at index is bound as
// an empty blob, which stands when next gives no bytes.
struct ZrDBPieces {
    unsigned index = 0;
    std::function<bool(std::string_view& piece)> next;
};

namespace ZrDBStatement {

// Binds and runs one statement, kept prepared on the held connection so
// that a statement run again is only executed; with pieces, one value is
// sent in pieces. False with the client's reason in error (the statement's
// values never appear there).
// insertId (when given) receives the id the statement made (0 for none).
bool Execute(ZrDBHeldConnect& held, const std::string& sql, const ZrDBParams& params,
             std::string& error, const ZrDBPieces* pieces = nullptr,
             unsigned long long* insertId = nullptr);

// The row's names and values, each value with its every byte.
ZrQueryResult RowOf(const ZrDBRowView& row);

// True when a value is a blob: such a statement goes by RunBinary.
bool HasBlob(const ZrDBParams& params);

// Runs one statement with its values bound in the binary protocol, so a
// blob travels as its bytes: kept prepared in kept (the connection's), or
// without kept prepared for this run and closed after. Each row of its
// result, when it has one, goes to visit (may be null). False with the
// client's reason in error and its error number in code; insertId receives
// the id the statement made (0 for none).
bool RunBinary(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
               const ZrDBRowVisitor* visit, std::string& error, unsigned& code,
               unsigned long long* insertId = nullptr, ZrDBPrepared* kept = nullptr);

// Runs a query and appends its rows with every value read by its length.
// Values are bound as by ZrDBBindParams; a blob goes by RunBinary.
bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           std::vector<ZrQueryResult>& rows, std::string& error);

// As above, each row handed to visit as it arrives, nothing kept. The rows
// are read from the server while they are visited: visit must not run
// statements on this connection. False also when the rows broke off part
// way (visit may have seen some of them).
bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           const ZrDBRowVisitor& visit, std::string& error);

}  // namespace ZrDBStatement
