#pragma once
// The process-wide owner of every chromatogram, with its query filter.
// The list is appended by the run control's thread and walked by the
// user-interface thread; a lock guards it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class IC_Chromatogram;
class IC_Seq;
class IC_Task;
class ZrInstrument;

// A filter of the chromatogram list.
class ZrChromQueryInfo {
public:
    ZrChromQueryInfo() = default;

    bool bMatch(IC_Chromatogram* chrom) const;

    bool bFirst = true;
    bool bName = false;
    bool bProject = false;
    bool bSeq = false;
    bool bSampleType = false;
    bool bDate = false;
    int SampleType = 0;
    std::wstring NameText;
    std::string ProjectGuid;
    std::string SeqGuid;
    int DateMode = 0;
    std::time_t From = 0;
    std::time_t To = 0;

    // The date test against a given "today" (local time).
    bool bMatchDate(IC_Chromatogram* chrom, std::time_t now) const;

private:
    bool bMatchName(IC_Chromatogram* chrom) const;
    bool bMatchPrj(IC_Chromatogram* chrom) const;
    bool bMatchSeq(IC_Chromatogram* chrom) const;
    bool bMatchSamType(IC_Chromatogram* chrom) const;
};

class IC_ChromatogramMgr {
public:
    static IC_ChromatogramMgr* GetInstance();
    ~IC_ChromatogramMgr();
    IC_ChromatogramMgr(const IC_ChromatogramMgr&) = delete;
    IC_ChromatogramMgr& operator=(const IC_ChromatogramMgr&) = delete;

    // Takes a new chromatogram into the list (ownership passes).
    void AppendChrom(IC_Chromatogram* chrom);
    // Takes loaded chromatograms into the list (ownership passes, loaded is
    // emptied); one whose GUID the list holds already is deleted.
    void AppendLoaded(std::vector<IC_Chromatogram*>& loaded);
    // Appends the stored finished chromatograms (in archive mode the
    // archive's, deleted ones included); done once on first use.
    bool GetChroms_Sql();
    // The list as stored: every chromatogram is dropped and loaded again,
    // but those of a running acquisition and those kept for a later store.
    // A dropped chromatogram is freed at once, or, while a hold is out,
    // when the last hold ends. Whoever shows rows of the old list makes
    // them anew after it.
    bool Reload();

    // While a hold lives, no chromatogram is freed by Reload: a reader off
    // the user-interface thread (the summary loader) keeps one for as long
    // as it uses the chromatograms it took from the list. The last hold to
    // end frees what was dropped meanwhile, on its thread.
    class Hold {
    public:
        explicit Hold(IC_ChromatogramMgr* mgr);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        IC_ChromatogramMgr* m_pMgr;
    };
    // Counts the reloads. A chromatogram taken from the list when this was
    // n is still alive while it is n and a hold is out: whoever keeps such
    // a pointer past its hold (a message on its way) reads it under a new
    // hold only when the count has not moved.
    unsigned GetListGeneration() const { return m_listGeneration.load(); }
    // The chromatogram of the task's current injection, with its own copy
    // of the task's analysis method, appended and stored. The instrument is
    // the one of the task's sequence; running stands in when the sequence
    // names none that the manager knows.
    IC_Chromatogram* CreateChromatogram(IC_Task* task, ZrInstrument* running = nullptr);
    // A finished chromatogram of the sequence for an imported text trace,
    // named after the file (its base name up to ".txt"), stored.
    IC_Chromatogram* CreateChrom_Test(IC_Seq* seq, const std::string& path);
    bool FindChrom(IC_Chromatogram* chrom);
    // Marks it deleted and stores the mark; it stays in the list. When the
    // store refuses the mark, the chromatogram stays undeleted (false).
    bool DelChrom(IC_Chromatogram* chrom);
    IC_Chromatogram* GetChrom(const std::string& guid, bool load);
    // The name, made unique among the sequence's chromatograms (but self)
    // by a suffix "(2)", "(3)", ...
    std::string CheakName(const std::string& seqGuid, const std::string& name,
                          const IC_Chromatogram* self = nullptr);
    void GetChromsBySeq(std::vector<IC_Chromatogram*>& out, const std::string& seqGuid);
    // The task's finished, visible chromatograms of a visible project (in
    // archive mode all of them), newest first.
    void GetChromsByTask(std::vector<IC_Chromatogram*>& out, const std::string& taskGuid);
    // The task's chromatograms take its sample ID, its sample name and a
    // name made anew from its name template; each value is stored with a
    // fresh check code. False when a row refused one of them: that
    // chromatogram keeps what its row holds and is added to refused.
    bool UpdateChromName(IC_Task* task, std::vector<IC_Chromatogram*>* refused = nullptr);
    // Appends the finished, visible chromatograms that pass the filter.
    void QueryFinished(ZrChromQueryInfo* filter, std::vector<IC_Chromatogram*>& out);
    // The same, of visible projects only: what the chromatogram lists show.
    void Query(ZrChromQueryInfo* filter, std::vector<IC_Chromatogram*>& out);
    // Whether the project manager holds the project and shows it.
    static bool IsProjectVisible(const std::string& projectGuid);
    void ClearDetailData();
    bool GetFalsifyCheck();
    ZrChromQueryInfo* GetQueryInfo() { return m_query.get(); }
    size_t GetCount();

    // Keeps one of the manager's finished chromatograms whose end-of-run
    // store failed; with rest, its integration and automatic report follow
    // once it is stored. Kept chromatograms are stored again, in order,
    // before the next end-of-run store and after every retry interval,
    // until the store succeeds. One kept twice is kept once. With awaited,
    // the GUID of the integration method it waits for: it is integrated
    // once that method is found, never with another. A file that cannot be
    // written is shown to the user (IC_Event_ChromKept).
    void KeepForStore(IC_Chromatogram* chrom, bool rest, const std::string& awaited = {});
    // A kept chromatogram's file written anew after a change of its values
    // (a rename while it waits); nothing for one not kept.
    void RewriteKept(IC_Chromatogram* chrom);
    // Stores the kept chromatograms in order, up to the first that fails
    // (logged); true when none is left. The integration of one with unsaved
    // changes in a window waits for that window's save or discard; one a
    // processing window shows (IC_Chromatogram::SetShown) takes neither the
    // method it waits for nor the integration the store holds until the
    // window has let go of it, so it waits for a later pass. What the
    // store holds decides, read back against the chromatogram
    // (ZrDBTool::GetChromStored): one whose row is finished there is not
    // written again (its series only, when it has none; its integration,
    // while that is owed and not stored), and its file goes only once the
    // store holds its row, every point of every series and the
    // integration it owes. One whose stored series are not its own, and one
    // the store refuses for good (a duplicate key of another's rows, a
    // refused value), is given up: its file set aside and the user told
    // once; unless the store holds its row and series, and its integration
    // when that was owed, by then (stored by another workstation
    // meanwhile): that one is stored, takes the stored integration and
    // makes its automatic report.
    bool StorePending();
    // A kept chromatogram has an integration of its own (integrated with its
    // method once found, or saved from a window): it waits for no method.
    // saved: stored by the user's save, which its file then holds whole.
    void IntegralStored(IC_Chromatogram* chrom, bool saved = false);
    size_t GetPendingCount();
    // The kept chromatograms whose file is whole on disk and locked by this
    // workstation, there still as it wrote it; the names of the others,
    // which no start can be sure to take back, go to onlyInMemory.
    size_t GetPendingInFiles(std::vector<std::string>& onlyInMemory);
    // The wait between two retries; 10 s unless set.
    static void SetStoreRetryMs(int ms);
    // Ends the retries, a pass under way first, meanwhile running what it
    // sends to the calling thread; a chromatogram kept later starts them
    // again. The workstation calls it as it ends, before what a pass uses
    // (the frame, the database pool, the other managers) goes.
    void StopRetry();
    // A kept chromatogram also waits in a file of its own here until it is
    // stored: "<application folder>/PendingChrom". The first use of the
    // manager (a start, also after a crash) takes the files back and
    // stores them.
    static std::string GetKeptFolder();

    // Stable sort, newest first.
    static void SortNewestFirst(std::vector<IC_Chromatogram*>& chroms);

    static bool bArchive;

private:
    IC_ChromatogramMgr();
    void RetryLoop();
    // The files of an earlier run's kept chromatograms back in the list and
    // stored, each through StorePending, which removes a file only once the
    // store is read back to hold what it holds. Files are matched by the
    // GUID they hold: one chromatogram is restored once, from the file
    // named after it when there is one; a file of another name is set
    // aside once its chromatogram is stored. Only a file read whole that
    // fails its checks is set aside as damaged; one that cannot be opened
    // or read, or a folder that cannot be listed, stays where it is, and
    // the user is told; one a live workstation has
    // locked is that workstation's to store (logged only). A chromatogram
    // the list holds already stays the listed one, as its row and display
    // range are stored, and takes the file's series and integration
    // (IC_ChromatogramKept.cpp).
    void RestoreKept();

    // A file of a kept chromatogram, open for writing and locked (flock) by
    // this process while it lives so that no other start adopts it.
    struct KeptFile {
        std::string path;
        int fd = -1;
    };
    struct KeptStore {
        IC_Chromatogram* chrom = nullptr;
        bool rest = false;
        // The integration method it waits for, empty when none.
        std::string awaited;
        // Its integration was saved by the user: the file holds it whole.
        bool saved = false;
        // Listed at the start, it took its file's series and owes no
        // integration: once they are stored, it takes the integration the
        // store holds, as a listed run loads it.
        bool reload = false;
        // Its file is whole on disk and locked by this process.
        bool written = false;
        KeptFile file;
        // Other files of the same chromatogram, set aside once it is stored.
        std::vector<KeptFile> copies;
        // A thread writes its file; again: it writes it once more after,
        // for a change made meanwhile.
        bool writing = false;
        bool again = false;
        // A start or a store pass stores it now: a write of its file that
        // fails meanwhile is held back in untold, the store holds what
        // changes; told if it is still kept when its store ends.
        bool storing = false;
        std::string untold;
        // Ended (EndKeep) while a thread wrote its file: that thread ends it
        // once its file is written, given up with reason (its newest file
        // set aside), or, stored, kept once more for the next pass to read
        // the store back against its newest file.
        enum class Ending { None, Stored, GivenUp };
        Ending ending = Ending::None;
        std::string endReason;
        // The passes whose store of it failed in a row, since when, and
        // whether the user was told it is still not stored.
        int failedPasses = 0;
        std::chrono::steady_clock::time_point firstFailed;
        bool toldNotStored = false;
    };
    // Keeps it; restored holds the files it was read from and the method it
    // waits for (none for a new one).
    void Keep(IC_Chromatogram* chrom, bool rest, KeptStore restored);
    // Writes the kept chromatogram's file from its entry, and locks it in
    // place of the one before; one thread at a time per chromatogram, the
    // others leave the write to it. A file not written is told.
    void WriteKept(IC_Chromatogram* chrom);
    // The chromatogram's file, written whole or not at all, then locked in
    // place of the file before (file: its path and lock, -1 with error when
    // the lock was refused); error says why not. awaited as in KeepForStore;
    // saved as in KeptStore.
    static bool WriteKeptFile(IC_Chromatogram* chrom, bool rest, const std::string& awaited, bool saved,
                              KeptFile& file, std::string& error);
    // The chromatogram of a file's content, null when the file is not whole
    // or its values do not give its check code. awaited: the GUID of its
    // integration method when that method is not found, else empty; saved:
    // the file holds the integration the user saved, which it takes.
    static IC_Chromatogram* ReadKeptFile(const std::string& content, bool& rest, std::string& awaited,
                                         bool& saved);
    // Its files go: once stored, the one named after it is removed and the
    // others are set aside (".stored"); given up, all are set aside
    // (".bad"). A name set aside already is never replaced: the file gets
    // a number before the suffix (".2.bad"). Their locks go with them. The
    // failures, "" when none; aside: where its file went.
    static std::string DropKeptFiles(KeptStore& kept, bool stored, std::string* aside = nullptr);
    // Tells, in one notice, the files of stored chromatograms left behind
    // (failed, from DropKeptFiles); nothing when none.
    static void TellUndropped(const std::string& failed);
    // The file is on disk still, as the one its lock holds (not removed or
    // replaced since by hand or by another program).
    static bool IsKeptFileThere(const KeptFile& file);
    // The entry leaves the kept list; its files are removed (stored: those
    // left behind are told once the pass ends) or set aside (given up, told
    // with reason). One whose file a thread writes meanwhile is left for
    // that thread to end (KeptStore::ending).
    void EndKeep(IC_Chromatogram* chrom, bool stored, const std::string& reason = std::string());
    // The files of an entry out of the list dropped, as EndKeep says.
    void DropEnded(IC_Chromatogram* chrom, KeptStore& kept, bool stored, const std::string& reason);
    // The store of a kept chromatogram failed this pass (the server's words
    // in ZrDBClient's last error): the user is told once, at the first such
    // pass for a refusal no retry passes until a person changes the server
    // (ZrDBClient::IsBarred), else once it has failed five passes in a row
    // or for three minutes. It is still retried.
    void NotStoredYet(IC_Chromatogram* chrom);
    // The store of a kept chromatogram (or of every one being stored, chrom
    // null) has ended: the writes of its file held back meanwhile are told.
    void StoreEnded(IC_Chromatogram* chrom);
    // What m_undropped held; it is emptied.
    std::string TakeUndropped();
    // Shows the text to the user (IC_Event_ChromKept) and logs it.
    static void Tell(const std::string& text);

    std::mutex m_lock;
    std::vector<IC_Chromatogram*> m_chroms;
    // Holds out, and what Reload dropped while one was (guarded by m_lock).
    int m_holds = 0;
    std::vector<IC_Chromatogram*> m_retired;
    // Moved under m_lock by Reload, as it drops the list; read anywhere.
    std::atomic<unsigned> m_listGeneration{0};
    // The members of m_chroms, for a constant-time test on append.
    std::unordered_set<IC_Chromatogram*> m_listed;
    std::unique_ptr<ZrChromQueryInfo> m_query;

    // One store of kept chromatograms at a time, in order.
    std::mutex m_storeLock;
    // Guards the kept list and the retry thread's state. Taken last: held,
    // it takes no other lock (a chromatogram's, PendingChrom/.lock).
    std::mutex m_keptLock;
    std::vector<KeptStore> m_kept;
    // The files of chromatograms stored by the pass or start under way that
    // could not be removed, told at its end.
    std::string m_undropped;
    std::thread m_retry;
    std::condition_variable m_wake;
    bool m_quit = false;
    // The retry thread has not left its loop yet.
    bool m_retrying = false;
};
