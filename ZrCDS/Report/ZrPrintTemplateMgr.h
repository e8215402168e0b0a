#pragma once
// The process-wide list of print templates, loaded from the store on first
// use, with a built-in default template that is never stored. User-interface
// thread only.
#include <memory>
#include <string>
#include <vector>

class ZrPrintTemplate;

class ZrPrintTemplateMgr {
public:
    static ZrPrintTemplateMgr& GetInstance();
    ~ZrPrintTemplateMgr();
    ZrPrintTemplateMgr(const ZrPrintTemplateMgr&) = delete;
    ZrPrintTemplateMgr& operator=(const ZrPrintTemplateMgr&) = delete;

    std::vector<ZrPrintTemplate*>& GetPrintTemplates() { return m_templates; }
    // Stores the template and takes ownership; false when the store failed,
    // and then the template is not listed and stays the caller's.
    bool AddPrintTemplate(ZrPrintTemplate* t);
    // Deletes the stored template and unlists it; the object lives on (the
    // caller owns it now).
    bool DelPrintTemplate(ZrPrintTemplate* t);
    // The template of that GUID, else the default template; never null.
    ZrPrintTemplate* GetPrintTemplate(const std::string& guid);
    ZrPrintTemplate* GetDefaultTemplate() { return m_default.get(); }
    // Appends every stored template again.
    bool GetPrintTemplate_Sql();
    bool AddPrintTemplate_Sql(ZrPrintTemplate* t);
    bool DelPrintTemplate_Sql(ZrPrintTemplate* t);
    // True when another template (not guid) bears the name, case ignored.
    bool IsPrintTemplateNameExist(const std::string& guid, const std::wstring& name);

    // Drops every listed template and loads the store again (used when the
    // database changes under a running process, as between tests).
    void Reload();

private:
    ZrPrintTemplateMgr();
    void Clear();

    std::vector<ZrPrintTemplate*> m_templates;
    std::unique_ptr<ZrPrintTemplate> m_default;
};
