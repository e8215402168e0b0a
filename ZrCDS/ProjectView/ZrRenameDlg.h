#pragma once
// Asks for a new name in place of an old one; the caller sets the old name,
// the length limit and the name check before DoModal and reads the new name
// after IDOK.
#include <QString>
#include <functional>

#include "ZrUI/Dialog/ZrDialog.h"

class QLineEdit;

class ZrRenameDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrRenameDlg(QWidget* parent = nullptr);

    QLineEdit* GetEdit() const { return m_edit; }

    QString m_strOldName;
    QString m_strNewName;
    int m_nLimit = 100;
    // Asked only for a name that differs from the old one; a false answer
    // keeps the dialog open and the check tells the user why. Names are
    // stored through bound values, so any character is fine by default.
    std::function<bool(QString)> m_checkFunc;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
};
