#pragma once
// Rows of the report grid, rebuilt by Populate from the records: a row
// shows one record, or heads a group of rows when the grid is grouped.
#include <QRect>
#include <QString>
#include <vector>

#include "ZrUI/Report/ZrReportTypes.h"

class CXTPReportRecord;

class CXTPReportRow {
public:
    CXTPReportRow() = default;
    virtual ~CXTPReportRow() = default;

    CXTPReportRecord* GetRecord() const { return m_pRecord; }
    CXTPReportControl* GetControl() const { return m_pControl; }
    // Position among the shown rows, in display order.
    int GetIndex() const { return m_nIndex; }
    bool IsGroupRow() const { return m_bGroupRow; }
    const QString& GetGroupCaption() const { return m_strGroupCaption; }
    CXTPReportRow* GetParentRow() const { return m_pParentRow; }
    const std::vector<CXTPReportRow*>& GetChilds() const { return m_childs; }
    bool HasChildren() const { return !m_childs.empty(); }
    int GetTreeDepth() const;
    bool IsSelected() const;
    bool IsFocused() const;
    // The row's rectangle in the grid's client (viewport) coordinates.
    QRect GetRect() const;

    // The cell's colours and font; the grid has filled in its own.
    virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                XTP_REPORTRECORDITEM_METRICS* metrics);
    // A selected row normally paints its cells in the selection colour.
    virtual bool KeepsItemBackground(CXTPReportRecordItem* item) const;

private:
    friend class CXTPReportControl;
    friend class ZrReportModel;
    CXTPReportRecord* m_pRecord = nullptr;
    CXTPReportControl* m_pControl = nullptr;
    CXTPReportRow* m_pParentRow = nullptr;
    std::vector<CXTPReportRow*> m_childs;
    int m_nIndex = -1;
    int m_nChildIndex = 0;
    bool m_bGroupRow = false;
    QString m_strGroupCaption;
};

// The shown rows in display order (groups and their rows, depth first).
class CXTPReportRows {
public:
    int GetCount() const { return static_cast<int>(m_list.size()); }
    CXTPReportRow* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_list[i] : nullptr;
    }
    // Display index of the focused row, -1 without one.
    int GetFocusedRowIndex() const;
    // The first row showing the record, or null.
    CXTPReportRow* Find(const CXTPReportRecord* record) const;

private:
    friend class CXTPReportControl;
    std::vector<CXTPReportRow*> m_list;
    CXTPReportControl* m_pControl = nullptr;
};
