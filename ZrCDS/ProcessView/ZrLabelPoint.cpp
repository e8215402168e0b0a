/*
 * Builds the text of a peak label from the parts that are switched on.
 */
#include "ZrCDS/ProcessView/ZrLabelPoint.h"

#include <cstdio>

std::wstring ZrLabelPoint::GetLabelText() const
{
    std::wstring text;
    auto line = [&text](const std::wstring& part) {
        if (!text.empty())
            text += L"\r\n";
        text += part;
    };
    // With all three on, index 3, time 5.1234 and name X give "3", "5.123" and "X" on separate
    // lines.
    if (m_bShowIndex)
        line(std::to_wstring(m_index));
    if (m_bShowRetainTime) {
        wchar_t buf[64];
        std::swprintf(buf, 64, L"%.3lf", m_retainTime);
        line(buf);
    }
    if (m_bShowName)
        line(m_name);
    return text;
}
