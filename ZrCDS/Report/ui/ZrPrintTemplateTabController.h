#pragma once
// The template pages as tabs: the open dialog and the batch print dialog
// show "页眉" and the five sections; the run-time pane only the sections.
#include "ZrDevicePlus/ui/ZrOpenTabController.h"

#include <functional>
#include <string>
#include <vector>

class ZrPrintTemplate;
class ZrPrintTemplateBase_Dlg;
class ZrPrintTempalteSingle;

class ZrPrintTemplateTabController : public ZrOpenTabController {
public:
    ZrPrintTemplateTabController(ZrPrintTemplate* t, OpenFlag flag);

    void InitTab() override;
    // Stores the pages into the template; when any page was changed the
    // template's rows are rewritten and the saved function told.
    bool Done() override;
    // Every page shows the controller's (new) template, unchanged.
    void DoUpdate(IC_Object* obj) override;
    void Refresh();
    ZrPrintTemplate* GetPrintTemplate() const;
    ZrPrintTemplateBase_Dlg* GetPage(int index) const;

    // Called with the template's GUID after the pages were stored.
    std::function<void(const std::string&)> m_savedFunc;

protected:
    void AddHeader();
    void AddTemplateWnds(int first);
    ZrPrintTempalteSingle* Single() const;
    void AddTemplatePage(int type);

    // Tab titles of the pages, to show them again after the tabs were
    // emptied (a deleted template).
    std::vector<QString> m_titles;
};

// The run-time pane's tabs: no header tab; the pages tell the
// template-changed function of clicks.
class ZrPrintTemplateRTTabController : public ZrPrintTemplateTabController {
public:
    using ZrPrintTemplateTabController::ZrPrintTemplateTabController;
    void InitTab() override;

    std::function<void(ZrPrintTemplate*)> m_changedFunc;
};
