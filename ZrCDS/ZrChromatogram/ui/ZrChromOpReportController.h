#pragma once
// The read-only grid of a processing view that lists the manual
// integration operations in force on its chromatogram, oldest first.
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_ChromOp;
class IC_ChromOpMgr;

// One row; the operation belongs to the chromatogram's manager.
class ZrChromOpRecord : public CEditRecord {
public:
    explicit ZrChromOpRecord(IC_ChromOp* op) : m_op(op) {}
    // Number (the row's position + 1), name, times of A and B, validity,
    // operation time.
    void CreateItems(int position);
    IC_ChromOp* GetOp() const { return m_op; }

private:
    IC_ChromOp* m_op;
};

class ZrChromOpReportController : public CEditReportController {
public:
    explicit ZrChromOpReportController(IC_ChromOpMgr* mgr) : m_mgr(mgr) {}
    ~ZrChromOpReportController() override = default;

    bool InitReport() override;
    bool FillReport() override;
    // The grid has no context menu.
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    void UpdateChromOpMgr(IC_ChromOpMgr* mgr);
    void AddOneRecord(IC_ChromOp* op);
    // Kept in step with the manager's done stack by the operation event.
    void Do(IC_ChromOp* op);
    void UnDo(IC_ChromOp* op);
    void ReDo(IC_ChromOp* op);

private:
    IC_ChromOpMgr* m_mgr;
};
