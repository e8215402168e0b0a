#pragma once
// First tab of an analysis method: its column description and mobile
// phase, and taking both from a column of the column library (which every
// model page of the method then takes too).
#include <QString>
#include <functional>

#include "ZrUI/Pane/CSubDlgBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class ZrColumnInfo;
class ZrMethod_Analyse;

class ZrMethodPropertyContextPage : public CSubDlgBase {
    Q_OBJECT
public:
    enum : int { IDD = 15229, IDC_COLUMN = 1141, IDC_MOBILE = 1056, IDC_COLUMNS = 1011, IDC_CHOOSE = 1024,
                 IDC_SYNC = 1012 };

    ZrMethodPropertyContextPage(ZrMethod_Analyse* method, OpenFlag flag, QWidget* parent = nullptr);

    bool Check() override { return true; }
    bool Done() override;
    void Flush() override;
    QString GetTitle() override { return QStringLiteral("基本信息"); }

    // Takes the column's name and mobile phase; false for no column.
    bool SyncChromColumnInfo(ZrColumnInfo* column);
    void OnSync();
    void OnClickComboxChoose();
    void SetFuncSync(std::function<void(ZrColumnInfo*)> func) { m_funcSync = std::move(func); }

    QLineEdit* GetColumnEdit() const { return m_columnEdit; }
    QLineEdit* GetMobileEdit() const { return m_mobileEdit; }
    QComboBox* GetColumnBox() const { return m_columns; }

protected:
    BOOL OnInitDialog() override;

private:
    ZrMethod_Analyse* m_pMethod;
    QLineEdit* m_columnEdit;
    QLineEdit* m_mobileEdit;
    QComboBox* m_columns;
    QPushButton* m_choose;
    QPushButton* m_sync;
    std::function<void(ZrColumnInfo*)> m_funcSync;
    bool m_bFlushing = false;
};
