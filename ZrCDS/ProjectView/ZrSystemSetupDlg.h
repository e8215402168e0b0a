#pragma once
// The system settings: audit trail on, automatic PDF after each run and
// the folder of those files. Only an administrator changes them, with a
// reason, and each changed value is recorded with its old and new value.
#include <map>
#include <string>

#include "ZrUI/Dialog/ZrDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class ZrSystemSetupDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrSystemSetupDlg(QWidget* parent = nullptr);

    // Shows the dialog modally; answers IDOK or IDCANCEL.
    static int ShowSystemSetupDlg();

    void OnBnClickedOk();
    void OnBnClickedBtnPdf();
    void OnBnClickedCheckAutopdf();

    // The settings as the controls show them, as stored.
    std::map<std::string, std::string> GetValues() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnBnClickedOk(); }

private:
    static bool CanChange();

    QCheckBox* m_checkAuditTrail = nullptr;
    QCheckBox* m_checkAutoPdf = nullptr;
    QLineEdit* m_editPath = nullptr;
    QPushButton* m_btnPdf = nullptr;
};
