/*
 * Builds the cells of an editable report row and controls what may be typed into them. AddItemObj
 * picks a cell class from the column's kind and fills it with the text GetFieldText gives for the
 * column name. The text and whole-number cells refuse some input while it is typed, the number
 * cells report their permitted range through GetRange, and the combo cell maps between a stored
 * number and the column's list of captions.
 */
#include "ZrUI/Report/CEditRecord.h"

#include <algorithm>
#include <limits>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Report/CXTPReportColumn.h"

// Sets the modified mark on every call, even when the new text equals the old one.
BOOL CEditRecord::UpdateRecordField(int row, int column, QString text)
{
    CXTPReportRecord::UpdateRecordField(row, column, text);
    m_bModified = true;
    return TRUE;
}

// With this empty text, AddItemObj makes unticked check boxes and blank text cells.
QString CEditRecord::GetFieldText(const QString&)
{
    return QString();
}

CXTPReportRecordItem* CEditRecord::AddItemObj(CRecordItemInfo info)
{
    const QString text = GetFieldText(info.m_strColName);
    CXTPReportRecordItem* item;
    if (info.m_strKind.compare(QStringLiteral("CheckBox"), Qt::CaseInsensitive) == 0) {
        item = new CXTPReportRecordItem;
        item->HasCheckbox(true);
        // Only the exact text "1" ticks the box; "0", "true" or an empty field leaves it clear.
        item->SetChecked(text == QStringLiteral("1"));
    } else if (info.m_strKind.compare(QStringLiteral("Number"), Qt::CaseInsensitive) == 0) {
        item = new CXTPReportRecordItemNumber(ZrTool::WStrToDouble(text.toStdWString().c_str()));
    } else {
        item = new CXTPReportRecordItemText(text);
    }
    return AddItem(item);
}

CRecordItemWithString::CRecordItemWithString(const wchar_t* text)
    : CXTPReportRecordItemText(QString::fromWCharArray(text ? text : L""))
{
}

CRecordItemWithString::CRecordItemWithString(const QString& text) : CXTPReportRecordItemText(text) {}

BOOL CRecordItemWithString::OnEditChanging(XTP_REPORTRECORDITEM_ARGS* args, QString& newText)
{
    // A limit of -1 or lower means no limit. With a limit of 5, five characters go on to the base
    // class and a sixth is refused.
    if (m_nMaxLen <= -1 || newText.size() <= m_nMaxLen)
        return CXTPReportRecordItemText::OnEditChanging(args, newText);
    return FALSE;
}

QString CComboReportItem::GetCaption(CXTPReportColumn* column)
{
    if (!column)
        return QString();
    // The value is widened with its sign first, so -1 finds a constraint whose data was stored as
    // a pointer-sized -1.
    CXTPReportRecordItemConstraint* c =
        column->GetEditOptions()->FindConstraint(static_cast<DWORD_PTR>(static_cast<std::intptr_t>(m_nValue)));
    return c ? c->m_strConstraint : QString();
}

void CComboReportItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text)
{
    if (!args || !args->pColumn)
        return;
    CXTPReportRecordItemConstraint* c = args->pColumn->GetEditOptions()->FindConstraint(text);
    // Text that matches no caption keeps the old value and does not run the callback.
    if (!c)
        return;
    m_nValue = static_cast<int>(c->m_dwData);
    if (m_onChanged)
        m_onChanged();
}

CXTPReportRecordItemInt::CXTPReportRecordItemInt(int value)
    : CXTPReportRecordItemNumber(value, QStringLiteral("%.0f"))
{
}

void CXTPReportRecordItemInt::SetLimit(int minimum, int maximum)
{
    m_nMin = minimum;
    m_nMax = maximum;
    m_bLimit = true;
}

BOOL CXTPReportRecordItemInt::OnEditChanging(XTP_REPORTRECORDITEM_ARGS* args, QString& newText)
{
    // Letters never make a number. A point or a sign is let in: dropped, the
    // digits after it would make another number; the commit refuses it.
    if (std::any_of(newText.begin(), newText.end(), [](QChar c) { return c.isLetter(); }))
        return FALSE;
    return CXTPReportRecordItemNumber::OnEditChanging(args, newText);
}

bool CXTPReportRecordItemInt::GetRange(double& minimum, double& maximum) const
{
    // Without SetLimit the range is 0 to the largest int, so negative numbers need an explicit
    // limit.
    minimum = m_bLimit ? m_nMin : 0;
    maximum = m_bLimit ? m_nMax : std::numeric_limits<int>::max();
    return true;
}

CXTPReportRecordItemDouble::CXTPReportRecordItemDouble(double value, const wchar_t* format)
    : CXTPReportRecordItemNumber(value, QString::fromWCharArray(format ? format : L"%g"))
{
}

CXTPReportRecordItemDouble::CXTPReportRecordItemDouble(double value, const QString& format)
    : CXTPReportRecordItemNumber(value, format)
{
}

void CXTPReportRecordItemDouble::SetLimit(double minimum, double maximum)
{
    m_dMin = minimum;
    m_dMax = maximum;
    m_bLimit = true;
}

bool CXTPReportRecordItemDouble::GetRange(double& minimum, double& maximum) const
{
    // The bounds are written even when no limit was set; the result tells the caller whether they
    // apply.
    minimum = m_dMin;
    maximum = m_dMax;
    return m_bLimit;
}
