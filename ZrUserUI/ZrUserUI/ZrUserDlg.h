#pragma once
// The user list of the system, with its add and modify buttons. The caller
// opens the resource scope of this library and runs it modally.
#include <memory>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUserUI/ZrUserUI/ZrUserportController.h"

class ZrUserDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrUserDlg(QWidget* parent);
    ~ZrUserDlg() override;

    ZrUserportController* GetController() const { return m_pController.get(); }
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;

private:
    std::unique_ptr<ZrUserportController> m_pController;
    CEditReportPane m_pane;
};
