#pragma once
// Asks the user why stored data is changed; every editor calls it before it
// stores a change and abandons the change when it answers false.
#include <QString>
#include <string>

#include <rapidjson/document.h>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportController.h"

class QLineEdit;

class ZrModifyReasonDlg : public ZrDialog {
    Q_OBJECT
public:
    // Shows the dialog modally; on OK reason receives the typed text (UTF-8)
    // and the answer is true, otherwise reason is left as it was.
    static bool GetModifyReason(rapidjson::Document& changes, std::string& reason);
    // The same without a list of changed items (a deletion, a copy).
    static bool GetModifyReason(std::string& reason);
    // A deletion: "确定要删除吗" (OK, Cancel), then the reason; false when
    // either is cancelled.
    static bool GetDeleteReason(std::string& reason);
    // The dialog GetModifyReason shows at the moment, or null.
    static ZrModifyReasonDlg* Current();

    QLineEdit* GetEdit() const { return m_edit; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    ZrModifyReasonDlg(rapidjson::Document& changes, QWidget* parent);

    QLineEdit* m_edit = nullptr;
    QString m_reason;
};

// Grid controller of the changed items with their old and new values.
class CEditReportController_Reason : public CEditReportController {
public:
    explicit CEditReportController_Reason(rapidjson::Document& changes) : m_changes(changes) {}
    bool InitReport() override;

private:
    rapidjson::Document& m_changes;
};
