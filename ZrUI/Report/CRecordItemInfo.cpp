/*
 * Builds a column description by copying the arguments into its fields; the first argument is
 * ignored, and the initialisers keep to the order in which the header declares the members.
 */
#include "ZrUI/Report/CRecordItemInfo.h"

CRecordItemInfo::CRecordItemInfo(long, long colIndex, const QString& name, const QString& caption,
                                 const QString& kind, long width, bool editable, bool visible, int iconId,
                                 bool sortable, bool autoSize, bool wordWrap, long extra)
    : m_nColIndex(colIndex), m_strColName(name), m_strCaption(caption), m_nWidth(width), m_strKind(kind),
      m_bEditable(editable), m_bWordWrap(wordWrap), m_nExtra(extra), m_bVisible(visible),
      m_bSortable(sortable), m_bAutoSize(autoSize), m_nIconId(iconId)
{
}
