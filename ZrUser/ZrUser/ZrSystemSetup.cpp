/*
 * Keeps the system settings in memory in step with their table rows. Loading turns the rows into
 * name and value pairs for Load, which sets the matching fields; saving compares new values with
 * GetValueMap, writes the differing ones through UpdateSystem and only then hands them to Load.
 * m_cs guards the fields and is not recursive, so SaveSystemSetup calls these methods without
 * holding it.
 */
#include "ZrUser/ZrUser/ZrSystemSetup.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <cstdlib>

namespace {

const char* const kAuditTrail = "bAuditTrail";
const char* const kAutoPDF = "bAutoPDF";
const char* const kPDFPath = "PDFPath";

}  // namespace

ZrSystemSetup& ZrSystemSetup::GetInstance()
{
    // Loading inside the static initializer makes other threads wait until the first load has
    // finished. If that load fails, the defaults stay and it is not repeated here.
    static ZrSystemSetup& instance = []() -> ZrSystemSetup& {
        static ZrSystemSetup setup;
        setup.LoadSystemSetup();
        return setup;
    }();
    return instance;
}

ZrSystemSetup::ZrSystemSetup() = default;

ZrSystemSetup::ZrSystemSetup(const ZrSystemSetup& other)
{
    std::lock_guard<std::mutex> lock(other.m_cs);
    m_bAuditTrail = other.m_bAuditTrail;
    m_bAutoPDF = other.m_bAutoPDF;
    m_strPDFPath = other.m_strPDFPath;
}

ZrSystemSetup& ZrSystemSetup::operator=(const ZrSystemSetup& other)
{
    if (this == &other)
        return *this;
    // The copy takes and releases the other object's lock before this one's is taken, so two
    // objects assigned to each other on two threads cannot deadlock.
    ZrSystemSetup copy(other);
    std::lock_guard<std::mutex> lock(m_cs);
    m_bAuditTrail = copy.m_bAuditTrail;
    m_bAutoPDF = copy.m_bAutoPDF;
    m_strPDFPath = std::move(copy.m_strPDFPath);
    return *this;
}

bool ZrSystemSetup::LoadSystemSetup()
{
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query("select * from tb_systemsetup order by ID", ZrDBParams{}, rows)) {
        ZRLOG(ZrSystemSetup, "ZrSystemSetup", WARNING) << "系统设置读取失败";
        return false;
    }
    std::map<std::string, std::string> settings;
    // For a repeated name the last row in ID order wins.
    for (const ZrQueryResult& row : rows)
        settings[row.GetValue("SetupName")] = row.GetValue("Value");
    Load(settings);
    return true;
}

void ZrSystemSetup::Load(const std::map<std::string, std::string>& settings)
{
    for (const auto& [name, value] : settings)
        Load(name, value);
}

void ZrSystemSetup::Load(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_cs);
    // atoi reads leading digits: "1" and "01" turn a switch on, while "0", "2" and "true" turn it
    // off.
    if (name == kAuditTrail)
        m_bAuditTrail = std::atoi(value.c_str()) == 1;
    else if (name == kAutoPDF)
        m_bAutoPDF = std::atoi(value.c_str()) == 1;
    else if (name == kPDFPath)
        m_strPDFPath = value;
}

std::map<std::string, std::string> ZrSystemSetup::GetValueMap()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return {{kAuditTrail, m_bAuditTrail ? "1" : "0"},
            {kAutoPDF, m_bAutoPDF ? "1" : "0"},
            {kPDFPath, m_strPDFPath}};
}

bool ZrSystemSetup::SaveSystemSetup(const std::map<std::string, std::string>& settings)
{
    std::map<std::string, std::string> current = GetValueMap();
    bool ok = true;
    for (const auto& [name, value] : settings) {
        auto it = current.find(name);
        // With bAutoPDF off, "0" is skipped as unchanged and "1" is stored. A name not in the map
        // is skipped without counting as a failure.
        if (it == current.end() || it->second == value)
            continue;
        if (UpdateSystem(name, value))
            Load(name, value);
        else
            ok = false;
    }
    return ok;
}

bool ZrSystemSetup::UpdateSystem(const std::string& name, const std::string& value)
{
    ZrDBPool_MySql& pool = ZrDBPool_MySql::GetInstance();
    bool exist = false;
    // A failed lookup ends here, since taking it for a missing row could insert the name a second
    // time.
    if (!pool.IsExist("select ID from tb_systemsetup where SetupName = ?", {name}, exist)) {
        ZRLOG(ZrSystemSetup, "ZrSystemSetup", WARNING) << "系统设置未能保存：" << name;
        return false;
    }
    bool ok = exist ? pool.Do("update tb_systemsetup set Value = ? where SetupName = ?", {value, name})
                    : pool.Insert("insert into tb_systemsetup(ID, SetupName, Value) values(0, ?, ?)",
                                  {name, value}) != -1;
    if (!ok)
        ZRLOG(ZrSystemSetup, "ZrSystemSetup", WARNING) << "系统设置未能保存：" << name;
    return ok;
}

bool ZrSystemSetup::GetAuditTrail()
{
    return true;
}

bool ZrSystemSetup::GetAutoPDF()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_bAutoPDF;
}

std::string ZrSystemSetup::GetPDFPath()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_strPDFPath;
}
