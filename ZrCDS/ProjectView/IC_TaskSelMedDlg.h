#pragma once
// The dialogs that choose a task's analysis method, integration method,
// calibration and print template from their lists: the method selection of
// one task, and the fill of many rows with the chosen ones.
#include <string>

#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class IC_Task;
class QCheckBox;
class QComboBox;

// The four lists, each entry carrying its object, the task's own selected.
class ZrTaskMedListDlg : public ZrDialog {
    Q_OBJECT
public:
    ZrTaskMedListDlg(IC_Task* task, int templateId, bool sorted, QWidget* parent);

    // The GUIDs: the task's own until another entry is chosen.
    std::string m_integralGuid;
    std::string m_calibrateGuid;
    std::string m_printTemplateGuid;
    std::string m_medGuid;

protected:
    BOOL OnInitDialog() override;
    // The chosen entries' GUIDs into the members; lists without a choice
    // keep theirs.
    void TakeSelection();

    IC_Task* m_pTask;
    bool m_bSorted;
    QComboBox* m_cmbIntegral;
    QComboBox* m_cmbPrintTemplate;
    QComboBox* m_cmbCalibrate;
    QComboBox* m_cmbMed;
};

class IC_TaskSelMedDlg : public ZrTaskMedListDlg {
    Q_OBJECT
public:
    explicit IC_TaskSelMedDlg(IC_Task* task, QWidget* parent = nullptr);

    // The task's chromatograms are to be processed again.
    bool m_bRecalc = false;

protected:
    void OnOK() override;

private:
    QCheckBox* m_checkRecalc;
};

class ZrFillMedDlg : public ZrTaskMedListDlg {
    Q_OBJECT
public:
    explicit ZrFillMedDlg(IC_Task* task, QWidget* parent = nullptr);
    static bool GetFillMed(IC_Task* task, int& rows, std::string& integralGuid, std::string& calibrateGuid,
                           std::string& printTemplateGuid, std::string& medGuid);

    int m_rows = 0;

protected:
    void OnOK() override;

private:
    CEditNumber* m_editRows;
};
