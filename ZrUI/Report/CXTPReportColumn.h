#pragma once
// Columns of the report grid and their edit options (choice lists).
#include <QString>
#include <memory>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Report/ZrReportTypes.h"

class CXTPReportControl;

// One entry of a column's choice list: the text shown and a data value.
class CXTPReportRecordItemConstraint {
public:
    CXTPReportRecordItemConstraint(const QString& caption, DWORD_PTR data, int index)
        : m_strConstraint(caption), m_dwData(data), m_nIndex(index) {}
    const QString& GetCaption() const { return m_strConstraint; }
    DWORD_PTR GetData() const { return m_dwData; }
    int GetIndex() const { return m_nIndex; }

    QString m_strConstraint;
    DWORD_PTR m_dwData;
    int m_nIndex;
};

class CXTPReportRecordItemConstraints {
public:
    int GetCount() const { return static_cast<int>(m_list.size()); }
    CXTPReportRecordItemConstraint* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_list[i].get() : nullptr;
    }
    void RemoveAll() { m_list.clear(); }
    CXTPReportRecordItemConstraint* Add(const QString& caption, DWORD_PTR data)
    {
        m_list.push_back(std::make_unique<CXTPReportRecordItemConstraint>(caption, data, GetCount()));
        return m_list.back().get();
    }

private:
    std::vector<std::unique_ptr<CXTPReportRecordItemConstraint>> m_list;
};

class CXTPReportColumnEditOptions {
public:
    // Adds a choice; answers it.
    CXTPReportRecordItemConstraint* AddConstraint(const QString& caption, DWORD_PTR data = 0)
    {
        return m_constraints.Add(caption, data);
    }
    // The choice whose text equals caption exactly, or null.
    CXTPReportRecordItemConstraint* FindConstraint(const QString& caption) const;
    CXTPReportRecordItemConstraint* FindConstraint(DWORD_PTR data) const;
    CXTPReportRecordItemConstraints* GetConstraints() { return &m_constraints; }
    // A drop-down button opens the choice list.
    void AddComboButton(bool show = true) { m_bComboButton = show; }
    // An in-place button ("...") at the right of the cell.
    void AddExpandButton(bool show = true) { m_bExpandButton = show; }

    bool m_bAllowEdit = true;        // the cell text can be typed into
    bool m_bConstraintEdit = false;  // only the choices are accepted
    bool m_bSelectTextOnEdit = false;
    bool m_bComboButton = false;
    bool m_bExpandButton = false;
    DWORD m_dwEditStyle = ES_AUTOHSCROLL;
    int m_nMaxLength = 0;

private:
    CXTPReportRecordItemConstraints m_constraints;
};

class CXTPReportColumn {
public:
    CXTPReportColumn(int itemIndex, const QString& caption, int width, bool autoSize = true,
                     int iconId = -1, bool sortable = true, bool visible = true);
    virtual ~CXTPReportColumn() = default;

    int GetItemIndex() const { return m_nItemIndex; }
    // Position in the column collection.
    int GetIndex() const { return m_nIndex; }
    const QString& GetCaption() const { return m_strCaption; }
    void SetCaption(const QString& c) { m_strCaption = c; }
    // What a message calls the column: its caption less a unit in brackets at its end.
    QString GetFieldName() const;
    int GetWidth() const { return m_nWidth; }
    void SetWidth(int w) { m_nWidth = w; }
    bool IsAutoSize() const { return m_bAutoSize; }
    void SetAutoSize(bool b) { m_bAutoSize = b; }
    int GetIconID() const { return m_nIconId; }
    bool IsSortable() const { return m_bSortable; }
    void SetSortable(bool b) { m_bSortable = b; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool b);
    bool IsEditable() const { return m_bEditable; }
    void SetEditable(bool b) { m_bEditable = b; }
    bool IsAllowDrag() const { return m_bAllowDrag; }
    void SetAllowDrag(bool b) { m_bAllowDrag = b; }
    int GetAlignment() const { return m_nAlignment; }
    void SetAlignment(int a) { m_nAlignment = a; }
    void SetHeaderAlignment(int a) { m_nHeaderAlignment = a; }
    CXTPReportColumnEditOptions* GetEditOptions() { return &m_editOptions; }
    CXTPReportControl* GetControl() const { return m_pControl; }

private:
    friend class CXTPReportColumns;
    int m_nItemIndex;
    int m_nIndex = -1;
    QString m_strCaption;
    int m_nWidth;
    bool m_bAutoSize;
    int m_nIconId;
    bool m_bSortable;
    bool m_bVisible;
    bool m_bEditable = true;
    bool m_bAllowDrag = true;
    int m_nAlignment = DT_LEFT;
    int m_nHeaderAlignment = DT_LEFT;
    CXTPReportColumnEditOptions m_editOptions;
    CXTPReportControl* m_pControl = nullptr;
};

// The grid's columns in position order; owns them.
class CXTPReportColumns {
public:
    explicit CXTPReportColumns(CXTPReportControl* control) : m_pControl(control) {}
    int GetCount() const { return static_cast<int>(m_list.size()); }
    CXTPReportColumn* GetAt(int position) const
    {
        return position >= 0 && position < GetCount() ? m_list[position].get() : nullptr;
    }
    // The first column showing that item index, or null.
    CXTPReportColumn* Find(int itemIndex) const;
    CXTPReportColumn* Add(CXTPReportColumn* column);
    void Clear() { m_list.clear(); }
    int GetVisibleColumnsCount() const;

private:
    CXTPReportControl* m_pControl;
    std::vector<std::unique_ptr<CXTPReportColumn>> m_list;
};
