#include "ZrUI/Report/CXTPReportRecord.h"

#include <algorithm>

#include "ZrUI/Report/CXTPReportColumn.h"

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
    return t.left(i).toDouble();
}

QString CXTPReportRecordItemNumber::GetCaption(CXTPReportColumn*)
{
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    return QString::asprintf(m_strFormatString.toUtf8().constData(), m_dValue);
}

void CXTPReportRecordItemNumber::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, const QString& text)
{
    m_dValue = StringToDouble(text);
    m_strCaption.clear();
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
    for (const char* f : kForms) {
        QDateTime d = QDateTime::fromString(text.trimmed(), QString::fromLatin1(f));
        if (d.isValid()) {
            m_odtValue = d;
            m_strCaption.clear();
            return;
        }
    }
}

CXTPReportRecord::CXTPReportRecord() = default;
CXTPReportRecord::~CXTPReportRecord() = default;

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

CXTPReportRecord* CXTPReportRecords::Add(CXTPReportRecord* record)
{
    record->m_pRecords = this;
    m_list.push_back(record);
    return record;
}

void CXTPReportRecords::InsertAt(int index, CXTPReportRecord* record)
{
    record->m_pRecords = this;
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
    RemoveAt(IndexOf(record));
}

void CXTPReportRecords::RemoveAll()
{
    std::vector<CXTPReportRecord*> list;
    list.swap(m_list);
    for (CXTPReportRecord* r : list)
        delete r;
}

int CXTPReportRecords::IndexOf(const CXTPReportRecord* record) const
{
    auto it = std::find(m_list.begin(), m_list.end(), record);
    return it == m_list.end() ? -1 : static_cast<int>(it - m_list.begin());
}
