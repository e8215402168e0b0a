#pragma once
// The sequences of the archive database, for the archive viewer.
#include <string>
#include <vector>

class IC_Seq;

class IC_SeqMgr_Archival {
public:
    // The manager, loaded on first use.
    static IC_SeqMgr_Archival& GetInstance();
    ~IC_SeqMgr_Archival();
    IC_SeqMgr_Archival(const IC_SeqMgr_Archival&) = delete;
    IC_SeqMgr_Archival& operator=(const IC_SeqMgr_Archival&) = delete;

    IC_Seq* GetSeq(const std::string& guid) const;
    bool GetSeqs_Sql();
    bool Reload();
    const std::vector<IC_Seq*>& GetSeqs() const { return m_seqs; }

private:
    IC_SeqMgr_Archival();
    void Clear();

    std::vector<IC_Seq*> m_seqs;
};
