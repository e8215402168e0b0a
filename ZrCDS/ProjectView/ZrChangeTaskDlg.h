#pragma once
// Dialogs that change one task of a finished or stopped run in place: its
// names, its sample type, its sample preparation. Each asks the
// modification reason, stores the change, passes it on to the task's
// chromatograms and records it; OK with nothing changed just closes.
#include <QString>

#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class IC_Task;
class QComboBox;
class QLineEdit;
class QToolButton;

class ZrChangeTaskNameDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrChangeTaskNameDlg(IC_Task* task, QWidget* parent = nullptr);

    void OnClickChromName();
    void OnEditChanged() { m_bChanged = true; }
    bool IsChanged() const { return m_bChanged; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IC_Task* m_pTask;
    bool m_bChanged = false;
    QLineEdit* m_editID;
    QLineEdit* m_editName;
    QLineEdit* m_editChromName;
    QToolButton* m_btnChromName;
};

class ZrChangeSampleTypeDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrChangeSampleTypeDlg(IC_Task* task, QWidget* parent = nullptr);
    void OnEditChanged() { m_bChanged = true; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IC_Task* m_pTask;
    bool m_bChanged = false;
    QComboBox* m_cmbType;
};

class ZrChangeTaskMassicDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrChangeTaskMassicDlg(IC_Task* task, QWidget* parent = nullptr);
    void OnEditChanged() { m_bChanged = true; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IC_Task* m_pTask;
    bool m_bChanged = false;
    CEditNumber* m_edit[3];
};

// The placeholders of a chromatogram-name template, in menu order:
// (menu text, command, appended token).
struct ZrChromNameToken {
    const char* text;
    int command;
    const char* token;
};
extern const ZrChromNameToken kChromNameTokens[13];
// Shows the placeholder menu at the cursor; the chosen token, or empty.
QString ZrChooseChromNameToken(QWidget* owner);
