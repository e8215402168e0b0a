// Look-ups of the report writers.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

// Joins the chromatogram to its sequence through SeqGuid; when nothing matches it still returns
// true and leaves name as the caller set it.
bool ZrDBTool::GetSeqNameByChrom(std::string& name, std::string chromGuid)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select s.Name as Name from tb_seq s inner join tb_chromatogram c "
               "on s.Guid = c.SeqGuid where c.Guid = ?",
               {chromGuid}, rows))
        return false;
    if (!rows.empty())
        name = rows.front().GetValue("Name");
    return true;
}
