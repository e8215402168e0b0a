#pragma once
// Modal chooser over the entries of a combo box, in a one-column grid.
#include <QComboBox>
#include <functional>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class ZrComboChooseReportController : public CEditReportController {
public:
    ~ZrComboChooseReportController() override = default;
    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    std::function<void()> m_onDblClk;
    QComboBox* m_pCombo = nullptr;
};

class ZrComboxChooseDlg : public ZrDialog {
    Q_OBJECT
public:
    // Shows the chooser over the combo box; a choice becomes its selection
    // and is told to onChosen.
    static void ComboxChoose(QComboBox* combo, std::function<void(int)> onChosen);
    ~ZrComboxChooseDlg() override;

    // The dialog being shown by ComboxChoose, or null.
    static ZrComboxChooseDlg* Current();
    CEditReportPane& GetPane() { return m_pane; }

    QComboBox* m_pCombo;
    std::function<void(int)> m_onChosen;
    CEditReportPane m_pane;
    ZrComboChooseReportController* m_pChooseController = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    ZrComboxChooseDlg(QComboBox* combo, std::function<void(int)> onChosen, QWidget* parent);
};
