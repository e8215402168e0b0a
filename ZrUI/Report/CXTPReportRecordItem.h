#pragma once
// Cells of the report grid: the base cell, text, number and date cells.
#include <QColor>
#include <QDateTime>
#include <QString>

#include "ZrUI/Report/ZrReportTypes.h"

class CXTPReportRecord;

class CXTPReportRecordItem {
public:
    CXTPReportRecordItem() = default;
    virtual ~CXTPReportRecordItem() = default;

    // The text the cell shows.
    virtual QString GetCaption(CXTPReportColumn* column);
    void SetCaption(const QString& caption) { m_strCaption = caption; }
    // The text an in-place editor starts with (the caption by default).
    virtual QString GetEditText(CXTPReportColumn* column) { return GetCaption(column); }

    // Called for each change of the in-place editor's text; FALSE refuses it
    // (newText may be adjusted).
    virtual BOOL OnEditChanging(XTP_REPORTRECORDITEM_ARGS* args, QString& newText);
    // Called with the committed text of an edit.
    virtual void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text);
    // What refuses a committed text, naming it; empty when the cell takes it.
    virtual QString RefuseEditText(CXTPReportColumn* column, const QString& text);

    bool IsEditable() const { return m_bEditable; }
    void SetEditable(bool b) { m_bEditable = b; }
    void HasCheckbox(bool has, bool tristate = false)
    {
        m_bHasCheckbox = has;
        m_bTristate = tristate;
    }
    bool GetHasCheckbox() const { return m_bHasCheckbox; }
    bool IsChecked() const { return m_nChecked != 0; }
    int GetCheckedState() const { return m_nChecked; }
    void SetChecked(bool checked) { m_nChecked = checked ? 1 : 0; }

    void SetBackgroundColor(const QColor& c) { m_clrBackground = c; }
    QColor GetBackgroundColor() const { return m_clrBackground; }
    void SetTextColor(const QColor& c) { m_clrText = c; }
    QColor GetTextColor() const { return m_clrText; }
    void SetItemData(DWORD_PTR data) { m_dwData = data; }
    DWORD_PTR GetItemData() const { return m_dwData; }
    void SetTooltip(const QString& t) { m_strTooltip = t; }
    const QString& GetTooltip() const { return m_strTooltip; }

    CXTPReportRecord* GetRecord() const { return m_pRecord; }
    // Position of the cell in its record.
    int GetIndex() const;

    // The item keeps its background colour also in selected rows.
    virtual bool KeepsBackgroundWhenSelected() const { return false; }

protected:
    friend class CXTPReportRecord;
    QString m_strCaption;
    bool m_bEditable = true;
    bool m_bHasCheckbox = false;
    bool m_bTristate = false;
    int m_nChecked = 0;
    QColor m_clrBackground;
    QColor m_clrText;
    DWORD_PTR m_dwData = 0;
    QString m_strTooltip;
    CXTPReportRecord* m_pRecord = nullptr;
};

class CXTPReportRecordItemText : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemText(const QString& text = QString()) : m_strText(text) {}
    QString GetCaption(CXTPReportColumn* column) override;
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override;
    void SetValue(const QString& text) { m_strText = text; }
    const QString& GetValue() const { return m_strText; }

protected:
    QString m_strText;
};

class CXTPReportRecordItemNumber : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemNumber(double value = 0.0, const QString& format = QStringLiteral("%g"))
        : m_dValue(value), m_strFormatString(format) {}
    QString GetCaption(CXTPReportColumn* column) override;
    // Takes the text only when it is a number the cell holds (see ReadText);
    // otherwise the cell keeps its value.
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override;
    // A text that is no number of the cell's kind, or lies outside its
    // range, is refused with the column's name, the text and the range.
    QString RefuseEditText(CXTPReportColumn* column, const QString& text) override;
    double GetValue() const { return m_dValue; }
    void SetValue(double v) { m_dValue = v; }
    void SetFormatString(const QString& f) { m_strFormatString = f; }
    // The toolkit's string-to-number conversion: leading number, 0 when none.
    static double StringToDouble(const QString& text);

protected:
    // The values the cell takes; false when any number is taken.
    virtual bool GetRange(double& minimum, double& maximum) const;
    // The text as a number the cell holds: written with digits and at most
    // one point ('.', as the cell shows numbers), shown by the cell's format
    // as that same value (so whole where it shows no decimals), in range.
    // Otherwise false, and the words saying so when refusal is given.
    bool ReadText(const QString& text, double& value, const QString& name = QString(),
                  QString* refusal = nullptr) const;

    double m_dValue;
    QString m_strFormatString;
};

class CXTPReportRecordItemDateTime : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemDateTime(const QDateTime& value = QDateTime())
        : m_odtValue(value) {}
    QString GetCaption(CXTPReportColumn* column) override;
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override;
    const QDateTime& GetValue() const { return m_odtValue; }
    void SetValue(const QDateTime& v) { m_odtValue = v; }
    void SetFormatString(const QString& f) { m_strFormatString = f; }
    // The date text form used for edits and captions.
    static QString FormatDate(const QDateTime& value, const QString& format);

protected:
    QDateTime m_odtValue;
    QString m_strFormatString = QStringLiteral("yyyy/M/d");
};
