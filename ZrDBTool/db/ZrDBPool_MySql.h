#pragma once
// The process-wide pool of MySQL connections. Any thread may use it; each
// statement runs on a connection held by that thread alone. A statement
// that fails is tried once more (after reconnecting when the connection
// was lost); when it fails again, or when no connection can be had,
// ZrEvent_DBException goes to the process-wide ZrEventDispatcher.
//
// Statements with outside values take them as bound parameters
// (ZrDBParam.h): "select * from tb_user where Name = ?", {name}.
#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrDBTool/db/ZrDBParam.h"
#include "ZrDBTool/db/ZrDBPool.h"
#include "ZrDBTool/db/ZrDBStatement.h"

#include <string>
#include <vector>

class ZrDBPool_MySql : public ZrDBPool {
public:
    // Reads the settings (time-outs included); opens no connection.
    ZrDBPool_MySql();
    ~ZrDBPool_MySql() override;

    // The process-wide pool, made on first use.
    static ZrDBPool_MySql& GetInstance();
    // Destroys the process-wide pool (no thread may be using it); the next
    // GetInstance makes a new one that reads "db.ini" again.
    static void Release();

    // Opens m_maxConnectCount connections; false at the first that fails.
    bool InitConnect() override;
    // Opens and closes one connection of its own, within the connect
    // time-out; false with the client library's text (or why nothing was
    // tried) when the server cannot be reached or refuses the login.
    // Raises no event.
    bool Probe(std::string& error);
    // A connection marked busy, or null (logged, and the event raised).
    DBConnect* GetConnect() override;
    // Closes and opens again the connection of a record its caller holds;
    // false (logged) when it cannot be opened, the record then not connected.
    bool Renew(DBConnect& c);

    // Runs one statement on a pooled connection.
    bool Do(std::string sql);
    // Runs one statement on the given connection.
    bool Do(std::string sql, MYSQL& mysql);
    // Runs a query and appends its rows. A statement without a result set
    // (an update) answers true and appends nothing.
    bool Query(std::string sql, std::vector<ZrQueryResult>& rows) override;
    bool Query(std::string sql, std::vector<ZrQueryResult>& rows, MYSQL& mysql);
    // Runs an insert; the new auto-increment id, -1 on failure.
    int Insert(std::string sql) override;
    using ZrDBPool::IsExist;
    // True when the statement ran and its result was read; exist tells
    // whether it returned a row.
    bool IsExist(std::string sql, bool& exist);

    // An array of count null pointers (count >= 1).
    using ZrDBPool::MallocBlob;
    bool MallocBlob(int count, char**& data) override;
    // The first column of each row, in row order, into data[0..count-1]
    // (rows beyond count are not read; NULL gives a null entry). True when
    // the statement ran and its result was read.
    bool QueryBlob(std::string sql, int count, char** data) override;
    // Frees the first count entries and the array.
    bool FreeBlob(int count, char** data) override;

    // Statements with bound parameters, as the ones above. Failure lines
    // show the statement with its '?', never the values.
    bool Do(const std::string& sql, const ZrDBParams& params);
    bool Do(const std::string& sql, const ZrDBParams& params, MYSQL& mysql);
    bool Query(const std::string& sql, const ZrDBParams& params, std::vector<ZrQueryResult>& rows);
    bool Query(const std::string& sql, const ZrDBParams& params, std::vector<ZrQueryResult>& rows,
               MYSQL& mysql);
    int Insert(const std::string& sql, const ZrDBParams& params);
    bool IsExist(const std::string& sql, const ZrDBParams& params, bool& exist);
    // A query kept prepared on the leased connection (binary protocol), each
    // row handed to visit with every value read by its length where the
    // client library received it: a query run again on that connection is
    // only executed. Sent twice, raised and logged as RunBinary.
    bool Visit(const std::string& sql, const ZrDBParams& params, const ZrDBRowVisitor& visit);
    // As Insert, the statement kept prepared on the leased connection: an
    // insert run again there (a task of a sequence) is only executed.
    int InsertKept(const std::string& sql, const ZrDBParams& params);
    // As QueryBlob; lengths (when given) receives each buffer's byte count.
    bool QueryBlob(const std::string& sql, const ZrDBParams& params, int count, char** data,
                   std::vector<unsigned long>* lengths = nullptr);

    // mysql_real_escape_string on the connection: to must hold 2 * length + 1
    // bytes; answers the escaped length.
    int GetBitString(char* to, const char* from, unsigned long length, MYSQL& mysql);
    // The client library's error text of the connection.
    std::string GetErr(MYSQL& mysql);

    // The connect, read and write time-outs of every connection (db.ini).
    ZrDBClient::Timeouts m_timeouts;

private:
    // Opens a connection on a fresh or closed handle. The handle is left
    // initialised (safe to close) whatever the outcome.
    bool ReConnect(MYSQL& mysql, std::string* error = nullptr);
    DBConnect* AddConnect(std::string& error);
    DBConnect* ChooseConnect(std::string& error);

    bool Bind(const std::string& sql, const ZrDBParams& params, MYSQL& mysql, std::string& out);
    // run(mysql) on a leased connection; failed when none is free.
    template <class R, class F>
    R OnConnect(R failed, F run);
    // run(bound sql, mysql) on a leased connection; failed when none is free
    // or the parameters do not bind.
    template <class R, class F>
    R OnBound(const std::string& sql, const ZrDBParams& params, R failed, F run);
    // Sends a statement whose values hold a blob in the binary protocol,
    // with one retry as Run (none once a row was visited); visit (when
    // given) receives its result's rows and id (when given) the id it made,
    // or the connection's last one.
    // kept: the leased connection's kept statements (none for a connection
    // held by the caller).
    bool RunBinary(const std::string& sql, const ZrDBParams& params, MYSQL& mysql,
                   const ZrDBRowVisitor* visit, int* id = nullptr, ZrDBPrepared* kept = nullptr);
    // run(record) on a leased connection; failed when none is free.
    template <class R, class F>
    R OnLeased(R failed, F run);
    // Sends a statement with one retry; logText is what failure lines show.
    bool Run(const std::string& sql, const std::string& logText, MYSQL& mysql);
    // The result set of a statement that ran, or null when it has none
    // (an update). False (raised and logged) when its rows could not be read.
    bool StoreResult(const std::string& logText, MYSQL& mysql, MYSQL_RES*& res);
    // Reads the results still pending; false (raised and logged) when one
    // is an error, as when a procedure fails after its first result.
    bool EndResults(const std::string& logText, MYSQL& mysql);
    // Raises and logs the connection's error; false.
    bool ResultFailed(const std::string& logText, MYSQL& mysql);
    bool RunQuery(const std::string& sql, const std::string& logText,
                  std::vector<ZrQueryResult>& rows, MYSQL& mysql);
    bool RunExist(const std::string& sql, const std::string& logText, bool& exist, MYSQL& mysql);
    bool RunBlob(const std::string& sql, const std::string& logText, int count, char** data,
                 std::vector<unsigned long>* lengths, MYSQL& mysql);
    int RunInsert(const std::string& sql, const std::string& logText, MYSQL& mysql);
    // The connection's last insert id (asked of the server), -1 on failure.
    int LastInsertId(MYSQL& mysql);
    void Raise(const std::string& error);
};
