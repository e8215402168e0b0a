/*
 * Holds the method parts of one instrument in three parallel vectors, where one index stands for
 * the same part in each: device type, sub-device CLSID and owned part pointer. Lookups by CLSID go
 * through IndexOf, and lookups by machine type first ask the instrument for its sub-devices and
 * then match their CLSIDs here. Those type lookups need m_instrumentGuid to name an instrument the
 * manager knows; otherwise they find nothing. Adding, deleting and renaming also pass the change
 * on to the database tool.
 */
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"

ZrMethod_Analyse::ZrMethod_Analyse()
{
    m_objType = IC_OBJ_ANALYSIS_METHOD;
}

ZrMethod_Analyse::~ZrMethod_Analyse()
{
    // Entries may be null, since CopyFrom can store them; delete accepts null.
    for (ZrMethod* part : m_meds)
        delete part;
}

void ZrMethod_Analyse::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<ZrMethod_Analyse*>(source);
    // Copying from itself must stop here: the loop below would otherwise append to the vector it
    // is walking.
    if (other == nullptr || other == this)
        return;
    m_instrumentGuid = other->m_instrumentGuid;
    m_columnParam = other->m_columnParam;
    m_mobilePhase = other->m_mobilePhase;
    m_moduleDeviceGuids.insert(m_moduleDeviceGuids.end(), other->m_moduleDeviceGuids.begin(),
                               other->m_moduleDeviceGuids.end());
    m_moduleSubDeviceGuids.insert(m_moduleSubDeviceGuids.end(), other->m_moduleSubDeviceGuids.begin(),
                                  other->m_moduleSubDeviceGuids.end());
    // A part that is null or can't be copied still gets a null entry, so the indexes keep matching
    // the GUID vectors. With three source parts and a null second one, three entries are appended.
    for (ZrMethod* part : other->m_meds) {
        ZrMethod* copy = part ? part->Copy() : nullptr;
        if (copy)
            copy->CopyFrom(part);
        m_meds.push_back(copy);
    }
}

void ZrMethod_Analyse::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    ZrDBTool::GetInstance().UpdateAnalyseMedName(m_guid, m_name);
    // The database is updated even when no instrument is found; only the window message is left
    // out. PostMessage returns before the window handles it.
    if (ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(m_instrumentGuid))
        PostMessage(instrument->m_hMainWnd, WM_METHOD_RENAME, reinterpret_cast<WPARAM>(instrument),
                    reinterpret_cast<LPARAM>(this));
}

int ZrMethod_Analyse::IndexOf(const GUID& clsid) const
{
    for (size_t i = 0; i < m_moduleSubDeviceGuids.size(); ++i)
        if (m_moduleSubDeviceGuids[i] == clsid)
            return static_cast<int>(i);
    return -1;
}

// Null means either that the CLSID is unknown or that its entry holds no part.
ZrMethod* ZrMethod_Analyse::GetMethod(const GUID& clsid)
{
    const int i = IndexOf(clsid);
    return i < 0 ? nullptr : m_meds[i];
}

// Matches are appended to out without clearing it, and the parts stay owned by this method.
void ZrMethod_Analyse::GetMethodByType(ZrMachineType type, std::vector<ZrMethod*>& out)
{
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(m_instrumentGuid);
    if (instrument == nullptr)
        return;
    std::vector<ZrSubDevice*> subs;
    instrument->GetSubDeviceByType(type, subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        if (clsid == nullptr)
            continue;
        if (ZrMethod* part = GetMethod(*clsid))
            out.push_back(part);
    }
}

// The first detector, in the instrument's order, whose part is in use wins, and clsid receives its
// CLSID. Without an instrument or detectors the result is null and clsid stays untouched.
ZrMethod_Detector* ZrMethod_Analyse::GetDetectorMed(GUID& clsid)
{
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(m_instrumentGuid);
    if (instrument == nullptr)
        return nullptr;
    std::vector<ZrSubDevice*> detectors;
    instrument->GetSubDeviceByType(ZrMachineType_Detector, detectors);
    if (detectors.empty())
        return nullptr;
    ZrMethod* last = nullptr;
    for (ZrSubDevice* detector : detectors) {
        const GUID* id = detector->GetInterfaceCLSID();
        last = id ? GetMethod(*id) : nullptr;
        if (last != nullptr && last->bUse) {
            clsid = *id;
            return dynamic_cast<ZrMethod_Detector*>(last);
        }
    }
    if (const GUID* first = detectors.front()->GetInterfaceCLSID())
        clsid = *first;
    return dynamic_cast<ZrMethod_Detector*>(last);
}

// All three vectors grow together to keep the indexes aligned. Duplicates aren't rejected, and
// IndexOf finds the earliest. With store false only memory changes.
void ZrMethod_Analyse::AddMed(const GUID& clsid, const GUID& deviceType, ZrMethod* part, bool store)
{
    m_moduleDeviceGuids.push_back(deviceType);
    m_moduleSubDeviceGuids.push_back(clsid);
    m_meds.push_back(part);
    if (store)
        AddMed_Sql(clsid, deviceType, part);
}

void ZrMethod_Analyse::DelMed(const GUID& clsid)
{
    const int i = IndexOf(clsid);
    if (i < 0)
        return;
    // The same index leaves all three vectors: deleting index 1 of 3 moves entry 2 to 1 in each.
    // The part is freed before its pointer is erased.
    m_moduleDeviceGuids.erase(m_moduleDeviceGuids.begin() + i);
    m_moduleSubDeviceGuids.erase(m_moduleSubDeviceGuids.begin() + i);
    delete m_meds[i];
    m_meds.erase(m_meds.begin() + i);
    DelMed_Sql(clsid);
}

void ZrMethod_Analyse::AddMed_Sql(const GUID& clsid, const GUID& deviceType, ZrMethod* part)
{
    ZrDBTool::GetInstance().AddSubDeviceMed(part, m_guid, ZrTool::FormatGuid(clsid), ZrTool::FormatGuid(deviceType));
}

void ZrMethod_Analyse::DelMed_Sql(const GUID& clsid)
{
    ZrDBTool::GetInstance().DelSubDeviceMed(m_guid, ZrTool::FormatGuid(clsid));
}

void ZrMethod_Analyse::UpdateMedDiscribe_Sql()
{
    ZrDBTool::GetInstance().UpdateMedDiscribe(this);
}

bool ZrMethod_Analyse::IsEqual(ZrMethod_Analyse* other)
{
    if (other == nullptr || m_name != other->m_name || m_mobilePhase != other->m_mobilePhase ||
        m_columnParam != other->m_columnParam)
        return false;
    // Parts are paired by CLSID, not position, so a different order alone doesn't make methods
    // unequal. A null part on either side does.
    for (size_t i = 0; i < other->m_moduleSubDeviceGuids.size(); ++i) {
        ZrMethod* mine = GetMethod(other->m_moduleSubDeviceGuids[i]);
        ZrMethod* theirs = other->m_meds[i];
        if (mine == nullptr || theirs == nullptr || !theirs->IsEqual(mine))
            return false;
    }
    return true;
}

bool ZrMethod_Analyse::CheckDetectors(std::wstring& message)
{
    int parts = 0;
    int used = 0;
    for (ZrMethod* part : m_meds) {
        // The cast gives null for a null entry as well as for other kinds of part, so bUse is read
        // only on real detector parts.
        if (dynamic_cast<ZrMethod_Detector*>(part) == nullptr)
            continue;
        ++parts;
        used += part->bUse ? 1 : 0;
    }
    return CheckDetectorUse(parts, used, message);
}

bool ZrMethod_Analyse::CheckDetectorUse(int parts, int used, std::wstring& message)
{
    // A run waits for its start on a used detector: none in use would wait
    // for ever.
    if (parts > 0 && used == 0) {
        message = L"检测器不能被禁用";
        return false;
    }
    if (used > 1) {
        message = L"只能启用1个检测器";
        return false;
    }
    return true;
}
