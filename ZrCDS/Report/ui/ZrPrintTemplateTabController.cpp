/*
 * Shows a template's sections as tabs and carries edits back to storage. InitTab builds the pages
 * one by one and records their titles, DoUpdate hands another template to the existing pages, and
 * Done stores the template only if a page was changed. The run-time variant builds the sections
 * without the header and connects their pages to its callback.
 */
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"

#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"

ZrPrintTemplateTabController::ZrPrintTemplateTabController(ZrPrintTemplate* t, OpenFlag flag)
    : ZrOpenTabController(t, flag)
{
}

ZrPrintTempalteSingle* ZrPrintTemplateTabController::Single() const
{
    // Null when there is no object and also when the object is of another class; the pages are
    // handed that null.
    return dynamic_cast<ZrPrintTempalteSingle*>(m_pObj);
}

ZrPrintTemplate* ZrPrintTemplateTabController::GetPrintTemplate() const
{
    return dynamic_cast<ZrPrintTemplate*>(m_pObj);
}

ZrPrintTemplateBase_Dlg* ZrPrintTemplateTabController::GetPage(int index) const
{
    if (index < 0 || index >= int(m_subPages.size()))
        return nullptr;
    // The QPointer turns null once its page is destroyed, so a valid index can still give null.
    return dynamic_cast<ZrPrintTemplateBase_Dlg*>(m_subPages[size_t(index)].data());
}

void ZrPrintTemplateTabController::InitTab()
{
    CTabCtrlController::InitTab();
    AddHeader();
    AddTemplateWnds(1);
}

void ZrPrintTemplateTabController::AddTemplatePage(int type)
{
    ZrPrintTemplateBase_Dlg* page = ZrCreatePrintTemplatePage(type, Single(), m_flag);
    page->CreateWnd(GetTabCtrl());
    // Comes after CreateWnd, so marks set while the controls are built do not make Done rewrite an
    // untouched template.
    page->SetChanged(false);
    // Titles are kept in page order, because DoUpdate pairs the two lists by index.
    m_titles.push_back(QString::fromStdWString(ZrPrintTemplate::GetTitle(type)));
    AddPage(m_titles.back(), page);
}

void ZrPrintTemplateTabController::AddHeader()
{
    AddTemplatePage(PrintPdfItemType_Header);
}

void ZrPrintTemplateTabController::AddTemplateWnds(int first)
{
    (void)first;  // the pages follow the ones already there
    for (int type : {PrintPdfItemType_Method, PrintPdfItemType_Chrom, PrintPdfItemType_Result,
                     PrintPdfItemType_SST, PrintPdfItemType_Calibrate})
        AddTemplatePage(type);
}

bool ZrPrintTemplateTabController::Done()
{
    ZrPrintTemplate* t = GetPrintTemplate();
    if (t == nullptr)
        return false;
    // Read before the base class runs, so the answer does not depend on what its Done leaves of
    // the pages' marks.
    const bool changed = IsChanged();
    ZrOpenTabController::Done();
    // Nothing changed: the stored rows and the modification time stay.
    if (!changed)
        return true;
    if (!t->UpdatePrintTemplate_Sql()) {
        REPORTLOG(WARNING) << "template " << t->m_name << " not stored";
        return false;
    }
    // Reached only after a successful write, so the listener never hears of a template that was
    // not stored.
    if (m_savedFunc)
        m_savedFunc(t->m_guid);
    return true;
}

void ZrPrintTemplateTabController::DoUpdate(IC_Object* obj)
{
    (void)obj;
    // No tabs but kept pages means the tabs were emptied. GetCount() grows with each append, so
    // the pages return at 0, 1, 2 and so on, and destroyed pages are skipped.
    if (GetCount() == 0)
        for (size_t i = 0; i < m_subPages.size() && i < m_titles.size(); ++i)
            if (m_subPages[i])
                AppendWnd(GetCount(), m_titles[i], m_subPages[i]);
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (auto* p = dynamic_cast<ZrPrintTemplateBase_Dlg*>(page.data()))
            p->SetTemplate(Single());
}

void ZrPrintTemplateTabController::Refresh()
{
    if (m_pObj != nullptr)
        DoUpdate(m_pObj);
}

void ZrPrintTemplateRTTabController::InitTab()
{
    CTabCtrlController::InitTab();
    AddTemplateWnds(0);
    // The function is copied into each page, so assigning m_changedFunc later does not reach pages
    // already built.
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (auto* p = dynamic_cast<ZrPrintTemplateBase_Dlg*>(page.data()))
            p->m_changeFunc = m_changedFunc;
}
