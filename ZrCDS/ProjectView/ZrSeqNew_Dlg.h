#pragma once
// New and modify dialog of one sequence: its name and, on four tabs, the
// templates its tasks take. In modify mode a change asks for the reason;
// OK without a change closes without one.
#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

class IC_Seq;
class QLineEdit;
class ZrSeqTabController;

class ZrSeqNew_Dlg : public ZrOpDlg2<ZrDialog> {
    Q_OBJECT
public:
    ZrSeqNew_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent = nullptr);
    ~ZrSeqNew_Dlg() override;

    IC_Seq* GetObj() const;
    ZrSeqTabController* GetTabController() const { return m_pTabController; }
    QLineEdit* GetNameEdit() const { return m_nameEdit; }

    void OnOk();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnOk(); }

private:
    QLineEdit* m_nameEdit;
    CTabCtrlPane m_tabPane;
    ZrSeqTabController* m_pTabController = nullptr;
};
