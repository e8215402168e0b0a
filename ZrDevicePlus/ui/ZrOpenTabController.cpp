/*
 * Keeps the pages of one object and passes requests on to them in the order they were added:
 * whether something changed, whether the input is valid, and taking the values over. Pages
 * destroyed elsewhere read as null and are skipped.
 */
#include "ZrDevicePlus/ui/ZrOpenTabController.h"

#include "ZrDevicePlus/IC_Object.h"

ZrOpenTabController::~ZrOpenTabController()
{
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        delete page.data();
    m_subPages.clear();
}

void ZrOpenTabController::AddPage(const QString& caption, CSubDlgBase* page)
{
    m_subPages.push_back(page);
    // The count before the append is the index behind the last tab.
    AppendWnd(GetCount(), caption, page);
}

bool ZrOpenTabController::IsChanged()
{
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (page && page->IsChanged())
            return true;
    return false;
}

bool ZrOpenTabController::Check()
{
    if (!m_pObj)
        return false;
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (page && !page->Check())
            return false;
    return true;
}

bool ZrOpenTabController::Done()
{
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (page)
            page->Done();
    return true;
}

void ZrOpenTabController::UpdateObject(IC_Object* obj)
{
    // The same object is not loaded again, so edits in its pages survive.
    if (!obj || obj == m_pObj)
        return;
    m_pObj = obj;
    DoUpdate(obj);
    // Cleared after the load, since filling the controls may itself mark a page as changed.
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (page)
            page->SetChanged(false);
}

void ZrOpenTabController::DelObject(IC_Object* obj)
{
    (void)obj;
    Release();
    m_pObj = nullptr;
}
