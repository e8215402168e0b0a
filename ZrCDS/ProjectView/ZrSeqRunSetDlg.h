#pragma once
// Asked before a sequence's next waiting task starts: an optional start
// delay in minutes, which the first injection waits once.
#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class IC_Seq;
class QCheckBox;

class ZrSeqRunSetDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrSeqRunSetDlg(IC_Seq* seq, QWidget* parent = nullptr);

    int GetTimer() const { return 0; }
    int GetZeroTimer() const { return 0; }
    QCheckBox* GetCheck() const { return m_check; }
    CEditNumber* GetEdit() const { return m_edit; }

protected:
    void OnOK() override;

private:
    IC_Seq* m_pSeq;  // not owned
    QCheckBox* m_check;
    CEditNumber* m_edit;
};
