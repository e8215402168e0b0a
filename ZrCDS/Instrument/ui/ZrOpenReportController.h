#pragma once
// Grid of an open or choose dialog: one row per object of type T (not
// owned), telling the dialog of type D about a new selection, a deletion
// and, in open mode 3, a double click that picks the object.
#include <functional>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CRecord_WebRecord.h"
#include "ZrUI/Report/CXTPReportRow.h"

template <class T, class D>
class ZrOpenReportController : public CEditReportController {
public:
    explicit ZrOpenReportController(D* dlg)
    {
        if (!dlg)
            return;
        m_funcSel = [dlg](T* obj) { return dlg->SelChanged(obj); };
        m_funcDel = [dlg](T* obj) { return dlg->DelObject(obj); };
        if (dlg->GetFlag() == OPEN_READONLY)
            m_funcDbClick = [dlg](T* obj) { dlg->OnDbClicked(obj); };
        m_bReadOnly = dlg->GetFlag() == OPEN_VIEW;
    }
    ZrOpenReportController(const ZrOpenReportController& other) = default;
    ZrOpenReportController& operator=(const ZrOpenReportController& other) = default;

    void OnLButtonDblClk(UINT flags, QPoint point) override
    {
        (void)flags;
        CXTPReportRow* row = m_pReport ? m_pReport->HitTest(point) : nullptr;
        if (row && m_funcDbClick)
            m_funcDbClick(ObjOf(row->GetRecord()));
    }

    void OnReportSelChanged(int row) override
    {
        if (row == -1 || !m_pReport || !m_funcSel)
            return;
        if (CXTPReportRow* r = m_pReport->GetRows()->GetAt(row))
            m_funcSel(ObjOf(r->GetRecord()));
    }

    // The object of the focused row, or null.
    T* GetFocusObj() { return ObjOf(GetFocusRecord()); }
    static T* ObjOf(CXTPReportRecord* record)
    {
        auto* rec = dynamic_cast<CRecord_WebRecord<T>*>(record);
        return rec ? rec->GetObj() : nullptr;
    }

    // The row showing the object, or null.
    CRecord_WebRecord<T>* RecordOf(const IC_Object* obj)
    {
        CXTPReportRecords* records = m_pReport ? m_pReport->GetRecords() : nullptr;
        for (int i = 0; obj && records && i < records->GetCount(); ++i)
            if (auto* rec = dynamic_cast<CRecord_WebRecord<T>*>(records->GetAt(i)); rec && rec->GetObj() == obj)
                return rec;
        return nullptr;
    }

    // Focuses the row of the object (the dialog goes back to it after a
    // refused change).
    void SelectRowOf(IC_Object* obj)
    {
        if (CRecord_WebRecord<T>* rec = RecordOf(obj))
            SetFocusRecord(rec);
    }

    // The row of the object shows its present name in its first column.
    void RenameFocusRecord(IC_Object* obj)
    {
        CRecord_WebRecord<T>* rec = RecordOf(obj);
        if (!rec)
            return;
        if (auto* text = dynamic_cast<CXTPReportRecordItemText*>(rec->GetItem(0)))
            text->SetValue(QString::fromStdString(obj->m_name));
        m_pReport->Populate();
        SetFocusRecord(rec);
    }

protected:
    std::function<bool(T*)> m_funcSel;
    std::function<bool(T*)> m_funcDel;
    std::function<void(T*)> m_funcDbClick;
};
