#pragma once
// "积分方法名称": the name under which a chromatogram's method is saved,
// new or replacing the library method of that name.
#include <QString>
#include <functional>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IntegralInfo;
class QLineEdit;

// The library methods; a selection is handed to the callback.
class ZrIntegralReportController : public CEditReportController {
public:
    explicit ZrIntegralReportController(std::function<bool(IntegralInfo*)> onSel) : m_onSel(std::move(onSel)) {}
    bool InitReport() override;
    bool FillReport() override;
    void OnReportSelChanged(int row) override;

private:
    std::function<bool(IntegralInfo*)> m_onSel;
};

class ZrIntegralName_Dlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrIntegralName_Dlg(QWidget* parent = nullptr);

    bool SelChange(IntegralInfo* method);
    QLineEdit* GetEdit() const { return m_edit; }
    CEditReportPane& GetPane() { return m_pane; }

    QString m_strName;
    // The library method of that name, when the name is not new.
    IntegralInfo* m_pReplace = nullptr;
    bool m_bNew = true;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    ZrIntegralReportController m_controller;
    CEditReportPane m_pane;
    QLineEdit* m_edit = nullptr;
};
