#pragma once
// Database access over one connection, serialised by the object's lock. A
// statement is sent again only after a lost connection was re-opened; no
// failure event is raised.
#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrDBTool/db/ZrQueryResult.h"

#include <mysql.h>

#include <string>
#include <vector>

class ZrDB : public ZrLockBase {
public:
    ZrDB();
    ~ZrDB() override;
    ZrDB(const ZrDB&) = delete;
    ZrDB& operator=(const ZrDB&) = delete;

    // A process-wide instance, made on first use; not connected until ConnDB.
    static ZrDB& GetInstance();

    bool Init();
    // Reads the settings (section "db" of "db.ini") and connects.
    bool Conn();
    bool ConnDB();
    bool Close();

    bool Do(std::string sql);
    // Appends the rows; a statement without a result set answers true.
    bool Query(std::string sql, std::vector<ZrQueryResult>& rows);
    // The new auto-increment id, -1 on failure.
    int Insert(std::string sql);
    // True when the statement ran and returned at least one row.
    bool IsExist(std::string sql);
    // The first column of each row (at most count) into m_blob, which holds
    // count entries afterwards; null entries for NULL or missing rows. False
    // when the statement failed or its rows could not be read.
    bool QueryBlob(std::string sql, int count);
    bool FreeBlob(int count);
    std::string GetErr();
    // mysql_real_escape_string: to must hold 2 * length + 1 bytes.
    int GetBitString(char* to, const char* from, unsigned long length);

    std::string m_host;
    std::string m_dbname;
    std::string m_name;
    std::string m_pwd;   // never logged
    int m_port = 3306;
    char** m_blob = nullptr;
    MYSQL m_mysql{};

private:
    bool ReadInfo();
    bool DealErr(unsigned err);
    bool ReConnDB();
    bool DoLocked(const std::string& sql, bool retried);
    bool StoreFailed(const std::string& sql);
    bool EndResults(const std::string& sql);

    int m_blobCount = 0;
    bool m_open = false;  // m_mysql holds client state to close
};
