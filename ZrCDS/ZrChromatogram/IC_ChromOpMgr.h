#pragma once
// The manual integration operations of one chromatogram: the operations in
// force and those undone, and the peak and shape lookups the operations
// work through.
#include <functional>
#include <stack>
#include <string>
#include <vector>

#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"

class IC_Chromatogram;

// Where the managers store each step of their operations; set by the
// data-system store. Without it nothing is stored.
struct IC_ChromOpStore {
    std::function<bool(const std::string& chromGuid, IC_ChromOp* op, int doFlag)> add;
    std::function<bool(const std::string& chromGuid, std::vector<IC_ChromOp*>& out)> get;
    std::function<bool(const std::string& chromGuid)> clear;
};

class IC_ChromOpMgr {
public:
    explicit IC_ChromOpMgr(IC_Chromatogram* chrom) : m_chrom(chrom) {}
    IC_ChromOpMgr(const IC_ChromOpMgr&) = delete;
    IC_ChromOpMgr& operator=(const IC_ChromOpMgr&) = delete;
    ~IC_ChromOpMgr();

    static void SetStore(IC_ChromOpStore store);

    // None for kinds that have no manual operation.
    static IC_ChromOp* CreateChromOp(ChromOpType type, const ZrFPoint& a, const ZrFPoint& b);

    IC_Chromatogram* GetChrom() { return m_chrom; }
    std::string GetChromGuid();
    std::stack<IC_ChromOp*>& GetChromOps() { return m_done; }
    // Oldest first, ahead of what the vector held.
    void GetChromOps(std::vector<IC_ChromOp*>& out);
    size_t GetRedoCount() const { return m_redo.size(); }
    IC_ChromOp* PeekDone() const { return m_done.empty() ? nullptr : m_done.top(); }
    IC_ChromOp* PeekRedo() const { return m_redo.empty() ? nullptr : m_redo.top(); }

    // Pushes the stored operations in force in the order received.
    void GetOp_Sql(const std::string& chromGuid);
    // Stores one step: 1 done, 0 undone, 2 redone.
    void AddOp_Sql(IC_ChromOp* op, int doFlag);

    // Pushes a new operation without applying it; empties the redo stack.
    // The step waits for SavePending.
    IC_ChromOp* AddOp(ChromOpType type, const ZrFPoint& a, const ZrFPoint& b);
    // Takes over operations in the order they were made.
    void PushOp(IC_ChromOp* op);
    // Applies the step (also when the operation answers false); it waits
    // for SavePending. Undoing a step not yet stored only drops it.
    bool Do(IC_ChromOp* op);
    IC_ChromOp* UnDo();
    IC_ChromOp* ReDo();
    // Moves the last operation between the stacks without touching the
    // peaks, for hosts that changed the peaks another way.
    IC_ChromOp* UnDoPending();
    IC_ChromOp* ReDoPending();

    // An audit line of an operation, written with the save's reason.
    void AddPendingAudit(const std::string& content);
    bool HasPending() const { return !m_pending.empty(); }
    // Writes the waiting steps and audit lines in the order made, the lines
    // with the reason; false (the rest kept waiting) on the first refused.
    bool SavePending(const std::string& reason);
    // Forgets the waiting steps and takes the stored operations again.
    void ReloadOps();
    // Deletes the stored operations and their log, then the done stack.
    void ClearOps();

    std::vector<ZrPeak*>& GetPeakOps();
    std::vector<ZrPeakShape*>& GetPeakShapes();
    ZrPeak* GetPeak(const ZrFPoint& p);
    ZrPeak* GetPeakNext(const ZrFPoint& p);
    ZrPeak* GetPeakPrev(const ZrFPoint& p);
    ZrPeak* GetPeakNext_ValleyOrEnd(ZrFPoint::Type type, const ZrFPoint& p);
    ZrPeak* GetPeakPrev_ValleyOrEnd(ZrFPoint::Type type, const ZrFPoint& p);
    ZrPeak* GetPeakNext(ZrPeak* peak);
    ZrPeak* GetPeakPrev(ZrPeak* peak);
    void GetPeaks(std::vector<ZrPeak*>& out, ZrPeak* first, ZrPeak* last);
    ZrPeakShape* FindPeakShape(ZrPeak* peak);
    ZrPeakShape* GetPeakShape(ZrPeak* peak) { return FindPeakShape(peak); }
    ZrPeakShape* GetPeakShape(const ZrFPoint& p);
    void GetPeakShapes(std::vector<ZrPeakShape*>& out, const ZrFPoint& a, const ZrFPoint& b);
    bool IsOverLapFirstPeak(ZrPeak* peak);
    bool IsOverLapLastPeak(ZrPeak* peak);
    ZrPeak* GetFirstPeak(ZrPeak* peak);
    ZrPeak* GetLastPeak(ZrPeak* peak);

    void AddPeak(ZrPeak* peak, bool before);
    void AddPeak(ZrPeak* peak, ZrPeak* reference, bool before);
    void ErasePeak(ZrPeak* peak);
    void ErasePeaks(std::vector<ZrPeak*>& peaks);
    void AddRidingPeaks(ZrPeak* parent, std::vector<ZrPeak*>& riders);
    void EraseRidingPeaks(ZrPeak* parent, std::vector<ZrPeak*>& riders);
    void _AddPeakShape(ZrPeakShape* shape);
    void AddPeakShapes(std::vector<ZrPeakShape*>& shapes);
    void AddPeakRidingShapes(ZrPeak* parent, std::vector<ZrPeakShape*>& shapes);
    int GetNeedHorzDealType(ZrPeak* peak, ZrPeak* next, bool& split);

private:
    // A step (op set) or an audit line (op null) waiting for the save.
    struct PendingStep {
        IC_ChromOp* op = nullptr;
        int doFlag = 1;
        std::string audit;
    };
    void AddPendingStep(IC_ChromOp* op, int doFlag);
    void DeleteRedo();

    IC_Chromatogram* m_chrom;
    std::vector<PendingStep> m_pending;
    // Operations left the stacks while a waiting step still names them.
    std::vector<IC_ChromOp*> m_retired;
    std::stack<IC_ChromOp*> m_done;
    std::stack<IC_ChromOp*> m_redo;
};
