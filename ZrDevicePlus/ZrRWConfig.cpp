/*
 * Runs a model's communication settings dialog for a device. Config finds the factory by the
 * device's module-type GUID, has it make the dialog, shows it and deletes it. False covers a
 * missing device, factory or dialog as well as a cancelled one, so callers cannot tell these
 * apart; the last two failures are logged.
 */
#include "ZrDevicePlus/ZrRWConfig.h"

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrRWConfigLog;

ZrRWConfigDlg::~ZrRWConfigDlg() = default;

bool ZrRWConfigDlg::IsConnect()
{
    if (!m_device)
        return false;
    // The result is saved first because the close runs whether or not the open succeeded.
    const bool opened = m_device->OpenCommunication();
    m_device->CloseCommunication();
    return opened;
}

ZrRWConfigMgr* ZrRWConfigMgr::GetInstance()
{
    static ZrRWConfigMgr instance;
    return &instance;
}

bool ZrRWConfigMgr::Config(ZrDevice* device, ZrSubDevice* subDevice, bool exitClose)
{
    if (!device)
        return false;
    const std::string typeId = ZrTool::FormatGuid(device->GetIID());
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(typeId);
    if (!factory) {
        ZRLOG(ZrRWConfigLog, "ZrRWConfig", ERROR) << "设备型号无工厂，不能设置通讯：" << typeId;
        return false;
    }
    std::unique_ptr<ZrRWConfigDlg> dialog(factory->CreateRWConfigDlg(device, subDevice, nullptr));
    if (!dialog) {
        ZRLOG(ZrRWConfigLog, "ZrRWConfig", ERROR) << "设备型号无通讯设置窗口：" << typeId;
        return false;
    }
    dialog->SetBExitClose(exitClose);
    // The base ShowDialog returns 0, so a dialog that does not override it counts as not
    // confirmed.
    return dialog->ShowDialog() == 1;
}
