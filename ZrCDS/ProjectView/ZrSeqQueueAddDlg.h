#pragma once
// Chooser of a sequence of the current project on one instrument, for
// the queue window: a double click on a row chooses it.
#include <functional>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Seq;
class ZrInstrument;

class IC_SeqRecord : public CEditRecord {
public:
    explicit IC_SeqRecord(IC_Seq* seq);
    IC_Seq* m_pSeq;  // not owned
};

class IC_SeqReportController : public CEditReportController {
public:
    explicit IC_SeqReportController(const std::vector<IC_Seq*>& seqs) : m_seqs(seqs) {}

    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    std::function<void()> m_onDblClk;

private:
    std::vector<IC_Seq*> m_seqs;
};

class ZrSeqQueueAddDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrSeqQueueAddDlg(ZrInstrument* instrument, QWidget* parent = nullptr);
    ~ZrSeqQueueAddDlg() override;

    // The sequence of the focused row, or null.
    IC_Seq* GetSeq();
    IC_SeqReportController* GetController() { return &m_controller; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    static std::vector<IC_Seq*> SeqsOf(ZrInstrument* instrument);

    ZrInstrument* m_pInstrument;
    IC_SeqReportController m_controller;
    CEditReportPane m_pane;
};
