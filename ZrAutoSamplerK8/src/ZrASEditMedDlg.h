#pragma once
// The method editor: one editable grid row per method of the store, the
// tool-bar buttons "新建" and "删除"; the store writes its method file when
// the editor goes after a change.
#include <QString>

#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

template <class Med>
class CK4EditMedReportControler;

// One grid row over its method (not owned).
template <class Med>
class CK4EditMedRecord : public CEditRecord {
public:
    CK4EditMedRecord(CK4EditMedReportControler<Med>* controller, Med* method, int index);
    // Writes the cell of column back into the method.
    void UpdateItem(int column);
    Med* GetMethod() const { return m_pMethod; }

private:
    CK4EditMedReportControler<Med>* m_pOwner;
    Med* m_pMethod;
};

template <class Med>
class CK4EditMedReportControler : public CEditReportController {
public:
    explicit CK4EditMedReportControler(ZrASDataMgr<Med>& store);
    // Writes the method file when anything was changed, or an earlier
    // change is still unsaved; says so when it cannot, and where.
    ~CK4EditMedReportControler() override;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    // "新建": a new method of the store in a new row.
    void OnNew();
    // "删除": the focused row's method, after asking; false when nothing
    // was deleted.
    bool OnDelete();

    ZrASDataMgr<Med>& GetStore() const { return m_store; }
    bool IsModified() const { return m_bModified; }

private:
    void RenumberRows();

    ZrASDataMgr<Med>& m_store;
    bool m_bModified = false;
};

template <class Med>
class ZrASEditMedDlg : public ZrDialog {
public:
    explicit ZrASEditMedDlg(ZrASDataMgr<Med>& store, QWidget* parent = nullptr);
    ~ZrASEditMedDlg() override;

    CEditReportPane& GetPane() { return m_pane; }
    CK4EditMedReportControler<Med>* GetController() const { return m_pController; }
    // Closes the editor: the controller goes (and writes the file after a
    // change).
    void Close();

protected:
    BOOL OnInitDialog() override;
    // Every close (OK, Cancel, Escape, the title bar's button) takes a value
    // left typed in the grid first; refused, the editor stays open.
    void OnOK() override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool EndEdit();

    ZrASDataMgr<Med>& m_store;
    CEditReportPane m_pane;
    CK4EditMedReportControler<Med>* m_pController = nullptr;
};

using ZrASK8_EditMedDlg = ZrASEditMedDlg<ZrASK8Med>;
using ZrASK4_EditMedDlg = ZrASEditMedDlg<ZrASK4Med>;

extern template class CK4EditMedRecord<ZrASK8Med>;
extern template class CK4EditMedRecord<ZrASK4Med>;
extern template class CK4EditMedReportControler<ZrASK8Med>;
extern template class CK4EditMedReportControler<ZrASK4Med>;
extern template class ZrASEditMedDlg<ZrASK8Med>;
extern template class ZrASEditMedDlg<ZrASK4Med>;
