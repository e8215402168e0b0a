/*
 * Declares a dialog that joins a list of templates to tabbed pages showing one of them. The base
 * dialog gets both halves through the two factory overrides, so the list and the tabs here are the
 * template-specific versions. The list can pass a template out through a callback, and the dialog
 * keeps its selection as a plain pointer that the caller reads.
 */
#pragma once
// The stored print templates: listed beside their pages, viewed, changed,
// renamed, deleted or chosen (mode 3: a double click chooses).
#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"

#include <functional>
#include <string>

class ZrPrintTemplate;
class ZrPrintTemplateOpenDlg;
class ZrPrintTemplateTabController;

class ZrPrintTemplateRecord : public CRecord_WebRecord<ZrPrintTemplate> {
public:
    using CRecord_WebRecord<ZrPrintTemplate>::CRecord_WebRecord;
};

class ZrPrintTemplateReportController : public ZrOpenReportController<ZrPrintTemplate, ZrOpenDlg> {
public:
    static constexpr int ID_DELETE = 111;

    ZrPrintTemplateReportController(ZrPrintTemplateOpenDlg* dlg, OpenFlag flag);
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    // Asks, takes a modification reason, deletes the focused template and
    // records the deletion.
    void OnDelete();

    // Empty until it is set, and calling an empty std::function throws, so test it before the
    // call.
    std::function<void(ZrPrintTemplate*)> m_dblClickFunc;

private:
    OpenFlag m_flag;
};

class ZrPrintTemplateOpenDlg : public ZrOpenDlg {
    Q_OBJECT
public:
    explicit ZrPrintTemplateOpenDlg(OpenFlag flag, QWidget* parent = nullptr);

    void OnDbClicked(ZrPrintTemplate* t);
    ZrPrintTemplate* GetSelTemplate() const { return m_pSelTemplate; }
    ZrPrintTemplateTabController* GetTemplateTabs() const;
    ZrPrintTemplateReportController* GetTemplateList() const;
    // There is one slot: a second call replaces the function set by the first.
    void SetSavedFunc(std::function<void(const std::string&)> f) { m_savedFunc = std::move(f); }

protected:
    ZrOpenTabController* CreateTabController() override;
    CEditReportController* CreateReportController() override;
    void DoSaveName(const QString& name) override;
    bool CheckName(const std::string& guid, const QString& name) override;
    void SelectRowOf(IC_Object* obj) override;

private:
    // Starts as null, so callers of GetSelTemplate must allow for no selection.
    ZrPrintTemplate* m_pSelTemplate = nullptr;
    std::function<void(const std::string&)> m_savedFunc;
};
