#pragma once
// System-wide switches kept in tb_systemsetup: the audit trail, the
// automatic PDF at the end of a run and the folder of those PDF files.
#include <map>
#include <mutex>
#include <string>

class ZrSystemSetup {
public:
    // The one instance, loaded from the store on first use.
    static ZrSystemSetup& GetInstance();
    // So that GetInstance()->GetAutoPDF() works as GetInstance().GetAutoPDF().
    ZrSystemSetup* operator->() { return this; }

    ZrSystemSetup(const ZrSystemSetup& other);
    ZrSystemSetup& operator=(const ZrSystemSetup& other);

    // Reads every row; false (fields unchanged) when the query fails.
    bool LoadSystemSetup();
    // Load(name, value) for each pair, in ascending name order.
    void Load(const std::map<std::string, std::string>& settings);
    // Sets the field of "bAuditTrail", "bAutoPDF" or "PDFPath"; other names
    // are ignored. A switch is on when its value reads as the integer 1.
    void Load(const std::string& name, const std::string& value);
    // "bAuditTrail" and "bAutoPDF" as "1" or "0", "PDFPath" the folder.
    std::map<std::string, std::string> GetValueMap();
    // Stores each of the three settings whose value differs from the
    // current one and takes it over once stored. False when any write
    // failed (that setting keeps its old value).
    bool SaveSystemSetup(const std::map<std::string, std::string>& settings);
    // Updates the row of that name, or inserts it.
    bool UpdateSystem(const std::string& name, const std::string& value);

    // Always true: the audit trail cannot be switched off.
    bool GetAuditTrail();
    bool GetAutoPDF();
    std::string GetPDFPath();

private:
    ZrSystemSetup();
    ~ZrSystemSetup() = default;

    mutable std::mutex m_cs;
    bool m_bAuditTrail = true;
    bool m_bAutoPDF = false;
    std::string m_strPDFPath;
};
