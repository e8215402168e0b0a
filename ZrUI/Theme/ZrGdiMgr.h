/*
 * Holds one instance of five brushes. The getters hand out references that can be modified, so a
 * change made through one shows for all later users of that brush.
 */
#pragma once
// The process-wide set of shared solid brushes.
#include <QBrush>

class ZrGdiMgr {
public:
    static ZrGdiMgr& GetInstance();
    QBrush& GetBrushWhite() { return m_white; }
    QBrush& GetBrushRed() { return m_red; }
    QBrush& GetBrushGreen() { return m_green; }
    QBrush& GetBrushYellow() { return m_yellow; }
    QBrush& GetBrushGrey() { return m_grey; }

private:
    ZrGdiMgr();
    ZrGdiMgr(const ZrGdiMgr&) = delete;
    ZrGdiMgr& operator=(const ZrGdiMgr&) = delete;

    QBrush m_white;
    QBrush m_red;
    QBrush m_green;
    QBrush m_yellow;
    QBrush m_grey;
};
