/*
 * Holds the grid's data: collections own records, records own cells, and a cell turns its value
 * into text and an edited text back into a value. RefuseEditText answers why a text can't be taken
 * and stores nothing; OnEditChanged does the storing. The number cell runs ReadText in both, so a
 * bad text leaves its value alone even when the first step is skipped. Back pointers set on adding
 * let a cell or record look up its own position. Deleting a collection deletes its records, and
 * with them their cells and child records.
 */
#include "ZrUI/Report/CXTPReportRecord.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "ZrUI/Report/CXTPReportColumn.h"

namespace {

QString NameOf(CXTPReportColumn* column)
{
    return column ? column->GetFieldName() : QString();
}

// A bound as a message shows it, every digit of a whole number.
QString BoundText(double value)
{
    return QString::number(value, 'g', 15);
}

// The decimals a fixed-point format shows ("%.4lf": 4, "%lf": 6), -1 for any other.
int FixedDecimals(const QString& format)
{
    static const QRegularExpression fixed(QStringLiteral("^%[-+ #0]*[0-9]*(\\.([0-9]*))?l?[fF]$"));
    const QRegularExpressionMatch m = fixed.match(format);
    if (!m.hasMatch())
        return -1;
    // No precision at all means C's default of 6, while a bare point ("%.f") captures an empty
    // string, which toInt reads as 0, as printf does.
    return m.capturedLength(1) == 0 ? 6 : m.captured(2).toInt();
}

} // namespace

QString CXTPReportRecordItem::GetCaption(CXTPReportColumn*)
{
    return m_strCaption;
}

BOOL CXTPReportRecordItem::OnEditChanging(XTP_REPORTRECORDITEM_ARGS*, QString&)
{
    return TRUE;
}

void CXTPReportRecordItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, const QString& text)
{
    m_strCaption = text;
}

QString CXTPReportRecordItem::RefuseEditText(CXTPReportColumn*, const QString&)
{
    return QString();
}

int CXTPReportRecordItem::GetIndex() const
{
    return m_pRecord ? m_pRecord->IndexOf(this) : -1;
}

QString CXTPReportRecordItemText::GetCaption(CXTPReportColumn*)
{
    return m_strCaption.isEmpty() ? m_strText : m_strCaption;
}

void CXTPReportRecordItemText::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, const QString& text)
{
    // The caption must go too: GetCaption prefers it, so an old one would hide the new text.
    m_strText = text;
    m_strCaption.clear();
}

double CXTPReportRecordItemNumber::StringToDouble(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    // Only the leading number is converted: "12.5kg" gives 12.5, "1e5" gives 1, and "abc" leaves
    // an empty string, which converts to 0.
    return t.left(i).toDouble();
}

QString CXTPReportRecordItemNumber::GetCaption(CXTPReportColumn*)
{
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    // The format has to hold exactly one conversion, and one that takes a double, since m_dValue
    // is the only argument passed.
    return QString::asprintf(m_strFormatString.toUtf8().constData(), m_dValue);
}

bool CXTPReportRecordItemNumber::GetRange(double&, double&) const
{
    return false;
}

bool CXTPReportRecordItemNumber::ReadText(const QString& text, double& value, const QString& name,
                                          QString* refusal) const
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?([0-9]+(\\.[0-9]+)?|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    bool ok = plain.match(t).hasMatch();
    const double v = ok ? t.toDouble(&ok) + 0.0 : 0.0;   // + 0.0: no "-0"
    ok = ok && std::isfinite(v);
    const int decimals = FixedDecimals(m_strFormatString);
    // Formats the number and reads it back, to refuse digits the cell could not show: under
    // "%.2f", 1.234 comes back as 1.23 and fails, while 1.50 passes because values are compared,
    // not texts. Formats FixedDecimals doesn't know, such as "%g", skip this test.
    if (ok && decimals >= 0)
        ok = QString::asprintf(m_strFormatString.toUtf8().constData(), v).toDouble() == v;
    double minimum = 0.0, maximum = 0.0;
    const bool ranged = GetRange(minimum, maximum);
    // An infinite maximum leaves the range open above its minimum.
    const bool open = std::isinf(maximum);
    const QString range = open ? BoundText(minimum) + QStringLiteral(" 及以上")
                               : QStringLiteral("%1-%2").arg(BoundText(minimum), BoundText(maximum));
    const QString called = name.isEmpty() ? QString() : name + QLatin1Char(' ');
    if (!ok) {
        if (refusal) {
            *refusal = called + QStringLiteral("\"%1\" 不是").arg(t);
            if (ranged)
                *refusal += QLatin1Char(' ') + range + (open ? QStringLiteral("的") : QStringLiteral(" 内的"));
            *refusal += decimals == 0 ? QStringLiteral("整数") : QStringLiteral("数字");
            if (decimals > 0)
                *refusal += QStringLiteral("（至多 %1 位小数）").arg(decimals);
        }
        return false;
    }
    // Both bounds belong to the range: with 1 to 100, 100 is taken and 101 refused. With an
    // infinite maximum only the lower bound can refuse.
    if (ranged && (v < minimum || v > maximum)) {
        if (refusal)
            *refusal = called + t + QStringLiteral(" 不在 ") + range
                       + (open ? QStringLiteral("的范围内") : QStringLiteral(" 内"));
        return false;
    }
    value = v;
    return true;
}

void CXTPReportRecordItemNumber::OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text)
{
    // The text the cell shows, committed unchanged, keeps the value behind it.
    double value = 0.0;
    // With 1.23456 shown as "1.23", committing "1.23" must not cut the value down to 1.23.
    if (text != GetCaption(args ? args->pColumn : nullptr) && ReadText(text, value))
        m_dValue = value;
    m_strCaption.clear();
}

QString CXTPReportRecordItemNumber::RefuseEditText(CXTPReportColumn* column, const QString& text)
{
    double value = 0.0;
    QString refusal;
    // The unchanged text is let through before ReadText sees it, since a cell may show what
    // ReadText refuses: "%g" shows 1000000 as "1e+06", and exponents are not accepted. Without
    // this, leaving such a cell untouched would be refused.
    if (text == GetCaption(column) || ReadText(text, value, NameOf(column), &refusal))
        return QString();
    return refusal;
}

QString CXTPReportRecordItemDateTime::FormatDate(const QDateTime& value, const QString& format)
{
    return value.isValid() ? value.toString(format) : QString();
}

QString CXTPReportRecordItemDateTime::GetCaption(CXTPReportColumn*)
{
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    return FormatDate(m_odtValue, m_strFormatString);
}

void CXTPReportRecordItemDateTime::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, const QString& text)
{
    static const char* const kForms[] = {"yyyy/M/d", "yyyy-M-d", "yyyy/M/d H:mm:ss",
                                         "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"};
    // The first form that fits the whole text wins; one without a time sets midnight. A text that
    // fits none leaves both date and caption as they were.
    for (const char* f : kForms) {
        QDateTime d = QDateTime::fromString(text.trimmed(), QString::fromLatin1(f));
        if (d.isValid()) {
            m_odtValue = d;
            m_strCaption.clear();
            return;
        }
    }
}

CXTPReportRecord::CXTPReportRecord()
{
    static std::atomic<unsigned long long> made{0};
    // Counting up before use makes the first serial 1, so 0 never belongs to a first record; the
    // atomic keeps serials distinct across threads.
    m_nSerial = ++made;
}

CXTPReportRecord::~CXTPReportRecord() = default;

// Takes ownership, so the item must come from new and belong to no other record.
CXTPReportRecordItem* CXTPReportRecord::AddItem(CXTPReportRecordItem* item)
{
    item->m_pRecord = this;
    m_items.emplace_back(item);
    return item;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[index].get() : nullptr;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(CXTPReportColumn* column) const
{
    return column ? GetItem(column->GetItemIndex()) : nullptr;
}

int CXTPReportRecord::IndexOf(const CXTPReportRecordItem* item) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[i].get() == item)
            return i;
    }
    return -1;
}

BOOL CXTPReportRecord::UpdateRecordField(int, int column, QString text)
{
    // Goes straight to OnEditChanged with null args and without asking RefuseEditText, so cell
    // overrides must cope with null. An index without a cell changes nothing.
    if (CXTPReportRecordItem* item = GetItem(column))
        item->OnEditChanged(nullptr, text);
    return TRUE;
}

int CXTPReportRecord::GetIndex() const
{
    return m_pRecords ? m_pRecords->IndexOf(this) : -1;
}

CXTPReportRecords* CXTPReportRecord::GetChilds()
{
    // The collection is made on first request; HasChildren tests the pointer instead, so asking
    // does not create one.
    if (!m_childs)
        m_childs = std::make_unique<CXTPReportRecords>();
    return m_childs.get();
}

bool CXTPReportRecord::HasChildren() const
{
    return m_childs && m_childs->GetCount() > 0;
}

CXTPReportRecords::~CXTPReportRecords()
{
    RemoveAll();
}

// The collection will delete the record, so it must come from new and sit in no other collection,
// or it would be deleted twice.
CXTPReportRecord* CXTPReportRecords::Add(CXTPReportRecord* record)
{
    record->m_pRecords = this;
    m_list.push_back(record);
    return record;
}

void CXTPReportRecords::InsertAt(int index, CXTPReportRecord* record)
{
    record->m_pRecords = this;
    // An index out of range goes to the nearer end: in a list of 3, -1 becomes 0 and 99 becomes 3,
    // which appends.
    index = std::clamp(index, 0, GetCount());
    m_list.insert(m_list.begin() + index, record);
}

void CXTPReportRecords::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    CXTPReportRecord* r = m_list[index];
    m_list.erase(m_list.begin() + index);
    delete r;
}

void CXTPReportRecords::RemoveRecord(CXTPReportRecord* record)
{
    // A record not in the list gives -1, which RemoveAt ignores.
    RemoveAt(IndexOf(record));
}

void CXTPReportRecords::RemoveAll()
{
    std::vector<CXTPReportRecord*> list;
    // Emptied before the first delete, so code run by a record's destructor finds no half-deleted
    // list.
    list.swap(m_list);
    for (CXTPReportRecord* r : list)
        delete r;
}

int CXTPReportRecords::IndexOf(const CXTPReportRecord* record) const
{
    auto it = std::find(m_list.begin(), m_list.end(), record);
    return it == m_list.end() ? -1 : static_cast<int>(it - m_list.begin());
}
