/*
 * Declares the name dialog: a caller sets the check function before running it and reads GetName
 * after it ends with 1.
 */
#pragma once
// Modal dialog in which the user types a name; refuses empty and taken names.
#include <QString>
#include <functional>
#include <string>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Edit/CSampleText.h"

class QLineEdit;

class ZrSetNameDlg : public ZrDialog {
    Q_OBJECT
public:
    ZrSetNameDlg(const QString& name, QWidget* parent);
    ZrSetNameDlg(const QString& title, const QString& name, QWidget* parent);

    void SetCheckFunc(std::function<bool(const std::string&)> func) { m_checkFunc = std::move(func); }
    QString GetName() const { return m_strName; }
    QLineEdit* GetEdit() const { return m_edit; }

    QString m_strTitle;
    QString m_strName;
    // Returns true when the name is already taken, which keeps the dialog open; when unset, any
    // name that is not empty is accepted.
    std::function<bool(const std::string&)> m_checkFunc;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void BuildTemplate();
    QLineEdit* m_edit = nullptr;
};
