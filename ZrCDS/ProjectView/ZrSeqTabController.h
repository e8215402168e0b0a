#pragma once
// The four template pages of a sequence as tabs.
#include "ZrDevicePlus/ui/ZrOpenTabController.h"

class IC_Seq;
class ZrSeqBase_Dlg;

class ZrSeqTabController : public ZrOpenTabController {
public:
    ZrSeqTabController(IC_Seq* seq, OpenFlag flag);
    void InitTab() override;
    void DoUpdate(IC_Object* obj) override;
    // Pages in tab order: analysis method, integration, calibration,
    // print template; empty before InitTab.
    ZrSeqBase_Dlg* GetPage(int index) const;
};
