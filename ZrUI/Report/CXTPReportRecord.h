#pragma once
// Records of the report grid: a row of cells (owned) with child records.
#include <QString>
#include <memory>
#include <vector>

#include "ZrUI/Report/CXTPReportRecordItem.h"

class CXTPReportRecords;

class CXTPReportRecord {
public:
    CXTPReportRecord();
    virtual ~CXTPReportRecord();
    CXTPReportRecord(const CXTPReportRecord&) = delete;
    CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;

    // Appends a cell (owned) and answers it.
    CXTPReportRecordItem* AddItem(CXTPReportRecordItem* item);
    CXTPReportRecordItem* GetItem(int index) const;
    CXTPReportRecordItem* GetItem(CXTPReportColumn* column) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int IndexOf(const CXTPReportRecordItem* item) const;

    // The toolkit's update of one field by text; answers TRUE.
    virtual BOOL UpdateRecordField(int row, int column, QString text);

    bool IsEditable() const { return m_bEditable; }
    void SetEditable(bool b) { m_bEditable = b; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool b) { m_bVisible = b; }

    // Position among the records of its collection, -1 when in none.
    int GetIndex() const;
    CXTPReportRecords* GetRecords() const { return m_pRecords; }
    CXTPReportRecords* GetChilds();
    bool HasChildren() const;
    // Unique among the records made: tells this record from a later one
    // made at the same address.
    unsigned long long GetSerial() const { return m_nSerial; }

private:
    friend class CXTPReportRecords;
    unsigned long long m_nSerial;
    std::vector<std::unique_ptr<CXTPReportRecordItem>> m_items;
    bool m_bEditable = true;
    bool m_bVisible = true;
    CXTPReportRecords* m_pRecords = nullptr;
    std::unique_ptr<CXTPReportRecords> m_childs;
};

// Records in record order; owns them.
class CXTPReportRecords {
public:
    CXTPReportRecords() = default;
    ~CXTPReportRecords();
    int GetCount() const { return static_cast<int>(m_list.size()); }
    CXTPReportRecord* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_list[i] : nullptr;
    }
    CXTPReportRecord* Add(CXTPReportRecord* record);
    void InsertAt(int index, CXTPReportRecord* record);
    // Removes and deletes.
    void RemoveAt(int index);
    void RemoveRecord(CXTPReportRecord* record);
    void RemoveAll();
    int IndexOf(const CXTPReportRecord* record) const;

private:
    std::vector<CXTPReportRecord*> m_list;
};
