#pragma once
// An instrument's queue of sequences waiting to run, shared between the
// user interface and the instrument's sequence thread. It only points to
// the sequences (their projects own them); every operation holds the
// queue's lock throughout.
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <vector>

class IC_Seq;

class ZrSeqQueue : public ZrLockBase {
public:
    // False, with the queue unchanged, when the sequence is already queued.
    bool AddSeq(IC_Seq* seq);
    // False when the sequence at the index is running or paused.
    bool DelSeq(int index);
    bool DelSeq(IC_Seq* seq);
    bool UpSeq(int index);
    bool DownSeq(int index);
    // The first sequence for null, else the one right after the given one;
    // null when it is last or not queued.
    IC_Seq* GetNextSeq(IC_Seq* after);
    // The first sequence after the given one (from the start for null)
    // that has a task to start, or null.
    IC_Seq* GetNextRunnableSeq(IC_Seq* after);
    std::vector<IC_Seq*> GetSeqs();
    int GetCount();
    bool Contains(IC_Seq* seq);

private:
    static bool IsBusy(IC_Seq* seq);
    int IndexOf(IC_Seq* seq) const;

    std::vector<IC_Seq*> m_seqs;
};
