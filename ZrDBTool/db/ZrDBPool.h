#pragma once
// Base of the connection pool: the settings from "db.ini", the connection
// records and the pool lock, with the virtual interface and default bodies.
#include "ZrDBTool/db/ZrDBPrepared.h"
#include "ZrDBTool/db/ZrQueryResult.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <mysql.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// One pooled connection. GetConnect hands it out busy; its user releases
// it by clearing m_busy (an atomic store, so any thread may do it).
class DBConnect {
public:
    DBConnect() = default;
    DBConnect(const DBConnect&) = delete;
    DBConnect& operator=(const DBConnect&) = delete;

    int m_index = 0;
    MYSQL m_mysql{};                     // address fixed for the record's life
    std::atomic<bool> m_busy{false};
    bool m_connected = false;            // changed only under the pool lock
    bool m_open = false;                 // m_mysql holds client state to close
    // When it was last handed out (under the pool lock): a record handed
    // out again soon after needs no ping.
    std::chrono::steady_clock::time_point m_handedOut{};
    // Statements kept prepared on m_mysql, used by its holder alone.
    ZrDBPrepared m_prepared;
};

class ZrDBPool : public ZrLockBase {
public:
    // Reads the settings (section "db" of "db.ini"); opens nothing.
    ZrDBPool();
    // Closes and deletes every record.
    ~ZrDBPool() override;
    ZrDBPool(const ZrDBPool&) = delete;
    ZrDBPool& operator=(const ZrDBPool&) = delete;

    virtual bool InitConnect() { return true; }
    // Closes every record's connection; the pool serves nothing afterwards.
    virtual bool Close();
    virtual DBConnect* GetConnect() { return nullptr; }
    virtual bool Query(std::string sql, std::vector<ZrQueryResult>& rows) { return true; }
    virtual bool MallocBlob(int count, char**& data) { return true; }
    // The same for callers that pass the array's address.
    bool MallocBlob(int count, char*** data) { return data != nullptr && MallocBlob(count, *data); }
    virtual bool QueryBlob(std::string sql, int count, char** data) { return true; }
    virtual bool FreeBlob(int count, char** data) { return true; }
    virtual int Insert(std::string sql) { return -1; }
    virtual bool IsExist(std::string sql) { return false; }

    int m_maxConnectCount = 3;           // "maxConnectCount"
    std::string m_host;                  // "host"; empty: no section [db], connects nowhere
    std::string m_dbname;                // "dbname"
    std::string m_name;                  // "name"
    std::string m_pwd;                   // "pwd"; never logged
    int m_port = 3306;                   // "port"
    std::vector<DBConnect*> m_connects;  // owned, in the order made

protected:
    // Reads section "db" of "<application folder>/db.ini".
    bool ReadInfo();
};
