/*
 * Keeps the templates loaded through ZrDBTool in a list of raw pointers it owns, with the built-in
 * default held apart from that list. A new template is listed after its insert into the store has
 * succeeded, and a lookup whose GUID matches nothing falls back to the default. Clearing deletes
 * the listed objects, so pointers handed out earlier dangle after a reload, while the default
 * stays valid.
 */
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <QString>

#include <algorithm>

ZrPrintTemplateMgr& ZrPrintTemplateMgr::GetInstance()
{
    static ZrPrintTemplateMgr mgr;
    return mgr;
}

ZrPrintTemplateMgr::ZrPrintTemplateMgr() : m_default(std::make_unique<ZrPrintTempalteSingle>())
{
    m_default->m_name = "default";
    GetPrintTemplate_Sql();
}

ZrPrintTemplateMgr::~ZrPrintTemplateMgr()
{
    Clear();
}

void ZrPrintTemplateMgr::Clear()
{
    for (ZrPrintTemplate* t : m_templates)
        delete t;
    m_templates.clear();
}

void ZrPrintTemplateMgr::Reload()
{
    // Clearing has to come first because the load appends to the list; without it every stored
    // template would be listed twice.
    Clear();
    GetPrintTemplate_Sql();
}

bool ZrPrintTemplateMgr::AddPrintTemplate(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return false;
    // Listed only once stored: a template the store refused would vanish at
    // the next start while it looked saved.
    if (!AddPrintTemplate_Sql(t))
        return false;
    m_templates.push_back(t);
    return true;
}

bool ZrPrintTemplateMgr::DelPrintTemplate(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return false;
    const bool ok = DelPrintTemplate_Sql(t);
    auto it = std::find(m_templates.begin(), m_templates.end(), t);
    if (it != m_templates.end())
        m_templates.erase(it);
    return ok;
}

ZrPrintTemplate* ZrPrintTemplateMgr::GetPrintTemplate(const std::string& guid)
{
    for (ZrPrintTemplate* t : m_templates) {
        if (t->m_guid == guid)
            return t;
    }
    return m_default.get();
}

bool ZrPrintTemplateMgr::GetPrintTemplate_Sql()
{
    return ZrDBTool::GetInstance().GetPrintTemplates(m_templates);
}

bool ZrPrintTemplateMgr::AddPrintTemplate_Sql(ZrPrintTemplate* t)
{
    return ZrDBTool::GetInstance().AddPrintTemplate(t);
}

bool ZrPrintTemplateMgr::DelPrintTemplate_Sql(ZrPrintTemplate* t)
{
    return ZrDBTool::GetInstance().DelPrintTemplate(t);
}

bool ZrPrintTemplateMgr::IsPrintTemplateNameExist(const std::string& guid,
                                                  const std::wstring& name)
{
    // The comparison goes through QString to ignore case beyond ASCII letters too, so "Report" and
    // "report" count as the same name.
    const QString wanted = QString::fromStdWString(name);
    for (ZrPrintTemplate* t : m_templates) {
        if (QString::fromStdWString(t->GetName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return t->m_guid != guid;
    }
    return false;
}
