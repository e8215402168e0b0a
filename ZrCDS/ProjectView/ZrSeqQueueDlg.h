#pragma once
// The queue window of one instrument: its queued sequences with their
// state and start time; adds a sequence of the current project, removes
// and moves one, starts the first runnable sequence and stops the running
// task. The instrument posts it the queue and run messages.
#include <QPushButton>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Seq;
class ZrInstrument;
class ZrSeqQueue;

class ZrSeqQueueRecord : public CEditRecord {
public:
    explicit ZrSeqQueueRecord(IC_Seq* seq);
    // Refreshes the state and start-time cells.
    void Update();

    IC_Seq* m_pSeq;  // not owned
};

class ZrSeqQueueReportController : public CEditReportController {
public:
    explicit ZrSeqQueueReportController(ZrSeqQueue* queue) : m_pQueue(queue) {}

    bool InitReport() override;
    bool FillReport() override;

    // Appends a row for a sequence the queue has just taken.
    void OnAdd(IC_Seq* seq);
    // Each answers false when nothing changed (no row focused, or refused
    // by the queue); focused says whether a row was focused.
    bool OnDel(bool& focused);
    bool OnUp(bool& focused);
    bool OnDown(bool& focused);
    // Refreshes the sequence's row; false when it has none.
    bool UpdateSeqState(IC_Seq* seq);
    ZrSeqQueueRecord* GetRecord(IC_Seq* seq);

private:
    bool Move(bool up, bool& focused);

    ZrSeqQueue* m_pQueue;
};

class ZrSeqQueueDlg : public CSubDlgBase {
    Q_OBJECT
public:
    explicit ZrSeqQueueDlg(ZrInstrument* instrument, QWidget* parent = nullptr);
    ~ZrSeqQueueDlg() override;

    void CreateWnd(QWidget* parent) override;
    bool Done() override { return true; }
    void Flush() override {}

    void OnAdd();
    void OnDel();
    void OnUp();
    void OnDown();
    void OnStart();
    void OnStop();

    ZrSeqQueueReportController* GetController() const { return m_pController; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    LRESULT OnAddSeq();
    LRESULT OnUpdateSeq(WPARAM seq);
    void Layout();

    ZrInstrument* m_pInstrument;  // not owned
    CEditReportPane m_pane;
    ZrSeqQueueReportController* m_pController;
    QWidget* m_place = nullptr;
    std::vector<QPushButton*> m_buttons;
};
