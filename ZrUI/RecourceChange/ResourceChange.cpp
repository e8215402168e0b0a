/*
 * Makes a named module current for the object's lifetime and restores the previous one at the end,
 * so nested objects must end in reverse order.
 */
#include "ZrUI/RecourceChange/ResourceChange.h"

#include "ZrTool/ZrTool/ZrLog.h"

ResourceChange::ResourceChange(QString moduleName)
{
    ZrResourceModule::ZrUIModule();   // the library's own module is always loaded
    HINSTANCE found = ZrResourceModule::GetModuleHandle(moduleName);
    m_hPrevious = ZrResourceModule::GetCurrent();
    ZRLOG(ResourceChange, "ResourceChange", INFO) << "切换资源:" << moduleName.toStdString();
    // An empty name changes nothing; an unregistered name makes the current module null, so
    // LoadString gives empty strings.
    if (!moduleName.isEmpty())
        ZrResourceModule::SetCurrent(found);
}

ResourceChange::~ResourceChange()
{
    const QString path = ZrResourceModule::GetModuleFileName(m_hPrevious);
    ZRLOG(ResourceChange, "ResourceChange", INFO) << "切换资源:" << path.toStdString();
    ZrResourceModule::SetCurrent(m_hPrevious);
}
