/*
 * Gathers the client-library work that connections have in common: starting the library, setting
 * options before a connect, sorting error numbers, keeping the last error and reading results.
 * IsConnectionLost, IsRefused and IsBarred name separate sets of errors, and a number in none of
 * them gets false from all three; IsDuplicate picks out a part of IsRefused's set. AppendRows and
 * CopyBlobs read a result that the caller has stored and must free, while DiscardResults frees the
 * results it fetches itself.
 */
#include "ZrDBTool/db/ZrDBClient.h"

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace ZrDBClient {

void InitLibrary()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so none goes on with a
    // half-initialised library.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

Timeouts ReadTimeouts()
{
    const std::string file = ZrTool::GetApplicationPath() + "/db.ini";
    Timeouts t;
    auto read = [&](const char* key, unsigned& value) {
        // The current value goes in as the default, so a missing key changes nothing. A
        // connectTimeout of 0 or -5 fails the check below and leaves 10 seconds.
        const int v = ZrTool::GetIniInt("db", key, std::to_string(value), file);
        if (v > 0)
            value = static_cast<unsigned>(v);
    };
    read("connectTimeout", t.connect);
    read("readTimeout", t.read);
    read("writeTimeout", t.write);
    return t;
}

void SetOptions(MYSQL& mysql, const Timeouts& timeouts)
{
    mysql_options(&mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeouts.connect);
    mysql_options(&mysql, MYSQL_OPT_READ_TIMEOUT, &timeouts.read);
    mysql_options(&mysql, MYSQL_OPT_WRITE_TIMEOUT, &timeouts.write);
    // Files on the client are never sent to the server.
    unsigned int localInfile = 0;
    mysql_options(&mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    // The client library sends this command as part of each connect, so a reopened connection gets
    // the mode without a further step. The text is built once and serves every handle.
    static const std::string mode = std::string("SET SESSION sql_mode = '") + kSqlMode + "'";
    mysql_options(&mysql, MYSQL_INIT_COMMAND, mode.c_str());
}

bool IsConnectionLost(unsigned err)
{
    switch (err) {
    case CR_SERVER_GONE_ERROR:   // 2006
    case CR_SERVER_LOST:         // 2013
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:   // the server killed this connection
        return true;
    default:
        return false;
    }
}

// The engine's "Out of range value for column": an auto-increment with no
// room left for the next row (the server's handler error, in no client
// header).
constexpr unsigned kAutoIncrementOutOfRange = 167;

bool IsRefused(unsigned err)
{
    switch (err) {
    case kAutoIncrementOutOfRange:            // 167
    case ER_DUP_ENTRY:                        // 1062
    case ER_DUP_ENTRY_WITH_KEY_NAME:          // 1586
    case ER_BAD_NULL_ERROR:                   // 1048
    case ER_WARN_DATA_OUT_OF_RANGE:           // 1264
    case WARN_DATA_TRUNCATED:                 // 1265
    case ER_TRUNCATED_WRONG_VALUE:            // 1292
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:  // 1366
    case ER_DATA_TOO_LONG:                    // 1406
    case ER_NO_REFERENCED_ROW_2:              // 1452
    case ER_CONSTRAINT_FAILED:                // 4025
        return true;
    default:
        return false;
    }
}

bool IsBarred(unsigned err)
{
    switch (err) {
    case ER_SIGNAL_EXCEPTION:           // 1644
    case ER_TABLEACCESS_DENIED_ERROR:   // 1142
    case ER_OPTION_PREVENTS_STATEMENT:  // 1290, a read-only server
        return true;
    default:
        return false;
    }
}

bool IsDuplicate(unsigned err)
{
    // The server has two numbers for a duplicate key, the second with the key's name in its
    // message.
    return err == ER_DUP_ENTRY || err == ER_DUP_ENTRY_WITH_KEY_NAME;
}

namespace {
// Kept per thread, so a failure on one thread cannot replace the error another is about to read.
thread_local unsigned t_lastError = 0;
thread_local std::string t_lastErrorText;
}  // namespace

void NoteError(unsigned err, const std::string& text)
{
    t_lastError = err;
    t_lastErrorText = text;
}

unsigned LastError()
{
    return t_lastError;
}

// The reference is to this thread's own string: the next NoteError or ClearLastError on the thread
// changes it, so copy the text to keep it.
const std::string& LastErrorText()
{
    return t_lastErrorText;
}

void ClearLastError()
{
    NoteError(0, std::string());
}

bool DiscardResults(MYSQL& mysql)
{
    for (;;) {
        if (MYSQL_RES* res = mysql_store_result(&mysql))
            mysql_free_result(res);
        // 0 means another result follows, -1 that none is left, and a positive number an error.
        // For a procedure with one select, the first pass frees the rows and gets 0, the second
        // meets the call's status, which has no rows, and gets -1: true.
        int next = mysql_next_result(&mysql);
        if (next < 0)
            return true;
        if (next > 0)
            return false;
    }
}

void AppendRows(MYSQL_RES* res, std::vector<ZrQueryResult>& rows)
{
    unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        ZrQueryResult r;
        r.names.reserve(n);
        r.values.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            r.names.emplace_back(fields[i].name ? fields[i].name : "");
            r.values.emplace_back(row[i] ? row[i] : "");
        }
        rows.push_back(std::move(r));
    }
}

void CopyBlobs(MYSQL_RES* res, int count, char** data, std::vector<unsigned long>* lengths)
{
    if (!data || count <= 0 || mysql_num_fields(res) == 0)
        return;
    for (int i = 0; i < count; ++i) {
        MYSQL_ROW row = mysql_fetch_row(res);
        if (!row)
            break;
        // The length must come from the library, because a blob may contain zero bytes.
        unsigned long* len = mysql_fetch_lengths(res);
        unsigned long n = row[0] ? len[0] : 0;
        data[i] = nullptr;
        if (row[0]) {
            // An empty value still gets one byte, so that its pointer is not null and it stays
            // distinct from NULL.
            data[i] = static_cast<char*>(std::malloc(n > 0 ? n : 1));
            if (data[i] && n > 0)
                std::memcpy(data[i], row[0], n);
        }
        // Lengths are added only for rows that exist. With count 4 and the rows "abc", NULL and
        // "", lengths gains 3, 0, 0 and data[3] is left untouched, so the caller must have set it
        // to null beforehand.
        if (lengths)
            lengths->push_back(data[i] ? n : 0);
    }
}

bool HasDbSection(const std::string& file)
{
    ZrIniFile ini;
    if (ini.Load(file) && !ini.GetSection("db").empty())
        return true;
    ZRLOG_NOMODULE(NullType, ERROR) << "no section [db] in " << file << ": no database connection is made";
    return false;
}

} // namespace ZrDBClient
