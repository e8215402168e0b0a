#include "ZrDeviceFamily/ui/ZrFamilyUiNew.h"

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrUI/Tray/TrayWndDlg.h"

TrayWndDlg* ZrNewFamilyTrayWnd(const std::string& trayKind)
{
    if (trayKind == "K3")
        return new TrayWndDlgK3;
    if (trayKind == "K4")
        return new TrayWndDlgK4;
    if (trayKind == "K8_F")
        return new TrayWndDlgK8_F;
    return nullptr;
}

namespace {
// The autosamplers' tray pickers are there as soon as the library is loaded.
const bool kTrayRegistered = (ZrSetTrayWndCreator(&ZrNewFamilyTrayWnd), true);
}
