#pragma once
// Captions of the result columns, kept apart from the peak model: the
// vocabulary and the peak model both name an enum TargetType.
#include <QString>
#include <string>

// The column's caption without unit ("化合物名称", "峰高", ...); the key
// itself when the vocabulary has none.
QString ResultColumnCaption(const std::wstring& key);
