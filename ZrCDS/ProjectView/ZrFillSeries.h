#pragma once
// A text ending in digits as the start of a numbered series, for filling a
// column over several rows: "S009" gives "S010", "S011", ...
#include <QString>

class ZrFillSeries {
public:
    // An empty text changes nothing.
    void Parse(const QString& text);
    // The prefix and start + index x step, padded with zeros to the width
    // of the parsed digits (a longer number is not cut).
    QString GetAt(int index, int step) const;

    QString m_prefix;
    long long m_start = 0;
    int m_width = 0;
};
