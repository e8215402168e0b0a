#pragma once
// "设置查询条件": edits the chromatogram manager's query information and runs
// a query or shows every chromatogram again. Stays open beside the list.
#include <functional>

#include "ZrUI/Pane/CSubDlgBase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ZrChromQueryInfo;

class ZrChromQueryDlg : public CSubDlgBase {
    Q_OBJECT
public:
    explicit ZrChromQueryDlg(ZrChromQueryInfo* info, QWidget* parent = nullptr);

    void OnQuery();
    void OnShowAll();

    std::function<void(ZrChromQueryInfo*)> m_cbQuery;
    std::function<void()> m_cbShowAll;

protected:
    BOOL OnInitDialog() override;

private:
    // Copies each box into the query information and enables what hangs on it.
    void OnCheckName();
    void OnCheckSeq();
    void OnCheckDate();
    void OnCheckSampleType();
    void OnDateMode(int mode);

    ZrChromQueryInfo* m_pInfo;
    QCheckBox* m_chkName;
    QLineEdit* m_name;
    QCheckBox* m_chkSeq;
    QLineEdit* m_seqName;
    QPushButton* m_chooseSeq;
    QCheckBox* m_chkType;
    QComboBox* m_type;
    QCheckBox* m_chkDate;
    QRadioButton* m_modes[4];
    QDateEdit* m_from;
    QDateEdit* m_to;
};
