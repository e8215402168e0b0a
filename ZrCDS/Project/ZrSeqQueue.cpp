/*
 * Keeps the run order of the queued sequences as a vector of pointers, read and changed under the
 * queue's own lock. Positions are looked up afresh in each call, so a caller steps through the
 * queue by passing the last sequence back to GetNextSeq instead of keeping an index.
 * GetNextRunnableSeq calls GetNextSeq while it holds the lock, which therefore has to be
 * re-entrant.
 */
#include "ZrCDS/Project/ZrSeqQueue.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"

#include <algorithm>
#include <utility>

bool ZrSeqQueue::IsBusy(IC_Seq* seq)
{
    return seq && seq->IsRunning();
}

// Compares addresses without touching the objects and gives -1 for one not queued. It takes no
// lock itself, so the caller must hold it.
int ZrSeqQueue::IndexOf(IC_Seq* seq) const
{
    auto it = std::find(m_seqs.begin(), m_seqs.end(), seq);
    return it == m_seqs.end() ? -1 : static_cast<int>(it - m_seqs.begin());
}

bool ZrSeqQueue::AddSeq(IC_Seq* seq)
{
    ZrCSLock lock(*this);
    if (!seq || IndexOf(seq) >= 0)
        return false;
    m_seqs.push_back(seq);
    return true;
}

bool ZrSeqQueue::DelSeq(int index)
{
    ZrCSLock lock(*this);
    if (index < 0 || index >= static_cast<int>(m_seqs.size()) || IsBusy(m_seqs[index]))
        return false;
    m_seqs.erase(m_seqs.begin() + index);
    return true;
}

bool ZrSeqQueue::DelSeq(IC_Seq* seq)
{
    // Unlike the overload with an index this does not ask whether the sequence is busy, and it
    // returns true also when it was not queued.
    ZrCSLock lock(*this);
    int index = IndexOf(seq);
    if (index >= 0)
        m_seqs.erase(m_seqs.begin() + index);
    return true;
}

bool ZrSeqQueue::UpSeq(int index)
{
    ZrCSLock lock(*this);
    // Both entries of the swap must be idle, so a waiting sequence cannot be moved ahead of a busy
    // one; index 0 has nothing above it.
    if (index <= 0 || index >= static_cast<int>(m_seqs.size()) || IsBusy(m_seqs[index]) ||
        IsBusy(m_seqs[index - 1]))
        return false;
    std::swap(m_seqs[index], m_seqs[index - 1]);
    return true;
}

bool ZrSeqQueue::DownSeq(int index)
{
    ZrCSLock lock(*this);
    if (index < 0 || index + 1 >= static_cast<int>(m_seqs.size()) || IsBusy(m_seqs[index]))
        return false;
    std::swap(m_seqs[index], m_seqs[index + 1]);
    return true;
}

IC_Seq* ZrSeqQueue::GetNextSeq(IC_Seq* after)
{
    ZrCSLock lock(*this);
    if (!after)
        return m_seqs.empty() ? nullptr : m_seqs.front();
    int index = IndexOf(after);
    if (index < 0 || index + 1 >= static_cast<int>(m_seqs.size()))
        return nullptr;
    return m_seqs[index + 1];
}

IC_Seq* ZrSeqQueue::GetNextRunnableSeq(IC_Seq* after)
{
    ZrCSLock lock(*this);
    // The outer lock spans the whole walk, so no entry moves between two steps.
    for (IC_Seq* seq = GetNextSeq(after); seq; seq = GetNextSeq(seq))
        if (seq->GetNextStartTask())
            return seq;
    return nullptr;
}

std::vector<IC_Seq*> ZrSeqQueue::GetSeqs()
{
    ZrCSLock lock(*this);
    return m_seqs;
}

int ZrSeqQueue::GetCount()
{
    ZrCSLock lock(*this);
    return static_cast<int>(m_seqs.size());
}

bool ZrSeqQueue::Contains(IC_Seq* seq)
{
    ZrCSLock lock(*this);
    return IndexOf(seq) >= 0;
}
