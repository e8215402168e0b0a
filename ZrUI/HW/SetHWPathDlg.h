#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

// Lets the user point the system to the workstation program "HW.exe".
class SetHWPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit SetHWPathDlg(const QString& path, QWidget* parent = nullptr);

    QString m_strPath;   // the result once the dialog ended with OK

public slots:
    void accept() override;

private slots:
    void OnBrowse();

private:
    QLineEdit* m_edit;
};
