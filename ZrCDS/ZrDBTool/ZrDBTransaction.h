#pragma once
// A run of statements on one held connection of a pool, committed as one:
// a replacement (delete, then insert) leaves either the new rows or the old
// ones, never half of each. Statements go as prepared statements (binary
// values, no retry: a retried statement after a lost connection would run
// outside the transaction). After the first failure no further statement
// runs and Commit answers false; whatever is not committed when the object
// dies is rolled back. Failures are logged in the module log "ZrDBTool".
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrDBTool/db/ZrQueryResult.h"

#include <cstddef>
#include <string>
#include <vector>

class ZrDBPool_MySql;

// The value list of rows of n markers: "(?, ?), (?, ?)".
std::string ZrDBMarkers(size_t rows, size_t n);

class ZrDBTransaction {
public:
    // Takes a connection of the pool and starts the transaction on it; a
    // start that fails opens the connection again and starts once more.
    explicit ZrDBTransaction(ZrDBPool_MySql& pool);
    ~ZrDBTransaction();
    ZrDBTransaction(const ZrDBTransaction&) = delete;
    ZrDBTransaction& operator=(const ZrDBTransaction&) = delete;

    // The transaction runs and no statement of it has failed.
    bool Ok() const { return m_started && !m_failed && !m_done; }

    // One statement; logs okText (INFO) or failedText (WARNING) with it.
    // With pieces, one of its values is sent in pieces (ZrDBPieces).
    bool Do(const std::string& sql, const ZrDBParams& params, const char* okText,
            const char* failedText, const ZrDBPieces* pieces = nullptr);
    bool Query(const std::string& sql, const ZrDBParams& params, std::vector<ZrQueryResult>& rows);
    // The auto-increment id the insert made, -1 on failure.
    int Insert(const std::string& sql, const ZrDBParams& params, const char* okText,
               const char* failedText);
    // "insert into table(columns) values (...), (...)" with every row's
    // values bound; rows are sent in as few statements as the server takes.
    // True at once for no rows.
    bool BatchInsert(const std::string& table, const std::string& columns,
                     const std::vector<ZrDBParams>& rows);

    // Commits; false (rolled back) after a failure or when the commit fails.
    bool Commit();
    // Ends the transaction without its changes.
    void Rollback();
    // The server ended it for a deadlock or a lock wait time-out with
    // another connection: the same steps may run again in a new one.
    bool Retryable() const;

private:
    bool Fail(const std::string& sql, const std::string& error, const char* failedText);
    // Do, with the id the statement made (0 for none) into insertId.
    bool Run(const std::string& sql, const ZrDBParams& params, const char* okText, const char* failedText,
             const ZrDBPieces* pieces, unsigned long long* insertId);

    ZrDBHeldConnect m_held;
    bool m_started = false;
    bool m_failed = false;
    bool m_done = false;
    unsigned m_errno = 0;  // the server's error of the failed statement or commit
};
