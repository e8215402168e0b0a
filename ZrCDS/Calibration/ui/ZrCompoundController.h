/*
 * Declares the table controller and the record that ties a row to the compound it shows. The
 * callbacks announce edits, renames and selected rows, while m_bChanged remembers edits until they
 * are stored.
 */
#pragma once
// "化合物表": the compounds of the calibration with name, retention time,
// peak type and internal-standard group.
#include <functional>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class ZrCompoundInfo;

class ZrCompoundController : public CEditReportController {
public:
    explicit ZrCompoundController(OpenFlag flag);
    ~ZrCompoundController() override;

    bool InitReport() override;
    bool FillReport() override;
    void OnReportSelChanged(int row) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    void SetCompounds(const std::vector<ZrCompoundInfo*>& compounds);
    void SelPeak(ZrCompoundInfo* compound, bool add);
    bool Check();
    // Returns the internal list. The compounds stay owned by this controller and are deleted by
    // SetCompounds, by SelPeak on removal and by the destructor, so the pointers should not be
    // kept.
    std::vector<ZrCompoundInfo*>& GetCompounds() { return m_compounds; }

    bool m_bChanged = false;
    std::function<void()> m_onChanged;
    std::function<void(ZrCompoundInfo*)> m_onNameChanged;
    std::function<void(double)> m_onCompoundSelected;

    // Maximum length set on the name cell when FillReport creates it.
    static constexpr int kNameLimit = 11;

private:
    void Clear();
    std::vector<ZrCompoundInfo*> m_compounds;
};

class CCompoundRecord : public CEditRecord {
public:
    CCompoundRecord(ZrCompoundController* controller, ZrCompoundInfo* compound)
        : m_pOwner(controller), m_pCompound(compound) {}
    ZrCompoundController* m_pOwner;
    ZrCompoundInfo* m_pCompound;
};
