#pragma once
// Views of the template of the chromatogram in the print view: the
// run-time pane with the section tabs, and the page header alone. Both are
// read-only and follow the template they are handed.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

#include <functional>

class ZrPrintTemplate;
class ZrPrintTemplateHeader_Dlg;
class ZrPrintTemplateRTTabController;

class ZrPrintTemplateRTDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrPrintTemplateRTDlg(ZrPrintTemplate* t, QWidget* parent = nullptr);
    ~ZrPrintTemplateRTDlg() override;

    // Before the window is made: the pages call it with the template.
    void SetTemplateChangedFunc(std::function<void(ZrPrintTemplate*)> f) { m_changedFunc = std::move(f); }
    void CreateWnd(QWidget* parent);
    void TemplateSelChanged(ZrPrintTemplate* t);
    void Refresh();
    void UpdateTitle();
    ZrPrintTemplate* GetTemplate() const { return m_template; }
    ZrPrintTemplateRTTabController* GetTabs() const { return m_tabs; }

    // "模板", with "-" and the name when the template has one.
    static QString TitleOf(const ZrPrintTemplate* t);

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    ZrPrintTemplate* m_template;
    CTabCtrlPane m_tabPane;
    ZrPrintTemplateRTTabController* m_tabs = nullptr;
    std::function<void(ZrPrintTemplate*)> m_changedFunc;
};

class ZrPrintTemplateHeaderRTDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrPrintTemplateHeaderRTDlg(ZrPrintTemplate* t, QWidget* parent = nullptr);
    ~ZrPrintTemplateHeaderRTDlg() override;
    void TemplateSelChanged(ZrPrintTemplate* t);
    ZrPrintTemplateHeader_Dlg* GetPage() const { return m_page; }

protected:
    BOOL OnInitDialog() override;

private:
    ZrPrintTemplate* m_template;
    ZrPrintTemplateHeader_Dlg* m_page = nullptr;
};
