#pragma once
// The grid of an integration method's timed operations: its four minimum
// values as fixed rows, then every other operation. Editable over a
// chromatogram's own method (each accepted change goes into the method,
// the audit trail and the chromatogram's dispatcher), read-only over a
// library method.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_Chromatogram;
class IntegralInfo;

// One row; the operation belongs to the method or, for a minimum row, to
// the table.
class IntegralOpRecord : public CEditRecord {
public:
    enum Kind { KIND_TYPE = 0, KIND_TIMEA = 1, KIND_TIMEB = 2, KIND_VALUE = 3 };
    struct Change {
        double oldValue = 0.0;
        double newValue = 0.0;
        bool changed = false;
    };

    // editable: the user may change operations at all.
    IntegralOpRecord(ZrIntegralOp* op, bool editable);
    ZrIntegralOp* GetOp() const { return m_op; }
    // A cell of the kind was edited: the operation takes its value.
    void OnItemChanged(int kind, CEditReportController* table);
    // Which cells the type lets the user edit.
    void UpdateEditable();

    ZrIntegralOp* m_op;
    bool m_bChanged = false;
    std::map<int, Change> m_changes;

private:
    bool m_bEditable;
};

class IC_IntegralopReportController : public CEditReportController {
public:
    IC_IntegralopReportController(IC_Chromatogram* chrom, IntegralInfo* method, OpenFlag flag);
    ~IC_IntegralopReportController() override;

    bool InitReport() override;
    bool FillReport() override;
    // Commits an edited row first, so no typed value is left unannounced.
    void ReFreshReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    void OnReportSelChanged(int row) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    void UpdateChromIntegral(IC_Chromatogram* chrom, IntegralInfo* method);
    CEditRecord* AddRecord(ZrIntegralOp* op);
    IntegralOpRecord* GetRecord(ZrIntegralOp* op);
    void DealOp(ZrIntegralOp* op);

    void _OnAddOp(ZrIntegralOp* op);
    void OnAdd();
    void OnFilter();
    void OnReverse();
    void OnDel();
    bool OnAddRclick(CXTPReportRow* row);
    bool OnDelRclick(CXTPReportRow* row);

    // Commits every edited row (audit entry and event each).
    void CommitEdits();
    // Takes the text of a cell's editor left open, as leaving the cell
    // takes it; false when the cell refuses it (its box says why).
    bool EndEdit();
    // A value from outside the grid for a minimum row, committed as if typed
    // into the row.
    void SetMinValue(ChromOpType type, double value);
    // An operation made outside the grid (owned by the method afterwards),
    // added as the toolbar adds its own.
    void AddOp(ZrIntegralOp* op);

    IC_Chromatogram* GetChrom() const { return m_pChrom; }
    IntegralInfo* GetIntegral() const { return m_pIntegral; }
    ZrIntegralOp_Min* GetMinOp(ChromOpType type) const;

    // Called before an edit changes the chromatogram's method: a typed
    // value, a committed row, an added or deleted operation.
    std::function<void()> m_fnChanging;

private:
    bool CanModify() const;
    void Commit(IntegralOpRecord* record);
    void RaiseOpCmd(ZrIntegralOp* op);
    void Record(const std::string& content, const std::string& oldValue = std::string(),
                const std::string& newValue = std::string());
    void OnOpCmd();
    // The method's operations are about to be freed or replaced: the rows,
    // and an edit left in one, go before them.
    void OnOpsFreeing(ZrEvent* event);
    void ListenTo(IC_Chromatogram* chrom);
    void Changing();
    void AddOfType(ChromOpType type, double value);

    IC_Chromatogram* m_pChrom;
    IntegralInfo* m_pIntegral;
    OpenFlag m_openFlag;
    std::unique_ptr<ZrIntegralOp_Min> m_minWidth;
    std::unique_ptr<ZrIntegralOp_Min> m_minHeight;
    std::unique_ptr<ZrIntegralOp_Min> m_minArea;
    std::unique_ptr<ZrIntegralOp_Min> m_minSlope;
    ZrIntegralOp* m_pFocusOp = nullptr;   // the operation of the row focused last
    IntegralOpRecord* m_pSelRecord = nullptr;
    bool m_bCommitting = false;
    integralview::OpCmdListening m_listener;
    integralview::OpCmdListening m_freeing;
};

// The detail of an operation in audit texts: its times for the timed
// kinds, else its value.
std::string IntegralOpDetail(ZrIntegralOp* op);
