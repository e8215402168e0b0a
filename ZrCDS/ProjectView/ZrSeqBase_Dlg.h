#pragma once
// The four template pages of a sequence: analysis method, integration
// method, calibration method and print template. Each offers "none" or
// one object of its list and writes the chosen GUID into the sequence
// only when the user touched the page.
#include <QString>
#include <string>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"

class IC_Object;
class IC_Seq;
class QComboBox;
class QRadioButton;

class ZrSeqBase_Dlg : public CSubDlgBase {
    Q_OBJECT
public:
    ZrSeqBase_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent, int templateId, int comboId, const char* noneText,
                  const char* chooseText);

    void CreateWnd(QWidget* parent) override;
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    bool Check() override;
    bool Done() override;
    void Flush() override;

    void SetSeq(IC_Seq* seq) { m_pSeq = seq; }
    IC_Seq* GetSeq() const { return m_pSeq; }
    QComboBox* GetCombo() const { return m_combo; }
    QRadioButton* GetNoneRadio() const { return m_none; }
    QRadioButton* GetChooseRadio() const { return m_choose; }

    void OnClickNone();
    void OnClickChoose();
    void OnSelChange();

protected:
    BOOL OnInitDialog() override;

    // The page's objects, in the order to list them.
    virtual std::vector<IC_Object*> Objects() = 0;
    // The GUID of the sequence's template; empty for none.
    virtual std::string CurrentGuid() = 0;
    // The sequence has a template of this kind.
    virtual bool HasTemplate() { return !CurrentGuid().empty(); }
    virtual void WriteGuid(const std::string& guid) = 0;
    // The refusals of "choose" with an empty list and without a choice.
    virtual QString EmptyText() = 0;
    virtual QString NoChoiceText() = 0;
    // Flush without a sequence: false leaves the page as it is.
    virtual bool FlushWithoutSeq() { return true; }

    IC_Seq* m_pSeq;  // not owned, may be null

private:
    void ShowChoice(bool choose);

    QRadioButton* m_none;
    QRadioButton* m_choose;
    QComboBox* m_combo;
};

class ZrSeqChromMed_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqChromMed_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);

protected:
    std::vector<IC_Object*> Objects() override;
    std::string CurrentGuid() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现色谱方法，请先添加色谱方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个色谱方法！"); }
    bool FlushWithoutSeq() override { return false; }
};

class ZrSeqIntegral_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqIntegral_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);

protected:
    std::vector<IC_Object*> Objects() override;
    std::string CurrentGuid() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现积分方法，请先创建积分方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个积分方法！"); }
};

class ZrSeqCalibrate_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqCalibrate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);

protected:
    std::vector<IC_Object*> Objects() override;
    std::string CurrentGuid() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现校准方法，请先创建校准方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个校准方法！"); }
};

class ZrSeqReportTemplate_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqReportTemplate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);
    bool Done() override;

protected:
    std::vector<IC_Object*> Objects() override;
    std::string CurrentGuid() override;
    bool HasTemplate() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现打印模板，请先创建打印模板！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择打印模板！"); }
};
