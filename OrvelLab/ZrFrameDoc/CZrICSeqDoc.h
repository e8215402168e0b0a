#pragma once
// The sequence window: the document holds a sequence and its instrument,
// the view shows the sequence's tasks in the task table.
#include <memory>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "ZrUI/Report/CEditReportPane.h"

class CEditReportController;
class CICTaskReportControler;
class IC_Seq;
class IC_TreeInstrumentController;
class ZrInstrument;

class CZrICSeqDoc : public CZrICDoc {
    Q_OBJECT
public:
    // tree: the frame's instrument tree, told when the window goes.
    explicit CZrICSeqDoc(IC_TreeInstrumentController* tree = nullptr);
    // The tree forgets its current sequence.
    ~CZrICSeqDoc() override;

    // The sequence when given; the instrument becomes the sequence's.
    bool OnOpenDocument(IC_Object* object) override;
    // "<instrument>-<sequence>", "无序列" without a sequence.
    void UpdateTitle() override;

    IC_Seq* GetSeq() const;
    ZrInstrument* GetInstrument() const { return m_pInstrument; }
    // Re-targets the document: the sequence and its instrument.
    void SetSeq(IC_Seq* seq, ZrInstrument* instrument);

private:
    IC_TreeInstrumentController* m_pTree;
    ZrInstrument* m_pInstrument = nullptr;  // not owned
};

// A view that hosts one report grid over its controller.
class CZrReportView : public CZrView {
    Q_OBJECT
public:
    explicit CZrReportView(CZrICDoc* doc);
    ~CZrReportView() override;

    // The controller to use; none here.
    virtual CEditReportController* CreateController() { return nullptr; }
    void OnInitialUpdate() override;

    CEditReportPane& GetPane() { return m_pane; }
    CEditReportController* GetController() const { return m_pController.get(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

    CEditReportPane m_pane;
    std::unique_ptr<CEditReportController> m_pController;
};

// The task table of the document's sequence.
class CZrSeqTaskReportView : public CZrReportView {
    Q_OBJECT
public:
    explicit CZrSeqTaskReportView(CZrICSeqDoc* doc);

    CEditReportController* CreateController() override;
    // Then the frame's run-mode box follows the active sequence window.
    void OnInitialUpdate() override;
    // The table shows the document's sequence again.
    void OnUpdate(CZrView* sender) override;

    CZrICSeqDoc* GetSeqDoc() const;
    IC_Seq* GetSeq() const;
    CICTaskReportControler* GetTaskController() const;
};
