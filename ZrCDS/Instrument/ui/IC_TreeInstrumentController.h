#pragma once
// The workstation's instrument tree: every instrument, and under each the
// sequences of the current project in user-made filters (folders) nested
// to any depth; context menus, label editing of filters, drag and drop
// within one instrument, run-state marks, and adding and modifying
// instruments through the instrument dialog.
#include <QIcon>
#include <functional>
#include <map>
#include <vector>

#include "ZrCDS/Project/InstrumentFilter.h"
#include "ZrUI/Tree/CTreeCtrlController.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"

class IC_Object;
class IC_Seq;
class ZrInstrument;
class ZrProject;

class IC_TreeInstrumentController : public CTreeCtrlController {
public:
    enum Image { IMG_INSTRUMENT, IMG_SEQ, IMG_CURRENT, IMG_RUNNING, IMG_STOPPED, IMG_FINISHED, IMG_FILTER };
    static constexpr int kMaxInstruments = 10;
    static constexpr int kLabelLimit = 32;

    IC_TreeInstrumentController() = default;

    void InitTreeCtrl() override;
    void FillTreeCtrl() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    UINT CreateDragScrollTimer() override;
    UINT CreateDragHoverTimer() override;
    bool IsDraggable(HTREEITEM item) override;
    bool CanDragTo(HTREEITEM item) override;
    void BeforeDrag() override;
    void EndDrag() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    bool BeginlabeleditTreeCtrl(HTREEITEM item) override;
    bool EndlabeleditTreeCtrl(HTREEITEM item, QString text) override;

    void SetCBAddMachineBefore(std::function<void(ZrInstrument*)> f) { m_cbBefore = std::move(f); }
    void SetCBAddMachine(std::function<void(ZrInstrument*, int)> f) { m_cbMachine = std::move(f); }
    void SetCBOpenSeq(std::function<void(IC_Seq*)> f) { m_cbOpenSeq = std::move(f); }
    // The sequence dialog of the host (new: 0, modify: 1); answers OK.
    void SetSeqDialog(std::function<bool(IC_Seq*, OpenFlag)> f) { m_seqDialog = std::move(f); }

    bool AddInstrument(HTREEITEM item = nullptr);
    bool ModifyMachine2(ZrInstrument* instrument);
    bool ModifyMachine(HTREEITEM item);
    bool OpenMachine(HTREEITEM item);
    bool ViewMachine(ZrInstrument* instrument);
    bool CreateSeq(HTREEITEM item);
    bool ModifySeq(HTREEITEM item);
    bool ExportSeq(HTREEITEM item);
    // Detector traces from chosen text files into the sequence.
    bool ImportTxt(HTREEITEM item);
    bool AddFilter(HTREEITEM item);
    bool DeleteFilter(HTREEITEM item);
    bool RenameItem(HTREEITEM item);

    void AddMachineUI(ZrInstrument* instrument);
    void ModifyMachineUI(ZrInstrument* instrument);
    bool AddSeq_UI(ZrInstrument* instrument, IC_Seq* seq);
    void DeleteInstrument(ZrInstrument* instrument);
    void DeleteSeq(ZrInstrument* instrument, IC_Seq* seq);
    void RenameSeqName(ZrInstrument* instrument, IC_Seq* seq);
    void StartSeq(IC_Seq* seq);
    void StopSeq(IC_Seq* seq);
    void FinishSeq(IC_Seq* seq);
    void SetCurSeq(HTREEITEM item);
    void ClearCurSeq();
    void RefreshSeqs();

    ZrInstrument* GetBelongInstrument(HTREEITEM item);
    HTREEITEM GetInstrumentItem(ZrInstrument* instrument);
    HTREEITEM GetSeqItem(HTREEITEM instrumentItem, IC_Seq* seq);
    HTREEITEM GetSeqItem(ZrInstrument* instrument, IC_Seq* seq);
    HTREEITEM AddChildObj(HTREEITEM parent, IC_Object* obj, int image, HTREEITEM after);
    HTREEITEM GetNewSeqPosition(IC_Seq* seq, HTREEITEM parent);
    HTREEITEM GetNewFilterPosition(HTREEITEM filterItem, HTREEITEM parent);
    HTREEITEM MoveToItem(HTREEITEM item, HTREEITEM newParent);
    HTREEITEM GetMoveTo(HTREEITEM item);
    bool IsBelong(HTREEITEM item, HTREEITEM ancestor);

    IC_Object* GetObj(HTREEITEM item) const;
    bool IsFilter(HTREEITEM item) const { return m_filters.count(item) != 0; }
    const tagInstrumentFilter* GetFilter(HTREEITEM item) const;
    int GetItemImage(HTREEITEM item) const;
    void SetItemImage(HTREEITEM item, int image);
    HTREEITEM GetCurSeqItem() const { return m_hCurSeq; }
    const std::map<HTREEITEM, tagInstrumentFilter>& GetFilterMap() const { return m_filters; }

private:
    void FillFilters(int parentId, HTREEITEM parentItem, const std::map<int, tagInstrumentFilter>& filters,
                     const std::map<int, std::vector<int>>& children, std::map<int, HTREEITEM>& items);
    void DeleteItemTree(HTREEITEM item);
    void UnmarkCurSeq();
    // The instrument and the current project a new sequence or filter of the
    // item goes into; false (the user told why) without them or the right.
    bool PlaceOfNew(HTREEITEM item, ZrInstrument*& instrument, ZrProject*& project);
    // The sequence's item and its instrument's item show the run state.
    void MarkSeq(IC_Seq* seq, int seqImage, int instrumentImage);
    // A right of the module; refused with a message.
    static bool Allowed(ZrModuleType module, ZrRoleRightType right);
    void RecordFilter(const char* verb, const tagInstrumentFilter& filter);

    std::function<void(ZrInstrument*)> m_cbBefore;
    std::function<void(ZrInstrument*, int)> m_cbMachine;
    std::function<void(IC_Seq*)> m_cbOpenSeq;
    std::function<bool(IC_Seq*, OpenFlag)> m_seqDialog;
    HTREEITEM m_hCurSeq = nullptr;
    std::vector<QIcon> m_images;
    std::map<HTREEITEM, tagInstrumentFilter> m_filters;
};
