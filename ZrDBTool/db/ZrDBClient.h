#pragma once
// Client-library steps shared by the pool and the single connection.
#include "ZrDBTool/db/ZrQueryResult.h"

#include <mysql.h>

#include <string>
#include <vector>

namespace ZrDBClient {

// Seconds a connect, a read or a write of one connection may take, so a
// server that accepts but never answers (or is frozen) fails a statement
// instead of holding it. Keys "connectTimeout", "readTimeout" and
// "writeTimeout" of section "db" of "db.ini"; missing or not positive
// gives the default.
struct Timeouts {
    unsigned connect = 10;
    unsigned read = 30;
    unsigned write = 30;
};
Timeouts ReadTimeouts();

// The connection's character set (the system's narrow texts are UTF-8).
inline constexpr const char* kCharset = "utf8mb4";

// Initialises the client library once per process (not thread-safe in
// the library itself).
void InitLibrary();
// The session's SQL mode, set by every connection as it connects (or
// connects again): a value a column cannot hold is refused, never cut or
// clipped, whatever mode the site's server is set to.
inline constexpr const char* kSqlMode = "STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";
// Options set on every handle before it connects, kSqlMode among them.
void SetOptions(MYSQL& mysql, const Timeouts& timeouts);
// 2006 server gone, 2013 lost during the query, and their kin: sending
// again needs a new connection.
bool IsConnectionLost(unsigned err);
// A duplicate key or a value the table refuses (too long, out of range,
// null, not of the column's type, failing a constraint), or an
// auto-increment with no room left: sending the same statement again fails
// alike.
bool IsRefused(unsigned err);
// Refused until a person changes the server: a trigger's SIGNAL, a
// privilege the user lacks, a server set read-only. Sending again fails
// alike until then, and may pass after.
bool IsBarred(unsigned err);
// A duplicate key (one of IsRefused's): a row of that key is committed.
bool IsDuplicate(unsigned err);
// The server's error (number and text) of the last statement that failed
// on this thread; 0 and "" after ClearLastError.
void NoteError(unsigned err, const std::string& text);
unsigned LastError();
const std::string& LastErrorText();
void ClearLastError();
// Reads and drops every result still pending on the connection; false when
// one of them is an error (a procedure that failed part way), whose text
// the connection then holds.
bool DiscardResults(MYSQL& mysql);
// One ZrQueryResult per row: column names and values (text up to its first
// zero byte; NULL as "").
void AppendRows(MYSQL_RES* res, std::vector<ZrQueryResult>& rows);
// The first column of each row into data[0..count-1]: a malloc'ed copy of
// its bytes, null for NULL. Rows beyond count are not read.
void CopyBlobs(MYSQL_RES* res, int count, char** data, std::vector<unsigned long>* lengths);

// What a connection reports when "db.ini" names no server: no section
// [db] (or an empty host), so nothing is connected rather than root on the
// local server.
inline constexpr const char* kNoServer =
    "db.ini names no database server (no section [db], or an empty host): no connection is made";
// Whether section [db] of the settings file holds a key; when it does not,
// one ERROR line names the file.
bool HasDbSection(const std::string& file);

} // namespace ZrDBClient
