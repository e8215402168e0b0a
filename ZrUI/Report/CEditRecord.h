#pragma once
// Records and cell kinds of the system's tables.
#include <QString>
#include <functional>

#include "ZrUI/Report/CRecordItemInfo.h"
#include "ZrUI/Report/CXTPReportRecord.h"

class CEditReportController;

class CEditRecord : public CXTPReportRecord {
public:
    CEditRecord() = default;
    void SetReportController(CEditReportController* controller) { m_pController = controller; }
    // Updates the field and marks the record modified; answers TRUE.
    BOOL UpdateRecordField(int row, int column, QString text) override;
    // Text of the record's field by name; the base has none.
    virtual QString GetFieldText(const QString& fieldName);
    // Writes the cells back into the object behind the record.
    virtual void Update2Data() {}
    // Adds one cell made from a column description and answers it.
    CXTPReportRecordItem* AddItemObj(CRecordItemInfo info);

    bool m_bModified = false;
    CEditReportController* m_pController = nullptr;
};

// Text cell with a length limit and a second, hidden string.
class CRecordItemWithString : public CXTPReportRecordItemText {
public:
    explicit CRecordItemWithString(const wchar_t* text = L"");
    explicit CRecordItemWithString(const QString& text);
    void SetStrValue(const QString& value) { m_strValue = value; }
    QString GetStrValue() const { return m_strValue; }
    void SetMaxLen(int length) { m_nMaxLen = length; }
    BOOL OnEditChanging(XTP_REPORTRECORDITEM_ARGS* args, QString& newText) override;

    QString m_strValue;
    int m_nMaxLen = -1;
};

// Choice cell: holds the data value of the chosen entry of its column.
class CComboReportItem : public CXTPReportRecordItem {
public:
    explicit CComboReportItem(int value) : m_nValue(value) {}
    void SetCallBack(std::function<void()> func) { m_onChanged = std::move(func); }
    QString GetCaption(CXTPReportColumn* column) override;
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override;
    int GetValue() const { return m_nValue; }
    void SetValue(int v) { m_nValue = v; }

    int m_nValue;
    std::function<void()> m_onChanged;
};

// Whole-number cell with an optional range (without one: 0 to the largest int).
class CXTPReportRecordItemInt : public CXTPReportRecordItemNumber {
public:
    explicit CXTPReportRecordItemInt(int value);
    void SetLimit(int minimum, int maximum);
    BOOL OnEditChanging(XTP_REPORTRECORDITEM_ARGS* args, QString& newText) override;

    bool m_bLimit = false;
    int m_nMax = 0;
    int m_nMin = 0;

protected:
    bool GetRange(double& minimum, double& maximum) const override;
};

// Number cell with a format and an optional range.
class CXTPReportRecordItemDouble : public CXTPReportRecordItemNumber {
public:
    CXTPReportRecordItemDouble(double value, const wchar_t* format);
    CXTPReportRecordItemDouble(double value, const QString& format);
    // An infinite maximum takes every number from the minimum up.
    void SetLimit(double minimum, double maximum);

    bool m_bLimit = false;
    double m_dMax = 0.0;
    double m_dMin = 0.0;

protected:
    bool GetRange(double& minimum, double& maximum) const override;
};

// Text cell that may keep its own background colour in selected rows.
class CXTPReportRecordItemText_test : public CXTPReportRecordItemText {
public:
    CXTPReportRecordItemText_test() = default;
    bool KeepsBackgroundWhenSelected() const override { return m_bHighlight; }

    bool m_bHighlight = false;
};
