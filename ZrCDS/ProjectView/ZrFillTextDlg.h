#pragma once
// The small dialogs the task table asks its fill and row-count values with:
// each is shown by a static function that answers false (or 0) on cancel
// and refuses incomplete input by staying open.
#include <QString>

#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class QCheckBox;
class QLineEdit;

struct ZrFillText {
    QString text;
    int rows = 0;
    bool bStep = false;
    int step = 1;
};

class ZrFillTextDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrFillTextDlg(QWidget* parent = nullptr);
    static bool GetFillText(ZrFillText& result, const QString& initial, bool showStep);

    ZrFillText m_result;
    bool m_bShowStep = true;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_editText;
    CEditNumber* m_editRows;
    QCheckBox* m_checkStep;
    CEditNumber* m_editStep;
};

class ZrFillNumberDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrFillNumberDlg(QWidget* parent = nullptr);
    static bool GetFillNumber(int& rows, QString& text, int& step, int decimals, bool limit, float minimum,
                              float maximum, bool showStep);

    QString m_text;
    int m_rows = 0;
    int m_step = 1;
    int m_decimals = 0;
    bool m_bLimit = false;
    float m_min = 0.0f;
    float m_max = 100.0f;
    bool m_bShowStep = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CEditNumber* m_editText;
    CEditNumber* m_editRows;
    QCheckBox* m_checkStep;
    CEditNumber* m_editStep;
};

class ZrSetRowsDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrSetRowsDlg(QWidget* parent = nullptr);
    // The rows entered, 0 on cancel.
    static int GetRows();

    int m_rows = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CEditNumber* m_editRows;
};
