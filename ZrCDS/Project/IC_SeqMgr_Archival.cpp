/*
 * Holds the archive's sequences as an owned list, filled by the constructor and refilled by
 * Reload. Pointers from GetSeq or GetSeqs last only until the next Reload or the manager's end,
 * because Clear deletes the objects.
 */
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"

IC_SeqMgr_Archival& IC_SeqMgr_Archival::GetInstance()
{
    static IC_SeqMgr_Archival mgr;
    return mgr;
}

IC_SeqMgr_Archival::IC_SeqMgr_Archival()
{
    GetSeqs_Sql();
}

IC_SeqMgr_Archival::~IC_SeqMgr_Archival()
{
    Clear();
}

void IC_SeqMgr_Archival::Clear()
{
    for (IC_Seq* seq : m_seqs)
        delete seq;
    m_seqs.clear();
}

IC_Seq* IC_SeqMgr_Archival::GetSeq(const std::string& guid) const
{
    for (IC_Seq* seq : m_seqs)
        if (seq->m_guid == guid)
            return seq;
    return nullptr;
}

bool IC_SeqMgr_Archival::GetSeqs_Sql()
{
    std::vector<IC_Seq*> loaded;
    if (!ZrDBToolImport::GetInstance().GetSeqs(loaded))
        return false;
    // Rows are appended, not merged, so loading again without the Clear that Reload does first
    // would list each sequence twice.
    m_seqs.insert(m_seqs.end(), loaded.begin(), loaded.end());
    return true;
}

bool IC_SeqMgr_Archival::Reload()
{
    Clear();
    return GetSeqs_Sql();
}
