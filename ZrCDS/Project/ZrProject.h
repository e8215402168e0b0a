#pragma once
// A project: the sequences of any number of instruments and the users who
// may work in it. A row of tb_ProjectNew, its members rows of
// tb_projectusers; it owns its sequences.
#include "ZrDevicePlus/IC_Object.h"

#include <string>
#include <vector>

class IC_Seq;

inline constexpr int IC_OBJ_PROJECT_KIND = 1;

enum ZrProjectItem : int {
    PROJECT_NAME = 0,
    PROJECT_USERS = 1,
    PROJECT_CHROM_MED = 2,
    PROJECT_INTEGRAL = 3,
    PROJECT_CALIBRATE = 4,
    PROJECT_PRINT_TEMPLATE = 5,
};

class ZrProject : public IC_Object {
public:
    ZrProject();
    ~ZrProject() override;
    ZrProject(const ZrProject&) = delete;
    ZrProject& operator=(const ZrProject&) = delete;

    bool IsVisible() override;

    // A copy of the sequences, newest (highest row id) first.
    void GetSeqs(std::vector<IC_Seq*>& seqs) const;
    // Appends the sequences of the instrument, then sorts the whole vector
    // newest first.
    void GetSeqsByInstrument(const std::string& instrumentGuid, std::vector<IC_Seq*>& seqs) const;
    // "序列N" with the smallest free N from 1 on.
    std::wstring GetNewSeqName() const;
    // Appends the sequence (taking it) and stores it; null when the store
    // failed, and the sequence is then deleted.
    IC_Seq* AddSeq(IC_Seq* seq);
    bool AddSeq_Sql(IC_Seq* seq);
    bool DeleteSeq_Sql(IC_Seq* seq);
    IC_Seq* FindSeq(IC_Seq* seq) const;
    // Refused (false, with a message) while the sequence runs or pauses.
    bool DeleteSeq(IC_Seq* seq);
    bool IsRunning() const;
    bool IsSeqPausing() const;
    void SetName(const std::wstring& name) override;
    bool GetUsersGuid(std::vector<std::string>& users) const;
    bool SetUsersGuid(const std::vector<std::string>& users);
    // Whether another sequence of the project has exactly that name.
    bool IsSeqNameExist(const std::string& guid, const std::string& name) const;
    void SetRun(bool run) { m_run = run; }
    bool IsSetRun() const { return m_run; }
    static std::wstring GetTitle(ZrProjectItem item);

    // Takes a loaded sequence without storing it.
    void AppendSeq(IC_Seq* seq);
    const std::vector<IC_Seq*>& Seqs() const { return m_seqs; }

private:
    bool m_run = false;
    std::vector<IC_Seq*> m_seqs;
};
