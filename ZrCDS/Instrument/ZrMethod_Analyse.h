#pragma once
// An analysis method of one instrument: one method part per sub-device,
// keyed by the sub-device's interface CLSID, with the module type of its
// device beside it, plus the column and mobile-phase texts.
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrMethod;
class ZrMethod_Detector;

class ZrMethod_Analyse : public IC_Object {
public:
    ZrMethod_Analyse();
    ~ZrMethod_Analyse() override;
    ZrMethod_Analyse(const ZrMethod_Analyse&) = delete;
    ZrMethod_Analyse& operator=(const ZrMethod_Analyse&) = delete;

    // Meant for new, empty methods (the copies of tasks, chromatograms and
    // dialogs): the parts of the other method are appended as copies.
    void CopyFrom(ZrObj* source) override;
    ZrObj* Copy() override { return new ZrMethod_Analyse; }
    void SetName(const std::wstring& name) override;

    ZrMethod* GetMethod(const GUID& clsid);
    GUID& GetModuleDeviceGuid(int index) { return m_moduleDeviceGuids[index]; }
    GUID& GetModuleSubDeviceGuid(int index) { return m_moduleSubDeviceGuids[index]; }
    ZrMethod* GetMethodAt(int index) { return m_meds[index]; }
    int GetCount() const { return static_cast<int>(m_meds.size()); }
    void GetMethodByType(ZrMachineType type, std::vector<ZrMethod*>& out);
    ZrMethod_Detector* GetDetectorMed(GUID& clsid);

    // The method owns the part from then on.
    void AddMed(const GUID& clsid, const GUID& deviceType, ZrMethod* part, bool store);
    void DelMed(const GUID& clsid);
    void AddMed_Sql(const GUID& clsid, const GUID& deviceType, ZrMethod* part);
    void DelMed_Sql(const GUID& clsid);
    void UpdateMedDiscribe_Sql();
    bool IsEqual(ZrMethod_Analyse* other);
    // Whether a method with that many detector parts, that many of them in
    // use, may be saved: with detector parts, exactly one of them in use
    // ("检测器不能被禁用" when none, "只能启用1个检测器" when several);
    // without detector parts, true.
    static bool CheckDetectorUse(int parts, int used, std::wstring& message);
    // The same over this method's parts.
    bool CheckDetectors(std::wstring& message);

    std::string m_instrumentGuid;
    std::string m_columnParam;
    std::string m_mobilePhase;

private:
    int IndexOf(const GUID& clsid) const;

    std::vector<GUID> m_moduleDeviceGuids;
    std::vector<GUID> m_moduleSubDeviceGuids;
    std::vector<ZrMethod*> m_meds;  // owned
};
