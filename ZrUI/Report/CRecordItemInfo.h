/*
 * Holds the settings of one grid column as plain public fields. A description made without
 * arguments starts visible, sortable and auto-sized, but not editable and with width 0.
 */
#pragma once
// Description of one report-grid column.
#include <QString>

class CRecordItemInfo {
public:
    CRecordItemInfo() = default;
    CRecordItemInfo(long unused, long colIndex, const QString& name, const QString& caption,
                    const QString& kind, long width, bool editable, bool visible, int iconId,
                    bool sortable, bool autoSize, bool wordWrap, long extra);

    // A new default description; the caller owns it.
    static CRecordItemInfo* getInstance() { return new CRecordItemInfo; }
    long GetColIndex() const { return m_nColIndex; }
    // Returns the field itself, so a caller can change the name through it.
    QString& GetColName() { return m_strColName; }

    long m_nColIndex = -1;
    QString m_strColName;
    QString m_strCaption;
    long m_nWidth = 0;
    QString m_strKind;
    bool m_bEditable = false;
    bool m_bWordWrap = false;
    long m_nExtra = 0;
    bool m_bVisible = true;
    bool m_bSortable = true;
    bool m_bAutoSize = true;
    int m_nIconId = -1;
};
