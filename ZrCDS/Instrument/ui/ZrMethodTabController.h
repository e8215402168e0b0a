#pragma once
// The tabs of one analysis method: its properties page, then one page per
// method part, made by the model of the part's sub-device. Checks the
// detector rules before a save and hands the pump's flow to the eluent
// generator's parts.
#include <QPointer>
#include <vector>

#include "ZrCDS/Instrument/ui/ZrMethodPropertyContextPage.h"
#include "ZrDevicePlus/ui/ZrOpenTabController.h"
#include "ZrTool/ZrTool/ZrTool.h"

class ZrColumnInfo;
class ZrInstrument;
class ZrMethod_Analyse;
class ZrMethodPropertyBaseDlg;

class ZrMethodTabController : public ZrOpenTabController {
public:
    ZrMethodTabController(ZrMethod_Analyse* method, OpenFlag flag);
    ~ZrMethodTabController() override;

    void SetInstrument(ZrInstrument* instrument) { m_pInstrument = instrument; }
    void InitTab() override;
    void Release() override;
    bool IsChanged() override;
    bool Check() override;
    bool Done() override;
    void DoUpdate(IC_Object* obj) override;

    void AddContextDlg();
    void AddOneMethod(int index, const GUID& deviceType, const GUID& clsid);
    void SyncChromColumn(ZrColumnInfo* column);

    ZrMethod_Analyse* GetMethod() const;
    ZrMethodPropertyContextPage* GetContextPage() const { return m_pContextPage.data(); }
    // The model pages in tab order, with the CLSIDs of their parts.
    std::vector<ZrMethodPropertyBaseDlg*> GetModelPages() const;
    const std::vector<GUID>& GetPageGuids() const { return m_guids; }

private:
    ZrInstrument* m_pInstrument = nullptr;
    std::vector<GUID> m_guids;
    // Guarded like the model pages: the tab control's window may go first.
    QPointer<ZrMethodPropertyContextPage> m_pContextPage;
};
