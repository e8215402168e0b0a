/*
 * Stores the grid's look as plain values that start out with solid lines both ways and rows of
 * fixed height. A setter neither checks its value nor repaints, so a view already drawn keeps its
 * old look until it is painted again.
 */
#pragma once
// Look settings of the report grid.
#include <QString>

enum XTPReportGridStyle { xtpReportGridNoLines = 0, xtpReportGridSmallDots = 1, xtpReportGridLargeDots = 2,
                          xtpReportGridDashes = 3, xtpReportGridSolid = 4 };

class CXTPReportPaintManager {
public:
    void SetColumnStyle(int style) { m_columnStyle = style; }
    int GetColumnStyle() const { return m_columnStyle; }
    // The flag picks one of two independent settings: vertical with xtpReportGridNoLines leaves
    // the horizontal lines as they were.
    void SetGridStyle(bool vertical, int style)
    {
        (vertical ? m_verticalGrid : m_horizontalGrid) = style;
    }
    int GetGridStyle(bool vertical) const { return vertical ? m_verticalGrid : m_horizontalGrid; }
    void SetTheme(int theme, bool) { m_theme = theme; }
    int GetTheme() const { return m_theme; }

    bool m_bFixedRowHeight = true;
    bool m_bShadeSortColumn = true;
    bool m_bHideSelection = false;
    bool m_bUseAlternativeBackground = false;
    QString m_strNoItems = QStringLiteral("There are no items to show.");
    int m_nScrollModeH = 0;
    int m_nScrollModeV = 0;

private:
    int m_columnStyle = 0;
    int m_verticalGrid = xtpReportGridSolid;
    int m_horizontalGrid = xtpReportGridSolid;
    int m_theme = 0;
};
