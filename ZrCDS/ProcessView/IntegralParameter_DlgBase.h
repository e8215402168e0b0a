#pragma once
// The settings page of one integration method's parameters (template
// 15214, the classic parameter form); the processing panel derives from it.
#include <QString>

#include "ZrUI/Pane/CSubDlgBase.h"

class CEditNumber;
class IntegralInfo;
class QLabel;
class QSpinBox;

class IntegralParameter_DlgBase : public CSubDlgBase {
    Q_OBJECT
public:
    IntegralParameter_DlgBase(IntegralInfo* method, OpenFlag flag, QWidget* parent);

    void CreateWnd(QWidget* parent) override;
    // The method's values into the texts and the form.
    void Flush() override;
    // The form into the method; false without a method.
    bool Done() override;

    void UpdateIntegral(IntegralInfo* method);
    void SetyUnitStr(const QString& unit) { m_strYUnit = unit; }
    IntegralInfo* GetIntegral() const { return m_pIntegral; }

    // Minimum peak width, minimum slope, drift, T. DBL, minimum height and
    // minimum area as texts.
    QString m_strWidth;
    QString m_strSlope;
    QString m_strDrift;
    QString m_strTDBL;
    QString m_strMinHeight;
    QString m_strMinArea;

protected:
    // A derived page with its own template and no parameter form.
    IntegralParameter_DlgBase(int templateId, IntegralInfo* method, OpenFlag flag, QWidget* parent);
    BOOL OnInitDialog() override;
    void InitUnit();

    IntegralInfo* m_pIntegral;  // not owned
    QString m_strYUnit;
    QSpinBox* m_pRisingTrend = nullptr;

private:
    void BuildForm();
    // Texts to the form's edits (toForm) or back.
    void Exchange(bool toForm);
};
