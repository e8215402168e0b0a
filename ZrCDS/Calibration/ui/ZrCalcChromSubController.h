/*
 * Declares the controller of an editable report for one ZrCompoundInfo, together with its two row
 * types. A level row carries its level number and the compound, and a chromatogram row carries one
 * calibration entry, so code holding a row can get back to its data. Concentration edits and
 * chromatogram edits are flagged separately. The tab controller's Done reads the two flags, copies
 * just the flagged part into the calibration and resets them.
 */
#pragma once
// The level tree of one compound's quantitation page: one row per
// calibration level with its concentration, the chosen standard
// chromatograms under it.
#include <functional>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_CalibrateData;
class IC_CalibrateData_Chrom;
class ZrCompoundInfo;

class ZrCalcChromSubController : public CEditReportController {
public:
    using CompoundList = std::vector<ZrCompoundInfo*>;
    static constexpr int ID_CHOOSE = 111;
    static constexpr int ID_DELETE = 112;
    static constexpr int ID_CONC = 113;

    ZrCalcChromSubController(IC_CalibrateData* data, ZrCompoundInfo* compound, OpenFlag flag);
    ~ZrCalcChromSubController() override;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    void RefreshConc();
    void SetLevelCount(int n);
    bool CheckLevels();

    // The toolbar's commands.
    void OnChooseChroms();
    void OnDeleteChrom();
    void OnEditConc();

    IC_CalibrateData* m_pData;
    ZrCompoundInfo* m_pCompound;
    std::function<void(bool)> m_onChanged;
    std::function<void(ZrCompoundInfo*)> m_onBeforeChoose;
    std::function<void()> m_onCopy;
    // Fits the signature of the tab controller's GetConc, which appends the compounds of its open
    // pages to the list it is given.
    std::function<void(CompoundList&)> m_getConc;
    std::function<void(CompoundList&)> m_setConc;
    // While this is false, Done skips Concents. The tab controller's OnSyncCompound sets it on
    // each tree it overwrites.
    bool m_bConcChanged = false;
    // Same rule for the chromatogram list, which Done passes on through SetChroms.
    bool m_bChromChanged = false;
    int m_nLevelCount;

private:
    CXTPReportRecord* AddLevelRow(int level);
    void Expand(CXTPReportRecord* record);
};

class ZrCalcCompoundLevelRecord : public CEditRecord {
public:
    ZrCalcCompoundLevelRecord(ZrCalcChromSubController* owner, int level, ZrCompoundInfo* compound)
        : m_pOwner(owner), m_nLevel(level), m_pCompound(compound) {}
    ZrCalcChromSubController* m_pOwner;
    int m_nLevel;
    ZrCompoundInfo* m_pCompound;
};

class ZrCompoundChromRecord : public CEditRecord {
public:
    explicit ZrCompoundChromRecord(IC_CalibrateData_Chrom* entry) : m_pEntry(entry) {}
    IC_CalibrateData_Chrom* m_pEntry;
};
