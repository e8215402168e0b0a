/*
 * Splits a text into a prefix and its trailing digits and builds numbered texts from them; GetAt
 * works only from what the last Parse left.
 */
#include "ZrCDS/ProjectView/ZrFillSeries.h"

void ZrFillSeries::Parse(const QString& text)
{
    if (text.isEmpty())
        return;
    // "S009" stops at first = 1: prefix "S", width 3, start 9, so GetAt(1, 1) gives "S010".
    int first = static_cast<int>(text.size());
    while (first > 0 && text[first - 1] >= QLatin1Char('0') && text[first - 1] <= QLatin1Char('9'))
        --first;
    m_prefix = text.left(first);
    const QString digits = text.mid(first);
    m_width = static_cast<int>(digits.size());
    // More digits than a number holds: the leading ones belong to the prefix.
    constexpr int kMaxDigits = 17;
    if (m_width > kMaxDigits) {
        m_prefix += digits.left(m_width - kMaxDigits);
        m_width = kMaxDigits;
    }
    m_start = digits.right(m_width).toLongLong();
}

QString ZrFillSeries::GetAt(int index, int step) const
{
    // Widened before the multiplication, so a large index x step does not overflow int.
    const long long value = m_start + static_cast<long long>(index) * step;
    return m_prefix + QString::number(value).rightJustified(m_width, QLatin1Char('0'));
}
