/*
 * Builds and runs the tabs of one analysis method: a page of basic information, then a page for
 * each module whose factory can supply one. The instrument should be set before InitTab, because
 * the pages receive their send function and connection state there. Check judges what the pages
 * hold, and Done lets them write into the method's parts before values are carried from one part
 * to another. The basic page is not added to m_subPages, so changing, storing and releasing each
 * treat it separately.
 */
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrMethodPropertyContextPage.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

ZrMethodTabController::ZrMethodTabController(ZrMethod_Analyse* method, OpenFlag flag)
    : ZrOpenTabController(method, flag)
{
}

ZrMethodTabController::~ZrMethodTabController()
{
    // A virtual call in a destructor runs this class's own version, which is the one that deletes
    // the pages.
    Release();
}

// Null when there is no object or it is not an analysis method; callers have to test it.
ZrMethod_Analyse* ZrMethodTabController::GetMethod() const
{
    return dynamic_cast<ZrMethod_Analyse*>(m_pObj);
}

std::vector<ZrMethodPropertyBaseDlg*> ZrMethodTabController::GetModelPages() const
{
    std::vector<ZrMethodPropertyBaseDlg*> out;
    // A page that Qt has already destroyed reads as null here and is passed over, as are pages of
    // other types.
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        if (auto* p = qobject_cast<ZrMethodPropertyBaseDlg*>(page.data()))
            out.push_back(p);
    return out;
}

void ZrMethodTabController::InitTab()
{
    ZrOpenTabController::InitTab();
    ZrMethod_Analyse* method = GetMethod();
    if (!method)
        return;
    AddContextDlg();
    for (int i = 0; i < method->GetCount(); ++i)
        AddOneMethod(i + 1, method->GetModuleDeviceGuid(i), method->GetModuleSubDeviceGuid(i));
    if (m_pTabCtrl)
        m_pTabCtrl->GetTabBar()->setMouseTracking(true);
}

void ZrMethodTabController::AddContextDlg()
{
    ZrMethod_Analyse* method = GetMethod();
    m_pContextPage = new ZrMethodPropertyContextPage(method, m_flag);
    m_pContextPage->SetFuncSync([this](ZrColumnInfo* column) { SyncChromColumn(column); });
    m_pContextPage->CreateWnd(m_pTabCtrl);
    AppendWnd(0, m_pContextPage->GetTitle(), m_pContextPage.data());
    if (m_pTabCtrl)
        m_pTabCtrl->GetTabBar()->setTabToolTip(0, QString::fromStdString(method->m_name));
}

void ZrMethodTabController::AddOneMethod(int index, const GUID& deviceType, const GUID& clsid)
{
    ZrMethod_Analyse* method = GetMethod();
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(deviceType));
    ZrMethodPropertyBaseDlg* page = factory ? factory->CreatePropertyDlg(&clsid) : nullptr;
    // A module without a factory or without a page of its own simply gets no tab.
    if (!page)
        return;
    ZrSubDevice* sub = m_pInstrument ? m_pInstrument->GetSubDevice(clsid) : nullptr;
    if (m_pInstrument) {
        // A local copy lets the function capture the instrument and not this controller. It keeps
        // the instrument set at this moment, whatever SetInstrument does later.
        ZrInstrument* instrument = m_pInstrument;
        page->m_funcSend = [instrument](std::string guid, ZrMethod* part) {
            return instrument->SendSubMethod(std::move(guid), part);
        };
        if (sub)
            page->m_nConnected = sub->IsConnected() ? 1 : 0;
    }
    // Flag and method are given before CreateWnd, so they are in place when the page's window is
    // built.
    page->SetOpenFlag(m_flag);
    // Stored rows are keyed by the analysis method and the part's CLSID.
    page->SetMethod(method->GetMethod(clsid), ZrTool::FormatGuid(clsid), method->m_guid);
    m_guids.push_back(clsid);
    page->CreateWnd(m_pTabCtrl);
    // Pages that build their controls after the base's initialisation are
    // made read-only here, once their controls exist.
    if (m_flag == OPEN_VIEW || m_flag == OPEN_READONLY)
        page->InitOpenFlag();
    QString title;
    {
        ResourceChange change(QStringLiteral("ZrDeviceFamily.dll"));
        title = page->GetTitle();
    }
    // Pages without a title of their own are named after their sub-device.
    if (title.isEmpty() && sub)
        title = QString::fromStdString(sub->m_name);
    m_subPages.push_back(page);
    AppendWnd(index, title, page);
}

// The base lets go of its tabs first, then the pages are deleted. m_subPages holds QPointers, so a
// page already destroyed reads as null and is not deleted twice.
void ZrMethodTabController::Release()
{
    CTabCtrlController::Release();
    m_guids.clear();
    for (const QPointer<CSubDlgBase>& page : m_subPages)
        delete page.data();
    m_subPages.clear();
    delete m_pContextPage.data();
}

bool ZrMethodTabController::IsChanged()
{
    if (!GetMethod())
        return false;
    // Edits on the basic page would go unnoticed without this, as the base is not given that page
    // through m_subPages.
    if (m_pContextPage && m_pContextPage->IsChanged())
        return true;
    return ZrOpenTabController::IsChanged();
}

bool ZrMethodTabController::Check()
{
    ZrMethod_Analyse* method = GetMethod();
    if (!method || !ZrOpenTabController::Check())
        return false;
    // The two counts come from different places: used from the pages, detectors from the method's
    // parts. A method with two detector parts of which one is ticked gives detectors 2 and used 1.
    int used = 0;
    for (ZrMethodPropertyBaseDlg* page : GetModelPages())
        if (page->IsDetectorUsed())
            ++used;
    int detectors = 0;
    for (int i = 0; i < method->GetCount(); ++i)
        if (dynamic_cast<ZrMethod_Detector*>(method->GetMethodAt(i)))
            ++detectors;
    // The pages hold what the user chose; the parts get it only in Done.
    std::wstring message;
    if (!ZrMethod_Analyse::CheckDetectorUse(detectors, used, message)) {
        ZrMessageBox(nullptr, QString::fromStdWString(message), QString(), MB_OK);
        return false;
    }
    return true;
}

bool ZrMethodTabController::Done()
{
    // Must come first: the pages write their values into the parts here. If the pump page was
    // changed from 1.0 to 1.5, the eluents below receive 1.5; copied earlier, they would get the
    // old 1.0.
    ZrOpenTabController::Done();
    if (ZrMethod_Analyse* method = GetMethod()) {
        std::vector<ZrMethod*> pumps;
        method->GetMethodByType(ZrMachineType_Pump, pumps);
        // Only the first pump's flow counts. Without a pump the eluents keep the flow they have.
        auto* pump = pumps.empty() ? nullptr : dynamic_cast<ZrMethod_Pump*>(pumps.front());
        if (pump) {
            std::vector<ZrMethod*> eluents;
            method->GetMethodByType(ZrMachineType_Eluent, eluents);
            for (ZrMethod* part : eluents)
                if (auto* eluent = dynamic_cast<ZrMethod_Eluent*>(part))
                    eluent->m_eluentFlowSpeed = pump->pumpFlow;
        }
    }
    if (m_pContextPage)
        m_pContextPage->Done();
    return true;
}

void ZrMethodTabController::DoUpdate(IC_Object* obj)
{
    // Set before Reflush, since GetMethod reads the method from m_pObj.
    m_pObj = obj;
    Reflush();
}

// Reached from the basic page's sync button after that page has taken the column; OnSync returns
// earlier when none is chosen, so column is not null on that path.
void ZrMethodTabController::SyncChromColumn(ZrColumnInfo* column)
{
    for (ZrMethodPropertyBaseDlg* page : GetModelPages())
        page->SyncChromColumnInfo(column);
}
