/*
 * Loads the pool's settings when it is built and shuts its connections when it is destroyed. Close
 * ends the MySQL side but leaves the DBConnect objects in m_connects; the destructor then deletes
 * them.
 */
#include "ZrDBTool/db/ZrDBPool.h"

#include "ZrDBTool/db/ZrDBClient.h"
#include "ZrTool/ZrTool/ZrTool.h"

ZrDBPool::ZrDBPool()
{
    ReadInfo();
}

ZrDBPool::~ZrDBPool()
{
    ZrDBPool::Close();
    ZrCSLock lock(m_cs);
    for (DBConnect* c : m_connects)
        delete c;
    m_connects.clear();
}

bool ZrDBPool::Close()
{
    ZrCSLock lock(m_cs);
    for (DBConnect* c : m_connects) {
        if (c->m_open)
            mysql_close(&c->m_mysql);
        // Cleared so that a second Close, such as the destructor's after an explicit one, does not
        // close the same handle twice.
        c->m_open = false;
        c->m_connected = false;
    }
    return true;
}

bool ZrDBPool::ReadInfo()
{
    std::string file = ZrTool::GetApplicationPath() + "/db.ini";
    // Without the section nothing names the server: the host stays empty
    // and the pool connects nowhere.
    m_host = ZrDBClient::HasDbSection(file) ? ZrTool::GetIniString("db", "host", "127.0.0.1", file) : "";
    m_dbname = ZrTool::GetIniString("db", "dbname", "ZrDBPool", file);
    m_name = ZrTool::GetIniString("db", "name", "root", file);
    m_pwd = ZrTool::GetIniString("db", "pwd", "", file);
    m_port = ZrTool::GetIniInt("db", "port", "3306", file, 0, 65535);
    m_maxConnectCount = ZrTool::GetIniInt("db", "maxConnectCount", "3", file, 0, 100);
    return true;
}
