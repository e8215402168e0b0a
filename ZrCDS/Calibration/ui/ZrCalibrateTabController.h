/*
 * Declares the hub between the peak selection, the compound table and the quantitation pages. It
 * owns the panes, their controllers and the pages, and the children's callbacks end in SelPeak,
 * ChangeName, OnSyncCompound, GetConc, SetConc or Changed. InitTab builds the tabs, and
 * UpdateCalibrateData swaps in another calibration and rebuilds the pages.
 */
#pragma once
// The tabs of the calibration editor: the peak selection, the compound
// table and one quantitation page per compound. Edits stay on copies until
// Done writes them into the calibration.
#include <functional>
#include <memory>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlController.h"

class IC_CalibrateData;
class QuanParameterSub_Dlg;
class ZrCompoundController;
class ZrCompoundInfo;
class ZrPeakSelController;

class ZrCalibrateTabController : public CTabCtrlController {
public:
    ZrCalibrateTabController(OpenFlag flag, IC_CalibrateData* data, std::function<void()> onChanged);
    ~ZrCalibrateTabController() override;

    void InitTab() override;
    void OnSelChanged(int index) override;

    void InitData();
    void UpdateCalibrateData(IC_CalibrateData* data);
    void SelPeak(ZrCompoundInfo* compound, bool add);
    void ChangeName(ZrCompoundInfo* compound);
    void OnSyncCompound(ZrCompoundInfo* source);
    void GetConc(std::vector<ZrCompoundInfo*>& out);
    void SetConc(std::vector<ZrCompoundInfo*>& compounds);
    int GetIndex(double rt);
    void AddSubDlg(ZrCompoundInfo* compound, int position);
    QuanParameterSub_Dlg* GetSubDlg(double rt);
    bool Check();
    bool Done();
    void Changed();

    ZrPeakSelController* GetPeakSel() const { return m_pPeakSel.get(); }
    ZrCompoundController* GetCompoundTable() const { return m_pCompounds.get(); }
    const std::vector<QuanParameterSub_Dlg*>& GetPages() const { return m_pages_; }
    const std::vector<double>& GetKeys() const { return m_keys; }
    CEditReportPane& GetPeakPane() { return m_peakPane; }
    CEditReportPane& GetCompoundPane() { return m_compoundPane; }

    // Receives the retention time of the compound whose tab or table row was selected. Set it
    // before InitTab, because InitData hands a copy to the table.
    std::function<void(double)> m_onCompoundShown;

private:
    void DestroyPages();

    CEditReportPane m_peakPane;
    std::unique_ptr<ZrPeakSelController> m_pPeakSel;
    CEditReportPane m_compoundPane;
    std::unique_ptr<ZrCompoundController> m_pCompounds;
    std::vector<QuanParameterSub_Dlg*> m_pages_;
    // Retention time of the page at the same index in m_pages_. Both vectors must change together
    // and stay ascending for GetIndex.
    std::vector<double> m_keys;
    // Not owned, and may be null: InitTab then adds no pages and Done has nothing to store.
    IC_CalibrateData* m_pData;
    std::function<void()> m_onChanged;
    OpenFlag m_openFlag;
    // False while tabs are built or rebuilt; Changed reports nothing during that time.
    bool m_bReady = false;
};
