#pragma once
// Statements that carry binary values both ways, on a connection held for
// the whole sequence (ZrDBHeldConnect):
//  - Execute sends a prepared statement with its parameters bound in the
//    binary protocol, so a blob travels as its bytes, never as escaped text;
//  - Query reads a result set byte for byte (blob columns keep embedded
//    zero bytes), each value with its true length.
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrDBPool.h"
#include "ZrDBTool/db/ZrQueryResult.h"

#include <string>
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

private:
    DBConnect* m_connect = nullptr;
};

namespace ZrDBStatement {

// Prepares, binds and runs one statement; false with the client's reason
// in error (the statement's values never appear there).
bool Execute(MYSQL& mysql, const std::string& sql, const ZrDBParams& params, std::string& error);

// Runs a query (parameters bound as by ZrDBBindParams) and appends its rows
// with every value read by its length.
bool Query(MYSQL& mysql, const std::string& sql, const ZrDBParams& params,
           std::vector<ZrQueryResult>& rows, std::string& error);

}  // namespace ZrDBStatement
