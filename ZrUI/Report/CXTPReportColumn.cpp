/*
 * Looks up columns and the entries of their choice lists, and ties a column to its grid. A column
 * learns its position and its grid when the collection adds it; from then on a change of its
 * visibility is passed to the grid at once. Lookups go through the lists in order and answer the
 * first match, or null.
 */
#include "ZrUI/Report/CXTPReportColumn.h"

#include <QRegularExpression>

#include "ZrUI/Report/CXTPReportControl.h"

CXTPReportRecordItemConstraint* CXTPReportColumnEditOptions::FindConstraint(const QString& caption) const
{
    auto* self = const_cast<CXTPReportColumnEditOptions*>(this);
    for (int i = 0; i < self->m_constraints.GetCount(); ++i) {
        if (self->m_constraints.GetAt(i)->m_strConstraint == caption)
            return self->m_constraints.GetAt(i);
    }
    return nullptr;
}

CXTPReportRecordItemConstraint* CXTPReportColumnEditOptions::FindConstraint(DWORD_PTR data) const
{
    auto* self = const_cast<CXTPReportColumnEditOptions*>(this);
    for (int i = 0; i < self->m_constraints.GetCount(); ++i) {
        if (self->m_constraints.GetAt(i)->m_dwData == data)
            return self->m_constraints.GetAt(i);
    }
    return nullptr;
}

CXTPReportColumn::CXTPReportColumn(int itemIndex, const QString& caption, int width, bool autoSize,
                                   int iconId, bool sortable, bool visible)
    : m_nItemIndex(itemIndex), m_strCaption(caption), m_nWidth(width), m_bAutoSize(autoSize),
      m_nIconId(iconId), m_bSortable(sortable), m_bVisible(visible)
{
}

QString CXTPReportColumn::GetFieldName() const
{
    // Removes one bracketed group at the end of the caption: "Price (USD)" gives "Price", "A (b)
    // c" stays as it is, and of "A (b)(c)" only "(c)" goes.
    static const QRegularExpression unit(QStringLiteral("\\s*[\\[(（][^\\[(（]*[\\])）]\\s*$"));
    return QString(m_strCaption).remove(unit).trimmed();
}

void CXTPReportColumn::SetVisible(bool b)
{
    m_bVisible = b;
    if (m_pControl)
        m_pControl->UpdateColumnVisibility();
}

CXTPReportColumn* CXTPReportColumns::Find(int itemIndex) const
{
    for (const auto& c : m_list) {
        if (c->m_nItemIndex == itemIndex)
            return c.get();
    }
    return nullptr;
}

CXTPReportColumn* CXTPReportColumns::Add(CXTPReportColumn* column)
{
    // The count before the insertion is the position, so the first column gets 0. The list owns
    // the column from here on.
    column->m_nIndex = GetCount();
    column->m_pControl = m_pControl;
    m_list.emplace_back(column);
    return column;
}

int CXTPReportColumns::GetVisibleColumnsCount() const
{
    int n = 0;
    for (const auto& c : m_list)
        n += c->m_bVisible ? 1 : 0;
    return n;
}
