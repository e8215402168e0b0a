/*
 * Opens the archive database from its own ini section when the singleton is first used, then
 * answers the import's queries over that connection. One pool, static inside GetDBObj, is shared
 * by the code here: ReadInfo closes it, refills its settings and connects again, and the query
 * methods then run on it. Lists come back as raw pointers through the caller's vector, and
 * failures as false.
 */
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

const char* const kImportModule = "ZrDBToolImport";
const char* const kSection = "dbimport";

}  // namespace

ZrDBToolImport& ZrDBToolImport::GetInstance()
{
    static ZrDBToolImport store;
    return store;
}

ZrDBToolImport::ZrDBToolImport()
{
    // GetDBObj is virtual, but inside this constructor the call already resolves to this class's
    // override, so ReadInfo fills the archive pool.
    ReadInfo();
}

ZrDBPool_MySql& ZrDBToolImport::GetDBObj()
{
    static ZrDBPool_MySql pool;
    return pool;
}

bool ZrDBToolImport::ReadInfo()
{
    ZrDBPool_MySql& pool = GetDBObj();
    const std::string ini = ZrTool::GetApplicationPath() + "/db.ini";
    // Close comes before the settings change and InitConnect after the last of them, so calling
    // ReadInfo again reconnects with the new values.
    pool.Close();
    pool.m_host = ZrTool::GetIniString(kSection, "host", "127.0.0.1", ini);
    pool.m_dbname = ZrTool::GetIniString(kSection, "dbname", "ZrDBPool", ini);
    pool.m_name = ZrTool::GetIniString(kSection, "name", "root", ini);
    pool.m_pwd = ZrTool::GetIniString(kSection, "pwd", "", ini);
    pool.m_port = ZrTool::GetIniInt(kSection, "port", "3306", ini);
    pool.m_maxConnectCount = ZrTool::GetIniInt(kSection, "maxConnectCount", "3", ini);
    // A failed connection is only logged, so the singleton can still be built while the server is
    // down.
    if (!pool.InitConnect())
        ZRLOG(ZrDBToolImport, kImportModule, WARNING) << "archive database not reachable yet";
    return true;
}

bool ZrDBToolImport::IsSeqExist()
{
    const std::string sql =
        "select q.id from tb_Seq q inner join tb_export_seq eq on q.Guid = eq.Guid";
    bool exist = false;
    if (!GetDBObj().IsExist(sql, {}, exist)) {
        ZRLOG(ZrDBToolImport, kImportModule, WARNING) << "IsSeqExist" << sql;
        return false;
    }
    return exist;
}

bool ZrDBToolImport::GetSeqs(std::vector<IC_Seq*>& seqs)
{
    seqs.clear();
    std::vector<ZrQueryResult> rows;
    // The left join keeps sequences without a template. Two template rows for one Guid would give
    // two IC_Seq objects.
    if (!GetDBObj().Query(
            "select q.InstrumentGuid, q.ID as qID, q.ShutDown, q.Mode as qMode, "
            "ifnull(q.Guid, '') as qGuid, ifnull(q.Name, '') as qName, t.* "
            "from tb_Seq q left join tb_projecttemplate t on q.Guid = t.ProjectGuid order by q.ID desc",
            {}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        const std::string guid = row.GetValue("qGuid");
        // A null Guid arrives as empty text through ifnull, and such a row is skipped.
        if (guid.empty())
            continue;
        auto* seq = new IC_Seq(nullptr);
        seq->m_name = row.GetValue("qName");
        seq->m_guid = guid;
        seq->InstrumentGuid = row.GetValue("InstrumentGuid");
        seq->Mode = row.GetValue_Int("qMode");
        seq->ShutDown = row.GetValue_Int("ShutDown") == 1;
        seq->m_id = row.GetValue_Int("qID");
        seq->ChromMedGuid = row.GetValue("ChromMedGuid");
        seq->PrintTemplateGuid = row.GetValue("PrintTemplateGuid");
        seq->CalibrateGuid = row.GetValue("CalibrateGuid");
        seq->IntegralGuid = row.GetValue("IntegralGuid");
        seqs.push_back(seq);
    }
    return true;
}

bool ZrDBToolImport::GetChroms(IC_ChromatogramMgr* mgr)
{
    return ListChroms("select * from tb_chromatogram where State = 1 order by CreateTime desc", mgr);
}

bool ZrDBToolImport::Do(const std::string& sql)
{
    return GetDBObj().Do(sql, ZrDBParams{});
}
