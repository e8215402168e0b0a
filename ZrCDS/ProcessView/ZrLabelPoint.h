#pragma once
// The label of one peak on the processing chart: at the peak's apex, with
// its number, retention time and name as the three switches say.
#include <string>

#include "ZrTool/ZrTool/ZrPoint.h"

class ZrLabelPoint {
public:
    // Lines in this order, each after the first on a line of its own:
    // number, retention time ("%.3lf"), name; empty with no switch on.
    std::wstring GetLabelText() const;

    ZrFPoint m_point;          // the apex; its index picks the signal point
    std::wstring m_name;
    double m_retainTime = 0.0; // minutes; 0 without an apex
    int m_index = 0;           // 1-based position in the peak list
    int m_angle = 90;          // 270 for a peak pointing down
    bool m_bShowName = true;
    bool m_bShowRetainTime = false;
    bool m_bShowIndex = false;
};
