#pragma once
// The four template pages of a sequence: analysis method, integration
// method, calibration method and print template. Each offers "none" or
// one object of its list, shows the chosen object in a read-only view
// below the list, and writes the chosen GUID into the sequence only when
// the user touched the page.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

class CZrCalibrateView;
class IC_IntegralopReportController;
class IC_Object;
class IC_Seq;
class QComboBox;
class QRadioButton;
class ZrMethodTabController;
class ZrPrintTemplateTabController;

class ZrSeqBase_Dlg : public CSubDlgBase {
    Q_OBJECT
public:
    // placeholderId 0: the page has no view of the chosen object.
    ZrSeqBase_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent, int templateId, int comboId, const char* noneText,
                  const char* chooseText, int placeholderId);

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
    // The view of the chosen object; null before OnInitDialog and on a page
    // without one.
    QWidget* GetView() const { return m_pView; }

    void OnClickNone();
    virtual void OnClickChoose();
    void OnSelChange();

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

    // The page's objects, in the order to list them.
    virtual std::vector<IC_Object*> Objects() = 0;
    // The template GUID stored in the sequence; empty for none.
    virtual std::string SeqGuid() = 0;
    // The sequence's template as the page shows it (may be null).
    virtual IC_Object* CurrentObject() = 0;
    virtual void WriteGuid(const std::string& guid) = 0;
    // The refusals of "choose" with an empty list and without a choice.
    virtual QString EmptyText() = 0;
    virtual QString NoChoiceText() = 0;
    // False leaves the page as it is on Flush.
    virtual bool CanFlush() { return true; }
    // Makes the view of the chosen object in rect; null for none.
    virtual QWidget* CreateView(const QRect& rect)
    {
        (void)rect;
        return nullptr;
    }
    // Shows obj in the view.
    virtual void ShowInView(IC_Object* obj) { (void)obj; }

    IC_Seq* m_pSeq;  // not owned, may be null

private:
    void ShowChoice(bool choose);

    QRadioButton* m_none;
    QRadioButton* m_choose;
    QComboBox* m_combo;
    QWidget* m_placeholder = nullptr;
    QWidget* m_pView = nullptr;  // owned by the derived page
};

class ZrSeqChromMed_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqChromMed_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);
    ~ZrSeqChromMed_Dlg() override;

    ZrMethodTabController* GetMethodTabs() const { return m_pTabs.get(); }

protected:
    std::vector<IC_Object*> Objects() override;
    std::string SeqGuid() override;
    IC_Object* CurrentObject() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现色谱方法，请先添加色谱方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个色谱方法！"); }
    bool CanFlush() override;
    QWidget* CreateView(const QRect& rect) override;
    void ShowInView(IC_Object* obj) override;

private:
    CTabCtrlPane m_tabPane;
    std::unique_ptr<ZrMethodTabController> m_pTabs;
};

class ZrSeqIntegral_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqIntegral_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);
    ~ZrSeqIntegral_Dlg() override;
    // "选择积分方法" also shows the method chosen in the list.
    void OnClickChoose() override;

    IC_IntegralopReportController* GetOpsTable() const { return m_pOps.get(); }

protected:
    std::vector<IC_Object*> Objects() override;
    std::string SeqGuid() override;
    IC_Object* CurrentObject() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现积分方法，请先创建积分方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个积分方法！"); }
    QWidget* CreateView(const QRect& rect) override;
    void ShowInView(IC_Object* obj) override;

private:
    CEditReportPane m_opsPane;
    std::unique_ptr<IC_IntegralopReportController> m_pOps;
};

class ZrSeqCalibrate_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqCalibrate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);
    ~ZrSeqCalibrate_Dlg() override;

    CZrCalibrateView* GetCalibrateView() const { return m_pCalibrateView.get(); }

protected:
    std::vector<IC_Object*> Objects() override;
    std::string SeqGuid() override;
    IC_Object* CurrentObject() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现校准方法，请先创建校准方法！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择一个校准方法！"); }
    QWidget* CreateView(const QRect& rect) override;
    void ShowInView(IC_Object* obj) override;

private:
    std::unique_ptr<CZrCalibrateView> m_pCalibrateView;
};

class ZrSeqReportTemplate_Dlg : public ZrSeqBase_Dlg {
    Q_OBJECT
public:
    ZrSeqReportTemplate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent);
    ~ZrSeqReportTemplate_Dlg() override;
    bool Done() override;

    ZrPrintTemplateTabController* GetTemplateTabs() const { return m_pTabs.get(); }

protected:
    std::vector<IC_Object*> Objects() override;
    std::string SeqGuid() override;
    IC_Object* CurrentObject() override;
    void WriteGuid(const std::string& guid) override;
    QString EmptyText() override { return QStringLiteral("未发现打印模板，请先创建打印模板！"); }
    QString NoChoiceText() override { return QStringLiteral("必须选择打印模板！"); }
    QWidget* CreateView(const QRect& rect) override;
    void ShowInView(IC_Object* obj) override;

private:
    CTabCtrlPane m_tabPane;
    std::unique_ptr<ZrPrintTemplateTabController> m_pTabs;
};
