#pragma once
// An integration method: the minimum values that steer peak detection, the
// timed integration operations with undo and redo, and the GUIDs that tie a
// copy to a chromatogram and to a baseline chromatogram.
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

class IntegralInfo : public IC_Object {
public:
    IntegralInfo();
    // A copy with its own operations, a new GUID, no chromatogram and empty
    // stacks.
    IntegralInfo(const IntegralInfo& other);
    // Copies the values and a deep copy of the operations; the stacks are
    // emptied, since they would point into the other method's list.
    IntegralInfo& operator=(const IntegralInfo& other);
    ~IntegralInfo() override;

    void SetValue(const IntegralInfo& other);
    bool IsEqual(const IntegralInfo& other) const;
    // A stored library method stores its new name at once.
    void SetName(const std::wstring& name) override;
    // Replaces the stored library method by this one.
    bool UpdateIntegral_Sql();

    // The merged integration ranges; empty without range operations.
    void GetSpans(std::vector<ZrIntegralOp>& out);
    bool IsCanNegative(double time);
    ZrIntegralOp* GetIntegralOp(ChromOpType type);
    void GetChromOps(std::vector<ZrIntegralOp*>& out);
    void GetOpsdynamic(std::vector<ZrIntegralOp*>& out);
    void GetChromOpsRange(std::vector<ZrIntegralOp*>& out);
    void GetChromOpsManual(std::vector<ZrIntegralOp*>& out);
    static void GetSelOps(std::vector<ZrIntegralOp>& out);
    bool GetMinValueByType(ChromOpType type, double& value);
    void DoMin(ChromOpType type, double& value);

    // Takes the operation over. A minimum type only changes the value: the
    // caller keeps its operation and the undo stack gets the method's own
    // copy of it. An operation the method took out (undone or deleted) is
    // left alone: only a step brings it back.
    void AddOrUpdateOp(const std::string& chromGuid, ZrIntegralOp* op);
    void EraseOp(const std::string& chromGuid, ZrIntegralOp* op);
    // Removes the listed operations; the undo stack gets the method's own
    // copy of the deletion (the caller keeps deleteOp).
    void DoDel(ZrIntegralOp_DeleteOp* deleteOp);
    void ClearIntegralOps();
    ZrIntegralOp* UnDo();
    ZrIntegralOp* ReDo();

    // Store hooks; the method store is not part of this library yet.
    void AddOrUpdateOp_Sql() {}
    void UpdateMinValue_Sql() {}
    void UpdateIntegral(const std::string& chromGuid, const IntegralInfo& other);
    void UpdateBaseLineChrom(const std::string& chromGuid, const std::string& guid);

    // List maintenance for the operations' Do and UnDo.
    void AppendOp(ZrIntegralOp* op);
    void RemoveOps(const std::vector<ZrIntegralOp*>& ops);
    std::vector<ZrIntegralOp*>& GetOps() { return m_ops; }
    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    // The dispatcher told before the operations are freed or replaced: the
    // owning chromatogram's. Not copied with the method.
    void SetEventDispatcher(ZrEventDispatcher* events) { m_pEvents = events; }

    std::string ChromGuid;
    double Drift = 1.0;
    double TDBL = 1.0;
    int RisingTrend = 3;
    double Width = 0.0;
    double MinHeight = 0.0;
    double MinArea = 0.05;
    double Slope = 0.005;
    std::string baselinechromguid;

private:
    void CopyValues(const IntegralInfo& other);
    void CopyOps(const IntegralInfo& other);
    void DeleteOps();
    double* MinField(ChromOpType type);
    // Pushes an operation the method keeps (ownership passes) on the undo
    // stack.
    void PushOwned(ZrIntegralOp* op);

    std::vector<ZrIntegralOp*> m_ops;
    // Operations taken out of the list (undone or deleted) that a step may
    // bring back; kept, like the list's, till the operations are cleared.
    std::vector<ZrIntegralOp*> m_retired;
    std::vector<ZrIntegralOp*> m_undo;
    std::vector<ZrIntegralOp*> m_redo;
    // The minimum changes and deletions on the stacks: the method's own
    // copies, so an undo never reaches an operation its maker has freed.
    std::vector<std::unique_ptr<ZrIntegralOp>> m_stackOwned;
    ZrEventDispatcher* m_pEvents = nullptr;  // not owned
};

// Raised on a chromatogram's dispatcher by the processing pages when an
// integration operation is selected, added or deleted.
class ZrChrom_Event_IntegralOpCmd : public ZrEvent {
public:
    ZrChrom_Event_IntegralOpCmd(ZrIntegralOp* op, int kind) : m_op(op), m_kind(kind) {}
    std::string GetListenerID() override { return "ZrChrom_EventListenerIntegralOpCmd"; }

    ZrIntegralOp* m_op = nullptr;
    int m_kind = 1;
};

class ZrChrom_EventListenerIntegralOpCmd : public ZrEventListener {
public:
    ZrChrom_EventListenerIntegralOpCmd() { m_listenerId = "ZrChrom_EventListenerIntegralOpCmd"; }
};

// Raised on a chromatogram's dispatcher before its method's operations are
// freed or replaced (a discard, a reload, another method taken): whoever
// points at one of them lets go of it.
class ZrChrom_Event_IntegralOpsFreeing : public ZrEvent {
public:
    explicit ZrChrom_Event_IntegralOpsFreeing(IntegralInfo* method) : m_pIntegral(method) {}
    std::string GetListenerID() override { return "ZrChrom_EventListenerIntegralOpsFreeing"; }

    IntegralInfo* m_pIntegral;
};

class ZrChrom_EventListenerIntegralOpsFreeing : public ZrEventListener {
public:
    ZrChrom_EventListenerIntegralOpsFreeing() { m_listenerId = "ZrChrom_EventListenerIntegralOpsFreeing"; }
};
