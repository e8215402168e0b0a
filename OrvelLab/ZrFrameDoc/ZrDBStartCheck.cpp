/*
 * Makes one trial connection through the shared database pool and turns a failure into a log line
 * and a message box that carry the same host, port and reason.
 */
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace ZrDBStartCheck {

QString Message(const std::string& host, int port, const std::string& reason)
{
    // The reason is filled in last, so a percent sign with a digit inside it is not taken for a
    // place marker.
    return QStringLiteral("无法连接数据库服务器 %1:%2\n%3\n请检查 db.ini 的 [db] 设置。")
        .arg(QString::fromStdString(host))
        .arg(port)
        .arg(QString::fromStdString(reason));
}

bool Connect()
{
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    std::string reason;
    if (pool.Probe(reason))
        return true;
    ZRLOG_NOMODULE(NullType, ERROR) << "start-up: database server " << pool.m_host << ":" << pool.m_port
                                    << " not reached: " << reason;
    ZrMessageBox(Message(pool.m_host, pool.m_port, reason), MB_OK | MB_ICONERROR);
    return false;
}

} // namespace ZrDBStartCheck
